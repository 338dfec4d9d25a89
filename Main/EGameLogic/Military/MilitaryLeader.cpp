/*
 * Runs a battalion as one unit: the leader keeps its soldiers in slots and executes their turns
 * itself, while the entity manager skips them. Soldiers join and leave by events, and four things
 * must then agree: the attachment, the slot, the manager's not-executed mark and the soldier's
 * LeaderID. In its turn the leader checks that the battalion stands on reachable ground, acts with
 * the soldiers released from the occupation grid, takes them in again, sorts them and runs them
 * front to back. An event or a turn may delete an entity, so IDs are looked up again after such
 * calls.
 */
#include "EGameLogic/Military/MilitaryLeader.h"

#include <algorithm>
#include <cmath>

#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/AIInterface.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Entities/Services/LogicForEntities.h"
#include "EGameLogic/Events/QueuedEvents.h"
#include "EGameLogic/Entities/Services/PlayersForEntities.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/EventsWithoutIdentifier.h"
#include "EGameLogic/Events/MilitaryEvents.h"
#include "EGameLogic/Events/NetEvents.h"
#include "EGameLogic/Events/SoundEvents.h"
#include "EGameLogic/MovingEntities/OccupationGrid.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/Walls/WallEntities.h"
#include "EGameLogic/Walls/WallManager.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {

namespace {

constexpr uint32_t kOptional = Tw::SerializationFlagOptional;
constexpr uint32_t kQueryGuardCanBeLeft = 0x200C7;
constexpr uint32_t kEventGuardLost = 0x200C6;
constexpr uint32_t kEventGuardEnded = 0x20108;
constexpr uint32_t kFeedbackLeaderDied = 0x23010;
// How far in front of the leader the point lies from which SortSoldiersByDistance measures.
constexpr float kSortPointAhead = 1000.0f;
// The soldier's limited-attachment behavior makes the leader observe it.
constexpr uint32_t kEventAttachRequest = 0x18002;
// Used by ExecuteTurn and GetIdleUntil alike; both must agree on the turn, or an idle leader would
// sleep through its look for big units.
constexpr int32_t kBigUnitTurns = 10;

// ID 0 stands for no entity throughout this code, so it gives null without asking the manager.
CEntity* LookupEntity(uint32_t id) {
    CEntityManager* entities = GetEntityManager();
    return entities != nullptr && id != 0 ? entities->LookupEntityByID(id) : nullptr;
}

Tw::CMemberTable& LeaderMemberTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using L = CMilitaryLeader;
        Tw::InitMemberDescBaseClass<L, CSettler>(b.Next(), nullptr, 0);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(L, DerivedExplorationCenter),
                                                  "DerivedExplorationCenter", 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(L, DerivedExplorationRange), "DerivedExplorationRange", 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(L, SoldiersKilled), "SoldiersKilled", 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(L, BigUnitNear), "BigUnitNear", 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(L, CanExistWithoutSoldiers), "CanExistWithoutSoldiers", 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(L, AddedToUnitsWithExplorationRangeList),
                               "AddedToUnitsWithExplorationRangeList", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(L, GridReferenceCount), "GridReferenceCount", 0);
    });
    return table;
}

Tw::CMemberTable& SoldierMemberTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using S = CMilitarySoldier;
        Tw::InitMemberDescBaseClass<S, CSettler>(b.Next(), nullptr, 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(S, LeaderID), "LeaderID", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(S, AttackerCount), "AttackerCount", 0);
    });
    return table;
}

bool IsMovingEntityMoving(CEntity* entity) {
    const auto* moving = dynamic_cast<CMovingEntity*>(entity);
    // A null entity or one that cannot move counts as standing.
    return moving != nullptr && moving->IsMoving();
}

}  // namespace

TW_REGISTER_CLASS(EGL::CMilitaryLeader, CMilitaryLeader::kClassId);
TW_REGISTER_CLASS(EGL::CMilitarySoldier, CMilitarySoldier::kClassId);

void SSoldierSlot::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(SSoldierSlot, EntityID), "EntityID", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(SSoldierSlot, ReservedGridX), "ReservedGridX", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(SSoldierSlot, ReservedGridY), "ReservedGridY", 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(SSoldierSlot, Distance), "Distance", 0);
    });
    table.Serialize(serializer, this);
}

// --- leader ----------------------------------------------------------------------------------

CMilitaryLeader::~CMilitaryLeader() {
    // Removed from the world it left the table already, but not the list.
    if (CEntityManager* manager = GetEntityManager()) manager->RemoveLeader(this);
}

CMilitaryLeader::CMilitaryLeader() {
    // Only a leader that took a slot of the manager is listed there.
    if (IsRegistered()) GetEntityManager()->AddLeader(this);
    // The handlers are not among the saved members, so every construction has to register them.
    AddEventHandler(kEventAddSoldier, NewHandler<Tw::CEvent>(this, &CMilitaryLeader::HandleEventAddSoldier));
    AddEventHandler(kEventSoldierLeaves,
                    NewHandler<Tw::CEvent>(this, &CMilitaryLeader::HandleEventSoldierLeaves));
    AddEventHandler(kEventDied, NewHandler<Tw::CEvent>(this, &CMilitaryLeader::HandleEventDied));
}

// The plain members go through the table, the two lists by hand. Reading accepts an order list
// only if it names each slot exactly once: for 3 slots, 2 0 1 passes, while 2 0 2 throws at the
// third entry because slot 2 was seen already.
void CMilitaryLeader::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    LeaderMemberTable().Serialize(serializer, this);
    if (serializer->IsReading()) {
        const uint32_t count = serializer->BeginOfCollection("Soldiers", 0, kOptional);
        // Checked before the slots are allocated, so a damaged count cannot ask for a huge list.
        if (count > kMaxSlots) {
            serializer->EndOfCollection();
            Tw::ThrowFormattedError("A military leader holds %u soldier slots; at most %u are allowed.", count,
                                    kMaxSlots);
        }
        Soldiers.assign(count, SSoldierSlot());
        for (SSoldierSlot& slot : Soldiers) {
            const uint32_t version = serializer->BeginOfBlock("Soldier", 1, 1, 0);
            slot.Serialize(serializer, version);
            serializer->EndOfBlock();
        }
        serializer->EndOfCollection();
        const uint32_t order = serializer->BeginOfCollection("SoldierIdxList", 0, kOptional);
        // SortSoldiersByDistance and ExecuteTurn use the entries as slot indexes unchecked, so the
        // two lists must have the same length.
        if (order != count) {
            serializer->EndOfCollection();
            Tw::ThrowFormattedError("A military leader's soldier order holds %u entries for %u slots.", order, count);
        }
        SoldierIdxList.assign(order, 0);
        std::vector<bool> seen(count, false);
        for (int32_t& index : SoldierIdxList) {
            serializer->SerializeInt32(index, "Idx", 0);
            // The range is tested first; seen[index] may be read only for an index that passed it.
            if (index < 0 || static_cast<uint32_t>(index) >= count || seen[index]) {
                serializer->EndOfCollection();
                Tw::ThrowFormattedError("A military leader's soldier order names slot %d twice or out of range.",
                                        index);
            }
            seen[index] = true;
        }
        serializer->EndOfCollection();
        return;
    }
    // Writing must keep the names and the order of the reading branch: the slots first, then the
    // order list.
    serializer->BeginOfCollection("Soldiers", static_cast<uint32_t>(Soldiers.size()), kOptional);
    for (SSoldierSlot& slot : Soldiers) {
        const uint32_t version = serializer->BeginOfBlock("Soldier", 1, 1, 0);
        slot.Serialize(serializer, version);
        serializer->EndOfBlock();
    }
    serializer->EndOfCollection();
    serializer->BeginOfCollection("SoldierIdxList", static_cast<uint32_t>(SoldierIdxList.size()), kOptional);
    for (int32_t& index : SoldierIdxList) serializer->SerializeInt32(index, "Idx", 0);
    serializer->EndOfCollection();
}

void CMilitaryLeader::Delete(bool keepEffect) {
    // The AI hears of the leader while it still stands in the world.
    if (!IsRemoved()) {
        if (IAIInterface* ai = GetEntityServices().AI) ai->OnLeaderDeleted(GetID());
    }
    // The soldiers go before the base class deletes the leader, while the attachments to them can
    // still be cut. With keepEffect set, both the soldiers and the explorer listing are left
    // alone.
    if (!keepEffect) {
        SetExplorerListed(false);
        KillSoldiers();
    }
    CSettler::Delete(keepEffect);
}

void CMilitaryLeader::InitEntityAfterLoad() {
    CSettler::InitEntityAfterLoad();
    if (IsRemoved() || !AddedToUnitsWithExplorationRangeList) return;
    // The flag was loaded as true, so SetExplorerListed would see no change and do nothing; the
    // player's list is filled directly.
    if (IPlayersForEntities* players = GetEntityServices().Players) players->AddExplorer(PlayerID, *this);
}

CMilitarySoldier* CMilitaryLeader::GetSoldier(const SSoldierSlot& slot) const {
    // An empty slot, a gone entity and an entity that is no soldier all give null, so callers test
    // the result before using it.
    return slot.EntityID != 0 ? dynamic_cast<CMilitarySoldier*>(LookupEntity(static_cast<uint32_t>(slot.EntityID)))
                              : nullptr;
}

uint32_t CMilitaryLeader::GetLeaderSoldierID(uint32_t index) const { return GetSoldierID(index); }

uint32_t CMilitaryLeader::GetMilMetaFormationMemberType() const {
    if (Soldiers.empty()) return MilMetaFormationMemberTypeNone;
    // The soldier in the first slot speaks for the battalion; if that slot is empty the answer is
    // none, even when later slots are filled.
    const CMilitarySoldier* soldier = GetSoldier(Soldiers.front());
    const CEntityProps* props = soldier != nullptr ? soldier->GetTypeProps() : nullptr;
    return props != nullptr ? props->MilMetaFormationMemberType : MilMetaFormationMemberTypeNone;
}

void CMilitaryLeader::HandleEventAddSoldier(Tw::CEvent& event) {
    if (auto* add = dynamic_cast<CEventAddSoldier*>(&event)) AddSoldier(static_cast<uint32_t>(add->SoldierID));
}

// Joining runs in an order that leaves nothing to undo: the checks and the link come first, and
// slot, manager mark and LeaderID are written once the link stands.
void CMilitaryLeader::AddSoldier(uint32_t soldierId) {
    CEntity* soldier = LookupEntity(soldierId);
    if (soldier == nullptr) return;
    // A soldier of another battalion stays there.
    const uint32_t holder = GetAttachedEntityOfType(soldier->ObserverEntities, ATTACHMENT_LEADER_SOLDIER);
    // A link to this very leader is no obstacle: the attachment may exist before the slot is
    // filled.
    if (holder != 0 && holder != GetID()) return;
    // The first soldier decides how many slots the battalion has. An answer of 9, for example,
    // gives nine empty slots and the order 0 to 8, unless kMaxSlots is lower; an answer of 0 or
    // less keeps the slots as they are.
    if (GetSoldierCount() == 0) {
        CEventAttachmentTypeGetInteger query(kQuerySlotCount, ATTACHMENT_LEADER_SOLDIER);
        soldier->HandleEvent(query);
        if (query.Result > 0) {
            const uint32_t count = std::min<uint32_t>(static_cast<uint32_t>(query.Result), kMaxSlots);
            Soldiers.assign(count, SSoldierSlot());
            SoldierIdxList.resize(count);
            for (uint32_t i = 0; i < count; ++i) SoldierIdxList[i] = static_cast<int32_t>(i);
        }
        // The query ran foreign handlers, so the pointer is good only if the ID still leads to the
        // same object.
        if (LookupEntity(soldierId) != soldier) return;
    }
    SSoldierSlot* free = nullptr;
    // The loop does not stop at the first free slot, because the soldier may already sit in a
    // later one and must not get two.
    for (SSoldierSlot& slot : Soldiers) {
        if (static_cast<uint32_t>(slot.EntityID) == soldierId) return;
        if (free == nullptr && slot.EntityID == 0) free = &slot;
    }
    // A soldier without a slot, or one whose limited attachments refuse the
    // link, is not taken: it would never run and outlive the leader.
    if (free == nullptr || !LinkSoldier(*soldier)) return;
    free->EntityID = static_cast<int32_t>(soldierId);
    // ExecuteTurn runs the soldier from now on; left in the manager's loop it would act twice a
    // turn.
    if (CEntityManager* entities = GetEntityManager()) entities->SetNotExecuted(soldierId, true);
    if (auto* typed = dynamic_cast<CMilitarySoldier*>(soldier)) typed->SetLeaderID(GetID());
    // The leader explores for its soldiers: the soldier leaves its player's
    // explorers.
    soldier->SetExplorationOff(true);
}

bool CMilitaryLeader::LinkSoldier(CEntity& soldier) {
    const uint32_t soldierId = soldier.GetID();
    if (!ObservesEntity(ATTACHMENT_LEADER_SOLDIER, soldierId)) {
        CEventEntityAttachment request(kEventAttachRequest, ATTACHMENT_LEADER_SOLDIER, static_cast<int32_t>(GetID()), 0);
        soldier.HandleEvent(request);
    }
    // The request brings no answer, so success is read from the state afterwards: the soldier
    // still exists and the leader observes it.
    return LookupEntity(soldierId) == &soldier && ObservesEntity(ATTACHMENT_LEADER_SOLDIER, soldierId);
}

void CMilitaryLeader::HandleEventSoldierLeaves(Tw::CEvent& event) {
    const auto* leaves = dynamic_cast<CEvent1Entity*>(&event);
    if (leaves == nullptr) return;
    const uint32_t soldierId = static_cast<uint32_t>(leaves->EntityID);
    // Cut before the slot is looked for, so that a soldier that is linked but has no slot is let
    // go as well.
    if (ObservesEntity(ATTACHMENT_LEADER_SOLDIER, soldierId)) DetachEntity(ATTACHMENT_LEADER_SOLDIER, soldierId, false);
    if (GetSoldierIndex(soldierId) >= Soldiers.size()) return;
    ClearSoldierSlot(soldierId);
    // Back in the manager's loop as a unit of its own.
    if (CEntityManager* entities = GetEntityManager()) entities->SetNotExecuted(soldierId, false);
    if (auto* soldier = dynamic_cast<CMilitarySoldier*>(LookupEntity(soldierId))) {
        // A soldier that already names another leader keeps that one.
        if (static_cast<uint32_t>(soldier->LeaderID) == GetID()) soldier->SetLeaderID(0);
    }
}

// Counts attachments, not filled slots; AddSoldier relies on it to tell whether the slots are to
// be laid out anew.
int32_t CMilitaryLeader::GetSoldierCount() {
    return static_cast<int32_t>(ObservedEntities.Count(ATTACHMENT_LEADER_SOLDIER));
}

uint32_t CMilitaryLeader::GetSoldierID(uint32_t index) const {
    return index < Soldiers.size() ? static_cast<uint32_t>(Soldiers[index].EntityID) : 0;
}

// The number of slots means not found, so callers compare with Soldiers.size(). An ID of 0 would
// find the first empty slot.
uint32_t CMilitaryLeader::GetSoldierIndex(uint32_t soldierId) const {
    for (uint32_t i = 0; i < Soldiers.size(); ++i) {
        if (static_cast<uint32_t>(Soldiers[i].EntityID) == soldierId) return i;
    }
    return static_cast<uint32_t>(Soldiers.size());
}

void CMilitaryLeader::ClearSoldierSlot(uint32_t soldierId) {
    const uint32_t index = GetSoldierIndex(soldierId);
    // The slot is emptied in place, not erased: the indexes in SoldierIdxList stay valid and the
    // next soldier can take the gap.
    if (index < Soldiers.size()) Soldiers[index] = SSoldierSlot();
}

void CMilitaryLeader::SetReservedGrid(uint32_t soldierId, int32_t x, int32_t y) {
    const uint32_t index = GetSoldierIndex(soldierId);
    if (index >= Soldiers.size()) return;
    Soldiers[index].ReservedGridX = x;
    Soldiers[index].ReservedGridY = y;
}

// On true, index names the slot that holds the square; on false it ends at Soldiers.size(). The
// soldier's own reservation does not count.
bool CMilitaryLeader::IsGridReservedByOther(uint32_t soldierId, int32_t x, int32_t y, uint32_t& index) const {
    for (index = 0; index < Soldiers.size(); ++index) {
        const SSoldierSlot& slot = Soldiers[index];
        if (static_cast<uint32_t>(slot.EntityID) != soldierId && slot.ReservedGridX == x && slot.ReservedGridY == y) {
            return true;
        }
    }
    return false;
}

bool CMilitaryLeader::TransferSoldier(uint32_t soldierId, uint32_t newLeaderId) {
    CEntity* soldier = LookupEntity(soldierId);
    CEntity* newLeader = LookupEntity(newLeaderId);
    if (soldier == nullptr || dynamic_cast<CMilitaryLeader*>(newLeader) == nullptr) return false;
    const auto* typed = dynamic_cast<CMilitarySoldier*>(soldier);
    if (typed == nullptr || static_cast<uint32_t>(typed->LeaderID) != GetID() ||
        GetSoldierIndex(soldierId) >= Soldiers.size()) {
        return false;
    }
    // Leaving must come before the offer to the new leader: AddSoldier refuses a soldier that
    // another leader still holds. The joining event in between carries the ID of the old leader,
    // not of the new one.
    CEvent1Entity leaves(kEventSoldierLeaves, static_cast<int32_t>(soldierId));
    HandleEvent(leaves);
    CEvent1Entity joins(kEventSoldierJoins, static_cast<int32_t>(GetID()));
    soldier->HandleEvent(joins);
    CEventAddSoldier add(kEventAddSoldier, static_cast<int32_t>(soldierId), 0);
    // Looked up again, since the two events before may have removed the new leader.
    if (CEntity* target = LookupEntity(newLeaderId)) target->HandleEvent(add);
    // True says that the soldier left and the hand-over ran; whether the new battalion had a slot
    // for it is not asked.
    return true;
}

void CMilitaryLeader::OnBattalionEmpty() {
    if (!CanExistWithoutSoldiers && !IsRemoved() && GetSoldierCount() == 0) Delete(false);
}

void CMilitaryLeader::CollectSoldierIDs(std::vector<uint32_t>& list) {
    // Appends to the list without clearing it, in the order of the attachments rather than of the
    // slots.
    if (const SAttachmentEntry* entry = ObservedEntities.FindEntry(ATTACHMENT_LEADER_SOLDIER)) {
        for (const SAttachmentPair& pair : entry->Pairs) list.push_back(static_cast<uint32_t>(pair.ID));
    }
}

bool CMilitaryLeader::CanLeaderCheckSoldiers() { return !IsInBuilding() && IsBlockingNothing(); }

// Used by both the death event and Delete; a second call finds the slots empty and just sets the
// flag again.
void CMilitaryLeader::KillSoldiers() {
    CEntityManager* entities = GetEntityManager();
    for (SSoldierSlot& slot : Soldiers) {
        CMilitarySoldier* soldier = GetSoldier(slot);
        if (soldier == nullptr) continue;
        const uint32_t id = soldier->GetID();
        // Link and slot go before the soldier is deleted. CMilitarySoldier::Delete reports to its
        // holder, and that report must not work on the slot this loop is at.
        DetachEntity(ATTACHMENT_LEADER_SOLDIER, id, false);
        slot = SSoldierSlot();
        if (entities != nullptr) entities->SetNotExecuted(id, false);
        soldier->Delete(false);
    }
    // From here on ExecuteTurn stops after the leader's own part.
    SoldiersKilled = true;
}

void CMilitaryLeader::HandleEventDied(Tw::CEvent& /*event*/) {
    // During the leader's own turn the soldier grid is released, and ExecuteTurn returns before
    // taking it again once SoldiersKilled is set. Taking it here keeps GridReferenceCount in
    // balance.
    if (m_TurnRunning) AcquireSoldierGrid();
    KillSoldiers();
    // The places on the wall the battalion stood on are free again.
    if (CWallSegmentBase* segment = CWallManager::GetWallSegmentBaseByID(GetBlockedWallSegmentID())) {
        segment->ClearSoldierSlotsInUse();
    }
    if (CEntity* guarded = LookupEntity(GetGuardTargetID())) {
        CEventGetValueBool query(kQueryGuardCanBeLeft);
        guarded->HandleEvent(query);
        if (query.Result) {
            Tw::CEvent lost(kEventGuardLost);
            guarded->HandleEvent(lost);
            // The guard target is read afresh, since the first event may have ended the guarding
            // or removed the entity; then no second event is sent.
            if (CEntity* still = LookupEntity(GetGuardTargetID())) {
                Tw::CEvent ended(kEventGuardEnded);
                still->HandleEvent(ended);
            }
        }
    }
    // Posted before the deletion below, while the leader still has its ID and player.
    if (Tw::IPostEvent* queue = GetEntityServices().CommandQueue) {
        CNetEventEntityID died(kFeedbackLeaderDied, PlayerID, static_cast<int32_t>(GetID()));
        queue->PostEvent(died);
    }
    // The soldiers' deaths or the events above may have removed the leader already, so it is not
    // deleted twice.
    if (!CanExistWithoutSoldiers && !IsRemoved()) Delete(false);
}

void CMilitaryLeader::SetExplorerListed(bool listed) {
    // Acting on changes alone keeps the leader from being added twice or removed without having
    // been added.
    if (AddedToUnitsWithExplorationRangeList == listed) return;
    IPlayersForEntities* players = GetEntityServices().Players;
    if (players != nullptr) {
        if (listed) {
            players->AddExplorer(PlayerID, *this);
        } else {
            players->RemoveExplorer(PlayerID, *this);
        }
    }
    AddedToUnitsWithExplorationRangeList = listed;
}

void CMilitaryLeader::AcquireSoldierGrid() {
    // The first user puts the soldiers into the grid, later ones merely count. With two users the
    // count goes 0, 1, 2, and the soldiers are entered once.
    if (GridReferenceCount == 0) {
        for (const SSoldierSlot& slot : Soldiers) {
            if (CMilitarySoldier* soldier = GetSoldier(slot)) {
                if (soldier->IsInRegionLists()) soldier->EnsureInOccupationGrid();
            }
        }
    }
    ++GridReferenceCount;
}

void CMilitaryLeader::ReleaseSoldierGrid() {
    // Tested before the decrement: 1 means that the last user is leaving, so the soldiers come out
    // now.
    if (GridReferenceCount == 1) {
        for (const SSoldierSlot& slot : Soldiers) {
            if (CMilitarySoldier* soldier = GetSoldier(slot)) soldier->EnsureOutOfOccupationGrid();
        }
    }
    --GridReferenceCount;
}

void CMilitaryLeader::SortSoldiersByDistance() {
    // Measuring from a point ahead ranks the soldiers front to back. A leader at (5000, 5000) with
    // orientation 0 gets the point (6000, 5000); a soldier at (5200, 5000) is 800 away, one at
    // (4800, 5000) is 1200, so the front one acts first.
    const C2DVector ahead =
        Position + C2DVector(std::cos(Orientation) * kSortPointAhead, std::sin(Orientation) * kSortPointAhead);
    for (SSoldierSlot& slot : Soldiers) {
        const CMilitarySoldier* soldier = GetSoldier(slot);
        if (soldier == nullptr) {
            // Set anew, since a distance left from an earlier soldier would misplace the empty
            // slot.
            slot.Distance = SSoldierSlot::kFreeDistance;
            continue;
        }
        const C2DVector d = soldier->Position - ahead;
        slot.Distance = std::sqrt(d.X * d.X + d.Y * d.Y);
    }
    // Just the indexes are sorted; the slots stay put, so a soldier keeps its slot number.
    std::sort(SoldierIdxList.begin(), SoldierIdxList.end(),
              [this](int32_t a, int32_t b) { return Soldiers[a].Distance < Soldiers[b].Distance; });
}

// Range and centre become the means over the soldiers that explore. Ranges 2000 and 3000 at (1000,
// 0) and (3000, 0) give 2500 around (2000, 0).
void CMilitaryLeader::UpdateDerivedExploration() {
    DerivedExplorationCenter = C2DVector();
    DerivedExplorationRange = 0.0f;
    int32_t contributing = 0;
    for (int32_t index : SoldierIdxList) {
        const CMilitarySoldier* soldier = GetSoldier(Soldiers[index]);
        if (soldier == nullptr) continue;
        // AddSoldier turned the soldier's exploration off, so the range is asked of CSettler by
        // name, past any override in the soldier.
        const float range = soldier->CSettler::GetExplorationRange();
        // Written as a negation so that a range that is no number is skipped too and cannot spoil
        // the sums.
        if (!(range > 0.0f)) continue;
        DerivedExplorationRange += range;
        DerivedExplorationCenter = DerivedExplorationCenter + soldier->Position;
        ++contributing;
    }
    // With one soldier the sums already are the means, and with none the division would be by
    // zero.
    if (contributing > 1) {
        const float n = static_cast<float>(contributing);
        DerivedExplorationRange /= n;
        DerivedExplorationCenter = C2DVector(DerivedExplorationCenter.X / n, DerivedExplorationCenter.Y / n);
    }
    // A battalion in which nobody explores is taken off the player's explorers.
    SetExplorerListed(DerivedExplorationRange > 0.0f);
}

void CMilitaryLeader::UpdateBigUnitNear() {
    // Returning here keeps the last answer; it is renewed while the leader stands free.
    if (IsMoving() || IsInBuilding() || GetBlockedMountableBuildingID() != 0 || GetWarMachineID() != 0) return;
    BigUnitNear = false;
    COccupationGrid* grid = GetEntityServices().OccupationGrid;
    if (grid == nullptr) return;
    int32_t column = 0;
    int32_t row = 0;
    GetSquare(column, row);
    // Whole hundreds of the block radius widen the search: a radius of 250 gives 4 + 2 = 6, a
    // field of 13 by 13 squares.
    const int32_t radius = 4 + static_cast<int32_t>(GetBlockRadius() / 100.0f);
    for (int32_t dy = -radius; dy <= radius && !BigUnitNear; ++dy) {
        for (int32_t dx = -radius; dx <= radius && !BigUnitNear; ++dx) {
            for (CMovingEntity* unit = grid->GetFirstEntity(column + dx, row + dy); unit != nullptr;
                 unit = unit->GetNextInOccupationCell()) {
                if (unit->GetBlockSize() > 1 && unit->IsMoving()) {
                    BigUnitNear = true;
                    break;
                }
            }
        }
    }
}

void CMilitaryLeader::CheckSoldiersReachable() {
    if (!CanLeaderCheckSoldiers()) return;
    const int32_t type = GetPlayerSectorType();
    // Gathered first and dealt with after the loop, because splitting off or hurting soldiers
    // changes the slots being walked.
    std::vector<uint32_t> cutOff;
    for (const SSoldierSlot& slot : Soldiers) {
        CMilitarySoldier* soldier = GetSoldier(slot);
        if (soldier == nullptr) continue;
        if (soldier->IsOnDrowningSquare()) {
            soldier->OnDrowned();
            continue;
        }
        // Both sectors are asked for the larger of the two block sizes, as numbers found for
        // different sizes could not be compared.
        const int32_t size = std::max(GetBlockSize(), soldier->GetBlockSize());
        const int32_t sector = soldier->GetPlayerSectorFor(PlayerID, type, size);
        // A soldier is cut off when it stands in no sector (0) or in another one than its leader.
        if (sector == 0 || sector != GetPlayerSectorFor(PlayerID, type, size)) cutOff.push_back(soldier->GetID());
    }
    if (cutOff.empty()) return;
    ILogicForEntities* logic = GetEntityServices().Logic;
    // Without the logic, or when no new battalion came about, the ID is 0 and the soldiers die
    // below.
    const uint32_t newLeader = logic != nullptr ? logic->SplitOffSoldiers(*this, cutOff) : 0;
    if (CEntity* leader = LookupEntity(newLeader)) {
        // A defend order to the new battalion, obeyed now.
        CQueuedEvent split(kEventSplitOff, 0);
        leader->HandleEvent(split);
        return;
    }
    for (uint32_t id : cutOff) {
        // Damage equal to the whole health kills. Each ID is looked up at its turn, as an earlier
        // death may have taken others along.
        if (CEntity* soldier = LookupEntity(id)) soldier->Hurt(soldier->Health);
    }
}

bool CMilitaryLeader::IsMoving() const {
    // While the soldiers take their turns the first answer is kept, since each of them may ask
    // through CMilitarySoldier::IsMoving; 2 means not asked yet.
    if (m_IsMovingCacheActive && m_IsMovingCache != 2) return m_IsMovingCache != 0;
    auto* self = const_cast<CMilitaryLeader*>(this);
    bool moving = false;
    // A guarding leader moves when the guarded entity does, one on a war machine when the machine
    // does; its own movement counts in the remaining case.
    if (const uint32_t guard = self->GetGuardTargetID()) {
        moving = IsMovingEntityMoving(LookupEntity(guard));
    } else if (const uint32_t machine = self->GetWarMachineID()) {
        moving = IsMovingEntityMoving(LookupEntity(machine));
    } else {
        moving = GetMovementState() == StateMoving;
    }
    if (m_IsMovingCacheActive) m_IsMovingCache = moving ? 1 : 0;
    return moving;
}

bool CMilitaryLeader::HasMovingFlagsValue3() const {
    auto* self = const_cast<CMilitaryLeader*>(this);
    // Follows the guarded entity as IsMoving does, but takes no account of a war machine.
    if (const uint32_t guard = self->GetGuardTargetID()) {
        const auto* moving = dynamic_cast<CMovingEntity*>(LookupEntity(guard));
        return moving != nullptr && moving->HasMovingFlagsValue3();
    }
    return GetMovementState() == StateBrokenOff;
}

namespace {

// Searches by interface, not by class ID, so whichever behavior can fight in place is found; the
// first one wins.
IStationaryFight* StationaryFightOf(const CEntity* entity) {
    if (entity == nullptr) return nullptr;
    for (uint32_t i = 0; i < entity->GetBehaviorCount(); ++i) {
        if (auto* fight = dynamic_cast<IStationaryFight*>(entity->GetBehavior(i))) return fight;
    }
    return nullptr;
}

}  // namespace

CBehavior* CMilitaryLeader::GetLeaderFightBehavior() {
    // Found once and then kept; while there is no such behavior, each call searches again.
    if (m_LeaderFight == nullptr) m_LeaderFight = GetBehaviorByClass(kLeaderFightBehaviorClassId);
    return m_LeaderFight;
}

CBehavior* CMilitarySoldier::GetMilitarySoldierMovementBehavior() {
    if (m_Movement == nullptr) m_Movement = GetBehaviorByClass(kMovementBehaviorClassId);
    return m_Movement;
}

void CMilitaryLeader::PostCombatSound() {
    Tw::IPostEvent* sound = GetEntityServices().Sound;
    if (sound == nullptr) return;
    // A leader on a war machine fights with the machine.
    IStationaryFight* fight = StationaryFightOf(LookupEntity(GetWarMachineID()));
    if (fight == nullptr) fight = StationaryFightOf(this);
    if (fight == nullptr) return;
    const CEntity* target = LookupEntity(fight->GetTargetID());
    // Silence when the target is gone or dead, even if the behavior still holds its ID.
    if (target == nullptr || target->Health < 1 || !fight->IsFighting()) return;
    CEventSoundCombat combat(Position.X, Position.Y, PlayerID);
    sound->PostEvent(combat);
}

// Tells from which turn on the leader needs to run again. With a living soldier that is the next
// turn, because the soldiers act inside the leader's turn.
int32_t CMilitaryLeader::GetIdleUntil(int32_t turn) const {
    if (SoldiersKilled || turn >= INT32_MAX - kBigUnitTurns) return turn + 1;
    for (const SSoldierSlot& slot : Soldiers) {
        if (GetSoldier(slot) != nullptr) return turn + 1;
    }
    // Alone, the leader's turn adds to its own only the look for big units
    // near it, on every tenth turn.
    const int64_t next = int64_t{turn} + 1;
    // Steps to the next turn whose last digit matches the ID's. ID 23 after turn 40: next is 41,
    // (3 - 1 + 10) % 10 = 2, so turn 43. The added 10 keeps the difference from going negative.
    const int64_t ahead = (int64_t{GetID() % kBigUnitTurns} - next % kBigUnitTurns + kBigUnitTurns) % kBigUnitTurns;
    // At most turn + 10, which fits because of the test at the top; an earlier need of the base
    // class goes first.
    return std::min(CSettler::GetIdleUntil(turn), static_cast<int32_t>(next + ahead));
}

void CMilitaryLeader::ExecuteTurn() {
    if (CanLeaderCheckSoldiers()) {
        const int32_t size = GetBlockSize();
        // Sector 0 means that the leader stands where its player cannot walk. It drowns, moves to
        // the nearest free position, or dies when there is none.
        if (GetPlayerSector(GetPlayerSectorType(), size) == 0) {
            if (IsOnDrowningSquare()) {
                OnDrowned();
                return;
            }
            const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
            C2DVector found;
            // The map's width as search distance, so a far position is still taken before the
            // leader is given up.
            if (landscape != nullptr && landscape->FindNearestFreePosition(Position, PlayerID, GetPlayerSectorType(),
                                                                          size, landscape->GetMapWidth(), found)) {
                SetPosition(found);
            } else {
                Hurt(Health);
            }
        }
        // Dying or moving just now may have removed the leader; its soldiers are then no longer
        // its concern.
        if (IsRegistered() && !IsRemoved()) CheckSoldiersReachable();
    }
    if (IsRemoved() || !IsRegistered()) return;
    PostCombatSound();
    // Marks the span in which the soldier grid is released; HandleEventDied depends on it.
    m_TurnRunning = true;
    ReleaseSoldierGrid();
    CSettler::ExecuteTurn();
    m_TurnRunning = false;
    const uint32_t turn = static_cast<uint32_t>(GetLogicTurn());
    // Leaders look in different turns according to their IDs, which spreads the cost of the
    // search: ID 23 looks in turns 3, 13, 23.
    if (GetID() % kBigUnitTurns == turn % kBigUnitTurns) UpdateBigUnitNear();
    // A leader that died in its own turn took the grid back in HandleEventDied, so it must not be
    // counted again here.
    if (SoldiersKilled) return;
    AcquireSoldierGrid();
    if (!IsRegistered()) return;
    SortSoldiersByDistance();
    UpdateDerivedExploration();
    // All soldiers of this turn get the same answer to whether the leader moves, even if one of
    // their turns changes it.
    m_IsMovingCacheActive = true;
    m_IsMovingCache = 2;
    // A soldier's turn may end the leader, so that is tested before each step.
    for (size_t i = 0; i < SoldierIdxList.size() && IsRegistered(); ++i) {
        const int32_t index = SoldierIdxList[i];
        if (CMilitarySoldier* soldier = GetSoldier(Soldiers[index])) soldier->ExecuteTurn();
    }
    // Off again, so that later callers get a fresh answer and not the one of this turn.
    m_IsMovingCacheActive = false;
    m_IsMovingCache = 2;
}

// --- soldier ---------------------------------------------------------------------------------

void CMilitarySoldier::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    SoldierMemberTable().Serialize(serializer, this);
}

void CMilitarySoldier::RemoveFromWorld(bool keepEffect) {
    // The leader's turn may have taken the soldier out of the grid; it is entered again so that
    // the base class removes it from there too.
    if (IsInRegionLists()) EnsureInOccupationGrid();
    CSettler::RemoveFromWorld(keepEffect);
}

void CMilitarySoldier::Delete(bool keepEffect) {
    if (CEntityManager* entities = GetEntityManager()) {
        // The headquarters is told in both cases, with or without keepEffect.
        if (auto* holder = dynamic_cast<ISoldierCountHolder*>(LookupEntity(entities->GetHeadquartersID(PlayerID)))) {
            holder->OnSoldierGone();
        }
    }
    if (!keepEffect) {
        // After KillSoldiers the link is cut, so there is no holder and no report. Otherwise the
        // leader clears the slot while the soldier can still be looked up.
        const uint32_t holder = GetAttachedEntityOfType(ObserverEntities, ATTACHMENT_LEADER_SOLDIER);
        if (CEntity* leader = LookupEntity(holder)) {
            CEvent1Entity leaves(CMilitaryLeader::kEventSoldierLeaves, static_cast<int32_t>(GetID()));
            leader->HandleEvent(leaves);
        }
    }
    LeaderID = 0;
    CSettler::Delete(keepEffect);
}

void CMilitarySoldier::InitEntityAfterLoad() {
    CSettler::InitEntityAfterLoad();
    // A soldier of a battalion is run by its leader, not by the manager.
    if (LeaderID != 0 && !IsRemoved()) {
        // Follows from the loaded LeaderID; without it the soldier would be run by the manager as
        // well as by its leader.
        if (CEntityManager* entities = GetEntityManager()) entities->SetNotExecuted(GetID(), true);
    }
}

bool CMilitarySoldier::IsMoving() const {
    if (GetMovementState() == StateMoving) return true;
    // A standing soldier counts as moving while its leader does. LeaderID 0 gives no leader, and
    // the soldier's own state decides.
    const auto* leader = dynamic_cast<CMovingEntity*>(LookupEntity(static_cast<uint32_t>(LeaderID)));
    return leader != nullptr && leader->IsMoving();
}

}  // namespace EGL
