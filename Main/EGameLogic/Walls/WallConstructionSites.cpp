/*
 * Runs the sites that put up walls and gates. A static create function packs a plan into a
 * creator, the new site takes the plan out of it, and StartWallPlan has the wall manager make the
 * pieces and sends one storehouse worker to them. InitFromCreator must have filled in the plan
 * before InitEntityFromProperties starts it. CreatedEntities lists what was made, while the
 * ATTACHMENT_CONSTRUCTION_SITE_BUILDING links show which pieces the site still holds.
 * OnBuildingRemoved counts the pieces down and ends the site at zero; CancelConstruction has them
 * knocked down instead.
 */
#include "EGameLogic/Walls/WallConstructionSites.h"

#include <algorithm>

#include "EGameLogic/Buildings/BuildingProps.h"
#include "EGameLogic/Buildings/BuildingSupport.h"
#include "EGameLogic/Buildings/StoreHouseSettlers.h"
#include "EGameLogic/Settlers/WorkerBehavior.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "EGameLogic/Walls/WallEntities.h"
#include "EGameLogic/Walls/WallManager.h"
#include "EGameLogic/Walls/WallTurret.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {

using BuildingSupport::LinkedTo;
using BuildingSupport::LookupEntity;

namespace {

// Both ids are tested against 0 before use, so a task list that isn't found leaves the worker on
// its current one.
CStaticTaskListID g_WallSiteConstructTL("TL_CONSTRUCT_BUILDING");
CStaticTaskListID g_WallSiteWorkerLeaveTL("TL_WORKER_LEAVE");

// Compares the exact class id, so a class derived from the gate with an id of its own would not
// match.
bool IsWallGatePiece(const CEntity& entity) { return entity.GetClassIdentifier() == kWallGateClassId; }

// Accepts null, so the result of LookupEntity can be passed in unchecked.
CWorkerBehavior* WorkerBehaviorOf(CEntity* entity) {
    return entity != nullptr ? entity->GetBehavior<CWorkerBehavior>() : nullptr;
}

}  // namespace

TW_REGISTER_CLASS(EGL::CWallConstructionSiteBase, CWallConstructionSiteBase::kClassId);
TW_REGISTER_CLASS(EGL::CWallConstructionSite, CWallConstructionSite::kClassId);
TW_REGISTER_CLASS(EGL::CWallGateConstructionSite, CWallGateConstructionSite::kClassId);

// ---- the shared base ------------------------------------------------------------------------------

void CWallConstructionSiteBase::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    using S = CWallConstructionSiteBase;
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        constexpr uint32_t o = Tw::SerializationFlagOptional;
        Tw::InitMemberDescBaseClass<S, CConstructionSite>(b.Next(), nullptr, 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(S, WallComponentsInConstruction),
                                "WallComponentsInConstruction", o);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(S, ConstructionWorkerID), "ConstructionWorkerID", o);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(S, IsAbortingConstruction), "IsAbortingConstruction", o);
    });
    table.Serialize(serializer, this);
    // When writing, the size passed in is the number of ids; when reading, the returned count is
    // what sizes the vector.
    const uint32_t count =
        serializer->BeginOfCollection("CreatedEntities", static_cast<uint32_t>(CreatedEntities.size()), 0);
    if (serializer->IsReading()) {
        // Checked before the vector is resized, so a damaged count can't cause a huge allocation.
        if (count > kMaxStoredPieces) {
            Tw::ThrowFormattedError("%u pieces on a wall construction site, at most %u are allowed", count,
                                    kMaxStoredPieces);
        }
        CreatedEntities.assign(count, 0);
    }
    // One loop serves both directions: the ids are passed by reference, and reading fills the
    // zeros assigned above.
    for (uint32_t& id : CreatedEntities) serializer->SerializeUInt32(id, "ID", 0);
    serializer->EndOfCollection();
}

void CWallConstructionSiteBase::InitFromCreator(const CEntityCreator& creator) { CEntity::InitFromCreator(creator); }

// Calls CEntity directly and so steps over the CConstructionSite level, as InitFromCreator does.
void CWallConstructionSiteBase::InitEntityFromProperties() { CEntity::InitEntityFromProperties(); }

// Clears the result first, so old amounts never leak in and a site with neither plan costs
// nothing. A wall plan takes precedence over a gate plan.
void CWallConstructionSiteBase::GetCosts(CGoodAmounts& costs) const {
    costs = CGoodAmounts();
    if (const CWallPlan* plan = GetWallPlan()) {
        CWallManager::GetPlanCost(costs, *plan);
    } else if (const CWallGatePlan* gate = GetWallGatePlan()) {
        CWallManager::GetGatePlanCost(costs, *gate);
    }
}

// Makes the pieces, then either just holds them (BuildImmediately) or finds a worker, loads it
// with material, gives it a first turret to walk to and starts its task list.
void CWallConstructionSiteBase::StartWallPlan() {
    CWallPlan* wallPlan = const_cast<CWallPlan*>(GetWallPlan());
    CWallGatePlan* gatePlan = const_cast<CWallGatePlan*>(GetWallGatePlan());
    CWallManager* walls = GetWallManager();
    if ((wallPlan == nullptr && gatePlan == nullptr) || walls == nullptr) return;
    CreatedEntities.clear();
    bool immediately = false;
    uint32_t workerType = 0;
    if (wallPlan != nullptr) {
        walls->BuildWallFromPlan(*wallPlan, &CreatedEntities);
        immediately = wallPlan->BuildImmediately;
        workerType = wallPlan->GetWorkerType();
    } else {
        walls->BuildWallGateFromPlan(*gatePlan, &CreatedEntities, false);
        immediately = gatePlan->BuildImmediately;
        const CBuildingProps* gate = GetBuildingPropsByType(gatePlan->GateType);
        workerType = gate != nullptr ? gate->Worker : 0;
    }
    // Set before any piece is attached, because OnBuildingRemoved counts down from it: with five
    // pieces it starts at 5, and the fifth removal ends the site.
    WallComponentsInConstruction = static_cast<int32_t>(CreatedEntities.size());
    // Without pieces nothing would ever report in to bring the count to zero, so the site ends
    // itself here.
    if (CreatedEntities.empty()) {
        DeleteSelf();
        return;
    }
    if (immediately) {
        // Finished pieces are held until they report in; they need no worker.
        for (const uint32_t id : CreatedEntities) {
            AttachEntity(ATTACHMENT_CONSTRUCTION_SITE_BUILDING, id, 0, static_cast<int32_t>(kEventBuildingDetached));
        }
        return;
    }
    ConstructionWorkerID = static_cast<int32_t>(CWallManager::GetWorkerFromStoreHouse(workerType, PlayerID));
    CEntity* worker = LookupEntity(static_cast<uint32_t>(ConstructionWorkerID));
    if (worker == nullptr) {
        ConstructionWorkerID = 0;
        return;
    }
    if (CWorkerBehavior* behavior = WorkerBehaviorOf(worker)) {
        // The worker takes the material for the whole plan at once, not piece by piece.
        CGoodAmounts costs;
        GetCosts(costs);
        behavior->TakeConstructionMaterial(costs);
    }
    // Needs CreatedEntities to be filled, as it picks the first goal from that list.
    AttachBuilderToApproach(static_cast<uint32_t>(ConstructionWorkerID));
    for (const uint32_t id : CreatedEntities) {
        CBuilding* piece = CastEntityToBuilding(LookupEntity(id));
        if (piece == nullptr) continue;
        piece->AddApproachingBuilder(static_cast<uint32_t>(ConstructionWorkerID));
        AttachEntity(ATTACHMENT_CONSTRUCTION_SITE_BUILDING, id, 0, static_cast<int32_t>(kEventBuildingDetached));
        // Entries are only gathered here; they are applied once after the loop, when those of all
        // held pieces are known.
        CollectRepellingEntry(*piece);
    }
    ApplyRepellingAreas();
    // Comes last, so that the worker's approach link and the site's links to its pieces exist when
    // the task list starts.
    if (g_WallSiteConstructTL.GetID() != 0) worker->SetTaskList(g_WallSiteConstructTL.GetID(), true, true);
}

// Links the worker to the turret whose entrance is nearest to the storehouse entrance;
// StartConstruction later reads this link to learn where to build. Pieces that are not turrets are
// passed over.
void CWallConstructionSiteBase::AttachBuilderToApproach(uint32_t workerId) {
    const CBuilding* storehouse = CastEntityToBuilding(PlayerStoreHouse());
    CEntity* worker = LookupEntity(workerId);
    if (storehouse == nullptr || worker == nullptr) return;
    const C2DVector from = storehouse->GetEntrancePosition();
    CWallTurret* nearest = nullptr;
    float best = 0.0f;
    for (const uint32_t id : CreatedEntities) {
        CWallTurret* turret = CWallManager::GetWallTurretByID(id);
        if (turret == nullptr) continue;
        // Squared distances are enough for comparing: offsets of (3, 4) and (6, 0) give 25 and 36,
        // so the first wins. On a tie the earlier piece stays.
        const float distance = turret->GetEntrancePosition().GetSquaredDistance(from);
        if (nearest == nullptr || distance < best) {
            nearest = turret;
            best = distance;
        }
    }
    if (nearest != nullptr) {
        worker->AttachEntity(ATTACHMENT_WORKER_BUILDING_TO_APPROACH_AT_CONSTRUCTION_SITE, nearest->GetID(), 0, 0);
    }
}

// Takes the piece from the worker's approach link rather than from the site's own list, so only
// the piece the worker walked to is started.
void CWallConstructionSiteBase::StartConstruction(uint32_t workerId) {
    CEntity* worker = LookupEntity(workerId);
    if (worker == nullptr) return;
    for (const uint32_t id :
         LinkedTo(worker->ObservedEntities, ATTACHMENT_WORKER_BUILDING_TO_APPROACH_AT_CONSTRUCTION_SITE)) {
        if (CBuilding* piece = CastEntityToBuilding(LookupEntity(id))) StartBuilding(*piece, workerId);
    }
    IsActive = true;
}

// Handles a piece that reports in, whether finished or gone.
void CWallConstructionSiteBase::OnBuildingRemoved(uint32_t entityId) {
    // The link is dropped right after this test, so a second report for the same piece stops here
    // and the count falls only once per piece.
    if (!ObservesEntity(ATTACHMENT_CONSTRUCTION_SITE_BUILDING, entityId)) return;
    DetachEntity(ATTACHMENT_CONSTRUCTION_SITE_BUILDING, entityId, false);
    // Only pieces made from the plan were counted, so only those may lower the count.
    if (std::find(CreatedEntities.begin(), CreatedEntities.end(), entityId) != CreatedEntities.end()) {
        --WallComponentsInConstruction;
    }
    if (WallComponentsInConstruction > 0) return;
    if (CEntity* worker = LookupEntity(static_cast<uint32_t>(ConstructionWorkerID))) {
        if (g_WallSiteWorkerLeaveTL.GetID() != 0) worker->SetTaskList(g_WallSiteWorkerLeaveTL.GetID(), true, true);
    }
    // Cleared before the site goes, as the worker has been released by now.
    ConstructionWorkerID = 0;
    DeleteSelf();
}

// A lone wall piece takes the worker over directly, and the worker's links to construction sites
// are then dropped. With any other number of pieces the worker is sent on to the next one.
void CWallConstructionSiteBase::AttachBuilder(uint32_t workerId) {
    if (CreatedEntities.size() != 1) {
        SendBuilderToNextPiece(workerId);
        return;
    }
    if (CWallBase* wall = CWallManager::DynamicCastToWallBase(LookupEntity(CreatedEntities.front()))) {
        wall->AttachWorker(workerId);
    }
    if (CEntity* worker = LookupEntity(workerId)) {
        for (const uint32_t id : LinkedTo(worker->ObservedEntities, ATTACHMENT_WORKER_CONSTRUCTION_SITE)) {
            worker->DetachEntity(ATTACHMENT_WORKER_CONSTRUCTION_SITE, id, false);
        }
    }
}

void CWallConstructionSiteBase::SendBuilderToNextPiece(uint32_t workerId) {
    CEntity* worker = LookupEntity(workerId);
    // A worker that still builds or approaches a piece keeps its goal, and during an abort nobody
    // is sent to build.
    if (worker == nullptr || IsAbortingConstruction || worker->ObservesEntityOfType(ATTACHMENT_WORKER_CONSTRUCTION_SITE) ||
        worker->ObservesEntityOfType(ATTACHMENT_WORKER_BUILDING_TO_APPROACH_AT_CONSTRUCTION_SITE)) {
        return;
    }
    // A piece may take longer than the one just finished: the worker walks
    // on to the unfinished piece whose entrance is nearest.
    CBuilding* nearest = nullptr;
    float best = 0.0f;
    for (CBuilding* piece : HeldBuildings()) {
        if (piece->WasEverFullyConstructed() || piece->WaitingForKnockDown || piece->IsRemoved()) continue;
        // Measured from where the worker stands now, unlike the first choice, which starts from
        // the storehouse. If no piece qualifies, the worker gets no new link.
        const float distance = piece->GetEntrancePosition().GetSquaredDistance(worker->Position);
        if (nearest == nullptr || distance < best) {
            nearest = piece;
            best = distance;
        }
    }
    if (nearest != nullptr) {
        worker->AttachEntity(ATTACHMENT_WORKER_BUILDING_TO_APPROACH_AT_CONSTRUCTION_SITE, nearest->GetID(), 0, 0);
    }
}

// Has every piece knocked down and hands the returned material to the worker, if there is one. The
// result is 1 on both paths.
int32_t CWallConstructionSiteBase::CancelConstruction() {
    // Set first: from here on SendBuilderToNextPiece sends nobody, and DeleteSelf leaves
    // unfinished gates to the knock-down.
    IsAbortingConstruction = true;
    std::vector<CBuilding*> pieces;
    for (const uint32_t id : CreatedEntities) {
        if (CBuilding* piece = CastEntityToBuilding(LookupEntity(id))) pieces.push_back(piece);
    }
    // The worker builds the first piece, or the one it was sent on to.
    CEntity* worker = nullptr;
    for (CBuilding* piece : pieces) {
        worker = LookupEntity(piece->ObserverEntities.GetLast(ATTACHMENT_WORKER_CONSTRUCTION_SITE));
        if (worker != nullptr) break;
    }
    CWorkerBehavior* behavior = WorkerBehaviorOf(worker);
    // With nobody to do the work the pieces are only marked, and a gate also takes damage equal to
    // its current health.
    if (behavior == nullptr) {
        for (CBuilding* piece : pieces) {
            piece->SetWaitingForKnockDown(true);
            if (IsWallGatePiece(*piece)) piece->Hurt(piece->Health);
        }
        return 1;
    }
    const uint32_t workerId = worker->GetID();
    CGoodAmounts compensation;
    for (CBuilding* piece : pieces) {
        piece->SetWaitingForKnockDown(true);
        // Links the worker to each piece it isn't linked to yet; the test prevents a second link
        // to the piece it is already building.
        if (!worker->ObservesEntity(ATTACHMENT_WORKER_CONSTRUCTION_SITE, piece->GetID())) {
            worker->AttachEntity(ATTACHMENT_WORKER_CONSTRUCTION_SITE, piece->GetID(),
                                 static_cast<int32_t>(EVENT_BUILDER_DETACHED), static_cast<int32_t>(EVENT_WORKER_REFUSED));
        }
    }
    // Summed in a pass of its own, before TakeOverKnockDown touches any piece. Two pieces that
    // return 2 and 3 of a good give the worker 5.
    for (CBuilding* piece : pieces) {
        CGoodAmounts part;
        piece->GetKnockDownCompensation(part);
        compensation.AddAll(part);
    }
    for (CBuilding* piece : pieces) behavior->TakeOverKnockDown(*piece);
    // Looked up again by the saved id, so the material is handed over only if the worker still
    // exists after the takeover.
    if (LookupEntity(workerId) != nullptr) behavior->TakeConstructionMaterial(compensation);
    return 1;
}

// Releases the held pieces before the base class removes the site, since the loop still needs the
// site's links.
void CWallConstructionSiteBase::DeleteSelf() {
    for (const uint32_t id : LinkedTo(ObservedEntities, ATTACHMENT_CONSTRUCTION_SITE_BUILDING)) {
        DetachEntity(ATTACHMENT_CONSTRUCTION_SITE_BUILDING, id, false);
        CEntity* piece = LookupEntity(id);
        // An unfinished gate goes with its site; a finished one stays.
        const CBuilding* gate = piece != nullptr && IsWallGatePiece(*piece) ? piece->CastToBuilding() : nullptr;
        // During an abort the gate is already marked for knock-down, so it isn't deleted here.
        if (!IsAbortingConstruction && gate != nullptr && !piece->IsRemoved() && !gate->WasEverFullyConstructed()) {
            piece->Delete(false);
        }
    }
    CConstructionSite::DeleteSelf();
}

// ---- the wall site ------------------------------------------------------------------------------

void CWallConstructionSite::Serialize(Tw::ISerializer* serializer, uint32_t version) {
    CWallConstructionSiteBase::Serialize(serializer, version);
    serializer->BeginOfBlock("WallPlan", 1, 1, 0);
    WallPlan.Serialize(serializer, 1);
    serializer->EndOfBlock();
}

void CWallConstructionSite::InitFromCreator(const CEntityCreator& creator) {
    // The creator stores only the end points, so GetWallPlan is used to get the full row back. A
    // creator of another type leaves the plan as it was.
    if (const auto* site = dynamic_cast<const CWallConstructionSiteCreator*>(&creator)) WallPlan = site->GetWallPlan();
    CEntity::InitFromCreator(creator);
}

void CWallConstructionSite::InitEntityFromProperties() {
    CEntity::InitEntityFromProperties();
    // The base initialisation can leave the entity removed; no pieces are made for such a site.
    if (IsRemoved()) return;
    SetCurrentTaskState(0);
    StartWallPlan();
    CreateDisplayPart();
}

// Only the display part is made again here. StartWallPlan isn't called, since the ids of the
// existing pieces were loaded with the site and a second run would build the wall twice.
void CWallConstructionSite::InitEntityAfterLoad() {
    CEntity::InitEntityAfterLoad();
    CreateDisplayPart();
}

// The part keeps a reference to WallPlan, not a copy, so it must not outlive the site, which owns
// it. The null test keeps an existing part.
void CWallConstructionSite::CreateDisplayPart() {
    if (m_WallDisplay == nullptr) m_WallDisplay = std::make_unique<IWallConstructionSiteDisplay>(*this, WallPlan);
}

void* CWallConstructionSite::QueryDisplayPart(uint32_t partId) {
    // The pointer remains owned by the site and is null until CreateDisplayPart has run.
    return partId == IWallConstructionSiteDisplay::kPartId ? m_WallDisplay.get()
                                                           : CWallConstructionSiteBase::QueryDisplayPart(partId);
}

uint32_t CWallConstructionSite::CreateWallConstructionSite(const CWallPlan& plan) {
    const CBuildingProps* segment = GetBuildingPropsByType(plan.SegmentType);
    // A plan without points is refused before the midpoint of its first segment is asked for. A
    // result of 0 means that no site was made.
    if (segment == nullptr || segment->ConstructionInfo.ConstructionSite == 0 || plan.Points.empty()) return 0;
    CWallConstructionSiteCreator creator;
    creator.EntityType = segment->ConstructionInfo.ConstructionSite;
    creator.Position = plan.GetSegmentMidpoint(0);
    creator.Orientation = plan.GetOrientation(false);
    creator.PlayerID = plan.PlayerId;
    // Position and orientation come from the caller's full plan; only the creator's copy is
    // reduced to its ends.
    creator.SetWallPlan(plan);
    return BuildingSupport::CreateEntity(creator);
}

// ---- the gate site ------------------------------------------------------------------------------

void CWallGateConstructionSite::Serialize(Tw::ISerializer* serializer, uint32_t version) {
    CWallConstructionSiteBase::Serialize(serializer, version);
    serializer->BeginOfBlock("WallGatePlan", 1, 1, 0);
    WallGatePlan.Serialize(serializer, 1);
    serializer->EndOfBlock();
}

void CWallGateConstructionSite::InitFromCreator(const CEntityCreator& creator) {
    if (const auto* site = dynamic_cast<const CWallGateConstructionSiteCreator*>(&creator)) {
        WallGatePlan = site->WallGatePlan;
    }
    CEntity::InitFromCreator(creator);
}

// Follows the same order as the wall site, but makes no display part.
void CWallGateConstructionSite::InitEntityFromProperties() {
    CEntity::InitEntityFromProperties();
    if (IsRemoved()) return;
    SetCurrentTaskState(0);
    StartWallPlan();
}

uint32_t CWallGateConstructionSite::CreateWallGateConstructionSite(const CWallGatePlan& plan) {
    const CBuildingProps* gate = GetBuildingPropsByType(plan.GateType);
    if (gate == nullptr || gate->ConstructionInfo.ConstructionSite == 0) return 0;
    CWallGateConstructionSiteCreator creator;
    creator.EntityType = gate->ConstructionInfo.ConstructionSite;
    creator.Position = plan.Pivot;
    creator.Orientation = plan.Orientation;
    creator.PlayerID = plan.PlayerId;
    // Copied whole, as a gate plan has no row of points to reduce.
    creator.WallGatePlan = plan;
    return BuildingSupport::CreateEntity(creator);
}

// Returns 0 both for an invalid plan and for a gate type without a construction site, so the
// caller can't tell the two apart.
uint32_t CWallGateConstructionSite::CreateWallGateConstructionSiteIfPlaceable(CWallGatePlan& plan) {
    return plan.IsValid() ? CreateWallGateConstructionSite(plan) : 0;
}

}  // namespace EGL
