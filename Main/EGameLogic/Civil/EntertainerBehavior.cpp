/*
 * Runs the life of an entertainer's cart: it reserves a marketplace position, performs there for a
 * set time and drives home, or changes hands by capture. Task lists from the props set the course,
 * and their tasks call the handlers that AttachToEntity registers: Start runs the list before the
 * performance, StartFramework the performance and PostFramework the way out. The same behavior
 * also sits on a separate performing entertainer, which is linked to its cart by an attachment. A
 * capture replaces the entity, so state that must outlive it is copied to the new behavior by
 * hand.
 */
#include "EGameLogic/Civil/EntertainerBehavior.h"

#include <cmath>
#include <numbers>

#include "EGameLogic/Buildings/BuildingSupport.h"
#include "EGameLogic/Buildings/Marketplace.h"
#include "EGameLogic/Buildings/StoredList.h"
#include "EGameLogic/Civil/EntertainerBehaviorProps.h"
#include "EGameLogic/Civil/StockBehavior.h"
#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Effects/EffectCreator.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Entities/Services/LogicForEntities.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/MilitaryEvents.h"
#include "EGameLogic/Events/QueuedEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/Movement/MovementBehavior.h"
#include "EGameLogic/Props/Festivals.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CEntertainerBehavior, EGL::CEntertainerBehavior::kClassId);

namespace EGL {

namespace {

constexpr uint32_t kEntertainerOptional = Tw::SerializationFlagOptional;
constexpr uint32_t kEventStartFramework = 0x13003;
constexpr uint32_t kEventMoveTo = 0x20003;
constexpr uint32_t kEventKeepOutRange = 0x20079;
constexpr uint32_t kEventCapture = 0x200C8;
constexpr uint32_t kEventGuardable = 0x200A0;
constexpr uint32_t kEventOwner = 0x20107;
constexpr uint32_t kEventDefenceStarts = 0x200C5;
constexpr uint32_t kEventDefenceEnds = 0x200C6;
constexpr uint32_t kEventIsDefended = 0x200C7;
constexpr uint32_t kOrderDefend = 0x30004;
constexpr int32_t kStateLeave = -2;
constexpr float kEntertainerTwoPi = 2.0f * std::numbers::pi_v<float>;
constexpr const char* kCallbackCartReturned = "GameCallback_Feedback_EntertainerCartReturned";

// fmod keeps the sign of its first argument, so a negative rest needs one full turn added: minus a
// quarter turn becomes three quarters.
float WrapAngle(float angle) {
    angle = std::fmod(angle, kEntertainerTwoPi);
    return angle < 0.0f ? angle + kEntertainerTwoPi : angle;
}

ILogicForEntities* EntertainerLogic() { return GetEntityServices().Logic; }

}  // namespace

// ---- life cycle ----------------------------------------------------------------------

void CEntertainerBehavior::Serialize(Tw::ISerializer* serializer, uint32_t version) {
    // The base class is serialized by a direct call and not as an entry of the table, so its data
    // come before this table's.
    CBehavior::Serialize(serializer, version);
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using E = CEntertainerBehavior;
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(E, TargetPosition), "TargetPosition",
                                                  kEntertainerOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(E, BirthplaceId), "BirthplaceId", 0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(E, PositionOnMarketplace), "PositionOnMarketplace",
                                 kEntertainerOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(E, PerformanceStartTurn), "PerformanceStartTurn",
                                kEntertainerOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(E, RegisteredForPositionOnMarketplace),
                               "RegisteredForPositionOnMarketplace", kEntertainerOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(E, IsDefended), "IsDefended", 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(E, WasSentBack), "WasSentBack", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(E, Owner), "Owner", 0);
    });
    table.Serialize(serializer, this);
    // The effect IDs are saved so that a performance loaded halfway can still remove its effects
    // when it ends.
    BuildingSupport::SerializeStoredList(serializer, Effects, "Effects", kMaxEffects, kEntertainerOptional,
                                         [&](uint32_t& id) { serializer->SerializeUInt32(id, "Effect", 0); });
    // The repairs below concern loaded values; writing must leave the members as they are.
    if (!serializer->IsReading()) return;
    // The home is not saved: until the cart leaves, its target is the place
    // it came from, so a loaded cart drives back there and not to the
    // world's corner.
    HomePosition = TargetPosition;
    // A position beyond the marketplace's is no position.
    if (PositionOnMarketplace >= CMarketplace::kSlotCount) {
        // With the flag cleared, ReleaseMarketplacePosition returns early and
        // HandleTaskGoToMarketplace sends the cart away, so the bad index does not reach the
        // marketplace.
        RegisteredForPositionOnMarketplace = false;
        PositionOnMarketplace = 0;
    }
}

void CEntertainerBehavior::AttachToEntity(uint32_t entityId) {
    EntityID = static_cast<int32_t>(entityId);
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    using C = CEntertainerBehavior;
    // These handlers share one signature and fit in a table; the two tasks registered after the
    // loop take argument classes of their own.
    const std::pair<uint32_t, void (C::*)(CTaskArgs&)> tasks[] = {
        {TASK_START_FRAMEWORK, &C::HandleTaskStartFramework},
        {TASK_GO_TO_MARKETPLACE, &C::HandleTaskGoToMarketplace},
        {TASK_REGISTER_FOR_ENTERTAINER_POSITION, &C::HandleTaskRegisterForPosition},
        {TASK_TURN_TO_MARKETSLOT, &C::HandleTaskTurnToMarketSlot},
        {TASK_CREATE_ENTERTAINER_EFFECTS, &C::HandleTaskCreateEffects},
        {TASK_CREATE_PERFORMING_ENTERTAINER, &C::HandleTaskCreatePerformingEntertainer},
        {TASK_CREATE_ENTERTAINMENT, &C::HandleTaskCreateEntertainment},
        {TASK_START_PERFORMANCE, &C::HandleTaskStartPerformance},
        {TASK_WAIT_FOR_SPECTATORS, &C::HandleTaskWaitForSpectators},
        {TASK_CHECK_IF_PERFORMANCE_IS_OVER, &C::HandleTaskCheckIfPerformanceIsOver},
        {TASK_END_PERFORMANCE, &C::HandleTaskEndPerformance},
        {TASK_DESTROY_PERFORMING_ENTERTAINER, &C::HandleTaskDestroyPerformingEntertainer},
        {TASK_LEAVE_MARKETPLACE, &C::HandleTaskLeaveMarketplace},
    };
    for (const auto& [task, handler] : tasks) entity->AddTaskHandler(task, NewHandler<CTaskArgs>(this, handler));
    entity->AddTaskHandler(TASK_ENTERTAINER_SWITCH_MODEL, NewHandler<CTaskArgs>(this, &C::HandleTaskSwitchModel));
    entity->AddTaskHandler(TASK_SPAWN_EFFECT, NewHandler<CTaskArgs>(this, &C::HandleTaskSpawnEffect));
    // HandleTaskWaitForSpectators puts the entity into this state, so the handler has to be in
    // place before a task list runs.
    entity->SetStateHandler(kStateWaitForSpectators, new TStateHandler<C>(this, &C::HandleStateWaitForSpectators));

    const std::pair<uint32_t, void (C::*)(Tw::CEvent&)> events[] = {
        {kEventStartFramework, &C::HandleEventStartFramework},
        {kEventKeepOutRange, &C::HandleEventKeepOutRange},
        {kEventSentBack, &C::HandleEventSentBack},
        {kEventCapture, &C::HandleEventCapture},
        {kEventGuardable, &C::HandleEventGuardable},
        {kEventOwner, &C::HandleEventOwner},
        {kEventDefenceStarts, &C::HandleEventDefenceStarts},
        {kEventDefenceEnds, &C::HandleEventDefenceEnds},
        {kEventIsDefended, &C::HandleEventIsDefended},
        {kEventPerformerGone, &C::HandleEventPerformerGone},
    };
    for (const auto& [id, handler] : events) entity->AddEventHandler(id, NewHandler<Tw::CEvent>(this, handler));
}

// Null when the props are missing or of another class, which is why the callers test the result.
const CEntertainerBehaviorProperties* CEntertainerBehavior::GetEntertainerProps() const {
    return dynamic_cast<const CEntertainerBehaviorProperties*>(GetProps());
}

// An entity without the main task list could not perform, so it is deleted at once. A missing
// PostFrameworkTL is tolerated here, because PostFramework deals with it later.
bool CEntertainerBehavior::CheckProps() {
    const CEntertainerBehaviorProperties* props = GetEntertainerProps();
    if (props != nullptr && props->FrameworkTaskList != 0) return true;
    if (CEntity* entity = GetEntity()) entity->Delete(false);
    return false;
}

void CEntertainerBehavior::InitFromProperties(CBehaviorProps* props) {
    CBehavior::InitFromProperties(props);
    CheckProps();
}

void CEntertainerBehavior::InitAfterLoad(CBehaviorProps* props) {
    CBehavior::InitAfterLoad(props);
    CheckProps();
}

// A cart that is destroyed in mid-performance does not reach its end task, so the marketplace
// position, effects and spectators are released here. With keepEffect set, nothing is cleaned up.
void CEntertainerBehavior::OnEntityRemoved(bool keepEffect) {
    if (!keepEffect) EndPerformance();
}

// The starting place is both target and home; PostFramework later copies the home back into the
// target.
void CEntertainerBehavior::SetPositionAndPlayer(const C2DVector& position, int32_t player) {
    TargetPosition = position;
    HomePosition = position;
    Owner = player;
}

void CEntertainerBehavior::Start() {
    if (const CEntertainerBehaviorProperties* props = GetEntertainerProps()) StartTaskList(props->PreFrameworkTL);
}

void CEntertainerBehavior::StartTaskList(uint32_t taskList) {
    CEntity* entity = GetEntity();
    // List 0 stands for no list and leaves the current one running.
    if (entity != nullptr && taskList != 0) entity->SetTaskList(taskList, true, true);
}

// Goes by the entity's current player and not by Owner, so a captured cart finds the marketplace
// of its captor.
CMarketplace* CEntertainerBehavior::GetMarketplace() const {
    const CEntity* entity = GetEntity();
    const CEntityManager* manager = GetEntityManager();
    if (entity == nullptr || manager == nullptr) return nullptr;
    return dynamic_cast<CMarketplace*>(GetEntityIfValid(manager->GetMarketplaceID(entity->PlayerID)));
}

// A positive range in the entertainer's own props wins over the general one for festivals; with
// neither, the range is 0.
float CEntertainerBehavior::GetKeepOutRange() const {
    const CEntertainerBehaviorProperties* props = GetEntertainerProps();
    if (props != nullptr && props->KeepOutRange > 0.0f) return props->KeepOutRange;
    const CFestivalsProperties* festivals = GetLogicPointers().FestivalsProps;
    return festivals != nullptr ? festivals->EntertainerKeepOutRange : 0.0f;
}

// ---- the performance ----------------------------------------------------------------------

bool CEntertainerBehavior::IsPerformanceOver(int32_t turn) const {
    // Summed in 64 bits, so a late start turn plus a long duration cannot overflow. A performance
    // of 300 turns begun on turn 500 is over from turn 800 on. Without props the duration is 0,
    // which ends it on its start turn.
    const CEntertainerBehaviorProperties* props = GetEntertainerProps();
    const int64_t duration = props != nullptr ? props->GetPerformanceDurationInTurns() : 0;
    return int64_t{turn} >= duration + PerformanceStartTurn;
}

// True means that the performance is already over and the spectator was not attached, so it must
// not wait for an end event. Otherwise it is linked with kEventPerformanceEnded; asking a second
// time adds no second link.
bool CEntertainerBehavior::RegisterForPerformanceEnd(CEntity& spectator) {
    if (IsPerformanceOver(GetLogicTurn())) return true;
    if (!spectator.ObservesEntity(ATTACHMENT_NOTIFY_ON_PERFORMANCE_END, static_cast<uint32_t>(EntityID))) {
        spectator.AttachEntity(ATTACHMENT_NOTIFY_ON_PERFORMANCE_END, static_cast<uint32_t>(EntityID), 0,
                               static_cast<int32_t>(kEventPerformanceEnded));
    }
    return false;
}

void CEntertainerBehavior::UnregisterFromPerformanceEnd(CEntity& spectator) {
    spectator.DetachEntity(ATTACHMENT_NOTIFY_ON_PERFORMANCE_END, static_cast<uint32_t>(EntityID), false);
}

void CEntertainerBehavior::ReleaseMarketplacePosition() {
    if (!RegisteredForPositionOnMarketplace) return;
    // Cleared first, so a second call does nothing. EndPerformance can run from its task and again
    // when the entity is removed, and by then the position may belong to another cart.
    RegisteredForPositionOnMarketplace = false;
    if (CMarketplace* marketplace = GetMarketplace()) marketplace->ReleaseEntertainerPosition(PositionOnMarketplace);
}

void CEntertainerBehavior::DestroyPerformingEntertainers() {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    for (uint32_t id : BuildingSupport::LinkedTo(entity->ObserverEntities,
                                                  ATTACHMENT_ENTERTAINER_PERFORMING_ENTERTAINER)) {
        CEntity* performer = GetEntityIfValid(id);
        if (performer == nullptr) continue;
        // The link carries kEventPerformerGone, which the cart answers by going home. Cutting it
        // before the deletion keeps an intended removal from being taken for a loss.
        performer->DetachEntity(ATTACHMENT_ENTERTAINER_PERFORMING_ENTERTAINER, static_cast<uint32_t>(EntityID), false);
        performer->Delete(false);
    }
}

// Undoes what the performance set up: performers, marketplace position, effects, stocked goods and
// the links of spectators and marketplace. Running it again finds nothing left to undo, so the end
// task and the removal of the entity can both call it. On a performing entertainer it just deletes
// that entity.
void CEntertainerBehavior::EndPerformance() {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    // A performing entertainer ends with its cart's performance.
    if (entity->GetAttachedEntityOfType(ATTACHMENT_ENTERTAINER_PERFORMING_ENTERTAINER) != 0) {
        // OnEntityRemoved leads here too, so an entity already on its way out is not deleted a
        // second time.
        if (!entity->IsRemoved()) entity->Delete(false);
        return;
    }
    DestroyPerformingEntertainers();
    ReleaseMarketplacePosition();
    if (ILogicForEntities* logic = EntertainerLogic()) {
        for (auto it = Effects.rbegin(); it != Effects.rend(); ++it) logic->RemoveEffect(*it);
    }
    Effects.clear();
    const CEntertainerBehaviorProperties* props = GetEntertainerProps();
    if (props != nullptr && props->GoodType != 0) {
        // Takes back what HandleTaskCreateEntertainment put in the stock and nobody used, so no
        // entertainment is left over after the show.
        if (CStockBehavior* stock = GetOutStockBehavior(*entity)) stock->ClearGood(props->GoodType);
    }
    // Copied first: each spectator goes back to its own life when told.
    for (uint32_t id : BuildingSupport::LinkedTo(entity->ObserverEntities, ATTACHMENT_NOTIFY_ON_PERFORMANCE_END)) {
        CEntity* spectator = GetEntityIfValid(id);
        if (spectator == nullptr) continue;
        // Unlinked before it is told, so the spectator no longer observes this cart while it
        // reacts to the event.
        spectator->DetachEntity(ATTACHMENT_NOTIFY_ON_PERFORMANCE_END, static_cast<uint32_t>(EntityID), false);
        CEvent1Entity ended(kEventPerformanceEnded, EntityID);
        spectator->HandleEvent(ended);
    }
    // The spectators' handlers may have removed the cart, so the earlier pointer must not be used
    // again.
    if ((entity = GetEntity()) == nullptr) return;
    // One link is found and cut per round, until the lookup answers 0.
    while (const uint32_t marketplace = entity->GetAttachedEntityOfType(ATTACHMENT_MARKETPLACE_ENTERTAINER)) {
        entity->DetachEntity(ATTACHMENT_MARKETPLACE_ENTERTAINER, marketplace, false);
    }
}

// The common way out, taken when the time is up, the performer is lost or no position was found.
// Without a task list for it, the entity is deleted, so callers should not use the entity
// afterwards.
void CEntertainerBehavior::PostFramework() {
    CEntity* entity = GetEntity();
    const CEntertainerBehaviorProperties* props = GetEntertainerProps();
    if (entity == nullptr) return;
    if (props == nullptr || props->PostFrameworkTL == 0) {
        entity->Delete(false);
        return;
    }
    // Set before the list starts, because HandleTaskLeaveMarketplace drives to TargetPosition.
    TargetPosition = HomePosition;
    StartTaskList(props->PostFrameworkTL);
}

// ---- tasks --------------------------------------------------------------------------------

void CEntertainerBehavior::StartFramework() {
    if (const CEntertainerBehaviorProperties* props = GetEntertainerProps()) StartTaskList(props->FrameworkTaskList);
}

void CEntertainerBehavior::HandleTaskStartFramework(CTaskArgs& /*task*/) { StartFramework(); }

void CEntertainerBehavior::HandleTaskGoToMarketplace(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    CMarketplace* marketplace = GetMarketplace();
    if (entity == nullptr) return;
    // The position has to be reserved by TASK_REGISTER_FOR_ENTERTAINER_POSITION before this task
    // runs; a cart without one turns back.
    if (marketplace == nullptr || !RegisteredForPositionOnMarketplace) {
        PostFramework();
        return;
    }
    CEventPosition move(kEventMoveTo, marketplace->GetMarketSlotPosition(PositionOnMarketplace));
    entity->HandleEvent(move);
}

void CEntertainerBehavior::HandleTaskRegisterForPosition(CTaskArgs& /*task*/) {
    CMarketplace* marketplace = GetMarketplace();
    if (marketplace == nullptr) return;
    const int32_t index = marketplace->TakeEntertainerPosition(static_cast<uint32_t>(EntityID));
    // A negative index means that no position was given. The flag stays as it was, and
    // HandleTaskGoToMarketplace decides by it what the cart does next.
    if (index < 0) return;
    PositionOnMarketplace = static_cast<uint32_t>(index);
    RegisteredForPositionOnMarketplace = true;
}

void CEntertainerBehavior::HandleTaskTurnToMarketSlot(CTaskArgs& /*task*/) {
    auto* cart = dynamic_cast<CMovingEntity*>(GetEntity());
    CMarketplace* marketplace = GetMarketplace();
    if (cart == nullptr) return;
    // Without a marketplace there is nothing to turn to, but the script callback below is still
    // made.
    if (marketplace != nullptr) {
        // A quarter turn off the line from the marketplace to the cart makes the cart stand
        // side-on to it. An angle of 0 gives minus a quarter turn, which WrapAngle makes three
        // quarters.
        const float angle = marketplace->Position.GetAngleTo(cart->Position) - std::numbers::pi_v<float> / 2.0f;
        cart->SetTargetOrientation(WrapAngle(angle));
        if (auto* movement = cart->GetBehavior<CMovementBehaviorBase>()) movement->SetTaskStateWhileTurning();
    }
    const CEntertainerBehaviorProperties* props = GetEntertainerProps();
    if (ILogicForEntities* logic = EntertainerLogic()) {
        logic->CallScriptCallback(kCallbackCartReturned, 3, cart->PlayerID,
                                  props != nullptr ? static_cast<int32_t>(props->GoodAmount) : 0, EntityID, true);
    }
}

void CEntertainerBehavior::HandleTaskCreateEffects(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    const CEntertainerBehaviorProperties* props = GetEntertainerProps();
    ILogicForEntities* logic = EntertainerLogic();
    if (entity == nullptr || props == nullptr || logic == nullptr) return;
    for (const CEntertainerEffect& record : props->Effects) {
        // Keeps the list within the limit that Serialize passes for it; records without an effect
        // type are skipped.
        if (record.EffectType == 0 || Effects.size() >= kMaxEffects) continue;
        C2DVector offset = record.Position;
        // Both rotations turn about the cart's own position and add up: a quarter turn of the cart
        // and an eighth from the record move the offset by three eighths. The effect's own
        // orientation comes from the record alone and does not follow the cart.
        offset.Rotate(entity->Orientation);
        offset.Rotate(record.Orientation);
        CEffectCreator creator;
        creator.Type = record.EffectType;
        creator.PlayerID = static_cast<uint32_t>(entity->PlayerID);
        creator.Position = entity->Position + offset;
        creator.Orientation = record.EffectOrientation;
        // ID 0 means that no effect was made, and it must not get into the list that
        // EndPerformance removes.
        if (const uint32_t id = logic->CreateEffectFromCreator(creator)) Effects.push_back(id);
    }
}

void CEntertainerBehavior::HandleTaskCreatePerformingEntertainer(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    const CEntertainerBehaviorProperties* props = GetEntertainerProps();
    if (entity == nullptr || props == nullptr || props->PerformingEntertainerType == 0) return;
    const CMarketplace* marketplace = GetMarketplace();
    // The performer is turned along the line from this point to its own place; without a
    // marketplace the cart itself serves as the point.
    const C2DVector anchor = marketplace != nullptr ? marketplace->Position : entity->Position;
    C2DVector offset = props->PerformingEntertainerOffset;
    offset.Rotate(entity->Orientation);
    CEntityCreator creator;
    creator.EntityType = props->PerformingEntertainerType;
    creator.PlayerID = entity->PlayerID;
    creator.Position = entity->Position + offset;
    creator.Orientation = WrapAngle(anchor.GetAngleTo(creator.Position));
    CEntity* performer = GetEntityIfValid(BuildingSupport::CreateEntity(creator));
    auto* behavior = performer != nullptr ? performer->GetBehavior<CEntertainerBehavior>() : nullptr;
    // The performer must carry this behavior too, because Start and later StartFramework are
    // called on it. If the creation fails or the type lacks it, the cart gives up and goes home.
    if (behavior == nullptr) {
        if (performer != nullptr) performer->Delete(false);
        PostFramework();
        return;
    }
    // Linked before it starts: the link is how HandleTaskStartPerformance finds the performer, and
    // how EndPerformance tells a performer from a cart.
    performer->AttachEntity(ATTACHMENT_ENTERTAINER_PERFORMING_ENTERTAINER, static_cast<uint32_t>(EntityID),
                            static_cast<int32_t>(kEventPerformerGone), 0);
    behavior->Start();
}

// Puts the performance's good into the cart's out stock; EndPerformance clears whatever is left of
// it.
void CEntertainerBehavior::HandleTaskCreateEntertainment(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    const CEntertainerBehaviorProperties* props = GetEntertainerProps();
    if (entity == nullptr || props == nullptr || props->GoodType == 0) return;
    if (CStockBehavior* stock = GetOutStockBehavior(*entity)) {
        stock->AddGood(CGoodAmount(props->GoodType, props->GoodAmount), false, false, false);
    }
}

void CEntertainerBehavior::HandleTaskStartPerformance(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    // The soldiers guarding the cart stand by it while it performs.
    for (uint32_t id : BuildingSupport::LinkedTo(entity->ObserverEntities, ATTACHMENT_LEADER_GUARDTARGET)) {
        if (CEntity* guard = GetEntityIfValid(id)) {
            CQueuedEvent defend(kOrderDefend, 0);
            guard->HandleEvent(defend);
        }
    }
    // The guards' handlers run in the loop above and may have removed the cart, so it is looked up
    // again.
    if ((entity = GetEntity()) == nullptr) return;
    const int32_t now = GetLogicTurn();
    for (uint32_t id : BuildingSupport::LinkedTo(entity->ObserverEntities,
                                                  ATTACHMENT_ENTERTAINER_PERFORMING_ENTERTAINER)) {
        CEntity* performer = GetEntityIfValid(id);
        auto* behavior = performer != nullptr ? performer->GetBehavior<CEntertainerBehavior>() : nullptr;
        if (behavior == nullptr) continue;
        // Performer and cart count from the same turn. The turn is set before the framework
        // starts, since the task list may ask at once whether the time is up.
        behavior->PerformanceStartTurn = now;
        behavior->StartFramework();
    }
    PerformanceStartTurn = now;
    StartFramework();
}

void CEntertainerBehavior::HandleTaskWaitForSpectators(CTaskArgs& /*task*/) {
    if (CEntity* entity = GetEntity()) entity->SetCurrentTaskState(kStateWaitForSpectators);
}

// Answers leave on the first call, so the state ends as soon as it is handled; it counts no
// spectators and ignores the budget.
int32_t CEntertainerBehavior::HandleStateWaitForSpectators(int32_t /*budget*/) { return kStateLeave; }

// Does nothing while time is left, so the framework's task list has to come back to this task
// until PostFramework replaces the list.
void CEntertainerBehavior::HandleTaskCheckIfPerformanceIsOver(CTaskArgs& /*task*/) {
    if (IsPerformanceOver(GetLogicTurn())) PostFramework();
}

// A value of 1 or more picks the model for the market slot, any lower value the one for the road.
// The choice is more than looks: HandleEventGuardable reads the model to learn whether the cart is
// at the market.
void CEntertainerBehavior::HandleTaskSwitchModel(CTaskArgsInteger& task) {
    CEntity* entity = GetEntity();
    const CEntertainerBehaviorProperties* props = GetEntertainerProps();
    if (entity == nullptr || props == nullptr) return;
    const uint32_t model = task.Value >= 1 ? props->EntertainerCartAtMarketSlot : props->EntertainerCartNotAtMarketSlot;
    if (model != 0) entity->SetSlaveModel(model, true);
}

// Unlike those of HandleTaskCreateEffects, this effect is not remembered, so it is neither saved
// here nor removed by EndPerformance.
void CEntertainerBehavior::HandleTaskSpawnEffect(CTaskArgsEffectType& task) {
    CEntity* entity = GetEntity();
    const CEntertainerBehaviorProperties* props = GetEntertainerProps();
    ILogicForEntities* logic = EntertainerLogic();
    if (entity == nullptr || props == nullptr || logic == nullptr || task.EffectType == 0) return;
    const C2DVector offset = props->EntertainerOffset.GetRotated(entity->Orientation);
    logic->CreateEffect(task.EffectType, entity->Position + offset, entity->PlayerID);
}

void CEntertainerBehavior::HandleTaskEndPerformance(CTaskArgs& /*task*/) { EndPerformance(); }

void CEntertainerBehavior::HandleTaskDestroyPerformingEntertainer(CTaskArgs& /*task*/) {
    DestroyPerformingEntertainers();
}

void CEntertainerBehavior::HandleTaskLeaveMarketplace(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    if (entity == nullptr) return;
    // No move is ordered to a blocked square. Without a landscape service the test is skipped and
    // the cart is sent off.
    if (landscape != nullptr && landscape->IsSquareBlocked(BuildingSupport::SquareOf(TargetPosition.X),
                                                           BuildingSupport::SquareOf(TargetPosition.Y))) {
        return;
    }
    CEventPosition move(kEventMoveTo, TargetPosition);
    entity->HandleEvent(move);
}

// ---- events -------------------------------------------------------------------------------

void CEntertainerBehavior::HandleEventStartFramework(Tw::CEvent& /*event*/) { StartFramework(); }

void CEntertainerBehavior::HandleEventKeepOutRange(Tw::CEvent& event) {
    if (auto* query = dynamic_cast<CEventGetValueFloat*>(&event)) query->Result = GetKeepOutRange();
}

// The event ends in HandleEventCapture, which replaces the entity and this behavior with it, so
// callers do this as their last step. A negative player is refused.
void CEntertainerBehavior::SendCaptureToSelf(int32_t player) {
    CEntity* entity = GetEntity();
    if (entity == nullptr || player < 0) return;
    CEventCapture capture(kEventCapture, player);
    entity->HandleEvent(capture);
}

void CEntertainerBehavior::HandleEventSentBack(Tw::CEvent& /*event*/) {
    // Set before the capture, whose handler reads it to keep the cart from starting a new
    // performance at a marketplace.
    WasSentBack = true;
    // The cart goes back to the player of the entity that sent it; an
    // unknown sender leaves it with its owner.
    const CEntity* birthplace = BirthplaceId > 0 ? GetEntityIfValid(static_cast<uint32_t>(BirthplaceId)) : nullptr;
    SendCaptureToSelf(birthplace != nullptr ? birthplace->PlayerID : Owner);
}

// Hands the cart to the attacker by making the entity anew, carries over what must survive, and
// then picks its course: a performance at the attacker's marketplace, or the way out for a cart
// that was sent back or whose new player has no marketplace. The new entity's ID goes back to the
// asker in the event's Result.
void CEntertainerBehavior::HandleEventCapture(Tw::CEvent& event) {
    auto* capture = dynamic_cast<CEventCapture*>(&event);
    ILogicForEntities* logic = EntertainerLogic();
    CEntity* entity = GetEntity();
    // A Result other than 0 means that the capture was already answered, so the cart is not made
    // anew twice.
    if (capture == nullptr || capture->Result != 0 || logic == nullptr || entity == nullptr) return;
    const int32_t attacker = capture->AttackerPlayerID;
    // Kept before the entity is made anew: this behavior goes with it.
    const int32_t owner = Owner;
    const C2DVector home = HomePosition;
    const bool sentBack = WasSentBack;
    const int32_t birthplace = BirthplaceId;
    const bool registered = RegisteredForPositionOnMarketplace;
    const uint32_t position = PositionOnMarketplace;
    // Looked up before the change of player, because GetMarketplace goes by the entity's current
    // player.
    CMarketplace* oldMarketplace = GetMarketplace();
    const uint32_t newId = logic->ReassignEntityToPlayer(static_cast<uint32_t>(EntityID), attacker);
    CEntity* captured = newId != 0 ? GetEntityIfValid(newId) : nullptr;
    // When the entity could not be made anew, Result stays 0, which tells the asker that nothing
    // was captured.
    if (captured == nullptr) return;
    auto* cart = captured->GetBehavior<CEntertainerBehavior>();
    if (cart == nullptr) {
        captured->Delete(false);
        return;
    }
    // Owner stays the earlier owner although the entity now belongs to the attacker; this is how
    // the cart later knows where its home is. IsDefended is not carried over.
    cart->Owner = owner;
    cart->HomePosition = home;
    cart->WasSentBack = sentBack;
    cart->BirthplaceId = birthplace;
    capture->Result = static_cast<int32_t>(newId);
    if (registered && oldMarketplace != nullptr) oldMarketplace->ReleaseEntertainerPosition(position);
    // The old index counts in the former player's marketplace, so the new cart has to register
    // afresh with its captor's.
    cart->RegisteredForPositionOnMarketplace = false;
    CEntityManager* manager = GetEntityManager();
    const uint32_t marketplace = manager != nullptr ? manager->GetMarketplaceID(attacker) : 0;
    if (marketplace != 0 && !sentBack) {
        captured->AttachEntity(ATTACHMENT_MARKETPLACE_ENTERTAINER, marketplace, static_cast<int32_t>(kEventSentBack),
                               0);
        cart->Start();
        return;
    }
    // Back with its owner the cart drives home, and with anyone else to the entrance of that
    // player's storehouse. If player 2 without a marketplace takes a cart of player 1, it goes to
    // player 2's storehouse; handed back to player 1, it heads for HomePosition.
    if (attacker == owner) {
        cart->TargetPosition = home;
    } else if (const auto* store = CEntity::CastEntityToBuilding(
                   GetEntityIfValid(manager != nullptr ? manager->GetStoreHouseID(attacker) : 0))) {
        cart->TargetPosition = store->GetEntrancePosition();
    }
    const CEntertainerBehaviorProperties* props = cart->GetEntertainerProps();
    // The list is started directly because PostFramework would overwrite the target just chosen
    // with HomePosition.
    if (props != nullptr) cart->StartTaskList(props->PostFrameworkTL);
}

void CEntertainerBehavior::HandleEventGuardable(Tw::CEvent& event) {
    auto* query = dynamic_cast<CEventGuardableQuery*>(&event);
    const CEntity* entity = GetEntity();
    const CEntertainerBehaviorProperties* props = GetEntertainerProps();
    // A value of 0 is a refusal given earlier and stands; this handler can withdraw a yes but not
    // grant one.
    if (query == nullptr || entity == nullptr || props == nullptr || query->Value == 0) return;
    uint32_t first = 0;
    uint32_t second = 0;
    entity->GetSlaveModels(first, second);
    // HandleTaskSwitchModel sets this model at the market slot. If the props name none, the cart
    // counts as being on the road.
    const bool atMarket = props->EntertainerCartAtMarketSlot != 0 && first == props->EntertainerCartAtMarketSlot;
    // A type without a performing entertainer is no cart that could be guarded, so it answers 0 as
    // well.
    query->Value = props->PerformingEntertainerType != 0 && !atMarket ? 1 : 0;
}

void CEntertainerBehavior::HandleEventOwner(Tw::CEvent& event) {
    if (auto* value = dynamic_cast<CEventValueInt*>(&event)) Owner = value->Value;
}

void CEntertainerBehavior::HandleEventDefenceStarts(Tw::CEvent& /*event*/) {
    // A repeated start must not begin the defended task list again.
    if (IsDefended) return;
    IsDefended = true;
    if (const CEntertainerBehaviorProperties* props = GetEntertainerProps()) StartTaskList(props->TaskListDefended);
}

// The cart captures itself for its Owner, which makes the entity anew and sets it on its course
// again. The flag is cleared first, as this behavior may be gone afterwards.
void CEntertainerBehavior::HandleEventDefenceEnds(Tw::CEvent& /*event*/) {
    if (!IsDefended) return;
    IsDefended = false;
    SendCaptureToSelf(Owner);
}

void CEntertainerBehavior::HandleEventIsDefended(Tw::CEvent& event) {
    if (auto* query = dynamic_cast<CEventGetValueBool*>(&event)) query->Result = IsDefended;
}

// A performer lost in mid-show ends the performance, and the cart goes home.
// DestroyPerformingEntertainers cuts the link first and so does not lead here.
void CEntertainerBehavior::HandleEventPerformerGone(Tw::CEvent& /*event*/) { PostFramework(); }

}  // namespace EGL
