// The geologist: a worker bought at the storehouse for an empty stone or
// iron mine or a dry cistern.  It walks to its stand position at the
// object, refills it and leaves; the target check tells scripts and the
// purchase whether a geologist can go and what the refill costs.

#include <cmath>
#include <iterator>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/StoreHouse.h"
#include "EGameLogic/Buildings/WellBehavior.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LogicForEntities.h"
#include "EGameLogic/Entities/Services/PlayersForEntities.h"
#include "EGameLogic/Events/NetEvents.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/Resources/PositionAtResourceFinder.h"
#include "EGameLogic/Resources/ResourceDoodad.h"
#include "EGameLogic/ScriptFunctions/ScriptNeighbours.h"
#include "EGameLogic/Settlers/Settler.h"
#include "EGameLogic/Settlers/WorkerBehavior.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "TwLib/IDManager/IDManager.h"

namespace EGL {

namespace {

constexpr uint32_t kGeologistEventObjectGone = 0x1900D;
constexpr uint32_t kGeologistNetEventEntered = 0x23010;
// CheckGeologistTarget looks up every sector with this type, and TakeGeologistObject turns away an
// entity whose own type differs. The check and the later walk therefore talk about the same
// sectors.
constexpr int32_t kGeologistSectorType = 1;
constexpr int32_t kGeologistTaskStateWalking = 4;
constexpr int32_t kGeologistFailedWalkEvent = 4;

CStaticTaskListID s_GeologistWorkerLeaveTL("TL_WORKER_LEAVE");

// The geologist's lists follow one another within one task category, whose
// priority refuses a list started without force: each is started forced.
void StartGeologistList(CEntity& entity, uint32_t list) { entity.SetTaskList(list, true, true); }

// Gives 0 when there is no goods manager. Callers rule out a resource good of 0 before comparing,
// because 0 would otherwise equal 0 and pass for stone or iron.
uint32_t GeologistGood(const char* name) {
    const Tw::CIDManager* goods = Tw::GetIDManagerByKey(kGoodsIDManagerKey);
    return goods != nullptr ? goods->GetIDByName(name) : 0;
}

// An entity that is already marked as removed counts as missing, so callers need a single null
// test for both cases.
CEntity* LiveEntity(uint32_t id) {
    CEntity* entity = CBehavior::GetEntityIfValid(id);
    return entity != nullptr && !entity->IsRemoved() ? entity : nullptr;
}

// The well of an entity of the cistern type, else null.
CWellBehavior* CisternWell(CEntity& object) {
    const CLogicConstantsEx1* constants = GetLogicConstantsEx1();
    // A CisternEntityType of 0 matches nothing; without that test an object whose type is also 0
    // would be taken for the cistern.
    if (constants == nullptr || constants->CisternEntityType == 0 || object.EntityType != constants->CisternEntityType) {
        return nullptr;
    }
    return object.GetBehavior<CWellBehavior>();
}

// The well of a cistern a geologist may refill now, else null.
CWellBehavior* RefillableCistern(CEntity& object) {
    // The target check goes through this stricter look-up, while the refill task uses CisternWell
    // and doesn't ask MayGeologistRefill again.
    CWellBehavior* well = CisternWell(object);
    return well != nullptr && well->MayGeologistRefill() ? well : nullptr;
}

// The script functions' and the purchase's check.
class CGeologistTargets final : public IGeologistTargets {
public:
    // Building the one static instance below registers it, so the check can be reached through the
    // interface from program start without any explicit set-up call.
    CGeologistTargets() { SetGeologistTargets(this); }
    bool CheckTarget(SGeologistTarget& target) override { return CWorkerBehavior::CheckGeologistTarget(target); }
};
const CGeologistTargets s_GeologistTargets;

}  // namespace

// Works in place on the target. Object is always input; the player comes from Player, or from the
// geologist when Geologist is set. Costs and Position are results. Costs may be filled although
// the answer is false, so a caller must go by the return value and not by the costs.
bool CWorkerBehavior::CheckGeologistTarget(SGeologistTarget& target) {
    // Cleared ahead of the first return, so that a target used twice can't hand back the costs of
    // its earlier check.
    target.Costs.Amounts.clear();
    const CLogicConstantsEx1* constants = GetLogicConstantsEx1();
    CEntityManager* entities = GetEntityManager();
    if (constants == nullptr || entities == nullptr) return false;
    CSettler* geologist = nullptr;
    if (target.Geologist != 0) {
        // An id that belongs to something other than a settler fails here just like a dead one.
        geologist = dynamic_cast<CSettler*>(LiveEntity(target.Geologist));
        if (geologist == nullptr) return false;
        // The geologist's owner replaces whatever Player the caller set.
        target.Player = geologist->PlayerID;
    }
    CEntity* object = LiveEntity(target.Object);
    if (object == nullptr) return false;
    // One geologist per object.
    if (const SAttachmentEntry* holders = object->ObserverEntities.FindEntry(ATTACHMENT_GEOLOGIST_OBJECT)) {
        for (const SAttachmentPair& pair : holders->Pairs) {
            const auto holder = static_cast<uint32_t>(pair.ID);
            // The geologist itself is passed over, since GoToObject checks again while it is still
            // attached to the object. A removed holder doesn't count either, otherwise a dead
            // worker would keep the object blocked.
            if (holder != target.Geologist && LiveEntity(holder) != nullptr) return false;
        }
    }
    // The costs are known even when the geologist cannot go.
    auto* doodad = dynamic_cast<CResourceDoodad*>(object);
    // The amount must be exactly 0: a mine with 1 unit left gets no costs here and is refused
    // further down.
    const bool drainedMine = doodad != nullptr && IsGeologistRefillType(*doodad) && doodad->Amount == 0;
    if (drainedMine) doodad->GetGeologistRefillCost(target.Costs);
    CWellBehavior* cisternWell = RefillableCistern(*object);
    if (cisternWell != nullptr) cisternWell->GetGeologistRefillCost(target.Costs);
    IPlayersForEntities* players = GetEntityServices().Players;
    if (target.Player < 1 || players == nullptr || players->GetStatusOfPlayer(target.Player) == nullptr) return false;
    // A living storehouse is required even for a geologist that is already under way.
    CBuilding* storehouse = CEntity::CastEntityToBuilding(LiveEntity(entities->GetStoreHouseID(target.Player)));
    if (storehouse == nullptr) return false;
    // Reachability is judged from where the walk will begin. A geologist still to be bought starts
    // at the storehouse exit, one inside a building at that building's exit, and any other where
    // it stands.
    C2DVector start = storehouse->GetFreeLeavePosition();
    if (geologist != nullptr) {
        CBuilding* inside = CEntity::CastEntityToBuilding(LiveEntity(geologist->GetBuilding()));
        start = inside != nullptr ? inside->GetFreeLeavePosition() : geologist->Position;
    }
    // Sector 0 means that the start lies in no sector, so no walk could begin there.
    if (GetPlayerSectorAtPosition(target.Player, kGeologistSectorType, start) == 0) return false;

    if (doodad != nullptr) {
        if (!drainedMine) return false;
        // A position set by the caller is kept, which skips the test of the good and the search.
        // The calls in this class leave it at its default, so they get a fresh position each time.
        if (target.Position != C2DVector()) return true;
        const uint32_t good = doodad->GetResourceGoodType();
        if (good == 0 || (good != GeologistGood("G_Stone") && good != GeologistGood("G_Iron"))) return false;
        // Both mine kinds give their stand positions through the resource's
        // work positions.
        const C2DVector position =
            FindPositionAtResource(target.Player, kGeologistSectorType, start, doodad->GetID(), false).Position;
        // A default vector is the finder's sign that no work position was found.
        if (position == C2DVector()) return false;
        if (GetPlayerSectorAtPosition(target.Player, kGeologistSectorType, position) == 0) return false;
        target.Position = position;
        return true;
    }
    // A cistern needs no search, because its entrance is the stand position. One that may not be
    // refilled now has a null well here and falls through to the refusal.
    if (cisternWell != nullptr) {
        if (const CBuilding* cistern = CEntity::CastEntityToBuilding(object)) {
            target.Position = cistern->GetEntrancePosition();
            return true;
        }
    }
    return false;
}

// Returns the new geologist's id, or 0 if nothing was bought. The order matters: check, afford,
// create, assign, and pay last, so that a failure at any step before leaves the player's goods
// untouched.
uint32_t CWorkerBehavior::BuyGeologist(int32_t player, uint32_t object) {
    const CLogicConstantsEx1* constants = GetLogicConstantsEx1();
    CEntityManager* entities = GetEntityManager();
    IPlayersForEntities* players = GetEntityServices().Players;
    if (constants == nullptr || entities == nullptr || players == nullptr) return 0;
    SGeologistTarget target;
    target.Object = object;
    target.Player = player;
    if (!CheckGeologistTarget(target)) return 0;
    CPlayerStatus* status = players->GetStatusOfPlayer(player);
    if (status == nullptr || !status->CanAffordCosts(target.Costs)) return 0;
    auto* storehouse = dynamic_cast<CStoreHouse*>(LiveEntity(entities->GetStoreHouseID(player)));
    if (storehouse == nullptr) return 0;
    const uint32_t id = storehouse->CreateSettlerAtStoreHouse(constants->GeologistEntityType, 0);
    CEntity* geologist = LiveEntity(id);
    if (geologist == nullptr) return 0;
    CWorkerBehavior* worker = geologist->GetBehavior<CWorkerBehavior>();
    if (worker == nullptr) {
        // The settler already exists at this point, so it has to be deleted or it would stand
        // around without having been paid for.
        geologist->Delete(false);
        return 0;
    }
    // No delete is needed here, as TakeGeologistObject removes the settler itself when it refuses.
    if (!worker->TakeGeologistObject(object)) return 0;
    // Pays the costs from the check before the settler was created, the same ones CanAffordCosts
    // was asked about. The second check inside TakeGeologistObject fills a target of its own.
    status->PayCosts(target.Costs);
    if (ILogicForEntities* logic = GetEntityServices().Logic) {
        logic->CallScriptCallback("GameCallback_Feedback_OnGeologistBought", 2, player, static_cast<int32_t>(id), 0,
                                  true);
    }
    return id;
}

// Either binds the geologist to the object and sends it off, or deletes it. After a false result
// the caller must not go on using the settler.
bool CWorkerBehavior::TakeGeologistObject(uint32_t object) {
    CEntity* entity = GetEntity();
    if (entity == nullptr || GetLogicConstantsEx1() == nullptr) return false;
    bool taken = false;
    // The sector look-ups in the check take no block size and assume the geologist's sector type,
    // so their answers are accepted for a settler of size 1 and that type.
    if (entity->GetBlockSize() == 1 && entity->GetPlayerSectorType() == kGeologistSectorType) {
        // Any earlier object is let go first, so that GetGeologistObject can't find two
        // attachments and the old object becomes free for others.
        ForgetGeologistObject();
        SGeologistTarget target;
        target.Geologist = entity->GetID();
        target.Object = object;
        // With Geologist set, the check now measures from the settler's real place instead of the
        // storehouse exit assumed at purchase.
        if (CheckGeologistTarget(target)) {
            GeologistPositionAtObject = target.Position;
            // This attachment is the record of which object the geologist has. GetGeologistObject
            // reads it from the settler's side, and the check finds it among the object's
            // observers and refuses a second geologist.
            entity->AttachEntity(ATTACHMENT_GEOLOGIST_OBJECT, object, 0, kGeologistEventObjectGone);
            StartGeologistList(*entity, GetLogicConstantsEx1()->LeaveStoreHouseTaskList);
            taken = true;
        }
    }
    if (!taken) entity->Delete(false);
    return taken;
}

void CWorkerBehavior::ForgetGeologistObject() {
    if (CEntity* entity = GetEntity()) DetachAllOfType(*entity, ATTACHMENT_GEOLOGIST_OBJECT);
    // The position is meaningful only together with the attachment, so both are dropped at once.
    GeologistPositionAtObject = C2DVector();
}

void CWorkerBehavior::ForgetGeologistObjectAndLeave() {
    ForgetGeologistObject();
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    const STaskListItem* running = entity->GetCurrentTaskListItem();
    // If the leave list is already running it is not forced again, so repeated calls don't set the
    // departing settler back.
    if (running != nullptr && running->TaskListID == s_GeologistWorkerLeaveTL.GetID()) return;
    StartGeologistList(*entity, s_GeologistWorkerLeaveTL.GetID());
}

// An attached object that has been removed yields null, so tasks treat it the same as having no
// object.
CEntity* CWorkerBehavior::GetGeologistObject() const {
    CEntity* entity = GetEntity();
    return entity != nullptr ? LiveEntity(entity->GetAttachedEntityOfType(ATTACHMENT_GEOLOGIST_OBJECT)) : nullptr;
}

void CWorkerBehavior::AddGeologistTaskRegistrations(std::vector<STaskRegistration>& rows) {
    using W = CWorkerBehavior;
    // Ties each geologist task to its handler. A new geologist task needs a row here as well as
    // its method.
    const STaskRegistration built[] = {
        {TASK_GEOLOGIST_GO_TO_OBJECT, &W::HandleTaskGeologistGoToObject},
        {TASK_GEOLOGIST_SWITCH_TO_OBJECT_SPECIFIC_TL, &W::HandleTaskGeologistSwitchToObjectSpecificTL},
        {TASK_GEOLOGIST_RESTART, &W::HandleTaskGeologistRestart},
        {TASK_GEOLOGIST_REFILL_OBJECT, &W::HandleTaskGeologistRefillObject},
        {TASK_GEOLOGIST_ENTER_OBJECT, &W::HandleTaskGeologistEnterObject},
        {TASK_GEOLOGIST_LEAVE_OBJECT, &W::HandleTaskGeologistLeaveObject},
    };
    ReplaceTaskRegistrations(rows, built, std::size(built));
}

void CWorkerBehavior::HandleTaskGeologistRestart(CTaskArgs& /*task*/) {
    const CLogicConstantsEx1* constants = GetLogicConstantsEx1();
    CEntity* entity = GetEntity();
    if (constants == nullptr || entity == nullptr) return;
    // With a live object the work list begins again, otherwise the settler leaves. The switch task
    // also comes here when the settler did not end up at its stand position.
    StartGeologistList(*entity, GetGeologistObject() != nullptr ? constants->GeologistWorkTaskList
                                                                : s_GeologistWorkerLeaveTL.GetID());
}

// Starts the walk to the stored stand position. The stored position is kept as long as it lies in
// the settler's own sector; otherwise a new one is sought, and if there is none the geologist
// gives up the object and leaves.
void CWorkerBehavior::HandleTaskGeologistGoToObject(CTaskArgs& /*task*/) {
    auto* entity = dynamic_cast<CMovingEntity*>(GetEntity());
    CEntity* object = GetGeologistObject();
    if (GetLogicConstantsEx1() == nullptr || entity == nullptr) return;
    const int32_t sectorType = entity->GetPlayerSectorType();
    const int32_t size = entity->GetBlockSize();
    const int32_t sector = entity->GetPlayerSector(sectorType, size);
    if (object == nullptr || sector == 0) {
        ForgetGeologistObjectAndLeave();
        return;
    }
    // The ground may have changed since the position was chosen. If the settler stands in sector 3
    // and the position now reports 0 or 5, it can't be walked to, and the check looks for another.
    if (GetPlayerSectorAtPosition(entity->PlayerID, sectorType, GeologistPositionAtObject) != sector) {
        // The new target has a default Position, which makes the check search again for a mine.
        // Passing the geologist's id keeps its own attachment from counting as another holder.
        SGeologistTarget target;
        target.Geologist = entity->GetID();
        target.Object = object->GetID();
        if (!CheckGeologistTarget(target)) {
            ForgetGeologistObjectAndLeave();
            return;
        }
        GeologistPositionAtObject = target.Position;
    }
    entity->MoveToPositionWithEvents(GeologistPositionAtObject, 0, kGeologistFailedWalkEvent, 0,
                                     kGeologistTaskStateWalking);
}

void CWorkerBehavior::HandleTaskGeologistSwitchToObjectSpecificTL(CTaskArgs& task) {
    const CLogicConstantsEx1* constants = GetLogicConstantsEx1();
    CEntity* entity = GetEntity();
    if (constants == nullptr || entity == nullptr) return;
    // Picks the refill list by the kind of object, but only once the settler stands on its
    // position.
    const C2DVector offset = entity->Position - GeologistPositionAtObject;
    // For map coordinates this tolerance amounts to equality, since neighbouring floats near 1000
    // already lie about 0.00006 apart. A settler half a unit off goes back to Restart and tries
    // again.
    if (std::fabs(offset.X) > 1e-10f || std::fabs(offset.Y) > 1e-10f) {
        HandleTaskGeologistRestart(task);
        return;
    }
    CEntity* object = GetGeologistObject();
    uint32_t list = 0;
    if (object == nullptr) {
        list = s_GeologistWorkerLeaveTL.GetID();
    } else if (const auto* doodad = dynamic_cast<const CResourceDoodad*>(object)) {
        const uint32_t good = doodad->GetResourceGoodType();
        // If the good is neither stone nor iron, the list stays 0 and no new list is started.
        if (good != 0 && good == GeologistGood("G_Stone")) list = constants->StoneMineRefillTaskList;
        if (good != 0 && good == GeologistGood("G_Iron")) list = constants->IronMineRefillTaskList;
    } else if (constants->CisternEntityType != 0 && object->EntityType == constants->CisternEntityType) {
        // A cistern has no refill list of its own here and shares the stone mine's.
        list = constants->StoneMineRefillTaskList;
    } else {
        // An object of any other kind is released before leaving, so that the geologist doesn't
        // hold it on its way out.
        ForgetGeologistObject();
        list = s_GeologistWorkerLeaveTL.GetID();
    }
    if (list != 0) StartGeologistList(*entity, list);
}

void CWorkerBehavior::HandleTaskGeologistEnterObject(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    const auto* doodad = dynamic_cast<const CResourceDoodad*>(GetGeologistObject());
    if (entity == nullptr || doodad == nullptr || GetLogicConstantsEx1() == nullptr) return;
    const uint32_t good = doodad->GetResourceGoodType();
    // Only at an iron mine does the geologist vanish inside; at a stone mine or cistern this task
    // does nothing and the settler stays in view.
    if (good == 0 || good != GeologistGood("G_Iron")) return;
    // Posting the event is optional: without a command queue the settler is still hidden.
    if (Tw::IPostEvent* queue = GetEntityServices().CommandQueue) {
        CNetEventEntityID entered(kGeologistNetEventEntered, entity->PlayerID, static_cast<int32_t>(entity->GetID()));
        queue->PostEvent(entered);
    }
    entity->SetVisible(false);
}

void CWorkerBehavior::HandleTaskGeologistLeaveObject(CTaskArgs& /*task*/) {
    if (CEntity* entity = GetEntity(); entity != nullptr && GetLogicConstantsEx1() != nullptr) {
        // Done for every kind of object, including those where EnterObject never hid the settler.
        entity->SetVisible(true);
    }
}

void CWorkerBehavior::HandleTaskGeologistRefillObject(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    if (entity == nullptr || GetLogicConstantsEx1() == nullptr) return;
    CEntity* object = GetGeologistObject();
    if (object == nullptr) {
        StartGeologistList(*entity, s_GeologistWorkerLeaveTL.GetID());
        return;
    }
    // The id is kept in a local because the callbacks need it after the object has been let go.
    const uint32_t objectId = object->GetID();
    bool refilled = false;
    if (auto* doodad = dynamic_cast<CResourceDoodad*>(object)) {
        doodad->Geologist_Refill();
        refilled = true;
    } else if (CWellBehavior* well = CisternWell(*object)) {
        well->Refill();
        refilled = true;
    }
    // The object is released before the callbacks are issued, so the geologist no longer counts as
    // its holder when a script asks whether another one may go there.
    ForgetGeologistObject();
    ILogicForEntities* logic = GetEntityServices().Logic;
    // Callbacks are made only if something was refilled; an object that is neither a resource nor
    // a cistern is just released.
    if (!refilled || logic == nullptr) return;
    const int32_t player = entity->PlayerID;
    const auto worker = static_cast<int32_t>(entity->GetID());
    logic->CallScriptCallback("GameCallback_OnGeologistRefill", 3, player, static_cast<int32_t>(objectId), worker,
                              false);
    logic->CallScriptCallback("GameCallback_Feedback_OnGeologistRefill", 3, player, static_cast<int32_t>(objectId),
                              worker, true);
}

}  // namespace EGL
