// The step loop and the path planning of the civil movement on a running
// logic's new map: a walk down a corridor takes the turns its length
// needs, the state handler's results, steps that would leave the sector,
// the limits on steps in one call and on failed fine paths, and smoothing
// that moves each waypoint towards its already moved predecessor.

#include <cmath>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/GameLogic/tests/UnitsOnMapTestSupport.h"
#include "EGameLogic/Movement/SettlerMovementBehavior.h"
#include "EGameLogic/Paths/Path.h"
#include "EGameLogic/Settlers/Settler.h"

namespace MapTest {
namespace {

using EGL::C2DVector;
using EGL::CMovingEntity;

// What a scripted path answers: it fails a number of times, then gives
// its points (world positions) whatever it is asked.
struct SPathScript {
    int32_t Failures = 0;
    int32_t Searches = 0;
    std::vector<C2DVector> Points;
};

class CScriptedPath : public EGL::CPath {
public:
    explicit CScriptedPath(SPathScript& script) : m_Script(script) {}
    void FindPath(uint32_t /*startCell*/, uint32_t /*goalCell*/, int32_t /*direction*/, int32_t unitSize) override {
        UnitSize = unitSize;
        ++m_Script.Searches;
        WayPoints.clear();
        if (m_Script.Failures > 0) {
            --m_Script.Failures;
            return;
        }
        WayPoints.assign(m_Script.Points.begin(), m_Script.Points.end());
    }

private:
    SPathScript& m_Script;
};

// A default movement bound to a settler beside the settler's own movement:
// the test drives its step loop, may script its waypoints or its fine
// paths, and reaches the single step.
class CMovementProbe : public EGL::CBehaviorDefaultMovement {
public:
    using CMovementBehavior::StepTowardsWaypoint;

    C2DVector GetNextWaypoint() override {
        return Next ? Next(*GetMovingEntity()) : CBehaviorDefaultMovement::GetNextWaypoint();
    }
    std::unique_ptr<EGL::CPath> CreatePath() override {
        auto path = std::make_unique<CScriptedPath>(Script);
        Created = path.get();
        return path;
    }

    std::function<C2DVector(CMovingEntity&)> Next;
    SPathScript Script;
    EGL::CPath* Created = nullptr;  // the path object made last
};

class CMovementStepsOnMap : public CSettlersOnMapTest {
protected:
    // The state handler's answer through the budget event.
    static int32_t MoveBudget(EGL::CEntity* entity, int32_t thousandths) {
        EGL::CEventThousandthsGetInteger query(0x2000B, thousandths);
        entity->HandleEvent(query);
        return query.Integer;
    }

    void Bind(CMovementProbe& probe, EGL::CSettler* settler) {
        probe.EntityID = static_cast<int32_t>(settler->GetID());
        probe.InitFromProperties(&m_Movement);
    }

    // Column 30 blocked from edge to edge: two sectors.
    void SplitAtColumn30() {
        for (int32_t y = 0; y < 65; ++y) Block(30, y);
    }
};

TEST_F(CMovementStepsOnMap, ACorridorWalkTakesTheTurnsItsLengthNeeds) {
    // Row 20 between walls on rows 19 and 21.
    for (int32_t x = 5; x <= 60; ++x) {
        Block(x, 19);
        Block(x, 21);
    }
    EGL::CSettler* settler = NewUnit(C2DVector(1000, 2000), 0.0f);
    ASSERT_NE(settler, nullptr);
    const C2DVector target(3990, 2000);  // 2990 units: 99 whole turns and part of one more
    WalkTo(settler, target);
    int32_t turns = 0;
    while (settler->IsMoving() && turns < 200) {
        m_Logic->ExecuteTurn();
        ++turns;
        EXPECT_NEAR(settler->Position.Y, 2000.0f, 0.01f) << turns;
    }
    // A new unit's speed is first worked out after its first turn's step
    // (behaviors update after the task machinery): one turn passes still.
    EXPECT_EQ(turns, 1 + 100);
    EXPECT_EQ(settler->GetMovementState(), CMovingEntity::StateReached);
    EXPECT_EQ(settler->Position, target);
}

// The state handler answers -1 while the whole budget went (here into
// turning), -2 when the move ended inside the loop, and 0 for a move that
// had already failed.
TEST_F(CMovementStepsOnMap, TheStateHandlerTellsHowTheBudgetWent) {
    SplitAtColumn30();
    EGL::CSettler* settler = NewUnit(C2DVector(2000, 2000), 0.0f);
    ASSERT_NE(settler, nullptr);
    EGL::CSettlerMovement* movement = settler->GetBehavior<EGL::CSettlerMovement>();
    ASSERT_NE(movement, nullptr);

    // A straight move behind the settler (a path move would begin with a
    // spline along its orientation): it turns first.
    WalkTo(settler, C2DVector(1000, 2000), 0x20004);
    movement->ExecuteTurn(0);
    EXPECT_EQ(MoveBudget(settler, 1000), -1);
    EXPECT_EQ(settler->Position, C2DVector(2000, 2000));
    EXPECT_TRUE(settler->IsMoving());

    WalkTo(settler, C2DVector(4000, 2000));  // beyond the wall
    EXPECT_EQ(MoveBudget(settler, 1000), -2);
    EXPECT_EQ(settler->GetMovementState(), CMovingEntity::StateFailed);
    EXPECT_EQ(settler->Position, C2DVector(2000, 2000));
    EXPECT_EQ(MoveBudget(settler, 1000), 0);
    EXPECT_EQ(settler->GetMovementState(), CMovingEntity::StateFailed);
}

// A single step: it never carries the unit out of its sector on a path
// move, but asks for a new path and uses nothing; a unit that began
// outside every sector walks straight until it is in one.
TEST_F(CMovementStepsOnMap, AStepThatWouldLeaveTheSectorAsksForANewPath) {
    SplitAtColumn30();
    EGL::CSettler* settler = NewUnit(C2DVector(2900, 2000), 0.0f);
    ASSERT_NE(settler, nullptr);
    CMovementProbe probe;
    Bind(probe, settler);
    WalkTo(settler, C2DVector(2000, 2000));
    ASSERT_TRUE(settler->IsMoving());

    struct SCase {
        C2DVector from;
        uint32_t flags;  // besides the moving state
        C2DVector waypoint;
        float allowed;
        float used;
        C2DVector after;
        uint32_t flagsAfter;  // besides the moving state
    } cases[] = {
        // Across the wall: a new path, no distance.
        {C2DVector(2900, 2000), 0, C2DVector(3100, 2000), 30, 0, C2DVector(2900, 2000), 0x100},
        // Within the sector: the allowed distance, or the waypoint when nearer.
        {C2DVector(2900, 2000), 0, C2DVector(2800, 2000), 30, 30, C2DVector(2870, 2000), 0},
        {C2DVector(2900, 2000), 0, C2DVector(2880, 2000), 30, 20, C2DVector(2880, 2000), 0},
        // Standing in the wall without having begun outside: a new path.
        {C2DVector(3000, 2000), 0, C2DVector(2800, 2000), 30, 0, C2DVector(3000, 2000), 0x100},
        // Begun outside every sector: straight on, and the flag goes once
        // the unit stands in a sector.
        {C2DVector(3000, 2000), 0x800, C2DVector(2800, 2000), 30, 30, C2DVector(2970, 2000), 0x800},
        {C2DVector(2900, 2000), 0x800, C2DVector(2800, 2000), 30, 30, C2DVector(2870, 2000), 0},
        // A straight move crosses the wall.
        {C2DVector(2900, 2000), 0x400, C2DVector(3100, 2000), 300, 200, C2DVector(3100, 2000), 0x400},
    };
    for (const SCase& c : cases) {
        settler->SetPositionKeepTarget(c.from);
        settler->MovingEntityFlags = c.flags;
        probe.NextWaypoint = c.waypoint;
        EXPECT_FLOAT_EQ(probe.StepTowardsWaypoint(c.allowed, 30.0f), c.used) << c.from.X << " to " << c.waypoint.X;
        EXPECT_NEAR(settler->Position.X, c.after.X, 1e-3f) << c.from.X << " to " << c.waypoint.X;
        EXPECT_EQ(settler->MovingEntityFlags, c.flagsAfter) << c.from.X << " to " << c.waypoint.X;
    }
}

// Every waypoint a unit away: 199 steps fit into one call, the 200th
// deletes the unit.
TEST_F(CMovementStepsOnMap, TheTwoHundredthStepInOneCallDeletesTheUnit) {
    for (const int32_t steps : {199, 200}) {
        EGL::CSettler* settler = NewUnit(C2DVector(2000, 2000), 0.0f);
        ASSERT_NE(settler, nullptr);
        CMovementProbe probe;
        Bind(probe, settler);
        probe.Next = [](CMovingEntity& entity) { return entity.Position + C2DVector(1, 0); };
        WalkTo(settler, C2DVector(2000.0f + static_cast<float>(steps), 2000));
        probe.AvailableSpeed = 3000.0f;  // 300 a turn: the budget is not the limit
        const int32_t used = probe.Move(1000);
        if (steps == 199) {
            EXPECT_EQ(settler->GetMovementState(), CMovingEntity::StateReached);
            EXPECT_EQ(used, 663);  // 199 of 300, truncated
            EXPECT_FALSE(settler->IsRemoved());
        } else {
            EXPECT_EQ(used, 1000);
            EXPECT_TRUE(settler->IsRemoved());
        }
    }
}

// Each failed fine path counts; the twentieth in a row deletes the unit,
// and a found one starts the count again.
TEST_F(CMovementStepsOnMap, TwentyFailedFinePathsInARowDeleteTheUnit) {
    struct SCase {
        int32_t failures;
        int32_t searches;
        bool deleted;
    } cases[] = {{0, 1, false}, {18, 19, false}, {19, 19, true}};
    for (const SCase& c : cases) {
        EGL::CSettler* settler = NewUnit(C2DVector(2000, 2000), 0.0f);
        ASSERT_NE(settler, nullptr);
        CMovementProbe probe;
        Bind(probe, settler);
        probe.Script.Failures = c.failures;
        probe.Script.Points = {C2DVector(2000, 2000), C2DVector(2200, 2000), C2DVector(2400, 2000)};
        WalkTo(settler, C2DVector(2400, 2000));
        probe.ExecuteTurn(0);
        probe.Move(1000);
        EXPECT_EQ(settler->IsRemoved(), c.deleted) << c.failures;
        EXPECT_EQ(probe.Script.Searches, c.searches) << c.failures;
        if (!c.deleted) EXPECT_GT(settler->Position.X, 2000.0f) << c.failures;
    }
}

// Smoothing moves each inner waypoint half way towards the middle of its
// neighbours, the predecessor taken where it was just moved to; a path of
// two waypoints keeps both.
TEST_F(CMovementStepsOnMap, SmoothingUsesTheMovedPredecessor) {
    struct SCase {
        std::vector<C2DVector> path;
        std::vector<C2DVector> smoothed;
    } cases[] = {
        {{C2DVector(2000, 2000), C2DVector(2100, 2200), C2DVector(2200, 2000), C2DVector(2300, 2200)},
         {C2DVector(2000, 2000), C2DVector(2100, 2100), C2DVector(2200, 2075), C2DVector(2300, 2200)}},
        {{C2DVector(2000, 2000), C2DVector(2300, 2200)}, {C2DVector(2000, 2000), C2DVector(2300, 2200)}},
    };
    for (const SCase& c : cases) {
        // Facing west: the first waypoint needs more turning than a turn gives.
        EGL::CSettler* settler = NewUnit(C2DVector(2000, 2000), 3.0f);
        ASSERT_NE(settler, nullptr);
        CMovementProbe probe;
        Bind(probe, settler);
        probe.SetStraighten(false);
        probe.SplinePathEnds = false;
        probe.Script.Points = c.path;
        WalkTo(settler, c.path.back());
        probe.ExecuteTurn(0);
        EXPECT_EQ(probe.Move(1000), 1000);  // turning: the path is planned, nobody walks yet
        EXPECT_EQ(settler->Position, C2DVector(2000, 2000));
        ASSERT_EQ(probe.FineWPs.size(), c.smoothed.size());
        for (size_t i = 0; i < c.smoothed.size(); ++i) {
            EXPECT_NEAR(probe.FineWPs[i].X, c.smoothed[i].X, 1e-3f) << i;
            EXPECT_NEAR(probe.FineWPs[i].Y, c.smoothed[i].Y, 1e-3f) << i;
        }
    }
}

// The props' turn radius reaches the path object of a new unit and of one
// read from a saved state alike, so that both plan the same paths.
TEST_F(CMovementStepsOnMap, ALoadedUnitPlansWithItsPropsTurnRadius) {
    m_Movement.TurnRadius = 3;
    EGL::CSettler* settler = NewUnit(C2DVector(2000, 2000), 0.0f);
    ASSERT_NE(settler, nullptr);
    CMovementProbe probe;
    Bind(probe, settler);
    ASSERT_NE(probe.Created, nullptr);
    EXPECT_EQ(probe.Created->TurnRadius, 3u);
    probe.Created = nullptr;
    probe.InitAfterLoad(&m_Movement);
    ASSERT_NE(probe.Created, nullptr);
    EXPECT_EQ(probe.Created->TurnRadius, 3u);
}

}  // namespace
}  // namespace MapTest
