// The fight behavior of units that walk: its props, the move, attack-move,
// stop and pathless-move orders it takes (dropped, queued or carried out)
// and the nudge it gives a flocking unit.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/QueuedEvents.h"
#include "EGameLogic/Military/Commands/MilCommandAlertPathToPos.h"
#include "EGameLogic/Military/Commands/MilCommandPathToPos.h"
#include "EGameLogic/Military/Commands/MilCommandStationaryDefend.h"
#include "EGameLogic/Military/FightBehavior.h"
#include "EGameLogic/Military/tests/FightTestWorld.h"
#include "EGameLogic/Movement/MilitaryMovementBehavior.h"

namespace FightTest {
namespace {

// The number matches the one in the name TL_201, which the props test reads from XML.
constexpr uint32_t kMoveList = 201;
// It differs from the move list so that a command's MoveTL shows which of the two lists was
// chosen.
constexpr uint32_t kRunList = 202;

// Stands in for the flocking behavior: counts the nudges.
class CFlockingStandIn final : public CBehavior {
public:
    uint32_t GetClassIdentifier() const override { return CFightBehavior::kFlockingBehaviorClassId; }
    void AttachToEntity(uint32_t entityId) override {
        EntityID = static_cast<int32_t>(entityId);
        // The handler is registered on the entity, so a nudge is counted only if it is sent as an
        // event through the unit.
        GetEntity()->AddEventHandler(CFightBehavior::kEventFlockingNudge,
                                     NewHandler<Tw::CEvent>(this, &CFlockingStandIn::Nudged));
    }
    void Nudged(Tw::CEvent&) { ++Nudges; }
    int32_t Nudges = 0;
};

// Builds on the stationary fight world and adds what walking needs: props with a move list, a
// movement behavior and an enemy type. The props are members of the fixture and are handed to the
// behaviors by address, so a test can change them before or after it makes a walker.
class MobileFightTest : public StationaryFightTest {
protected:
    void SetUp() override {
        StationaryFightTest::SetUp();
        // Only the stationary part of the walker's props is assigned, from the set-up of the base
        // class. The fields for walking keep their defaults until they are set below.
        static_cast<CStationaryFightBehaviorProps&>(m_WalkerProps) = m_Props;
        m_WalkerProps.MoveTaskList = kMoveList;
        m_MovementProps.Speed = 300.0f;
        // Two pi, a full turn in radians.
        m_MovementProps.RotationSpeed = 6.2831853f;
        AddType<CSettlerProps>(kFoeSwords, "U_TestMobileFoeSword",
                               "<AccessCategory>AccessCategoryAttackableSettler</AccessCategory>"
                               "<MaxHealth>100</MaxHealth>");
        SetCategories(kFoeSwords, {19});
        // The enemy type was added after the base set-up, so the table of types by category is
        // built again to include it.
        m_Manager->BuildEntityTypesByCategory(m_EntitiesProps);
    }
    static constexpr uint32_t kFoeSwords = 63;
    CFightBehavior* Walker(CSettler** entity = nullptr, CFlockingStandIn** flocking = nullptr) {
        CSettler* unit = Worker(C2DVector(5000, 5000), 1);
        unit->Health = 100;
        auto* movement = new CMilitaryMovementBehavior();
        unit->AddBehavior(movement);
        movement->InitFromProperties(&m_MovementProps);
        if (flocking != nullptr) {
            *flocking = new CFlockingStandIn();
            unit->AddBehavior(*flocking);
        }
        auto* fight = new CFightBehavior();
        unit->AddBehavior(fight);
        fight->InitFromProperties(&m_WalkerProps);
        // The event is sent last, when all behaviors are attached and have their props, so that a
        // handler looking for another behavior of the unit can find it.
        CEventInitializationComplete done;
        unit->HandleEvent(done);
        if (entity != nullptr) *entity = unit;
        return fight;
    }
    static void Order(CEntity& unit, uint32_t id, int32_t mode, C2DVector at, bool oriented = false,
                      float orientation = 0.0f) {
        CQueuedEventMove order(id, 0, at, orientation, oriented, true);
        // In these tests mode 0 is an order carried out now and mode 1 one appended to the queue.
        order.ProcessingFlag = mode;
        unit.HandleEvent(order);
    }

    CFightBehaviorProps m_WalkerProps;
    CMilitaryMovementBehaviorProps m_MovementProps;
};

TEST_F(MobileFightTest, PropsReadFromTheTypeFile) {
    CFightBehaviorProps props;
    EXPECT_EQ(props.AttackMoveRange, 0.0f);
    // With neither list set, the fallback ends at 0.
    EXPECT_EQ(props.GetAttackMoveTaskList(), 0u);
    ReadXml(props, "<MoveTaskList>TL_201</MoveTaskList><AttackMoveRange>2500</AttackMoveRange>");
    EXPECT_EQ(props.MoveTaskList, kMoveList);
    EXPECT_EQ(props.AttackMoveRange, 2500.0f);
    // Without an attack run list an attack-move plays the move list.
    EXPECT_EQ(props.GetAttackMoveTaskList(), kMoveList);
    props.AttackRunTaskList = kRunList;
    EXPECT_EQ(props.GetAttackMoveTaskList(), kRunList);
    // A range that is not a number is refused with an exception while reading, since every later
    // comparison with it would be false.
    EXPECT_THROW(ReadXml(props, "<AttackMoveRange>nan</AttackMoveRange>"), Tw::CException);
}

TEST_F(MobileFightTest, AMoveOrderWalksAndTheSameOrderAgainChangesNothing) {
    CSettler* unit = nullptr;
    CFightBehavior* fight = Walker(&unit);
    const C2DVector target(7000, 5000);
    Order(*unit, CFightBehavior::kOrderMove, 0, target);
    auto* path = dynamic_cast<CMilCommandPathToPos*>(fight->CommandStack.GetTop());
    ASSERT_NE(path, nullptr);
    // The cast would also accept a class derived from the path command; the class id pins down the
    // exact one.
    EXPECT_EQ(path->GetClassIdentifier(), CMilCommandPathToPos::kClassId);
    EXPECT_EQ(path->TargetPos, target);
    EXPECT_EQ(path->MoveTL, kMoveList);
    EXPECT_EQ(fight->CommandStack.GetCount(), 1u);
    // The same place without an orientation: the command stays as it is.
    path->BlockWaitTurns = 4;  // marks this command
    Order(*unit, CFightBehavior::kOrderMove, 0, target);
    EXPECT_EQ(fight->CommandStack.GetTop(), path);
    EXPECT_EQ(path->BlockWaitTurns, 4);
    // With a new orientation the walk starts again, and the unit will turn.
    Order(*unit, CFightBehavior::kOrderMove, 0, target, true, 1.5f);
    // The pointer is fetched again because the order may have put another command on the stack.
    path = dynamic_cast<CMilCommandPathToPos*>(fight->CommandStack.GetTop());
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->BlockWaitTurns, 0);
    EXPECT_EQ(fight->CommandStack.GetCount(), 1u);
    float orientation = 0.0f;
    ASSERT_TRUE(unit->GetTargetOrientation(orientation));
    EXPECT_FLOAT_EQ(orientation, 1.5f);
    path->BlockWaitTurns = 4;
    // Place and orientation are both the same as before, so this order is dropped too and the mark
    // stays.
    Order(*unit, CFightBehavior::kOrderMove, 0, target, true, 1.5f);
    EXPECT_EQ(path->BlockWaitTurns, 4);
}

// A movement whose every step is broken off (the unit is blocked).
class CAlwaysBlockedMovement final : public CMilitaryMovementBehavior {
public:
    int32_t Move(int32_t thousandths) override {
        ++Tries;
        if (CMovingEntity* unit = GetMovingEntity()) {
            // Only the state bits are replaced; the unit's other flags are kept.
            unit->MovingEntityFlags = (unit->MovingEntityFlags & ~CMovingEntity::kStateMask) | CMovingEntity::StateBrokenOff;
        }
        return thousandths;
    }
    int32_t Tries = 0;
};

TEST_F(MobileFightTest, AWalkBlockedOnEveryStepWaitsOneTwoFourEightThenSixteenTurnsBetweenTries) {
    CSettler* unit = Worker(C2DVector(5000, 5000), 1);
    unit->Health = 100;
    auto* movement = new CAlwaysBlockedMovement();
    unit->AddBehavior(movement);
    movement->InitFromProperties(&m_MovementProps);
    auto* fight = new CFightBehavior();
    unit->AddBehavior(fight);
    fight->InitFromProperties(&m_WalkerProps);
    CEventInitializationComplete done;
    unit->HandleEvent(done);
    // The command is run by hand and never put on the stack, so only its own waiting decides when
    // a try is made.
    CMilCommandPathToPos path(fight, kMoveList, C2DVector(7000, 5000));
    path.Start();
    // The turns between one try and the next, and the wait set after each.
    std::vector<int32_t> gaps;
    std::vector<int32_t> waits;
    int32_t lastTry = 0;
    // With the first try on turn 1, the next ones fall on turns 3, 6, 11, 20 and 37. The limit of
    // 80 leaves room for that and ends the loop if the tries stop coming.
    for (int32_t turn = 1; turn <= 80 && waits.size() < 6; ++turn) {
        const int32_t before = movement->Tries;
        path.Execute(1000);
        // No new try means the command waited out this turn.
        if (movement->Tries == before) continue;
        // The first try has no earlier one to measure from, so six waits give five gaps. From turn
        // 3 to turn 6 the gap is 6 - 3 - 1 = 2.
        if (before > 0) gaps.push_back(turn - lastTry - 1);
        lastTry = turn;
        waits.push_back(path.BlockWaitTurns);
    }
    EXPECT_EQ(waits, (std::vector<int32_t>{1, 2, 4, 8, 16, 16}));
    EXPECT_EQ(gaps, (std::vector<int32_t>{1, 2, 4, 8, 16}));
}

TEST_F(MobileFightTest, AppendedOrdersWaitInTheQueueAndStopsAreIgnoredWhileDefendingInPlace) {
    CSettler* unit = nullptr;
    CFightBehavior* fight = Walker(&unit);
    Order(*unit, CFightBehavior::kOrderMove, 0, C2DVector(7000, 5000));
    const CMilCommand* walking = fight->CommandStack.GetTop();
    Order(*unit, CFightBehavior::kOrderMove, 1, C2DVector(7000, 7000));
    Order(*unit, CFightBehavior::kOrderAttackMove, 1, C2DVector(5000, 7000));
    // Even a stop waits its turn when it is appended: it becomes the third entry and the walk goes
    // on.
    CQueuedEvent stop(CFightBehavior::kOrderHalt, 1);
    unit->HandleEvent(stop);
    EXPECT_EQ(fight->CommandStack.GetTop(), walking);
    EXPECT_EQ(fight->EventQueue.GetEvents().size(), 3u);
    // A stop now clears the queue and the unit defends where it stands.
    CQueuedEvent now(CFightBehavior::kOrderHalt, 0);
    unit->HandleEvent(now);
    EXPECT_EQ(fight->EventQueue.GetEvents().size(), 0u);
    ASSERT_NE(dynamic_cast<CMilCommandStationaryDefend*>(fight->CommandStack.GetTop()), nullptr);
    EXPECT_EQ(unit->PlayerSectorType, 3);
    // Defending in place, with a battle above or not, a stop is ignored.
    const CMilCommand* defend = fight->CommandStack.GetTop();
    // A battle is laid over the defend command. The unit must still count as defending in place,
    // which means looking beneath the top of the stack.
    fight->CommandStack.PushTop(Command("battle", 1000, fight));
    EXPECT_TRUE(fight->IsStationaryDefending());
    EXPECT_FALSE(fight->IsBusy());
    unit->HandleEvent(now);
    EXPECT_EQ(fight->CommandStack.GetBottom(), defend);
    // Both commands are still there, so the ignored stop did not throw away the battle either.
    EXPECT_EQ(fight->CommandStack.GetCount(), 2u);
}

TEST_F(MobileFightTest, AnAttackMoveRunsWithItsListAndRange) {
    m_WalkerProps.AttackMoveRange = 1800.0f;
    CSettler* unit = nullptr;
    CFightBehavior* fight = Walker(&unit);
    Order(*unit, CFightBehavior::kOrderAttackMove, 0, C2DVector(9000, 5000));
    auto* alert = dynamic_cast<CMilCommandAlertPathToPos*>(fight->CommandStack.GetTop());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->MoveTL, kMoveList);
    EXPECT_EQ(alert->AlertRange, 1800.0f);
    // The walker already exists, and the change still takes effect with the next order: the
    // behavior reads the props when it needs them and keeps no copy.
    m_WalkerProps.AttackRunTaskList = kRunList;
    Order(*unit, CFightBehavior::kOrderAttackMove, 0, C2DVector(9000, 6000));
    alert = dynamic_cast<CMilCommandAlertPathToPos*>(fight->CommandStack.GetTop());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->MoveTL, kRunList);
    // The second attack-move took the place of the first instead of being stacked on it.
    EXPECT_EQ(fight->CommandStack.GetCount(), 1u);

    // An enemy within the alert range and the reach of a mode is fought at
    // once; the walk waits beneath the battle.
    const CSettler* foe = Enemy(kFoeSwords, unit->Position + C2DVector(150, 0));
    m_Calls.Turn = 40;
    fight->SearchRange.ForceSearch = true;
    fight->ExecuteCommands(1000);
    fight->ExecuteCommands(1000);
    EXPECT_EQ(fight->GetBattleTarget(), foe->GetID());
    // The walk was not dropped, so the unit can go on with it once the battle above it is gone.
    EXPECT_EQ(fight->CommandStack.GetBottom(), alert);
}

TEST_F(MobileFightTest, APathlessMoveGoesStraightUnlessItIsTheSame) {
    CSettler* unit = nullptr;
    CFightBehavior* fight = Walker(&unit);
    CEventPosition move(CFightBehavior::kEventMoveWithoutPathing, C2DVector(5600, 5000));
    unit->HandleEvent(move);
    auto* straight = dynamic_cast<CMilCommandMoveWithoutPathing*>(fight->CommandStack.GetTop());
    ASSERT_NE(straight, nullptr);
    unit->HandleEvent(move);
    // The same pointer is still on top, so the repeated event did not restart the move.
    EXPECT_EQ(fight->CommandStack.GetTop(), straight);
    // The way is 600 long. Forty rounds are more of a limit than a measure: only the place where
    // the unit ends up is checked.
    for (int32_t turn = 0; turn < 40; ++turn) fight->ExecuteCommands(1000);
    EXPECT_TRUE(unit->Position.IsNearlyEqual(C2DVector(5600, 5000), 1.0f));
}

TEST_F(MobileFightTest, AFlockingUnitIsNudgedEveryTenthTurnWhileIdle) {
    CSettler* unit = nullptr;
    CFlockingStandIn* flocking = nullptr;
    CFightBehavior* fight = Walker(&unit, &flocking);
    EXPECT_TRUE(fight->HasFlockingBehavior);
    fight->CreateDefaultCommand();
    // The unit needs an idle command on top for this test, so one is set if the default left the
    // stack empty.
    if (fight->CommandStack.GetTop() == nullptr) fight->SetCommand(new CMilIdleCommand(fight, 0));
    std::vector<uint32_t> nudged;
    for (uint32_t turn = 0; turn < 30; ++turn) {
        m_Calls.Turn = turn;
        const int32_t before = flocking->Nudges;
        fight->AfterCommandsOfTurn();
        if (flocking->Nudges != before) nudged.push_back(turn);
    }
    // The turn within each ten depends on the unit's id, which spreads the nudges of many units
    // over different turns. An id ending in 3 is nudged on turns 3, 13 and 23.
    const uint32_t first = unit->GetID() % 10;
    EXPECT_EQ(nudged, (std::vector<uint32_t>{first, first + 10, first + 20}));
    // Walking, or dead, it is left alone.
    Order(*unit, CFightBehavior::kOrderMove, 0, C2DVector(8000, 5000));
    // This is a turn on which the idle unit was nudged, so a count that stays at 3 can only come
    // from the walk.
    m_Calls.Turn = first;
    fight->AfterCommandsOfTurn();
    EXPECT_EQ(flocking->Nudges, 3);
    // A unit without a flocking behavior is never nudged.
    EXPECT_FALSE(Walker()->HasFlockingBehavior);
}

}  // namespace
}  // namespace FightTest
