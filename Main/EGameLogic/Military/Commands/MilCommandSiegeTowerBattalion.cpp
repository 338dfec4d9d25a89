/*
 * Three commands move a leader's battalion onto a siege tower, down from it again, and from its
 * platform onto a wall segment. Mount and dismount step through CommandState: the leader is placed
 * or walked first, and the next step waits until his soldiers have caught up. The way over the
 * wall creates a second leader on the segment and hands him the soldiers one by one, until the old
 * leader is empty and is deleted. The commands keep only entity ids and look the tower up again on
 * each call. They share the links between units and tower: the blocking link reserves the tower
 * for one battalion, the on-tower link marks who stands on it.
 */
#include "EGameLogic/Military/Commands/MilCommandSiegeTowerBattalion.h"

#include <cmath>
#include <vector>

#include "EGameLogic/Buildings/BuildingSupport.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/Services/AIInterface.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Events/NetEvents.h"
#include "EGameLogic/Landscape/CoordConverter.h"
#include "EGameLogic/Military/Commands/MilCommandWarMachine.h"
#include "EGameLogic/Military/Commands/MountCommandSupport.h"
#include "EGameLogic/Military/LeaderFightBehavior.h"
#include "EGameLogic/Military/MilitaryLeader.h"
#include "EGameLogic/Military/SiegeTowerBehavior.h"
#include "EGameLogic/Military/SoldierFightBehavior.h"
#include "EGameLogic/Movement/MovementBehavior.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "EGameLogic/Walls/WallEntities.h"
#include "Pathfinding/Search/GridPositionSearch.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Events/Event.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CMilCommandMountSiegeTower, EGL::CMilCommandMountSiegeTower::kClassId);
TW_REGISTER_CLASS(EGL::CMilCommandDismountSiegeTower, EGL::CMilCommandDismountSiegeTower::kClassId);
TW_REGISTER_CLASS(EGL::CMilCommandLeaveSiegeTower, EGL::CMilCommandLeaveSiegeTower::kClassId);

namespace EGL {

using namespace MountSupport;

namespace {

// The entity type of the new leader whom the leave command creates on the wall segment.
CStaticEntityTypeID g_WallLeaderOfTowerType("U_MilitaryLeader");

// Squares searched round a blocked exit for a place to get on.
constexpr int32_t kApproachSearchRings = 5;
// Half of pi, in radians. It is taken off the segment's orientation to turn the wall leader, so a
// segment at 1.5707964 gives him 0.
constexpr float kTowerQuarterTurn = 1.5707964f;
constexpr int32_t kOnTower = CSiegeTowerBehavior::kAttachmentOnTower;
// Passed with the leader's links to the tower; the soldiers' links are made with 0 instead.
constexpr uint32_t kTowerLinkEnded = CSiegeTowerBehavior::kEventTowerLinkEnded;

CSoldierFightBehavior* SoldierFightOf(CEntity& soldier) { return soldier.GetBehavior<CSoldierFightBehavior>(); }

// Tests each link before ending it, so a unit that holds one or neither can be passed. The
// dismounting leader does not come through here, because he must keep his blocking link longer
// than his soldiers.
void EndTowerLinks(CEntity& unit, uint32_t towerId) {
    for (int32_t type : {kOnTower, static_cast<int32_t>(ATTACHMENT_BATTALION_BLOCKING_SIEGETOWER)}) {
        if (unit.ObservesEntity(type, towerId)) unit.DetachEntity(type, towerId, false);
    }
}

// Without a tower or its props the height is 0, which leaves the units on the ground.
float PlatformHeightOf(const CSiegeTowerBehavior* tower) {
    const CSiegeTowerBehaviorProps* props = tower != nullptr ? tower->GetTowerProps() : nullptr;
    return props != nullptr ? props->PlatformHeight : 0.0f;
}

// A square of the map that is not blocked.
class CTowerApproachSquare final : public EPath::IGridPositionPredicate {
public:
    // Holds only a reference, so the landscape must outlive the predicate.
    explicit CTowerApproachSquare(const ILandscapeForEntities& landscape) : m_Landscape(landscape) {}
    bool Test(int32_t column, int32_t row) override {
        // A square is 100 units wide: column 3, row 5 is tested at (300, 500). The map test comes
        // first, so the blocked test is not asked about a square outside the map.
        const C2DVector position(static_cast<float>(column) * 100.0f, static_cast<float>(row) * 100.0f);
        return m_Landscape.IsInsideMap(position) && !m_Landscape.IsSquareBlocked(column, row);
    }

private:
    const ILandscapeForEntities& m_Landscape;
};

}  // namespace

namespace SiegeTowerSupport {

// Null for id 0 and for a tower that is invalid, removed, no moving entity or without the
// behavior. Callers look it up anew each time, since the tower can vanish between two calls.
CSiegeTowerBehavior* TowerOf(uint32_t towerId) {
    CEntity* tower = towerId != 0 ? CBehavior::GetEntityIfValid(towerId) : nullptr;
    if (tower == nullptr || tower->IsRemoved() || dynamic_cast<CMovingEntity*>(tower) == nullptr) return nullptr;
    return tower->GetBehavior<CSiegeTowerBehavior>();
}

// Gives the exit itself when it is free or when there is no landscape to ask, otherwise a free
// square near it. A default C2DVector means that no place was found, and callers must compare with
// it before they use the result. A hit at column 12, row 7 becomes (1200, 700).
C2DVector FindApproachPosition(const CSiegeTowerBehavior& tower) {
    const C2DVector exit = tower.GetExitPosition();
    const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    if (landscape == nullptr) return exit;
    const CGridPosition cell = CCoordConverter::WorldToGridPos(exit);
    if (landscape->IsInsideMap(exit) && !landscape->IsSquareBlocked(cell.X, cell.Y)) return exit;
    CTowerApproachSquare free(*landscape);
    int32_t column = 0;
    int32_t row = 0;
    if (!landscape->FindSquareNear(cell.X, cell.Y, kApproachSearchRings, free, column, row)) return C2DVector();
    return C2DVector(static_cast<float>(column) * 100.0f, static_cast<float>(row) * 100.0f);
}

}  // namespace SiegeTowerSupport

using SiegeTowerSupport::FindApproachPosition;
using SiegeTowerSupport::TowerOf;

// --- mount --------------------------------------------------------------------------------------

CMilCommandMountSiegeTower::CMilCommandMountSiegeTower(CBaseFightBehavior* owner, uint32_t moveTaskList,
                                                       uint32_t towerId)
    : CMilCommandPathToPos(owner, moveTaskList, C2DVector()), SiegeTowerID(static_cast<int32_t>(towerId)) {}

// Whichever way the command ends, a unit still in the world has its collision on again afterwards.
CMilCommandMountSiegeTower::~CMilCommandMountSiegeTower() {
    if (IsUnitInWorld()) SetCollision(*this, true);
}

void CMilCommandMountSiegeTower::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // The table is built on the first call and then serves every command of this class.
    // CommandState is part of it, so that a loaded battalion goes on at the step it had reached.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using C = CMilCommandMountSiegeTower;
        Tw::InitMemberDescBaseClass<C, CMilCommandPathToPos>(b.Next(), nullptr, 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, SiegeTowerID), "SiegeTowerID", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, CommandState), "CommandState", 0);
    });
    table.Serialize(serializer, this);
}

// Besides a leader and a tower this wants the tower's square to lie in a sector of the leader's
// player: sector 0 makes the command unusable. The sector is asked for with the leader's sector
// type but the tower's block size. Without a landscape that test is skipped.
bool CMilCommandMountSiegeTower::IsUsable() const {
    const CMovingEntity* leader = GetEntity();
    CSiegeTowerBehavior* behavior = TowerOf(static_cast<uint32_t>(SiegeTowerID));
    CEntity* tower = behavior != nullptr ? behavior->GetEntity() : nullptr;
    const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    if (leader == nullptr || LeaderFightOf(*this) == nullptr || tower == nullptr) return false;
    if (landscape == nullptr) return true;
    const CGridPosition cell = CCoordConverter::WorldToGridPos(tower->Position);
    return landscape->GetPlayerSectorAt(leader->PlayerID, leader->GetPlayerSectorType(), cell.X, cell.Y,
                                        tower->GetBlockSize()) != 0;
}

void CMilCommandMountSiegeTower::Start() {
    CLeaderFightBehavior* fight = LeaderFightOf(*this);
    CSiegeTowerBehavior* tower = TowerOf(static_cast<uint32_t>(SiegeTowerID));
    if (!IsUsable() || fight == nullptr || tower == nullptr) {
        State = StateFinished;
        return;
    }
    StartTaskListOnUnit(MoveTL);
    const C2DVector approach = FindApproachPosition(*tower);
    // Nowhere to get on.
    if (IsSamePosition(approach, C2DVector())) {
        State = StateFinished;
        return;
    }
    // The constructor gave the base class an empty goal, so the real one has to be in place before
    // the base class starts the walk.
    TargetPos = approach;
    CMilCommandPathToPos::Start();
    LeadFormationToward(*fight, approach);
    State = StateRunning;
    CommandState = CommandApproaching;
}

// CommandState is left alone, so the next Execute goes on with the interrupted step. This is how
// the battalion gets back to waiting beneath the tower after the crew command pushed by Execute.
void CMilCommandMountSiegeTower::Resume() {
    if (!IsUsable()) State = StateFinished;
}

void CMilCommandMountSiegeTower::StepOntoTower(CMovingEntity& leader, CLeaderFightBehavior& fight, CEntity& tower) {
    // The link comes first: from now on another battalion that arrives at the tower finds it taken
    // and gives up in Execute.
    leader.AttachEntity(ATTACHMENT_BATTALION_BLOCKING_SIEGETOWER, tower.GetID(), 0, kTowerLinkEnded);
    fight.CollapseFormation();
    fight.SendFormationToSoldiers(true);
    PutAt(*this, tower.Position);
}

// Lifts leader and soldiers to the platform and registers the battalion with the tower. The leader
// already holds the blocking link from StepOntoTower, and his on-tower link follows in the last
// step of Execute, so only the soldiers are linked here.
void CMilCommandMountSiegeTower::Board(CMovingEntity& leader, CLeaderFightBehavior& fight, CEntity& tower,
                                       CSiegeTowerBehavior& behavior) {
    const float height = PlatformHeightOf(&behavior);
    leader.HeightOffset = height;
    const uint32_t towerId = tower.GetID();
    for (CEntity* soldier : LiveSoldiers(fight)) {
        soldier->AttachEntity(ATTACHMENT_BATTALION_BLOCKING_SIEGETOWER, towerId, 0, 0);
        soldier->AttachEntity(kOnTower, towerId, 0, 0);
        soldier->HeightOffset = height;
        // The soldiers are set down where the leader stands and spread out only when the platform
        // formation is sent below.
        PutUnitAt(*soldier, leader.Position);
    }
    behavior.TakeBattalion(leader.GetID());
    if (const CSiegeTowerBehaviorProps* props = behavior.GetTowerProps()) fight.ChangeFormation(props->PlatformFormation, true);
    fight.SendFormationToSoldiers(true);
}

// The result is the part of the budget used: returning the whole budget waits for a later turn,
// while 0 leaves it for the next step. IsUsable runs first in each call and proves leader, fight
// behavior and tower present, which is why the pointers below are not tested again.
int32_t CMilCommandMountSiegeTower::Execute(int32_t budget) {
    if (!IsUsable()) return Finish(*this, 0);
    CMovingEntity* leader = GetEntity();
    CLeaderFightBehavior* fight = LeaderFightOf(*this);
    CSiegeTowerBehavior* behavior = TowerOf(static_cast<uint32_t>(SiegeTowerID));
    CEntity* tower = behavior->GetEntity();
    switch (CommandState) {
        case CommandApproaching: {
            bool failed = false;
            const int32_t used = Approach(*this, TargetPos, budget, failed);
            if (failed) return Finish(*this, used);
            // Having arrived is not enough, as the walk may have ended elsewhere: the leader must
            // also stand at the approach position.
            if (!HasArrived(*leader) || !IsSamePosition(leader->Position, TargetPos)) return used;
            // The tower lacks its crew: the battalion goes to man it, and
            // this command waits beneath.
            if (!behavior->HasEnoughWarMachineCrew()) {
                const uint32_t towerId = tower->GetID();
                // This branch is reached again on each turn of waiting. The two links show that
                // the leader is already on his way to the tower or attached to it, so the crew
                // command is not pushed twice.
                if (!leader->ObservesEntity(ATTACHMENT_LEADER_APPROACHING_WAR_MACHINE, towerId) &&
                    !leader->ObservesEntity(ATTACHMENT_LEADER_ATTACHED_TO_WAR_MACHINE, towerId)) {
                    fight->PushCommand(new CMilCommandPathToWarMachine(fight, MoveTL, towerId));
                }
                return budget;
            }
            // This battalion takes its own link only below, so a count above 0 means that somebody
            // else has the tower. The battalion then defends where it stands.
            if (tower->ObserverEntities.Count(ATTACHMENT_BATTALION_BLOCKING_SIEGETOWER) != 0) {
                fight->QueueStationaryDefendCommand();
                CommandState = CommandNone;
                return Finish(*this, used);
            }
            StepOntoTower(*leader, *fight, *tower);
            CommandState = CommandBoarding;
            return 0;
        }
        case CommandBoarding: {
            // The soldiers are measured against the place the leader had before he is moved along
            // with the tower, since that is the place they were following. A single soldier
            // farther away than kBoardingDistance holds up the whole battalion; a leader without
            // live soldiers boards at once.
            const C2DVector before = leader->Position;
            PutAt(*this, tower->Position);
            leader->SetOrientation(tower->Orientation);
            for (CEntity* soldier : LiveSoldiers(*fight)) {
                if (soldier->Position.GetDistance(before) > kBoardingDistance) return budget;
            }
            Board(*leader, *fight, *tower, *behavior);
            CommandState = CommandBoarded;
            return 0;
        }
        case CommandBoarded:
            fight->QueueStationaryDefendCommand();
            CommandState = CommandNone;
            // The leader's own on-tower link is made last, when his soldiers are linked and in the
            // platform formation.
            leader->AttachEntity(kOnTower, tower->GetID(), 0, kTowerLinkEnded);
            return Finish(*this, 0);
        // CommandNone, or a state that is not known here, ends the command.
        default:
            return Finish(*this, 0);
    }
}

// --- dismount -----------------------------------------------------------------------------------

CMilCommandDismountSiegeTower::CMilCommandDismountSiegeTower(CBaseFightBehavior* owner, uint32_t moveTaskList,
                                                             uint32_t towerId, const C2DVector& position)
    : CMilCommandPathToPos(owner, moveTaskList, C2DVector()),
      SiegeTowerID(static_cast<int32_t>(towerId)),
      DismountPos(position) {}

void CMilCommandDismountSiegeTower::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using C = CMilCommandDismountSiegeTower;
        Tw::InitMemberDescBaseClass<C, CMilCommandPathToPos>(b.Next(), nullptr, 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, SiegeTowerID), "SiegeTowerID", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, CommandState), "CommandState", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, WaitTurns), "WaitTurns", 0);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(C, DismountPos), "DismountPos", 0);
    });
    table.Serialize(serializer, this);
    // Checked only when reading. A NaN or infinite goal belongs to no grid square, and the walk
    // could never arrive there, so loading fails at once.
    if (serializer->IsReading() && (!std::isfinite(DismountPos.X) || !std::isfinite(DismountPos.Y))) {
        Tw::ThrowFormattedError("A siege tower dismount's goal is no position");
    }
}

// The tower must exist and have health left in every state, the walk away from it included. The
// sector test waits for CommandWalkingOn, because before that the leader is still being placed by
// the tower and not by a path.
bool CMilCommandDismountSiegeTower::IsUsable() const {
    const CMovingEntity* leader = GetEntity();
    CSiegeTowerBehavior* behavior = TowerOf(static_cast<uint32_t>(SiegeTowerID));
    if (leader == nullptr || LeaderFightOf(*this) == nullptr || behavior == nullptr) return false;
    CEntity* tower = behavior->GetEntity();
    if (tower == nullptr || tower->Health <= 0) return false;
    if (CommandState != CommandWalkingOn) return true;
    // Walking on: the goal must lie in the battalion's sector.
    const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    if (landscape == nullptr) return true;
    const CGridPosition own = CCoordConverter::WorldToGridPos(leader->Position);
    const CGridPosition goal = CCoordConverter::WorldToGridPos(DismountPos);
    const int32_t type = leader->GetPlayerSectorType();
    const int32_t size = leader->GetBlockSize();
    const int32_t sector = landscape->GetPlayerSectorAt(leader->PlayerID, type, own.X, own.Y, size);
    // A leader who stands in no sector (0) may still walk; otherwise both squares must share one.
    // Own sector 3 with goal sector 4 ends the command, own sector 0 with goal sector 4 does not.
    return sector == 0 || sector == landscape->GetPlayerSectorAt(leader->PlayerID, type, goal.X, goal.Y, size);
}

// Moves and turns the leader with the tower while the battalion gathers. If the tower is gone he
// stays where he is.
void CMilCommandDismountSiegeTower::KeepOnTower(CMovingEntity& leader) {
    CSiegeTowerBehavior* behavior = TowerOf(static_cast<uint32_t>(SiegeTowerID));
    CEntity* tower = behavior != nullptr ? behavior->GetEntity() : nullptr;
    if (tower == nullptr) return;
    PutAt(*this, tower->Position);
    leader.SetOrientation(tower->Orientation);
}

void CMilCommandDismountSiegeTower::Start() {
    CMovingEntity* leader = GetEntity();
    CLeaderFightBehavior* fight = LeaderFightOf(*this);
    CSiegeTowerBehavior* behavior = TowerOf(static_cast<uint32_t>(SiegeTowerID));
    if (leader == nullptr || fight == nullptr || behavior == nullptr) {
        State = StateFinished;
        return;
    }
    StartTaskListOnUnit(MoveTL);
    // A command started again in the middle only replays its task list. Going on would reset the
    // wait and pull a battalion that has already stepped down back to the tower.
    if (CommandState != CommandNone) return;
    // The tower lets its battalion go only if this leader is the one it has registered, so another
    // battalion's place is not given up.
    if (behavior->LeaderID == static_cast<int32_t>(leader->GetID())) behavior->ReleaseBattalion();
    fight->CollapseFormation();
    fight->SendFormationToSoldiers(true);
    KeepOnTower(*leader);
    State = StateRunning;
    CommandState = CommandWaiting;
    WaitTurns = kTurnsOnTower;
}

void CMilCommandDismountSiegeTower::Resume() {
    if (!IsUsable()) State = StateFinished;
}

// A soldier counts as standing within kStandingDistance of his own target position, not of the
// leader. Without live soldiers the answer is true, so an empty battalion does not wait forever.
bool CMilCommandDismountSiegeTower::AreSoldiersStanding(const CLeaderFightBehavior& fight) const {
    for (const CEntity* soldier : LiveSoldiers(fight)) {
        const auto* moving = dynamic_cast<const CMovingEntity*>(soldier);
        if (moving != nullptr && moving->Position.GetDistance(moving->TargetPos) > kStandingDistance) return false;
    }
    return true;
}

// Takes away height and on-tower links but leaves the leader his blocking link. It ends only when
// the soldiers stand on the ground, so until then no other battalion can mount.
void CMilCommandDismountSiegeTower::StepOffTower(CMovingEntity& leader, CLeaderFightBehavior& fight) {
    const uint32_t towerId = static_cast<uint32_t>(SiegeTowerID);
    leader.HeightOffset = 0.0f;
    for (CEntity* soldier : LiveSoldiers(fight)) {
        EndTowerLinks(*soldier, towerId);
        soldier->HeightOffset = 0.0f;
    }
    if (leader.ObservesEntity(kOnTower, towerId)) leader.DetachEntity(kOnTower, towerId, false);
}

int32_t CMilCommandDismountSiegeTower::Execute(int32_t budget) {
    if (!IsUsable()) return Finish(*this, 0);
    CMovingEntity* leader = GetEntity();
    CLeaderFightBehavior* fight = LeaderFightOf(*this);
    CSiegeTowerBehavior* behavior = TowerOf(static_cast<uint32_t>(SiegeTowerID));
    switch (CommandState) {
        case CommandWaiting: {
            KeepOnTower(*leader);
            // Counts calls, not time. With WaitTurns at 2 the first call leaves 1 and waits, and
            // the second leaves 0 and goes on if the soldiers stand. While they are still running
            // the counter simply drops below 0.
            --WaitTurns;
            if (WaitTurns >= 1 || !AreSoldiersStanding(*fight)) return budget;
            C2DVector approach = FindApproachPosition(*behavior);
            // No free place beside the tower: the battalion steps down where
            // the tower stands.
            if (IsSamePosition(approach, C2DVector())) approach = leader->Position;
            StepOffTower(*leader, *fight);
            fight->PrepareWalkFormation(approach, false, true);
            fight->SendFormationToSoldiers(true);
            PutAt(*this, approach);
            CommandState = CommandSteppingDown;
            return budget;
        }
        case CommandSteppingDown: {
            // The new formation was sent when the battalion stepped off, so this waits until each
            // soldier has reached his place in it.
            if (!AreSoldiersStanding(*fight)) return budget;
            const uint32_t towerId = static_cast<uint32_t>(SiegeTowerID);
            if (leader->ObservesEntity(ATTACHMENT_BATTALION_BLOCKING_SIEGETOWER, towerId)) {
                leader->DetachEntity(ATTACHMENT_BATTALION_BLOCKING_SIEGETOWER, towerId, false);
            }
            // Only now does the base class get a goal and a path; until here the leader was placed
            // directly. The new state also switches on the sector test in IsUsable.
            TargetPos = DismountPos;
            CMilCommandPathToPos::Start();
            LeadFormationToward(*fight, DismountPos);
            CommandState = CommandWalkingOn;
            return 0;
        }
        case CommandWalkingOn: {
            // Arrival is tested before the walk, so the call after the last step finishes the
            // command without using budget.
            if (IsSamePosition(leader->Position, DismountPos)) return Finish(*this, 0);
            const int32_t used = CMilCommandPathToPos::Execute(budget);
            return used;
        }
        default:
            return Finish(*this, 0);
    }
}

// --- over the wall ------------------------------------------------------------------------------

CMilCommandLeaveSiegeTower::CMilCommandLeaveSiegeTower(CBaseFightBehavior* owner, uint32_t towerId,
                                                       uint32_t segmentId)
    : SiegeTowerID(static_cast<int32_t>(towerId)), WallSegmentID(static_cast<int32_t>(segmentId)) {
    // This command does not walk and derives from CMilCommand directly, so the owner is set here
    // instead of through the path command's constructor.
    SetOwner(owner);
}

// Takes over the ids and the base class's state. The clean-up flag is not copied, as it belongs to
// the single command object.
CMilCommandLeaveSiegeTower::CMilCommandLeaveSiegeTower(const CMilCommandLeaveSiegeTower& other)
    : CMilCommand(other),
      SiegeTowerID(other.SiegeTowerID),
      WallSegmentID(other.WallSegmentID),
      SoldierID(other.SoldierID),
      LeaderOnWallID(other.LeaderOnWallID) {}

// A command that was never started has nothing to undo. One that has already cleaned up must not
// do so again, or the AI would be told twice and a second defend command queued.
CMilCommandLeaveSiegeTower::~CMilCommandLeaveSiegeTower() {
    // A leader leaving the world (emptied, or killed) keeps his soldiers as
    // they are; those gone over are not left in transfer.
    if (!m_CleanedUp && State != StateNew) CleanUp(IsUnitInWorld());
}

// With the wall leader's id stored, a loaded command carries on with the same leader, and Start
// does not create another.
void CMilCommandLeaveSiegeTower::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using C = CMilCommandLeaveSiegeTower;
        Tw::InitMemberDescBaseClass<C, CMilCommand>(b.Next(), nullptr, 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, SiegeTowerID), "SiegeTowerID", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, WallSegmentID), "WallSegmentID", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, SoldierID), "SoldierID", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, LeaderOnWallID), "LeaderOnWallID", 0);
    });
    table.Serialize(serializer, this);
}

// The wall leader counts only while he is a valid military leader and still holds the blocking
// link to this segment. Once that link is gone the result is null, and Execute and Resume end the
// command.
CLeaderFightBehavior* CMilCommandLeaveSiegeTower::GetWallLeaderFight() const {
    CEntity* wallLeader = LeaderOnWallID != 0 ? CBehavior::GetEntityIfValid(static_cast<uint32_t>(LeaderOnWallID))
                                              : nullptr;
    if (wallLeader == nullptr || dynamic_cast<CMilitaryLeader*>(wallLeader) == nullptr) return nullptr;
    if (!wallLeader->ObservesEntity(ATTACHMENT_ENTITY_BLOCKING_WALLSEGMENT, static_cast<uint32_t>(WallSegmentID))) {
        return nullptr;
    }
    return wallLeader->GetBehavior<CLeaderFightBehavior>();
}

// Start passes false because the wall leader does not exist yet; Execute and Resume pass true. The
// tower must be alive and joined to a segment, which a SegmentID other than 0 shows.
bool CMilCommandLeaveSiegeTower::IsUsable(bool withWallLeader) const {
    if (GetEntity() == nullptr || LeaderFightOf(*this) == nullptr) return false;
    CSiegeTowerBehavior* behavior = TowerOf(static_cast<uint32_t>(SiegeTowerID));
    CEntity* tower = behavior != nullptr ? behavior->GetEntity() : nullptr;
    if (tower == nullptr || tower->Health <= 0 || behavior->SegmentID == 0) return false;
    if (CBehavior::GetEntityIfValid(static_cast<uint32_t>(WallSegmentID)) == nullptr) return false;
    return !withWallLeader || GetWallLeaderFight() != nullptr;
}

void CMilCommandLeaveSiegeTower::Start() {
    if (!IsUsable(false)) {
        // Even a failed start cleans up: the soldiers return to the platform formation and get a
        // defend command, so the battalion is not left without orders.
        CleanUp();
        State = StateFinished;
        return;
    }
    // The wall leader already exists, so a repeated Start must not create a second one or mark the
    // soldiers again.
    if (LeaderOnWallID != 0) return;
    CMovingEntity* leader = GetEntity();
    CLeaderFightBehavior* fight = LeaderFightOf(*this);
    CSiegeTowerBehavior* behavior = TowerOf(static_cast<uint32_t>(SiegeTowerID));
    CEntity* tower = behavior->GetEntity();
    auto* segment = dynamic_cast<CWallBase*>(CBehavior::GetEntityIfValid(static_cast<uint32_t>(WallSegmentID)));
    if (segment == nullptr) {
        CleanUp();
        State = StateFinished;
        return;
    }
    CEntityCreator creator;
    creator.EntityType = g_WallLeaderOfTowerType;
    creator.Position = segment->Position;
    creator.Orientation = segment->Orientation - kTowerQuarterTurn;
    creator.PlayerID = leader->PlayerID;
    creator.Scale = 1.0f;
    const uint32_t wallLeaderId = BuildingSupport::CreateEntity(creator);
    CEntity* wallLeader = CBehavior::GetEntityIfValid(wallLeaderId);
    CLeaderFightBehavior* wallFight = wallLeader != nullptr ? wallLeader->GetBehavior<CLeaderFightBehavior>() : nullptr;
    if (wallFight == nullptr) {
        CleanUp();
        State = StateFinished;
        return;
    }
    // The id is kept before the links are made, because GetWallLeaderFight needs both the id and
    // the blocking link to find him.
    LeaderOnWallID = static_cast<int32_t>(wallLeaderId);
    const uint32_t segmentId = segment->GetID();
    wallLeader->AttachEntity(ATTACHMENT_ENTITY_BLOCKING_WALLSEGMENT, segmentId, 0, kEventWallLinkEnded);
    wallLeader->AttachEntity(ATTACHMENT_ENTITY_ON_WALLSEGMENT, segmentId, 0, 0);
    PutUnitAt(*wallLeader, wallFight->BuildWallFormation(segmentId));
    wallFight->SendFormationToSoldiers(true);
    leader->SetOrientation(tower->Orientation);
    const CSiegeTowerBehaviorProps* props = behavior->GetTowerProps();
    const float doorHeight = props != nullptr ? props->OpenDoorHeight : 0.0f;
    const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    for (CEntity* soldier : LiveSoldiers(*fight)) {
        const float ground =
            landscape != nullptr ? static_cast<float>(landscape->GetHeightAtPosition(soldier->Position)) : 0.0f;
        // FixedHeight is the ground under the soldier plus the height of the open door, so ground
        // 250 and door 400 give 650. CleanUp takes it back for those who stay behind.
        soldier->FixedHeight = ground + doorHeight;
        soldier->SetOrientation(leader->Orientation);
        // IsIndependent marks a soldier whose crossing is not finished. PickNextSoldier chooses
        // only among marked ones, Execute waits for the mark of the soldier under way to go, and
        // IsDone wants none left on the wall.
        if (CSoldierFightBehavior* soldierFight = SoldierFightOf(*soldier)) soldierFight->IsIndependent = true;
    }
    fight->CollapseFormation();
    if (Tw::IPostEvent* queue = GetEntityServices().CommandQueue) {
        CNetEventEntityID leaves(kFeedbackBattalionLeaves, leader->PlayerID, static_cast<int32_t>(leader->GetID()));
        queue->PostEvent(leaves);
    }
    if (IAIInterface* ai = GetEntityServices().AI) ai->OnUnitLeftSiegeTower(leader->GetID(), wallLeaderId);
    State = StateRunning;
}

void CMilCommandLeaveSiegeTower::Resume() {
    if (!IsUsable(true)) {
        CleanUp();
        State = StateFinished;
    }
}

// The old leader must be empty and nobody on the wall may still be crossing. A wall leader without
// live soldiers is not done. If he is gone altogether the answer is true, though Execute has
// already ended the command through IsUsable by then.
bool CMilCommandLeaveSiegeTower::IsDone() const {
    CLeaderFightBehavior* fight = LeaderFightOf(*this);
    if (fight == nullptr || fight->GetSoldierCount() > 0) return false;
    CLeaderFightBehavior* wallFight = GetWallLeaderFight();
    if (wallFight == nullptr) return true;
    std::vector<CEntity*> soldiers = LiveSoldiers(*wallFight);
    if (soldiers.empty()) return false;
    for (CEntity* soldier : soldiers) {
        const CSoldierFightBehavior* soldierFight = SoldierFightOf(*soldier);
        if (soldierFight != nullptr && soldierFight->IsIndependent) return false;
    }
    return true;
}

// Chooses the marked soldier with the lowest place in the formation: from places 4, none and 1 it
// takes the one at 1. Null means that nobody is left to send.
CEntity* CMilCommandLeaveSiegeTower::PickNextSoldier(CLeaderFightBehavior& fight) const {
    CEntity* best = nullptr;
    int32_t bestIndex = kNoFormationIndex;
    for (CEntity* soldier : LiveSoldiers(fight)) {
        const CSoldierFightBehavior* soldierFight = SoldierFightOf(*soldier);
        if (soldierFight == nullptr || !soldierFight->IsIndependent) continue;
        int32_t index = kNoFormationIndex;
        const CMilitaryFormation::SSlot* slot = fight.Formation.FindSlot(static_cast<int32_t>(soldier->GetID()));
        // The slot points into the formation's own array, so the distance from its start is the
        // index: the fifth slot gives 4.
        if (slot != nullptr) index = static_cast<int32_t>(slot - fight.Formation.Slots.data());
        // A soldier without a place goes last, but still goes.
        if (best == nullptr || index < bestIndex) {
            best = soldier;
            bestIndex = index;
        }
    }
    return best;
}

// If a leader is missing or the transfer is refused nothing has changed yet, and Execute tries
// again on its next call. After the transfer SoldierID names the soldier for whom Execute waits.
void CMilCommandLeaveSiegeTower::SendOver(CEntity& soldier, CLeaderFightBehavior& fight) {
    CMilitaryLeader* leader = fight.GetLeader();
    CLeaderFightBehavior* wallFight = GetWallLeaderFight();
    CEntity* wallLeader = wallFight != nullptr ? wallFight->GetEntity() : nullptr;
    if (leader == nullptr || wallLeader == nullptr) return;
    const uint32_t soldierId = soldier.GetID();
    if (!leader->TransferSoldier(soldierId, wallLeader->GetID())) return;
    SoldierID = static_cast<int32_t>(soldierId);
    // The count is read after the transfer, so 1 means that this soldier is the only one there.
    if (wallFight->GetSoldierCount() == 1) {
        // The first soldier over: the new battalion holds the wall.
        Tw::CEvent stop(CBaseFightBehavior::kEventStop);
        wallLeader->HandleEvent(stop);
        wallFight->QueueStationaryDefendCommand();
        Tw::CEvent takeControl(CBaseFightBehavior::kEventTakeControl);
        wallLeader->HandleEvent(takeControl);
    }
    // The tower links end before the soldier's own behavior takes him to the segment, so he no
    // longer counts as standing on the tower.
    EndTowerLinks(soldier, static_cast<uint32_t>(SiegeTowerID));
    if (CSoldierFightBehavior* soldierFight = SoldierFightOf(soldier)) {
        soldierFight->LeaveSiegeTower(static_cast<uint32_t>(WallSegmentID));
    }
}

// Sends one soldier at a time and uses the whole budget in each turn of the transfer. Failure is
// tested before success, so a lost wall leader, segment or tower brings the remaining soldiers
// back instead of deleting their leader.
int32_t CMilCommandLeaveSiegeTower::Execute(int32_t budget) {
    if (!IsUsable(true)) {
        CleanUp();
        State = StateFinished;
        return 0;
    }
    if (IsDone()) {
        // The emptied leader goes with the command.
        CleanUp(false);
        State = StateFinishedDeleteEntity;
        return 0;
    }
    CLeaderFightBehavior* fight = LeaderFightOf(*this);
    // The next soldier waits until the last one sent has lost his mark. If that one died on the
    // way his id is no longer valid, and the line moves on.
    if (CEntity* going = SoldierID != 0 ? CBehavior::GetEntityIfValid(static_cast<uint32_t>(SoldierID)) : nullptr) {
        const CSoldierFightBehavior* goingFight = SoldierFightOf(*going);
        if (goingFight != nullptr && goingFight->IsIndependent) return budget;
    }
    if (CEntity* next = PickNextSoldier(*fight)) SendOver(*next, *fight);
    return budget;
}

// Settles both halves of a divided battalion. Those on the wall are released from the transfer and
// reported to the AI; those still with the old leader go back to standing on the platform, unless
// withOldLeader is false.
void CMilCommandLeaveSiegeTower::CleanUp(bool withOldLeader) {
    // Set before anything else, so the destructor does not repeat the work.
    m_CleanedUp = true;
    if (CLeaderFightBehavior* wallFight = GetWallLeaderFight()) {
        std::vector<CEntity*> soldiers = LiveSoldiers(*wallFight);
        for (CEntity* soldier : soldiers) {
            if (CSoldierFightBehavior* soldierFight = SoldierFightOf(*soldier)) soldierFight->IsIndependent = false;
        }
        // A wall leader whom no soldier has reached is not reported to the AI.
        if (!soldiers.empty()) {
            TellAIMountingWall(static_cast<uint32_t>(WallSegmentID), static_cast<uint32_t>(LeaderOnWallID));
            // Those gone over hold the wall as a battalion of their own: it
            // has entered the city, whether the rest followed or not.
            if (IAIInterface* ai = GetEntityServices().AI) ai->OnUnitEnteredCity(static_cast<uint32_t>(LeaderOnWallID));
        }
    }
    CLeaderFightBehavior* fight = LeaderFightOf(*this);
    if (!withOldLeader || GetEntity() == nullptr || fight == nullptr) return;
    CSiegeTowerBehavior* behavior = TowerOf(static_cast<uint32_t>(SiegeTowerID));
    const float height = PlatformHeightOf(behavior);
    std::vector<CEntity*> soldiers = LiveSoldiers(*fight);
    for (CEntity* soldier : soldiers) {
        // Undoes what Start did to each soldier: the fixed door height goes, the platform offset
        // returns and the mark is cleared. If the tower is gone the offset is 0, which puts the
        // soldiers on the ground.
        soldier->FixedHeight = CEntity::kFixedHeightUnset;
        soldier->HeightOffset = height;
        if (CSoldierFightBehavior* soldierFight = SoldierFightOf(*soldier)) soldierFight->IsIndependent = false;
    }
    // A leader without soldiers gets neither a formation nor a defend command.
    if (soldiers.empty()) return;
    if (const CSiegeTowerBehaviorProps* props = behavior != nullptr ? behavior->GetTowerProps() : nullptr) {
        fight->ChangeFormation(props->PlatformFormation, true);
    }
    fight->SendFormationToSoldiers(true);
    fight->SendFormationToSoldiers(true);
    fight->QueueStationaryDefendCommand();
}

}  // namespace EGL
