// The moving entity: waiting, the movement state and its events, target
// orientation, healing and its stored form.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/tests/EntityTestWorld.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/MovingEntities/OccupationGrid.h"
#include "EGameLogic/Regions/EntityRegionGrids.h"
#include "EGameLogic/Search/SpiralPositionIterator.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace EntityTest {
namespace {


// Both ids are arbitrary to the unit: it gets them as movement arguments and sends one back when
// the movement ends. CreateUnit logs both, so m_Events shows which end was reported and in which
// order.
constexpr uint32_t kSucceeded = 0x1F001;
constexpr uint32_t kFailed = 0x1F002;

// Notes the ids of the events it is given.
class CMovementEventLog final : public IEventHandler {
public:
    explicit CMovementEventLog(std::vector<uint32_t>& log) : m_Log(log) {}
    // Only the id is kept, so the log suits an event of any class.
    void Handle(Tw::CEvent& event) override { m_Log.push_back(event.GetEventId()); }

private:
    std::vector<uint32_t>& m_Log;
};

// A unit that heals 10 points every second.
class CHealingUnit final : public CMovingEntity {
public:
    // With this value a due second lifts 85 to 95, and the next one would pass a maximum of 100.
    int32_t GetHealingPoints() const override { return 10; }
};

class CMovingEntityWorld : public CEntityWorld {
protected:
    // Both handlers write into the same vector, so its order is the order of sending. A test that
    // creates the unit and then checks for an exact list has to clear m_Events between its steps.
    CMovingEntity* CreateUnit(C2DVector position = C2DVector(500, 500)) {
        auto* unit = dynamic_cast<CMovingEntity*>(Create(TypePlain, position, 1, 0, -1, CMovingEntity::kClassId));
        EXPECT_NE(unit, nullptr);
        unit->AddEventHandler(kSucceeded, new CMovementEventLog(m_Events));
        unit->AddEventHandler(kFailed, new CMovementEventLog(m_Events));
        return unit;
    }
    std::vector<uint32_t> m_Events;
};

// Thousandths of a second are stored times ten, so 250 becomes 2500, and each HandleStateWaiting
// call takes its argument off that: 2500, 1500, 500. The result is -1 while the wait goes on, -2
// when it ends exactly with the turn, and otherwise the unused part of the turn.
TEST_F(CMovingEntityWorld, WaitingCountsDownTheTurnBudget) {
    CMovingEntity* unit = CreateUnit();
    EXPECT_EQ(unit->GetMovementState(), 1u);
    CTaskArgsThousandths wait;
    wait.TaskType = TASK_WAIT;
    wait.Thousandths = 250;
    unit->HandleTask(wait);
    EXPECT_EQ(unit->TimeToWait, 2500);
    EXPECT_EQ(unit->CurrentTaskState, CMovingEntity::kTaskStateWaiting);
    EXPECT_EQ(unit->HandleStateWaiting(1000), -1);
    EXPECT_EQ(unit->HandleStateWaiting(1000), -1);
    // Only 500 of the wait is left against a budget of 1000, so the remaining 500 is handed back.
    EXPECT_EQ(unit->HandleStateWaiting(1000), 500);

    // Exactly one turn: over with nothing left.
    unit->SetTimeToWait(100);
    EXPECT_EQ(unit->HandleStateWaiting(1000), -2);
    // The event sets the wait the same way; a huge wait does not wrap.
    CEventValueInt event(0x12004, 40);
    unit->HandleEvent(event);
    EXPECT_EQ(unit->TimeToWait, 400);
    // The factor of ten would overflow here, so the stored value stays at the largest int32_t.
    unit->SetTimeToWait(INT32_MAX);
    EXPECT_EQ(unit->TimeToWait, INT32_MAX);
}

// The states seen here are 1 for reached or standing, 2 for failed and 3 for broken off; IsMoving
// covers the time between. The steps build on each other: each one starts from the position,
// target and remembered failed target that the one before it left behind.
TEST_F(CMovingEntityWorld, MovementStateEventsAndTheLastFailedTarget) {
    CMovingEntity* unit = CreateUnit(C2DVector(500, 500));
    EXPECT_EQ(unit->TargetPos.X, 500.0f);

    // Already there: ends at once as reached, with its event, and keeps the
    // task state.
    unit->SetMovementTargetPosition(C2DVector(900, 900));
    unit->CurrentTaskState = 3;
    unit->MoveToPositionWithEvents(C2DVector(500, 500), kSucceeded, kFailed, 0, 4);
    EXPECT_EQ(unit->GetMovementState(), 1u);
    EXPECT_EQ(m_Events, std::vector<uint32_t>({kSucceeded}));
    EXPECT_EQ(unit->CurrentTaskState, 3);
    EXPECT_EQ(unit->LastFailedMovementTargetPosition.X, 900.0f);
    EXPECT_EQ(unit->TargetPos.X, 500.0f);

    // Standing still, a failed end keeps the state, sends the reached event
    // again and clears the remembered target.
    unit->EndMovement(2, 0);
    EXPECT_EQ(unit->GetMovementState(), 1u);
    EXPECT_EQ(m_Events, std::vector<uint32_t>({kSucceeded, kSucceeded}));
    EXPECT_EQ(unit->LastFailedMovementTargetPosition.X, 0.0f);

    // A real movement: 0 while under way, a task state outside the moving
    // ones fails it.
    m_Events.clear();
    // Drops any mark left from before, so that the true result further down can only come from the
    // movement just started.
    unit->ClearRepositionedFlag();
    EXPECT_EQ(unit->MoveToPositionWithEvents(C2DVector(800, 600), kSucceeded, kFailed, 0, 4), 0);
    EXPECT_TRUE(unit->IsMoving());
    EXPECT_EQ(unit->CurrentTaskState, 4);
    // The call returns the old value of the flag and clears it, hence true once and then false.
    EXPECT_TRUE(unit->ClearRepositionedFlag());
    EXPECT_FALSE(unit->ClearRepositionedFlag());
    // 45 is one of the task states that may go with a movement, so the unit keeps moving; 6 is
    // not, and setting it ends the movement as failed.
    unit->SetCurrentTaskState(45);
    EXPECT_TRUE(unit->IsMoving());
    unit->SetCurrentTaskState(6);
    EXPECT_EQ(unit->GetMovementState(), 2u);
    EXPECT_EQ(m_Events, std::vector<uint32_t>({kFailed}));
    // On failure the target that was given up, 800, is remembered, and TargetPos falls back to the
    // unit's own position, 500.
    EXPECT_EQ(unit->LastFailedMovementTargetPosition.X, 800.0f);
    EXPECT_EQ(unit->TargetPos.X, 500.0f);

    // Arrival snaps onto the target; 0 counts as failed; 3 is broken off.
    m_Events.clear();
    // This overload takes start flags in place of event ids and a task state. The three movements
    // begun this way end without any event, which the check for an empty log confirms at the end
    // of the block.
    unit->StartMovement(C2DVector(700, 700), 0);
    unit->EndMovement(1, 1);
    EXPECT_EQ(unit->Position.X, 700.0f);
    EXPECT_EQ(unit->LastFailedMovementTargetPosition.X, 0.0f);
    unit->StartMovement(C2DVector(100, 100), 0);
    // EndMovement returns the state it settled on, so the 0 passed in comes back as 2.
    EXPECT_EQ(unit->EndMovement(0, 0), 2);
    unit->StartMovement(C2DVector(100, 100), 0);
    EXPECT_EQ(unit->EndMovement(3, 0), 3);
    EXPECT_TRUE(unit->HasMovingFlagsValue3());
    EXPECT_TRUE(m_Events.empty());

    // Start flag bit 0 skips the sector check.
    unit->StartMovement(C2DVector(100, 100), 1);
    EXPECT_NE(unit->MovingEntityFlags & CMovingEntity::kFlagNoStartSectorCheck, 0u);
    // Setting a target during a movement redirects it without ending it and leaves a flag saying
    // so.
    unit->SetMovementTargetPosition(C2DVector(50, 60));
    EXPECT_TRUE(unit->IsMoving());
    EXPECT_NE(unit->MovingEntityFlags & CMovingEntity::kFlagTargetSetFromOutside, 0u);
    // A new start with flags 0 has to remove both marks, otherwise they would carry over from the
    // previous movement.
    unit->StartMovement(C2DVector(100, 100), 0);
    EXPECT_EQ(unit->MovingEntityFlags & (CMovingEntity::kFlagNoStartSectorCheck |
                                         CMovingEntity::kFlagTargetSetFromOutside), 0u);
}

// The check needs region grids to know the size of the world, so the test installs its own of 64 x
// 64 squares. With 100 units to a square, 6450 lies past the far edge and -1 before the near one.
// Both targets fail within the call itself, with the failed event sent and TargetPos back at the
// unit.
TEST_F(CMovingEntityWorld, ATargetOutsideTheWorldFailsAtOnce) {
    CEntityRegionGrids grids;
    grids.Rebuild(64, 64);
    CEntityRegionGrids* previous = SetEntityRegionGrids(&grids);
    CMovingEntity* unit = CreateUnit(C2DVector(500, 500));
    for (const C2DVector& outside : {C2DVector(-1.0f, 500.0f), C2DVector(500.0f, 64.0f * 100.0f + 50.0f)}) {
        m_Events.clear();
        unit->MoveToPositionWithEvents(outside, kSucceeded, kFailed, 0, 4);
        EXPECT_EQ(unit->GetMovementState(), 2u);
        EXPECT_EQ(m_Events, std::vector<uint32_t>({kFailed}));
        EXPECT_EQ(unit->TargetPos.X, 500.0f);
    }
    // The counterpart: a target inside the same grids starts normally, so the failures above come
    // from the position alone.
    unit->StartMovement(C2DVector(1500.0f, 1500.0f), 0);
    EXPECT_TRUE(unit->IsMoving());
    // The grids are a local object, so the previous pointer has to be back before the test
    // returns.
    SetEntityRegionGrids(previous);
}

// Answers the fight query 0x20100 with a fixed value.
class CFightAnswer final : public IEventHandler {
public:
    explicit CFightAnswer(bool fighting) : m_Fighting(fighting) {}
    // The cast is unchecked: this handler may only be registered for an id whose event really is a
    // CEventGetValueBool.
    void Handle(Tw::CEvent& event) override { static_cast<CEventGetValueBool&>(event).Result = m_Fighting; }

private:
    bool m_Fighting;
};

// Query 0x20103 is answered as the opposite of 0x20100, which the unit asks of its own handlers.
// Without a handler the inner answer stays false, so the outer one is true; adding
// CFightAnswer(true) turns it round.
TEST_F(CMovingEntityWorld, FightAndMetaFormationQueries) {
    CMovingEntity* unit = CreateUnit();
    CEventGetValueBool notFighting(0x20103);
    unit->HandleEvent(notFighting);
    EXPECT_TRUE(notFighting.Result);  // nobody answers: not fighting
    unit->AddEventHandler(0x20100, new CFightAnswer(true));
    unit->HandleEvent(notFighting);
    EXPECT_FALSE(notFighting.Result);

    // 0x20104 reads the stored id and 0x20106 resets it to 0, the value for no formation.
    unit->MetaFormationID = 12;
    CEventGetValueInt formation(0x20104);
    unit->HandleEvent(formation);
    EXPECT_EQ(formation.Result, 12);
    Tw::CEvent leave(0x20106);
    unit->HandleEvent(leave);
    EXPECT_EQ(unit->MetaFormationID, 0);
}

// Angles are radians brought into one full turn: -7 plus two turns of 6.2832 gives 5.566. A
// difference is taken the short way round and has no sign, so 0.1 and 6.2 are 6.2832 - 6.1 =
// 0.1832 apart in either order.
TEST_F(CMovingEntityWorld, AnglesAndTargetOrientation) {
    EXPECT_NEAR(NormalizeAngle(-7.0f), 5.566f, 1e-3f);
    EXPECT_NEAR(AngleDifference(0.1f, 6.2f), 0.1832f, 1e-3f);
    EXPECT_NEAR(AngleDifference(6.2f, 0.1f), 0.1832f, 1e-3f);
    EXPECT_NEAR(AngleDifference(0.0f, 3.0f), 3.0f, 1e-5f);
    EXPECT_NEAR(AngleDifference(-1.0f, 1.0f), 2.0f, 1e-5f);

    CMovingEntity* unit = CreateUnit();
    float angle = 9.0f;
    // With no target set, the orientation counts as reached, so a caller waiting for the turn to
    // finish does not hang.
    EXPECT_TRUE(unit->HasReachedTargetOrientation(0.01f));
    EXPECT_FALSE(unit->GetTargetOrientation(angle));
    // The output is written even when the call returns false: the 9 from above is replaced by 0.
    EXPECT_EQ(angle, 0.0f);
    unit->SetTargetOrientation(-7.0f);
    EXPECT_TRUE(unit->GetTargetOrientation(angle));
    EXPECT_NEAR(angle, 5.566f, 1e-3f);
    EXPECT_FALSE(unit->HasReachedTargetOrientation(0.1f));
    unit->SetOrientation(5.5f);
    // The distance is 5.566 - 5.5 = 0.066. The tolerance is -0.1, so its sign must be ignored for
    // this to count as reached.
    EXPECT_TRUE(unit->HasReachedTargetOrientation(-0.1f));
    unit->ClearTargetOrientation();
    EXPECT_FALSE(unit->GetTargetOrientation(angle));

    // Turning fails a running movement; turning to the own orientation
    // sets nothing.
    unit->StartMovement(C2DVector(900, 900), kSucceeded, kFailed, 1);
    // The movement is failed before the orientations are compared, so even a turn that has nothing
    // to do stops the unit.
    unit->TurnTo(unit->Orientation, 11);
    EXPECT_EQ(unit->GetMovementState(), 2u);
    EXPECT_FALSE(unit->GetTargetOrientation(angle));
    unit->TurnTo(1.0f, 11);
    EXPECT_TRUE(unit->GetTargetOrientation(angle));
    EXPECT_EQ(unit->CurrentTaskState, 11);
}

// A second is ten turns: nothing happens on turns 1 to 9, turn 10 adds 10 points, and turn 20
// would reach 105 but stops at MaxHealth.
TEST_F(CMovingEntityWorld, HealingOncePerSecondAndNeverFromZero) {
    Props(TypePlain).MaxHealth = 100;
    CEntityCreator creator;
    creator.EntityType = TypePlain;
    creator.Position = C2DVector(500, 500);
    creator.PlayerID = 1;
    creator.Health = 85;
    // CHealingUnit has no class id of its own to create it by, so the test makes it directly and
    // runs the two init steps itself, creator first and properties second.
    std::unique_ptr<CHealingUnit> unit(new CHealingUnit());
    unit->InitFromCreator(creator);
    unit->InitEntityFromProperties();
    ASSERT_EQ(unit->Health, 85);
    for (int32_t turn = 1; turn <= 9; ++turn) {
        // ExecuteTurn takes no turn number, so the logic's turn has to be set before each call.
        m_Logic.Turn = turn;
        unit->ExecuteTurn();
    }
    EXPECT_EQ(unit->Health, 85);
    m_Logic.Turn = 10;
    unit->ExecuteTurn();
    EXPECT_EQ(unit->Health, 95);
    m_Logic.Turn = 20;
    unit->ExecuteTurn();
    EXPECT_EQ(unit->Health, 100);  // capped at the maximum

    // Suspended healing counts nothing.
    unit->Health = 50;
    unit->MovingEntityFlags |= CMovingEntity::kFlagHealingSuspended;
    m_Logic.Turn = 30;
    unit->ExecuteTurn();
    EXPECT_EQ(unit->Health, 50);
    // Taken off again, or the zero health case at the end would pass because of the suspension and
    // not because of its own rule.
    unit->MovingEntityFlags &= ~CMovingEntity::kFlagHealingSuspended;

    // A hit restarts the count.
    unit->SecondsSinceHealthPointRefresh = 7;
    unit->Hurt(1);
    EXPECT_EQ(unit->SecondsSinceHealthPointRefresh, 0);

    // Turn 40 is a full second again and healing is no longer suspended, so only the health of 0
    // keeps the unit from gaining points.
    unit->Health = 0;
    m_Logic.Turn = 40;
    unit->ExecuteTurn();
    EXPECT_EQ(unit->Health, 0);
}

// Writes a moving unit and reads it back as a new object, once per writer mode. The values set
// beforehand differ from the defaults, so a field lost on the way would show.
TEST_F(CMovingEntityWorld, StoredFormKeepsTheMovementState) {
    CMovingEntity* unit = CreateUnit(C2DVector(1200, 300));
    // Waiting is a task state that ends a movement, so it comes first.
    unit->SetTimeToWait(30);
    unit->StartMovement(C2DVector(2000, 2500), kSucceeded, kFailed, 1);
    unit->SetTargetOrientation(2.0f);
    ASSERT_TRUE(unit->IsMoving());
    unit->MetaFormationID = 4;
    for (uint32_t mode : {0u, 1u}) {
        Tw::CMemoryStream stream;
        {
            // The writer lives in its own scope, so it is finished and destroyed before the stream
            // is read.
            std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(mode, &stream, false));
            writer->BeginOfBlock("root", 1, 1, 0);
            writer->WriteObject(unit, "Entity", 0);
            writer->EndOfBlock();
            writer->Finish();
        }
        stream.SetPosition(0);
        // The reader is not told the mode; it has to find the format from the stream.
        std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReaderFromStream(stream, false));
        reader->BeginOfBlock("root", 1, 1, 0);
        std::unique_ptr<Tw::IObject> object(reader->ReadNewObject("Entity", 0));
        reader->EndOfBlock();
        auto* back = dynamic_cast<CMovingEntity*>(object.get());
        ASSERT_NE(back, nullptr) << mode;
        EXPECT_EQ(back->TargetPos.Y, 2500.0f);
        EXPECT_EQ(back->MovingEntityFlags, unit->MovingEntityFlags);
        EXPECT_EQ(back->TargetOrientation, 2.0f);
        // 30 thousandths, stored times ten.
        EXPECT_EQ(back->TimeToWait, 300);
        EXPECT_EQ(back->MovementClientMoveSucceededEventType, static_cast<int32_t>(kSucceeded));
        EXPECT_EQ(back->MovementClientMoveFailedEventType, static_cast<int32_t>(kFailed));
        EXPECT_EQ(back->MetaFormationID, 4);
        EXPECT_EQ(back->Position.X, 1200.0f);
    }
}

}  // namespace
}  // namespace EntityTest

namespace EntityTest {
namespace {

// Units on a 64 x 64 occupation grid installed as the logic's.
class COccupationWorld : public CMovingEntityWorld {
protected:
    // The base set-up comes first because this changes the services it left in place: they are
    // copied, only the grid pointer is replaced, and the set is installed again. Units must be
    // created after this point to be counted in m_Grid.
    void SetUp() override {
        CMovingEntityWorld::SetUp();
        m_Grid.SetSize(64);
        SEntityServices services = GetEntityServices();
        services.OccupationGrid = &m_Grid;
        SetEntityServices(services);
        Props(TypePlain).BlockSize = 1;
        Props(TypeNeedsPlayer).BlockSize = 2;
    }
    CMovingEntity* Unit(uint32_t type, float x, float y) {
        return dynamic_cast<CMovingEntity*>(Create(type, C2DVector(x, y), 1, 0, -1, CMovingEntity::kClassId));
    }
    // The counts of the 5 x 5 squares around (x, y), row by row.
    std::vector<int> Counts(int32_t x, int32_t y) {
        std::vector<int> counts;
        // Rows form the outer loop, so the square asked for is the 13th of the 25 values.
        for (int32_t dy = -2; dy <= 2; ++dy) {
            for (int32_t dx = -2; dx <= 2; ++dx) counts.push_back(m_Grid.GetCount(x + dx, y + dy));
        }
        return counts;
    }
    // Sums the whole grid, which catches counts left behind on squares a test does not look at.
    int Total() {
        int total = 0;
        for (int32_t y = 0; y < 64; ++y) {
            for (int32_t x = 0; x < 64; ++x) total += m_Grid.GetCount(x, y);
        }
        return total;
    }
    COccupationGrid m_Grid;
};

// A block size of 1 counts on the unit's own square, and 2 on the 3 x 3 squares around it, so the
// two units together give 1 + 9 = 10. The link, by contrast, sits on the centre square only. Each
// step checks that link and counts change together.
TEST_F(COccupationWorld, CountsFollowBlockSizeMovesAndLeaving) {
    // Square (10, 10): 1049 is still square 10 (squares are the nearest).
    CMovingEntity* small = Unit(TypePlain, 1000.0f, 1049.0f);
    ASSERT_NE(small, nullptr);
    EXPECT_TRUE(small->IsInOccupationGrid());
    EXPECT_EQ(m_Grid.GetFirstEntity(10, 10), small);
    EXPECT_EQ(Counts(10, 10), std::vector<int>({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0,
                                                0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    CMovingEntity* big = Unit(TypeNeedsPlayer, 2000.0f, 2000.0f);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(Counts(20, 20), std::vector<int>({0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 1, 1, 1, 0,
                                                0, 1, 1, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Total(), 10);

    // Linking twice counts once.
    big->EnsureInOccupationGrid();
    EXPECT_EQ(Total(), 10);

    // Moving inside a square changes nothing; to another square moves the
    // link and the counts.
    big->SetPosition(C2DVector(2049.0f, 1951.0f));
    EXPECT_EQ(Total(), 10);
    // 20.5 rounds up to 21, so the counted columns shift from 19-21 to 20-22: column 19 loses its
    // count and 22 gains one.
    big->SetPosition(C2DVector(2050.0f, 2000.0f));
    EXPECT_EQ(m_Grid.GetCount(19, 20), 0);
    EXPECT_EQ(m_Grid.GetCount(22, 20), 1);
    EXPECT_EQ(m_Grid.GetFirstEntity(20, 20), nullptr);
    EXPECT_EQ(m_Grid.GetFirstEntity(21, 20), big);
    EXPECT_EQ(Total(), 10);

    // Off the grid it stays where it was linked; leaving the region lists
    // takes its counts from there.
    big->SetPosition(C2DVector(-500.0f, 2000.0f));
    EXPECT_EQ(m_Grid.GetFirstEntity(21, 20), big);
    big->RemoveFromRegionLists();
    EXPECT_FALSE(big->IsInOccupationGrid());
    EXPECT_EQ(m_Grid.GetFirstEntity(21, 20), nullptr);
    EXPECT_EQ(Total(), 1);
    // A second removal must do nothing; taking the nine counts off again would spoil the total.
    big->RemoveFromRegionLists();
    EXPECT_EQ(Total(), 1);
    // Moving while unlinked leaves the grid alone; AddToRegionLists then links the unit at its
    // current square.
    big->SetPosition(C2DVector(3000.0f, 3000.0f));
    big->AddToRegionLists();
    EXPECT_EQ(m_Grid.GetFirstEntity(30, 30), big);
    EXPECT_EQ(Total(), 10);

    // A unit deleted while linked leaves no dangling entry.
    delete small;
    EXPECT_EQ(m_Grid.GetFirstEntity(10, 10), nullptr);
    EXPECT_EQ(Total(), 9);
    // The total is 0 before the queue is worked off, so Delete takes the unit out of the grid at
    // once, while the object itself still waits there.
    big->Delete(false);
    EXPECT_EQ(Total(), 0);
    m_Logic.DeleteQueued();
}

// A square next to the centre is reported as ring 2 and one two squares away as ring 3, so the
// ring is the distance plus one. Units sharing a square come one after the other with the same
// ring.
TEST_F(COccupationWorld, CellIteratorWalksNearestSquaresFirst) {
    // Two units on one square: the later first; a third two squares away.
    CMovingEntity* first = Unit(TypePlain, 1100.0f, 1000.0f);
    CMovingEntity* second = Unit(TypePlain, 1110.0f, 1010.0f);
    CMovingEntity* far = Unit(TypePlain, 1000.0f, 1200.0f);
    std::vector<CMovingEntity*> seen;
    std::vector<int32_t> rings;
    // Integer arguments choose the overload that counts in squares; the float one further down
    // takes world units.
    for (NearbyCellIterator it(m_Grid, C2DVector(1000.0f, 1000.0f), 5, 0); !it.IsExhausted();
         it.NearbyCellIteratorNext()) {
        ASSERT_NE(it.GetCurrent(), nullptr);
        seen.push_back(it.GetCurrent());
        rings.push_back(it.GetCurrentRing());
    }
    EXPECT_EQ(seen, std::vector<CMovingEntity*>({second, first, far}));
    EXPECT_EQ(rings, std::vector<int32_t>({2, 2, 3}));

    // A radius that does not reach them, and a neighbourhood with nobody.
    NearbyCellIterator near(m_Grid, C2DVector(1000.0f, 1000.0f), 1, 0);
    EXPECT_TRUE(near.IsExhausted());
    EXPECT_EQ(near.GetCurrent(), nullptr);
    NearbyCellIterator empty(m_Grid, C2DVector(5000.0f, 5000.0f), 300.0f, 0.0f);
    EXPECT_TRUE(empty.IsExhausted());
    EXPECT_EQ(empty.GetCurrent(), nullptr);
    // Stepping past the end is allowed and leaves the iterator exhausted.
    empty.NearbyCellIteratorNext();
    EXPECT_TRUE(empty.IsExhausted());
    // Centred on a unit, with the float radius in world units.
    NearbyCellIterator on(m_Grid, C2DVector(1040.0f, 1240.0f), 100.0f, 0.0f);
    EXPECT_EQ(on.GetCurrent(), far);
}

// At the grid's edges and corners, with start rings: the walk meets the
// units in the spiral's order of the squares inside the grid.
TEST_F(COccupationWorld, CellIteratorFollowsTheSpiralAtTheGridsEdges) {
    // Squares (0, 0) to (63, 63), with (0, 0) listed twice so that the order within one square is
    // compared too.
    const C2DVector places[] = {{0.0f, 0.0f},       {100.0f, 0.0f},     {0.0f, 300.0f},    {400.0f, 400.0f},
                                {6300.0f, 6300.0f}, {6200.0f, 6300.0f}, {6300.0f, 5800.0f}, {3000.0f, 0.0f},
                                {3100.0f, 100.0f},  {0.0f, 0.0f}};
    for (const C2DVector& place : places) ASSERT_NE(Unit(TypePlain, place.X, place.Y), nullptr);
    struct SWalk {
        int32_t x;  // the centre square
        int32_t y;
        int32_t radius;
        int32_t startRing;
    };
    // Centres in two corners, near them, on an edge and in the middle, some starting at a later
    // ring. The last lies outside the grid at x = -3, so its walk has to skip squares before it
    // meets the grid.
    const SWalk walks[] = {{0, 0, 8, 0},  {1, 1, 12, 2},    {63, 63, 10, 0}, {62, 61, 6, 1},
                           {30, 0, 3, 0}, {30, 30, 64, 30}, {-3, 1, 10, 0}};
    for (const SWalk& walk : walks) {
        std::vector<std::pair<CMovingEntity*, int32_t>> expected;
        // The expected list is built the plain way: visit the squares in spiral order and follow
        // the chain of units on each. The iterator has to give the same units with the same rings.
        CSpiralPositionIterator spiral(m_Grid.GetBounds(), walk.x, walk.y, walk.radius, walk.startRing);
        for (CGridPosition cell = spiral.GetFirstCell(); !spiral.IsAtEnd(); cell = spiral.Next()) {
            for (CMovingEntity* unit = m_Grid.GetFirstEntity(cell.X, cell.Y); unit != nullptr;
                 unit = unit->GetNextInOccupationCell()) {
                expected.emplace_back(unit, spiral.GetCurrentRing());
            }
        }
        std::vector<std::pair<CMovingEntity*, int32_t>> seen;
        const C2DVector centre(100.0f * static_cast<float>(walk.x), 100.0f * static_cast<float>(walk.y));
        for (NearbyCellIterator it(m_Grid, centre, walk.radius, walk.startRing); !it.IsExhausted();
             it.NearbyCellIteratorNext()) {
            seen.emplace_back(it.GetCurrent(), it.GetCurrentRing());
        }
        // Two empty lists would compare equal and prove nothing, so a walk centred inside the grid
        // has to find somebody.
        EXPECT_FALSE(expected.empty() && walk.x >= 0) << walk.x << ", " << walk.y;
        EXPECT_EQ(seen, expected) << walk.x << ", " << walk.y << " radius " << walk.radius;
    }
}

}  // namespace
}  // namespace EntityTest
