/*
 * Walks a military unit along two levels of path: a coarse path cached as cells and a fine path
 * copied into a fixed ring of waypoints. Move and MoveStraight only set the mode on the entity;
 * RunStepLoop then spends the time budget, with UpdateNextWaypoint choosing the next point and
 * MilitaryStep walking to it. When waypoints run out, AdvanceWaypoint, NewFinePath and Repath plan
 * further. kFlagRepositioned on the entity is how a step or a blocked way tells the loop to drop
 * both paths, and FineWayPointIndex -1 means that no fine path is in use.
 */
#include "EGameLogic/Movement/MilitaryMovementBehavior.h"

#include <algorithm>
#include <cmath>

#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Animation/BehaviorAnimation.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/GameLogic/LogicNeighbours.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/Landscape/CoordConverter.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/LogicLandscape.h"
#include "EGameLogic/Military/MilitaryLeader.h"
#include "EGameLogic/Movement/MilitaryUnitPath.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/MovingEntities/OccupationGrid.h"
#include "EGameLogic/Paths/PathStraightener.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CMilitaryMovementBehavior, EGL::CMilitaryMovementBehavior::kClassId);
TW_REGISTER_CLASS(EGL::CMilitaryMovementBehaviorProps, EGL::CMilitaryMovementBehaviorProps::kClassId);

namespace EGL {

namespace {

constexpr float kMilTolerance = 1e-10f;
constexpr float kMilPi = 3.14159265f;
constexpr uint32_t kEventMoveToPosition = 0x20049;
constexpr uint32_t kEventMove = 0x2000C;
constexpr uint32_t kEventMoveStraight = 0x2000D;
constexpr uint32_t kEventTurnSpeedModifier = 0x11012;

using CEventTurnSpeed = CEventValue<float, 1278362727>;

// With a tolerance this small a unit is on a spot practically only when it was put there exactly,
// which is why MilitaryStep sets the position to the waypoint itself instead of adding a last
// step.
bool MilOnSpot(const C2DVector& a, const C2DVector& b) { return a.IsNearlyEqual(b, kMilTolerance); }

// The mode lives on the entity: MoveStraight sets the flag and Move clears it before each run of
// the step loop, so it always tells the mode of the latest call.
bool IsMilStraightMove(const CMovingEntity& entity) {
    return (entity.MovingEntityFlags & CMovingEntity::kFlagNoStartSectorCheck) != 0;
}

// The signed shortest turn from one angle to another, in (-pi, pi].
float MilSignedTurn(float from, float to) {
    // Two normalized angles differ by less than a full turn, so one correction is enough. A raw
    // difference of 6.1 becomes about -0.18: a small turn the other way instead of nearly a whole
    // circle.
    float d = NormalizeAngle(to) - NormalizeAngle(from);
    if (d > kMilPi) d -= CEntity::kTwoPi;
    if (d <= -kMilPi) d += CEntity::kTwoPi;
    return d;
}

// The military leader the entity guards for, when it has one.
CMilitaryLeader* MilGuardingLeader(CEntity& entity) { return dynamic_cast<CMilitaryLeader*>(entity.GetGuardTarget()); }

// All positions within one grid square give the same point, so tile lookups and the detour in
// MilitaryStep depend on the square and not on where in it the unit stands.
C2DVector MilSquareCorner(const C2DVector& position) {
    return CCoordConverter::GridToWorldPos(CCoordConverter::WorldToGridPos(position));
}

}  // namespace

// ---- props and the ring -------------------------------------------------------------

void CMilitaryMovementBehaviorProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // The table is a local static, built on the first call and used by all later ones. Only the
    // base class part is stored.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CMilitaryMovementBehaviorProps, CMovementBehaviorBaseProps>(b.Next(), nullptr, 0);
    });
    table.Serialize(serializer, this);
}

void SMilitaryWaypoint::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(SMilitaryWaypoint, Pos), "Pos", 0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(SMilitaryWaypoint, Flags), "Flags", 0);
    });
    table.Serialize(serializer, this);
}

// A full ring gives up its oldest item. Slots wrap around: with the front in the last slot and one
// item held, the new item goes to slot 0.
void CMilitaryWaypointRing::Push(const C2DVector& position) {
    if (m_Size == kCapacity) PopFront();
    SMilitaryWaypoint& item = m_Items[(m_Front + m_Size) % kCapacity];
    item.Pos = position;
    item.Flags = SMilitaryWaypoint::kFlags;
    ++m_Size;
}

void CMilitaryWaypointRing::PopFront() {
    if (m_Size == 0) return;
    m_Front = (m_Front + 1) % kCapacity;
    --m_Size;
}

// The index counts from the front of the ring, not from slot 0. Outside the held items the result
// is null, which RingItemOrPosition relies on.
const SMilitaryWaypoint* CMilitaryWaypointRing::Get(int32_t index) const {
    if (index < 0 || index >= m_Size) return nullptr;
    return &m_Items[(m_Front + index) % kCapacity];
}

SMilitaryWaypoint* CMilitaryWaypointRing::Get(int32_t index) {
    return const_cast<SMilitaryWaypoint*>(static_cast<const CMilitaryWaypointRing*>(this)->Get(index));
}

// Writes the whole slot array in slot order together with front and size, so unused slots are
// stored too. Reading fills a local array and changes the members only after all checks have
// passed; a broken saved game throws and leaves the ring as it was.
void CMilitaryWaypointRing::Serialize(Tw::ISerializer* serializer) {
    const bool reading = serializer->IsReading();
    serializer->BeginOfBlock("SmoothedFinedPath", 1, 1, 0);
    int32_t front = m_Front;
    int32_t size = m_Size;
    serializer->SerializeInt32(front, "StaticFIFO::Front", 0);
    serializer->SerializeInt32(size, "StaticFIFO::Size", 0);
    // These two values later index the slot array without a further check, so they must fit the
    // ring before they are accepted.
    if (reading && (front < 0 || front >= kCapacity || size < 0 || size > kCapacity)) {
        Tw::ThrowFormattedError("Waypoint ring: front %d or size %d does not fit a ring of %d", front, size,
                                kCapacity);
    }
    const uint32_t count = serializer->BeginOfCollection("StaticFIFO::Items", kCapacity, 0);
    // More items than slots would overrun the local array. Fewer are accepted; the remaining slots
    // then keep their constructed state and must still pass the check below when they are in use.
    if (reading && count > static_cast<uint32_t>(kCapacity)) {
        Tw::ThrowFormattedError("Waypoint ring: %u items for a ring of %d", count, kCapacity);
    }
    SMilitaryWaypoint items[kCapacity];
    const uint32_t n = reading ? count : static_cast<uint32_t>(kCapacity);
    for (uint32_t i = 0; i < n; ++i) {
        SMilitaryWaypoint& item = reading ? items[i] : m_Items[i];
        const uint32_t version = serializer->BeginOfBlock("Item", 1, 1, 0);
        item.Serialize(serializer, version);
        serializer->EndOfBlock();
    }
    serializer->EndOfCollection();
    serializer->EndOfBlock();
    if (reading) {
        // The unit walks onto these: a waypoint at no number would put it there.
        for (int32_t i = 0; i < size; ++i) {
            // Follows the wrap from the stored front, so only waypoints in use are checked;
            // leftover slots may hold anything.
            const C2DVector& pos = items[(front + i) % kCapacity].Pos;
            if (!std::isfinite(pos.X) || !std::isfinite(pos.Y)) {
                Tw::ThrowFormattedError("Waypoint ring: waypoint %d is no finite position", i);
            }
        }
        std::copy(std::begin(items), std::end(items), std::begin(m_Items));
        m_Front = front;
        m_Size = size;
    }
}

// ---- the behavior ------------------------------------------------------------------

CMilitaryMovementBehavior::CMilitaryMovementBehavior() { CollisionFlag = true; }
CMilitaryMovementBehavior::~CMilitaryMovementBehavior() = default;

// The order in the stream is fixed: the member table, then the fine path as a class factory block,
// then the ring. Both branches below must keep it.
void CMilitaryMovementBehavior::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using S = CMilitaryMovementBehavior;
        Tw::InitMemberDescBaseClass<S, CMovementBehaviorBase>(b.Next(), nullptr, 0);
        Tw::InitMemberDescMemberObject<CCoarsePath>(b.Next(), TW_MEMBER_OFFSET(S, CoarsePath), "CoarsePath", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(S, FineWayPointIndex), "FineWayPointIndex", 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(S, CollisionAvoidanceMayBeActivated),
                               "CollisionAvoidanceMayBeActivated", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(S, CollisionAvoidanceCounter), "CollisionAvoidanceCounter",
                                0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(S, TurnSpeedModifier), "TurnSpeedModifier", 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(S, MetaFormationSpeedFactor), "MetaFormationSpeedFactor",
                                0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(S, CurrentSpeed), "CurrentSpeed", 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(S, LastSpeed), "LastSpeed", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(S, ZeroStepCounter), "ZeroStepCounter", 0);
    });
    table.Serialize(serializer, this);

    if (!serializer->IsReading()) {
        // Class id 0 stands for no fine path. The block is opened and closed even then, so the
        // ring follows at the same place for the reader.
        uint32_t classId = m_FinePath != nullptr ? m_FinePath->GetClassIdentifier() : 0;
        const uint32_t version = serializer->BeginOfClassFactoryBlock(
            "FinePath", classId, m_FinePath != nullptr ? m_FinePath->GetSerializationVersion() : 1, 0);
        if (m_FinePath != nullptr) m_FinePath->Serialize(serializer, version);
        serializer->EndOfClassFactoryBlock();
        m_Ring.Serialize(serializer);
        return;
    }
    uint32_t classId = 0;
    const uint32_t version = serializer->BeginOfClassFactoryBlock("FinePath", classId, 1, 0);
    std::unique_ptr<CMilitaryUnitPath> path;
    if (classId != 0) {
        std::unique_ptr<Tw::IObject> object(Tw::GetClassFactory()->CreateObject(classId));
        // Both pointers briefly hold the same object. If the cast fails, path is empty and object
        // still frees it when the error is thrown; if it succeeds, the release below leaves path
        // as the only owner.
        path.reset(dynamic_cast<CMilitaryUnitPath*>(object.get()));
        if (path == nullptr) {
            Tw::ThrowFormattedError("The fine path of a military movement is stored as class 0x%08x", classId);
        }
        object.release();
        path->Serialize(serializer, version);
    }
    serializer->EndOfClassFactoryBlock();
    m_Ring.Serialize(serializer);
    // When none was stored, a path object that already exists is kept.
    if (path != nullptr) m_FinePath = std::move(path);
    // An index past the ring plans a new fine path.
    if (FineWayPointIndex < -1 || FineWayPointIndex >= m_Ring.GetSize()) FineWayPointIndex = -1;
}

void CMilitaryMovementBehavior::AttachToEntity(uint32_t entityId) {
    CMovementBehaviorBase::AttachToEntity(entityId);
    CEntity* entity = GetEntity();
    // An entity that cannot move gets none of the handlers below.
    if (entity == nullptr || entity->AsMovingEntity() == nullptr) return;
    using C = CMilitaryMovementBehavior;
    entity->AddEventHandler(kEventMoveToPosition, NewHandler<Tw::CEvent>(this, &C::HandleEventMoveToPosition));
    entity->AddEventHandler(kEventMove, NewHandler<Tw::CEvent>(this, &C::HandleEventMove));
    entity->AddEventHandler(kEventMoveStraight, NewHandler<Tw::CEvent>(this, &C::HandleEventMoveStraight));
    entity->AddEventHandler(kEventTurnSpeedModifier, NewHandler<Tw::CEvent>(this, &C::HandleEventTurnSpeedModifier));
    // The base looks the animation behavior up again when initialisation
    // completes.
}

bool CMilitaryMovementBehavior::AcceptsProps(const CBehaviorProps* props) const {
    return dynamic_cast<const CMilitaryMovementBehaviorProps*>(props) != nullptr;
}

void CMilitaryMovementBehavior::InitFromProperties(CBehaviorProps* props) {
    if (!CheckProps(props)) return;
    m_FinePath = CreateFinePath();
    // The search object gets the unit's block radius here; NewFinePath lets it take further values
    // from the entity before each search.
    if (const CEntity* entity = GetEntity(); entity != nullptr && m_FinePath != nullptr) {
        m_FinePath->BlockRadius = entity->GetBlockRadius();
    }
    SetSpeed(m_MovementProps->Speed);
    // Starting from 0 makes the first step loop see any other speed as a change and pass it to the
    // animation. LastSpeed is overwritten there before it is compared.
    CurrentSpeed = 0.0f;
    LastSpeed = -1.0f;
}

std::unique_ptr<CMilitaryUnitPath> CMilitaryMovementBehavior::CreateFinePath() {
    return std::make_unique<CMilitaryUnitPath>();
}

void CMilitaryMovementBehavior::HandleEventMoveToPosition(Tw::CEvent& event) {
    if (auto* move = dynamic_cast<CEventPosition*>(&event)) CommandMoveToPosition(move->Position);
}

void CMilitaryMovementBehavior::HandleEventMove(Tw::CEvent& event) {
    // The event carries the time budget in and the time spent out. An event of another type is
    // left untouched, as in the other handlers.
    if (auto* query = dynamic_cast<CEventThousandthsGetInteger*>(&event)) query->Integer = Move(query->Thousandths);
}

void CMilitaryMovementBehavior::HandleEventMoveStraight(Tw::CEvent& event) {
    if (auto* query = dynamic_cast<CEventThousandthsGetInteger*>(&event)) {
        query->Integer = MoveStraight(query->Thousandths);
    }
}

void CMilitaryMovementBehavior::HandleEventTurnSpeedModifier(Tw::CEvent& event) {
    if (auto* value = dynamic_cast<CEventTurnSpeed*>(&event)) TurnSpeedModifier = value->Value;
}

// ---- speeds and turning --------------------------------------------------------------

float CMilitaryMovementBehavior::GetCurrentRotationSpeed() const {
    // Without props the rotation speed is 0, a case TurnStep handles separately because it divides
    // by the turn of a step.
    const float rotation = m_MovementProps != nullptr ? m_MovementProps->RotationSpeed : 0.0f;
    return GetSpeedFactor() * rotation * TurnSpeedModifier;
}

// In a meta formation only the pace maker may change the speed: its factor is set for the
// formation and for itself, while a call on another member returns without effect. A unit in no
// formation, or with an id the manager does not know, just sets its own factor.
void CMilitaryMovementBehavior::SetSpeedFactor(float factor) {
    const CMovingEntity* entity = GetMovingEntity();
    IMetaFormationManager* formations = GetLogicPointers().MetaFormationManager;
    if (entity != nullptr && entity->MetaFormationID != 0 && formations != nullptr) {
        const auto formation = static_cast<uint32_t>(entity->MetaFormationID);
        if (formations->HasMetaFormation(formation)) {
            if (formations->GetMetaFormationPaceMaker(formation) != entity->GetID()) return;
            formations->SetMetaFormationSpeedFactor(formation, factor);
        }
    }
    CMovementSpeed::SetSpeedFactor(factor);
}

float CMilitaryMovementBehavior::RotationFor(int32_t thousandths) const {
    // A full step of 1000 thousandths turns by a tenth of the rotation speed: at speed 3 that is
    // 0.3 radians, and 0.15 for 500 thousandths.
    return GetCurrentRotationSpeed() * 0.1f * static_cast<float>(thousandths) / 1000.0f;
}

// Turns the entity towards an angle by at most one step's turn and returns the time this took.
// With 0.3 radians possible in 1000 thousandths, a turn of 0.1 returns 333; a turn cut off at the
// limit returns the whole budget.
int32_t CMilitaryMovementBehavior::TurnStep(float radians, int32_t thousandths) {
    CMovingEntity* entity = GetMovingEntity();
    if (entity == nullptr) return 1000;
    float d = MilSignedTurn(entity->Orientation, radians);
    const float r = RotationFor(thousandths);
    // Written as a negation so that a turn rate that is no number also ends here, before the
    // division below.
    if (!(r > 0.0f)) return d == 0.0f ? 0 : thousandths;
    if (std::fabs(d) >= r) d = std::copysign(r, d);
    entity->SetOrientation(entity->Orientation + d);
    return static_cast<int32_t>(std::fabs(d) / r * static_cast<float>(thousandths));
}

bool CMilitaryMovementBehavior::CanWalkAfterTurn(float radians) const {
    const CMovingEntity* entity = GetMovingEntity();
    if (entity == nullptr) return false;
    const float r = RotationFor(1000);
    float d = MilSignedTurn(entity->Orientation, radians);
    if (std::fabs(d) > r) d = std::copysign(r, d);
    const float g = NormalizeAngle(entity->Orientation + d);
    return r > AngleDifference(g, radians);
}

int32_t CMilitaryMovementBehavior::Turn(int32_t thousandths) {
    const CMovingEntity* entity = GetMovingEntity();
    float target = 0.0f;
    if (entity == nullptr || !entity->GetTargetOrientation(target)) return 1000;
    return TurnStep(target, thousandths);
}

// ---- debug lists -----------------------------------------------------------------------

void CMilitaryMovementBehavior::GetDebugCoarseWaypoints(std::vector<C2DVector>& out) const {
    out.clear();
    // Lists only the waypoints now in the cache, not those already popped.
    CoarsePath.GetWaypointPositions(out, CoarsePath.GetWaypoints().GetCacheCount());
}

void CMilitaryMovementBehavior::GetDebugFineWaypoints(std::vector<C2DVector>& out) const {
    out.clear();
    // Without a valid index the ring may still hold the waypoints of an earlier path, so nothing
    // is listed.
    if (FineWayPointIndex < 0) return;
    for (int32_t i = 0; i < m_Ring.GetSize(); ++i) out.push_back(m_Ring.Get(i)->Pos);
}

// ---- collision avoidance ----------------------------------------------------------------

bool CMilitaryMovementBehavior::IsCollisionAvoidanceOn() const {
    return m_FinePath != nullptr && m_FinePath->AvoidingCollisions;
}

// Setting kFlagRepositioned is what makes the switch take effect: the next pass of the step loop
// drops the current paths and plans again with avoidance on. The counter restarts and
// AdvanceWaypoint raises it with each waypoint passed.
void CMilitaryMovementBehavior::SwitchCollisionAvoidanceOn(CMovingEntity& entity) {
    if (m_FinePath != nullptr) m_FinePath->AvoidingCollisions = true;
    CollisionAvoidanceCounter = 0;
    entity.MovingEntityFlags |= CMovingEntity::kFlagRepositioned;
}

// A square is taken when at least one of its occupants stands still. The walk over the list stops
// at the first standing one: with three occupants of which the second stands, 1 < 3 means taken;
// if all three move, 3 < 3 is false. The unit itself must be out of the grid, as RunStepLoop
// arranges.
bool CMilitaryMovementBehavior::IsSquareTaken(CMovingEntity& /*entity*/, const C2DVector& position) {
    COccupationGrid* grid = GetEntityServices().OccupationGrid;
    if (grid == nullptr) return false;
    const CGridPosition square = CCoordConverter::WorldToGridPos(position);
    const uint32_t count = grid->GetCount(square.X, square.Y);
    if (count == 0) return false;
    uint32_t moving = 0;
    for (CMovingEntity* occupant = grid->GetFirstEntity(square.X, square.Y);
         occupant != nullptr && occupant->IsMoving(); occupant = occupant->GetNextInOccupationCell()) {
        ++moving;
    }
    return moving < count;
}

// Runs before the first pass of the step loop. A unit sharing its square with a standing one
// therefore plans new paths with avoidance on right away.
void CMilitaryMovementBehavior::CheckOwnSquare(CMovingEntity& entity) {
    if (IsSquareTaken(entity, entity.Position)) {
        SwitchCollisionAvoidanceOn(entity);
        CollisionAvoidanceMayBeActivated = true;
    } else {
        CollisionAvoidanceMayBeActivated = false;
    }
}

// Returns true when the move is over and the loop must stop. The first block turns avoidance on
// and lets the loop plan a way around; a block while avoidance is already on breaks the move off,
// so the loop does not replan against the same obstacle again and again.
bool CMilitaryMovementBehavior::OnWayBlocked(CMovingEntity& entity) {
    if (IsCollisionAvoidanceOn()) {
        entity.EndMovement(CMovingEntity::StateBrokenOff, 0);
        return true;
    }
    SwitchCollisionAvoidanceOn(entity);
    CollisionAvoidanceMayBeActivated = true;
    return false;
}

// ---- the step loop -------------------------------------------------------------------------

int32_t CMilitaryMovementBehavior::Move(int32_t thousandths) {
    if (CMovingEntity* entity = GetMovingEntity()) entity->MovingEntityFlags &= ~CMovingEntity::kFlagNoStartSectorCheck;
    return RunStepLoop(thousandths);
}

// In this mode the unit heads directly for its target: no paths are planned, and the sector and
// blocked-way checks are skipped. Turning and step lengths work as in Move.
int32_t CMilitaryMovementBehavior::MoveStraight(int32_t thousandths) {
    if (CMovingEntity* entity = GetMovingEntity()) entity->MovingEntityFlags |= CMovingEntity::kFlagNoStartSectorCheck;
    return RunStepLoop(thousandths);
}

bool CMilitaryMovementBehavior::IsOutOfSector(const C2DVector& position) const {
    const CMovingEntity* entity = GetMovingEntity();
    if (entity == nullptr || IsMilStraightMove(*entity)) return false;
    // Sector 0 counts as no sector to walk in.
    return GetEntitySectorAt(position) == 0;
}

// Spends up to the given time on turning and walking and returns the thousandths used, 0 when the
// unit is already at its target. It may pass several waypoints in one call. Once the unit is out
// of the occupation grid, every way out of the loop is a break, so that the code behind it puts
// the unit and the leader's soldiers back.
int32_t CMilitaryMovementBehavior::RunStepLoop(int32_t thousandths) {
    CMovingEntity* entity = GetMovingEntity();
    if (entity == nullptr) return thousandths;
    // The counter stays above the limit after a failure by zero steps, so later calls use up their
    // time without moving anything. A unit that is moving again gets a fresh count.
    if (ZeroStepCounter > kMaxZeroSteps) {
        // Frozen after a failed move until a new move starts.
        if (!entity->IsMoving()) return thousandths;
    }
    ZeroStepCounter = 0;
    if (HasReachedTarget()) return 0;

    // Outside the grid the unit does not count as an occupant of its own square in IsSquareTaken.
    // The leader's soldier grid is released for the same stretch and acquired again at the end.
    entity->EnsureOutOfOccupationGrid();
    CMilitaryLeader* leader = MilGuardingLeader(*entity);
    if (leader != nullptr) leader->ReleaseSoldierGrid();
    LastSpeed = CurrentSpeed;
    CurrentSpeed = GetCurrentSpeed();
    if (CurrentSpeed != LastSpeed && m_Animation != nullptr) m_Animation->SetMovementSpeed(CurrentSpeed);

    // The distance for this call: at speed 300 a full 1000 thousandths give 30 units and 500 give
    // 15.
    float total = static_cast<float>(thousandths) / 1000.0f * CurrentSpeed * 0.1f;
    // A speed that is no finite number (a broken type file or saved game)
    // walks nowhere, and the move fails, instead of jumping along the path.
    if (!std::isfinite(total)) total = 0.0f;
    float used = 0.0f;
    float remaining = total;
    const C2DVector start = entity->Position;
    const bool straight = IsMilStraightMove(*entity);
    bool canWalk = false;
    CheckOwnSquare(*entity);
    // Only the first pass turns the unit and decides whether it may walk; later waypoints in the
    // same call are walked without another turn. A continue also ends the first pass, so a unit
    // rerouted there stays in place until the next call.
    for (bool first = true;; first = false) {
        if ((entity->MovingEntityFlags & CMovingEntity::kFlagRepositioned) != 0) {
            entity->MovingEntityFlags &= ~CMovingEntity::kFlagRepositioned;
            // Both levels must go: an empty coarse cache and index -1 make UpdateNextWaypoint plan
            // from the current position.
            CoarsePath.GetWaypoints().Reset();
            FineWayPointIndex = -1;
        }
        // Expiry leaves the current paths alone; only later searches run without avoidance.
        if (IsCollisionAvoidanceExpired()) {
            CollisionAvoidanceCounter = 0;
            if (m_FinePath != nullptr) m_FinePath->AvoidingCollisions = false;
        }
        if (!UpdateNextWaypoint()) {
            entity->EndMovement(CMovingEntity::StateFailed, 0);
            break;
        }
        // The check applies only when leaving a free square for a taken one. A unit that already
        // shares its square with a standing one must be able to get out.
        if (CollisionFlag && !straight && !IsSquareTaken(*entity, entity->Position) &&
            IsSquareTaken(*entity, NextWaypoint)) {
            if (OnWayBlocked(*entity)) break;
            continue;
        }
        if (HasReachedTarget()) break;
        // Measured from where this call began, not from the current position. When the waypoint is
        // that very spot there is no direction, so the present orientation is kept.
        const float a = MilOnSpot(start, NextWaypoint) ? entity->Orientation : start.GetAngleTo(NextWaypoint);
        NextWaypointOrientation = a;
        if (first) {
            TurnStep(a, thousandths);
            canWalk = CanWalkAfterTurn(a);
        }
        if (!canWalk) break;
        const float s = MilitaryStep(remaining);
        // A zero step is not yet a failure: the unit may have just been set on its waypoint or
        // left without a way, and the next pass picks another waypoint or plans again. Only more
        // than kMaxZeroSteps in a row end the move.
        if (s == 0.0f) {
            if (++ZeroStepCounter <= kMaxZeroSteps) continue;
            entity->EndMovement(CMovingEntity::StateFailed, 0);
            break;
        }
        ZeroStepCounter = 0;
        used += s;
        remaining = total - used;
        if (remaining < 1e-6f) break;
    }

    const uint32_t result = entity->GetMovementState();
    int32_t spent = thousandths;
    // A failed or broken-off move, or one that only turned, costs the whole budget. Otherwise time
    // is charged by the share of the distance walked, rounded up: 6 of 15 units in 1000
    // thousandths cost 400, and the caller can use the other 600.
    if (result != CMovingEntity::StateFailed && result != CMovingEntity::StateBrokenOff && canWalk && total > 0.0f) {
        spent = static_cast<int32_t>(std::ceil(static_cast<float>(thousandths) * used / total));
        spent = std::min(std::max(spent, 0), thousandths);
    }

    entity->EnsureInOccupationGrid();
    if (leader != nullptr) leader->AcquireSoldierGrid();
    // A move ended inside the loop is no longer moving here, so its result is not overwritten.
    if (entity->IsMoving() && HasReachedTarget()) entity->EndMovement(CMovingEntity::StateReached, 1);
    return spent;
}

// Falling back to the unit's own position makes a missing waypoint look reached, so
// UpdateNextWaypoint advances instead of walking to a stale point.
C2DVector CMilitaryMovementBehavior::RingItemOrPosition(int32_t index) const {
    if (const SMilitaryWaypoint* item = m_Ring.Get(index)) return item->Pos;
    const CMovingEntity* entity = GetMovingEntity();
    return entity != nullptr ? entity->Position : C2DVector();
}

// Tiles depend on the unit's block size. Without a landscape all positions give 0 and so count as
// one tile, for which no coarse path is requested.
uint32_t CMilitaryMovementBehavior::TileOf(const C2DVector& position) const {
    const CLandscapeBase* landscape = GetLogicLandscape();
    const CMovingEntity* entity = GetMovingEntity();
    if (landscape == nullptr || entity == nullptr) return 0;
    return landscape->GetTileAtForSize(MilSquareCorner(position), entity->GetBlockSize());
}

// Sets NextWaypoint for this pass; false means there is no way and the move fails. The caller must
// have checked that the entity exists.
bool CMilitaryMovementBehavior::UpdateNextWaypoint() {
    CMovingEntity* entity = GetMovingEntity();
    // If planning finds nothing, this leads to a zero step rather than a walk to an old waypoint.
    NextWaypoint = entity->Position;
    if (IsMilStraightMove(*entity)) {
        NextWaypoint = entity->TargetPos;
        return true;
    }
    // Within a single tile the fine path alone reaches the target, so an empty coarse cache
    // matters only when the tiles differ.
    if (CoarsePath.GetWaypoints().GetCacheCount() == 0 && TileOf(entity->Position) != TileOf(entity->TargetPos)) {
        if (!Repath()) return false;
    }
    if (FineWayPointIndex < 0) return NewFinePath();
    if (MilOnSpot(entity->Position, RingItemOrPosition(FineWayPointIndex))) {
        // If going on from the current waypoint fails, both levels are planned again before the
        // move is given up.
        return AdvanceWaypoint() || Repath();
    }
    NextWaypoint = RingItemOrPosition(FineWayPointIndex);
    return true;
}

bool CMilitaryMovementBehavior::Repath() {
    CMovingEntity* entity = GetMovingEntity();
    if (!MilOnSpot(entity->Position, entity->TargetPos)) {
        if (!CalculateCoarsePath()) return false;
    }
    if (CoarsePath.GetWaypoints().GetCacheCount() > 0) SkipNearCoarseWaypoints();
    // The result is not passed on: a failure leaves the index at -1, and UpdateNextWaypoint then
    // searches again, at once or in the next pass, and reports that outcome.
    NewFinePath();
    return true;
}

bool CMilitaryMovementBehavior::CalculateCoarsePath() {
    CMovingEntity* entity = GetMovingEntity();
    const ILandscapeForEntities* world = GetEntityServices().Landscape;
    // A start or target outside the map is refused before any search.
    if (world != nullptr && (!world->IsInsideMap(entity->Position) || !world->IsInsideMap(entity->TargetPos))) {
        return false;
    }
    CoarsePath.SetLandscape(GetLogicLandscape());
    CoarsePath.SetPlayerFromEntity(*entity);
    if (!CoarsePath.Calculate(entity->Position, entity->TargetPos, true, entity->GetBlockSize())) return false;
    const EPath::CWaypoints& waypoints = CoarsePath.GetWaypoints();
    if (waypoints.IsGoalCached() && waypoints.GetGoal() >= 0) {
        const C2DVector goal = CCoarsePath::CellToWorld(static_cast<uint32_t>(waypoints.GetGoal()));
        // When the path ends in another cell than the target's, the target itself is moved there,
        // so the unit finishes where the path leads. A target in the goal's cell keeps its exact
        // position.
        if (!CCoarsePath::IsWithinCells(goal, entity->TargetPos, 0)) entity->SetMovementTargetPosition(goal);
    }
    return true;
}

// Drops coarse waypoints in the unit's own tile or a tile linked to it, up to the first one
// farther away, so that the next fine path reaches beyond the neighbouring tile. With waypoints in
// the own tile, a linked one and a distant one, the distant one becomes the front. The last
// waypoint is kept in any case.
void CMilitaryMovementBehavior::SkipNearCoarseWaypoints() {
    const CLandscapeBase* landscape = GetLogicLandscape();
    const CMovingEntity* entity = GetMovingEntity();
    if (landscape == nullptr) return;
    const int32_t size = entity->GetBlockSize();
    const uint32_t own = TileOf(entity->Position);
    EPath::CWaypoints& waypoints = CoarsePath.GetWaypoints();
    while (waypoints.GetCacheCount() > 1) {
        const uint32_t tile = landscape->GetTileAtForSize(CCoarsePath::CellToWorld(waypoints.GetWaypoint(0)), size);
        if (tile != own && !landscape->AreTilesLinked(tile, own, size)) return;
        waypoints.PopNext();
    }
}

// Searches a fine path to the front coarse waypoint or, when at most one is left, to the exact
// target, and refills the ring. On failure the index stays -1, which asks for another search
// later.
bool CMilitaryMovementBehavior::NewFinePath() {
    CMovingEntity* entity = GetMovingEntity();
    FineWayPointIndex = -1;
    const EPath::CWaypoints& coarse = CoarsePath.GetWaypoints();
    const C2DVector goal =
        coarse.GetCacheCount() > 1 ? CCoarsePath::CellToWorld(coarse.GetWaypoint(0)) : entity->TargetPos;
    if (m_FinePath == nullptr) m_FinePath = CreateFinePath();
    if (m_FinePath == nullptr) return false;
    const int32_t size = entity->GetBlockSize();
    m_FinePath->InitFromEntity(*entity);
    m_FinePath->PrefersRoad = UsesFormationPath();
    // The orientation as a unit vector; 0 gives (1, 0).
    const C2DVector facing(std::cos(entity->Orientation), std::sin(entity->Orientation));
    ComputeFinePathFacing(*m_FinePath, entity->Position, goal, facing, static_cast<uintptr_t>(size));
    std::deque<C2DVector>& found = m_FinePath->WayPoints;
    // A goal in the unit's own square needs no search: it walks there.
    if (found.size() < 2 && CCoarsePath::IsWithinCells(entity->Position, goal, 0) &&
        !MilOnSpot(entity->Position, goal) && !IsOutOfSector(goal)) {
        found.assign({entity->Position, goal});
    }
    if (found.size() < 2) return false;

    FineWayPointIndex = 0;
    m_Ring.Clear();
    // After the two pops the ring is empty again. Both points merely remain in slots that Get does
    // not reach.
    m_Ring.Push(entity->PrevTurnPosition);
    m_Ring.Push(entity->Position);
    m_Ring.PopFront();
    m_Ring.PopFront();
    // The search result may begin at the unit's own position; as the first waypoint that would
    // only cost a zero step.
    size_t first = 0;
    while (first < found.size() && MilOnSpot(found[first], entity->Position)) ++first;
    for (size_t i = first; i < found.size(); ++i) m_Ring.Push(found[i]);

    const CMovementBehaviorBaseProps* props = GetMovementProps();
    if (m_FinePath->CanbeSmoothed && props != nullptr && props->StraightenPath && m_Ring.GetSize() > 2) {
        const int32_t n = std::min(m_Ring.GetSize(), kMaxStraightened);
        std::vector<C2DVector> points;
        for (int32_t i = 0; i < n; ++i) points.push_back(m_Ring.Get(i)->Pos);
        CPathStraightener straightener(points, entity->PlayerID, entity->GetPlayerSectorType(),
                                       static_cast<uint32_t>(GetEntitySectorAt(entity->Position)), size,
                                       GetLogicLandscape());
        straightener.StraightenIfValid();
        // Straightened points replace the positions of the first ring items in place; the ring's
        // size and any items beyond kMaxStraightened stay as they are.
        for (int32_t i = 0; i < n && i < static_cast<int32_t>(points.size()); ++i) m_Ring.Get(i)->Pos = points[i];
    }
    NextWaypoint = RingItemOrPosition(FineWayPointIndex);
    return true;
}

// Goes on from a reached waypoint: to the next one in the ring, else along the coarse path with a
// new fine path, else to the target itself. False means that a needed fine path was not found.
bool CMilitaryMovementBehavior::AdvanceWaypoint() {
    CMovingEntity* entity = GetMovingEntity();
    const int32_t i = FineWayPointIndex;
    if (i < m_Ring.GetSize() - 1 && i < kMaxFineWaypoints - 1) {
        ++CollisionAvoidanceCounter;
        FineWayPointIndex = i + 1;
        NextWaypoint = RingItemOrPosition(FineWayPointIndex);
        return true;
    }
    if (CoarsePath.GetWaypoints().GetCacheCount() > 1) {
        SkipNearCoarseWaypoints();
        if (!NewFinePath()) return false;
        // Passes points the unit already stands on, but stops at the last one so that the index
        // stays inside the ring.
        while (FineWayPointIndex < m_Ring.GetSize() - 1 &&
               MilOnSpot(entity->Position, RingItemOrPosition(FineWayPointIndex))) {
            ++FineWayPointIndex;
        }
        NextWaypoint = RingItemOrPosition(FineWayPointIndex);
        return true;
    }
    if (!HasReachedTarget()) return NewFinePath();
    // At the target there is nowhere further to go, so the last waypoint stays the current one.
    NextWaypoint = RingItemOrPosition(i);
    return true;
}

// Moves the unit towards NextWaypoint by at most the allowed distance and returns the distance to
// charge. 0 means no step, and the loop looks for a waypoint again.
float CMilitaryMovementBehavior::MilitaryStep(float allowed) {
    CMovingEntity* entity = GetMovingEntity();
    if (IsOutOfSector(NextWaypoint)) {
        // Makes the next pass discard the paths that led to a waypoint outside any sector.
        entity->MovingEntityFlags |= CMovingEntity::kFlagRepositioned;
        return 0.0f;
    }
    const C2DVector position = entity->Position;
    const C2DVector towards = NextWaypoint - position;
    const float squared = towards.X * towards.X + towards.Y * towards.Y;
    // The limit applies to the squared distance, so it means 0.0001 units.
    if (squared <= 1e-8f) {
        // Nearer than a step resolves (rounding leaves such ends): the unit
        // stands on the waypoint, so that the next look counts it reached
        // rather than stepping nowhere until the move fails.
        if (!MilOnSpot(position, NextWaypoint)) entity->SetPositionKeepTarget(NextWaypoint);
        return 0.0f;
    }
    const float d = std::sqrt(squared);
    const C2DVector u = towards * (1.0f / d);
    // A nearer waypoint is hit exactly and only its distance is charged: with 15 allowed and the
    // waypoint 6 away, the loop has 9 left for the next one.
    if (d < allowed) {
        entity->SetPositionKeepTarget(NextWaypoint);
        return d;
    }
    C2DVector p = position + u * allowed;
    if (IsOutOfSector(p)) {
        // The straight step can leave the sector, for example across a corner. The detour aims at
        // the middle between the two squares' corner points, then pulls back a hair in case the
        // step ended just on the border. The last resort is the waypoint itself, which was checked
        // at the top.
        const C2DVector middle = (MilSquareCorner(position) + MilSquareCorner(NextWaypoint)) * 0.5f;
        C2DVector v = middle - position;
        const float length = std::sqrt(v.X * v.X + v.Y * v.Y);
        if (length > 0.0f) v = v * (1.0f / length);
        p = position + v * allowed;
        if (IsOutOfSector(p)) p = p - v * 0.0001f;
        if (IsOutOfSector(p)) p = NextWaypoint;
    }
    entity->SetPositionKeepTarget(p);
    // The full distance is charged even if the last resort moved the unit by a different amount,
    // so the loop ends with this step.
    return allowed;
}

}  // namespace EGL
