/*
 * Carries what moving units share: the movement state with its result events, turning, waiting,
 * healing over time, drowning and the unit's place in the occupation grid. StartMovement records a
 * target and two events, and EndMovement settles the state and sends the matching event back to
 * the unit; the steps along the way are not made here. An executed turn saves the previous place,
 * counts healing, tests for drowning and then runs the base turn. Turns skipped as idle are made
 * good by CatchUpIdleTurns, so code that changes the wait or the healing count wakes the unit
 * first.
 */
#include "EGameLogic/MovingEntities/MovingEntity.h"

#include <algorithm>
#include <cmath>

#include "EGameLogic/Entities/EntityAccessors.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Entities/Services/LogicForEntities.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/NetEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/GameLogic/LogicNeighbours.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/Landscape/GridPosition.h"
#include "EGameLogic/MovingEntities/OccupationGrid.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/Search/SpiralPositionIterator.h"
#include "EGameLogic/Regions/EntityRegionArray.h"
#include "EGameLogic/Regions/EntityRegionGrids.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "Pathfinding/Grid/CellTests.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"

namespace EGL {

namespace {

constexpr uint32_t kEventSetTimeToWait = 0x12004;
constexpr uint32_t kEventIsNotFighting = 0x20103;
constexpr uint32_t kEventIsFighting = 0x20100;
constexpr uint32_t kMovingEntityGetMetaFormation = 0x20104;
constexpr uint32_t kEventJoinMetaFormation = 0x20105;
constexpr uint32_t kEventLeaveMetaFormation = 0x20106;
// Asked of the unit itself (its worker answers) for the sector of a unit
// of size 1 that stands on none.
constexpr uint32_t kEventGetWorkerSector = 0x20023;
// Walks the unit to the event's position.
constexpr uint32_t kEventGoToPosition = 0x20003;
constexpr uint32_t kFeedbackEntityDrowned = 0x23004;
constexpr int32_t kFeedbackTypeDrowned = 4;
const char* const kDrownedCallback = "GameCallback_Feedback_EntityDrowned";
// Task states that keep a running movement alive.
constexpr int32_t kMovementTaskStates[] = {4, 5, 9, 11, 45, 47};

Tw::CMemberTable& MovingEntityMemberTable() {
    // Built once, on the first call, because the local is static. The links into the occupation
    // grid and the remembered dry square are not in the table: they are rebuilt in the running
    // game.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using E = CMovingEntity;
        Tw::InitMemberDescBaseClass<E, CEntity>(b.Next(), nullptr, 0);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(E, TargetPos), "TargetPos", 0);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(E, PrevTurnPosition),
                                                  "PrevTurnPosition", 0);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(E, LastFailedMovementTargetPosition),
                                                  "LastFailedMovementTargetPosition", 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(E, TargetOrientation), "TargetOrientation", 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(E, PrevTurnOrientation), "PrevTurnOrientation", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(E, TimeToWait), "TimeToWait", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(E, SecondsSinceHealthPointRefresh),
                                "SecondsSinceHealthPointRefresh", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(E, MovementClientMoveFailedEventType),
                                "MovementClientMoveFailedEventType", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(E, MovementClientMoveSucceededEventType),
                                "MovementClientMoveSucceededEventType", 0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(E, MovingEntityFlags), "MovingEntityFlags", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(E, MetaFormationID), "MetaFormationID", 0);
    });
    return table;
}

// Without a map every position counts as inside.
bool IsInWorld(const C2DVector& position) {
    const CEntityRegionGrids* grids = GetEntityRegionGrids();
    if (grids == nullptr) return true;
    const CEntityRegionArray& grid = grids->GetGridForPlayer(-1);
    // A grid that exists but is empty lets every position through as well.
    return grid.IsEmpty() || grid.IsPositionInWorld(position);
}

// Can be null, so callers test it before use.
IMetaFormationManager* MetaFormations() { return GetLogicPointers().MetaFormationManager; }

}  // namespace

// The wait of a given time: idle while more than a turn's budget is left
// when the turn begins.
class CMovingEntityWaitState final : public IStateHandler {
public:
    explicit CMovingEntityWaitState(CMovingEntity* owner) : m_Owner(owner) {}
    // The remaining time lives in the unit, not here, so it is stored with the unit's other
    // members.
    int32_t Handle(int32_t budget) override { return m_Owner->HandleStateWaiting(budget); }
    int32_t GetIdleUntil(int32_t turn) const override {
        // Rounds up to whole turns. With 2.5 budgets left this gives 3: the two turns between
        // merely count down, and on turn + 3 the handler finds half a budget and ends the wait.
        const int64_t turns = (static_cast<int64_t>(m_Owner->TimeToWait) + CEntity::kTurnBudget - 1) / CEntity::kTurnBudget;
        // A wait of zero or less still yields the next turn, and a very long one stops at the
        // largest 32-bit turn instead of overflowing.
        return static_cast<int32_t>(std::clamp<int64_t>(int64_t{turn} + turns, int64_t{turn} + 1, INT32_MAX));
    }

private:
    CMovingEntity* m_Owner;
};

TW_REGISTER_CLASS(EGL::CMovingEntity, CMovingEntity::kClassId);

float NormalizeAngle(float radians) { return CEntity::WrapOrientation(radians); }

// The shorter way round between two directions. d1 goes upwards from a to b, d2 upwards from b to
// a, each adding a full circle when it passes zero. For 0.1 and 6.2, d1 is 6.1 and d2 is 0.1 +
// 6.283 - 6.2 = 0.183, which is the result.
float AngleDifference(float a, float b) {
    a = NormalizeAngle(a);
    b = NormalizeAngle(b);
    const float d1 = b >= a ? b - a : b + CEntity::kTwoPi - a;
    const float d2 = b <= a ? a - b : a + CEntity::kTwoPi - b;
    return std::min(d1, d2);
}

CMovingEntity::CMovingEntity() {
    AddTaskHandler(TASK_WAIT, NewHandler<CTaskArgs>(this, &CMovingEntity::HandleTaskWait));
    AddTaskHandler(TASK_LEAVE_REPELLING_GROUND,
                   NewHandler<CTaskArgs>(this, &CMovingEntity::HandleTaskLeaveRepellingGround));
    AddTaskHandler(TASK_LEAVE_REPELLING_GROUND_USING_ANIM,
                   NewHandler<CTaskArgs>(this, &CMovingEntity::HandleTaskLeaveRepellingGroundUsingAnim));
    AddTaskHandler(TASK_RESTART_TL_IF_TARGET_POSITION_CANT_BE_REACHED,
                   NewHandler<CTaskArgs>(this, &CMovingEntity::HandleTaskNothing));
    AddEventHandler(kEventSetTimeToWait, NewHandler<Tw::CEvent>(this, &CMovingEntity::HandleEventSetTimeToWait));
    AddEventHandler(kEventIsNotFighting, NewHandler<Tw::CEvent>(this, &CMovingEntity::HandleEventIsNotFighting));
    AddEventHandler(kMovingEntityGetMetaFormation,
                    NewHandler<Tw::CEvent>(this, &CMovingEntity::HandleEventGetMetaFormation));
    AddEventHandler(kEventJoinMetaFormation,
                    NewHandler<Tw::CEvent>(this, &CMovingEntity::HandleEventJoinMetaFormation));
    AddEventHandler(kEventLeaveMetaFormation,
                    NewHandler<Tw::CEvent>(this, &CMovingEntity::HandleEventLeaveMetaFormation));
    // The state object keeps a plain pointer to this unit and must not be used after the unit is
    // gone.
    SetStateHandler(kTaskStateWaiting, new CMovingEntityWaitState(this));
}

CMovingEntity::~CMovingEntity() {
    // A unit destroyed without leaving the world must not stay in a cell's
    // list.
    EnsureOutOfOccupationGrid();
}

void CMovingEntity::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // A wait written out counts the turns skipped as idle.
    if (!serializer->IsReading()) WakeUp();
    MovingEntityMemberTable().Serialize(serializer, this);
}

// With keepEffect the unit stays a member of its formation. MetaFormationID is not reset by this
// method itself; the leave event's handler does that.
void CMovingEntity::RemoveFromWorld(bool keepEffect) {
    IMetaFormationManager* formations = MetaFormations();
    if (!keepEffect && MetaFormationID != 0 && formations != nullptr) {
        formations->LeaveMetaFormation(static_cast<uint32_t>(MetaFormationID), GetID());
    }
    CEntity::RemoveFromWorld(keepEffect);
}

// Falls back step by step when the unit's own square has no sector: a unit at rest may ask its
// worker, a moving one takes the sector of the nearest unblocked square. 0 means no sector.
int32_t CMovingEntity::GetSectorForSize(int32_t unitSize) const {
    const int32_t sector = CEntity::GetSectorForSize(unitSize);
    if (sector != 0) return sector;
    // A movement started without the sector check is treated like a unit at rest, because
    // kFlagStartOutsideSectors was never worked out for it.
    if (!IsMoving() || (MovingEntityFlags & kFlagNoStartSectorCheck) != 0) {
        if (CurrentEntityState == kEntityStateBusyNotAlive || unitSize != 1) return sector;
        CEventGetValueInt query(kEventGetWorkerSector);
        // The cast is needed because the query goes through the ordinary, non-const event path.
        const_cast<CMovingEntity*>(this)->HandleEvent(query);
        return query.Result;
    }
    // StartMovement found no sector at the start, so a nearby one must not be reported in its
    // place.
    if ((MovingEntityFlags & kFlagStartOutsideSectors) != 0) return 0;
    const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    C2DVector found;
    if (landscape == nullptr || !landscape->FindNearestUnblockedSquareForSize(Position, unitSize, found)) return 0;
    return landscape->GetSectorAtPositionForSize(found, unitSize);
}

int32_t CMovingEntity::GetPlayerSectorType() const {
    const IMetaFormationManager* formations = MetaFormations();
    int32_t type = 0;
    // The formation's type comes before the unit's own, but counts only when the manager reports
    // success; otherwise the base class answers.
    if (MetaFormationID != 0 && formations != nullptr &&
        formations->GetMetaFormationPlayerSectorType(static_cast<uint32_t>(MetaFormationID), type)) {
        return type;
    }
    return CEntity::GetPlayerSectorType();
}

int32_t CMovingEntity::GetPlayerSectorFor(int32_t player, int32_t sectorType, int32_t unitSize) const {
    const int32_t sector = GetSectorForSize(unitSize);
    const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    // Sector 0 stands for none, so there is nothing to look up.
    if (sector == 0 || landscape == nullptr) return 0;
    return landscape->GetPlayerSectorOfSector(player, sectorType, sector, unitSize);
}

float CMovingEntity::GetFleeSpeedModifier() const { return GetLogicPropertiesOrDefaults().GetFleeSpeedModifier(); }

bool CMovingEntity::IsOnDrowningSquare() const {
    const CEntityProps* props = GetTypeProps();
    // A dead unit does not drown again.
    if (props == nullptr || !props->CanDrown || CurrentEntityState == kEntityStateBusyNotAlive || Health <= 0) {
        return false;
    }
    const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    if (landscape == nullptr) return false;
    int32_t column = 0;
    int32_t row = 0;
    GetSquare(column, row);
    // The same square under the same blocking is still dry.
    const uint32_t counter = landscape->GetBlockingChangeCounter();
    // A counter of 0 turns this shortcut off. Any blocking change alters the counter and makes the
    // square count as untested again.
    if (counter != 0 && counter == m_DryCounter && column == m_DryX && row == m_DryY) return false;
    uint32_t word = 0;
    // A square whose word cannot be fetched counts as dry.
    const bool drowning = landscape->GetBlockingWord(column, row, word) && EPath::IsBlockingWaterCell(word);
    // Dry results alone are remembered, so a unit that stays on a drowning square is found there
    // on every call.
    if (!drowning) {
        m_DryX = column;
        m_DryY = row;
        m_DryCounter = counter;
    }
    return drowning;
}

void CMovingEntity::OnDrowned() {
    // Damage equal to the whole remaining health sends the death through the ordinary Hurt path,
    // with the protections that path applies.
    Hurt(Health);
    // A unit the water could not kill (invulnerable or shielded) has not
    // drowned: nothing is reported.
    if (Health > 0) return;
    const SEntityServices& services = GetEntityServices();
    if (services.Logic != nullptr) {
        services.Logic->QueueScriptCallWithFloats(kDrownedCallback, static_cast<int32_t>(GetID()), PlayerID,
                                                  static_cast<int32_t>(EntityType), Position.X, Position.Y);
    }
    if (services.CommandQueue != nullptr) {
        CFeedbackEventSimple feedback(kFeedbackEntityDrowned, PlayerID, static_cast<int32_t>(GetID()),
                                      kFeedbackTypeDrowned, 0);
        services.CommandQueue->PostEvent(feedback);
    }
}

// Moves the unit off repelling ground, by walking if its square is free and by placing it directly
// if its square is blocked. Does nothing when the square is not repelling or the search yields a
// position outside the map.
void CMovingEntity::LeaveRepellingGround(uint32_t animation, uint32_t category) {
    const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    int32_t column = 0;
    int32_t row = 0;
    GetSquare(column, row);
    if (landscape == nullptr || !landscape->IsSquareRepelling(column, row)) return;
    const C2DVector found = landscape->FindNonRepellingPositionNear(Position, GetID(), kRepellingSearchRadius);
    if (!landscape->IsInsideMap(found)) return;
    // From a blocked square the unit is not sent walking: it is put down at the position found, or
    // deleted when that square is blocked too.
    if (landscape->IsSquareBlocked(column, row)) {
        const C2DVector again = landscape->FindNonRepellingPositionNear(Position, GetID(), kRepellingSearchRadius);
        CGridPosition square;
        square.SetGridPositionFromWorld(again);
        if (landscape->IsSquareBlocked(square.X, square.Y)) {
            Delete(false);
        } else {
            SetPosition(again);
        }
        // Needed after Delete as much as after the move: no task or event may follow for this
        // unit.
        return;
    }
    // The plain task passes 0 for both values and so gets no animation.
    if (animation != 0 || category != 0) {
        CTaskArgsAnimation play(TASK_SET_ANIM, animation, false, category, true);
        HandleTask(play);
    }
    // The walk is asked for by event, which leaves it to whatever handler the unit has for going
    // to a position.
    CEventPosition walk(kEventGoToPosition, found);
    HandleEvent(walk);
}

void CMovingEntity::InitFromCreator(const CEntityCreator& creator) {
    // Has to come first, since the lines below copy the Position and Orientation it sets.
    CEntity::InitFromCreator(creator);
    TargetOrientation = 0.0f;
    PrevTurnOrientation = Orientation;
    MovingEntityFlags &= ~kFlagTargetOrientation;
    // Target and previous position start equal to the position, so a new unit has no way to go and
    // does not look as if it had moved.
    TargetPos = Position;
    PrevTurnPosition = Position;
}

// Puts the unit somewhere at once, as opposed to a step of a movement.
void CMovingEntity::SetPosition(const C2DVector& position) {
    int32_t oldX = 0;
    int32_t oldY = 0;
    GetSquare(oldX, oldY);
    CEntity::SetPosition(position);
    MoveInOccupationGrid(oldX, oldY);
    MovingEntityFlags |= kFlagRepositioned;
    // The jump is hidden from the comparison with the previous turn, so GetIdleUntil does not take
    // it for movement.
    PrevTurnPosition = Position;
    // A unit under way keeps its target; one at rest gets its new place as target.
    if (!IsMoving()) TargetPos = Position;
}

// Leaves the target, the previous position and the repositioned flag alone, so the change still
// shows as movement of this turn.
void CMovingEntity::SetPositionKeepTarget(const C2DVector& position) {
    int32_t oldX = 0;
    int32_t oldY = 0;
    GetSquare(oldX, oldY);
    CEntity::SetPosition(position);
    MoveInOccupationGrid(oldX, oldY);
}

// The size must be the same when the footprint is removed again, or counts would be left behind in
// the grid.
void CMovingEntity::AddToOccupancyGrid(COccupationGrid& grid, int32_t x, int32_t y) {
    grid.AddFootprint(x, y, GetBlockSize());
}

void CMovingEntity::RemoveFromOccupancyGrid(COccupationGrid& grid, int32_t x, int32_t y) {
    grid.RemoveFootprint(x, y, GetBlockSize());
}

// Puts the unit at the head of the cell's doubly linked list, whose links lie in the units
// themselves. The unit must not be linked already, since its old links are overwritten.
void CMovingEntity::LinkIntoOccupationCell(COccupationGrid& grid, int32_t x, int32_t y) {
    COccupationGrid::SCell* cell = grid.GetCell(x, y);
    if (cell == nullptr) return;
    m_OccupationGrid = &grid;
    // Keeping the address of the head lets the unit unlink without looking up its cell, but the
    // cell must not move in memory while units are linked.
    m_OccupationHead = &cell->First;
    m_OccupationX = x;
    m_OccupationY = y;
    m_PrevInCell = nullptr;
    m_NextInCell = cell->First;
    if (m_NextInCell != nullptr) m_NextInCell->m_PrevInCell = this;
    cell->First = this;
}

// Calling it on an unlinked unit does nothing. The stored square is left as it is, the pointers
// are cleared.
void CMovingEntity::UnlinkFromOccupationCell() {
    if (m_OccupationHead == nullptr) return;
    // The first unit of a cell has no predecessor, so the head itself is moved on to the next one.
    if (m_PrevInCell != nullptr) m_PrevInCell->m_NextInCell = m_NextInCell;
    else *m_OccupationHead = m_NextInCell;
    if (m_NextInCell != nullptr) m_NextInCell->m_PrevInCell = m_PrevInCell;
    m_OccupationGrid = nullptr;
    m_OccupationHead = nullptr;
    m_PrevInCell = nullptr;
    m_NextInCell = nullptr;
}

void CMovingEntity::OnRegionListsEntered() {
    CEntity::OnRegionListsEntered();
    COccupationGrid* grid = GetEntityServices().OccupationGrid;
    // A unit that is already linked must stop here, or its footprint would be counted twice.
    if (!IsInRegionLists() || grid == nullptr || IsInOccupationGrid()) return;
    int32_t x = 0;
    int32_t y = 0;
    GetSquare(x, y);
    // Tested before linking because LinkIntoOccupationCell returns without a word off the grid,
    // and the footprint would then be counted for an unlinked unit.
    if (grid->GetCell(x, y) == nullptr) return;
    LinkIntoOccupationCell(*grid, x, y);
    AddToOccupancyGrid(*grid, x, y);
}

void CMovingEntity::OnRegionListsLeft() {
    CEntity::OnRegionListsLeft();
    // Unlinked whatever the flags say, so that no cell keeps a unit that
    // has gone.
    if (!IsInOccupationGrid()) return;
    // The counts go from the square the unit was linked at, which is its
    // last square on the grid.
    COccupationGrid& grid = *m_OccupationGrid;
    const int32_t x = m_OccupationX;
    const int32_t y = m_OccupationY;
    // Clears m_OccupationGrid, which is why the grid was taken into a reference beforehand.
    UnlinkFromOccupationCell();
    RemoveFromOccupancyGrid(grid, x, y);
}

// Uses the normal entering path with all its tests, so a unit outside the region lists or off the
// grid stays unlinked.
void CMovingEntity::EnsureInOccupationGrid() {
    if (!IsInOccupationGrid()) OnRegionListsEntered();
}

void CMovingEntity::EnsureOutOfOccupationGrid() {
    if (IsInOccupationGrid()) OnRegionListsLeft();
}

// Goes by the square stored at linking instead of the one passed in, as the two differ once the
// unit has been off the grid.
void CMovingEntity::MoveInOccupationGrid(int32_t /*oldX*/, int32_t /*oldY*/) {
    if (!IsInOccupationGrid()) return;
    COccupationGrid& grid = *m_OccupationGrid;
    int32_t x = 0;
    int32_t y = 0;
    GetSquare(x, y);
    // Off the grid the unit stays where it was linked last.
    if (grid.GetCell(x, y) == nullptr || (x == m_OccupationX && y == m_OccupationY)) return;
    const int32_t oldX = m_OccupationX;
    const int32_t oldY = m_OccupationY;
    // List and counts change together here: both leave the old square before both enter the new
    // one, so they keep describing the same place.
    RemoveFromOccupancyGrid(grid, oldX, oldY);
    UnlinkFromOccupationCell();
    LinkIntoOccupationCell(grid, x, y);
    AddToOccupancyGrid(grid, x, y);
}

void CMovingEntity::ExecuteTurn() {
    // Saved before anything can move the unit, so that the difference to the current values is
    // what this turn changed.
    PrevTurnPosition = Position;
    PrevTurnOrientation = Orientation;
    HealingStep();
    // A unit on a drowning square loses the rest of its turn, whether or not the water killed it.
    if (IsOnDrowningSquare()) {
        OnDrowned();
        return;
    }
    CEntity::ExecuteTurn();
}

void CMovingEntity::CatchUpIdleTurns(int32_t turns, int32_t lastTurn) {
    CEntity::CatchUpIdleTurns(turns, lastTurn);
    // The healing counts of the seconds among them: a unit idle over a
    // second neither wounded nor dead only counts on (GetIdleUntil).
    const auto secondsUpTo = [](int64_t turn) {
        return turn >= 0 ? turn / kTurnsPerSecond : -((-turn + kTurnsPerSecond - 1) / kTurnsPerSecond);
    };
    // Counts the skipped turns that are multiples of kTurnsPerSecond, the ones on which
    // HealingStep would have counted. With 10 turns a second, 5 turns ending at 12 cover turn 10
    // and give 1.
    const int64_t seconds = secondsUpTo(lastTurn) - secondsUpTo(int64_t{lastTurn} - turns);
    if ((MovingEntityFlags & kFlagHealingSuspended) == 0 && seconds > 0) {
        // Only with a count of 0 or more and a healing time of a second or
        // more (GetIdleUntil): the first second resets a count at or beyond
        // the healing time, from there the count goes round.
        const int64_t healing = GetHealingSeconds();
        // With a healing time of 5, a count of 3 and 4 seconds, first is 4 and the result (4 + 3)
        // % 5 = 2, the same as counting 4, 0, 1, 2 one by one.
        const int64_t first = int64_t{SecondsSinceHealthPointRefresh} + 1 >= healing ? 0 : SecondsSinceHealthPointRefresh + 1;
        SecondsSinceHealthPointRefresh = static_cast<int32_t>((first + seconds - 1) % healing);
    }
    if (CurrentTaskState == kTaskStateWaiting) {
        // Each skipped turn would have used up a full budget. The product is formed in 64 bits so
        // that many turns cannot overflow it.
        const int64_t left = static_cast<int64_t>(TimeToWait) - static_cast<int64_t>(turns) * kTurnBudget;
        TimeToWait = static_cast<int32_t>(std::max<int64_t>(left, INT32_MIN));
    }
}

// Gives the turn on which the unit has to run again; turns before it may be skipped and are caught
// up later.
int32_t CMovingEntity::GetIdleUntil(int32_t turn) const {
    // A unit that moved or turned in this turn takes its new place and
    // orientation as the previous turn's on its next one.
    if (PrevTurnPosition.X != Position.X || PrevTurnPosition.Y != Position.Y || PrevTurnOrientation != Orientation) {
        return turn + 1;
    }
    int32_t until = GetTaskIdleUntil(turn);
    // Healing heals a wounded unit every few seconds (a unit neither wounded
    // nor dead only counts, which a wake catches up); drowning is looked at
    // again whenever the blocking changes (the entity manager wakes every
    // entity then).
    const bool countsOnly = (Health <= 0 || Health >= GetMaxHealth()) && SecondsSinceHealthPointRefresh >= 0 &&
                            GetHealingSeconds() >= 1;
    // The conditions in countsOnly on the count and the healing time are those the modulo in
    // CatchUpIdleTurns depends on. Without them the unit is woken every second instead.
    if ((MovingEntityFlags & kFlagHealingSuspended) == 0 && until > turn + 1 && !countsOnly) {
        // The next turn on which HealingStep counts. With 10 turns a second, turn 23 gives (2 + 1)
        // * 10 = 30.
        const int64_t second = (static_cast<int64_t>(turn) / kTurnsPerSecond + 1) * kTurnsPerSecond;
        until = static_cast<int32_t>(std::min<int64_t>(until, second));
    }
    return until;
}

void CMovingEntity::HealingStep() {
    if ((MovingEntityFlags & kFlagHealingSuspended) != 0) return;
    const ILogicForEntities* logic = GetEntityServices().Logic;
    // Counts once a second, on turns divisible by kTurnsPerSecond; without the logic service there
    // is no turn to go by and no healing.
    if (logic == nullptr || logic->GetCurrentTurn() % kTurnsPerSecond != 0) return;
    // The count runs on and starts over at full health as well, so the first healing after a wound
    // depends on where the count stands.
    if (++SecondsSinceHealthPointRefresh < GetHealingSeconds()) return;
    SecondsSinceHealthPointRefresh = 0;
    const int32_t maximum = GetMaxHealth();
    if (Health > 0 && Health < maximum) {
        // Added in 64 bits and then capped, so a large healing value neither overflows nor exceeds
        // the maximum.
        SetHealth(static_cast<int32_t>(std::min<int64_t>(maximum, static_cast<int64_t>(Health) + GetHealingPoints())));
    }
}

// Changing to a state outside kMovementTaskStates ends a running movement as failed. The new state
// is already in force when the failure event goes out.
void CMovingEntity::SetCurrentTaskState(int32_t state) {
    CEntity::SetCurrentTaskState(state);
    if (!IsMoving()) return;
    if (std::find(std::begin(kMovementTaskStates), std::end(kMovementTaskStates), state) !=
        std::end(kMovementTaskStates)) {
        return;
    }
    EndMovement(StateFailed, 0);
}

bool CMovingEntity::Hurt(int32_t damage) {
    // Woken first: the skipped seconds count before the hurt resets.
    WakeUp();
    // Every hit restarts the count, so a unit under steady attack does not heal.
    SecondsSinceHealthPointRefresh = 0;
    return CEntity::Hurt(damage);
}

// Returns kFlagStartOutsideSectors as a number if the unit starts on no usable sector, otherwise
// 0; for a target outside the world it returns what EndMovement gives.
int32_t CMovingEntity::StartMovement(const C2DVector& target, int32_t succeededEvent, int32_t failedEvent,
                                     uint32_t startFlags) {
    // Both events are stored before the target is tested, because the early exit already sends the
    // failure event.
    MovementClientMoveSucceededEventType = succeededEvent;
    MovementClientMoveFailedEventType = failedEvent;
    if (!IsInWorld(target)) {
        // EndMovement changes the state of a moving unit only, so the unit is set moving for a
        // moment to let the failure register.
        SetMovementState(StateMoving);
        return EndMovement(StateFailed, 0);
    }
    TargetPos = target;
    SetMovementState(StateMoving);
    // Clears what an earlier movement left, so that the flags describe this one.
    MovingEntityFlags &= ~(kFlagNoStartSectorCheck | kFlagTargetSetFromOutside);
    if ((startFlags & 1u) != 0) MovingEntityFlags |= kFlagNoStartSectorCheck;
    MovingEntityFlags |= kFlagRepositioned;
    MovingEntityFlags &= ~kFlagStartOutsideSectors;
    if ((MovingEntityFlags & kFlagNoStartSectorCheck) == 0) {
        const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
        int32_t column = 0;
        int32_t row = 0;
        GetSquare(column, row);
        // Asks for the player's sector at the unit's own square and size; 0 marks the start as
        // outside, which GetSectorForSize later goes by.
        if (landscape != nullptr &&
            landscape->GetPlayerSectorAt(PlayerID, GetPlayerSectorType(), column, row, GetBlockSize()) == 0) {
            MovingEntityFlags |= kFlagStartOutsideSectors;
        }
    }
    return static_cast<int32_t>(MovingEntityFlags & kFlagStartOutsideSectors);
}

int32_t CMovingEntity::MoveToPositionWithEvents(const C2DVector& target, int32_t succeededEvent, int32_t failedEvent,
                                                uint32_t startFlags, int32_t taskState) {
    // Already there: the movement begins and ends at once, so the success event is still sent,
    // while the task state is left unchanged.
    if (std::fabs(Position.X - target.X) < 1e-10f && std::fabs(Position.Y - target.Y) < 1e-10f) {
        MovementClientMoveSucceededEventType = succeededEvent;
        MovementClientMoveFailedEventType = failedEvent;
        SetMovementState(StateMoving);
        return EndMovement(StateReached, 0);
    }
    // Set before the movement starts. The other way round, a state outside kMovementTaskStates
    // would end the new movement immediately; this way it can only end an older one.
    SetCurrentTaskState(taskState);
    return StartMovement(target, succeededEvent, failedEvent, startFlags);
}

// Settles the movement and then reports it. Returns 1 or 0 for whether the event was handled, or
// the movement state when no event is set.
int32_t CMovingEntity::EndMovement(uint32_t result, uint32_t endFlags) {
    LastFailedMovementTargetPosition = C2DVector();
    if (IsMoving()) {
        // A result of 0 is taken as failure, so a moving unit always leaves the moving state with
        // a definite result.
        SetMovementState(result == 0 ? StateFailed : result);
        // Bit 0 sets the unit exactly onto its target, removing any remaining distance.
        if ((endFlags & 1u) != 0) {
            SetPositionKeepTarget(TargetPos);
        } else {
            // The target is noted before the next line replaces it with the unit's own place.
            LastFailedMovementTargetPosition = TargetPos;
            TargetPos = Position;
        }
    }
    int32_t eventId = 0;
    if (GetMovementState() == StateFailed) eventId = MovementClientMoveFailedEventType;
    if (GetMovementState() == StateReached) eventId = MovementClientMoveSucceededEventType;
    if (eventId != 0) {
        Tw::CEvent event(static_cast<uint32_t>(eventId));
        // Sent last, when state and target are settled, because a handler may start the next
        // movement from here.
        return HandleEvent(event) ? 1 : 0;
    }
    return static_cast<int32_t>(GetMovementState());
}

void CMovingEntity::SetMovementTargetPosition(const C2DVector& position) {
    TargetPos = position;
    // Marks the target as changed from outside until the next StartMovement clears the flag.
    MovingEntityFlags |= kFlagTargetSetFromOutside;
}

// Reading the flag uses it up: a second call returns false until SetPosition or StartMovement sets
// it again.
bool CMovingEntity::ClearRepositionedFlag() {
    const bool was = (MovingEntityFlags & kFlagRepositioned) != 0;
    MovingEntityFlags &= ~kFlagRepositioned;
    return was;
}

void CMovingEntity::SetTargetOrientation(float radians) {
    MovingEntityFlags |= kFlagTargetOrientation;
    TargetOrientation = NormalizeAngle(radians);
}

bool CMovingEntity::GetTargetOrientation(float& radians) const {
    const bool set = (MovingEntityFlags & kFlagTargetOrientation) != 0;
    // The output is written in either case, with 0 when no target is set.
    radians = set ? TargetOrientation : 0.0f;
    return set;
}

void CMovingEntity::TurnTo(float radians, int32_t taskState) {
    // A unit does not turn on the spot while it moves, so the movement ends first, and its failure
    // event is sent before the turn is set up.
    if (IsMoving()) EndMovement(StateFailed, 0);
    radians = NormalizeAngle(radians);
    // Already facing that way: neither the target orientation nor the task state is touched.
    if (radians == Orientation) return;
    SetTargetOrientation(radians);
    SetCurrentTaskState(taskState);
}

bool CMovingEntity::IsOrientationWithin(float radians, float tolerance) const {
    // The sign of the tolerance is ignored. The comparison is strict, so a tolerance of 0 is not
    // met even by an equal angle.
    return AngleDifference(radians, Orientation) < std::fabs(tolerance);
}

bool CMovingEntity::HasReachedTargetOrientation(float tolerance) const {
    // Without a target orientation there is nothing left to turn to, which counts as reached.
    if ((MovingEntityFlags & kFlagTargetOrientation) == 0) return true;
    return IsOrientationWithin(TargetOrientation, tolerance);
}

void CMovingEntity::SetTimeToWait(int32_t milliseconds) {
    // Skipped idle turns count down the old wait, not the new one.
    WakeUp();
    // A millisecond is 10 units of turn budget: 1500 ms become 15000. Worked out in 64 bits and
    // clamped to the 32-bit field.
    const int64_t budget = static_cast<int64_t>(milliseconds) * 1000 / 100;
    TimeToWait = static_cast<int32_t>(std::clamp<int64_t>(budget, INT32_MIN, INT32_MAX));
    // Goes through SetCurrentTaskState, so a movement under way ends unless waiting is among the
    // states that keep it alive.
    SetCurrentTaskState(kTaskStateWaiting);
}

int32_t CMovingEntity::HandleStateWaiting(int32_t budget) {
    // The wait ends within this turn and the unused budget is returned: with 3000 left and a
    // budget of 10000, 7000 remain for what follows.
    if (TimeToWait < budget) return budget - TimeToWait;
    // The wait uses up the budget exactly, which is reported by a value of its own, apart from the
    // -1 of a wait that goes on.
    if (TimeToWait == budget) return -2;
    TimeToWait -= budget;
    return -1;
}

void CMovingEntity::HandleTaskWait(CTaskArgsThousandths& task) { SetTimeToWait(task.Thousandths); }

void CMovingEntity::HandleTaskLeaveRepellingGround(CTaskArgs& /*task*/) { LeaveRepellingGround(0, 0); }

void CMovingEntity::HandleTaskLeaveRepellingGroundUsingAnim(CTaskArgsAnimation& task) {
    LeaveRepellingGround(task.AnimID, task.Category);
}

// The movement behaviors act on this task.
void CMovingEntity::HandleTaskNothing(CTaskArgs& /*task*/) {}

void CMovingEntity::HandleEventJoinMetaFormation(Tw::CEvent& event) {
    auto* value = dynamic_cast<CEventValueInt*>(&event);
    const IMetaFormationManager* formations = MetaFormations();
    // An unknown formation or an event of another type leaves the current membership as it is.
    if (value != nullptr && formations != nullptr && formations->HasMetaFormation(static_cast<uint32_t>(value->Value))) {
        MetaFormationID = value->Value;
    }
}

void CMovingEntity::HandleEventSetTimeToWait(Tw::CEvent& event) {
    if (auto* value = dynamic_cast<CEventValueInt*>(&event)) SetTimeToWait(value->Value);
}

// The opposite of the fight behaviors' answer; no answer counts as not
// fighting.
void CMovingEntity::HandleEventIsNotFighting(Tw::CEvent& event) {
    auto* query = dynamic_cast<CEventGetValueBool*>(&event);
    if (query == nullptr) return;
    CEventGetValueBool fighting(kEventIsFighting);
    // The question goes back to the unit itself, so that whichever of its handlers knows about
    // fighting can answer.
    HandleEvent(fighting);
    query->Result = !fighting.Result;
}

void CMovingEntity::HandleEventGetMetaFormation(Tw::CEvent& event) {
    if (auto* query = dynamic_cast<CEventGetValueInt*>(&event)) query->Result = MetaFormationID;
}

// Drops the unit's own note of the formation and does not call the manager; RemoveFromWorld is
// what tells the manager.
void CMovingEntity::HandleEventLeaveMetaFormation(Tw::CEvent& /*event*/) { MetaFormationID = 0; }

}  // namespace EGL
