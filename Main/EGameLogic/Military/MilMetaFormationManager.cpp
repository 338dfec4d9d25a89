/*
 * Answers requests for formations by ID: the formation is found in the slot table, asked or
 * changed, and an unknown ID gives 0, false or no effect. A new formation gets its ID from
 * CreateMetaFormation first, then SetUpMetaFormation gives it target, members, places and pace
 * maker in one go. The process-wide pointer is set by Create and cleared by the destructor, which
 * deletes the remaining formations before that.
 */
#include "EGameLogic/Military/MilMetaFormationManager.h"

#include "TwLib/Serialization/Serializer.h"

namespace EGL {
namespace {

CMilMetaFormationManager* g_MetaFormationManager = nullptr;

}  // namespace

std::unique_ptr<CMilMetaFormationManager> CMilMetaFormationManager::Create() {
    if (g_MetaFormationManager != nullptr) return nullptr;
    std::unique_ptr<CMilMetaFormationManager> manager(new CMilMetaFormationManager());
    g_MetaFormationManager = manager.get();
    return manager;
}

CMilMetaFormationManager* CMilMetaFormationManager::Get() { return g_MetaFormationManager; }

CMilMetaFormationManager::~CMilMetaFormationManager() {
    if (g_MetaFormationManager != this) return;
    // The pointer is still set here, so Get answers while the formations die and give their slots
    // back.
    RemoveAll();
    g_MetaFormationManager = nullptr;
}

void CMilMetaFormationManager::DeleteMilMetaFormation(uint32_t id) { delete GetMilMetaFormationByID(id); }

// The base is named because a plain ExecuteTurn() would call this override again without end.
void CMilMetaFormationManager::ExecuteTurn() { TGLEItemManager<CMilMetaFormation, 1024>::ExecuteTurn(); }

void CMilMetaFormationManager::RemoveAll() {
    // Each formation gives its slot back when it dies.
    while (GetHighestUsedSlot() > 0) {
        const int32_t slot = GetHighestUsedSlot();
        CMilMetaFormation* formation = m_Slots[slot].Item;
        delete formation;
        // A slot that still holds the same pointer was not given back; without this stop the loop
        // would never end.
        if (GetHighestUsedSlot() == slot && m_Slots[slot].Item == formation) break;
    }
}

uint32_t CMilMetaFormationManager::CreateMetaFormation() {
    // A new formation enters the process-wide manager, so another instance could not find the ID
    // it would hand out.
    if (g_MetaFormationManager != this) return 0;
    auto* formation = new CMilMetaFormation();
    const uint32_t id = formation->GetID();
    // Without a slot no table leads to the formation, so it is deleted here or it would leak.
    if (id == 0) delete formation;
    return id;
}

int32_t CMilMetaFormationManager::RemoveMetaFormationMember(uint32_t id, uint32_t entityId) {
    CMilMetaFormation* formation = GetMilMetaFormationByID(id);
    if (formation == nullptr) return 0;
    formation->RemoveMember(entityId);
    return static_cast<int32_t>(formation->GetMemberCount());
}

uint32_t CMilMetaFormationManager::GetMetaFormationPaceMaker(uint32_t id) const {
    const CMilMetaFormation* formation = GetMilMetaFormationByID(id);
    return formation != nullptr && formation->PaceMakerID > 0 ? static_cast<uint32_t>(formation->PaceMakerID) : 0;
}

void CMilMetaFormationManager::SetMetaFormationSpeedFactor(uint32_t id, float factor) {
    if (CMilMetaFormation* formation = GetMilMetaFormationByID(id)) formation->SpeedFactor = factor;
}

bool CMilMetaFormationManager::GetMetaFormationPlayerSectorType(uint32_t id, int32_t& type) const {
    const CMilMetaFormation* formation = GetMilMetaFormationByID(id);
    if (formation == nullptr) return false;
    type = formation->PlayerSectorType;
    return true;
}

bool CMilMetaFormationManager::GetMetaFormationInfo(uint32_t id, SMetaFormationInfo& info) const {
    const CMilMetaFormation* formation = GetMilMetaFormationByID(id);
    if (formation == nullptr) return false;
    info.Members.clear();
    for (const CMilMetaFormation::SMember& member : formation->GetMembers()) {
        info.Members.push_back(static_cast<uint32_t>(member.EntityID));
    }
    info.Target = formation->TargetPos;
    info.Orientation = formation->TargetOrientation;
    info.Ready = formation->AreAllMembersStopped();
    return true;
}

void CMilMetaFormationManager::SetUpMetaFormation(uint32_t id, const C2DVector& target, float orientation,
                                                  const std::vector<uint32_t>& members,
                                                  std::vector<SMetaFormationPlace>& places) {
    // One entry per asked entity, in the same order, even when the formation is unknown.
    places.assign(members.size(), SMetaFormationPlace());
    CMilMetaFormation* formation = GetMilMetaFormationByID(id);
    if (formation == nullptr) return;
    formation->SetTarget(target, orientation);
    for (uint32_t member : members) formation->AddMember(member);
    if (formation->GetMemberCount() == 0) {
        // No member could join: nothing would ever delete the formation.
        DeleteMilMetaFormation(id);
        return;
    }
    // The places depend on how many members of each kind there are, so all must have joined by
    // now.
    formation->ComputeMemberPlaces();
    formation->ChoosePaceMaker();
    for (size_t i = 0; i < members.size(); ++i) {
        // A refused entity gets false: of three asked with the second refused, places[1].HasPlace
        // is false and the other two are filled.
        places[i].HasPlace = formation->GetMemberPlace(members[i], places[i].Place);
    }
}

void CMilMetaFormationManager::SerializeState(Tw::ISerializer* serializer) {
    // Loading replaces the table, so the formations of the running game go first; saving leaves
    // them alone.
    if (serializer->IsReading()) RemoveAll();
    SerializeTable(serializer);
}

}  // namespace EGL
