// The fight behaviors' records: turn timer, cooldown, order queue and
// command stack.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EGameLogic/Core/TurnSource.h"
#include "EGameLogic/Events/QueuedEvents.h"
#include "EGameLogic/Fight/Cooldown.h"
#include "EGameLogic/Fight/FightTimer.h"
#include "EGameLogic/Fight/MilCommandStack.h"
#include "EGameLogic/Fight/MilEventQueue.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"
#include "TwLib/Testing/TestSupport.h"

namespace {

// A turn source whose turn the tests set by hand, so that time can jump forwards or backwards.
struct STurns final : EGL::ITurnSource {
    uint32_t GetCurrentTurn() const override { return Turn; }
    uint32_t Turn = 0;
};

TEST(FightTimer, CountsUpAndDownWithinItsDuration) {
    struct SRow {
        uint32_t turn;
        int32_t up, down;
        bool running;
    };
    // Both timers start in turn 100 for 10 turns. Turn 99 lies before the start, so the elapsed -1
    // is held at 0. Turn 110 is the first that no longer runs, and turn 150 shows the value
    // staying clamped.
    const SRow rows[] = {{99, 0, 10, true}, {100, 0, 10, true}, {104, 4, 6, true},
                         {110, 10, 0, false}, {150, 10, 0, false}};
    STurns turns;
    turns.Turn = 100;
    EGL::CTimer up, down;
    up.Set(10, 1);
    // Any direction not above 0 counts down, so 0 here and -1 further on behave alike.
    down.Set(10, 0);
    EXPECT_EQ(up.Start(turns), 100);
    down.Start(turns);
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.turn);
        turns.Turn = row.turn;
        EXPECT_EQ(up.GetValue(turns), row.up);
        EXPECT_EQ(down.GetValue(turns), row.down);
        EXPECT_EQ(up.IsRunning(turns), row.running);
        EXPECT_EQ(down.IsRunning(turns), row.running);
    }
    turns.Turn = 104;
    EXPECT_FLOAT_EQ(up.GetFraction(turns), 0.4f);
    // Set stops it again; a stopped timer reads 0 in either direction.
    down.Set(10, -1);
    // A count down that runs begins at its duration, so this 0 comes from the check for a stopped
    // timer.
    EXPECT_EQ(down.GetValue(turns), 0);
    EXPECT_FALSE(down.IsRunning(turns));
    EGL::CTimer fresh;
    EXPECT_EQ(fresh.Direction, 1);
    EXPECT_EQ(fresh.GetValue(turns), 0);
    EXPECT_FALSE(fresh.IsRunning(turns));
    // Without a duration there is no progress (not 0 / 0), in either direction.
    EXPECT_EQ(fresh.GetFraction(turns), 0.0f);
    fresh.Set(0, 0);
    // This timer does start, so the 0 below comes from the duration test in GetFraction.
    fresh.Start(turns);
    EXPECT_EQ(fresh.GetFraction(turns), 0.0f);
}

TEST(FightTimer, TheConstructionDelayRunsOnlyForAPositiveDelay) {
    STurns turns;
    turns.Turn = 50;
    EGL::CTimer timer;
    for (int32_t delay : {0, -5}) {
        EXPECT_FALSE(EGL::StartConstructionDelay(timer, delay, 1, turns));
        EXPECT_EQ(timer.StartTurn, 0);
        EXPECT_FALSE(EGL::IsConstructionDelayRunning(delay, timer, turns));
    }
    EXPECT_TRUE(EGL::StartConstructionDelay(timer, 20, 0, turns));
    EXPECT_EQ(timer.Duration, 20);
    EXPECT_EQ(timer.Direction, 0);
    // Started in turn 50 for 20 turns, the count down reads 1 in turn 69 and 0 in turn 70, where
    // the delay is over.
    turns.Turn = 69;
    EXPECT_TRUE(EGL::IsConstructionDelayRunning(20, timer, turns));
    // A timer left running from other props does not count without a delay.
    EXPECT_FALSE(EGL::IsConstructionDelayRunning(0, timer, turns));
    turns.Turn = 70;
    EXPECT_FALSE(EGL::IsConstructionDelayRunning(20, timer, turns));
}

TEST(Cooldown, EndsInsideATurnMeasuredInThousandths) {
    STurns turns;
    turns.Turn = 7;
    EGL::CCooldown cooldown;
    // The budget is what is left of the turn in thousandths: with the full 1000 nothing is used
    // yet, so the cooldown ends 250 into turn 7.
    cooldown.Start(turns, 1000, 250);
    EXPECT_EQ(cooldown.EndTurn, 7);
    EXPECT_EQ(cooldown.AdditionalThousandths, 250u);
    struct SRow {
        uint32_t turn, budget;
        int32_t remaining;
    };
    // A budget of 800 puts the present 200 into the turn and leaves 250 - 200 = 50; 750 is exactly
    // the end. Turn 6 expects -1, since the end lies in a later turn, and turns 8 and 9 are past
    // it and expect 0.
    const SRow rows[] = {{7, 1000, 250}, {7, 800, 50}, {7, 750, 0}, {7, 700, 0},
                         {7, 1200, 0},   {6, 1000, -1}, {8, 1000, 0}, {9, 0, 0}};
    for (const SRow& row : rows) {
        turns.Turn = row.turn;
        EXPECT_EQ(cooldown.GetRemaining(turns, row.budget), row.remaining) << row.turn << " " << row.budget;
    }

    struct SStart {
        uint32_t budget, thousandths;
        int32_t endTurn;
        uint32_t additional;
    };
    // A budget above a whole turn counts as used up; the arithmetic is
    // unsigned, so no budget turns the end back before the present.
    const SStart starts[] = {{400, 1500, 9, 100}, {1200, 250, 8, 250}, {0, 0, 8, 0}, {1000, 0, 7, 0}};
    // A budget of 400 means 600 are used: 600 + 1500 = 2100, two turns on from 7 and 100 into turn
    // 9. A budget of 0 has used the whole turn, so even a cooldown of 0 ends at the start of turn
    // 8.
    for (const SStart& start : starts) {
        turns.Turn = 7;
        cooldown.Start(turns, start.budget, start.thousandths);
        EXPECT_EQ(cooldown.EndTurn, start.endTurn) << start.budget << " " << start.thousandths;
        EXPECT_EQ(cooldown.AdditionalThousandths, start.additional) << start.budget << " " << start.thousandths;
    }
}

TEST(MilEventQueue, HoldsNoMoreOrdersThanASavedQueueMay) {
    // A queue the loader would refuse must not be built in play: its save
    // would never load again.
    EGL::CMilEventQueue queue;
    EGL::CQueuedEventEntityID order(EGL::QUEUED_EVENT_ATTACK, 0, 77);
    for (uint32_t i = 0; i < EGL::CMilEventQueue::kMaxStoredEvents; ++i) ASSERT_TRUE(queue.Add(order, 0));
    EXPECT_FALSE(queue.Add(order, 0));
    // An exclusive order must fail on a full queue without closing it. The size is tested before
    // the state is touched, so QueueState stays at 2, ordinary.
    EXPECT_FALSE(queue.Add(order, 2));
    EXPECT_EQ(queue.GetEvents().size(), EGL::CMilEventQueue::kMaxStoredEvents);
    EXPECT_EQ(queue.QueueState, 2);
}

TEST(MilEventQueue, StateFollowsTheStrongestOrderAndClosesAfterAnExclusiveOne) {
    struct SRow {
        int32_t before, priority, after;
        bool stored;
    };
    // Each row gives the state before, the priority, the state after and whether the order is
    // stored. Priorities 5, -1 and 7 match no rule: the order is kept but the state stays, even at
    // 0. State 4 is no known state and refuses like the closed one.
    const SRow rows[] = {
        {0, 2, 3, true}, {0, 1, 1, true}, {0, 0, 2, true}, {0, 5, 0, true},
        {2, 2, 3, true}, {2, 1, 1, true}, {2, 0, 2, true}, {2, -1, 2, true},
        {1, 2, 3, true}, {1, 1, 1, true}, {1, 0, 1, true}, {1, 7, 1, true},
        {3, 2, 3, false}, {3, 1, 3, false}, {3, 0, 3, false}, {4, 0, 4, false},
    };
    for (const SRow& row : rows) {
        EGL::CMilEventQueue queue;
        // Set directly, so the queue holds no events yet and the size checked below comes from
        // this one Add.
        queue.QueueState = row.before;
        EGL::CQueuedEventEntityID order(EGL::QUEUED_EVENT_ATTACK, 0, 77);
        EXPECT_EQ(queue.Add(order, row.priority), row.stored) << row.before << " " << row.priority;
        EXPECT_EQ(queue.QueueState, row.after) << row.before << " " << row.priority;
        EXPECT_EQ(queue.GetEvents().size(), row.stored ? 1u : 0u);
    }

    // The sequence of the edge cases: ordinary, preferred, ordinary,
    // exclusive, then closed until cleared.
    EGL::CMilEventQueue queue;
    EGL::CQueuedEventMove move(EGL::QUEUED_EVENT_MOVE, 1, EGL::C2DVector(300.0f, 400.0f), 1.5f);
    EXPECT_TRUE(queue.Add(move, 0));
    EXPECT_EQ(queue.QueueState, 2);
    EXPECT_TRUE(queue.Add(move, 1));
    EXPECT_EQ(queue.QueueState, 1);
    EXPECT_TRUE(queue.Add(move, 0));
    // An ordinary order after a preferred one is kept but does not take the state back to 2.
    EXPECT_EQ(queue.QueueState, 1);
    EXPECT_TRUE(queue.Add(move, 2));
    EXPECT_EQ(queue.QueueState, 3);
    EXPECT_FALSE(queue.Add(move, 0));
    EXPECT_FALSE(queue.Add(move, 2));
    // Four of the six orders got in; the last two met a closed queue.
    ASSERT_EQ(queue.GetEvents().size(), 4u);
    for (EGL::CQueuedEvent* stored : queue.GetEvents()) {
        EXPECT_NE(stored, &move);
        EXPECT_EQ(stored->ProcessingFlag, 2);
        // The cast succeeds only if Clone kept the derived class, and with it the position and
        // orientation.
        auto* copy = dynamic_cast<EGL::CQueuedEventMove*>(stored);
        ASSERT_NE(copy, nullptr);
        EXPECT_FLOAT_EQ(copy->Orientation, 1.5f);
        EXPECT_FLOAT_EQ(copy->Position.X, 300.0f);
    }
    EXPECT_EQ(move.ProcessingFlag, 1);
    queue.Clear();
    EXPECT_EQ(queue.QueueState, 0);
    EXPECT_TRUE(queue.GetEvents().empty());
    EXPECT_TRUE(queue.Add(move, 0));
}

// Writes the record inside one block in the given mode and answers the bytes. Finish comes before
// the text is taken, and the stream is declared before the writer so that it outlives it.
template <class T>
std::string Write(T& record, uint32_t mode) {
    Tw::CMemoryStream out;
    std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(mode, &out, false));
    writer->BeginOfBlock("Record", 1, 1, 0);
    record.Serialize(writer.get());
    writer->EndOfBlock();
    writer->Finish();
    return Tw::Testing::StreamText(out);
}

// The counterpart of Write: it opens the block with the same arguments before the record reads its
// members.
template <class T>
void Read(T& record, const std::string& bytes) {
    std::unique_ptr<Tw::ISerializationReader> reader(
        Tw::CreateSerializationReader(Tw::Testing::StreamWith(bytes).release(), true, false));
    reader->BeginOfBlock("Record", 1, 1, 0);
    record.Serialize(reader.get());
    reader->EndOfBlock();
}

TEST(FightRecords, SurviveSavingInBothForms) {
    for (uint32_t mode : {0u, 1u}) {
        SCOPED_TRACE(mode);
        EGL::CTimer timer;
        // These values and the start turn differ from the defaults 0, 1 and 0, so a member missing
        // from the table would show in timerBack.
        timer.Set(25, -1);
        timer.StartTurn = 40;
        EGL::CTimer timerBack;
        Read(timerBack, Write(timer, mode));
        EXPECT_EQ(timerBack.Duration, 25);
        EXPECT_EQ(timerBack.Direction, -1);
        EXPECT_EQ(timerBack.StartTurn, 40);

        EGL::CCooldown cooldown;
        cooldown.EndTurn = 12;
        cooldown.AdditionalThousandths = 999;
        EGL::CCooldown cooldownBack;
        Read(cooldownBack, Write(cooldown, mode));
        EXPECT_EQ(cooldownBack.EndTurn, 12);
        EXPECT_EQ(cooldownBack.AdditionalThousandths, 999u);

        EGL::CMilEventQueue queue;
        queue.Add(EGL::CQueuedEventEntityID(EGL::QUEUED_EVENT_ATTACK, 0, 5), 0);
        queue.Add(EGL::CQueuedEventMove(EGL::QUEUED_EVENT_MOVE, 0, EGL::C2DVector(10.0f, 20.0f)), 1);
        EGL::CMilEventQueue queueBack;
        // Filled and closed beforehand, so reading has to replace both this order and state 3
        // instead of adding to them.
        queueBack.Add(EGL::CQueuedEvent(EGL::QUEUED_EVENT_FIGHT), 2);
        Read(queueBack, Write(queue, mode));
        // Ordinary, then preferred, left the written queue at 1; a reset to empty after the state
        // was read would give 0 here.
        EXPECT_EQ(queueBack.QueueState, 1);
        ASSERT_EQ(queueBack.GetEvents().size(), 2u);
        auto* attack = dynamic_cast<EGL::CQueuedEventEntityID*>(queueBack.GetEvents()[0]);
        ASSERT_NE(attack, nullptr);
        EXPECT_EQ(attack->EntityID, 5);
        auto* moveBack = dynamic_cast<EGL::CQueuedEventMove*>(queueBack.GetEvents()[1]);
        ASSERT_NE(moveBack, nullptr);
        EXPECT_FLOAT_EQ(moveBack->Position.Y, 20.0f);
        // Add set the flag on the stored copy, so the 2 has to come back from the saved bytes.
        EXPECT_EQ(moveBack->ProcessingFlag, 2);
    }
}

// A command that notes its owner and its deletion.
class CNotedCommand final : public EGL::CMilCommand {
public:
    // Keeps a reference to the list, so the list has to outlive the command and its clones.
    CNotedCommand(int32_t tag, std::vector<int32_t>& deleted) : m_Tag(tag), m_Deleted(deleted) {}
    ~CNotedCommand() override { m_Deleted.push_back(m_Tag); }
    uint32_t GetClassIdentifier() const override { return 0x5EED0001u; }
    void Serialize(Tw::ISerializer*, uint32_t) override {}
    uint32_t GetSerializationVersion() const override { return 1; }
    // Only notes the pointer and leaves m_Owner null, so the base class helpers see no owner.
    void SetOwner(EGL::CBaseFightBehavior* owner) override { Owner = owner; }
    CMilCommand* Clone() const override { return new CNotedCommand(m_Tag, m_Deleted); }
    void Start() override {}
    int32_t Execute(int32_t) override { return 0; }
    void Resume() override {}
    int32_t Tag() const { return m_Tag; }
    EGL::CBaseFightBehavior* Owner = nullptr;

private:
    int32_t m_Tag;
    std::vector<int32_t>& m_Deleted;
};

TEST(MilCommandStack, PushPopMoveAndOwnership) {
    // Declared outside the block so that it still exists when the stacks' destructors delete their
    // commands.
    std::vector<int32_t> deleted;
    {
        EGL::CMilCommandStack stack, other;
        EXPECT_EQ(stack.GetTop(), nullptr);
        EXPECT_EQ(stack.GetBottom(), nullptr);
        stack.PopTop();  // an empty stack stays as it is
        auto* a = new CNotedCommand(1, deleted);
        auto* b = new CNotedCommand(2, deleted);
        auto* c = new CNotedCommand(3, deleted);
        auto* d = new CNotedCommand(4, deleted);
        stack.PushTop(a);
        stack.PushTop(b);
        other.PushTop(c);
        other.PushTop(d);

        // Must change nothing: without the check for itself the stack would lose its commands.
        stack.MoveAllFrom(stack);
        EXPECT_EQ(stack.GetCount(), 2u);
        EXPECT_EQ(stack.GetBottom(), a);
        EXPECT_EQ(stack.GetTop(), b);

        // The stack holds a, b and takes c, d above them, so the order from the bottom is a, b, c,
        // d.
        stack.MoveAllFrom(other);
        // If the other stack kept its pointers, both destructors would delete the same commands.
        EXPECT_EQ(other.GetCount(), 0u);
        EXPECT_EQ(other.GetTop(), nullptr);
        EXPECT_EQ(stack.GetCount(), 4u);
        EXPECT_EQ(stack.GetBottom(), a);
        EXPECT_EQ(stack.GetTop(), d);

        // Just an address to compare, not a real fight behavior; it is not followed, as
        // CNotedCommand only stores it.
        auto* owner = reinterpret_cast<EGL::CBaseFightBehavior*>(&deleted);
        stack.SetOwner(owner);
        for (CNotedCommand* command : {a, b, c, d}) EXPECT_EQ(command->Owner, owner);

        stack.PopTop();
        EXPECT_EQ(deleted, std::vector<int32_t>({4}));
        EXPECT_EQ(stack.GetTop(), c);
        stack.Clear();
        // Tag 4 went with the pop; c, b and a follow from the top down. The pointers a to d dangle
        // from here on, so only the tags are compared.
        EXPECT_EQ(deleted, std::vector<int32_t>({4, 3, 2, 1}));
        EXPECT_EQ(stack.GetCount(), 0u);
        // Still on the stack when the block ends, so tag 5 can only come from the destructor.
        stack.PushTop(new CNotedCommand(5, deleted));
    }
    // The destructor deletes what is left.
    EXPECT_EQ(deleted, std::vector<int32_t>({4, 3, 2, 1, 5}));
}

}  // namespace
