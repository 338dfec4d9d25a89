// The task protocol and the task pool: run intervals by rate mode, unique
// names, ownership on refusal, removal and clearing with OnRemoved, the run
// order, removal from inside a run, and the saved pool.

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AI/Goals/AIHost.h"
#include "AI/Tasks/TaskPool.h"
#include "AI/Tasks/tests/SaveRoundTrip.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"

namespace EAI::TS {
namespace {

// One log shared by the whole program run, which task destructors write to as well. The order of
// its entries is what the pool tests compare, so an extra or early call shows up as a mismatch.
std::vector<std::string> g_Events;

// Three task kinds that write what happens to them into g_Events.
template <int N>
class TLoggingTask final : public CTask {
public:
    // The template argument gives each kind its own id, 0x7A5C0010 to 0x7A5C0012 for N from 0 to
    // 2. N also indexes kNames, so a fourth kind needs a fourth name.
    static constexpr uint32_t kClassId = 0x7A5C0010u + N;
    static constexpr const char* kNames[] = {"CTaskAlpha", "CTaskBeta", "CTaskGamma"};

    TLoggingTask() = default;
    explicit TLoggingTask(int32_t player, uint32_t rateMode = 0) : CTask(player, rateMode) {}
    // Logging the destructor lets a test tell when ownership really ended, apart from the moment
    // the task left the pool.
    ~TLoggingTask() override { g_Events.push_back(std::string("destroyed ") + kNames[N]); }

    uint32_t GetClassIdentifier() const override { return kClassId; }
    const char* GetName() const override { return kNames[N]; }
    void Execute(int32_t turn) override {
        g_Events.push_back(std::string(kNames[N]) + " runs at " + std::to_string(turn));
        // The callback comes after the log entry, so "runs at" precedes whatever the callback
        // causes. Calling an empty std::function would throw, hence the check.
        if (OnExecute) OnExecute();
    }
    void OnAdded() override { g_Events.push_back(std::string("added ") + kNames[N]); }
    void OnRemoved() override { g_Events.push_back(std::string("removed ") + kNames[N]); }

    // Lets a test change the pool from inside a run. It belongs to the task object, so it is
    // destroyed together with the task.
    std::function<void()> OnExecute;
};

using CAlpha = TLoggingTask<0>;
using CBeta = TLoggingTask<1>;
using CGamma = TLoggingTask<2>;

// Reading a saved pool has to create tasks of the right kind from their class ids, which needs the
// kinds registered with the class factory.
TW_REGISTER_CLASS(CAlpha, CAlpha::kClassId);
TW_REGISTER_CLASS(CBeta, CBeta::kClassId);
TW_REGISTER_CLASS(CGamma, CGamma::kClassId);

// An object of the class factory that is no task.
class CNotATask final : public Tw::IObject {
public:
    static constexpr uint32_t kClassId = 0x7A5C0020u;
    uint32_t GetClassIdentifier() const override { return kClassId; }
};
TW_REGISTER_CLASS(CNotATask, CNotATask::kClassId);

class TaskPoolTest : public ::testing::Test {
protected:
    // Tests with local tasks destroy them after their last statement, so a "destroyed" entry can
    // outlive such a test. Without this it would appear in the next test's first comparison.
    void SetUp() override { g_Events.clear(); }
    // Hands over the log and leaves it empty, so each expectation sees just what happened since
    // the previous call.
    std::vector<std::string> TakeEvents() { return std::exchange(g_Events, {}); }
};

TEST(TaskTest, IntervalsShortenByRateModeInWholeTurns) {
    struct SCase {
        uint32_t RateMode;
        int32_t Interval;
        int32_t LastRun;
        int32_t Turn;
        bool Runs;
    };
    // The rate mode divides the interval by 1, 2, 4 or 8, and the turns passed must exceed the
    // result, not merely reach it. For mode 3, 60 / 8 gives 7: turn 107 is 7 turns after 100 and
    // does not run, turn 108 is 8 turns after and does.
    const SCase cases[] = {
        {0, 60, 100, 160, false}, {0, 60, 100, 161, true},  {1, 60, 100, 130, false},
        {1, 60, 100, 131, true},  {2, 60, 100, 115, false}, {2, 60, 100, 116, true},
        {3, 60, 100, 107, false}, {3, 60, 100, 108, true},
        // Integer division rounds toward zero: -61 / 2 is -30, not -30.5.
        {1, -61, 100, 70, false}, {1, -61, 100, 71, true},
        // A stored turn from a save file cannot overflow the difference.
        {0, 60, INT_MIN, INT_MAX, true}, {0, 60, INT_MAX, INT_MIN, false},
    };
    for (const SCase& c : cases) {
        // A fresh task for each row keeps a committed run of one case out of the next.
        CAlpha task(1, c.RateMode);
        task.LastDelayTurn = c.LastRun;
        task.SetCurrentTurn(c.Turn);
        SCOPED_TRACE("mode " + std::to_string(c.RateMode) + ", interval " + std::to_string(c.Interval) + ", turn " +
                     std::to_string(c.Turn));
        // Asked without commit first: had this call moved LastDelayTurn to the current turn, the
        // committing call below would see a difference of 0 and refuse the positive intervals.
        EXPECT_EQ(task.IsTimeToRun(c.Interval, false), c.Runs);
        EXPECT_EQ(task.LastDelayTurn, c.LastRun) << "asking without commit never moves the last run";
        EXPECT_EQ(task.IsTimeToRun(c.Interval, true), c.Runs);
        EXPECT_EQ(task.LastDelayTurn, c.Runs ? c.Turn : c.LastRun);
    }
    g_Events.clear();
}

TEST(TaskTest, RateModeIsTheLowTwoBitsOfTheFlagsAndMarkRunTakesTheTurn) {
    // 7 is binary 111, and its low two bits give rate mode 3.
    CAlpha task(3, 7);
    EXPECT_EQ(task.GetRateMode(), 3u);
    // Bits above the mode must survive a change of mode: 0xF0 with mode 2 becomes 0xF2.
    task.TaskFlags = 0xF0u;
    task.SetRateMode(2);
    EXPECT_EQ(task.TaskFlags, 0xF2u);
    task.SetCurrentTurn(4242);
    task.MarkRun();
    EXPECT_EQ(task.LastDelayTurn, 4242);
    EXPECT_EQ(task.GetAIPlayer(), nullptr) << "no AI player can be found before the core installs itself as the host";
    g_Events.clear();
}

// The AI player is looked up through the AI host once, and again
// after the task was read from a save.
TEST(TaskTest, TheAIPlayerIsLookedUpOnceAndAgainAfterLoading) {
    // Static because the member functions of a local class cannot use the automatic variables of
    // the function around it. It therefore keeps its contents if the test is repeated in one
    // process, and is cleared first.
    static std::vector<int32_t> asked;
    static char player;  // stands in for an AI player; never used as one
    asked.clear();
    struct CHost final : EAI::IAIHost {
        CAIPlayer* FindAIPlayer(int32_t number) override {
            asked.push_back(number);
            return number == 5 ? reinterpret_cast<CAIPlayer*>(&player) : nullptr;
        }
        EScr::CLuaState* GetScriptState() override { return nullptr; }
    } host;
    EAI::SetAIHost(&host);
    CAlpha task(5);
    EXPECT_EQ(task.GetAIPlayer(), reinterpret_cast<CAIPlayer*>(&player));
    EXPECT_EQ(task.GetAIPlayer(), reinterpret_cast<CAIPlayer*>(&player));
    // Two calls but one entry: the second call was answered from the pointer the task had kept.
    EXPECT_EQ(asked, std::vector<int32_t>{5});
    // The same task is written and then read back into itself. The read must drop the kept
    // pointer, so the next GetAIPlayer asks the host a second time and the list grows to {5, 5}.
    auto stream =
        Testing::WritePart(Tw::SerializationModeBinary, [&task](Tw::ISerializer& s) { task.Serialize(&s, 1); });
    Testing::ReadPart(*stream, [&task](Tw::ISerializer& s) { task.Serialize(&s, 1); });
    EXPECT_EQ(task.GetAIPlayer(), reinterpret_cast<CAIPlayer*>(&player));
    EXPECT_EQ(asked, (std::vector<int32_t>{5, 5}));
    CAlpha orphan(6);
    EXPECT_EQ(orphan.GetAIPlayer(), nullptr);
    EXPECT_EQ(orphan.GetAIPlayer(), nullptr);
    EXPECT_EQ(asked, (std::vector<int32_t>{5, 5, 6, 6})) << "no player found is asked for again";
    // The host is a local object, so the global pointer has to be reset before it goes out of
    // scope.
    EAI::SetAIHost(nullptr);
    g_Events.clear();
}

TEST_F(TaskPoolTest, NamesAreUniqueAndARefusedTaskStaysWithTheCaller) {
    CTaskPool pool;
    EXPECT_TRUE(pool.AddTask(std::make_unique<CAlpha>(1)));
    std::unique_ptr<CTask> beta = std::make_unique<CBeta>(1);
    EXPECT_TRUE(pool.AddTask(std::move(beta)));
    // An empty pointer after the call shows that the pool took the task over.
    EXPECT_EQ(beta, nullptr);
    // Held as a CTask pointer on purpose. Passing a unique_ptr of the derived type would convert
    // it into a temporary, which empties the caller's pointer even when the pool refuses.
    std::unique_ptr<CTask> second = std::make_unique<CAlpha>(2);
    CTask* kept = second.get();
    EXPECT_FALSE(pool.AddTask(std::move(second)));
    ASSERT_EQ(second.get(), kept) << "the refused task is still the caller's";
    EXPECT_FALSE(pool.AddTask(nullptr));
    EXPECT_EQ(pool.GetCount(), 2u);
    EXPECT_EQ(pool.GetTask("CTaskAlpha")->PlayerID, 1);
    // Names match by case and in full; neither another spelling nor a prefix finds the task.
    EXPECT_EQ(pool.GetTask("ctaskalpha"), nullptr);
    EXPECT_EQ(pool.GetTask("CTaskAlph"), nullptr);
    EXPECT_TRUE(pool.HasTask("CTaskBeta"));
    // The refused task and the null pointer left no entry, so OnAdded is called only for a task
    // that was accepted.
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"added CTaskAlpha", "added CTaskBeta"}));
    second.reset();
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"destroyed CTaskAlpha"}));
}

TEST_F(TaskPoolTest, RemovalAndClearingRunOnRemovedBeforeTheTaskGoes) {
    {
        CTaskPool pool;
        pool.AddTask(std::make_unique<CAlpha>(1));
        pool.AddTask(std::make_unique<CBeta>(1));
        pool.AddTask(std::make_unique<CGamma>(1));
        TakeEvents();
        // An unknown name is reported by the result alone and disturbs no other task.
        EXPECT_FALSE(pool.RemoveTask("CTaskDelta"));
        EXPECT_TRUE(TakeEvents().empty());
        EXPECT_TRUE(pool.RemoveTask("CTaskBeta"));
        EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"removed CTaskBeta", "destroyed CTaskBeta"}));
        EXPECT_FALSE(pool.HasTask("CTaskBeta"));
        // Clear finishes one task before it starts the next, removal then destruction, in the
        // order they were added.
        pool.Clear();
        EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"removed CTaskAlpha", "destroyed CTaskAlpha",
                                                          "removed CTaskGamma", "destroyed CTaskGamma"}));
        EXPECT_EQ(pool.GetCount(), 0u);
        // Left in the pool on purpose: the end of the block destroys the pool, which must call
        // OnRemoved just as Clear does.
        pool.AddTask(std::make_unique<CBeta>(1));
        TakeEvents();
    }
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"removed CTaskBeta", "destroyed CTaskBeta"}));
}

TEST_F(TaskPoolTest, TasksRunInTheOrderTheyWereAddedWithTheTurn) {
    CTaskPool pool;
    // Added in an order that follows neither the names nor the class ids, so sorting by either
    // would fail the test.
    pool.AddTask(std::make_unique<CGamma>(1));
    pool.AddTask(std::make_unique<CAlpha>(1));
    pool.AddTask(std::make_unique<CBeta>(1));
    TakeEvents();
    pool.RunTasks(66);
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"CTaskGamma runs at 66", "CTaskAlpha runs at 66",
                                                      "CTaskBeta runs at 66"}));
    EXPECT_EQ(pool.GetTask("CTaskBeta")->GetCurrentTurn(), 66);
}

// A script callback raised by a running task may stop tasks of the same
// pool, the running one included, or clear it.
TEST_F(TaskPoolTest, ATaskRemovedDuringTheRunIsSkippedAndDestroyedAfterIt) {
    CTaskPool pool;
    auto alpha = std::make_unique<CAlpha>(1);
    // Alpha removes itself and Beta while it runs, then adds another Beta for player 2. The name
    // must be free again at once, or that last call would be refused.
    alpha->OnExecute = [&pool] {
        pool.RemoveTask("CTaskAlpha");
        pool.RemoveTask("CTaskBeta");
        pool.AddTask(std::make_unique<CBeta>(2));
    };
    pool.AddTask(std::move(alpha));
    pool.AddTask(std::make_unique<CBeta>(1));
    pool.AddTask(std::make_unique<CGamma>(1));
    TakeEvents();
    pool.RunTasks(5);
    // OnRemoved comes at once, but destruction waits until Gamma has run, because Alpha's own
    // callback is still executing inside the object. The old Beta is skipped, and the new one does
    // not run in the turn it was added.
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"CTaskAlpha runs at 5", "removed CTaskAlpha",
                                                      "removed CTaskBeta", "added CTaskBeta", "CTaskGamma runs at 5",
                                                      "destroyed CTaskAlpha", "destroyed CTaskBeta"}));
    ASSERT_EQ(pool.GetCount(), 2u);
    EXPECT_EQ(pool.GetTask("CTaskBeta")->PlayerID, 2);
    // The new Beta stands behind Gamma because it was added later, although the old Beta stood
    // before it.
    pool.RunTasks(6);
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"CTaskGamma runs at 6", "CTaskBeta runs at 6"}));

    // The pool now holds Gamma, Beta and this Alpha, so the clearing happens in the last task of
    // the run.
    auto clearing = std::make_unique<CAlpha>(1);
    clearing->OnExecute = [&pool] { pool.Clear(); };
    pool.AddTask(std::move(clearing));
    TakeEvents();
    pool.RunTasks(7);
    EXPECT_EQ(pool.GetCount(), 0u);
    const std::vector<std::string> events = TakeEvents();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), "destroyed CTaskAlpha") << "the running task goes last, after the run";
}

TEST_F(TaskPoolTest, APoolReadsBackItsTasksInOrderWithoutOnAdded) {
    CTaskPool pool;
    // Rate mode 2 together with the extra bit 0x100 gives the 0x102 expected after reading.
    auto beta = std::make_unique<CBeta>(4, 2);
    beta->LastDelayTurn = 1234;
    beta->TaskFlags |= 0x100u;
    pool.AddTask(std::move(beta));
    pool.AddTask(std::make_unique<CAlpha>(4, 1));
    for (uint32_t mode : Testing::kAllModes) {
        SCOPED_TRACE(mode);
        auto stream = Testing::WritePart(mode, [&pool](Tw::ISerializer& s) { pool.Serialize(&s, 1); });
        CTaskPool read;
        // A task already in the pool shows that reading replaces the contents instead of adding to
        // them.
        read.AddTask(std::make_unique<CGamma>(9));
        TakeEvents();
        Testing::ReadPart(*stream, [&read](Tw::ISerializer& s) { read.Serialize(&s, 1); });
        // Only the old task's entries appear. Tasks that come from a save were added in an earlier
        // session, so OnAdded must not run for them again.
        EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"removed CTaskGamma", "destroyed CTaskGamma"}));
        ASSERT_EQ(read.GetCount(), 2u);
        EXPECT_STREQ(read.GetTaskAt(0)->GetName(), "CTaskBeta");
        EXPECT_STREQ(read.GetTaskAt(1)->GetName(), "CTaskAlpha");
        EXPECT_EQ(read.GetTaskAt(0)->PlayerID, 4);
        EXPECT_EQ(read.GetTaskAt(0)->TaskFlags, 0x102u);
        EXPECT_EQ(read.GetTaskAt(0)->LastDelayTurn, 1234);
        EXPECT_EQ(read.GetTaskAt(1)->GetRateMode(), 1u);
    }
}

// Save files are outside input: a second task of a name is dropped, an
// empty entry is skipped, an object that is no task fails the read and
// leaves the pool as it was.
TEST_F(TaskPoolTest, ABadTaskListInASaveIsRefusedOrTrimmed) {
    // Writes the task collection by hand in the form the pool reads, so it can hold entries that a
    // pool would never accept. The pointers are only borrowed.
    const auto writeEntries = [](std::vector<Tw::IObject*> entries) {
        return Testing::WritePart(Tw::SerializationModeXml, [&entries](Tw::ISerializer& s) {
            s.BeginOfCollection("Tasks", static_cast<uint32_t>(entries.size()), 0);
            for (Tw::IObject* entry : entries) s.WriteObject(entry, "Task", 0);
            s.EndOfCollection();
        });
    };
    CAlpha first(1);
    first.LastDelayTurn = 10;
    CAlpha second(2);
    CBeta beta(1);
    CNotATask stranger;
    // Four entries leave two tasks: the null is skipped and the second Alpha is dropped. The turn
    // 10 checked below tells that the first Alpha was the one kept.
    auto trimmed = writeEntries({&first, nullptr, &second, &beta});
    CTaskPool pool;
    Testing::ReadPart(*trimmed, [&pool](Tw::ISerializer& s) { pool.Serialize(&s, 1); });
    ASSERT_EQ(pool.GetCount(), 2u);
    EXPECT_EQ(pool.GetTask("CTaskAlpha")->LastDelayTurn, 10);
    EXPECT_TRUE(pool.HasTask("CTaskBeta"));

    // The valid task stands first, so a reader that changed the pool entry by entry would already
    // have altered it when the stranger makes it fail.
    auto bad = writeEntries({&beta, &stranger});
    EXPECT_THROW(Testing::ReadPart(*bad, [&pool](Tw::ISerializer& s) { pool.Serialize(&s, 1); }), Tw::CException);
    EXPECT_EQ(pool.GetCount(), 2u);
    EXPECT_EQ(pool.GetTask("CTaskAlpha")->LastDelayTurn, 10);
    g_Events.clear();
}

}  // namespace
}  // namespace EAI::TS
