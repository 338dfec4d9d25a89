// The commands of units that hold a place: defending, attacking a target,
// the battle cycle of cooldown, task list and hit, shields, war machines
// waiting for their crew, traps and automatic attacks, and the orders that
// make them.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EGameLogic/Effects/EffectCreator.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Events/EffectEvents.h"
#include "EGameLogic/Military/Commands/MilCommandAutoAttack.h"
#include "EGameLogic/Military/Commands/MilCommandBattle.h"
#include "EGameLogic/Military/Commands/MilCommandStationaryDefend.h"
#include "EGameLogic/Military/Commands/MilCommandStationaryRaiseShield.h"
#include "EGameLogic/Military/Commands/MilCommandStationaryTargetAttack.h"
#include "EGameLogic/Military/Commands/MilCommandTrapDefend.h"
#include "EGameLogic/Military/Commands/MilCommandWarMachineIdle.h"
#include "EGameLogic/Effects/ProjectileEffectCreator.h"
#include "EGameLogic/Military/tests/FightTestWorld.h"

namespace FightTest {

namespace {

// The logic as the fights see it: what was launched and dealt.
class CFightLogic : public SettlerTest::CRecordingTurn {
public:
    // One entry per created effect. Firing, Target and Damage stay 0 when the creator is not a
    // projectile creator, so a Target of 0 can also mean a projectile with no target entity.
    struct SLaunch {
        uint32_t Type;
        int32_t Firing;
        int32_t Target;
        int32_t Damage;
    };
    // Records the launch and creates no effect, so a projectile never arrives and its damage is
    // never dealt in these tests. The cast tells projectile creators, which carry a shooter, a
    // target and damage, from other creators.
    uint32_t CreateEffectFromCreator(const CEffectCreator& creator) override {
        const auto* projectile = dynamic_cast<const CProjectileEffectCreator*>(&creator);
        Launches.push_back(projectile != nullptr ? SLaunch{creator.Type, projectile->FiringEntityID,
                                                           projectile->TargetEntityID, projectile->Damage}
                                                 : SLaunch{creator.Type, 0, 0, 0});
        // The size is taken after the push, so the ids run 1, 2, 3 and a launch never answers 0.
        return static_cast<uint32_t>(Launches.size());
    }
    // Notes the points, then lets the ILogicForEntities version do the real work, so a test can
    // check both the hit and the health it leaves, such as 50 - 7 = 43.
    void DealDamage(CEntity* attacker, CEntity& target, int32_t points) override {
        Hits.push_back(points);
        ILogicForEntities::DealDamage(attacker, target, points);
    }
    std::vector<SLaunch> Launches;
    std::vector<int32_t> Hits;
};

// A fight behavior that walks, as far as these commands ask it to.
class CWalkingFight : public CStationaryFightBehavior {
public:
    // Answers true, as if a path had been queued, and only notes the target's id. The unit itself
    // does not move.
    bool QueueAlertPathToTargetCommand(uint32_t, uint32_t target, int32_t, int32_t, float) override {
        Walks.push_back("to " + std::to_string(target));
        return true;
    }
    // Notes only X, cut to a whole number, so a walk to (5400, 5000) reads "to 5400". It shares
    // Walks with the walk to a target, where the number is an entity id instead.
    bool QueueAlertPathToPosCommand(uint32_t, const C2DVector& position, float) override {
        Walks.push_back("to " + std::to_string(static_cast<int32_t>(position.X)));
        return true;
    }
    C2DVector FindStandPositionNearby() override { return StandPosition; }
    // Every position counts as reachable, so whether a command walks depends on its own choices
    // and not on the landscape.
    bool CanReachAttackPosition(CEntity&, int32_t, int32_t, int32_t) override { return true; }
    std::vector<std::string> Walks;
    C2DVector StandPosition;
};

// Gives the same answer for every square, so a test switches the ground under the unit and around
// it with one flag.
class CRepellingLandscape : public SettlerTest::CSectorLandscape {
public:
    bool IsSquareRepelling(int32_t, int32_t) const override { return Repelling; }
    bool Repelling = false;
};

}  // namespace

// Puts a recording logic and a switchable landscape in place of the entity services and gives
// every attack mode the same simple values. A test changes m_Props where it needs to, makes a unit
// with Unit(), and then drives it by orders and by ExecuteCommands, one call for each pass over
// the command stack.
class FightCommandsTest : public StationaryFightTest {
protected:
    static constexpr uint32_t kBattleList = 301;
    static constexpr uint32_t kDefendList = 302;
    static constexpr uint32_t kShieldList = 303;
    static constexpr uint32_t kArmsList = 309;
    static constexpr uint32_t kFoeSwords = 62;

    // The base set-up runs first, because the properties and the manager changed below come from
    // the base fixture.
    void SetUp() override {
        StationaryFightTest::SetUp();
        Tw::CIDManager* lists = Tw::GetIDManagerByKey(kTaskListsIDManagerKey);
        for (uint32_t list : {kBattleList, kDefendList, kShieldList, kArmsList}) {
            // The manager is fetched by key and can outlive a single test, so an id is registered
            // only when it is not yet known. List 301 gets the name "TL_TestFight301".
            if (!lists->IsValidID(list)) lists->RegisterID(("TL_TestFight" + std::to_string(list)).c_str(), list);
        }
        // The cooldown is given in absolute turns, so the tests count from this known turn.
        m_Logic.Turn = 20;
        SEntityServices services = GetEntityServices();
        services.Logic = &m_Logic;
        services.Landscape = &m_Repelling;
        // The previous services are kept here and must be put back in TearDown, because the new
        // ones point at members of this fixture.
        m_Saved = SetEntityServices(services);
        // Melee: every hit 7 points, a cooldown of 1500 thousandths.
        for (CTargetCategory& category : m_Props.TargetCategoryList) {
            for (CAttackMode& mode : category.AttackModeList) {
                mode.BattleTL = kBattleList;
                mode.CooldownThousandths = 1500;
                // Without dice only the base value is left, which makes the damage the same on
                // each hit and lets the tests check exact health.
                mode.Damage.DiceCount = 0;
                mode.Damage.BaseValue = 7;
            }
        }
        m_Props.DefendTL = kDefendList;
        m_Props.DefendRange = 2000.0f;
        const std::string foe = "<AccessCategory>AccessCategoryAttackableSettler</AccessCategory><MaxHealth>100</MaxHealth>";
        AddType<CSettlerProps>(kFoeSwords, "U_TestFoeSword", foe);
        SetCategories(kFoeSwords, {19});
        // Comes after AddType and SetCategories, so that the new type and its categories are there
        // when types are grouped by category.
        m_Manager->BuildEntityTypesByCategory(m_EntitiesProps);
    }
    void TearDown() override {
        // Done before the base tears down, so that nothing there still works with the logic and
        // landscape of this test.
        SetEntityServices(m_Saved);
        StationaryFightTest::TearDown();
    }
    // Makes a unit at (5000, 5000) with 100 health and a fight behavior of the wanted class. The
    // behavior gets a pointer to m_Props, and some tests change the properties after this call and
    // count on the unit seeing it. Positions of foes in the tests are best read as distances from
    // this point.
    template <class TFight = CStationaryFightBehavior>
    TFight* Unit(CSettler** entity = nullptr) {
        CSettler* unit = Worker(C2DVector(5000, 5000), 1);
        unit->Health = 100;
        auto* fight = new TFight();
        unit->AddBehavior(fight);
        fight->InitFromProperties(&m_Props);
        // Each test starts without commands left from the initialisation and sets its own.
        fight->ClearCommands();
        if (entity != nullptr) *entity = unit;
        return fight;
    }
    // The command on top, as its class.
    template <class T>
    static T* Top(CBaseFightBehavior* fight) {
        // Gives null when the top command is of another class, so the tests use it both to fetch a
        // command and to check which one is running.
        return dynamic_cast<T*>(fight->CommandStack.GetTop());
    }

    CFightLogic m_Logic;
    CRepellingLandscape m_Repelling;
    SEntityServices m_Saved;
};

TEST_F(FightCommandsTest, ABattleWaitsForTheCooldownPlaysItsListAndHitsOnResuming) {
    m_Props.AmmunitionType = 4;
    m_Props.AmmunitionLimit = 3;
    // Category 0, mode 0 is the mode the battle below is made with, so its hit must use up one of
    // the 3 rounds.
    m_Props.TargetCategoryList[0].AttackModeList[0].ConsumeAmmunition = true;
    CSettler* unit = nullptr;
    CStationaryFightBehavior* fight = Unit(&unit);
    CSettler* foe = Enemy(SettlerTest::TypeSword, C2DVector(5100, 5000));
    // The cooldown ends 300 thousandths into this turn.
    fight->Cooldown.EndTurn = 20;
    fight->Cooldown.AdditionalThousandths = 300;
    fight->SetCommand(new CMilCommandBattle(fight, foe->GetID(), 0, 0));

    // Of the 1000 thousandths, 300 go into waiting for the cooldown. Then the battle list starts
    // and the command suspends, which leaves 700 for the rest of the turn.
    EXPECT_EQ(fight->ExecuteCommands(1000), 300);
    auto* battle = Top<CMilCommandBattle>(fight);
    ASSERT_NE(battle, nullptr);
    EXPECT_EQ(battle->State, CMilCommand::StateSuspended);
    EXPECT_TRUE(battle->BattleTaskListStarted);
    // The next cooldown runs from the 700 left: 300 + 1500 thousandths.
    EXPECT_EQ(fight->Cooldown.EndTurn, 21);
    // The sum of 1800 is one whole turn of 1000 and 800 more, so the cooldown ends in turn 20 + 1,
    // 800 thousandths in.
    EXPECT_EQ(fight->Cooldown.AdditionalThousandths, 800u);
    EXPECT_TRUE(unit->ObservesEntity(ATTACHMENT_ATTACKER_TARGET_INIT, foe->GetID()));
    EXPECT_NE(unit->MovingEntityFlags & CMilCommand::kMovingFlag, 0u);
    EXPECT_EQ(unit->CurrentTaskState, CBaseFightBehavior::kTaskStateLeft);
    // Starting the list does not hurt the foe yet. The damage falls only when the battle resumes.
    EXPECT_EQ(foe->Health, 50);

    // The battle list hands control back at the moment of the hit.
    CTaskArgs pass(CBaseFightBehavior::kTaskPassControl, false);
    unit->HandleTask(pass);
    // The 700 left over from the first call. The hit itself takes no time, hence 0.
    EXPECT_EQ(fight->ExecuteCommands(700), 0);
    EXPECT_EQ(foe->Health, 43);
    EXPECT_EQ(m_Logic.Hits, std::vector<int32_t>{7});
    EXPECT_EQ(fight->GetAmmunitionAmount(), 2);
    // Cleared by the hit. This flag tells the battle on its next run whether to strike or to begin
    // a new cycle.
    EXPECT_FALSE(battle->BattleTaskListStarted);

    // Still in the cooldown: the rest of the turn waits.
    unit->HandleTask(pass);
    // The cooldown lasts until turn 21, so a second resume in turn 20 neither hits nor starts the
    // list. The answer -1 means that the command is waiting out the turn.
    EXPECT_EQ(fight->ExecuteCommands(700), -1);
    EXPECT_EQ(foe->Health, 43);
    // The next turn, 800 thousandths in, the next cycle begins.
    m_Logic.Turn = 21;
    // 800 is the part of turn 21 that the cooldown still covers. Only after it does the list start
    // again.
    EXPECT_EQ(fight->ExecuteCommands(1000), 800);
    EXPECT_TRUE(battle->BattleTaskListStarted);

    // Without ammunition the mode cannot go on: the battle ends.
    fight->AmmunitionAmount = 0;
    // Puts the battle back to the point between two cycles. With the flag still set, the next run
    // would take the path of the hit instead of choosing whether to go on.
    battle->BattleTaskListStarted = false;
    battle->State = CMilCommand::StateRunning;
    unit->HandleTask(pass);
    fight->ExecuteCommands(1000);
    EXPECT_EQ(battle->State, CMilCommand::StateFinished);
    // A finished battle must also let go of its foe, or the foe would go on counting this unit as
    // an attacker.
    EXPECT_FALSE(unit->ObservesEntity(ATTACHMENT_ATTACKER_TARGET_INIT, foe->GetID()));
}

TEST_F(FightCommandsTest, AProjectileModeLaunchesWithTheDamageInsteadOfStriking) {
    CAttackMode& mode = m_Props.TargetCategoryList[0].AttackModeList[0];
    // A projectile effect on the mode turns the hit into a launch.
    mode.ProjectileEffect = 12;
    mode.ProjectileOffsetFront = 50.0f;
    CSettler* unit = nullptr;
    CStationaryFightBehavior* fight = Unit(&unit);
    CSettler* foe = Enemy(SettlerTest::TypeSword, C2DVector(5100, 5000));
    auto* battle = new CMilCommandBattle(fight, foe->GetID(), 0, 0);
    battle->State = CMilCommand::StateRunning;
    // With the state running and the list marked as started, the first pass goes straight to the
    // hit. No cooldown or task list has to be played before it.
    battle->BattleTaskListStarted = true;
    fight->SetCommand(battle);
    fight->ExecuteCommands(1000);
    ASSERT_EQ(m_Logic.Launches.size(), 1u);
    EXPECT_EQ(m_Logic.Launches[0].Type, 12u);
    EXPECT_EQ(m_Logic.Launches[0].Firing, static_cast<int32_t>(unit->GetID()));
    EXPECT_EQ(m_Logic.Launches[0].Target, static_cast<int32_t>(foe->GetID()));
    EXPECT_EQ(m_Logic.Launches[0].Damage, 7);
    // The 7 points travel with the projectile, so nothing is dealt at the moment of the shot and
    // the foe keeps its 50 health.
    EXPECT_TRUE(m_Logic.Hits.empty());
    EXPECT_EQ(foe->Health, 50);
}

TEST_F(FightCommandsTest, DefendingWithNothingToDoUsesTheTurnAndATargetInReachStartsABattle) {
    CSettler* unit = nullptr;
    CStationaryFightBehavior* fight = Unit(&unit);
    fight->StartDefend();
    auto* defend = Top<CMilCommandStationaryDefend>(fight);
    ASSERT_NE(defend, nullptr);
    EXPECT_FLOAT_EQ(defend->MaxAttackRange, 3000.0f);  // the largest MaxRange
    for (int32_t turn = 20; turn < 25; ++turn) {
        m_Logic.Turn = static_cast<uint32_t>(turn);
        // Run over several turns to show that idle defending uses up each turn and keeps the same
        // command, rather than finishing and being made anew.
        EXPECT_EQ(fight->ExecuteCommands(1000), -1);
        EXPECT_EQ(fight->CommandStack.GetTop(), defend);
    }
    EXPECT_EQ(unit->CurrentTaskState, CBaseFightBehavior::kTaskStateFight);

    // A foe within reach: the defend command gives way to a battle on it.
    CSettler* foe = Enemy(kFoeSwords, C2DVector(5150, 5000));
    // The searches of the idle turns have moved the search range on. Forcing it makes the next
    // pass look for targets at once.
    fight->SearchRange.ForceSearch = true;
    fight->ExecuteCommands(1000);
    // The defend command is only suspended and stays under the battle, so defending can go on when
    // the battle ends. A further pass is run before the battle is checked.
    EXPECT_EQ(defend->State, CMilCommand::StateSuspended);
    fight->ExecuteCommands(1000);
    auto* battle = Top<CMilCommandBattle>(fight);
    ASSERT_NE(battle, nullptr);
    EXPECT_EQ(battle->GetBattleTargetID(), foe->GetID());
    EXPECT_EQ(fight->GetBattleTarget(), foe->GetID());

    // The foe walks away: the mode no longer reaches it, the battle ends and
    // the search starts again at its smallest step.
    foe->SetPosition(C2DVector(5000, 9000));
    // Values the end of the battle has to overwrite, so that the checks for 0 and true below prove
    // a real reset.
    fight->SearchRange.RangeIndex = 3;
    fight->SearchRange.ForceSearch = false;
    battle->State = CMilCommand::StateRunning;
    // As the list is not marked as started, the battle checks its mode again instead of striking,
    // and so notices that the foe is gone.
    battle->BattleTaskListStarted = false;
    fight->ExecuteCommands(1000);
    EXPECT_EQ(battle->State, CMilCommand::StateFinished);
    EXPECT_EQ(fight->SearchRange.RangeIndex, 0u);
    EXPECT_TRUE(fight->SearchRange.ForceSearch);
}

TEST_F(FightCommandsTest, TheSearchInRangeAnswersOnlyTargetsWithinTheRangeAndOnlyWhenItsTurnHasCome) {
    CSettler* unit = nullptr;
    CStationaryFightBehavior* fight = Unit(&unit);
    CTestCommand* command = Command("search", 0, fight);
    fight->SetCommand(command);
    CSettler* foe = Enemy(kFoeSwords, C2DVector(5150, 5000));
    SAttackChoice choice;
    // Filled in beforehand, so that kNone afterwards shows that the call resets the choice even
    // when it finds nothing.
    choice.Result = 64;

    // A range of 0 finds nothing and does not begin a search either, which would leave Searching
    // set.
    EXPECT_EQ(command->FindTargetInRange(choice, unit->Position, 0.0f), 0u);
    EXPECT_EQ(choice.Result, SAttackChoice::kNone);
    EXPECT_FALSE(fight->SearchRange.Searching);

    fight->SearchRange.ForceSearch = true;
    EXPECT_EQ(command->FindTargetInRange(choice, unit->Position, 1000.0f), foe->GetID());
    EXPECT_EQ(choice.Result, CBaseFightBehavior::kRangeInRange);
    EXPECT_EQ(choice.AttackMode, 0);
    EXPECT_FALSE(fight->SearchRange.Searching);  // the search has ended and adapted
    // In the same turn the search range holds the next search back.
    EXPECT_EQ(command->FindTargetInRange(choice, unit->Position, 1000.0f), 0u);
    EXPECT_EQ(choice.Result, SAttackChoice::kNone);

    // Found by the search (its reach goes beyond the range) but out of the
    // range asked for: none, and the choice is reset.
    foe->SetPosition(C2DVector(5700, 5000));
    // The foe stands 700 from the unit. This check and the next make sure that the search by
    // itself does find it, so the 0 further down can only come from the range check.
    ASSERT_LT(fight->GetOuterRange(*foe, 550.0f), 700.0f);
    SAttackChoice wide;
    // A wider search step, so that the search reaches past the 550 asked for.
    fight->SearchRange.RangeIndex = 4;
    ASSERT_EQ(fight->FindBestTarget(unit->Position, 550.0f, wide), foe->GetID());
    fight->SearchRange.ForceSearch = true;
    EXPECT_EQ(command->FindTargetInRange(choice, unit->Position, 550.0f), 0u);
    EXPECT_EQ(choice.Result, SAttackChoice::kNone);
    // Each search uses up its turn, so it has to be forced again. The same foe now counts, since
    // 700 lies within 1000.
    fight->SearchRange.ForceSearch = true;
    EXPECT_EQ(command->FindTargetInRange(choice, unit->Position, 1000.0f), foe->GetID());

    // A fight behavior that does not choose its own targets (a soldier's)
    // finds none.
    CNotingFight* soldier = Fighter();
    CTestCommand* follow = Command("follow", 0, soldier);
    soldier->SetCommand(follow);
    EXPECT_EQ(follow->FindTargetInRange(choice, unit->Position, 1000.0f), 0u);
    EXPECT_EQ(choice.Result, SAttackChoice::kNone);
    EXPECT_EQ(soldier->AsStationaryFight(), nullptr);
    EXPECT_EQ(fight->AsStationaryFight(), fight);
}

TEST_F(FightCommandsTest, AnOrderedTargetIsAttackedWhileInReachAndItsBattleIsRunAbove) {
    CSettler* unit = nullptr;
    CStationaryFightBehavior* fight = Unit(&unit);
    CSettler* foe = Enemy(SettlerTest::TypeSword, C2DVector(5100, 5000));
    // The event lives only until the end of this statement, so the handler must take what it needs
    // from it at once.
    unit->HandleEvent(*std::make_unique<CQueuedEventAttack>(CStationaryFightBehavior::kOrderAttack, 0,
                                                             static_cast<int32_t>(foe->GetID())));
    auto* attack = Top<CMilCommandStationaryTargetAttack>(fight);
    ASSERT_NE(attack, nullptr);
    EXPECT_EQ(attack->AttackFlags, 1);
    EXPECT_FALSE(fight->AllowedToSwitchTargetInBattle);
    // The first pass suspends the target attack, and after the second the battle is on top. The
    // target attack stays below it in the stack.
    fight->ExecuteCommands(1000);
    EXPECT_EQ(attack->State, CMilCommand::StateSuspended);
    fight->ExecuteCommands(1000);
    ASSERT_NE(Top<CMilCommandBattle>(fight), nullptr);
    EXPECT_TRUE(fight->IsAttackingTarget(foe->GetID()));
    // A second order on the same target is ignored; a queued order waits.
    unit->HandleEvent(*std::make_unique<CQueuedEventAttack>(CStationaryFightBehavior::kOrderAttack, 0,
                                                             static_cast<int32_t>(foe->GetID())));
    // Had the order been taken, a new target attack would be on top in place of the battle.
    EXPECT_NE(Top<CMilCommandBattle>(fight), nullptr);
    CSettler* other = Enemy(SettlerTest::TypeSword, C2DVector(4900, 5000));
    unit->HandleEvent(*std::make_unique<CQueuedEventAttack>(CStationaryFightBehavior::kOrderAttack, 1,
                                                             static_cast<int32_t>(other->GetID())));
    // The 1 in the order puts it in the queue rather than replacing the commands. The queue holds
    // an event of its own, as the one passed in is already gone.
    EXPECT_EQ(fight->EventQueue.GetEvents().size(), 1u);
    EXPECT_NE(Top<CMilCommandBattle>(fight), nullptr);

    // Out of reach, the target attack ends; the default command defends.
    CSettler* far = Enemy(SettlerTest::TypeSword, C2DVector(5000, 9500));
    // The foe is 4500 away, more than any mode reaches.
    fight->SetCommand(new CMilCommandStationaryTargetAttack(fight, far->GetID(), 1));
    // Empties the queued order on the other foe. Otherwise that order could follow the finished
    // attack, and the default command would not be seen.
    fight->ClearEventQueue();
    fight->ExecuteCommands(1000);
    // The finished command is still on top after this pass. The next pass removes it and brings in
    // the default.
    EXPECT_EQ(fight->CommandStack.GetTop()->State, CMilCommand::StateFinished);
    fight->ExecuteCommands(1000);
    EXPECT_NE(Top<CMilCommandStationaryDefend>(fight), nullptr);
}

TEST_F(FightCommandsTest, OrdersStopDefendAndTrapDefendReplaceTheCommandsOrWaitInTheQueue) {
    CSettler* unit = nullptr;
    CStationaryFightBehavior* fight = Unit(&unit);
    CSettler* foe = Enemy(SettlerTest::TypeSword, C2DVector(5100, 5000));
    fight->SetCommand(new CMilCommandBattle(fight, foe->GetID(), 0, 0));
    unit->HandleEvent(*std::make_unique<CQueuedEvent>(CStationaryFightBehavior::kOrderStop, 0));
    auto* idle = Top<CMilIdleCommand>(fight);
    ASSERT_NE(idle, nullptr);
    EXPECT_EQ(idle->GetClassIdentifier(), CMilIdleCommand::kClassId);
    // Standing idle after a stop uses the list of the defend command.
    EXPECT_EQ(idle->TaskList, kDefendList);
    // A stop order to an idle unit is ignored.
    unit->HandleEvent(*std::make_unique<CQueuedEvent>(CStationaryFightBehavior::kOrderStop, 1));
    // This order was made to be queued, so an empty queue shows that it was dropped and not just
    // put off.
    EXPECT_TRUE(fight->EventQueue.GetEvents().empty());

    unit->HandleEvent(*std::make_unique<CQueuedEvent>(CStationaryFightBehavior::kOrderDefend, 0));
    EXPECT_NE(Top<CMilCommandStationaryDefend>(fight), nullptr);
    EXPECT_EQ(unit->PlayerSectorType, CStationaryFightBehavior::kSectorTypeFair);
    unit->HandleEvent(*std::make_unique<CQueuedEvent>(CStationaryFightBehavior::kOrderTrapDefend, 0));
    auto* trap = Top<CMilCommandTrapDefend>(fight);
    ASSERT_NE(trap, nullptr);
    EXPECT_FLOAT_EQ(trap->MaxAttackRange, 3000.0f);
    // Queued with kind 2, a defend order closes the queue.
    unit->HandleEvent(*std::make_unique<CQueuedEvent>(CStationaryFightBehavior::kOrderDefend, 1));
    EXPECT_EQ(fight->EventQueue.QueueState, CMilEventQueue::StateClosed);
    // The queued order closes the queue but does not touch the running command.
    EXPECT_NE(Top<CMilCommandTrapDefend>(fight), nullptr);
}

TEST_F(FightCommandsTest, AnOrderRevivesAUnitWhoseCommandsStoppedRunning) {
    CSettler* unit = nullptr;
    CStationaryFightBehavior* fight = Unit(&unit);
    for (int32_t i = 0; i < 301; ++i) {
        auto* quitter = new CTestCommand("quit", 0);
        quitter->SetOwner(fight);
        // Each command ends in the pass that starts it, so every pass is empty. Enough of them in
        // a row make the behavior stop running commands.
        quitter->StartState = CMilCommand::StateFinished;
        fight->SetCommand(quitter);
        fight->ExecuteCommands(1000);
    }
    // The whole turn comes back at once, without any command being run.
    EXPECT_EQ(fight->ExecuteCommands(1000), 1000);
    unit->HandleEvent(*std::make_unique<CQueuedEvent>(CStationaryFightBehavior::kOrderDefend, 0));
    // The order must clear the count of empty passes, or the new defend command would not be run
    // either.
    EXPECT_EQ(fight->GetEmptyPassCount(), 0);
    EXPECT_EQ(fight->ExecuteCommands(1000), -1);
    EXPECT_NE(Top<CMilCommandStationaryDefend>(fight), nullptr);
}

TEST_F(FightCommandsTest, AShieldIsRaisedUnderAttackAndLoweredAfterTheLastAttacker) {
    m_Props.RaiseShieldTaskList = kShieldList;
    m_Props.RaiseShieldFactor = 40;
    CSettler* unit = nullptr;
    CStationaryFightBehavior* fight = Unit(&unit);
    fight->StartDefend();
    // An attacker out of reach: nothing to hit, so the shield goes up.
    CSettler* first = Enemy(SettlerTest::TypeSword, C2DVector(5000, 9500));
    CSettler* second = Enemy(SettlerTest::TypeSword, C2DVector(5000, 9600));
    // The attackers' attachments to the unit are what make it count as attacked. They need not be
    // near or strike.
    first->AttachEntity(ATTACHMENT_ATTACKER_TARGET, unit->GetID(), 0, 0);
    second->AttachEntity(ATTACHMENT_ATTACKER_TARGET, unit->GetID(), 0, 0);
    fight->ExecuteCommands(1000);
    fight->ExecuteCommands(1000);
    auto* shield = Top<CMilCommandStationaryRaiseShield>(fight);
    ASSERT_NE(shield, nullptr);
    EXPECT_EQ(unit->ShieldFactor, 40);
    EXPECT_NE(unit->MovingEntityFlags & CMilCommand::kMovingFlag, 0u);
    EXPECT_EQ(fight->ExecuteCommands(1000), -1);
    first->DetachEntity(ATTACHMENT_ATTACKER_TARGET, unit->GetID(), false);
    // One attacker is still attached, so the shield command waits on and stays the same object.
    EXPECT_EQ(fight->ExecuteCommands(1000), -1);
    EXPECT_EQ(fight->CommandStack.GetTop(), shield);
    second->DetachEntity(ATTACHMENT_ATTACKER_TARGET, unit->GetID(), false);
    fight->ExecuteCommands(1000);
    // The shield ends in the first pass without attackers, and the defend command is back on top
    // after the next one.
    EXPECT_EQ(shield->State, CMilCommand::StateFinished);
    fight->ExecuteCommands(1000);
    EXPECT_NE(Top<CMilCommandStationaryDefend>(fight), nullptr);
    // The moving flag was set while the shield was up and must be gone once it is lowered.
    EXPECT_EQ(unit->MovingEntityFlags & CMilCommand::kMovingFlag, 0u);
}

TEST_F(FightCommandsTest, ATrapFiresOnceAtTheFirstTargetAndUsesTheWholeTurn) {
    m_Props.TargetCategoryList[0].AttackModeList[0].ProjectileEffect = 12;
    CSettler* unit = nullptr;
    CStationaryFightBehavior* fight = Unit(&unit);
    std::vector<uint32_t> shots;
    unit->AddEventHandler(CStationaryFightBehavior::kEventShot, new SettlerTest::CEventRecorder(shots));
    auto* trap = new CMilCommandTrapDefend(fight, kDefendList);
    fight->SetCommand(trap);
    EXPECT_EQ(fight->ExecuteCommands(1000), -1);
    EXPECT_TRUE(m_Logic.Launches.empty());
    Enemy(kFoeSwords, C2DVector(5150, 5000));
    // Called on the command itself, so that its own answer is seen: the shot uses all 1000
    // thousandths, although a shot in a battle uses none.
    EXPECT_EQ(trap->Execute(1000), 1000);
    EXPECT_EQ(trap->State, CMilCommand::StateFinished);
    EXPECT_EQ(m_Logic.Launches.size(), 1u);
    // The shot is told to the unit's handlers as well, once for the one launch.
    EXPECT_EQ(shots.size(), 1u);
}

TEST_F(FightCommandsTest, AWarMachineWaitsForItsCrewAndStepsOffRepellingGround) {
    m_Props.OperatingSoldierCount = 2;
    CSettler* unit = nullptr;
    CWalkingFight* fight = Unit<CWalkingFight>(&unit);
    auto* idle = new CMilCommandWarMachineIdle(fight);
    fight->SetCommand(idle);
    // No crew is attached while two are needed, so the machine waits through the turn and keeps
    // its command.
    EXPECT_EQ(fight->ExecuteCommands(1000), -1);
    EXPECT_EQ(fight->CommandStack.GetTop(), idle);

    // Repelling ground and a place to stand nearby: moved there at once.
    m_Repelling.Repelling = true;
    fight->StandPosition = C2DVector(5300, 5000);
    fight->ExecuteCommands(1000);
    EXPECT_EQ(idle->State, CMilCommand::StateFinished);
    // The position is changed directly by the command, without a walk being queued.
    EXPECT_FLOAT_EQ(unit->Position.X, 5300.0f);
    m_Repelling.Repelling = false;

    // With its crew (and not defended) it is done waiting.
    m_Props.OperatingSoldierCount = 0;
    auto* crewed = new CMilCommandWarMachineIdle(fight);
    fight->SetCommand(crewed);
    fight->ExecuteCommands(1000);
    EXPECT_EQ(crewed->State, CMilCommand::StateFinished);
}

TEST_F(FightCommandsTest, AutoAttackWalksToFarTargetsAndLeavesRepellingGround) {
    CSettler* unit = nullptr;
    CWalkingFight* fight = Unit<CWalkingFight>(&unit);
    m_Repelling.Repelling = true;
    fight->StandPosition = C2DVector(5400, 5000);
    struct SRow {
        // Given to the command as its last argument: after queuing the walk off the ground it
        // either finishes or only suspends, to go on after the walk.
        bool finish;
        int32_t state;
    };
    for (const SRow& row : {SRow{true, CMilCommand::StateFinished}, SRow{false, CMilCommand::StateSuspended}}) {
        SCOPED_TRACE(row.finish);
        fight->Walks.clear();
        auto* command = new CMilCommandAutoAttack(fight, kDefendList, row.finish);
        fight->SetCommand(command);
        // Only on the unit's own turn of ten.
        m_Logic.Turn = 10 * 5 + unit->GetID() % 10 + 1;
        EXPECT_EQ(fight->ExecuteCommands(1000), -1);
        EXPECT_TRUE(fight->Walks.empty());
        m_Logic.Turn = 10 * 6 + unit->GetID() % 10;
        fight->ExecuteCommands(1000);
        EXPECT_EQ(command->State, row.state);
        EXPECT_EQ(fight->Walks, std::vector<std::string>{"to 5400"});
    }
    // Ground that still repelled would send the unit away again before it looked for foes.
    m_Repelling.Repelling = false;

    // A foe beyond the modes' reach but within the defend range: walk to it.
    m_Props.DefendRange = 3500.0f;
    // Only the first category is left, because the longer range of another one would reach the foe
    // at 2600 and start a battle instead of a walk.
    m_Props.TargetCategoryList.resize(1);
    CSettler* foe = Enemy(kFoeSwords, C2DVector(5000, 7600));
    fight->Walks.clear();
    fight->SearchRange.ForceSearch = true;
    auto* command = new CMilCommandAutoAttack(fight, kDefendList, false);
    fight->SetCommand(command);
    fight->ExecuteCommands(1000);
    EXPECT_EQ(command->State, CMilCommand::StateSuspended);
    // The walk goes to the entity and not to a position, so the number is the foe's id.
    EXPECT_EQ(fight->Walks, std::vector<std::string>{"to " + std::to_string(foe->GetID())});
}

TEST_F(FightCommandsTest, StandingToArmsSwapsTheIdleListAndShootingNowFiresAtTheAim) {
    m_Props.StandToArmsTaskList = kArmsList;
    m_Props.TargetCategoryList[0].AttackModeList[0].ProjectileEffect = 12;
    CSettler* unit = nullptr;
    CStationaryFightBehavior* fight = Unit(&unit);
    fight->SetCommand(new CMilIdleCommand(fight, kDefendList));
    CEventValueBool arms(CStationaryFightBehavior::kEventStandToArms, true);
    unit->HandleEvent(arms);
    ASSERT_NE(Top<CMilIdleCommand>(fight), nullptr);
    EXPECT_EQ(Top<CMilIdleCommand>(fight)->TaskList, kArmsList);
    arms.Value = false;
    unit->HandleEvent(arms);
    // The change works in both directions, and the idle command stays on top.
    EXPECT_EQ(Top<CMilIdleCommand>(fight)->TaskList, kDefendList);

    // Shooting now with nothing in reach still fires, with the first mode.
    Tw::CEvent shoot(CStationaryFightBehavior::kEventShootNow);
    unit->HandleEvent(shoot);
    ASSERT_EQ(m_Logic.Launches.size(), 1u);
    // No target entity was found, so the launch carries 0 in its place.
    EXPECT_EQ(m_Logic.Launches[0].Target, 0);
}

TEST_F(FightCommandsTest, CommandsSurviveSavingInBothFormsWithTheirOwner) {
    CSettler* unit = nullptr;
    CStationaryFightBehavior* fight = Unit(&unit);
    CSettler* foe = Enemy(SettlerTest::TypeSword, C2DVector(5100, 5000));
    // Pushed directly, since SetCommand would replace the commands below and leave only one to
    // save.
    fight->CommandStack.PushTop(new CMilCommandStationaryDefend(fight, kDefendList));
    auto* attack = new CMilCommandStationaryTargetAttack(fight, foe->GetID(), 2);
    attack->State = CMilCommand::StateSuspended;
    fight->CommandStack.PushTop(attack);
    auto* battle = new CMilCommandBattle(fight, foe->GetID(), 1, 0);
    battle->State = CMilCommand::StateSuspended;
    battle->BattleTaskListStarted = true;
    battle->TargetPosition = C2DVector(5100, 5000);
    fight->CommandStack.PushTop(battle);
    fight->QueueEvent(CQueuedEventAttack(CStationaryFightBehavior::kOrderAttack, 1, 21), 1);
    // The last argument closes the queue, a state that has to survive saving along with the two
    // events.
    fight->QueueEvent(CQueuedEvent(CStationaryFightBehavior::kOrderDefend, 1), 2);
    // The same checks run for both forms of the serializer, so that neither loses a field the
    // other keeps.
    for (uint32_t mode : {0u, 1u}) {
        SCOPED_TRACE(mode);
        const std::string saved = EGL::Testing::WriteSerialized(*fight, mode);
        CStationaryFightBehavior copy;
        ReadObject(copy, saved);
        // The properties are handed over again after loading, as the copy was made without them.
        copy.InitAfterLoad(&m_Props);
        ASSERT_EQ(copy.CommandStack.GetCount(), 3u);
        auto* loadedBattle = dynamic_cast<CMilCommandBattle*>(copy.CommandStack.GetTop());
        ASSERT_NE(loadedBattle, nullptr);
        // The owner has to be the loaded behavior. A pointer to the original would let the copy's
        // commands act on the wrong unit.
        EXPECT_EQ(loadedBattle->GetOwner(), &copy);
        EXPECT_EQ(loadedBattle->GetBattleTargetID(), foe->GetID());
        EXPECT_EQ(loadedBattle->TargetCategoryIdx, 1);
        EXPECT_TRUE(loadedBattle->BattleTaskListStarted);
        EXPECT_FLOAT_EQ(loadedBattle->TargetPosition.X, 5100.0f);
        EXPECT_EQ(loadedBattle->State, CMilCommand::StateSuspended);
        auto* bottom = dynamic_cast<CMilCommandStationaryDefend*>(copy.CommandStack.GetBottom());
        ASSERT_NE(bottom, nullptr);
        EXPECT_EQ(bottom->TaskList, kDefendList);
        EXPECT_EQ(bottom->GetOwner(), &copy);
        ASSERT_EQ(copy.EventQueue.GetEvents().size(), 2u);
        EXPECT_EQ(copy.EventQueue.QueueState, CMilEventQueue::StateClosed);
        EXPECT_EQ(copy.EventQueue.GetEvents()[1]->GetEventId(), CStationaryFightBehavior::kOrderDefend);
        // The copy's commands let go of the unit when they go.
        copy.CommandStack.SetOwner(nullptr);
    }
}

}  // namespace FightTest
