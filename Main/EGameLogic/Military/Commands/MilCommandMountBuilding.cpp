/*
 * Takes a battalion up onto a mountable building and down again, with two commands that are each a
 * state machine stepped by Execute. CommandState is saved and tells a restarted command where to
 * go on. The building is kept by ID and looked up again at each step, since it can be destroyed or
 * change its ID on the way. What mounting sets up, namely attachments, slots and height offsets,
 * dismounting takes back, so changes to PutUp and PutDown belong together. The soldiers are moved
 * as a group: they are gathered first, then placed at once, then sent to a formation.
 */
#include "EGameLogic/Military/Commands/MilCommandMountBuilding.h"

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LogicForEntities.h"
#include "EGameLogic/Military/Commands/MountCommandSupport.h"
#include "EGameLogic/Military/LeaderFightBehavior.h"
#include "EGameLogic/Military/MountableBehavior.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CMilCommandMountBuilding, EGL::CMilCommandMountBuilding::kClassId);
TW_REGISTER_CLASS(EGL::CMilCommandDismountBuilding, EGL::CMilCommandDismountBuilding::kClassId);

namespace EGL {

using namespace MountSupport;

namespace {

// The building of the ID while it lives, and its mountable behavior.
CEntity* LiveMountable(uint32_t id, CMountableBehavior*& mountable) {
    // The out parameter is written on each path, so a caller's old pointer becomes null once the
    // building is gone. A building without the mountable behavior counts as no building, hence a
    // non-null result guarantees a non-null mountable.
    CEntity* building = CBehavior::GetEntityIfValid(id);
    if (building != nullptr && building->IsRemoved()) building = nullptr;
    mountable = building != nullptr ? building->GetBehavior<CMountableBehavior>() : nullptr;
    return mountable != nullptr ? building : nullptr;
}

// An entity that is no CBuilding has no entrance, so its own position serves; DoorOf does the
// same.
C2DVector EntranceOf(CEntity& building) {
    const CBuilding* asBuilding = building.CastToBuilding();
    return asBuilding != nullptr ? asBuilding->GetEntrancePosition() : building.Position;
}

C2DVector DoorOf(CEntity& building) {
    const CBuilding* asBuilding = building.CastToBuilding();
    return asBuilding != nullptr ? asBuilding->GetDoorPosition() : building.Position;
}

}  // namespace

// --- mount --------------------------------------------------------------------------------------

CMilCommandMountBuilding::CMilCommandMountBuilding(CBaseFightBehavior* owner, uint32_t moveTaskList,
                                                   uint32_t buildingId)
    : MoveTL(moveTaskList), ToMountID(static_cast<int32_t>(buildingId)) {
    // ToMountID is already set by the initializer list, so the lookup inside SetOwner finds the
    // building.
    SetOwner(owner);
}

// m_Mountable is left out on purpose of the lookup: the copy gets its own pointer from GetBuilding
// instead of sharing one that may be out of date.
CMilCommandMountBuilding::CMilCommandMountBuilding(const CMilCommandMountBuilding& other)
    : CMilCommand(other), MoveTL(other.MoveTL), ToMountID(other.ToMountID), CommandState(other.CommandState) {}

CMilCommandMountBuilding::~CMilCommandMountBuilding() {
    // The command can end in whichever state, also halfway through the door, so collision is
    // switched on here rather than in the single states.
    if (IsUnitInWorld()) SetCollision(*this, true);
}

void CMilCommandMountBuilding::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using C = CMilCommandMountBuilding;
        Tw::InitMemberDescBaseClass<C, CMilCommand>(b.Next(), nullptr, 0);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(C, MoveTL), kTaskListsIDManagerKey, "MoveTL", 1);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, ToMountID), "ToMountID", 1);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, CommandState), "CommandState", 1);
    });
    table.Serialize(serializer, this);
    // The pointer is not in the table and would not match the loaded ToMountID; the next
    // GetBuilding fills it again.
    if (serializer->IsReading()) m_Mountable = nullptr;
}

void CMilCommandMountBuilding::SetOwner(CBaseFightBehavior* owner) {
    CMilCommand::SetOwner(owner);
    GetBuilding();
}

// Refreshes m_Mountable as a side effect. Code that uses m_Mountable relies on a GetBuilding
// earlier in the same call having returned non-null.
CEntity* CMilCommandMountBuilding::GetBuilding() {
    return LiveMountable(static_cast<uint32_t>(ToMountID), m_Mountable);
}

void CMilCommandMountBuilding::Start() {
    CEntity* building = GetBuilding();
    CLeaderFightBehavior* fight = LeaderFightOf(*this);
    if (building == nullptr || fight == nullptr || GetEntity() == nullptr) {
        State = StateFinished;
        return;
    }
    StartTaskListOnUnit(MoveTL);
    // A command that was already under way gets its task list back but keeps its state and route;
    // a new approach would send a leader who is already inside back to the entrance.
    if (CommandState != CommandNone) return;
    const C2DVector entrance = EntranceOf(*building);
    LeadFormationToward(*fight, entrance);
    MoveTo(*this, entrance);
    CommandState = CommandApproaching;
}

// Claims the building and starts the walk to its door. On false nothing has been attached and
// Execute finishes the command, though the building may already have changed its owner if it
// cannot be found after that.
bool CMilCommandMountBuilding::EnterBuilding() {
    CMovingEntity* leader = GetEntity();
    CEntity* building = GetBuilding();
    CLeaderFightBehavior* fight = LeaderFightOf(*this);
    if (leader == nullptr || building == nullptr || fight == nullptr || !m_Mountable->IsFreeToMount()) return false;
    if (building->PlayerID != leader->PlayerID) {
        ILogicForEntities* logic = GetEntityServices().Logic;
        // Reassigning gives back the ID under which the building goes on, or 0 if it failed.
        // ToMountID has to take that ID before GetBuilding runs, because both the building pointer
        // and m_Mountable from before may belong to the old entity.
        const uint32_t taken =
            logic != nullptr ? logic->ReassignEntityToPlayer(static_cast<uint32_t>(ToMountID), leader->PlayerID) : 0;
        if (taken == 0) return false;
        ToMountID = static_cast<int32_t>(taken);
        TellAIMountingBuilding(taken, leader->GetID());
        building = GetBuilding();
        if (building == nullptr) return false;
    }
    MoveTo(*this, DoorOf(*building));
    GatherSoldiers(*fight);
    // The leader gets this link before he goes in, the soldiers theirs only in PutUp. The dismount
    // command reads the building's ID from it when it has none of its own.
    leader->AttachEntity(ATTACHMENT_ENTITY_BLOCKING_MOUNTABLE_BUILDING, static_cast<uint32_t>(ToMountID), 0,
                         kEventBuildingLinkEnded);
    TellAIMountingBuilding(static_cast<uint32_t>(ToMountID), leader->GetID());
    return true;
}

// Needs a leader, a fight behavior and a living building, which Execute has checked before. It
// places the units without walking; the way to their places follows in CommandToPlaces.
void CMilCommandMountBuilding::PutUp() {
    CMovingEntity* leader = GetEntity();
    CLeaderFightBehavior* fight = LeaderFightOf(*this);
    const CMountableBehaviorProps* props = m_Mountable->GetMountableProps();
    const float height = props != nullptr ? props->HeightOffset : 0.0f;
    const uint32_t buildingId = static_cast<uint32_t>(ToMountID);
    leader->HeightOffset = height;
    const C2DVector door = m_Mountable->GetMountDoorPosition();
    for (CEntity* soldier : LiveSoldiers(*fight)) {
        PutUnitAt(*soldier, door);
        soldier->AttachEntity(ATTACHMENT_ENTITY_BLOCKING_MOUNTABLE_BUILDING, buildingId, kEventSoldierLeft,
                              kEventBuildingLinkEnded);
        soldier->AttachEntity(ATTACHMENT_ENTITY_ON_MOUNTABLE_BUILDING, buildingId, 0, 0);
        // Soldiers beyond the building's places stand on it without one.
        m_Mountable->TakeFreeSlot(soldier->GetID());
        soldier->HeightOffset = height;
    }
    // The leader starts from the leave position while the soldiers start from the mount door.
    PutAt(*this, m_Mountable->GetMountLeavePosition());
}

int32_t CMilCommandMountBuilding::Execute(int32_t budget) {
    CMovingEntity* leader = GetEntity();
    CLeaderFightBehavior* fight = LeaderFightOf(*this);
    // Looked up before the switch, so the states see a building lost since the last turn as null
    // and m_Mountable is current.
    CEntity* building = GetBuilding();
    if (leader == nullptr || fight == nullptr) return Finish(*this, 0);
    switch (CommandState) {
        case CommandApproaching: {
            if (building == nullptr) {
                StopOnTheSpot(*this);
                return Finish(*this, 0);
            }
            const C2DVector entrance = EntranceOf(*building);
            bool failed = false;
            const int32_t used = Approach(*this, entrance, budget, failed);
            if (failed) return Finish(*this, used);
            // Having arrived is not enough, as the movement may have ended elsewhere; the
            // battalion may enter only from the entrance itself.
            if (!HasArrived(*leader) || !IsSamePosition(leader->Position, entrance)) return used;
            if (!EnterBuilding()) return Finish(*this, used);
            CommandState = CommandHeadingForDoor;
            return used;
        }
        // The step is made before the building is tested, so a loss is noticed only once the
        // leader has reached the door.
        case CommandHeadingForDoor: {
            const int32_t used = Advance(*this, budget, true);
            if (!HasArrived(*leader)) return used;
            if (building == nullptr) return Finish(*this, used);
            MoveTo(*this, building->Position);
            CommandState = CommandInside;
            return used;
        }
        case CommandInside: {
            if (building == nullptr) return Finish(*this, 0);
            const int32_t used = Advance(*this, budget, true);
            if (HasArrived(*leader)) CommandState = CommandPuttingUp;
            return used;
        }
        case CommandPuttingUp:
            if (building == nullptr) return Finish(*this, 0);
            // PutUp would pull soldiers up from wherever they are, so it waits until they have
            // gathered; until then the whole budget is used up.
            if (!AreSoldiersGathered(*fight)) return budget;
            PutUp();
            CommandState = CommandToPlaces;
            return 0;
        case CommandToPlaces: {
            if (building == nullptr) return Finish(*this, 0);
            // Asked a second time because PutUp has just moved the soldiers; the formation is sent
            // out when they are together again.
            if (!AreSoldiersGathered(*fight)) return budget;
            // The formation has to be built before it is sent, and its centre is also the leader's
            // place.
            const C2DVector centre = fight->BuildBuildingFormation(static_cast<uint32_t>(ToMountID));
            fight->SendFormationToSoldiers(true);
            MoveTo(*this, centre);
            CommandState = CommandLeaderToPlace;
            return 0;
        }
        case CommandLeaderToPlace: {
            const int32_t used = Advance(*this, budget, true);
            if (!HasArrived(*leader)) return used;
            if (building == nullptr) return Finish(*this, used);
            leader->SetOrientation(building->Orientation);
            // Queued before Finish, so that the battalion has a command to go on with on the
            // building. The leader's link for standing on it is made only now that he is in his
            // place, while the soldiers have had theirs since PutUp.
            fight->QueueStationaryDefendCommand();
            leader->AttachEntity(ATTACHMENT_ENTITY_ON_MOUNTABLE_BUILDING, static_cast<uint32_t>(ToMountID), 0,
                                 kEventBuildingLinkEnded);
            return Finish(*this, used);
        }
        // CommandNone and unknown values from a saved game end here instead of hanging.
        default:
            return Finish(*this, 0);
    }
}

// --- dismount -----------------------------------------------------------------------------------

CMilCommandDismountBuilding::CMilCommandDismountBuilding(CBaseFightBehavior* owner, uint32_t moveTaskList,
                                                         const C2DVector& destination)
    : MoveTL(moveTaskList), DestinationPos(destination) {
    SetOwner(owner);
}

CMilCommandDismountBuilding::CMilCommandDismountBuilding(const CMilCommandDismountBuilding& other)
    : CMilCommand(other),
      MoveTL(other.MoveTL),
      ToDismountID(other.ToDismountID),
      DestinationPos(other.DestinationPos),
      CommandState(other.CommandState) {}

void CMilCommandDismountBuilding::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using C = CMilCommandDismountBuilding;
        Tw::InitMemberDescBaseClass<C, CMilCommand>(b.Next(), nullptr, 0);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(C, MoveTL), kTaskListsIDManagerKey, "MoveTL", 1);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, ToDismountID), "ToDismountID", 1);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(C, DestinationPos), "DestinationPos", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, CommandState), "CommandState", 1);
    });
    table.Serialize(serializer, this);
    if (serializer->IsReading()) m_Mountable = nullptr;
}

void CMilCommandDismountBuilding::SetOwner(CBaseFightBehavior* owner) {
    CMilCommand::SetOwner(owner);
    GetBuilding();
}

CEntity* CMilCommandDismountBuilding::GetBuilding() {
    return LiveMountable(static_cast<uint32_t>(ToDismountID), m_Mountable);
}

void CMilCommandDismountBuilding::Start() {
    CMovingEntity* leader = GetEntity();
    if (leader == nullptr) {
        State = StateFinished;
        return;
    }
    // An ID from an earlier Start or a saved game is kept; otherwise it comes from the link that
    // EnterBuilding made on the leader. Without such a link the ID stays 0, no building is found
    // and the command finishes.
    if (ToDismountID == 0) {
        ToDismountID = static_cast<int32_t>(leader->GetAttachedEntityOfType(ATTACHMENT_ENTITY_BLOCKING_MOUNTABLE_BUILDING));
    }
    if (GetBuilding() == nullptr) {
        State = StateFinished;
        return;
    }
    StartTaskListOnUnit(MoveTL);
    // As in mounting, a command already under way must not be sent back to its first state.
    if (CommandState != CommandNone) return;
    MoveTo(*this, m_Mountable->GetMountLeavePosition());
    CommandState = CommandToLeavePlace;
}

// Takes away only the blocking link; the one for standing on the building goes in PutDown. The
// leader therefore still holds the building while he looks for a place outside.
void CMilCommandDismountBuilding::DetachLeader() {
    CMovingEntity* leader = GetEntity();
    if (leader == nullptr) return;
    leader->DetachEntity(ATTACHMENT_ENTITY_BLOCKING_MOUNTABLE_BUILDING, static_cast<uint32_t>(ToDismountID), false);
}

// Undoes PutUp for soldiers and leader but leaves the leader's blocking link to DetachLeader. It
// uses the building and m_Mountable untested, so it may be called only when GetBuilding has found
// one.
void CMilCommandDismountBuilding::PutDown() {
    CMovingEntity* leader = GetEntity();
    CLeaderFightBehavior* fight = LeaderFightOf(*this);
    CEntity* building = GetBuilding();
    const uint32_t buildingId = static_cast<uint32_t>(ToDismountID);
    const C2DVector door = DoorOf(*building);
    PutAt(*this, door);
    for (CEntity* soldier : LiveSoldiers(*fight)) {
        PutUnitAt(*soldier, door);
        soldier->DetachEntity(ATTACHMENT_ENTITY_ON_MOUNTABLE_BUILDING, buildingId, false);
        soldier->DetachEntity(ATTACHMENT_ENTITY_BLOCKING_MOUNTABLE_BUILDING, buildingId, false);
        // The slot is looked up by the soldier's ID, as PutUp does not keep which one each soldier
        // took.
        m_Mountable->FreeSlot(m_Mountable->FindSlotOfEntity(soldier->GetID()));
        soldier->HeightOffset = 0.0f;
    }
    leader->DetachEntity(ATTACHMENT_ENTITY_ON_MOUNTABLE_BUILDING, buildingId, false);
    leader->HeightOffset = 0.0f;
    TellAILeftBuilding(leader->GetID(), leader->PlayerID);
}

// With the building gone there is no door and no slot to free, so the soldiers are set on the
// leader's position and only the heights are reset.
void CMilCommandDismountBuilding::PutDownWithoutBuilding() {
    CMovingEntity* leader = GetEntity();
    for (CEntity* soldier : LiveSoldiers(*LeaderFightOf(*this))) {
        PutUnitAt(*soldier, leader->Position);
        soldier->HeightOffset = 0.0f;
    }
    leader->HeightOffset = 0.0f;
}

int32_t CMilCommandDismountBuilding::Execute(int32_t budget) {
    CMovingEntity* leader = GetEntity();
    CLeaderFightBehavior* fight = LeaderFightOf(*this);
    if (leader == nullptr || fight == nullptr) {
        State = StateFinished;
        return 0;
    }
    CEntity* building = GetBuilding();
    // A building gone on the way down leaves the battalion where it is.
    if (building == nullptr && CommandState >= CommandToLeavePlace && CommandState <= CommandGathering) {
        CommandState = CommandPuttingDown;
    }
    switch (CommandState) {
        case CommandToLeavePlace: {
            const int32_t used = Advance(*this, budget, true);
            if (!HasArrived(*leader)) return used;
            MoveTo(*this, m_Mountable->GetMountDoorPosition());
            // The soldiers start gathering while the leader walks to the door, and
            // CommandGathering later waits for those who are late.
            GatherSoldiers(*fight);
            CommandState = CommandHeadingForDoor;
            return used;
        }
        case CommandHeadingForDoor: {
            const int32_t used = Advance(*this, budget, true);
            if (HasArrived(*leader)) CommandState = CommandGathering;
            return used;
        }
        case CommandGathering:
            if (!AreSoldiersGathered(*fight)) return budget;
            CommandState = CommandPuttingDown;
            return 0;
        case CommandPuttingDown:
            // With a building the leader must still find free ground outside it; without one he
            // already stands where the walk begins, so the states for leaving are passed over.
            if (building != nullptr) {
                PutDown();
                CommandState = CommandFindingPlace;
            } else {
                PutDownWithoutBuilding();
                CommandState = CommandWalkingOn;
            }
            return 0;
        case CommandFindingPlace: {
            if (building == nullptr) {
                CommandState = CommandWalkingOn;
                return 0;
            }
            CBuilding* asBuilding = building->CastToBuilding();
            const C2DVector leave = asBuilding != nullptr ? asBuilding->GetFreeLeavePosition() : building->Position;
            C2DVector cell;
            if (!FindLeaveCell(*leader, leave, DestinationPos, cell)) {
                // No free place from where the destination can be reached:
                // the battalion stays at the building's leave position.
                DetachLeader();
                // CommandWalkingOn walks to DestinationPos, so overwriting it is what keeps the
                // battalion here. The later states are skipped, which is why the leader was
                // detached already.
                DestinationPos = leave;
                CommandState = CommandWalkingOn;
                return 0;
            }
            MoveTo(*this, cell);
            CommandState = CommandStepping;
            return 0;
        }
        case CommandStepping: {
            const int32_t used = Advance(*this, budget, false);
            // The leader need not reach the cell: standing on ground that is not blocked for him
            // is enough to go on. A failed movement ends the step too, or the command would wait
            // here forever.
            if (HasArrived(*leader) || !IsBlockedForLeader(*leader, leader->Position) ||
                leader->GetMovementState() == CMovingEntity::StateFailed) {
                StopOnTheSpot(*this);
                CommandState = CommandRegrouping;
            }
            return used;
        }
        case CommandRegrouping:
            if (!AreSoldiersGathered(*fight)) return budget;
            // The link is dropped only after the soldiers have gathered by the leader. If the
            // building fell meanwhile, there is nothing left to detach from.
            if (building != nullptr) DetachLeader();
            CommandState = CommandWalkingOn;
            return 0;
        // The way on is handed to a path command of its own. The formation is prepared for the
        // destination first, then sent to the soldiers, and the path is queued before this command
        // finishes so that it can follow directly.
        case CommandWalkingOn:
            fight->PrepareWalkFormation(DestinationPos, true, true);
            fight->SendFormationToSoldiers(true);
            fight->QueuePathToPosCommand(MoveTL, DestinationPos);
            State = StateFinished;
            return 0;
        default:
            State = StateFinished;
            return 0;
    }
}

}  // namespace EGL
