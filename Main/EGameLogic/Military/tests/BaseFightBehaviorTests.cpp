// The fight behavior base: its command loop, its orders queue, its events
// and queries, and saving its commands.

#include <map>

#include "EGameLogic/Military/tests/FightTestWorld.h"

// The save test near the end of the fight behavior tests reads commands back from text and casts
// them to CTestCommand, so the class has to be known under its class id by then.
TW_REGISTER_CLASS(FightTest::CTestCommand, FightTest::CTestCommand::kClassId);

namespace FightTest {

// Drives one command through a whole life with HandleStateFight. The log keeps the exact sequence
// of notices, so a step that is added, dropped or moved in the loop shows up here first. The
// answer is -1 once the budget is used up, otherwise the time used.
TEST_F(FightBehaviorTest, TheLoopStartsRunsAndPopsCommandsWithinTheBudget) {
    CSettler* unit = nullptr;
    CNotingFight* fight = Fighter(&unit);
    EXPECT_EQ(unit->CurrentTaskState, CBaseFightBehavior::kTaskStateFight);

    // A command using 400 a run runs until the budget is gone.
    fight->SetCommand(Command("a", 400, fight));
    m_Calls.Turn = 5;
    // Each run is told what is left of the budget: 1000, then 600, then 200. The third run still
    // costs 400 and overdraws the budget, which ends the call with -1 instead of a sum.
    EXPECT_EQ(fight->HandleStateFight(1000), -1);
    EXPECT_EQ(Log(), (std::vector<std::string>{"before", "a start", "started a", "a execute 1000", "a execute 600",
                                               "a execute 200", "after"}));
    // The turn is copied from the game during the call. It is also what tells a first call of a
    // turn from a later one: "before" and "after" frame the log above, and are absent from the
    // next two calls, which are made in the same turn.
    EXPECT_EQ(fight->CurrentGameTurn, 5);
    // A second call in the same turn is no first call.
    Log().clear();
    auto* a = static_cast<CTestCommand*>(fight->CommandStack.GetTop());
    // The command still charges its 400 in the run that finishes it. With a budget of 300 the call
    // below answers 400, so callers can't take the answer to be capped by what they passed in.
    a->ExecuteState = CMilCommand::StateFinished;
    EXPECT_EQ(fight->HandleStateFight(300), 400);
    EXPECT_EQ(Log(), (std::vector<std::string>{"a execute 300"}));
    // The finished command ended the call and left task state 9; it goes at
    // the next pass, and the empty stack asks for a default command.
    EXPECT_EQ(unit->CurrentTaskState, CBaseFightBehavior::kTaskStateLeft);
    EXPECT_EQ(fight->CommandStack.GetTop(), a);
    Log().clear();
    // A default command costing the whole budget ends the call after a single run. A cheaper one
    // would run again and lengthen the log.
    fight->DefaultCost = 1000;
    EXPECT_EQ(fight->HandleStateFight(1000), -1);
    EXPECT_EQ(Log(), (std::vector<std::string>{"default", "default start", "started default", "default execute 1000"}));
    EXPECT_EQ(fight->CommandStack.GetCount(), 1u);
}

// Covers the two ways a command on top can fail to run normally. A suspended one keeps its place
// and is resumed by a later call, while one in an unknown state is taken off, so the command below
// gets its turn.
TEST_F(FightBehaviorTest, SuspendedCommandsResumeAndInvalidStatesAreDropped) {
    CNotingFight* fight = Fighter();
    m_Calls.Turn = 1;
    auto* below = Command("below", 1000, fight);
    auto* top = Command("top", 0, fight);
    top->StartState = CMilCommand::StateSuspended;
    fight->SetCommand(below);
    // Unlike SetCommand, which replaces what is there, this puts the new command over the one
    // already set. That is why below is still present to take over at the end of the test.
    fight->ScheduleCommand(top);
    EXPECT_EQ(fight->HandleStateFight(1000), 0);
    // Suspended in its start: no time, no notice.
    EXPECT_EQ(Log(), (std::vector<std::string>{"before", "top start", "after"}));
    Log().clear();
    // The raised cost makes the one run after the resume fill the budget. A resumed command isn't
    // started again: the log has "resume" and "resumed" where a new command would have "start" and
    // "started".
    top->Cost = 1000;
    EXPECT_EQ(fight->HandleStateFight(1000), -1);
    EXPECT_EQ(Log(), (std::vector<std::string>{"top resume", "resumed top", "top execute 1000"}));
    // A state no command has: the command is dropped, the one below runs.
    Log().clear();
    top->State = 7;
    top->Cost = 10;
    EXPECT_EQ(fight->HandleStateFight(1000), -1);
    EXPECT_EQ(fight->CommandStack.GetTop(), below);
    // The 990 is 1000 less the 10 that top costs, so its time comes off the budget before below is
    // given the rest. With its own cost of 1000 below then overdraws, hence the -1.
    EXPECT_EQ(Log().back(), "below execute 990");
}

// A guard against units that keep getting commands which end at once. Each pass that uses no time
// raises a counter, and past 300 the behavior stops running commands. The second half shows that
// the counter belongs to one behavior and falls back to 0 when time is really used.
TEST_F(FightBehaviorTest, EmptyPassesStopTheLoopForGoodAfterThreeHundred) {
    CNotingFight* fight = Fighter();
    for (int32_t i = 0; i < 301; ++i) {
        auto* quitter = Command("quit", 0, fight);
        // Finishing already in the start means that Execute isn't reached and no time is used,
        // which is what makes the pass an empty one.
        quitter->StartState = CMilCommand::StateFinished;
        fight->SetCommand(quitter);
        EXPECT_EQ(fight->ExecuteCommands(1000), 0);
    }
    EXPECT_EQ(fight->GetEmptyPassCount(), 301);
    // From now on every budget is consumed and nothing runs.
    Log().clear();
    fight->SetCommand(Command("late", 100, fight));
    // The answer equals the budget, 700 for 700, so the caller sees its time as spent and has no
    // reason to call again. The empty log shows that the new command wasn't even started.
    EXPECT_EQ(fight->ExecuteCommands(700), 700);
    EXPECT_TRUE(Log().empty());

    // A command that uses its budget resets the count.
    CNotingFight* other = Fighter();
    for (int32_t i = 0; i < 5; ++i) {
        auto* quitter = Command("quit", 0, other);
        quitter->StartState = CMilCommand::StateFinished;
        other->SetCommand(quitter);
        other->ExecuteCommands(1000);
    }
    EXPECT_EQ(other->GetEmptyPassCount(), 5);
    other->SetCommand(Command("busy", 1000, other));
    // One run of 1000 empties the budget, so this pass counts as a busy one and the five empty
    // passes before it are forgotten.
    EXPECT_EQ(other->ExecuteCommands(1000), -1);
    EXPECT_EQ(other->GetEmptyPassCount(), 0);
}

// This differs from the empty passes above: here the command stays in its running state but
// charges nothing, so the budget alone would never end the loop. The count of such runs within one
// call does.
TEST_F(FightBehaviorTest, ACommandRunningWithoutUsingTimeDoesNotHoldTheLoop) {
    CNotingFight* fight = Fighter();
    fight->SetCommand(Command("spin", 0, fight));
    EXPECT_EQ(fight->ExecuteCommands(1000), 0);
    // The 2 are the start and the started notice, and the rest are the executions. The call gives
    // up after exactly kMaxZeroTimeRuns of them and answers 0, since no time was used.
    EXPECT_EQ(Log().size(), 2u + CBaseFightBehavior::kMaxZeroTimeRuns);
}

// A command answering negative time used none: the time used never
// shrinks, and such runs end the call like those that use no time.
TEST_F(FightBehaviorTest, ACommandAnsweringNegativeTimeDoesNotHoldTheLoop) {
    CNotingFight* fight = Fighter();
    // If the -5 were added as it stands, each run would give the budget 5 more and the loop would
    // move away from its end.
    CTestCommand* debtor = Command("debt", -5, fight);
    int32_t runs = 0;
    // Ends itself long after the loop should have let go.
    debtor->OnExecute = [&] {
        // This bounds the test itself. Should the loop fail to let go, the run still ends at five
        // times the limit and the count below reports it, instead of the test hanging.
        if (++runs == 5 * CBaseFightBehavior::kMaxZeroTimeRuns) debtor->ExecuteState = CMilCommand::StateFinished;
    };
    fight->SetCommand(debtor);
    EXPECT_EQ(fight->ExecuteCommands(1000), 0);
    EXPECT_EQ(runs, CBaseFightBehavior::kMaxZeroTimeRuns);
}

// A command may replace or clear the commands while it is itself being executed. The change is
// then only noted in MustClearProcessStack and carried out at the next pass, because the running
// command, and here the lambda it holds, must outlive its own call.
TEST_F(FightBehaviorTest, SetCommandFromARunningCommandWaitsForTheNextPass) {
    CSettler* unit = nullptr;
    CNotingFight* fight = Fighter(&unit);
    auto* first = Command("first", 300, fight);
    auto* second = Command("second", 0, fight);
    // second ends in its start and charges nothing, so the 300 answered below is the time of first
    // alone.
    second->StartState = CMilCommand::StateFinished;
    first->OnExecute = [&]() {
        // Hands second over only once. Setting it to null keeps a further run of first from giving
        // the same command to the behavior again.
        if (second != nullptr) {
            fight->SetCommand(second);
            EXPECT_EQ(fight->CommandStack.GetTop(), first);
            EXPECT_TRUE(fight->MustClearProcessStack);
            second = nullptr;
        }
    };
    fight->SetCommand(first);
    EXPECT_EQ(fight->ExecuteCommands(1000), 300);
    // first had 700 left and hadn't finished, yet it isn't executed again: the pending clear is
    // handled before the next run, and second starts in its place.
    EXPECT_EQ(Log(), (std::vector<std::string>{"first start", "started first", "first execute 1000", "second start"}));
    // The one command left is second. It has finished, but a finished command stays on the stack
    // until the next pass takes it off.
    EXPECT_EQ(fight->CommandStack.GetCount(), 1u);
    EXPECT_FALSE(fight->MustClearProcessStack);

    // ClearCommands while running empties the stack at the next pass.
    auto* clearer = Command("clearer", 100, fight);
    clearer->OnExecute = [&]() { fight->ClearCommands(); };
    fight->SetCommand(clearer);
    // The clearer uses 100 of the 1000, so the default command that follows on the emptied stack
    // is offered 900. Costing 1000, it uses that up and the call answers -1.
    fight->DefaultCost = 1000;
    Log().clear();
    EXPECT_EQ(fight->ExecuteCommands(1000), -1);
    EXPECT_EQ(Log(), (std::vector<std::string>{"clearer start", "started clearer", "clearer execute 1000", "default",
                                               "default start", "started default", "default execute 900"}));

    // A command finishing with its entity to delete takes the entity along.
    auto* last = Command("last", 50, fight);
    last->ExecuteState = CMilCommand::StateFinishedDeleteEntity;
    fight->SetCommand(last);
    fight->ExecuteCommands(1000);
    EXPECT_TRUE(unit->IsRemoved() || !unit->IsRegistered());
}

// Records the orders the entity receives.
struct SOrderRecorder {
    // An event of another class is noted as -1 instead of being skipped, so the lists keep one
    // entry per event received and a wrong type shows up in the comparison.
    void Note(Tw::CEvent& event) {
        auto* order = dynamic_cast<CQueuedEventAttack*>(&event);
        Targets.push_back(order != nullptr ? order->TargetID : -1);
        Flags.push_back(order != nullptr ? order->ProcessingFlag : -1);
    }
    std::vector<int32_t> Targets;
    std::vector<int32_t> Flags;
};

// Follows orders from the queue to the entity's event handlers. They wait while the top command is
// busy, go out one per pass once it is idle, and aren't repeated. The second argument of
// QueueEvent decides whether more may follow: 1 leaves the queue open, 2 closes it behind that
// order.
TEST_F(FightBehaviorTest, QueuedOrdersAreHandedOutOnceEachInOrderWhileTheTopIsIdle) {
    CSettler* unit = nullptr;
    CNotingFight* fight = Fighter(&unit);
    SOrderRecorder orders;
    unit->AddEventHandler(0x30003, NewHandler<Tw::CEvent>(&orders, &SOrderRecorder::Note));
    for (int32_t target : {11, 12, 13}) {
        EXPECT_TRUE(fight->QueueEvent(CQueuedEventAttack(0x30003, 1, target), 1));
    }
    // A busy top command holds them back.
    auto* busy = Command("busy", 1000, fight);
    fight->SetCommand(busy);
    fight->ExecuteCommands(1000);
    EXPECT_TRUE(orders.Targets.empty());
    // An idle one lets them through, one per pass.
    busy->Idle = true;
    busy->Cost = 100;
    // At 100 a run the budget of 1000 lasts for ten runs, enough passes for the three orders to go
    // out in a single call.
    fight->ExecuteCommands(1000);
    EXPECT_EQ(orders.Targets, (std::vector<int32_t>{11, 12, 13}));
    EXPECT_EQ(orders.Flags, (std::vector<int32_t>{2, 2, 2}));
    fight->ExecuteCommands(1000);
    // Delivered orders aren't handed out again. EventQueueIdx marks how far the queue has been
    // worked through, and the delivered events stay in it, as the save test shows with two events
    // and an index of 1.
    EXPECT_EQ(orders.Targets.size(), 3u);
    // A fourth order comes next; after an exclusive one the queue closes
    // until it is cleared.
    EXPECT_TRUE(fight->QueueEvent(CQueuedEventAttack(0x30003, 1, 14), 1));
    EXPECT_TRUE(fight->QueueEvent(CQueuedEventAttack(0x30003, 1, 15), 2));
    EXPECT_FALSE(fight->QueueEvent(CQueuedEventAttack(0x30003, 1, 16), 1));
    fight->ExecuteCommands(1000);
    EXPECT_EQ(orders.Targets, (std::vector<int32_t>{11, 12, 13, 14, 15}));
    fight->ClearEventQueue();
    // Clearing puts the index back to 0 together with the events. An index left behind would skip
    // the first orders queued afterwards.
    EXPECT_EQ(fight->EventQueueIdx, 0u);
    EXPECT_TRUE(fight->QueueEvent(CQueuedEventAttack(0x30003, 1, 17), 1));
    fight->ExecuteCommands(1000);
    EXPECT_EQ(orders.Targets.back(), 17);
}

// Goes through the events and queries that the behavior answers for its entity. They are sent
// through the entity, not called directly, so the registration of each handler is tested as well.
TEST_F(FightBehaviorTest, EventsTakeAndLeaveControlAndAnswerCooldownAmmunitionAndDelay) {
    CSettler* unit = nullptr;
    CBaseFightBehaviorProps props;
    props.AmmunitionType = 4;
    props.AmmunitionLimit = 12;
    props.ConstructionDelay = 10;
    CNotingFight* fight = Fighter(&unit, &props);
    // A new unit starts with its full limit, without any refill.
    EXPECT_EQ(fight->GetAmmunitionAmount(), 12);

    fight->SetCommand(Command("a", 10, fight));
    Tw::CEvent stop(CBaseFightBehavior::kEventStop);
    unit->HandleEvent(stop);
    EXPECT_EQ(fight->CommandStack.GetCount(), 0u);
    EXPECT_EQ(unit->CurrentTaskState, CBaseFightBehavior::kTaskStateLeft);
    Tw::CEvent take(CBaseFightBehavior::kEventTakeControl);
    unit->HandleEvent(take);
    EXPECT_EQ(unit->CurrentTaskState, CBaseFightBehavior::kTaskStateFight);
    unit->SetCurrentTaskState(CBaseFightBehavior::kTaskStateLeft);
    // Control can be regained in two ways: by the event above, or by this task in a task list.
    // Both put the entity back into the fight state.
    CTaskArgs pass(CBaseFightBehavior::kTaskPassControl, false);
    unit->HandleTask(pass);
    EXPECT_EQ(unit->CurrentTaskState, CBaseFightBehavior::kTaskStateFight);

    fight->Cooldown.EndTurn = 13;
    fight->Cooldown.AdditionalThousandths = 100;
    CEventGetCooldown cooldown(CBaseFightBehavior::kQueryCooldown);
    unit->HandleEvent(cooldown);
    EXPECT_EQ(cooldown.EndTurn, 13u);
    EXPECT_EQ(cooldown.AdditionalThousandths, 100u);

    CEventGoodAmount ammunition(CBaseFightBehavior::kQueryAmmunition);
    unit->HandleEvent(ammunition);
    EXPECT_EQ(ammunition.GoodAmount, CGoodAmount(4, 12));
    // The unit uses good 4, so an amount of good 5 is ignored and the 12 stay.
    CEventGoodAmount wrongGood(CBaseFightBehavior::kEventSetAmmunition, CGoodAmount(5, 3));
    unit->HandleEvent(wrongGood);
    EXPECT_EQ(fight->GetAmmunitionAmount(), 12);
    // The amount is set, not added: from 12 it goes to 3, not to 15.
    CEventGoodAmount refill(CBaseFightBehavior::kEventSetAmmunition, CGoodAmount(4, 3));
    unit->HandleEvent(refill);
    EXPECT_EQ(fight->GetAmmunitionAmount(), 3);

    m_Calls.Turn = 100;
    CEventGetValue<bool, 1709081367u> running(CBaseFightBehavior::kQueryConstructionDelayRunning);
    unit->HandleEvent(running);
    EXPECT_FALSE(running.Result);
    CEventValue<int32_t, static_cast<uint32_t>(-27574121)> start(CBaseFightBehavior::kEventStartConstructionDelay, 1);
    unit->HandleEvent(start);
    // The delay began in turn 100 and lasts 10 turns, so in turn 104 it is still running and its
    // progress is (104 - 100) / 10 = 0.4.
    m_Calls.Turn = 104;
    unit->HandleEvent(running);
    EXPECT_TRUE(running.Result);
    CEventGetValue<float, 1468983543u> progress(CBaseFightBehavior::kQueryConstructionProgress);
    unit->HandleEvent(progress);
    EXPECT_FLOAT_EQ(progress.Result, 0.4f);
    EXPECT_FLOAT_EQ(fight->GetSiegeCartSlotArgs().Progress, 0.4f);
    m_Calls.Turn = 110;
    // The query object is used again and still holds the true from turn 104, so it is reset before
    // asking. Turn 110 is 100 + 10, the first turn in which the delay is over.
    running.Result = false;
    unit->HandleEvent(running);
    EXPECT_FALSE(running.Result);

    // A unit without ammunition does not answer.
    CNotingFight* plain = Fighter(&unit);
    EXPECT_FALSE(plain->UsesAmmunition());
    // The odd 7 and 7 serve as a marker. If they come back unchanged, nobody wrote an answer into
    // the query.
    CEventGoodAmount none(CBaseFightBehavior::kQueryAmmunition, CGoodAmount(7, 7));
    unit->HandleEvent(none);
    EXPECT_EQ(none.GoodAmount, CGoodAmount(7, 7));
    EXPECT_FLOAT_EQ(plain->GetConstructionProgress(), 0.0f);
}

// A turn is 100 milliseconds and a started turn counts in full: 150 gives 2, 1 gives 1 and 0 stays
// 0. The largest 32-bit value must come out as 21474837, which rules out adding 99 before the
// division, as that would overflow. The limit of 5 checks that the neighbouring field is still
// read as written.
TEST_F(FightBehaviorTest, TheConstructionDelayIsReadInMillisecondsAndKeptInWholeTurns) {
    struct SRow {
        const char* xml;
        int32_t turns;
    };
    for (const SRow& row : {SRow{"150", 2}, SRow{"100", 1}, SRow{"0", 0}, SRow{"1", 1}, SRow{"2147483647", 21474837}}) {
        SCOPED_TRACE(row.xml);
        CBaseFightBehaviorProps props;
        ReadXml(props, "<AmmunitionLimit>5</AmmunitionLimit><ConstructionDelay>" + std::string(row.xml) +
                           "</ConstructionDelay>");
        EXPECT_EQ(props.ConstructionDelay, row.turns);
        EXPECT_EQ(props.AmmunitionLimit, 5);
    }
}

// Saves a behavior with filled stacks, a half-worked queue and a pending clear, and reads it into
// a fresh one. The cost of each command serves as its mark, 100 + i, so order and state can be
// checked together.
TEST_F(FightBehaviorTest, SavedCommandsComeBackInOrderWithTheirStatesAndOwner) {
    CNotingFight* fight = Fighter();
    const int32_t states[] = {CMilCommand::StateRunning, CMilCommand::StateSuspended, CMilCommand::StateNew};
    for (int32_t i = 0; i < 3; ++i) {
        auto* command = Command("c", 100 + i, fight);
        command->State = states[i];
        fight->CommandStack.PushTop(command);
    }
    fight->ScheduleStack.PushTop(Command("s", 7, fight));
    fight->QueueEvent(CQueuedEventAttack(0x30003, 1, 21), 1);
    fight->QueueEvent(CQueuedEventAttack(0x30003, 1, 22), 1);
    // One step on, with two events queued, gives an index of 1. An order that was already handed
    // out must not be given a second time after loading.
    fight->AdvanceEventQueue();
    fight->AmmunitionAmount = 9;
    fight->MustClearProcessStack = true;
    const std::string text = WriteObject(*fight);

    CNotingFight copy;
    ReadObject(copy, text);
    // Owners are checked only after this call. They must then point to the copy, since the
    // behavior that was saved is a different object.
    copy.InitAfterLoad(&m_FightProps);
    ASSERT_EQ(copy.CommandStack.GetCount(), 3u);
    std::vector<CMilCommand*> loaded;
    while (copy.CommandStack.GetTop() != nullptr) {
        auto* command = dynamic_cast<CTestCommand*>(copy.CommandStack.GetTop());
        ASSERT_NE(command, nullptr);
        // The stack is read from the top, so the last command pushed comes first: with three left
        // the index is 2, then 1, then 0.
        const int32_t i = static_cast<int32_t>(copy.CommandStack.GetCount()) - 1;
        EXPECT_EQ(command->Cost, 100 + i);
        EXPECT_EQ(command->State, states[i]);
        // A command left with the old owner would act on the wrong behavior, or on one that no
        // longer exists.
        EXPECT_EQ(command->GetOwner(), &copy);
        copy.CommandStack.PopTop();
    }
    ASSERT_EQ(copy.ScheduleStack.GetCount(), 1u);
    EXPECT_EQ(copy.ScheduleStack.GetTop()->GetOwner(), &copy);
    EXPECT_EQ(copy.EventQueue.GetEvents().size(), 2u);
    EXPECT_EQ(copy.EventQueueIdx, 1u);
    EXPECT_EQ(copy.AmmunitionAmount, 9);
    EXPECT_TRUE(copy.MustClearProcessStack);
}

// Starts from a target that passes every check and breaks one condition per case, so a refusal can
// be put down to that condition. The entry for players 1 and 2 makes them hostile, while player 3
// has none and counts as neutral.
TEST_F(FightBehaviorTest, AttackableTargetsAreHostileLivingAttackableAndFree) {
    m_Players.Diplomacy[{1, 2}] = 3;
    CSettler* unit = nullptr;
    CNotingFight* fight = Fighter(&unit);
    auto enemy = [&]() {
        CSettler* target = Worker(C2DVector(5200, 5000), 2);
        target->Health = 50;
        target->EntityFlags |= CEntity::kFlagAttackable;
        return target;
    };
    CSettler* target = enemy();
    EXPECT_TRUE(fight->IsAttackableTarget(*target));
    EXPECT_TRUE(fight->IsHostileTarget(*target));

    struct SCase {
        const char* what;
        std::function<void(CSettler&)> change;
    };
    const SCase refused[] = {
        {"not attackable", [](CSettler& t) { t.EntityFlags &= ~CEntity::kFlagAttackable; }},
        {"own player", [](CSettler& t) { t.PlayerID = 1; }},
        {"dead", [](CSettler& t) { t.Health = 0; }},
        {"neutral player", [](CSettler& t) { t.PlayerID = 3; }},
        {"inside a building", [&](CSettler& t) {
             t.AttachEntity(ATTACHMENT_SETTLER_ENTERED_BUILDING, House()->GetID(), 0, 0);
         }},
    };
    // Each case gets a fresh target, because the changes, such as entering a building, would
    // otherwise pile up.
    for (const SCase& c : refused) {
        SCOPED_TRACE(c.what);
        CSettler* t = enemy();
        c.change(*t);
        EXPECT_FALSE(fight->IsAttackableTarget(*t));
    }
    // A neutral attacker of the unit is fought back, and units of player 0
    // always.
    CSettler* attacker = enemy();
    attacker->PlayerID = 3;
    // The attachment runs from the attacker to the unit. It is what makes this neutral settler a
    // valid target, where the neutral one in the table above was refused.
    attacker->AttachEntity(ATTACHMENT_ATTACKER_TARGET, unit->GetID(), 0, 0);
    EXPECT_TRUE(fight->IsAttackableTarget(*attacker));
    CSettler* wild = enemy();
    wild->PlayerID = 0;
    EXPECT_TRUE(fight->IsAttackableTarget(*wild));
    // A unit with a trap behavior attacks nothing this way.
    struct CTrap : CBehavior {
        // Only the class identifier matters here: the check finds the trap by asking for a
        // behavior with this id.
        uint32_t GetClassIdentifier() const override { return CBaseFightBehavior::kTrapBehaviorClassId; }
        void AttachToEntity(uint32_t id) override { EntityID = static_cast<int32_t>(id); }
    };
    unit->AddBehavior(new CTrap());
    // This is the same target that was accepted at the top of the test, so the refusal comes from
    // the trap behavior alone.
    EXPECT_FALSE(fight->IsAttackableTarget(*target));
}

// Distances are taken between positions, and the block radii of both units are added to the outer
// range. The test subtracts the radii from what it passes in, so that the limits fall at round
// numbers.
TEST_F(FightBehaviorTest, TheRangeTestMeasuresToTheAttackPointsBetweenInnerAndOuterRange) {
    CSettler* unit = nullptr;
    CNotingFight* fight = Fighter(&unit);
    CSettler* target = Worker(C2DVector(6000, 5000), 2);
    const float radii = unit->GetBlockRadius() + target->GetBlockRadius();
    const C2DVector from(5000, 5000);
    C2DVector point;
    // The two stand 1000 apart and the outer range comes to 1001, just enough. The point handed
    // back is the spot on the target that was measured to, here its own position.
    EXPECT_EQ(fight->TestRange(from, *target, 0.0f, 1000.0f - radii + 1.0f, &point), CBaseFightBehavior::kRangeInRange);
    EXPECT_FLOAT_EQ(point.X, 6000.0f);
    EXPECT_EQ(fight->TestRange(from, *target, 0.0f, 900.0f - radii), CBaseFightBehavior::kRangeTooFar);
    // The target is 1000 away and the minimum is 1100, so it is too near even though the maximum
    // of 2000 would allow it.
    EXPECT_EQ(fight->TestRange(from, *target, 1100.0f, 2000.0f), CBaseFightBehavior::kRangeTooNear);
    // A minimum below 2 is no minimum; negative ranges count by size.
    EXPECT_EQ(fight->TestRange(target->Position, *target, 1.5f, -10.0f), CBaseFightBehavior::kRangeInRange);
    EXPECT_FLOAT_EQ(fight->GetInnerRange(*target, 1.0f), 0.0f);
    EXPECT_FLOAT_EQ(fight->GetOuterRange(*target, 10.0f), 10.0f + radii);
    // An attack point turns with the entity.
    target->Orientation = 3.14159265f / 2.0f;
    // A quarter turn takes the offset (100, 0) to (0, 100), and the target's position is added to
    // it: (6000, 5100). The tolerance allows for the rounded value of pi.
    const C2DVector turned = CBaseFightBehavior::GetAttackPoint(*target, C2DVector(100, 0));
    EXPECT_NEAR(turned.X, 6000.0f, 0.01f);
    EXPECT_NEAR(turned.Y, 5100.0f, 0.01f);
}

// With no dice thrown the damage is the base value of 10, which makes each factor visible. It is
// worked out on foreign ground, on own ground, and with the modifiers switched off.
TEST_F(FightBehaviorTest, DamageAddsTheTerritoryBonusOnOwnGroundAndRemembersTheHeightFactor) {
    CSettler* unit = nullptr;
    CNotingFight* fight = Fighter(&unit);
    CAttackMode mode;
    mode.Damage.FaceCount = 1;
    mode.Damage.DiceCount = 0;
    mode.Damage.BaseValue = 10;
    // The test territories: column / 10, owned by player territory % 9.
    unit->SetPosition(C2DVector(1500, 50));
    int32_t column = 0;
    int32_t row = 0;
    unit->GetSquare(column, row);
    const uint32_t territory = m_Territory.GetTerritoryAtSquare(column, row);
    // These two checks stop the test if the spot lies in no territory or in one without an owner,
    // for then the comparison of own and foreign ground would mean nothing.
    ASSERT_NE(territory, ITerritoryForEntities::kNoTerritoryID);
    ASSERT_GT(m_Territory.GetTerritoryOwner(territory), 0);
    const float bonus = GetLogicPropertiesOrDefaults().GetTerritoryBonus();
    unit->PlayerID = m_Territory.GetTerritoryOwner(territory) + 1;
    // Foreign ground gives no bonus, so only the height counts: 10 * 1.5 = 15.
    EXPECT_EQ(fight->ComputeDamage(mode, 1.5f), 15);
    EXPECT_FLOAT_EQ(fight->GetLastHeightDamageFactor(), 1.5f);
    unit->PlayerID = m_Territory.GetTerritoryOwner(territory);
    EXPECT_EQ(fight->ComputeDamage(mode, 1.0f), static_cast<int32_t>((bonus + 1.0f) * 10.0f));
    // Without modifiers the height factor of 1.5 is ignored and remembered as 1.0, while the
    // territory bonus still applies.
    mode.ApplyDamageModifiers = false;
    EXPECT_EQ(fight->ComputeDamage(mode, 1.5f), static_cast<int32_t>((bonus + 1.0f) * 10.0f));
    EXPECT_FLOAT_EQ(fight->GetLastHeightDamageFactor(), 1.0f);
}

}  // namespace FightTest

namespace FightTest {

// Answers the guardable query with a fixed value.
class CGuardableFake : public CBehavior {
public:
    explicit CGuardableFake(int32_t answer) : m_Answer(answer) {}
    uint32_t GetClassIdentifier() const override { return 0x5EED0102u; }
    void AttachToEntity(uint32_t id) override {
        EntityID = static_cast<int32_t>(id);
        GetEntity()->AddEventHandler(CBaseFightBehavior::kQueryGuardable,
                                     NewHandler<Tw::CEvent>(this, &CGuardableFake::Answer));
    }

private:
    void Answer(Tw::CEvent& event) {
        // Writes an answer only into the query type it expects. Without this behavior the query
        // stays unanswered, which is the "no answer" case of the test below.
        if (auto* query = dynamic_cast<CEventGuardableQuery*>(&event)) query->Value = m_Answer;
    }
    int32_t m_Answer;
};

// The cart made by the lambda can be varied in two ways, its player and its answer to the
// guardable query. Its health of 10 is there because a dead target is refused whatever it answers,
// as shown further down.
TEST_F(FightBehaviorTest, OnlyALeaderGuardsAWillingFreeUnguardedNonHostileEntity) {
    m_Players.Diplomacy[{1, 2}] = 3;
    auto* leader = Make<CMilitaryLeader>(SettlerTest::TypeLeader, C2DVector(6000, 6000));
    auto* fight = new CNotingFight();
    leader->AddBehavior(fight);
    auto cart = [&](int32_t player, int32_t answer) {
        CSettler* target = Worker(C2DVector(6500, 6000), player);
        target->Health = 10;
        target->AddBehavior(new CGuardableFake(answer));
        return target;
    };
    EXPECT_TRUE(fight->CanGuard(cart(1, 1)->GetID()));
    EXPECT_TRUE(fight->CanGuard(cart(3, 1)->GetID()));  // neutral
    EXPECT_FALSE(fight->CanGuard(cart(2, 1)->GetID()));  // hostile
    EXPECT_FALSE(fight->CanGuard(cart(0, 1)->GetID()));  // nobody's
    EXPECT_FALSE(fight->CanGuard(cart(1, 0)->GetID()));  // unwilling
    EXPECT_FALSE(fight->CanGuard(Worker(C2DVector(6500, 6000), 1)->GetID()));  // no answer
    // An id that belongs to no entity is answered with false, so callers may pass the id of
    // something already gone.
    EXPECT_FALSE(fight->CanGuard(999999));
    CSettler* guarded = cart(1, 1);
    // Another leader already holds the guard attachment to this cart. A target has room for one
    // guard, and the cart is otherwise like the first one accepted.
    Make<CMilitaryLeader>(SettlerTest::TypeLeader)->AttachEntity(ATTACHMENT_LEADER_GUARDTARGET, guarded->GetID(), 0, 0);
    EXPECT_FALSE(fight->CanGuard(guarded->GetID()));
    CSettler* dead = cart(1, 1);
    dead->Health = 0;
    EXPECT_FALSE(fight->CanGuard(dead->GetID()));
    // A unit that is no leader guards nothing.
    CNotingFight* worker = Fighter();
    EXPECT_FALSE(worker->CanGuard(cart(1, 1)->GetID()));
}

// Answers the capture queries as the test sets them.
class CCapturableFake : public CBehavior {
public:
    uint32_t GetClassIdentifier() const override { return 0x5EED0103u; }
    void AttachToEntity(uint32_t id) override {
        EntityID = static_cast<int32_t>(id);
        // The five yes/no queries share one handler, which tells them apart by the event id. The
        // table below gives four of them their meaning through its row names, while 0x200DA stays
        // false in all its rows.
        for (uint32_t query : {0x200C9u, 0x20100u, 0x20042u, 0x200BCu, 0x200DAu}) {
            GetEntity()->AddEventHandler(query, NewHandler<Tw::CEvent>(this, &CCapturableFake::Answer));
        }
        GetEntity()->AddEventHandler(CBaseFightBehavior::kQueryAmmunition,
                                     NewHandler<Tw::CEvent>(this, &CCapturableFake::AnswerGoods));
    }
    std::map<uint32_t, bool> Answers;
    uint32_t Goods = 0;

private:
    void Answer(Tw::CEvent& event) {
        // Asking the map for an id that the test didn't set yields false, so each row only has to
        // list the queries answered with true.
        if (auto* query = dynamic_cast<CEventGetValueBool*>(&event)) query->Result = Answers[event.GetEventId()];
    }
    void AnswerGoods(Tw::CEvent& event) {
        if (auto* query = dynamic_cast<CEventGoodAmount*>(&event)) query->GoodAmount = CGoodAmount(4, Goods);
    }
};

TEST_F(FightBehaviorTest, ALeaderCapturesWhatIsCapturableHostileFinishedAndWithinReach) {
    m_Players.Diplomacy[{1, 2}] = 3;
    auto* leader = Make<CMilitaryLeader>(SettlerTest::TypeLeader, C2DVector(6000, 6000));
    auto* fight = new CNotingFight();
    leader->AddBehavior(fight);
    struct SRow {
        const char* what;
        std::map<uint32_t, bool> answers;
        int32_t player;
        float x;  // beyond column 200 the leader's sector ends
        uint32_t goods;
        bool result;
    };
    // Each refused row differs from an accepted one in a single point: the player, an answer, the
    // goods or the place. A cart must carry goods as well as be within reach, while a war machine
    // only has to be within reach.
    const SRow rows[] = {
        {"capturable hostile", {{0x200C9, true}}, 2, 6500, 0, true},
        {"not capturable", {}, 2, 6500, 0, false},
        {"own", {{0x200C9, true}}, 1, 6500, 0, false},
        {"neutral", {{0x200C9, true}}, 3, 6500, 0, false},
        {"under construction", {{0x200C9, true}, {0x20100, true}}, 2, 6500, 0, false},
        {"cart with goods", {{0x200C9, true}, {0x20042, true}}, 2, 6500, 5, true},
        {"empty cart", {{0x200C9, true}, {0x20042, true}}, 2, 6500, 0, false},
        {"cart out of reach", {{0x200C9, true}, {0x20042, true}}, 2, 25000, 5, false},
        {"war machine in reach", {{0x200C9, true}, {0x200BC, true}}, 2, 6500, 0, true},
        {"war machine out of reach", {{0x200C9, true}, {0x200BC, true}}, 2, 25000, 0, false},
    };
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.what);
        CSettler* target = Worker(C2DVector(row.x, 6000), row.player);
        auto* answers = new CCapturableFake();
        answers->Answers = row.answers;
        answers->Goods = row.goods;
        target->AddBehavior(answers);
        EXPECT_EQ(fight->CanCapture(target->GetID()), row.result);
    }
    EXPECT_FALSE(fight->CanCapture(999999));
    CNotingFight* worker = Fighter();
    CSettler* target = Worker(C2DVector(6500, 6000), 2);
    auto* answers = new CCapturableFake();
    // A leader could capture this target, being the same as the first row of the table. The
    // refusal comes from the asking unit, which is no leader.
    answers->Answers[0x200C9] = true;
    target->AddBehavior(answers);
    EXPECT_FALSE(worker->CanCapture(target->GetID()));
}

// Attackers point at their target through an attachment. When the target goes, the links must be
// cut on both sides, or the attackers would keep a target that no longer exists.
TEST_F(FightBehaviorTest, ARemovedUnitIsLetGoByEveryAttacker) {
    CSettler* unit = nullptr;
    CNotingFight* fight = Fighter(&unit);
    std::vector<CSettler*> attackers;
    for (int32_t i = 0; i < 3; ++i) {
        attackers.push_back(Worker(C2DVector(5100, 5000), 2));
        attackers.back()->AttachEntity(ATTACHMENT_ATTACKER_TARGET, unit->GetID(), 0, 0);
    }
    fight->OnEntityRemoved(true);  // kept as an effect: nothing changes
    EXPECT_EQ(unit->ObserverEntities.Count(ATTACHMENT_ATTACKER_TARGET), 3u);
    fight->OnEntityRemoved(false);
    EXPECT_EQ(unit->ObserverEntities.Count(ATTACHMENT_ATTACKER_TARGET), 0u);
    // The other side of the same link: each attacker must have lost its target too, not only the
    // unit its list of observers.
    for (CSettler* attacker : attackers) EXPECT_FALSE(attacker->HasAttackerTarget());
}

}  // namespace FightTest

namespace FightTest {


// Reads a full set of properties from XML. Fields absent from the text must keep their defaults,
// names must be turned into ids, and the second attack mode, which names no BattleTL, must not
// survive.
TEST_F(StationaryFightTest, PropsReadCategoriesAndModesDroppingModesWithoutBattleTaskList) {
    Tw::GetIDManagerByKey(kTaskListsIDManagerKey)->RegisterID("TL_TestBattle", 301);
    Tw::CIDManager* categories = Tw::GetIDManagerByKey(kEntityCategoriesIDManagerKey);
    // The id manager is shared and may know the name already from another test, so it is
    // registered only when the lookup gives 0.
    if (categories->GetIDByName("TestSwords") == 0) categories->RegisterID("TestSwords", 19);
    const std::string xml =
        "<OperatingSoldierCount>3</OperatingSoldierCount><DefendRange>1500</DefendRange>"
        "<TargetCategoryList><TargetCategory><IgnoreGuards>true</IgnoreGuards>"
        "<EntityCategoryList><EntityCategory>TestSwords</EntityCategory></EntityCategoryList>"
        "<AttackModeList>"
        "<AttackMode><MaxRange>900</MaxRange><CooldownThousandths>1500</CooldownThousandths>"
        "<BattleTL>TL_TestBattle</BattleTL><Damage><DiceCount>3</DiceCount><BaseValue>4</BaseValue></Damage>"
        "<DamageRadiusList><DamageRadius><Radius>100</Radius><Percentage>50</Percentage></DamageRadius>"
        "</DamageRadiusList></AttackMode>"
        "<AttackMode><MaxRange>5000</MaxRange></AttackMode>"
        "</AttackModeList></TargetCategory></TargetCategoryList>";
    CStationaryFightBehaviorProps props;
    ReadXml(props, xml);

    EXPECT_EQ(props.OperatingSoldierCount, 3);
    EXPECT_FLOAT_EQ(props.DefendRange, 1500.0f);
    // This value and the next two aren't in the XML, so they are the defaults. The same goes for
    // the six faces of the dice further down.
    EXPECT_TRUE(props.IdleWhileDefended);
    EXPECT_EQ(props.RaiseShieldFactor, 100);
    EXPECT_FLOAT_EQ(props.GuardingRange, 400.0f);
    ASSERT_EQ(props.TargetCategoryList.size(), 1u);
    const CTargetCategory& category = props.TargetCategoryList[0];
    EXPECT_TRUE(category.IgnoreGuards);
    EXPECT_EQ(category.EntityCategoryList, std::vector<uint32_t>{19});
    ASSERT_EQ(category.AttackModeList.size(), 1u);  // the mode without a battle task list is gone
    const CAttackMode& mode = category.AttackModeList[0];
    EXPECT_EQ(mode.BattleTL, 301u);
    // The file says 1500 and the mode keeps 15000, ten times as much. Values compared with this
    // field have to be in the kept unit.
    EXPECT_EQ(mode.CooldownThousandths, 15000);
    EXPECT_EQ(mode.Damage.DiceCount, 3);
    EXPECT_EQ(mode.Damage.FaceCount, 6);
    EXPECT_EQ(mode.Damage.BaseValue, 4);
    EXPECT_FLOAT_EQ(mode.HeightDamageModifierSlope, 1.0f / 12.0f);
    EXPECT_TRUE(mode.ApplyDamageModifiers);
    ASSERT_EQ(mode.DamageRadiusList.size(), 1u);
    EXPECT_EQ(mode.DamageRadiusList[0].Percentage, 50);
    // The dropped mode had a range of 5000. The 900 shows that it no longer counts toward the
    // largest range.
    EXPECT_FLOAT_EQ(props.GetLargestMaxRange(), 900.0f);
}

// The answers of TestAttackFeasibility are flags used throughout these tests: 64 for an attack
// that can be made, 4 for a target that is out of reach, 2 for a mode that isn't valid, and 1 for
// no target at all.
TEST_F(StationaryFightTest, TheFirstModeInRangeOfThePreferredCategoryIsChosen) {
    CSettler* unit = nullptr;
    CStationaryFightBehavior* fight = Shooter(&unit);
    const float radii = unit->GetBlockRadius();
    struct SRow {
        uint32_t type;
        float distance;
        int32_t category, mode, feasibility;
    };
    const SRow rows[] = {
        {SettlerTest::TypeSword, 150.0f, 0, 0, 64},   // the short mode
        {SettlerTest::TypeSword, 1000.0f, 0, 1, 64},  // the long one
        {SettlerTest::TypeSword, 350.0f, 0, 0, 4},    // between them: a unit that stands cannot reach it
        {SettlerTest::TypeLeader, 2500.0f, 1, 0, 64},
        {SettlerTest::TypeWorker, 100.0f, 0, 0, 1},   // in no target category
    };
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.distance);
        // The gap between the two units' block circles is the distance.
        CSettler* target = Enemy(row.type, C2DVector(5000 + row.distance, 5000));
        // Moves the target out by both block radii, so that the distance of the row is the free
        // gap which the mode ranges are compared with.
        target->Position.X += radii + target->GetBlockRadius();
        SAttackChoice choice;
        EXPECT_EQ(fight->TestAttackFeasibility(*target, CStationaryFightBehavior::kKindOrdered, &choice), row.feasibility);
        // The choice is only looked at after a 64, as the other answers name no attack to carry
        // out.
        if (row.feasibility == 64) {
            EXPECT_EQ(choice.TargetCategory, row.category);
            EXPECT_EQ(choice.AttackMode, row.mode);
        }
    }
    // Friendly units, and everyone while the construction delay runs, are
    // no targets.
    CSettler* own = Enemy(SettlerTest::TypeSword, C2DVector(5100, 5000), 1);
    EXPECT_EQ(fight->TestAttackFeasibility(*own, CStationaryFightBehavior::kKindOrdered), 1);
}

// Changes one condition after another on the same shooter and target, undoing most of them before
// the next. The order matters: a height, guard or flag left in place would decide the cases that
// follow.
TEST_F(StationaryFightTest, HeightAmmunitionGuardsAndAutomaticSearchesShapeTheChoice) {
    CSettler* unit = nullptr;
    CStationaryFightBehavior* fight = Shooter(&unit);
    CSettler* target = Enemy(SettlerTest::TypeSword, C2DVector(5100, 5000));
    SAttackChoice choice;
    // Too high above the ground for the height allowed.
    target->HeightOffset = 150.0f;
    EXPECT_EQ(fight->TestAttackFeasibility(*target, CStationaryFightBehavior::kKindOrdered), 4);
    // Dismounted, only the target's own height counts.
    fight->DismountDuringAttackableHeightCheck = true;
    target->HeightOffset = 80.0f;
    unit->HeightOffset = 300.0f;
    // Only the 80 of the target is compared here. With dismounting off again the unit's own 300
    // counts, the difference becomes 220, and the same target is out of reach.
    EXPECT_EQ(fight->TestAttackFeasibility(*target, CStationaryFightBehavior::kKindOrdered), 64);
    fight->DismountDuringAttackableHeightCheck = false;
    EXPECT_EQ(fight->TestAttackFeasibility(*target, CStationaryFightBehavior::kKindOrdered), 4);
    unit->HeightOffset = 0.0f;
    target->HeightOffset = 0.0f;

    // A mode needing ammunition without any: reachable, but not valid.
    m_Props.TargetCategoryList[0].AttackModeList[0].ConsumeAmmunition = true;
    EXPECT_EQ(fight->TestAttackFeasibility(*target, CStationaryFightBehavior::kKindOrdered, &choice), 2);
    // The choice says why the mode failed, so a caller can tell a lack of ammunition from a mode
    // that is impossible for other reasons. A single unit of ammunition is enough to change the
    // answer below.
    EXPECT_TRUE(choice.NoAmmunition);
    fight->AmmunitionAmount = 1;
    EXPECT_EQ(fight->TestAttackFeasibility(*target, CStationaryFightBehavior::kKindOrdered), 64);

    // A guarded target is attacked through its guard unless the category
    // ignores guards.
    CMilitaryLeader* guard = Make<CMilitaryLeader>(SettlerTest::TypeLeader, C2DVector(9000, 5000), 2);
    guard->Health = 50;
    guard->AttachEntity(ATTACHMENT_LEADER_GUARDTARGET, target->GetID(), 0, 0);
    // The target itself is still close by, but its guard stands 4000 away. The guard is judged in
    // its place, so the answer is out of reach.
    EXPECT_EQ(fight->TestAttackFeasibility(*target, CStationaryFightBehavior::kKindOrdered, &choice), 4);
    m_Props.TargetCategoryList[0].IgnoreGuards = true;
    EXPECT_EQ(fight->TestAttackFeasibility(*target, CStationaryFightBehavior::kKindOrdered, &choice), 64);
    // A TargetID of 0 means that the entity asked about is attacked itself. Another value, as in
    // the case below, names the guard that has to be fought instead.
    EXPECT_EQ(choice.TargetID, 0u);
    guard->SetPosition(C2DVector(5150, 5000));
    m_Props.TargetCategoryList[0].IgnoreGuards = false;
    EXPECT_EQ(fight->TestAttackFeasibility(*target, CStationaryFightBehavior::kKindOrdered, &choice), 64);
    EXPECT_EQ(choice.TargetID, guard->GetID());
    // Takes the guard away, so the cases from here on judge the target itself again.
    guard->DetachEntity(ATTACHMENT_LEADER_GUARDTARGET, target->GetID(), false);

    // Automatic searches skip categories barred from them, except for an
    // attacker the unit has noticed.
    m_Props.TargetCategoryList[0].DisableAutoAttack = true;
    // 1 is the same answer as for a type in no category: to an automatic search, the barred
    // category doesn't exist. An ordered attack isn't affected.
    EXPECT_EQ(fight->TestAttackFeasibility(*target, CStationaryFightBehavior::kKindAutomatic), 1);
    EXPECT_EQ(fight->TestAttackFeasibility(*target, CStationaryFightBehavior::kKindOrdered), 64);
    target->AttachEntity(ATTACHMENT_ATTACKER_TARGET, unit->GetID(), 0, 0);
    EXPECT_EQ(fight->TestAttackFeasibility(*target, CStationaryFightBehavior::kKindAutomatic), 64);

    // A target inside a building can be reached by no mode.
    CSettler* inside = Enemy(SettlerTest::TypeSword, C2DVector(5100, 5000));
    inside->AttachEntity(ATTACHMENT_SETTLER_ENTERED_BUILDING, House()->GetID(), 0, 0);
    EXPECT_EQ(fight->TestMode(unit->Position, *inside, 0, 0, CStationaryFightBehavior::kKindOrdered), 2);
    // Too near, but the unit blocks a wall segment: no minimum range.
    CSettler* near = Enemy(SettlerTest::TypeSword, C2DVector(5100, 5000));
    m_Props.TargetCategoryList[0].AttackModeList[1].NoMinRangeWhenNotOnGround = true;
    // Mode 1 is the long one, and at this distance the target is under its minimum range. The flag
    // set above changes nothing until the unit really blocks a wall segment, which the next lines
    // add.
    EXPECT_EQ(fight->TestMode(unit->Position, *near, 0, 1, CStationaryFightBehavior::kKindOrdered), 2);
    unit->AttachEntity(ATTACHMENT_ENTITY_BLOCKING_WALLSEGMENT, House()->GetID(), 0, 0);
    EXPECT_EQ(fight->TestMode(unit->Position, *near, 0, 1, CStationaryFightBehavior::kKindOrdered), 64);
    // Modes out of the lists are impossible.
    EXPECT_EQ(fight->TestMode(unit->Position, *near, 5, 0, CStationaryFightBehavior::kKindOrdered), 2);
    // Both indices are checked at either end, so -1 and a category past the list give 2 instead of
    // reading outside the lists.
    EXPECT_EQ(fight->TestMode(unit->Position, *near, 0, -1, CStationaryFightBehavior::kKindOrdered), 2);
}

// Two different counts are involved. Having enough crew depends on the soldiers of the attached
// battalion, while the crew count query goes by the soldiers attached as operating the machine.
TEST_F(StationaryFightTest, AWarMachineNeedsItsCrewAndAnswersItsQueries) {
    m_Props.OperatingSoldierCount = 3;
    CSettler* machine = nullptr;
    CStationaryFightBehavior* fight = Shooter(&machine);
    EXPECT_FALSE(fight->HasEnoughWarMachineCrew());
    CMilitaryLeader* crew = Battalion(3, 2);
    crew->AttachEntity(ATTACHMENT_LEADER_ATTACHED_TO_WAR_MACHINE, machine->GetID(), 0, 0);
    EXPECT_FALSE(fight->HasEnoughWarMachineCrew());
    CEventGetValueBool hasCrew(CStationaryFightBehavior::kQueryHasCrew);
    machine->HandleEvent(hasCrew);
    EXPECT_FALSE(hasCrew.Result);
    // The battalion had two soldiers and the machine needs three. This third one tips both the
    // direct call and the query to true.
    AddSoldierTo(*crew, 3, C2DVector(6400, 6000));
    EXPECT_TRUE(fight->HasEnoughWarMachineCrew());
    machine->HandleEvent(hasCrew);
    EXPECT_TRUE(hasCrew.Result);
    CEventGetValueInt needed(CStationaryFightBehavior::kQueryOperatingSoldierCount);
    machine->HandleEvent(needed);
    EXPECT_EQ(needed.Result, 3);
    CEventGetValueInt operating(CStationaryFightBehavior::kQueryCrewCount);
    Worker()->AttachEntity(ATTACHMENT_SOLDIER_OPERATE_WAR_MACHINE, machine->GetID(), 0, 0);
    machine->HandleEvent(operating);
    // One, although the battalion has three soldiers: only the entity attached just above is
    // operating the machine.
    EXPECT_EQ(operating.Result, 1);

    // Defended carts: the props say whether defence makes them idle.
    CEventGetValueBool defended(CStationaryFightBehavior::kQueryIsDefended);
    Tw::CEvent starts(CStationaryFightBehavior::kEventDefenceStarts);
    Tw::CEvent ends(CStationaryFightBehavior::kEventDefenceEnds);
    machine->HandleEvent(starts);
    machine->HandleEvent(defended);
    EXPECT_TRUE(defended.Result);
    machine->HandleEvent(ends);
    machine->HandleEvent(defended);
    EXPECT_FALSE(defended.Result);
    // The props are read when the event arrives, not copied at the start, so the change takes
    // effect at once. The start of a defence then leaves the machine undefended.
    m_Props.IdleWhileDefended = false;
    machine->HandleEvent(starts);
    machine->HandleEvent(defended);
    EXPECT_FALSE(defended.Result);
}

// The behavior keeps no state of its own for idle or fighting: the answers follow from the command
// on top of the stack. An empty stack is neither busy nor idle.
TEST_F(StationaryFightTest, TheCommandOnTopTellsWhetherTheUnitIsIdleOrFightsWhom) {
    CSettler* unit = nullptr;
    CStationaryFightBehavior* fight = Shooter(&unit);
    auto ask = [&](uint32_t id) {
        CEventGetValueBool query(id);
        unit->HandleEvent(query);
        return query.Result;
    };
    EXPECT_FALSE(fight->IsBusy());
    EXPECT_FALSE(ask(CStationaryFightBehavior::kQueryIsIdle));
    auto* idle = new CTestCommand("idle", 1000);
    idle->Idle = true;
    fight->SetCommand(idle);
    EXPECT_TRUE(ask(CStationaryFightBehavior::kQueryIsIdle));
    EXPECT_FALSE(ask(CStationaryFightBehavior::kQueryIsDefending));
    EXPECT_FALSE(fight->IsFighting());

    CMilitaryLeader* leader = Battalion(3, 1);
    const uint32_t soldier = leader->GetSoldierID(0);
    fight->SetCommand(new CBattleCommandFake(soldier));
    EXPECT_TRUE(ask(CStationaryFightBehavior::kQueryIsDefending));
    EXPECT_TRUE(ask(CStationaryFightBehavior::kQueryHasBattleTarget));
    // The target comes from the battle command, which replaced the idle one. It names a single
    // soldier, yet the checks below accept the soldier's leader as well.
    EXPECT_EQ(fight->GetTargetID(), soldier);
    EXPECT_TRUE(fight->IsFighting());
    // Fighting a soldier is fighting its battalion.
    EXPECT_TRUE(fight->IsAttackingTarget(soldier));
    EXPECT_TRUE(fight->IsAttackingTarget(leader->GetID()));
    EXPECT_FALSE(fight->IsAttackingTarget(unit->GetID()));
}

// An attack has two stages, each with its own attachment: first announced, then real. The notice
// moves the attacker from the first to the second, and does so only if the first is there.
TEST_F(StationaryFightTest, AnAttackerNoticeTurnsAnAnnouncedAttackIntoAnAttack) {
    CSettler* unit = nullptr;
    Shooter(&unit);
    CMilitaryLeader* leader = Battalion(3, 1);
    leader->AttachEntity(ATTACHMENT_ATTACKER_TARGET_INIT, unit->GetID(), 0, 0);
    // The notice names a soldier: its leader is meant.
    CEvent1Entity notice(CStationaryFightBehavior::kEventAttackerNotice, static_cast<int32_t>(leader->GetSoldierID(0)));
    unit->HandleEvent(notice);
    EXPECT_TRUE(leader->ObservesEntity(ATTACHMENT_ATTACKER_TARGET, unit->GetID()));
    unit->HandleEvent(notice);  // once only
    // The second notice finds the attack already taken up and must not add the link again, or one
    // attacker would be counted twice.
    EXPECT_EQ(leader->ObservedEntities.Count(ATTACHMENT_ATTACKER_TARGET), 1u);
    // An attack never announced is not taken up.
    CSettler* other = Worker(C2DVector(5200, 5000), 2);
    CEvent1Entity stranger(CStationaryFightBehavior::kEventAttackerNotice, static_cast<int32_t>(other->GetID()));
    unit->HandleEvent(stranger);
    EXPECT_FALSE(other->HasAttackerTarget());

    // The feasibility query tests as if dismounted.
    CSettler* target = Enemy(SettlerTest::TypeSword, C2DVector(5100, 5000));
    target->HeightOffset = 90.0f;
    // Counted from the unit's height of 300 the target would be out of reach, as in the height
    // test above. The 64 shows that the query leaves the unit's own height out.
    unit->HeightOffset = 300.0f;
    CEventMilTargetQuery query(CStationaryFightBehavior::kQueryAttackFeasibility, target->GetID());
    unit->HandleEvent(query);
    EXPECT_EQ(query.TargetFlag, 64);
}

// Builds up a scene one enemy at a time, each new one meant to win or to be ignored by a single
// rule. The ranking it shows is: blockers on a wall, then the earlier category, then the shorter
// distance.
TEST_F(StationaryFightTest, TheSearchPrefersEarlierCategoriesThenNearerTargetsAndWallBlockersFirst) {
    // Attackable settlers (the kind the search looks at) of the two
    // categories.
    constexpr uint32_t kFoeLeaders = 61;
    constexpr uint32_t kFoeSwords = 62;
    const std::string foe = "<AccessCategory>AccessCategoryAttackableSettler</AccessCategory><MaxHealth>100</MaxHealth>";
    AddType<CSettlerProps>(kFoeLeaders, "U_TestFoeLeader", foe);
    AddType<CSettlerProps>(kFoeSwords, "U_TestFoeSword", foe);
    SetCategories(kFoeLeaders, {17});
    SetCategories(kFoeSwords, {19});
    // The search finds candidates through the entity types of a category. This table has to be
    // built after the types have been added and given their categories, or the new ones wouldn't
    // be found.
    m_Manager->BuildEntityTypesByCategory(m_EntitiesProps);

    CSettler* unit = nullptr;
    CStationaryFightBehavior* fight = Shooter(&unit);
    SAttackChoice choice;
    EXPECT_EQ(fight->FindBestTarget(unit->Position, 3000.0f, choice), 0u);
    EXPECT_FALSE(choice.IsValid());

    CSettler* leaderLike = Enemy(kFoeLeaders, C2DVector(5000, 6000));
    EXPECT_EQ(fight->FindBestTarget(unit->Position, 3000.0f, choice), leaderLike->GetID());
    EXPECT_EQ(choice.TargetCategory, 1);
    // Same distance, the earlier category wins; a nearer one of the same
    // category wins over it.
    CSettler* sword = Enemy(kFoeSwords, C2DVector(5000, 4000));
    EXPECT_EQ(fight->FindBestTarget(unit->Position, 3000.0f, choice), sword->GetID());
    // Both enemies are 1000 away, so the distance can't decide. Category 0 wins over category 1,
    // and at this distance it is the long mode that fits.
    EXPECT_EQ(choice.TargetCategory, 0);
    EXPECT_EQ(choice.AttackMode, 1);
    CSettler* nearer = Enemy(kFoeSwords, C2DVector(5000, 4300));
    EXPECT_EQ(fight->FindBestTarget(unit->Position, 3000.0f, choice), nearer->GetID());
    // Neutral units are not searched, whatever their category.
    Enemy(kFoeSwords, C2DVector(5000, 4600), 3);
    // The neutral unit is only 400 away and of the preferred category, nearer than the 700 of the
    // one chosen, but it isn't even considered.
    EXPECT_EQ(fight->FindBestTarget(unit->Position, 3000.0f, choice), nearer->GetID());
    // A unit on a wall, blocking it, comes first.
    CSettler* onWall = Enemy(kFoeLeaders, C2DVector(6000, 5000));
    const uint32_t wall = House()->GetID();
    onWall->AttachEntity(ATTACHMENT_ENTITY_ON_WALLSEGMENT, wall, 0, 0);
    onWall->AttachEntity(ATTACHMENT_ENTITY_BLOCKING_WALLSEGMENT, wall, 0, 0);
    // By the other rules this one would lose, being of the later category and 1000 away against
    // 700. Standing on the wall and blocking it outranks both.
    EXPECT_EQ(fight->FindBestTarget(unit->Position, 3000.0f, choice), onWall->GetID());
    EXPECT_TRUE(choice.OnWall);
    // A machine missing its crew searches nothing.
    m_Props.OperatingSoldierCount = 1;
    // The best target of the line above is still there. The answer is 0 because the unit now needs
    // one soldier and has none.
    EXPECT_EQ(fight->FindBestTarget(unit->Position, 3000.0f, choice), 0u);
}

// The search finds the leader by its type but hands back a soldier, since a battalion is fought
// through its members. A leader without soldiers is no target.
TEST_F(StationaryFightTest, AFoundLeaderIsFoughtThroughOneOfItsSoldiers) {
    constexpr uint32_t kFoeLeaders = 61;
    AddType<CSettlerProps>(kFoeLeaders, "U_TestFoeLeader",
                           "<AccessCategory>AccessCategoryAttackableSettler</AccessCategory><MaxHealth>100</MaxHealth>");
    SetCategories(kFoeLeaders, {17});
    m_Manager->BuildEntityTypesByCategory(m_EntitiesProps);
    CSettler* unit = nullptr;
    CStationaryFightBehavior* fight = Shooter(&unit);
    auto* leader = Make<CMilitaryLeader>(kFoeLeaders, C2DVector(5000, 6500), 2);
    leader->Health = 100;
    leader->EntityFlags |= CEntity::kFlagAttackable;
    SAttackChoice choice;
    // Without soldiers there is nobody to fight.
    EXPECT_EQ(fight->FindBestTarget(unit->Position, 3000.0f, choice), 0u);
    // The soldiers stand 1800 and 1200 away, with the leader between them at 1500. The farther one
    // is added first, so taking simply the first soldier would fail the check.
    CMilitarySoldier* far = AddSoldierTo(*leader, 3, C2DVector(5000, 6800));
    CMilitarySoldier* near = AddSoldierTo(*leader, 3, C2DVector(5000, 6200));
    for (CMilitarySoldier* soldier : {far, near}) {
        soldier->PlayerID = 2;
        soldier->Health = 50;
        soldier->EntityFlags |= CEntity::kFlagAttackable;
    }
    EXPECT_EQ(fight->FindBestTarget(unit->Position, 3000.0f, choice), near->GetID());
    // The category is the one the leader's type was found under.
    EXPECT_EQ(choice.TargetCategory, 1);
}

// Units made in the same turn begin with different last search turns, from 0 to 9, so their
// searches don't all fall into one turn. The second half checks that the fields come back from a
// save.
TEST_F(StationaryFightTest, ItsStateSurvivesSavingAndItsSearchesStartSpreadOverTenTurns) {
    std::vector<int32_t> turns;
    for (int32_t i = 0; i < 30; ++i) {
        const int32_t turn = Shooter()->SearchRange.LastSearchTurn;
        EXPECT_GE(turn, 0);
        EXPECT_LT(turn, 10);
        turns.push_back(turn);
    }
    // The values may repeat, as thirty units share ten turns. The check only rules out that all
    // thirty are alike.
    EXPECT_NE(std::count(turns.begin(), turns.end(), turns[0]), 30);
    CStationaryFightBehavior* fight = Shooter();
    fight->AllowedToSwitchTargetInBattle = false;
    fight->IsDefended = true;
    fight->DisableAutoAttack = true;
    // 77 lies outside the 0 to 9 of a new behavior, so finding it in the copy proves that it was
    // read and not set anew.
    fight->SearchRange.LastSearchTurn = 77;
    fight->AmmunitionAmount = 4;
    CStationaryFightBehavior copy;
    ReadObject(copy, WriteObject(*fight));
    EXPECT_FALSE(copy.AllowedToSwitchTargetInBattle);
    EXPECT_TRUE(copy.IsDefended);
    EXPECT_TRUE(copy.DisableAutoAttack);
    EXPECT_FALSE(copy.DismountDuringAttackableHeightCheck);
    EXPECT_EQ(copy.SearchRange.LastSearchTurn, 77);
    EXPECT_EQ(copy.AmmunitionAmount, 4);
}

}  // namespace FightTest
