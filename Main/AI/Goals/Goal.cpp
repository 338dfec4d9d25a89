/*
 * Drives a goal through its life cycle and keeps its one sub-goal in step. Activate stores what
 * DoActivate answers; Update then either calls DoProcess or passes the turn down to the sub-goal,
 * and an ended sub-goal goes through OnSubGoalFinished, where a virtual hook decides whether this
 * goal goes on. SetSubGoal swaps sub-goals, and Terminate uses it to release the chain from below.
 * Loading fills CurrentSubGoal directly, without activating it.
 */
#include "AI/Goals/Goal.h"

#include "AI/Goals/AIHost.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EAI {

CGoal::CGoal(int32_t owner) : OwnerID(owner) {}

CGoal::~CGoal() = default;

int32_t CGoal::DoProcess(int32_t /*turn*/) { return CurrentSubGoal ? GOAL_STATUS_ACTIVE : GOAL_STATUS_COMPLETED; }

int32_t CGoal::DoSubGoalFinished(int32_t status) { return status != GOAL_STATUS_FAILED ? 1 : 0; }

void CGoal::AppendBaseDescription(std::string& text) {
    const char* name = Tw::GetClassFactory()->GetClassName(GetClassIdentifier());
    text += ' ';
    if (name != nullptr) text += name;
    text += ' ';
}

void CGoal::AppendDescription(std::string& text) { AppendBaseDescription(text); }

CAIPlayer* CGoal::GetCore() {
    // Only a player that was found is kept: after a failed lookup the next call asks the host
    // again.
    if (m_Player == nullptr) {
        IAIHost* host = GetAIHost();
        if (host != nullptr) m_Player = host->FindAIPlayer(OwnerID);
    }
    return m_Player;
}

int32_t CGoal::Activate() {
    if (GoalFlags & GOAL_FLAG_TRACE) Trace("OnActivate", true);
    GoalStatus = DoActivate();
    return GoalStatus;
}

int32_t CGoal::Update(int32_t turn) {
    if (GoalStatus != GOAL_STATUS_ACTIVE) return GoalStatus;
    if (!CurrentSubGoal) {
        GoalStatus = DoProcess(turn);
        return GoalStatus;
    }
    const int32_t status = CurrentSubGoal->Update(turn);
    // Stored before the hook runs, because a new sub-goal set there overwrites it with its own
    // activation status.
    SubGoalStatus = status;
    if (status != GOAL_STATUS_ACTIVE) GoalStatus = OnSubGoalFinished(status);
    if ((GoalFlags & GOAL_FLAG_PROCESS_WITH_SUBGOAL) && GoalStatus == GOAL_STATUS_ACTIVE) GoalStatus = DoProcess(turn);
    return GoalStatus;
}

int32_t CGoal::OnSubGoalFinished(int32_t status) {
    if (GoalFlags & GOAL_FLAG_TRACE) Trace("OnSubGoalFinished(" + std::to_string(status) + ")", false);
    // With serial 4 here, a hook that calls SetSubGoal leaves 5, so the new sub-goal stays; if it
    // is still 4, the ended one is cleared below.
    const uint32_t finished = m_SubGoalSerial;
    if (DoSubGoalFinished(status) == 0) return GOAL_STATUS_FAILED;
    // The hook may have set a new sub-goal: only the finished one goes.
    if (m_SubGoalSerial == finished) SetSubGoal(nullptr);
    return GOAL_STATUS_ACTIVE;
}

void CGoal::SetSubGoal(std::unique_ptr<CGoal> goal) {
    ++m_SubGoalSerial;
    if (CurrentSubGoal) {
        // The member is emptied first, so it is already null while the old goal terminates, and
        // the old goal is deleted before the new one activates.
        std::unique_ptr<CGoal> old = std::move(CurrentSubGoal);
        old->Terminate();
    }
    if (!goal) return;
    // Handed over before Activate, so the sub-goal's own OnActivate is traced as well.
    if (GoalFlags & GOAL_FLAG_TRACE) goal->GoalFlags |= GOAL_FLAG_TRACE;
    CurrentSubGoal = std::move(goal);
    // A sub-goal that ends during its activation is noticed at this goal's next Update, which gets
    // the final status back at once.
    SubGoalStatus = CurrentSubGoal->Activate();
}

void CGoal::Terminate() {
    SetSubGoal(nullptr);
    DoTerminate();
    if (GoalFlags & GOAL_FLAG_TRACE) Trace("OnTerminate", true);
}

void CGoal::Trace(const std::string& label, bool useVirtualDescription) {
    std::string text = label;
    if (useVirtualDescription) {
        AppendDescription(text);
    } else {
        AppendBaseDescription(text);
    }
    CallScriptIfDefined(kTraceCallback, OwnerID, text);
}

void CGoal::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CGoal, OwnerID), "OwnerID", 1);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CGoal, GoalStatus), "GoalStatus", 1);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CGoal, SubGoalStatus), "SubGoalStatus", 1);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CGoal, GoalFlags), "GoalFlags", 1);
    });
    table.Serialize(serializer, this);
    if (serializer->IsReading()) {
        CurrentSubGoal = ReadGoalObject(serializer, "CurrentSubGoal", 1);
        // OwnerID was just read, so a cached player could belong to another owner. The serial is
        // compared only within one OnSubGoalFinished call and needs no saving.
        m_Player = nullptr;
    } else {
        serializer->WriteObject(CurrentSubGoal.get(), "CurrentSubGoal", 1);
    }
}

std::unique_ptr<CGoal> ReadGoalObject(Tw::ISerializer* serializer, const char* name, uint32_t flags) {
    // Any goal class may be stored here: the class is checked to be a goal
    // before the object reads anything.
    uint32_t classId = 0;
    const uint32_t version = serializer->BeginOfClassFactoryBlock(name, classId, 0, flags);
    std::unique_ptr<CGoal> goal;
    if (classId != 0) {
        // The base pointer owns the object until the cast has succeeded, so an exception on the
        // way frees it.
        std::unique_ptr<Tw::IObject> object(Tw::GetClassFactory()->CreateObject(classId));
        if (!object) Tw::ThrowFormattedError("Class ID 0x%08x is not registered in the class factory!", classId);
        auto* typed = dynamic_cast<CGoal*>(object.get());
        if (typed == nullptr) Tw::ThrowFormattedError("The object \"%s\" of class 0x%08x is no goal", name, classId);
        object.release();
        goal.reset(typed);
        goal->Serialize(serializer, version);
    }
    serializer->EndOfClassFactoryBlock();
    return goal;
}

}  // namespace EAI
