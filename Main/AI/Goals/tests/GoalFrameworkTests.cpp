/*
 * Drives goals, sub-goals, batches and slots through scripted turns, then compares the statuses
 * they return and the order of calls they log. Most of the life cycle is checked by a table of
 * small scenarios run by one loop; separate tests cover tracing to the script, writing and reading
 * a chain of goals, and refusing a stored object of the wrong class. The scripted goals write to
 * one shared log, which also counts the goals still alive, so each scenario has to start from an
 * emptied log and leave no goal behind.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AI/Goals/AIHost.h"
#include "AI/Goals/Goal.h"
#include "AI/Goals/GoalBatch.h"
#include "AI/Goals/GoalSlot.h"
#include "AI/Goals/tests/ScriptedGoal.h"
#include "AI/Goals/tests/TestAIHost.h"
#include "AI/Military/tests/SerializationRoundTrip.h"
#include "Script/Lua/LuaState.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"

// Stored goals are found again through the class factory, so the scripted classes have to be
// registered before a test can write and read them.
TW_REGISTER_CLASS(EAI::Testing::CScriptedGoal, EAI::Testing::CScriptedGoal::kClassId);
TW_REGISTER_CLASS(EAI::Testing::CScriptedBatch, EAI::Testing::CScriptedBatch::kClassId);

namespace {
// A class of the factory that is no goal.
class CNotAGoal : public Tw::IObject {
public:
    // Must stay equal to the ID in the registration below, because the reading test asks the
    // factory for the class name by this number.
    uint32_t GetClassIdentifier() const override { return 0x5C41D0FF; }
};
}  // namespace
TW_REGISTER_CLASS(CNotAGoal, 0x5C41D0FF);

namespace {

using namespace EAI;
using EAI::Testing::CScriptedBatch;
using EAI::Testing::CScriptedGoal;
using EAI::Testing::SGoalLog;
using Calls = std::vector<std::string>;

// One-letter statuses keep the expected lists short. Those lists also hold plain 1 and 0 for yes
// or no answers and pending counts, so not each number in them is a status.
constexpr int32_t F = GOAL_STATUS_FAILED;
constexpr int32_t A = GOAL_STATUS_ACTIVE;
constexpr int32_t I = GOAL_STATUS_INACTIVE;
constexpr int32_t C = GOAL_STATUS_COMPLETED;

// The first status is the answer to activation, the list holds the answers to successive
// processing calls: {A, C} stays active in one turn and completes in the next. With the defaults a
// goal starts and stays active until something ends it.
std::unique_ptr<CScriptedGoal> Goal(const char* name, int32_t activate = A, std::vector<int32_t> process = {A}) {
    return std::make_unique<CScriptedGoal>(name, activate, std::move(process));
}

// A scenario owns its goals and has to end them inside Run, since the log and the live count are
// compared only after Run has returned and its locals are destroyed.
struct SCase {
    const char* Name;
    // Drives the goals and answers the statuses it saw.
    std::function<std::vector<int32_t>()> Run;
    std::vector<int32_t> Statuses;
    // A is activation, P processing and T termination, followed by the goal's name. F is the
    // parent's finishing hook with the sub-goal's status as a digit: F3:p when a sub-goal of p
    // completed, F0:p when it failed.
    Calls Log;
};

// The log is static and outlives a test, so it is drained before each one. The live count is
// checked after the test body, when its local goals and slots are already gone.
class GoalFrameworkTest : public ::testing::Test {
protected:
    void SetUp() override { SGoalLog::Take(); }
    void TearDown() override { EXPECT_EQ(SGoalLog::Get().Live, 0) << "a scripted goal was leaked"; }
};

TEST_F(GoalFrameworkTest, LifeCycleCases) {
    const std::vector<SCase> cases = {
        {"a new goal is inactive and its update runs nothing",
         [] {
             auto g = Goal("g");
             // The scenarios rely on braces here: the elements of a braced list are evaluated from
             // left to right, so the calls run in the order written. Ordinary function arguments
             // would give no such guarantee.
             return std::vector<int32_t>{g->GetGoalStatus(), g->Update(1), g->Update(2)};
         },
         {I, I, I},
         {}},
        {"an ended goal is never updated again",
         [] {
             // The A after C would show up as a second P:g if an ended goal were processed again.
             // Updates 2 and 3 just repeat C.
             auto g = Goal("g", A, {C, A});
             std::vector<int32_t> seen{g->Activate(), g->Update(1), g->Update(2), g->Update(3)};
             g->Terminate();
             return seen;
         },
         {A, C, C, C},
         {"A:g", "P:g", "T:g"}},
        {"a sub-goal completed at activation is reported without its own processing",
         [] {
             auto p = Goal("p");
             p->Activate();
             p->SetSubGoal(Goal("s", C));
             // Update(1) is spent on the ended sub-goal and logs F3:p and T:s; P:p follows only in
             // Update(2). The sub-goal's status still reads C after the sub-goal itself has been
             // removed.
             std::vector<int32_t> seen{p->GetSubGoalStatus(), p->Update(1), p->GetSubGoalStatus(),
                                       p->GetCurrentSubGoal() == nullptr ? 1 : 0, p->Update(2)};
             p->Terminate();
             return seen;
         },
         {C, A, C, 1, A},
         {"A:p", "A:s", "F3:p", "T:s", "P:p", "T:p"}},
        {"processing with a sub-goal runs after the sub-goal in the same turn",
         [] {
             auto p = Goal("p");
             p->SetGoalFlags(GOAL_FLAG_PROCESS_WITH_SUBGOAL, true);
             p->Activate();
             p->SetSubGoal(Goal("s", A, {A, C}));
             // Update(1) logs P:s, P:p. In Update(2) s completes, so F3:p and T:s fall between P:s
             // and P:p: with the flag the parent is processed even in the turn its sub-goal ends.
             std::vector<int32_t> seen{p->Update(1), p->Update(2)};
             p->Terminate();
             return seen;
         },
         {A, A},
         {"A:p", "A:s", "P:s", "P:p", "P:s", "F3:p", "T:s", "P:p", "T:p"}},
        {"processing with a sub-goal does not run once the parent failed",
         [] {
             auto p = Goal("p");
             p->SetGoalFlags(GOAL_FLAG_PROCESS_WITH_SUBGOAL, true);
             p->Activate();
             p->SetSubGoal(Goal("s", A, {F}));
             // The failure of s passes to p within the same update, which skips P:p despite the
             // flag. Update(2) then answers F without logging anything.
             std::vector<int32_t> seen{p->Update(1), p->GetCurrentSubGoal() != nullptr ? 1 : 0, p->Update(2)};
             p->Terminate();
             return seen;
         },
         // The failed sub-goal stays attached until the parent is terminated.
         {F, 1, F},
         {"A:p", "A:s", "P:s", "F0:p", "T:s", "T:p"}},
        {"a sub-goal set by the finishing hook is kept",
         [] {
             auto p = Goal("p");
             // The hook runs while the finished sub-goal is still attached, so setting s2 here
             // ends s1 and starts s2 inside the hook. The update must not clear the sub-goal
             // afterwards, or s2 would be lost. The name check limits the replacement to s1.
             p->OnFinished = [](CScriptedGoal& self) {
                 if (self.GetCurrentSubGoal() != nullptr &&
                     static_cast<CScriptedGoal*>(self.GetCurrentSubGoal())->Name == "s1") {
                     self.SetSubGoal(Goal("s2", A, {A}));
                 }
             };
             p->Activate();
             p->SetSubGoal(Goal("s1", A, {C}));
             std::vector<int32_t> seen{p->Update(1)};
             auto* current = static_cast<CScriptedGoal*>(p->GetCurrentSubGoal());
             seen.push_back(current != nullptr && current->Name == "s2" ? 1 : 0);
             seen.push_back(p->Update(2));
             p->Terminate();
             return seen;
         },
         {A, 1, A},
         {"A:p", "A:s1", "P:s1", "F3:p", "T:s1", "A:s2", "P:s2", "T:s2", "T:p"}},
        {"a replaced sub-goal is terminated before the new one starts",
         [] {
             auto p = Goal("p");
             p->Activate();
             p->SetSubGoal(Goal("s1"));
             p->SetSubGoal(Goal("s2"));
             // Setting no goal ends s2 as a replacement would, and leaves p without a sub-goal, so
             // the next update processes p itself.
             p->SetSubGoal(nullptr);
             std::vector<int32_t> seen{p->Update(1)};
             p->Terminate();
             return seen;
         },
         {A},
         {"A:p", "A:s1", "T:s1", "A:s2", "T:s2", "P:p", "T:p"}},
        {"terminating a chain ends the deepest goal first",
         [] {
             auto top = Goal("top");
             top->Activate();
             auto middle = Goal("mid");
             // Taken before the move, because the unique_ptr is empty afterwards while the goal
             // lives on under its parent.
             CScriptedGoal* mid = middle.get();
             top->SetSubGoal(std::move(middle));
             mid->SetSubGoal(Goal("low"));
             top->Terminate();
             return std::vector<int32_t>{};
         },
         {},
         {"A:top", "A:mid", "A:low", "T:low", "T:mid", "T:top"}},
        {"an empty slot: no goal is inactive, its update fails",
         [] {
             CGoalSlot slot;
             return std::vector<int32_t>{slot.SetGoal(nullptr), slot.Update(1)};
         },
         {I, F},
         {}},
        {"a slot reports a completion once, then fails and is empty",
         [] {
             CGoalSlot slot;
             // Update(1) hands out C, and from then on the slot answers F. T:g is logged once, so
             // destroying the slot does not end the goal a second time.
             std::vector<int32_t> seen{slot.SetGoal(Goal("g", A, {C})), slot.Update(1), slot.Update(2),
                                       slot.GetGoal() == nullptr ? 1 : 0, slot.Update(3)};
             return seen;
         },
         {A, C, F, 1, F},
         {"A:g", "P:g", "T:g"}},
        {"a slot's new goal ends the one before",
         [] {
             CGoalSlot slot;
             // g2 completes on activation, so SetGoal already returns its C and the following
             // update has nothing left to report but F.
             std::vector<int32_t> seen{slot.SetGoal(Goal("g1")), slot.SetGoal(Goal("g2", C)), slot.Update(1)};
             return seen;
         },
         {A, C, F},
         {"A:g1", "T:g1", "A:g2", "T:g2"}},
        {"a batch fails with its second goal and ends the third without activating it",
         [] {
             CScriptedBatch batch;
             batch.AddGoal(Goal("b1", A, {C}));
             batch.AddGoal(Goal("b2", A, {F}));
             batch.AddGoal(Goal("b3", A, {C}));
             // Activation starts b1, Update(1) completes it, and Update(2) fails with b2 while b3
             // is still waiting, hence the pending count of 1. Terminating the batch empties the
             // queue, which logs T:b3 with no A:b3 before it.
             std::vector<int32_t> seen{batch.Activate(), batch.Update(1), batch.Update(2),
                                       static_cast<int32_t>(batch.GetPendingCount()), batch.Update(3)};
             batch.Terminate();
             seen.push_back(static_cast<int32_t>(batch.GetPendingCount()));
             return seen;
         },
         {A, A, F, 1, F, 0},
         {"A:b1", "P:b1", "T:b1", "A:b2", "P:b2", "T:b2", "T:b3"}},
        {"a batch of two completes in the turn after the second ends",
         [] {
             CScriptedBatch batch;
             batch.AddGoal(Goal("b1", A, {C}));
             batch.AddGoal(Goal("b2", A, {C}));
             // b2 completes in Update(2), yet the batch still answers A; only Update(3) finds no
             // goal left and answers C.
             std::vector<int32_t> seen{batch.Activate(), batch.Update(1), batch.Update(2), batch.Update(3)};
             batch.Terminate();
             return seen;
         },
         {A, A, A, C},
         {"A:b1", "P:b1", "T:b1", "A:b2", "P:b2", "T:b2"}},
        {"a batch terminated early ends its current and pending goals",
         [] {
             CScriptedBatch batch;
             batch.AddGoal(Goal("b1"));
             batch.AddGoal(Goal("b2"));
             // Activating the batch activates its first goal at once, so b1 has an A entry, while
             // the queued b2 is only terminated.
             std::vector<int32_t> seen{batch.Activate()};
             batch.Terminate();
             return seen;
         },
         {A},
         {"A:b1", "T:b1", "T:b2"}},
        {"an empty batch completes at its first update",
         [] {
             CScriptedBatch batch;
             std::vector<int32_t> seen{batch.Activate(), batch.Update(1)};
             batch.Terminate();
             return seen;
         },
         {A, C},
         {}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Drops whatever an earlier scenario left in the log, so that one failure does not spread
        // to the next comparison.
        SGoalLog::Take();
        EXPECT_EQ(c.Run(), c.Statuses);
        EXPECT_EQ(SGoalLog::Take(), c.Log);
        EXPECT_EQ(SGoalLog::Get().Live, 0);
    }
}

using EAI::Testing::CTestHost;

TEST_F(GoalFrameworkTest, TracingReachesTheScriptAndSpreadsOnlyToLaterSubGoals) {
    CTestHost host;
    CTestHost::Calls().clear();
    // Taken from the factory, as traces carry the registered class name between spaces; the
    // expected texts below append it to each description.
    const std::string name = " " + std::string(Tw::GetClassFactory()->GetClassName(CScriptedGoal::kClassId)) + " ";
    auto parent = Goal("p");
    parent->Activate();
    parent->SetSubGoal(Goal("before"));
    // No callback defined: tracing is skipped quietly.
    parent->SetGoalFlags(GOAL_FLAG_TRACE, true);
    parent->Trace("Nobody", true);
    EXPECT_TRUE(CTestHost::Calls().empty());

    host.Listen(CGoal::kTraceCallback);
    EXPECT_FALSE(parent->GetCurrentSubGoal()->GetGoalFlags() & GOAL_FLAG_TRACE);
    // The new sub-goal takes over the flag before it is activated, which is why its OnActivate is
    // the first call expected. The two equal OnTerminate entries come from the sub-goal and then
    // the parent, which share a class name.
    parent->SetSubGoal(Goal("after", A, {C}));
    EXPECT_TRUE(parent->GetCurrentSubGoal()->GetGoalFlags() & GOAL_FLAG_TRACE);
    parent->Update(1);
    parent->Terminate();
    // "before" was set untraced, so its termination is silent.
    EXPECT_EQ(CTestHost::Calls(), (std::vector<std::string>{"1|OnActivate" + name, "1|OnSubGoalFinished(3)" + name,
                                                  "1|OnTerminate" + name, "1|OnTerminate" + name}));
    CTestHost::Calls().clear();

    // A description far longer than any fixed buffer arrives whole.
    CScriptedGoal longName("x");
    longName.SetGoalFlags(GOAL_FLAG_TRACE, true);
    const std::string label(5000, 'L');
    longName.Trace(label, true);
    ASSERT_EQ(CTestHost::Calls().size(), 1u);
    EXPECT_EQ(CTestHost::Calls()[0], "1|" + label + name);
    CTestHost::Calls().clear();

    // The owner's AI player is looked up once and kept.
    EXPECT_EQ(longName.GetCore(), host.Marker());
    EXPECT_EQ(longName.GetCore(), host.Marker());
    EXPECT_EQ(host.Lookups, (std::vector<int32_t>{1}));
}

TEST_F(GoalFrameworkTest, ChainsThreeDeepSurviveBothFormsAndLookUpTheirPlayerAgain) {
    CTestHost host;
    for (uint32_t mode : {0u, 1u}) {
        SCOPED_TRACE(mode);
        CGoalSlot slot;
        auto batch = std::make_unique<CScriptedBatch>(3);
        CScriptedBatch* top = batch.get();
        auto middle = Goal("mid", A, {A});
        CScriptedGoal* mid = middle.get();
        // The first goal added becomes the current one when the slot activates the batch, and the
        // second stays pending. Swapping them would put "queued" where mid is expected.
        top->AddGoal(std::move(middle));
        top->AddGoal(Goal("queued", A, {C}));
        slot.SetGoal(std::move(batch));
        mid->SetGoalFlags(GOAL_FLAG_PROCESS_WITH_SUBGOAL | GOAL_FLAG_TRACE, true);
        // Fails on activation, and no update follows, so mid is written with a failed sub-goal
        // still attached, a state the next update would act on.
        mid->SetSubGoal(Goal("low", F));
        EXPECT_NE(top->GetCore(), nullptr);
        // The original has looked up its player by now. Clearing the list lets the checks below
        // show that reading looks up nothing and that the copy makes its own lookup, for owner 3,
        // on first use.
        host.Lookups.clear();

        // Gives the block helpers an object with a Serialize method. It refers to the slot rather
        // than owning one, so reading fills the caller's slot.
        struct SHolder {
            CGoalSlot& Slot;
            void Serialize(Tw::ISerializer* serializer, uint32_t version) { Slot.Serialize(serializer, version); }
        } holder{slot};
        const std::string bytes = EAI::Testing::WriteInBlock(holder, mode);
        CGoalSlot copy;
        SHolder reader{copy};
        EAI::Testing::ReadFromBlock(reader, bytes);

        auto* readTop = dynamic_cast<CScriptedBatch*>(copy.GetGoal());
        ASSERT_NE(readTop, nullptr);
        EXPECT_EQ(readTop->GetOwnerID(), 3);
        EXPECT_EQ(readTop->GetGoalStatus(), A);
        EXPECT_EQ(readTop->GetSubGoalStatus(), A);
        ASSERT_EQ(readTop->GetPendingCount(), 1u);
        EXPECT_EQ(static_cast<CScriptedGoal*>(readTop->GetPending(0))->Name, "queued");
        // Reading must not activate a waiting goal; it comes back inactive, just as it was queued.
        EXPECT_EQ(readTop->GetPending(0)->GetGoalStatus(), I);
        auto* readMid = dynamic_cast<CScriptedGoal*>(readTop->GetCurrentSubGoal());
        ASSERT_NE(readMid, nullptr);
        EXPECT_EQ(readMid->Name, "mid");
        EXPECT_EQ(readMid->GetGoalFlags(), GOAL_FLAG_PROCESS_WITH_SUBGOAL | GOAL_FLAG_TRACE);
        EXPECT_EQ(readMid->GetSubGoalStatus(), F);
        auto* readLow = dynamic_cast<CScriptedGoal*>(readMid->GetCurrentSubGoal());
        ASSERT_NE(readLow, nullptr);
        EXPECT_EQ(readLow->Name, "low");
        EXPECT_EQ(readLow->GetGoalStatus(), F);
        EXPECT_EQ(readLow->GetCurrentSubGoal(), nullptr);
        EXPECT_TRUE(host.Lookups.empty());
        EXPECT_EQ(readTop->GetCore(), host.Marker());
        EXPECT_EQ(host.Lookups, (std::vector<int32_t>{3}));
        slot.Reset();
        copy.Reset();
    }
}

TEST_F(GoalFrameworkTest, ReadingRefusesObjectsThatAreNoGoals) {
    struct SHolder {
        CGoalSlot& Slot;
        void Serialize(Tw::ISerializer* serializer, uint32_t version) { Slot.Serialize(serializer, version); }
    };
    CGoalSlot written;
    written.SetGoal(Goal("g"));
    SHolder writer{written};
    const std::string text = EAI::Testing::WriteInBlock(writer, 0);
    // Ends the original goal and drops its log entries before the reading starts; the text alone
    // carries it from here.
    written.Reset();
    SGoalLog::Take();
    const std::string name = Tw::GetClassFactory()->GetClassName(CScriptedGoal::kClassId);
    const size_t at = text.find(name);
    // Form 0 has to hold the class name as readable text, otherwise the replacement below would
    // have no position to work on.
    ASSERT_NE(at, std::string::npos) << text;
    std::string forged = text;
    // The new name belongs to a registered class, so the refusal comes from the object not being a
    // goal and not from an unknown name.
    forged.replace(at, name.size(), Tw::GetClassFactory()->GetClassName(0x5C41D0FF));
    CGoalSlot slot;
    SHolder reader{slot};
    EXPECT_THROW(EAI::Testing::ReadFromBlock(reader, forged), Tw::CException);
    EXPECT_EQ(slot.GetGoal(), nullptr);
    // The unchanged text is read into the same slot, which shows that the swapped name alone
    // caused the exception and that the slot still works after it.
    EAI::Testing::ReadFromBlock(reader, text);
    EXPECT_NE(dynamic_cast<CScriptedGoal*>(slot.GetGoal()), nullptr);
}

}  // namespace
