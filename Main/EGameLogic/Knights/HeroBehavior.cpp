/*
 * Gives an entity the behavior of a knight: falling into a coma instead of dying, waking again,
 * walking to NPCs and objects to interact with them, and two orders. Events mostly just choose a
 * task list; the task handlers then do the steps, and the state handlers carry on over several
 * turns with a time budget. The partner of an interaction is kept as an attachment of the entity,
 * not in a field: the event attaches it, the walk reads it and the interaction task detaches it.
 * Whether the knight is comatose is likewise read from the entity's task state, so the two cannot
 * disagree.
 */
#include "EGameLogic/Knights/HeroBehavior.h"

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityAccessors.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Entities/Services/LogicForEntities.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/NetEvents.h"
#include "EGameLogic/Events/QueuedEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/Knights/InteractiveObjectBehavior.h"
#include "EGameLogic/Landscape/GridPosition.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/Props/HeroBehaviorProps.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/Settlers/Settler.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskListMgr.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"
#include "TwLib/System/Fpu.h"

TW_REGISTER_CLASS(EGL::CHeroBehavior, EGL::CHeroBehavior::kClassId);

namespace EGL {

namespace {

// The interact events below pass the same two names as text, so a changed spelling has to be
// changed in both places.
CStaticTaskListID s_HeroNPCInteractionTL("TL_NPC_INTERACTION");
CStaticTaskListID s_HeroObjectInteractionTL("TL_OBJECT_INTERACTION");

constexpr uint32_t kEventMoveByBudget = 0x2000C;
constexpr uint32_t kEventBackToDefault = 0x12002;
constexpr uint32_t kEventStopFighting = 0x2008E;
constexpr uint32_t kEventDefendMode = 0x30004;
constexpr int32_t kFeedbackKnockedOut = 7;
// The task list that lays a knocked-out knight down (type data).
constexpr const char* kComatoseTaskList = "TL_KNIGHT_COMATOSE";

// Gives 0 when the task list names are not there; callers take 0 as "no list" and leave the
// current one running.
uint32_t TaskListByName(const char* name) {
    const Tw::CIDManager* lists = Tw::GetIDManagerByKey(CTaskListMgr::kTaskListNamesKey);
    return lists != nullptr ? lists->GetIDByName(name) : 0u;
}

bool IsPositionBlocked(const C2DVector& position) {
    const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    // Without a landscape every position counts as blocked, so a walk is refused rather than
    // started blindly.
    if (landscape == nullptr) return true;
    CGridPosition square;
    square.SetGridPositionFromWorld(position);
    return landscape->IsSquareBlocked(square.X, square.Y);
}

}  // namespace

void CHeroBehavior::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // Built at the first call and shared by all knights: the entries hold offsets, and the object
    // itself is passed to Serialize. A new field is stored only if it gets an entry here.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using C = CHeroBehavior;
        constexpr uint32_t o = Tw::SerializationFlagOptional;
        Tw::InitMemberDescBaseClass<C, CBehavior>(b.Next(), nullptr, 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, ResurrectionTimePassed), "ResurrectionTimePassed", o);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, SpawnTurn), "SpawnTurn", o);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(C, FriendNear), "FriendNear", o);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(C, EnemyNear), "EnemyNear", o);
    });
    table.Serialize(serializer, this);
}

void CHeroBehavior::AttachToEntity(uint32_t entityId) {
    EntityID = static_cast<int32_t>(entityId);
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    using C = CHeroBehavior;
    entity->AddEventHandler(kQueryIsKnight, NewHandler<Tw::CEvent>(this, &C::HandleQueryIsKnight));
    // The killed event leads to the knock-out here; this behavior does not remove the knight.
    entity->AddEventHandler(EVENT_ENTITY_KILLED, NewHandler<Tw::CEvent>(this, &C::HandleKnockOut));
    entity->AddEventHandler(kQueryResurrectionTime, NewHandler<Tw::CEvent>(this, &C::HandleQueryResurrectionTime));
    entity->AddEventHandler(kQueryResurrectionProgress,
                            NewHandler<Tw::CEvent>(this, &C::HandleQueryResurrectionProgress));
    entity->AddEventHandler(kQuerySpawnTurn, NewHandler<Tw::CEvent>(this, &C::HandleQuerySpawnTurn));
    entity->AddEventHandler(kEventInteractWithNpc, NewHandler<Tw::CEvent>(this, &C::HandleEventInteractWithNpc));
    entity->AddEventHandler(kEventInteractWithObject, NewHandler<Tw::CEvent>(this, &C::HandleEventInteractWithObject));
    entity->AddTaskHandler(TASK_BECOME_COMATOSE, NewHandler<CTaskArgs>(this, &C::HandleTaskBecomeComatose));
    entity->AddTaskHandler(TASK_GO_TO_NPC, NewHandler<CTaskArgs>(this, &C::HandleTaskGoToNpc));
    entity->AddTaskHandler(TASK_INTERACT_WITH_NPC, NewHandler<CTaskArgs>(this, &C::HandleTaskInteractWithNpc));
    entity->AddTaskHandler(TASK_GO_TO_OBJECT, NewHandler<CTaskArgs>(this, &C::HandleTaskGoToObject));
    entity->AddTaskHandler(TASK_INTERACT_WITH_OBJECT, NewHandler<CTaskArgs>(this, &C::HandleTaskInteractWithObject));
    entity->AddTaskHandler(TASK_PORT_KNIGHT_TO_CASTLE, NewHandler<CTaskArgs>(this, &C::HandleTaskPortToCastle));
    entity->AddTaskHandler(TASK_GO_INTO_DEFEND_MODE, NewHandler<CTaskArgs>(this, &C::HandleTaskDefendMode));
    // These are the states the task handlers enter: the coma sets its state directly, while the
    // two approaches hand theirs to MoveToPosition. A state set there needs its handler here.
    entity->SetStateHandler(kStateComatose, new TStateHandler<C>(this, &C::ComatoseState));
    entity->SetStateHandler(kStateApproachNpc, new TStateHandler<C>(this, &C::ApproachNpcState));
    entity->SetStateHandler(kStateApproachObject, new TStateHandler<C>(this, &C::ApproachObjectState));
}

void CHeroBehavior::InitFromProperties(CBehaviorProps* props) {
    CBehavior::InitFromProperties(props);
    // Taken once at initialization; the spawn turn query later returns this stored number, not an
    // age.
    SpawnTurn = GetLogicTurn();
}

CMovingEntity* CHeroBehavior::GetKnight() const {
    // Null has two meanings for callers: there is no entity, or it is one that cannot move.
    CEntity* entity = GetEntity();
    return entity != nullptr ? entity->AsMovingEntity() : nullptr;
}

bool CHeroBehavior::IsComatose() const {
    const CEntity* entity = GetEntity();
    // Anything that changes the task state also ends the coma for the queries, whatever
    // ResurrectionTimePassed holds.
    return entity != nullptr && entity->CurrentTaskState == kStateComatose;
}

float CHeroBehavior::GetResurrectionProgress() const {
    // A knight that is awake counts as fully recovered, so the counter is not looked at outside
    // the coma.
    if (!IsComatose()) return 1.0f;
    const int32_t duration = GetLogicPropertiesOrDefaults().GetHeroResurrectionTime();
    // Without a resurrection time the coma is over at its first turn.
    if (duration <= 0) return 1.0f;
    // Both sides are converted because whole-number division would give 0 until the end: 30 of 120
    // has to give 0.25. The check above also keeps a zero duration from becoming the divisor.
    return static_cast<float>(ResurrectionTimePassed) / static_cast<float>(duration);
}

float CHeroBehavior::ObjectInteractionDistance(const CEntity& object) {
    // An object with its own interactive behavior decides its reach; the general distance from the
    // logic properties serves the rest. The walk, the arrival test and the interaction all use
    // this method, so they agree on the reach.
    if (const auto* own = GetInteractiveObjectBehavior(const_cast<CEntity*>(&object))) {
        return own->GetActivationDistance();
    }
    return GetLogicPropertiesOrDefaults().GetObjectInteractionDistance();
}

CEntity* CHeroBehavior::AttachedPartner(int32_t attachmentType) const {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return nullptr;
    // The attachment stores only an ID, which may outlive its entity. No attachment, an ID that is
    // no longer valid and an entity already removed all come back as null, so callers need a
    // single check.
    CEntity* partner = GetEntityIfValid(entity->GetAttachedEntityOfType(attachmentType));
    return partner != nullptr && !partner->IsRemoved() ? partner : nullptr;
}

void CHeroBehavior::BackToDefaultTaskList() {
    if (CEntity* entity = GetEntity()) {
        // The way out for an interaction that cannot go on. The event leaves the choice of the
        // default list to its handler on the entity.
        Tw::CEvent idle(kEventBackToDefault);
        entity->HandleEvent(idle);
    }
}

int32_t CHeroBehavior::MoveByBudget(int32_t budget) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return budget;
    // The event takes the budget in and brings the result back in its Integer member, so that
    // member is read only after HandleEvent has returned. Without an entity the budget comes back
    // unchanged.
    CEventThousandthsGetInteger move(kEventMoveByBudget, budget);
    entity->HandleEvent(move);
    return move.Integer;
}

// ---- queries -------------------------------------------------------------------------------

void CHeroBehavior::HandleQueryIsKnight(Tw::CEvent& event) {
    if (auto* query = dynamic_cast<CEventGetValueBool*>(&event)) query->Result = true;
}

void CHeroBehavior::HandleQueryResurrectionTime(Tw::CEvent& event) {
    if (auto* query = dynamic_cast<CEventGetValueInt*>(&event)) {
        // An awake knight reports the full time, in line with its progress of 1. With a duration
        // of 120, a knight 30 into its coma answers 30 and an awake one 120.
        query->Result = IsComatose() ? ResurrectionTimePassed : GetLogicPropertiesOrDefaults().GetHeroResurrectionTime();
    }
}

void CHeroBehavior::HandleQueryResurrectionProgress(Tw::CEvent& event) {
    if (auto* query = dynamic_cast<CEventGetValueFloat*>(&event)) query->Result = GetResurrectionProgress();
}

void CHeroBehavior::HandleQuerySpawnTurn(Tw::CEvent& event) {
    if (auto* query = dynamic_cast<CEventGetValueInt*>(&event)) query->Result = SpawnTurn;
}

// ---- coma ----------------------------------------------------------------------------------

void CHeroBehavior::HandleKnockOut(Tw::CEvent& /*event*/) {
    CMovingEntity* knight = GetKnight();
    // An entity already removed is left as it is, with no feedback and no coma.
    if (knight == nullptr || knight->IsRemoved()) return;
    // The walk is broken off as failed, not as reached, because the knight never got to its
    // target.
    knight->EndMovement(CMovingEntity::StateFailed, 0);
    // Health 0 also stops the charging of the knight's abilities, which needs a health of at least
    // 1.
    knight->SetHealth(0);
    Tw::CEvent stop(kEventStopFighting);
    knight->HandleEvent(stop);
    // The queue is optional: without it only the feedback is dropped and the knock-out goes on.
    if (Tw::IPostEvent* queue = GetEntityServices().CommandQueue) {
        CFeedbackEventSimple feedback(EVENT_FEEDBACK_SIMPLE, knight->PlayerID, static_cast<int32_t>(knight->GetID()),
                                      kFeedbackKnockedOut);
        queue->PostEvent(feedback);
    }
    // A further killed event during the coma must not start the list again, since
    // HandleTaskBecomeComatose sets the passed time to zero and the wait would begin anew.
    if (!IsComatose()) {
        if (const uint32_t list = TaskListByName(kComatoseTaskList)) knight->SetTaskList(list, false, true);
    }
}

void CHeroBehavior::HandleTaskBecomeComatose(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    // ComatoseState only adds to this counter, so it has to start from zero here.
    ResurrectionTimePassed = 0;
    entity->SetCurrentTaskState(kStateComatose);
    // The knight stays busy until ComatoseState sets the normal state on waking.
    entity->SetCurrentEntityState(CEntity::kEntityStateBusy);
    if (ILogicForEntities* logic = GetEntityServices().Logic) {
        const auto id = static_cast<int32_t>(entity->GetID());
        // The scripts are called last, so one that asks about the knight already finds it comatose
        // with no time passed.
        logic->CallScriptCallback("GameCallback_OnKnightComatose", 2, entity->PlayerID, id, 0, false);
        logic->CallScriptCallback("GameCallback_Feedback_OnKnightComatose", 2, entity->PlayerID, id, 0, true);
    }
}

int32_t CHeroBehavior::ComatoseState(int32_t budget) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return -2;
    // A tenth of the budget is added and the fraction dropped each turn: 100 adds 10, 109 also
    // adds 10, and a budget below 10 adds nothing.
    ResurrectionTimePassed += static_cast<int32_t>(static_cast<float>(budget) * 0.1f);
    // The states here return -1 while they still have to go on. Reaching the exact duration is
    // enough to wake.
    if (ResurrectionTimePassed < GetLogicPropertiesOrDefaults().GetHeroResurrectionTime()) return -1;
    ResurrectionTimePassed = 0;
    // The knight wakes with full health, which also lets its abilities charge again. The task
    // state is not changed here; only the entity state goes back to normal.
    entity->SetHealth(entity->GetMaxHealth());
    entity->SetCurrentEntityState(CEntity::kEntityStateNormal);
    return -2;
}

// ---- NPCs and objects ----------------------------------------------------------------------

void CHeroBehavior::StartInteraction(Tw::CEvent& event, int32_t attachmentType, const char* taskList) {
    CEntity* entity = GetEntity();
    const auto* target = dynamic_cast<const CEvent1Entity*>(&event);
    if (entity == nullptr || target == nullptr) return;
    // One partner is kept per attachment type, so the earlier one goes first. This happens before
    // the new target is checked: an order with an invalid ID still ends the old partnership but
    // starts no list.
    if (const uint32_t earlier = entity->GetAttachedEntityOfType(attachmentType)) {
        entity->DetachEntity(attachmentType, earlier, false);
    }
    if (GetEntityIfValid(static_cast<uint32_t>(target->EntityID)) == nullptr) return;
    // Attached before the list is set, because the tasks find their partner only through this
    // attachment.
    entity->AttachEntity(attachmentType, static_cast<uint32_t>(target->EntityID), 0, 0);
    if (const uint32_t list = TaskListByName(taskList)) entity->SetTaskList(list, true, true);
}

void CHeroBehavior::HandleEventInteractWithNpc(Tw::CEvent& event) {
    // NPCs and objects use separate attachment types, so an order for one does not detach a
    // partner of the other kind.
    StartInteraction(event, ATTACHMENT_HERO_NPC, "TL_NPC_INTERACTION");
}

void CHeroBehavior::HandleEventInteractWithObject(Tw::CEvent& event) {
    StartInteraction(event, ATTACHMENT_HERO_INTERACTIVE_OBJECT, "TL_OBJECT_INTERACTION");
}

void CHeroBehavior::HandleTaskGoToNpc(CTaskArgs& /*task*/) {
    CMovingEntity* knight = GetKnight();
    const CEntity* npc = AttachedPartner(ATTACHMENT_HERO_NPC);
    // An NPC on a blocked square is given up at once; unlike for objects, no open square nearby is
    // searched. The null checks must stay in front of the position test.
    if (knight == nullptr || npc == nullptr || IsPositionBlocked(npc->Position)) {
        BackToDefaultTaskList();
        return;
    }
    // The target is the NPC's position at this moment. ApproachNpcState measures against where the
    // NPC stands later, so the walk can end early if it comes closer.
    knight->MoveToPosition(npc->Position, 0, kStateApproachNpc);
}

int32_t CHeroBehavior::ApproachNpcState(int32_t budget) {
    const CEntity* npc = AttachedPartner(ATTACHMENT_HERO_NPC);
    const CEntity* knight = GetEntity();
    // The partner can vanish during the walk, so it is looked up again each turn; 0 is returned
    // when it is gone.
    if (npc == nullptr || knight == nullptr) return 0;
    // Moving comes before measuring, so this turn's step counts. The distance must be strictly
    // smaller: with a reach of 300, standing at exactly 300 is not yet near enough.
    const int32_t used = MoveByBudget(budget);
    if (npc->Position.GetDistance(knight->Position) < GetLogicPropertiesOrDefaults().GetNPCInteractionDistance()) {
        return used;
    }
    return -1;
}

void CHeroBehavior::HandleTaskInteractWithNpc(CTaskArgs& /*task*/) {
    CEntity* knight = GetEntity();
    CEntity* npc = AttachedPartner(ATTACHMENT_HERO_NPC);
    if (knight == nullptr) return;
    if (npc != nullptr) {
        // Detached before the conditions are tested, so a refused interaction leaves no partner
        // behind either.
        knight->DetachEntity(ATTACHMENT_HERO_NPC, npc->GetID(), false);
        const auto* settler = dynamic_cast<const CSettler*>(npc);
        const float reach = GetLogicPropertiesOrDefaults().GetNPCInteractionDistance();
        // The distance is tested again because the NPC may have moved since the walk ended. The
        // partner must also be a settler that is still marked.
        if (settler != nullptr && settler->IsMarked() && npc->Position.GetDistance(knight->Position) < reach) {
            if (ILogicForEntities* logic = GetEntityServices().Logic) {
                const auto knightId = static_cast<int32_t>(knight->GetID());
                const auto npcId = static_cast<int32_t>(npc->GetID());
                // The two callbacks take different numbers: the first knight and NPC, the second
                // NPC and the knight's player.
                logic->CallScriptCallback("GameCallback_NPCInteraction", 2, knightId, npcId, 0, true);
                logic->CallScriptCallback("GameCallback_OnNPCInteraction", 2, npcId, knight->PlayerID, 0, false);
            }
            // Script code has just had its turn, so single precision is set again before the logic
            // goes on calculating.
            Tw::SetFpuSinglePrecision();
            return;
        }
    }
    // Reached when the NPC is missing, unmarked, no settler or too far away. After a successful
    // interaction the method has already returned, leaving the current task list in place.
    BackToDefaultTaskList();
}

void CHeroBehavior::HandleTaskGoToObject(CTaskArgs& /*task*/) {
    CMovingEntity* knight = GetKnight();
    CEntity* object = AttachedPartner(ATTACHMENT_HERO_INTERACTIVE_OBJECT);
    if (knight == nullptr || object == nullptr) {
        BackToDefaultTaskList();
        return;
    }
    // A blocked object is used from the nearest open square within its reach.
    C2DVector target = object->Position;
    const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    // Only an object with interactive behavior gets this search. The radius is the object's own
    // reach, so a square found within it is also meant to be close enough for the interaction.
    if (IsPositionBlocked(target) && GetInteractiveObjectBehavior(object) != nullptr && landscape != nullptr) {
        C2DVector found;
        if (landscape->FindNearestUnblockedPosition(target, ObjectInteractionDistance(*object), found)) target = found;
    }
    // Tested again to catch what the search did not solve: no open square was found, the object
    // has no interactive behavior, or there is no landscape.
    if (IsPositionBlocked(target)) {
        BackToDefaultTaskList();
        return;
    }
    knight->MoveToPosition(target, 0, kStateApproachObject);
}

int32_t CHeroBehavior::ApproachObjectState(int32_t budget) {
    const CEntity* object = AttachedPartner(ATTACHMENT_HERO_INTERACTIVE_OBJECT);
    CMovingEntity* knight = GetKnight();
    if (object == nullptr || knight == nullptr) return 0;
    const int32_t used = MoveByBudget(budget);
    // Measured to the object itself, not to the open square the knight walks to. The negated form
    // also keeps a distance that is not a number from counting as arrival.
    if (!(object->Position.GetDistance(knight->Position) < ObjectInteractionDistance(*object))) return -1;
    // The knight usually comes within reach before the end of its path, so the rest of the walk is
    // ended here as reached.
    knight->EndMovement(CMovingEntity::StateReached, 0);
    return used;
}

void CHeroBehavior::HandleTaskInteractWithObject(CTaskArgs& /*task*/) {
    CEntity* knight = GetEntity();
    CEntity* object = AttachedPartner(ATTACHMENT_HERO_INTERACTIVE_OBJECT);
    if (knight == nullptr) return;
    if (object != nullptr) {
        knight->DetachEntity(ATTACHMENT_HERO_INTERACTIVE_OBJECT, object->GetID(), false);
        // Distance is the only condition; objects have no mark to test as NPCs do.
        if (object->Position.GetDistance(knight->Position) < ObjectInteractionDistance(*object)) {
            if (ILogicForEntities* logic = GetEntityServices().Logic) {
                logic->CallScriptCallback("GameCallback_ObjectInteraction", 2, static_cast<int32_t>(knight->GetID()),
                                          static_cast<int32_t>(object->GetID()), 0, true);
            }
            Tw::SetFpuSinglePrecision();
            return;
        }
    }
    BackToDefaultTaskList();
}

// ---- orders --------------------------------------------------------------------------------

void CHeroBehavior::HandleTaskPortToCastle(CTaskArgs& /*task*/) {
    CEntity* knight = GetEntity();
    const CEntityManager* entities = GetEntityManager();
    if (knight == nullptr || entities == nullptr) return;
    const CBuilding* castle =
        CEntity::CastEntityToBuilding(GetEntityIfValid(entities->GetHeadquartersID(knight->PlayerID)));
    // A player without a headquarters building has nowhere to be ported to, and the knight stays
    // where it is.
    if (castle == nullptr) return;
    knight->SetPosition(castle->GetEntrancePosition());
    // The knight keeps its facing: its present orientation is set once more after the jump.
    knight->SetOrientation(knight->Orientation);
}

void CHeroBehavior::HandleTaskDefendMode(CTaskArgs& /*task*/) {
    if (CEntity* knight = GetEntity()) {
        // The event goes straight to the knight's handlers and is not posted to the command queue,
        // so it takes effect within this task.
        CQueuedEvent defend(kEventDefendMode, 0);
        knight->HandleEvent(defend);
    }
}

}  // namespace EGL
