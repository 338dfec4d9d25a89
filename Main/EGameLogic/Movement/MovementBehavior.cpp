/*
 * Supplies the movement basics for entities that move and, on top of them, the step loop of civil
 * and animal movement. Events and tasks turn a wish into a target position or target orientation
 * on the entity, and the moving and turning state handlers then carry it out, the former within a
 * budget of thousandths of a turn. A step can end the movement or remove the entity, which is why
 * the entity is looked up anew rather than kept. The flags on the entity carry the sector rules
 * from one call to the next, and ExecuteTurn renews the available speeds while the entity is
 * active.
 */
#include "EGameLogic/Movement/MovementBehavior.h"

#include <cmath>

#include "EGameLogic/Buildings/Approachable.h"
#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Core/AngleWrap.h"
#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Animation/BehaviorAnimation.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityUtility.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/EventsWithoutIdentifier.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/Landscape/CoordConverter.h"
#include "EGameLogic/Landscape/LandscapeRingSearch.h"
#include "EGameLogic/Landscape/LogicLandscape.h"
#include "EGameLogic/Movement/MovementBehaviorProps.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {

namespace {

constexpr uint32_t kMoveOptional = Tw::SerializationFlagOptional;
// Far below the spacing of floats at map coordinates (about 0.000008 near 100), so positions match
// there only when equal. Arrival therefore has to set the waypoint itself instead of adding up
// steps towards it.
constexpr float kMoveTolerance = 1e-10f;
constexpr float kRadiansPerDegree = 0.017453293f;
// The search radius around an entity to walk to.
constexpr float kMoveToEntityRadius = 2500.0f;

using CEventFloat = CEventValue<float, 1278362727>;
using CEventGetInt = CEventGetValue<int, 1211121895>;

const ILandscapeForEntities* MoveLandscape() { return GetEntityServices().Landscape; }

bool SamePosition(const C2DVector& a, const C2DVector& b) { return a.IsNearlyEqual(b, kMoveTolerance); }

}  // namespace

// ---- base ----------------------------------------------------------------

void CMovementBehaviorBase::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using S = CMovementBehaviorBase;
        Tw::InitMemberDescBaseClass<S, CBehavior>(b.Next(), nullptr, 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(S, DefaultSpeed), "DefaultSpeed", kMoveOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(S, SpeedFactor), "SpeedFactor", kMoveOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(S, ForcedSpeed), "ForcedSpeed", kMoveOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(S, CollisionFlag), "CollisionFlag", kMoveOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(S, NextWaypointOrientation), "NextWaypointOrientation",
                                kMoveOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(S, DbgPrintPaths), "DbgPrintPaths", kMoveOptional);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(S, NextWaypoint), "NextWaypoint",
                                                  kMoveOptional);
    });
    table.Serialize(serializer, this);
    // GetBaseSpeed takes DefaultSpeed as a limit just when it is above 0, so a negative value read
    // from a save is turned positive: -300 becomes 300.
    if (serializer->IsReading()) DefaultSpeed = std::fabs(DefaultSpeed);
}

void CMovementBehaviorBase::AttachToEntity(uint32_t entityId) {
    EntityID = static_cast<int32_t>(entityId);
    CEntity* entity = GetEntityIfValid(entityId);
    if (entity == nullptr) return;
    using C = CMovementBehaviorBase;
    entity->AddEventHandler(0x2000F, NewHandler<Tw::CEvent>(this, &C::HandleEventTurn));
    entity->AddEventHandler(EVENT_INITIALIZATION_COMPLETE,
                            NewHandler<Tw::CEvent>(this, &C::HandleEventInitializationComplete));
    entity->SetTypeSlotValue(static_cast<CMovingEntitySlot*>(this), static_cast<uint32_t>(SlotIndex));
    // Movement needs a moving entity, so an entity of another kind is deleted. Derived classes
    // must check the entity again after calling this method.
    if (entity->AsMovingEntity() == nullptr) entity->Delete(false);
}

CMovingEntity* CMovementBehaviorBase::GetMovingEntity() const {
    CEntity* entity = GetEntity();
    return entity != nullptr ? entity->AsMovingEntity() : nullptr;
}

bool CMovementBehaviorBase::AcceptsProps(const CBehaviorProps* props) const {
    return dynamic_cast<const CMovementBehaviorBaseProps*>(props) != nullptr;
}

void CMovementBehaviorBase::DeleteEntity() {
    if (CEntity* entity = GetEntity()) entity->Delete(false);
}

// Stores the props first and judges them afterwards. An invalid entity answers false before the
// props are judged; props of the wrong class clear m_MovementProps and delete the entity.
// AcceptsProps is virtual, so a derived behaviour can demand its own props class.
bool CMovementBehaviorBase::CheckProps(CBehaviorProps* props) {
    m_Props = props;
    m_MovementProps = dynamic_cast<const CMovementBehaviorBaseProps*>(props);
    if (IsEntityInvalid()) return false;
    if (!AcceptsProps(props)) {
        m_MovementProps = nullptr;
        DeleteEntity();
        return false;
    }
    return true;
}

void CMovementBehaviorBase::InitFromProperties(CBehaviorProps* props) {
    // The pointer is not tested again because accepted props are base movement props. An override
    // of AcceptsProps must keep that true, or this would dereference null.
    if (CheckProps(props)) SetSpeed(m_MovementProps->Speed);
}

// Unlike InitFromProperties this sets no speed, so the speed read from the save is not replaced by
// the one of the props.
void CMovementBehaviorBase::InitAfterLoad(CBehaviorProps* props) { CheckProps(props); }

// The event carries the budget in and the thousandths used out; an event of another class is
// ignored and its sender gets no result.
void CMovementBehaviorBase::HandleEventTurn(Tw::CEvent& event) {
    if (auto* query = dynamic_cast<CEventThousandthsGetInteger*>(&event)) query->Integer = Turn(query->Thousandths);
}

void CMovementBehaviorBase::HandleEventInitializationComplete(Tw::CEvent& /*event*/) {
    if (CEntity* entity = GetEntity()) m_Animation = entity->GetBehavior<CBehaviorAnimation>();
}

void CMovementBehaviorBase::CommandMoveToPosition(const C2DVector& target) {
    CMovingEntity* entity = GetMovingEntity();
    if (entity == nullptr) return;
    // A move to the present position ends as reached at once. The target is then set to the
    // position so that HasReachedTarget agrees with the state.
    if (SamePosition(entity->Position, target)) {
        entity->EndMovement(CMovingEntity::StateReached, 0);
        entity->SetMovementTargetPosition(entity->Position);
        return;
    }
    entity->StartMovement(target, 0);
}

// Without an entity the answer is true, so that callers see nothing left to turn.
bool CMovementBehaviorBase::IsFacing(float radians) const {
    const CMovingEntity* entity = GetMovingEntity();
    return entity == nullptr || AngleDifference(entity->Orientation, radians) < kFacingTolerance;
}

bool CMovementBehaviorBase::IsFacingTargetOrientation() const {
    const CMovingEntity* entity = GetMovingEntity();
    float target = 0.0f;
    // An entity without a target orientation counts as facing it, which keeps StartTurningIfNeeded
    // from entering the turning state for nothing.
    if (entity == nullptr || !entity->GetTargetOrientation(target)) return true;
    return AngleDifference(entity->Orientation, target) < kFacingTolerance;
}

// The sector depends on the player, the sector type and the block size as well as the square, so
// two entities may get different answers for one position. The result is 0 without an entity or
// landscape, and StepTowardsWaypoint treats 0 as standing outside the sectors.
int32_t CMovementBehaviorBase::GetEntitySectorAt(const C2DVector& position) const {
    const CMovingEntity* entity = GetMovingEntity();
    const ILandscapeForEntities* landscape = MoveLandscape();
    if (entity == nullptr || landscape == nullptr) return 0;
    const CGridPosition square = CCoordConverter::WorldToGridPos(position);
    return landscape->GetPlayerSectorAt(entity->PlayerID, entity->GetPlayerSectorType(), square.X, square.Y,
                                        entity->GetBlockSize());
}

bool CMovementBehaviorBase::HasReachedTarget() const {
    const CMovingEntity* entity = GetMovingEntity();
    return entity != nullptr && SamePosition(entity->Position, entity->TargetPos);
}

// Reports position and orientation of the previous turn, not the current ones, with the angle
// wrapped. The waypoint lists are left untouched unless DbgPrintPaths is set.
void CMovementBehaviorBase::FillSlotArgs(SSlotArgsMovingEntity& args) const {
    if (const CMovingEntity* entity = GetMovingEntity()) {
        args.X = entity->PrevTurnPosition.X;
        args.Y = entity->PrevTurnPosition.Y;
        args.Orientation = WrapAngleToFullTurn(entity->PrevTurnOrientation);
    }
    if (!DbgPrintPaths) return;
    GetDebugCoarseWaypoints(args.CoarseWaypoints);
    GetDebugFineWaypoints(args.FineWaypoints);
    GetDebugMarkedWaypoints(args.MarkedWaypoints);
}

// ---- civil and animal movement ---------------------------------------------

void CMovementBehavior::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using S = CMovementBehavior;
        Tw::InitMemberDescBaseClass<S, CMovementBehaviorBase>(b.Next(), nullptr, 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(S, FleeSpeedModifier), "FleeSpeedModifier", kMoveOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(S, AvailableSpeed), "AvailableSpeed", kMoveOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(S, AvailableRotationSpeed), "AvailableRotationSpeed",
                                kMoveOptional);
    });
    table.Serialize(serializer, this);
}

void CMovementBehavior::AttachToEntity(uint32_t entityId) {
    CMovementBehaviorBase::AttachToEntity(entityId);
    CEntity* entity = GetEntity();
    // The base method deletes an entity that cannot move, so handlers are added just when a moving
    // entity is still there.
    if (entity == nullptr || entity->AsMovingEntity() == nullptr) return;
    using C = CMovementBehavior;
    entity->AddEventHandler(0x20001, NewHandler<Tw::CEvent>(this, &C::HandleEventMoveToEntity));
    entity->AddEventHandler(0x20002, NewHandler<Tw::CEvent>(this, &C::HandleEventMoveRelativeToEntity));
    entity->AddEventHandler(0x20003, NewHandler<Tw::CEvent>(this, &C::HandleEventMoveTo));
    entity->AddEventHandler(0x20004, NewHandler<Tw::CEvent>(this, &C::HandleEventMoveStraightTo));
    entity->AddEventHandler(0x20005, NewHandler<Tw::CEvent>(this, &C::HandleEventRedirect));
    entity->AddEventHandler(0x20016, NewHandler<Tw::CEvent>(this, &C::HandleEventMoveToInState));
    entity->AddEventHandler(0x2000B, NewHandler<Tw::CEvent>(this, &C::HandleEventMoveBudget));
    entity->AddEventHandler(0x20014, NewHandler<Tw::CEvent>(this, &C::HandleEventGetMoveTaskList));
    entity->AddEventHandler(0x20112, NewHandler<Tw::CEvent>(this, &C::HandleEventStartFlee));
    entity->AddEventHandler(0x20113, NewHandler<Tw::CEvent>(this, &C::HandleEventStopFlee));
    entity->AddEventHandler(0x20056, NewHandler<Tw::CEvent>(this, &C::HandleEventTurnIfNeeded));
    entity->AddEventHandler(0x20017, NewHandler<Tw::CEvent>(this, &C::HandleEventSetTargetOrientation));
    entity->AddEventHandler(0x20015, NewHandler<Tw::CEvent>(this, &C::HandleEventSetSpeedFactor));

    entity->AddTaskHandler(TASK_TURN_TO_TARGET_ORIENTATION,
                           NewHandler<CTaskArgs>(this, &C::HandleTaskTurnToTargetOrientation));
    entity->AddTaskHandler(TASK_SELF_AND_OBSERVER_TURN_TO_TARGET_ORIENTATION,
                           NewHandler<CTaskArgs>(this, &C::HandleTaskSelfAndObserverTurn));
    // Takes two handlers: the first works out the new target orientation, the second starts the
    // turn towards it.
    entity->AddTaskHandler(TASK_SET_TARGET_ORIENTATION_RELATIVE,
                           NewHandler<CTaskArgs>(this, &C::HandleTaskSetTargetOrientationRelative),
                           NewHandler<CTaskArgs>(this, &C::HandleTaskTurnAfterTask));
    entity->AddTaskHandler(TASK_START_FLEE_SPEED_MODIFIER, NewHandler<CTaskArgs>(this, &C::HandleTaskStartFlee));
    entity->AddTaskHandler(TASK_CLEAR_FLEE_SPEED_MODIFIER, NewHandler<CTaskArgs>(this, &C::HandleTaskClearFlee));
    entity->AddTaskHandler(TASK_GO_TO_ENTITY, NewHandler<CTaskArgs>(this, &C::HandleTaskGoToEntity));
    entity->AddTaskHandler(TASK_GO_TO_RANDOM_POSITION, NewHandler<CTaskArgs>(this, &C::HandleTaskGoToRandomPosition));

    // The wrapper is registered, not HandleStateMoving itself, so that m_Moving is set for as long
    // as a step runs.
    entity->SetStateHandler(kStateMoving, new TStateHandler<C>(this, &C::HandleStateMovingFlagged));
    entity->SetStateHandler(kStateTurning, new TStateHandler<C>(this, &C::HandleStateTurning));
}

bool CMovementBehavior::AcceptsProps(const CBehaviorProps* props) const {
    return dynamic_cast<const CMovementBehaviorProps*>(props) != nullptr;
}

const CMovementBehaviorProps* CMovementBehavior::GetPathProps() const {
    return dynamic_cast<const CMovementBehaviorProps*>(m_MovementProps);
}

// With a props speed of 400, a DefaultSpeed of 320 yields 320, while 500 or 0 yields 400. Without
// props the base speed is 0.
float CMovementBehavior::GetBaseSpeed() const {
    const float own = m_MovementProps != nullptr ? m_MovementProps->Speed : 0.0f;
    // A lower speed set from outside (a guarded cart keeps its guards'
    // pace) holds until the props' speed is set again.
    return DefaultSpeed > 0.0f && DefaultSpeed < std::fabs(own) ? DefaultSpeed : own;
}

// Both members are needed beside the entity's own state: they cover the time inside a handler,
// when that state may already have changed.
bool CMovementBehavior::IsStill(const CMovingEntity& entity) const {
    return !m_Moving && !entity.IsMoving() && !m_Turning && entity.CurrentTaskState != kStateTurning;
}

// A still entity reports INT32_MAX, that is no turn of its own to wait for; an active one asked at
// turn 120 answers 121.
int32_t CMovementBehavior::GetIdleUntil(int32_t turn) const {
    const CMovingEntity* entity = GetMovingEntity();
    return entity == nullptr || IsStill(*entity) ? INT32_MAX : turn + 1;
}

// Renews the speeds for the turn, skipping a still entity, which keeps its last values. The
// animation is told just when the speed has changed.
void CMovementBehavior::ExecuteTurn(int32_t /*turn*/) {
    CMovingEntity* entity = GetMovingEntity();
    if (entity == nullptr) return;
    if (IsStill(*entity)) return;
    const float modifier = GetSpeedModifier();
    const float previous = AvailableSpeed;
    AvailableSpeed = modifier * GetBaseSpeed();
    AvailableRotationSpeed = modifier * (m_MovementProps != nullptr ? m_MovementProps->RotationSpeed : 0.0f);
    if (AvailableSpeed != previous && m_Animation != nullptr) m_Animation->SetMovementSpeed(AvailableSpeed);
}

int32_t CMovementBehavior::MoveStraight(int32_t thousandths) {
    // Must be set before Move, since StepTowardsWaypoint reads the flag and then walks without
    // testing sectors.
    if (CMovingEntity* entity = GetMovingEntity()) entity->MovingEntityFlags |= CMovingEntity::kFlagNoStartSectorCheck;
    return Move(thousandths);
}

int32_t CMovementBehavior::HandleStateMovingFlagged(int32_t thousandths) {
    // The former value is put back instead of false, so a call nested in another one does not end
    // the outer one's moving mark.
    const bool was = m_Moving;
    m_Moving = true;
    const int32_t result = HandleStateMoving(thousandths);
    m_Moving = was;
    return result;
}

// Walks from waypoint to waypoint until the target is reached or the budget is gone. It answers
// the thousandths used on arrival, -1 when the move has to go on later, -2 when the entity is gone
// or no longer moving, and 0 after failing a move whose state is neither moving nor reached.
int32_t CMovementBehavior::HandleStateMoving(int32_t thousandths) {
    CMovingEntity* entity = GetMovingEntity();
    if (entity == nullptr) return -2;
    const uint32_t state = entity->GetMovementState();
    if (state != CMovingEntity::StateMoving && state != CMovingEntity::StateReached) {
        entity->EndMovement(CMovingEntity::StateFailed, 0);
        return 0;
    }
    const float speed = GetDistancePerTurn();
    int32_t step = 1;
    // The budget is a distance: 500 thousandths at 40 per turn allow 20.
    const float budget = static_cast<float>(thousandths) / 1000.0f * speed;
    float remaining = budget;
    float used = 0.0f;
    bool turned = false;
    while (!HasReachedTarget()) {
        if (remaining < kMoveTolerance) return -1;
        NextWaypoint = GetNextWaypoint();
        // The waypoint search may end the movement or remove the entity.
        entity = GetMovingEntity();
        if (entity == nullptr || !entity->IsMoving() || entity->IsRemoved()) return -2;
        // Passes that cover no distance leave the budget as it is, for instance when the waypoint
        // equals the position or a step is refused, so the budget alone could not end the loop.
        // The entity is deleted when the limit is reached.
        if (step == kMaxSteps) {
            entity->Delete(false);
            return -2;
        }
        if (!SamePosition(NextWaypoint, entity->Position)) {
            // Turning happens once per call, at the first waypoint away from the position. If the
            // turn is not finished the call ends with nothing walked yet; later waypoints of the
            // same call are walked without another turn.
            if (!turned) {
                turned = true;
                NextWaypointOrientation = entity->Position.GetAngleTo(NextWaypoint);
                if (!TurnTowards(NextWaypointOrientation)) return -1;
            }
            used += StepTowardsWaypoint(remaining, speed);
            remaining = budget - used;
        }
        ++step;
    }
    entity->EndMovement(CMovingEntity::StateReached, 1);
    // Guards the division below. An entity already on its target with no budget gets here without
    // having entered the loop.
    if (budget <= 0.0f) return 0;
    // Converts distance back to time: 15 walked of a budget of 20 at 500 thousandths gives 375,
    // rounded down, and the caller can tell what is left.
    return static_cast<int32_t>(used / budget * static_cast<float>(thousandths));
}

// Expects a valid entity and a distance not beyond the waypoint, as it does not clamp. A zero
// offset is left alone because it has no direction to normalize.
void CMovementBehavior::PlaceTowardsWaypoint(float distance) {
    CMovingEntity* entity = GetMovingEntity();
    const C2DVector offset = NextWaypoint - entity->Position;
    if (offset.IsNearlyZero(kMoveTolerance)) return;
    entity->SetPositionKeepTarget(entity->Position + offset.GetNormalized() * distance);
}

// Makes one step and returns the distance to charge, which can differ from the distance moved. A
// refused step sets kFlagRepositioned and returns 0. Unless the move is straight, the step has to
// stay in the sector the entity stands in, and the waypoint must lie in that sector too.
float CMovementBehavior::StepTowardsWaypoint(float allowed, float perTurn) {
    CMovingEntity* entity = GetMovingEntity();
    if (entity == nullptr) return 0.0f;
    const float d = entity->Position.GetDistance(NextWaypoint);
    bool straight = (entity->MovingEntityFlags & CMovingEntity::kFlagNoStartSectorCheck) != 0;
    if (!straight) {
        const int32_t s = GetEntitySectorAt(entity->Position);
        if (s != 0) {
            // An entity that began outside the sectors may walk freely until it first stands in
            // one; clearing the flag here binds it to the sector rules from then on.
            entity->MovingEntityFlags &= ~CMovingEntity::kFlagStartOutsideSectors;
        } else if ((entity->MovingEntityFlags & CMovingEntity::kFlagStartOutsideSectors) == 0) {
            entity->MovingEntityFlags |= CMovingEntity::kFlagRepositioned;
            return 0.0f;
        }
        // Gets here with sector 0 just for an entity allowed to start outside, which then takes
        // the unchecked step at the end of the method.
        straight = s == 0;
        if (!straight) {
            if (GetEntitySectorAt(NextWaypoint) != s) {
                entity->MovingEntityFlags |= CMovingEntity::kFlagRepositioned;
                return 0.0f;
            }
            // Arriving charges the real distance d, so the rest of the budget stays available for
            // the next waypoint.
            if (allowed >= d) {
                entity->SetPositionKeepTarget(NextWaypoint);
                return d;
            }
            const C2DVector direction = (NextWaypoint - entity->Position).GetNormalized();
            const C2DVector p = entity->Position + direction * allowed;
            if (GetEntitySectorAt(p) == s) {
                entity->SetPositionKeepTarget(p);
                return allowed;
            }
            // The straight line leaves the sector before the waypoint.
            if (perTurn <= allowed) {
                // Even a whole turn's distance does not land inside the sector, so the entity is
                // set onto the waypoint, and just the allowed distance is charged.
                entity->SetPositionKeepTarget(NextWaypoint);
                return allowed;
            }
            // A larger budget could still make this step properly, so the entity stays put and the
            // allowed distance is charged. With 40 per turn, 20 allowed and a waypoint 100 away,
            // it waits if the point at 40 lies in the sector and is set onto the waypoint if it
            // does not.
            if (d <= perTurn) return allowed;
            const C2DVector q = entity->Position + direction * perTurn;
            if (GetEntitySectorAt(q) == s) return allowed;
            entity->SetPositionKeepTarget(NextWaypoint);
            return allowed;
        }
    }
    if (allowed >= d) {
        entity->SetPositionKeepTarget(NextWaypoint);
        return d;
    }
    PlaceTowardsWaypoint(allowed);
    return allowed;
}

// Answers -2 once the target orientation is met, -1 while the turn goes on and 0 when there is
// nothing to turn to. m_Turning is set just around TurnTowards, so IsStill answers false during
// it.
int32_t CMovementBehavior::HandleStateTurning(int32_t /*thousandths*/) {
    CMovingEntity* entity = GetMovingEntity();
    float target = 0.0f;
    if (entity == nullptr || !entity->GetTargetOrientation(target)) return 0;
    m_Turning = true;
    target = WrapAngleToFullTurn(target);
    TurnTowards(target);
    m_Turning = false;
    if (std::fabs(target - entity->Orientation) < kMoveTolerance) {
        entity->SetOrientation(target);
        return -2;
    }
    return -1;
}

void CMovementBehavior::MoveToPosition(const C2DVector& position, bool straight, int32_t taskState) {
    if (CMovingEntity* entity = GetMovingEntity()) entity->MoveToPosition(position, straight ? 1u : 0u, taskState);
}

// Leaves the task state alone when the entity already faces its target; otherwise
// HandleStateTurning takes over through the new state.
void CMovementBehavior::StartTurningIfNeeded() {
    if (IsFacingTargetOrientation()) return;
    if (CEntity* entity = GetEntity()) entity->SetCurrentTaskState(kStateTurning);
}

// ---- events ----------------------------------------------------------------

void CMovementBehavior::HandleEventMoveToEntity(Tw::CEvent& event) {
    // Picks the destination by the kind of target: a building or another approachable gives its
    // approach position, anything else the nearest free position around it. A missing target, or
    // no free position within the radius, ends the movement as failed, so that the entity is not
    // left waiting.
    auto* move = dynamic_cast<CEvent1Entity*>(&event);
    CMovingEntity* entity = GetMovingEntity();
    if (move == nullptr || entity == nullptr) return;
    // The sign is tested before the cast, as a negative id would turn into a huge unsigned one.
    CEntity* target = move->EntityID > 0 ? GetEntityIfValid(static_cast<uint32_t>(move->EntityID)) : nullptr;
    if (target == nullptr) {
        entity->EndMovement(CMovingEntity::StateFailed, 0);
        return;
    }
    const int32_t player = entity->PlayerID;
    const int32_t sectorType = entity->GetPlayerSectorType();
    const int32_t size = entity->GetBlockSize();
    C2DVector destination;
    if (const CBuilding* building = target->CastToBuilding()) {
        // A building may be approached from the side the entity comes from.
        destination = building->GetApproachPositionForEntity(*entity);
    } else if (const auto* approachable = dynamic_cast<const IApproachable*>(target)) {
        destination = approachable->GetApproachPositionForPlayer(player, sectorType, size);
    } else {
        const ILandscapeForEntities* landscape = MoveLandscape();
        C2DVector found;
        if (landscape == nullptr ||
            !landscape->FindNearestFreePosition(target->Position, player, sectorType, size, kMoveToEntityRadius,
                                                found)) {
            entity->EndMovement(CMovingEntity::StateFailed, 0);
            return;
        }
        const CGridPosition foundSquare = CCoordConverter::WorldToGridPos(found);
        const CGridPosition targetSquare = CCoordConverter::WorldToGridPos(target->Position);
        // A free position in the target's own square means the square can be entered, so the
        // entity goes to the exact position of the target instead.
        destination = foundSquare.X == targetSquare.X && foundSquare.Y == targetSquare.Y ? target->Position : found;
    }
    MoveToPosition(destination, false, kStateMoving);
}

void CMovementBehavior::HandleEventMoveRelativeToEntity(Tw::CEvent& event) {
    auto* move = dynamic_cast<CEventPositionAndEntity*>(&event);
    CMovingEntity* entity = GetMovingEntity();
    if (move == nullptr || entity == nullptr) return;
    CEntity* other = move->EntityID > 0 ? GetEntityIfValid(static_cast<uint32_t>(move->EntityID)) : nullptr;
    if (other == nullptr) {
        entity->EndMovement(CMovingEntity::StateFailed, 0);
        return;
    }
    // The offset is given in the other entity's frame and turned with it. At orientation 0 an
    // offset of (100, 50) from (1000, 1000) gives (1100, 1050). The point is worked out once and
    // does not follow the other entity afterwards.
    MoveToPosition(other->Position + move->Position.GetRotated(other->Orientation), true, kStateMoving);
}

void CMovementBehavior::HandleEventMoveTo(Tw::CEvent& event) {
    if (auto* move = dynamic_cast<CEventPosition*>(&event)) MoveToPosition(move->Position, false, kStateMoving);
}

void CMovementBehavior::HandleEventMoveStraightTo(Tw::CEvent& event) {
    if (auto* move = dynamic_cast<CEventPosition*>(&event)) MoveToPosition(move->Position, true, kStateMoving);
}

// Changes the target of a move under way and leaves the task state as it is. A target outside the
// map is ignored, and so is a blocked square unless the entity moves straight; the old target then
// stays in force.
void CMovementBehavior::HandleEventRedirect(Tw::CEvent& event) {
    auto* move = dynamic_cast<CEventPosition*>(&event);
    CMovingEntity* entity = GetMovingEntity();
    const ILandscapeForEntities* landscape = MoveLandscape();
    if (move == nullptr || entity == nullptr || !entity->IsMoving()) return;
    if (landscape != nullptr && !landscape->IsInsideMap(move->Position)) return;
    const bool straight = (entity->MovingEntityFlags & CMovingEntity::kFlagNoStartSectorCheck) != 0;
    if (!straight && landscape != nullptr) {
        const CGridPosition square = CCoordConverter::WorldToGridPos(move->Position);
        if (landscape->IsSquareBlocked(square.X, square.Y)) return;
    }
    entity->SetMovementTargetPosition(move->Position);
}

void CMovementBehavior::HandleEventMoveToInState(Tw::CEvent& event) {
    if (auto* move = dynamic_cast<CEventPositionAndTaskState*>(&event)) {
        MoveToPosition(move->Position, false, move->TaskState);
    }
}

void CMovementBehavior::HandleEventMoveBudget(Tw::CEvent& event) {
    if (auto* query = dynamic_cast<CEventThousandthsGetInteger*>(&event)) {
        query->Integer = HandleStateMovingFlagged(query->Thousandths);
    }
}

void CMovementBehavior::HandleEventGetMoveTaskList(Tw::CEvent& event) {
    const CMovementBehaviorProps* props = GetPathProps();
    if (auto* query = dynamic_cast<CEventGetInt*>(&event); query != nullptr && props != nullptr) {
        query->Result = static_cast<int>(props->MoveTaskList);
    }
}

void CMovementBehavior::HandleEventStartFlee(Tw::CEvent& /*event*/) {
    // The value is copied when the flight starts, so a later change on the entity has no effect
    // until the next start.
    if (const CMovingEntity* entity = GetMovingEntity()) FleeSpeedModifier = entity->GetFleeSpeedModifier();
}

void CMovementBehavior::HandleEventStopFlee(Tw::CEvent& /*event*/) { FleeSpeedModifier = 1.0f; }

void CMovementBehavior::HandleEventTurnIfNeeded(Tw::CEvent& /*event*/) { StartTurningIfNeeded(); }

void CMovementBehavior::HandleEventSetTargetOrientation(Tw::CEvent& event) {
    auto* value = dynamic_cast<CEventFloat*>(&event);
    CMovingEntity* entity = GetMovingEntity();
    if (value == nullptr || entity == nullptr) return;
    // The wrapped angle is stored even if the entity already faces it; just the turning state
    // depends on the difference.
    entity->SetTargetOrientation(WrapAngleToFullTurn(value->Value));
    StartTurningIfNeeded();
}

void CMovementBehavior::HandleEventSetSpeedFactor(Tw::CEvent& event) {
    if (auto* value = dynamic_cast<CEventFloat*>(&event)) SetSpeedFactor(value->Value);
}

// ---- tasks -----------------------------------------------------------------

void CMovementBehavior::HandleTaskTurnToTargetOrientation(CTaskArgs& /*task*/) { StartTurningIfNeeded(); }

void CMovementBehavior::HandleTaskSelfAndObserverTurn(CTaskArgsTargetType& task) {
    StartTurningIfNeeded();
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    // The attached entity is not turned directly but sent the turn event, so it turns towards its
    // own target orientation, if it has one. An id of 0 means that none is attached.
    const uint32_t observer = entity->GetAttachedEntityOfType(static_cast<int32_t>(task.TargetType));
    if (CEntity* other = observer != 0 ? GetEntityIfValid(observer) : nullptr) {
        Tw::CEvent turn(0x20056);
        other->HandleEvent(turn);
    }
}

void CMovementBehavior::HandleTaskSetTargetOrientationRelative(CTaskArgsFloat& task) {
    if (CMovingEntity* entity = GetMovingEntity()) {
        // The task gives degrees relative to the present orientation: 90 adds about 1.5708
        // radians, and the wrap keeps the sum within a full turn. The turn itself is left to
        // HandleTaskTurnAfterTask.
        entity->SetTargetOrientation(WrapAngleToFullTurn(entity->Orientation + task.Value * kRadiansPerDegree));
    }
}

void CMovementBehavior::HandleTaskTurnAfterTask(CTaskArgs& /*task*/) { StartTurningIfNeeded(); }

void CMovementBehavior::HandleTaskStartFlee(CTaskArgs& /*task*/) {
    if (const CMovingEntity* entity = GetMovingEntity()) FleeSpeedModifier = entity->GetFleeSpeedModifier();
}

void CMovementBehavior::HandleTaskClearFlee(CTaskArgs& /*task*/) { FleeSpeedModifier = 1.0f; }

void CMovementBehavior::HandleTaskGoToEntity(CTaskArgsTargetType& task) {
    CEntity* entity = GetEntity();
    const ILandscapeForEntities* landscape = MoveLandscape();
    // Without a target type, a landscape or a valid attached entity the task starts no move and
    // reports no failure.
    if (entity == nullptr || landscape == nullptr || task.TargetType == 0) return;
    const uint32_t attached = entity->GetAttachedEntityOfType(static_cast<int32_t>(task.TargetType));
    CEntity* other = attached != 0 ? GetEntityIfValid(attached) : nullptr;
    if (other == nullptr) return;
    MoveToPosition(landscape->FindFreePositionNear(other->Position, attached, 100.0f), false, kStateMoving);
}

void CMovementBehavior::HandleTaskGoToRandomPosition(CTaskArgsRandomPosition& task) {
    CEntity* entity = GetEntity();
    const ILandscapeForEntities* landscape = MoveLandscape();
    const CLandscape* ground = GetLogicLandscape();
    if (entity == nullptr || landscape == nullptr || ground == nullptr) return;
    // An entity standing in no sector for size 1 does not set out at all.
    if (landscape->GetSectorAtPositionForSize(entity->Position, 1) == 0) return;
    const CLandscapeRingSearch ring(*ground);
    // The ranges are taken without their sign, so -500 and 500 mean the same distance.
    const C2DVector target = EntityUtility::GetRandomTorusPositionFullCircle(
        ring, entity->Position, std::fabs(task.MinRange), std::fabs(task.MaxRange), 16);
    // A position at the origin is taken as no result, and the entity then stays where it is.
    if (!target.IsNearlyZero(kMoveTolerance)) MoveToPosition(target, false, kStateMoving);
}

}  // namespace EGL
