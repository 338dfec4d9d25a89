/*
 * Runs a soldier's abduction of a victim as a small state machine. Execute performs one step of
 * CommandState per call and then picks the matching task list, so the animation follows the state
 * just reached. The usual path is approach, seize, carry, deliver; a drop leads back into the
 * carrying state with empty hands, and the soldier then walks on to the destination alone.
 * HasTarget is the shared switch: speed, task list, entity flag, arrival handling and the clean-up
 * in the destructor depend on it. The victim is held by ID and looked up anew whenever she is
 * needed.
 */
#include "EGameLogic/Military/Commands/MilCommandSoldierKidnap.h"

#include <algorithm>
#include <cmath>

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Landscape/CoordConverter.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/LogicLandscape.h"
#include "EGameLogic/Military/BaseFightBehavior.h"
#include "EGameLogic/Military/SoldierFightBehavior.h"
#include "EGameLogic/Movement/MovementBehavior.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/Props/ModelSet.h"
#include "EGameLogic/Search/SpiralPositionIterator.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/Tasks/TaskListItem.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Events/Event.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

// Ties the class to the same kClassId that GetClassIdentifier returns; the two must stay equal.
TW_REGISTER_CLASS(EGL::CMilCommandSoldierKidnap, EGL::CMilCommandSoldierKidnap::kClassId);

namespace EGL {

namespace {

// World units per grid square, used to turn a cell into a position: cell (12, 7) becomes (1200,
// 700).
constexpr float kKidnapSquare = 100.0f;
constexpr int32_t kApproachRadius = 2;
// The entity flag the soldier carries while it holds its victim.
constexpr uint32_t kKidnapCarryingFlag = CEntity::kFlagClearSlaveModel;

}  // namespace

void CMilCommandSoldierKidnapProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // The function-local static is built on the first call and then serves all instances, which
    // works because it stores member offsets and not addresses.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CMilCommandSoldierKidnapProps;
        const auto list = [&b](uint32_t offset, const char* name) {
            Tw::InitIDMemberDescriptor(b.Next(), offset, kTaskListsIDManagerKey, name, 0);
        };
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, SlaveModelID), kModelsIDManagerKey, "SlaveModelID",
                                   0);
        list(TW_MEMBER_OFFSET(P, EmptyIdleTL), "EmptyIdleTL");
        list(TW_MEMBER_OFFSET(P, EmptyMoveTL), "EmptyMoveTL");
        list(TW_MEMBER_OFFSET(P, LoadedIdleTL), "LoadedIdleTL");
        list(TW_MEMBER_OFFSET(P, LoadedMoveTL), "LoadedMoveTL");
    });
    table.Serialize(serializer, this);
}

// Takes the lock attachment at construction, before Start runs. IsVictimUsable counts the kidnap
// attachment and not this lock, so two soldiers may approach the same victim; the first to seize
// her wins, and the other finds her unusable at its next check.
CMilCommandSoldierKidnap::CMilCommandSoldierKidnap(CBaseFightBehavior* owner, uint32_t victimId,
                                                   const C2DVector& destination,
                                                   const CMilCommandSoldierKidnapProps& props)
    : TargetID(static_cast<int32_t>(victimId)), DestinationPos(destination), Properties(props) {
    m_Owner = owner;
    CMovingEntity* soldier = GetEntity();
    if (soldier != nullptr && CBehavior::GetEntityIfValid(victimId) != nullptr) {
        soldier->AttachEntity(ATTACHMENT_SOLDIER_LOCK_KIDNAPING_VICTIM, victimId, 0, 0);
    }
}

CMilCommandSoldierKidnap::~CMilCommandSoldierKidnap() {
    // A victim still carried is dropped visible where she is.
    if (HasTarget) {
        // Must come before the release, so that she is already visible and executed again when she
        // handles the release event.
        SetVictimShown(true);
        Release();
    }
    CMovingEntity* soldier = GetEntity();
    if (soldier == nullptr) return;
    SetIndependent(false);
    const auto victim = static_cast<uint32_t>(TargetID);
    // Release has already dropped the lock if she was being carried; this covers a command that
    // ends before the seizure, hence the test.
    if (soldier->ObservesEntity(ATTACHMENT_SOLDIER_LOCK_KIDNAPING_VICTIM, victim)) {
        soldier->DetachEntity(ATTACHMENT_SOLDIER_LOCK_KIDNAPING_VICTIM, victim, false);
    }
}

void CMilCommandSoldierKidnap::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using C = CMilCommandSoldierKidnap;
        // The attachments to the victim are not part of this table; it holds her ID and the
        // HasTarget flag.
        Tw::InitMemberDescBaseClass<C, CMilCommand>(b.Next(), nullptr, 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, TargetID), "TargetID", 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(C, HasTarget), "HasTarget", 0);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(C, DestinationPos), "DestinationPos", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, CommandState), "CommandState", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, InitialHealth), "InitialHealth", 0);
        Tw::InitMemberDescMemberObject<CMilCommandSoldierKidnapProps>(b.Next(), TW_MEMBER_OFFSET(C, Properties),
                                                                      "Properties", 0);
    });
    table.Serialize(serializer, this);
}

// --- what the command works with ------------------------------------------------------------------

CMovementBehaviorBase* CMilCommandSoldierKidnap::GetMovement() const {
    return m_Owner != nullptr ? m_Owner->GetMovementBehavior() : nullptr;
}

bool CMilCommandSoldierKidnap::IsAlive() const {
    const CMovingEntity* soldier = GetMovingEntity();
    return soldier != nullptr && soldier->Health > 0;
}

// Looking her up by ID on each call gives null once she is gone, where a stored pointer would
// dangle. Callers must test the result, also after sending events.
CEntity* CMilCommandSoldierKidnap::GetVictim() const {
    return CBehavior::GetEntityIfValid(static_cast<uint32_t>(TargetID));
}

void CMilCommandSoldierKidnap::SetIndependent(bool independent) const {
    // Does nothing when the owner is not a soldier's fight behaviour.
    if (auto* fight = dynamic_cast<CSoldierFightBehavior*>(m_Owner)) fight->IsIndependent = independent;
}

void CMilCommandSoldierKidnap::SetSpeed(float factor) const {
    if (CMovementBehaviorBase* movement = GetMovement()) {
        movement->SetSpeedFactor(factor);
        // A forced speed left from earlier is cleared together with setting the factor.
        movement->ForcedSpeed = 0.0f;
    }
}

void CMilCommandSoldierKidnap::GiveUp() {
    SetIndependent(false);
    CommandState = CommandGiveUp;
    State = StateFinished;
}

void CMilCommandSoldierKidnap::HeadHome() {
    // Slows the soldier just when it carries somebody. Empty-handed callers keep the present
    // factor, which is why the drop state resets it to 1 itself.
    if (HasTarget) SetSpeed(kCarrySpeedFactor);
    CommandState = CommandCarryHome;
    State = StateRunning;
}

// --- the victim and the way -----------------------------------------------------------------------

bool CMilCommandSoldierKidnap::IsVictimUsable() const {
    // Becomes false for this soldier too once it has seized her, because its own kidnap attachment
    // is counted. The test therefore belongs to the states before the seizure and not to the
    // carrying ones.
    CEntity* victim = GetVictim();
    return victim != nullptr && victim->Health >= 1 &&
           victim->ObserverEntities.Count(ATTACHMENT_SOLDIER_KIDNAP_VICTIM) == 0;
}

bool CMilCommandSoldierKidnap::IsVictimEnclosed() const {
    CEntity* victim = GetVictim();
    if (victim == nullptr) return false;
    // Blocking a wall segment or mountable building counts as enclosed unless she also stands on
    // it; somebody up on the wall is not enclosed by it.
    const auto holds = [victim](int32_t type) { return victim->ObservedEntities.Count(type) != 0; };
    return (holds(ATTACHMENT_ENTITY_BLOCKING_WALLSEGMENT) && !holds(ATTACHMENT_ENTITY_ON_WALLSEGMENT)) ||
           (holds(ATTACHMENT_ENTITY_BLOCKING_MOUNTABLE_BUILDING) && !holds(ATTACHMENT_ENTITY_ON_MOUNTABLE_BUILDING)) ||
           holds(ATTACHMENT_SETTLER_ENTERED_BUILDING) || holds(ATTACHMENT_SETTLER_BUILDING_TO_LEAVE) ||
           holds(ATTACHMENT_THIEF_BLOCKING_BUILDING);
}

int32_t CMilCommandSoldierKidnap::GetSoldierSector() const {
    const CMovingEntity* soldier = GetEntity();
    if (soldier == nullptr) return 0;
    // Sector 0 stands for no sector and is rejected by the callers. A block size of 0 is raised to
    // 1, so the query is made for at least one square.
    return soldier->GetPlayerSectorFor(soldier->PlayerID, soldier->GetPlayerSectorType(),
                                       std::max(soldier->GetBlockSize(), 1));
}

bool CMilCommandSoldierKidnap::IsVictimReachable() const {
    const CMovingEntity* soldier = GetEntity();
    const CEntity* victim = GetVictim();
    if (soldier == nullptr || victim == nullptr || !IsVictimUsable() || IsVictimEnclosed()) return false;
    // Her sector is asked with the soldier's player, sector type and block size, since the two
    // numbers can be compared only when they come from the same query settings.
    const int32_t sector = victim->GetPlayerSectorFor(soldier->PlayerID, soldier->GetPlayerSectorType(),
                                                      std::max(soldier->GetBlockSize(), 1));
    return sector != 0 && sector == GetSoldierSector();
}

bool CMilCommandSoldierKidnap::IsDestinationReachable() const {
    const CMovingEntity* soldier = GetEntity();
    const CLandscape* landscape = GetLogicLandscape();
    if (soldier == nullptr || landscape == nullptr) return false;
    const CGridPosition square = CCoordConverter::WorldToGridPos(DestinationPos);
    const uint32_t sector = landscape->GetPlayerSectorAt(static_cast<uint32_t>(soldier->PlayerID),
                                                         static_cast<uint32_t>(soldier->GetPlayerSectorType()),
                                                         square.X, square.Y, std::max(soldier->GetBlockSize(), 1));
    return sector != 0 && static_cast<int32_t>(sector) == GetSoldierSector();
}

C2DVector CMilCommandSoldierKidnap::GetDestinationPoint() const {
    const CLandscape* landscape = GetLogicLandscape();
    // An unblocked destination is used as it is; a blocked one is replaced by a nearby free
    // position. CarryHome uses the result both as the move target and for the arrival test, so the
    // two agree.
    if (landscape == nullptr || !landscape->IsPositionBlocked(DestinationPos)) return DestinationPos;
    C2DVector found = DestinationPos;
    landscape->FindNearestUnblockedPosition(found, DestinationPos, 500.0f, 1, 1.0f, 1);
    return found;
}

C2DVector CMilCommandSoldierKidnap::FindApproachPoint() const {
    const CMovingEntity* soldier = GetEntity();
    const CEntity* victim = GetVictim();
    const CLandscape* landscape = GetLogicLandscape();
    if (soldier == nullptr || victim == nullptr || landscape == nullptr) return C2DVector();
    const int32_t size = std::max(soldier->GetBlockSize(), 1);
    const int32_t sector = GetSoldierSector();
    const CGridPosition centre = CCoordConverter::WorldToGridPos(victim->Position);
    // Searches in a spiral around her square, so the first cell that passes both tests is taken
    // and the search stops. A cell must have room for the soldier's block size and lie in the
    // soldier's own sector, or the soldier could not walk there.
    CSpiralPositionIterator it(CSquareGridBounds(landscape->GetGrid().GetSide()), centre.X, centre.Y,
                               kApproachRadius + 1, 0);
    for (CGridPosition cell = it.GetFirstCell(); !it.IsAtEnd(); cell = it.Next()) {
        const C2DVector at(static_cast<float>(cell.X) * kKidnapSquare, static_cast<float>(cell.Y) * kKidnapSquare);
        if (landscape->IsPositionBlockedForSize(at, size)) continue;
        const uint32_t found = landscape->GetPlayerSectorAt(static_cast<uint32_t>(soldier->PlayerID),
                                                            static_cast<uint32_t>(soldier->GetPlayerSectorType()),
                                                            cell.X, cell.Y, size);
        if (found != 0 && static_cast<int32_t>(found) == sector) return at;
    }
    // The zero vector means that no cell was found; Approach compares against exactly this value.
    return C2DVector();
}

void CMilCommandSoldierKidnap::SetVictimShown(bool shown) const {
    CEntity* victim = GetVictim();
    if (victim == nullptr) return;
    victim->SetVisible(shown);
    // Hiding also stops her from being executed, so she does not act on her own while carried.
    // Both settings must be undone together, which is why callers go through this method.
    if (CEntityManager* entities = GetEntityManager()) entities->SetNotExecuted(victim->GetID(), !shown);
}

void CMilCommandSoldierKidnap::Seize() {
    CMovingEntity* soldier = GetEntity();
    CEntity* victim = GetVictim();
    if (soldier == nullptr || victim == nullptr) return;
    Tw::CEvent seized(kEventSeized);
    victim->HandleEvent(seized);
    // Handling the event can run other code that removes either entity, so both are looked up
    // again before the attachment is made.
    if (GetEntity() == nullptr || GetVictim() == nullptr) return;
    soldier->AttachEntity(ATTACHMENT_SOLDIER_KIDNAP_VICTIM, victim->GetID(), 0, 0);
    HasTarget = true;
    // Reference for the injury test in CarryHome: it is the health at the moment of seizure, not
    // the maximum.
    InitialHealth = soldier->Health;
}

void CMilCommandSoldierKidnap::Release() {
    CMovingEntity* soldier = GetEntity();
    const auto victimId = static_cast<uint32_t>(TargetID);
    if (soldier != nullptr) {
        // Both attachments go and HasTarget is cleared before the victim hears of it, so her
        // handler already finds her free.
        for (int32_t type : {ATTACHMENT_SOLDIER_KIDNAP_VICTIM, ATTACHMENT_SOLDIER_LOCK_KIDNAPING_VICTIM}) {
            if (soldier->ObservesEntity(type, victimId)) soldier->DetachEntity(type, victimId, false);
        }
    }
    HasTarget = false;
    if (CEntity* victim = GetVictim()) {
        Tw::CEvent released(kEventReleased);
        victim->HandleEvent(released);
    }
}

// --- the steps ---------------------------------------------------------------------------------

int32_t CMilCommandSoldierKidnap::MoveTo(const C2DVector& position, int32_t budget) {
    CMovingEntity* soldier = GetEntity();
    CMovementBehaviorBase* movement = GetMovement();
    if (soldier == nullptr || movement == nullptr) return budget;
    // A new order is given only when the target differs from the one already set; otherwise the
    // running move would be ordered afresh on each call.
    if (!soldier->TargetPos.IsNearlyEqual(position, 1e-10f)) movement->CommandMoveToPosition(position);
    return movement->Move(budget);
}

int32_t CMilCommandSoldierKidnap::Approach(int32_t budget) {
    if (!IsVictimUsable()) {
        HeadHome();
        return 0;
    }
    // An enclosed victim fails IsVictimReachable by definition, so she is told apart first: the
    // soldier waits for her instead of turning away.
    const bool enclosed = IsVictimEnclosed();
    if (!enclosed && !IsVictimReachable()) {
        HeadHome();
        return 0;
    }
    CMovingEntity* soldier = GetEntity();
    CEntity* victim = GetVictim();
    // The range test comes before the waiting branch, so an enclosed victim within 200 units is
    // seized without waiting for her to come out.
    if (m_Owner->TestRange(soldier->Position, *victim, 0.0f, kSeizeRange) == CBaseFightBehavior::kRangeInRange) {
        if (IsVictimUsable()) {
            CommandState = CommandSeize;
            State = StateRunning;
        } else {
            HeadHome();
        }
        return 0;
    }
    if (enclosed) {
        // Waits beside the building or wall the victim is in.
        MoveTo(soldier->Position, budget);
        // Reports the whole budget as used, so waiting takes up the turn.
        return budget;
    }
    const C2DVector approach = FindApproachPoint();
    if (approach.X == 0.0f && approach.Y == 0.0f) {
        GiveUp();
        return 0;
    }
    return MoveTo(approach, budget);
}

int32_t CMilCommandSoldierKidnap::CarryHome(int32_t budget) {
    // Relies on the IsAlive check in Execute; the soldier is used below without a null test.
    CMovingEntity* soldier = GetEntity();
    if (!IsDestinationReachable()) {
        if (HasTarget) {
            CommandState = CommandDrop;
            State = StateRunning;
        } else {
            GiveUp();
        }
        return budget;
    }
    // Seized at health 80, healed to 100 and hit down to 85, the soldier carries on; at 79 it
    // drops her.
    if (HasTarget && soldier->Health < InitialHealth) {
        CommandState = CommandDrop;
        return budget;
    }
    const C2DVector point = GetDestinationPoint();
    // Each axis is tested by itself: an offset of (9, 9) counts as arrived although the distance
    // is about 12.7, while (10, 0) does not.
    if (std::fabs(soldier->Position.X - point.X) < kArrivalDistance &&
        std::fabs(soldier->Position.Y - point.Y) < kArrivalDistance) {
        if (HasTarget) {
            CommandState = CommandDeliver;
            State = StateRunning;
        } else {
            GiveUp();
        }
        return 0;
    }
    const int32_t used = MoveTo(point, budget);
    // She is not executed while carried, so her position is moved along here; a drop then leaves
    // her where the soldier stands. The soldier is looked up again because the move may have
    // removed it.
    if (HasTarget && GetEntity() != nullptr) {
        if (CEntity* victim = GetVictim()) victim->SetPosition(soldier->Position);
    }
    return used;
}

int32_t CMilCommandSoldierKidnap::StepState(int32_t budget) {
    switch (CommandState) {
        case CommandApproach:
            return Approach(budget);
        case CommandSeize:
            // Checked again because this state runs in a later step than the approach, and another
            // soldier may have taken her or she may have died in between.
            if (IsVictimUsable()) {
                Seize();
                SetVictimShown(false);
            }
            HeadHome();
            return 0;
        case CommandDrop:
            SetVictimShown(true);
            Release();
            // Needed here because Release has cleared HasTarget, so HeadHome leaves the speed
            // alone and the soldier would stay at 0.75.
            SetSpeed(1.0f);
            HeadHome();
            return 0;
        case CommandCarryHome:
            return CarryHome(budget);
        case CommandDeliver:
            SetVictimShown(true);
            if (CEntity* victim = GetVictim()) victim->Delete(false);
            // With the flag cleared, the destructor skips its drop branch for a victim who has
            // been deleted.
            HasTarget = false;
            GiveUp();
            return 0;
        // Also takes CommandGiveUp, the initial value, and so ends a command that was never
        // started.
        default:
            GiveUp();
            return 0;
    }
}

void CMilCommandSoldierKidnap::ChooseTaskList() {
    CMovingEntity* soldier = GetEntity();
    if (soldier == nullptr) return;
    const bool moving = soldier->IsMoving();
    const uint32_t list = HasTarget ? (moving ? Properties.LoadedMoveTL : Properties.LoadedIdleTL)
                                    : (moving ? Properties.EmptyMoveTL : Properties.EmptyIdleTL);
    const STaskListItem* top = soldier->GetCurrentTaskListItem();
    // The list is started only if it is not already current, since restarting it on each step
    // would keep the animation at its beginning. An ID of 0 means no list is set, and the current
    // one goes on.
    if (list != 0 && (top == nullptr || top->TaskListID != list)) StartTaskListOnUnit(list);
    if (HasTarget) {
        soldier->EntityFlags |= kKidnapCarryingFlag;
    } else {
        soldier->EntityFlags &= ~kKidnapCarryingFlag;
    }
}

// --- the command -------------------------------------------------------------------------------

void CMilCommandSoldierKidnap::Start() {
    if (!IsAlive()) {
        GiveUp();
        return;
    }
    SetSpeed(1.0f);
    GetEntity()->SetSlaveModel(Properties.SlaveModelID, true);
    // Reachability includes not being enclosed, so a victim inside a building at this moment ends
    // the command at once; waiting is possible only when she enters one later.
    if (IsVictimUsable() && IsVictimReachable()) {
        CommandState = CommandApproach;
    } else {
        GiveUp();
    }
}

void CMilCommandSoldierKidnap::Resume() {
    if (!IsAlive()) {
        GiveUp();
        return;
    }
    // Another command may have changed the speed in the meantime. CommandState is left as it was,
    // so the next step continues from there.
    SetSpeed(HasTarget ? kCarrySpeedFactor : 1.0f);
}

int32_t CMilCommandSoldierKidnap::Execute(int32_t budget) {
    if (!IsAlive()) {
        GiveUp();
        return 0;
    }
    const int32_t used = StepState(budget);
    // Comes after the step, so a seizure or drop made in it shows in the task list and carrying
    // flag on the same call.
    ChooseTaskList();
    return used;
}

}  // namespace EGL
