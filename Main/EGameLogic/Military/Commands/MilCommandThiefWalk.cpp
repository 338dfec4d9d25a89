/*
 * Drives a thief through a building as a state machine kept in SubState: approach, enter, work,
 * stay, leave, step aside. Start sets the first goal, and Execute then runs one step of the
 * current sub-state per call. CurrentWayPointIdx runs once through WayPoints, with
 * EnterWayPointCount marking where the way in ends and the way out begins. The hold on the
 * building is an attachment of the thief, made before the first waypoint and dropped after the
 * last one or when the command is destroyed. Derived commands supply the building, the work and
 * the field for the work's turn.
 */
#include "EGameLogic/Military/Commands/MilCommandThiefWalk.h"

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/Castle.h"
#include "EGameLogic/Buildings/StoreHouse.h"
#include "EGameLogic/Buildings/Well.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Entities/Services/LogicForEntities.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Landscape/CoordConverter.h"
#include "EGameLogic/Military/Commands/MountCommandSupport.h"
#include "EGameLogic/Military/ThiefBehavior.h"
#include "EGameLogic/Military/ThiefBehaviorProps.h"
#include "EGameLogic/Movement/MovementBehavior.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/MovingEntities/OccupationGrid.h"
#include "EGameLogic/Search/SpiralPositionIterator.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {

using namespace MountSupport;

namespace {

// The first square from the ring out to the radius around the position on
// which a unit of the size and sector kind may stand; false for none.
bool FindAsideCell(const CMovingEntity& thief, C2DVector& found) {
    const SEntityServices& services = GetEntityServices();
    if (services.Landscape == nullptr || services.OccupationGrid == nullptr) return false;
    const int32_t size = thief.GetBlockSize();
    const int32_t type = thief.GetPlayerSectorType();
    const CGridPosition centre = CCoordConverter::WorldToGridPos(thief.Position);
    // The spiral starts some rings out, so the squares right beside the thief are not tried.
    CSpiralPositionIterator spiral(services.OccupationGrid->GetBounds(), centre.X, centre.Y,
                                   CMilCommandThiefWalk::kAsideRadius, CMilCommandThiefWalk::kAsideFirstRing);
    for (CGridPosition cell = spiral.GetFirstCell(); !spiral.IsAtEnd(); cell = spiral.Next()) {
        // Squares are 100 world units apart: square (12, 7) stands for position (1200, 700).
        const C2DVector position(static_cast<float>(cell.X) * 100.0f, static_cast<float>(cell.Y) * 100.0f);
        if (services.Landscape->IsPositionBlockedForSize(position, size)) continue;
        // An unblocked square is not enough: sector 0 for this player, sector kind and size rules
        // the square out.
        if (services.Landscape->GetPlayerSectorAt(thief.PlayerID, type, cell.X, cell.Y, size) == 0) continue;
        found = position;
        return true;
    }
    return false;
}

// The well the thief visits when the game runs in the special mode that
// names its type; null otherwise.
const CWell* SpecialWell(const CBuilding& building) {
    const CGameLogic* logic = CGameLogic::Get();
    const uint32_t type = logic != nullptr ? logic->GetGameSetup().SpecialWellType : 0;
    // Type 0 means that no special well is set, so it must be ruled out before the comparison.
    if (type == 0 || building.EntityType != type) return nullptr;
    return dynamic_cast<const CWell*>(&building);
}

}  // namespace

// The command can go in any sub-state, so the cleanup does not look at SubState; ReleaseBuilding
// does nothing when no building is held.
CMilCommandThiefWalk::~CMilCommandThiefWalk() {
    if (!IsUnitInWorld()) return;
    SetCollision(*this, true);
    ReleaseBuilding();
}

CThiefBehavior* CMilCommandThiefWalk::GetThief() const {
    return GetEntity() != nullptr ? dynamic_cast<CThiefBehavior*>(GetOwner()) : nullptr;
}

int32_t CMilCommandThiefWalk::CurrentTurn() {
    const ILogicForEntities* logic = GetEntityServices().Logic;
    return logic != nullptr ? static_cast<int32_t>(logic->GetCurrentTurn()) : 0;
}

void CMilCommandThiefWalk::SerializeWayPoints(Tw::ISerializer* serializer) {
    const bool reading = serializer->IsReading();
    const uint32_t count = serializer->BeginOfCollection("WayPoints", static_cast<uint32_t>(WayPoints.size()),
                                                         Tw::SerializationFlagOptional);
    if (reading) {
        // Checked before the vector is sized, so that a damaged count cannot ask for a huge
        // allocation.
        if (count > kMaxWayPoints) {
            Tw::ThrowFormattedError("%u waypoints of a thief's walk, at most %u are allowed", count, kMaxWayPoints);
        }
        WayPoints.assign(count, C2DVector());
    }
    for (C2DVector& point : WayPoints) SerializeC2DVector(serializer, point, "Point", 0);
    serializer->EndOfCollection();
    // An index equal to the number of points is valid: with 4 points, index 4 is the state after
    // the last one was reached, while the thief steps aside. The index -1 belongs to a walk that
    // has not entered yet.
    if (reading && (EnterWayPointCount < 0 || EnterWayPointCount > static_cast<int32_t>(WayPoints.size()) ||
                    CurrentWayPointIdx < -1 || CurrentWayPointIdx > static_cast<int32_t>(WayPoints.size()))) {
        Tw::ThrowFormattedError("A thief's walk has waypoint indices outside its %u waypoints",
                                static_cast<uint32_t>(WayPoints.size()));
    }
}

// Each branch gives at least two points, one in and one out. A storehouse with two inner points
// gives door, inner 0, inner 1 and leave position with an enterCount of 3, so the work is done at
// inner 1. A castle with three treasury points gives five points and an enterCount of 2: the thief
// works at the first treasury point and passes the other two on its way out.
void CMilCommandThiefWalk::BuildWayPoints(CBuilding& building, const C2DVector& thiefPosition,
                                          std::vector<C2DVector>& points, int32_t& enterCount) {
    points.clear();
    if (const CWell* well = SpecialWell(building)) {
        // A well without a ring (radius 0) would send the thief into its
        // middle: it stays where it stands.
        const C2DVector toward = thiefPosition - building.Position;
        const float length = toward.GetLength();
        const float radius = well->GetRadius();
        // Scales the vector from the well to the thief down or up to the radius: at distance 600
        // and radius 300 the factor is 0.5 and the point lies halfway between them. The length
        // test also avoids a division by zero when the thief stands on the well's position.
        points.push_back(length > 0.0f && radius > 0.0f ? building.Position + toward * (radius / length)
                                                         : thiefPosition);
        points.push_back(thiefPosition);
        enterCount = 1;
        return;
    }
    points.push_back(building.GetDoorPosition());
    enterCount = 1;
    if (const CStoreHouse* storeHouse = CastEntityToStoreHouse(&building)) {
        for (uint32_t i = 0; i < storeHouse->GetNumberOfWayPoints(); ++i) points.push_back(storeHouse->GetWayPoint(i));
        enterCount = 3;
    } else if (const CCastle* castle = CastToCastle(&building)) {
        for (uint32_t i = 0; i < castle->GetNumberOfTreasuryWayPoints(); ++i) {
            points.push_back(castle->GetTreasuryWayPoint(i));
        }
        enterCount = 2;
    }
    points.push_back(building.GetFreeLeavePosition());
    // A building with fewer inner positions than the walk in asks for still
    // keeps its leave position for the walk out.
    if (enterCount > static_cast<int32_t>(points.size()) - 1) enterCount = static_cast<int32_t>(points.size()) - 1;
}

void CMilCommandThiefWalk::StartApproach(CEntity& building) {
    if (const CBuilding* asBuilding = building.CastToBuilding()) MoveTo(*this, asBuilding->GetEntrancePosition());
    PlayMoveTaskList();
    SubState = SubApproaching;
}

void CMilCommandThiefWalk::Start() {
    CEntity* building = GetWalkBuilding();
    if (building == nullptr || GetThief() == nullptr) {
        State = StateFinished;
        return;
    }
    if (SubState == SubNone) StartApproach(*building);
}

int32_t CMilCommandThiefWalk::Execute(int32_t budget) {
    CThiefBehavior* thief = GetThief();
    if (thief == nullptr) return Finish(0);
    // The building is asked for only during the approach. From entering on, the walk runs on its
    // stored waypoints and finishes even if GetWalkBuilding would answer null by then.
    if (SubState != SubApproaching) return ExecuteInside(*thief, budget, WorkTurn());
    CEntity* building = GetWalkBuilding();
    if (building == nullptr) {
        StopOnTheSpot(*this);
        return Finish(0);
    }
    return ApproachStep(*building, budget);
}

int32_t CMilCommandThiefWalk::ApproachStep(CEntity& building, int32_t budget) {
    const CMovingEntity* thief = GetEntity();
    const CBuilding* asBuilding = building.CastToBuilding();
    if (thief == nullptr || asBuilding == nullptr) return Finish(0);
    const C2DVector entrance = asBuilding->GetEntrancePosition();
    // The walk keeps the goal it set out for: an entrance that has moved
    // meanwhile (its square blocked) is not followed, and the walk ends off
    // it below.
    bool failed = false;
    // The goal is read back from the thief's TargetPos, which StartApproach set through MoveTo,
    // and not from the entrance computed above.
    const int32_t used = Approach(*this, thief->TargetPos, budget, failed);
    if (failed) return Finish(used);
    if (!HasArrived(*thief)) return used;
    // Stopped short of the entrance (its square is blocked): no way in.
    if (NeedsEntrance() && !IsSamePosition(thief->Position, entrance)) return Finish(used);
    // The hold is tried only on arrival, so several thieves may approach the same building and the
    // first to arrive gets it.
    if (!EnterBuilding(building)) {
        StopOnTheSpot(*this);
        return Finish(used);
    }
    return used;
}

int32_t CMilCommandThiefWalk::ExecuteInside(CThiefBehavior& thief, int32_t budget, int32_t& workTurn) {
    switch (SubState) {
        case SubEntering:
            return EnterStep(budget);
        // Work is done in a single call, and SubState moves on at once so that it cannot happen
        // twice. The turn goes through the reference into the derived command's own field, from
        // which StayStep later counts.
        case SubAtWork:
            PlayDefendTaskList();
            Work(thief);
            workTurn = CurrentTurn();
            SubState = SubStaying;
            return 0;
        case SubStaying:
            return StayStep(workTurn, budget);
        case SubLeaving:
            return LeaveStep(budget);
        case SubSteppingAside:
            return StepAsideStep(budget);
        default:
            return Finish(0);
    }
}

bool CMilCommandThiefWalk::EnterBuilding(CEntity& building) {
    CMovingEntity* thief = GetEntity();
    CBuilding* asBuilding = building.CastToBuilding();
    if (thief == nullptr || asBuilding == nullptr) return false;
    // Checks both ends of the link: the building must not be held by a thief, and this thief must
    // not hold a building already. One thief thus holds at most one building, which lets
    // ReleaseBuilding look for a single id.
    if (building.ObserverEntities.Count(ATTACHMENT_THIEF_BLOCKING_BUILDING) != 0 ||
        thief->ObservedEntities.Count(ATTACHMENT_THIEF_BLOCKING_BUILDING) != 0) {
        return false;
    }
    thief->AttachEntity(ATTACHMENT_THIEF_BLOCKING_BUILDING, building.GetID(), 0, 0);
    BuildWayPoints(*asBuilding, thief->Position, WayPoints, EnterWayPointCount);
    CurrentWayPointIdx = 0;
    // The first point exists in each case, since BuildWayPoints adds a door or a point at the well
    // before anything else.
    MoveTo(*this, WayPoints.front());
    SubState = SubEntering;
    return true;
}

int32_t CMilCommandThiefWalk::EnterStep(int32_t budget) {
    CMovingEntity* thief = GetEntity();
    const int32_t used = Advance(*this, budget, true);
    if (!HasArrived(*thief)) return used;
    // The index is raised before the test, so when the way in is done it already names the first
    // point out. With 4 points and an EnterWayPointCount of 3, arriving at point 2 sets it to 3
    // and starts the work; StayStep then heads for point 3.
    ++CurrentWayPointIdx;
    if (CurrentWayPointIdx < EnterWayPointCount) {
        MoveTo(*this, WayPoints[static_cast<size_t>(CurrentWayPointIdx)]);
    } else {
        SubState = SubAtWork;
    }
    return used;
}

int32_t CMilCommandThiefWalk::StayStep(int32_t workTurn, int32_t budget) {
    // Waiting takes the turn.
    if (CurrentTurn() <= workTurn + kStayTurns) return budget;
    // With no point left to walk to, the way out is skipped and the building goes free here,
    // because LeaveStep will not run.
    if (CurrentWayPointIdx < 0 || CurrentWayPointIdx >= static_cast<int32_t>(WayPoints.size())) {
        ReleaseBuilding();
        SubState = SubSteppingAside;
        return 0;
    }
    MoveTo(*this, WayPoints[static_cast<size_t>(CurrentWayPointIdx)]);
    PlayMoveTaskList();
    SubState = SubLeaving;
    return 0;
}

int32_t CMilCommandThiefWalk::LeaveStep(int32_t budget) {
    CMovingEntity* thief = GetEntity();
    const int32_t used = Advance(*this, budget, true);
    if (!HasArrived(*thief)) return used;
    ++CurrentWayPointIdx;
    if (CurrentWayPointIdx < static_cast<int32_t>(WayPoints.size())) {
        MoveTo(*this, WayPoints[static_cast<size_t>(CurrentWayPointIdx)]);
        return used;
    }
    // Freed only after the last point, so a second thief cannot enter while this one is still on
    // its way out.
    ReleaseBuilding();
    C2DVector aside;
    // When no free square is found no new goal is set; the thief still counts as arrived and
    // StepAsideStep ends the command on its next call.
    if (FindAsideCell(*thief, aside)) MoveTo(*this, aside);
    SubState = SubSteppingAside;
    return used;
}

int32_t CMilCommandThiefWalk::StepAsideStep(int32_t budget) {
    CMovingEntity* thief = GetEntity();
    CMovementBehaviorBase* movement = MovementOf(*this);
    const int32_t used = HasArrived(*thief) || movement == nullptr ? 0 : movement->Move(budget);
    // A failed step aside still ends the command normally: the building is already free and the
    // thief just stops where it is.
    if (thief->GetMovementState() == CMovingEntity::StateFailed) {
        StopOnTheSpot(*this);
        return Finish(used);
    }
    if (!HasArrived(*thief)) return used;
    PlayDefendTaskList();
    return Finish(used);
}

int32_t CMilCommandThiefWalk::Finish(int32_t used) {
    // Back to SubNone, the only value from which Start sets out on a new approach.
    SubState = SubNone;
    return MountSupport::Finish(*this, used);
}

void CMilCommandThiefWalk::PlayMoveTaskList() {
    if (const CThiefBehavior* thief = GetThief()) StartTaskListOnUnit(thief->GetMoveTaskList());
}

void CMilCommandThiefWalk::PlayDefendTaskList() {
    const CThiefBehavior* thief = GetThief();
    const CThiefBehaviorProps* props = thief != nullptr ? thief->GetThiefProps() : nullptr;
    if (props != nullptr) StartTaskListOnUnit(props->DefendTL);
}

void CMilCommandThiefWalk::ReleaseBuilding() {
    CMovingEntity* thief = GetEntity();
    if (thief == nullptr) return;
    // The id is taken from the thief's attachments and not from the command, so a repeated call
    // finds 0 and does nothing. LeaveStep and the destructor can therefore both call it.
    const uint32_t held = thief->GetAttachedEntityOfType(ATTACHMENT_THIEF_BLOCKING_BUILDING);
    if (held != 0) thief->DetachEntity(ATTACHMENT_THIEF_BLOCKING_BUILDING, held, false);
}

}  // namespace EGL
