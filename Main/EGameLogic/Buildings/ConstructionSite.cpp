/*
 * Carries a construction site from its creation to its removal. CreateConstructionSite makes the
 * site entity for a building type, and InitEntityFromProperties then creates the unbuilt building,
 * attaches it and lays repelling ground around it. StartConstruction lifts that ground and sets
 * IsActive, after which the state handler turns the builders at the held buildings into progress.
 * The attachment is the link the methods share: slots, costs and builder calls look the building
 * up through it and give a neutral answer or do nothing when it is gone. When the building
 * detaches, the site deletes itself.
 */
#include "EGameLogic/Buildings/ConstructionSite.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "EGameLogic/Buildings/BuildingProps.h"
#include "EGameLogic/Buildings/BuildingSupport.h"
#include "EGameLogic/Entities/ConstructionSiteCreator.h"
#include "EGameLogic/Entities/EntityAccessors.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/Settlers/WorkerBehavior.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {

using BuildingSupport::LinkedTo;
using BuildingSupport::LookupEntity;

namespace {

// SendWorkerAway checks this ID first and leaves the settler's tasks alone while it is 0.
CStaticTaskListID g_SiteLeaveWithCartTL("TL_WORKER_LEAVE_KEEP_WITH_CART");

// The table is a function-local static: built on the first call and shared by all sites after
// that. The repelling entries are not in it, since Serialize writes them as a collection of their
// own.
Tw::CMemberTable& SiteMemberTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CConstructionSite, CBuilding>(b.Next(), nullptr, 0);
        // OmitDefault goes together with Optional: a value left out on writing must be allowed to
        // be missing on reading.
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CConstructionSite, BuildingType), kEntityTypesIDManagerKey,
                                   "BuildingType",
                                   Tw::SerializationFlagOptional | Tw::SerializationFlagOmitDefault);
    });
    return table;
}

// Holds only the fixed part of an entry; SerializeRepellingEntry handles the rectangles, whose
// number varies.
Tw::CMemberTable& RepellingEntryTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(SRepellingAreas, Pivot), "Pivot",
                                                  Tw::SerializationFlagOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(SRepellingAreas, Orientation), "Orientation",
                                Tw::SerializationFlagOptional);
    });
    return table;
}

// A count read from a stored site, refused beyond the limit.
uint32_t CheckedSiteCount(Tw::ISerializer* serializer, uint32_t count, const char* what) {
    // Checked only on reading, before the caller sizes its vector, so a bad count cannot ask for a
    // huge allocation. 4096 entries still pass, 4097 throw.
    if (serializer->IsReading() && count > CConstructionSite::kMaxStoredEntries) {
        Tw::ThrowFormattedError("%u %s on a construction site, at most %u are allowed", count, what,
                                CConstructionSite::kMaxStoredEntries);
    }
    return count;
}

// Writes or reads one entry with the same calls in the same order, so both directions agree on the
// layout: first pivot and orientation, then the rectangles, each in its own block.
void SerializeRepellingEntry(Tw::ISerializer* serializer, SRepellingAreas& entry) {
    RepellingEntryTable().Serialize(serializer, &entry);
    const bool reading = serializer->IsReading();
    const uint32_t count =
        CheckedSiteCount(serializer, serializer->BeginOfCollection("Areas", static_cast<uint32_t>(entry.Areas.size()), 0),
                     "repelling rectangles");
    // On reading, the old rectangles are replaced by default ones in the stored number, so the
    // loop below can fill them in place just as it walks them on writing.
    if (reading) entry.Areas.assign(count, CBlockingRect());
    for (CBlockingRect& area : entry.Areas) {
        serializer->BeginOfBlock("Area", 1, 1, 0);
        area.Serialize(serializer, 1);
        serializer->EndOfBlock();
    }
    serializer->EndOfCollection();
    // A stored NaN or infinity would otherwise go to the landscape as a turning angle; such an
    // entry counts as not turned.
    if (reading && !std::isfinite(entry.Orientation)) entry.Orientation = 0.0f;
}

}  // namespace

TW_REGISTER_CLASS(EGL::CConstructionSite, CConstructionSite::kClassId);

// The construction state: the site sleeps while its turn adds nothing.
class CConstructionStateHandler final : public IStateHandler {
public:
    explicit CConstructionStateHandler(CConstructionSite* site) : m_Site(site) {}
    int32_t Handle(int32_t budget) override { return m_Site->HandleStateConstruction(budget); }
    // Must answer from the same conditions under which HandleStateConstruction adds progress. An
    // idle site gives INT32_MAX, so no coming turn wakes it by itself; a working one asks for the
    // very next turn.
    int32_t GetIdleUntil(int32_t turn) const override {
        return m_Site->IsConstructionIdle() ? INT32_MAX : turn + 1;
    }

private:
    CConstructionSite* m_Site;
};

CConstructionSite::CConstructionSite() {
    // Stays false until StartConstruction, so the construction state adds nothing before the first
    // builder arrives.
    IsActive = false;
    // HoldBuilding passes the same event ID when it attaches the building; the two must match for
    // the site to hear of the cut link.
    AddEventHandler(kEventBuildingDetached,
                    NewHandler<Tw::CEvent>(this, &CConstructionSite::HandleEventBuildingDetached));
    // Registered as state 0, the state InitEntityFromProperties selects.
    SetStateHandler(0, new CConstructionStateHandler(this));
}

void CConstructionSite::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    SiteMemberTable().Serialize(serializer, this);
    const uint32_t count = CheckedSiteCount(
        serializer, serializer->BeginOfCollection("RepellingAreasList", static_cast<uint32_t>(RepellingAreasList.size()), 0),
        "repelling entries");
    // Reading drops the entries the site had and makes default ones to be filled below. The stored
    // list matters after a load, because InitEntityAfterLoad does not collect the areas again.
    if (serializer->IsReading()) RepellingAreasList.assign(count, SRepellingAreas());
    for (SRepellingAreas& entry : RepellingAreasList) {
        serializer->BeginOfBlock("RepellingAreas", 1, 1, 0);
        SerializeRepellingEntry(serializer, entry);
        serializer->EndOfBlock();
    }
    serializer->EndOfCollection();
}

// ---- creation and removal ---------------------------------------------------------------

uint32_t CConstructionSite::CreateConstructionSite(const C2DVector& position, float orientation,
                                                   uint32_t buildingType, int32_t player, int32_t flags) {
    const CBuildingProps* props = GetBuildingPropsByType(buildingType);
    // Unknown types and types without a site type give 0 before anything is created.
    if (props == nullptr || props->ConstructionInfo.ConstructionSite == 0) return 0;
    CConstructionSiteCreator creator;
    // Two types travel in the creator: EntityType is the site's own, BuildingType is what the site
    // will raise.
    creator.EntityType = props->ConstructionInfo.ConstructionSite;
    creator.Position = position;
    creator.Orientation = orientation;
    creator.PlayerID = player;
    creator.Flags = flags;
    creator.BuildingType = buildingType;
    return BuildingSupport::CreateEntity(creator);
}

void CConstructionSite::InitFromCreator(const CEntityCreator& creator) {
    // Another kind of creator leaves BuildingType as it was; with 0 the site later creates no
    // building.
    if (const auto* site = dynamic_cast<const CConstructionSiteCreator*>(&creator)) BuildingType = site->BuildingType;
    CEntity::InitFromCreator(creator);
}

void CConstructionSite::InitEntityFromProperties() {
    // Calls CEntity's version directly and so passes over CBuilding's own step.
    CEntity::InitEntityFromProperties();
    // The base step can leave the site removed; a building created after that would belong to no
    // living site.
    if (IsRemoved()) return;
    CEntityCreator creator;
    creator.EntityType = BuildingType;
    creator.Position = Position;
    creator.Orientation = Orientation;
    creator.PlayerID = PlayerID;
    creator.Flags = static_cast<int32_t>(kCreatorFlagUnbuilt);
    creator.Health = static_cast<int32_t>(GetLogicPropertiesOrDefaults().GetConstructionSiteHealth());
    creator.FB = (EntityFlags & kFlagFB) != 0;
    // The site itself is never its own building.
    const uint32_t buildingId = BuildingType != 0 && BuildingType != EntityType ? BuildingSupport::CreateEntity(creator) : 0;
    // An ID that names no building is not attached, so the lookup on the next line also tells
    // whether the creation worked.
    HoldBuilding(buildingId);
    if (CBuilding* building = GetSiteBuilding()) {
        // Collecting comes first, because ApplyRepellingAreas works from the stored list and not
        // from the building.
        CollectRepellingEntry(*building);
        ApplyRepellingAreas();
    }
    SetCurrentTaskState(0);
}

// Creates no building and collects no areas, unlike the fresh start above; doing so here would
// double what the save already holds.
void CConstructionSite::InitEntityAfterLoad() { CEntity::InitEntityAfterLoad(); }

void CConstructionSite::HoldBuilding(uint32_t buildingId) {
    if (CEntity* building = LookupEntity(buildingId); building != nullptr && building->CastToBuilding() != nullptr) {
        AttachEntity(ATTACHMENT_CONSTRUCTION_SITE_BUILDING, buildingId, 0, static_cast<int32_t>(kEventBuildingDetached));
    }
}

void CConstructionSite::RemoveFromWorld(bool quiet) {
    // While the flag is set, RestoreBlocking refuses to lay the repelling ground again, so a call
    // during the removal cannot undo it. The flag is cleared before the base class takes over.
    EntityFlags |= kFlagBlockingRemoved;
    if (!quiet) RemoveRepellingAreas();
    EntityFlags &= ~kFlagBlockingRemoved;
    CBuilding::RemoveFromWorld(quiet);
}

void CConstructionSite::HandleEventBuildingDetached(Tw::CEvent& /*event*/) { DeleteSelf(); }

void CConstructionSite::DeleteSelf() { Delete(false); }

// ---- the held building --------------------------------------------------------------------

CBuilding* CConstructionSite::GetSiteBuilding() const {
    // The cast only reaches the attachment lookup, which is not const; the site is not changed.
    auto* self = const_cast<CConstructionSite*>(this);
    return CastEntityToBuilding(LookupEntity(self->GetAttachedEntityOfType(ATTACHMENT_CONSTRUCTION_SITE_BUILDING)));
}

std::vector<CBuilding*> CConstructionSite::HeldBuildings() const {
    std::vector<CBuilding*> held;
    for (const uint32_t id :
         LinkedTo(const_cast<CAttachmentList&>(ObservedEntities), ATTACHMENT_CONSTRUCTION_SITE_BUILDING)) {
        // Links whose entity is no longer found as a building are skipped, so the result has no
        // null pointers but may be shorter than the list of links.
        if (CBuilding* building = CastEntityToBuilding(LookupEntity(id))) held.push_back(building);
    }
    return held;
}

void CConstructionSite::OnBuildingRemoved(uint32_t entityId) {
    // An ID the site does not hold is ignored, so a call about some other building cannot delete
    // the site.
    if (!ObservesEntity(ATTACHMENT_CONSTRUCTION_SITE_BUILDING, entityId)) return;
    DetachEntity(ATTACHMENT_CONSTRUCTION_SITE_BUILDING, entityId, false);
    DeleteSelf();
}

// ---- repelling ground ---------------------------------------------------------------------------

void CConstructionSite::CollectRepellingEntry(const CBuilding& building) {
    SRepellingAreas entry;
    for (const CBlockingRect& area : building.GetBlockingAreas()) {
        CBlockingRect grown;
        // The two corners may come in any order, so they are sorted per axis before the margin is
        // added. With the margin of 150, corners (100, -50) and (-100, 50) become (-250, -200) and
        // (250, 200).
        grown.Blocked1 = C2DVector(std::min(area.Blocked1.X, area.Blocked2.X) - kRepellingMargin,
                                   std::min(area.Blocked1.Y, area.Blocked2.Y) - kRepellingMargin);
        grown.Blocked2 = C2DVector(std::max(area.Blocked1.X, area.Blocked2.X) + kRepellingMargin,
                                   std::max(area.Blocked1.Y, area.Blocked2.Y) + kRepellingMargin);
        entry.Areas.push_back(grown);
    }
    // A building without blocking areas leaves no entry, which keeps empty entries out of the list
    // here.
    if (entry.Areas.empty()) return;
    // The rectangles stay in the building's frame, so the place and turning must be stored with
    // them.
    entry.Pivot = building.Position;
    entry.Orientation = building.Orientation;
    RepellingAreasList.push_back(std::move(entry));
}

void CConstructionSite::ApplyRepellingAreas() {
    ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    if (landscape == nullptr) return;
    for (const SRepellingAreas& entry : RepellingAreasList) {
        landscape->SetRepellingAreas(entry.Pivot, entry.Areas, entry.Orientation);
    }
}

// Hands the landscape the same pivot, rectangles and orientation as ApplyRepellingAreas did, so
// entries must not change in between. The list itself is kept, which lets RestoreBlocking lay the
// ground again.
void CConstructionSite::RemoveRepellingAreas() {
    ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    if (landscape == nullptr) return;
    for (const SRepellingAreas& entry : RepellingAreasList) {
        landscape->ClearRepellingAreas(entry.Pivot, entry.Areas, entry.Orientation);
    }
}

void CConstructionSite::RestoreBlocking() {
    const CBuilding* building = GetSiteBuilding();
    // Once construction has started the ground stays lifted, or it would push away the builders'
    // surroundings again.
    if (building != nullptr && !building->ConstructionStarted && (EntityFlags & kFlagBlockingRemoved) == 0) {
        ApplyRepellingAreas();
    }
}

float CConstructionSite::GetBlockingAreaRadius() const {
    float sum = 0.0f;
    for (const SRepellingAreas& entry : RepellingAreasList) {
        // Guards the front() calls below; a loaded entry may have no rectangles.
        if (entry.Areas.empty()) continue;
        float minX = entry.Areas.front().Blocked1.X;
        float maxX = minX;
        float minY = entry.Areas.front().Blocked1.Y;
        float maxY = minY;
        for (const CBlockingRect& area : entry.Areas) {
            for (const C2DVector& corner : {area.Blocked1, area.Blocked2}) {
                minX = std::min(minX, corner.X);
                maxX = std::max(maxX, corner.X);
                minY = std::min(minY, corner.Y);
                maxY = std::max(maxY, corner.Y);
            }
        }
        // Taking the larger magnitude per axis gives the box corner farthest from the pivot; the
        // sign vanishes in the square. A box from (-300, -100) to (200, 400) gives x = -300, y =
        // 400 and a radius of 500; two such entries sum to 1000. Orientation can be left out, as
        // turning around the pivot keeps distances.
        const float x = std::fabs(minX) > std::fabs(maxX) ? minX : maxX;
        const float y = std::fabs(minY) > std::fabs(maxY) ? minY : maxY;
        sum += std::sqrt(x * x + y * y);
    }
    return sum;
}

// ---- forwarded to the building -----------------------------------------------------------

C2DVector CConstructionSite::GetBuilderSlotPosition(int32_t index) const {
    const CBuilding* building = GetSiteBuilding();
    return building != nullptr ? building->GetBuilderSlotPosition(index) : C2DVector();
}

C2DVector CConstructionSite::GetBuilderSlotWorldPosition(int32_t index) {
    CBuilding* building = GetSiteBuilding();
    // This answer is a world position, so without a building it falls back to the site's own place
    // and not to a zero vector.
    return building != nullptr ? building->GetBuilderSlotWorldPosition(index) : Position;
}

float CConstructionSite::GetBuilderSlotOrientation(int32_t index) const {
    const CBuilding* building = GetSiteBuilding();
    return building != nullptr ? building->GetBuilderSlotOrientation(index) : 0.0f;
}

C2DVector CConstructionSite::GetRandomPositionAtEdge(bool twoSidesOnly) {
    CBuilding* building = GetSiteBuilding();
    return building != nullptr ? building->GetRandomPositionAtEdge(twoSidesOnly) : Position;
}

void CConstructionSite::GetCosts(CGoodAmounts& costs) const {
    const CBuilding* building = GetSiteBuilding();
    const CEntityProps* props = building != nullptr ? building->GetTypeProps() : nullptr;
    // The output is overwritten in either case, so no earlier amounts survive. The costs are those
    // of the building's type, not of the site's.
    costs = props != nullptr ? props->Cost : CGoodAmounts();
}

int32_t CConstructionSite::GetBuilderSlotCount() const {
    const CBuilding* building = GetSiteBuilding();
    const CBuildingProps* props = building != nullptr ? building->GetBuildingProps() : nullptr;
    return props != nullptr ? static_cast<int32_t>(props->ConstructionInfo.BuilderSlots.size()) : 0;
}

// ---- construction ---------------------------------------------------------------------------

namespace {

// The builders of every held building count: a wall's worker builds at the
// piece it reached, which need not be the one held last.
uint32_t ConstructionSiteBuilders(const std::vector<CBuilding*>& heldBuildings) {
    uint32_t builders = 0;
    // Builders are counted as observers of the buildings, not of the site.
    for (CBuilding* held : heldBuildings) builders += held->ObserverEntities.Count(ATTACHMENT_WORKER_CONSTRUCTION_SITE);
    return builders;
}

}  // namespace

bool CConstructionSite::IsConstructionIdle() const {
    const CBuilding* building = GetSiteBuilding();
    // Keep these conditions in step with HandleStateConstruction: a case that is idle here but
    // adds progress there would let the site sleep through its work.
    return !IsActive || building == nullptr || building->WaitingForKnockDown ||
           ConstructionSiteBuilders(HeldBuildings()) == 0;
}

int32_t CConstructionSite::HandleStateConstruction(int32_t /*budget*/) {
    const CBuilding* building = GetSiteBuilding();
    if (!IsActive || building == nullptr || building->WaitingForKnockDown) return -1;
    const std::vector<CBuilding*> heldBuildings = HeldBuildings();
    const uint32_t builders = ConstructionSiteBuilders(heldBuildings);
    if (builders == 0) return -1;
    for (CBuilding* held : heldBuildings) {
        // The total is not shared out: each held building advances by its own per-turn amount
        // times all builders. With 3 builders, two buildings with 0.01 per turn both gain 0.03.
        held->IncreaseConstructionProgress(held->GetConstructionProgressPerTurn() * static_cast<float>(builders));
    }
    return -1;
}

void CConstructionSite::StartBuilding(CBuilding& building, uint32_t builderId) {
    RemoveRepellingAreas();
    // Set after the ground is lifted; from here on RestoreBlocking no longer lays it.
    building.ConstructionStarted = true;
    building.ClearFootprintAfterPlacement();
    building.OnBuilderArrived(builderId);
}

void CConstructionSite::StartConstruction(uint32_t builderId) {
    CBuilding* building = GetSiteBuilding();
    // Without a building the site stays inactive.
    if (building == nullptr) return;
    IsActive = true;
    StartBuilding(*building, builderId);
}

int32_t CConstructionSite::CancelConstruction() {
    CBuilding* building = GetSiteBuilding();
    if (building == nullptr) return 0;
    // Set before a builder is looked for, so in both branches the construction state stops adding
    // progress.
    building->SetWaitingForKnockDown(true);
    CEntity* builder = LookupEntity(building->ObserverEntities.GetLast(ATTACHMENT_WORKER_CONSTRUCTION_SITE));
    CWorkerBehavior* worker = builder != nullptr ? builder->GetBehavior<CWorkerBehavior>() : nullptr;
    if (worker == nullptr) {
        // Damage equal to the whole remaining health destroys the building, as nobody is there to
        // knock it down.
        building->Hurt(building->Health);
        return 1;
    }
    CGoodAmounts compensation;
    // The worker takes the compensation first and only then the knock-down job.
    building->GetKnockDownCompensation(compensation);
    worker->TakeConstructionMaterial(compensation);
    worker->TakeOverKnockDown(*building);
    return 1;
}

// ---- builders -------------------------------------------------------------------------------

void CConstructionSite::AttachBuilderToApproach(uint32_t settlerId) {
    CBuilding* building = GetSiteBuilding();
    CEntity* settler = LookupEntity(settlerId);
    if (building != nullptr && settler != nullptr) {
        // The settler is linked to the building and not to the site.
        settler->AttachEntity(ATTACHMENT_WORKER_BUILDING_TO_APPROACH_AT_CONSTRUCTION_SITE, building->GetID(), 0, 0);
    }
}

void CConstructionSite::SendWorkerAway(uint32_t settlerId) {
    CEntity* settler = LookupEntity(settlerId);
    // The settler keeps his tasks when the site has lost its building.
    if (settler != nullptr && GetSiteBuilding() != nullptr && g_SiteLeaveWithCartTL.GetID() != 0) {
        settler->SetTaskList(g_SiteLeaveWithCartTL.GetID(), true, true);
    }
}

void CConstructionSite::AttachBuilder(uint32_t settlerId) {
    if (CBuilding* building = GetSiteBuilding()) building->AttachWorker(settlerId);
}

}  // namespace EGL
