#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "EGameLogic/Roads/RoadConnection.h"
#include "EGameLogic/Roads/tests/RoadTestSupport.h"
#include "Script/Bindings/ScriptBinding.h"
#include "Script/Lua/tests/LuaTestSupport.h"

namespace {

using EGL::C2DVector;
using EGL::SRoadConnectionQuery;
using RoadTest::CRoadTest;

class RoadConnectionTest : public CRoadTest {
protected:
    void SetUp() override {
        CRoadTest::SetUp();
        // Two sectors split by a blocked line at x = 25000.
        World.Sector = [](const C2DVector& p) -> uint32_t { return p.X < 25000 ? 1u : (p.X < 25100 ? 0u : 2u); };
    }
    EGL::SRoadConnectionResult Ask(C2DVector s, C2DVector e, bool roadsOnly = false, float radius = 1000.0f,
                                   float maxLength = -1.0f) {
        SRoadConnectionQuery query;
        query.Start = s;
        query.End = e;
        query.RoadsOnly = roadsOnly;
        query.Radius = radius;
        query.MaxLength = maxLength;
        return EGL::DoesRoadConnectionExist(query);
    }
};

TEST_F(RoadConnectionTest, QuickAnswersWithoutAGraph) {
    auto r = Ask(C2DVector(1000, 1000), C2DVector(1500, 1000));
    EXPECT_EQ(r.Code, 1);
    EXPECT_EQ(r.Length, 0.0f);
    EXPECT_EQ(Ask(C2DVector(1000, 1000), C2DVector(1000, 1000), false, 1000, 0).Code, 1);
    EXPECT_EQ(Ask(C2DVector(1000, 1000), C2DVector(1001, 1000), false, 1000, 0).Code, 2);
    EXPECT_EQ(Ask(C2DVector(1000, 1000), C2DVector(30000, 1000)).Code, 2);
    r = Ask(C2DVector(25050, 1000), C2DVector(1000, 1000));
    EXPECT_EQ(r.Code, 0);
    EXPECT_EQ(r.Length, 0.0f);
    EXPECT_EQ(Ask(C2DVector(-10, 1000), C2DVector(1000, 1000)).Code, 0);
    EXPECT_EQ(Ask(C2DVector(1000, 1000), C2DVector(1500, 1000), false, -1.0f).Code, 0);
    // Far apart without roads.
    EXPECT_EQ(Ask(C2DVector(1000, 1000), C2DVector(9000, 1000)).Code, 2);
}

TEST_F(RoadConnectionTest, RoadEndsJoinAt700ButNot900) {
    MakeRoad(1000, 1000, 5000, 1000);
    const uint32_t second = MakeRoad(5700, 1000, 9000, 1000);
    auto r = Ask(C2DVector(1000, 1000), C2DVector(9000, 1000), false, 100.0f);
    EXPECT_EQ(r.Code, 1);
    EXPECT_FLOAT_EQ(r.Length, 8000.0f);
    Manager->DeleteRoad(second);
    MakeRoad(5900, 1000, 9000, 1000);
    EXPECT_EQ(Ask(C2DVector(1000, 1000), C2DVector(9000, 1000), false, 100.0f).Code, 2);
}

TEST_F(RoadConnectionTest, PositionsBesideARoadMeetItAtTheFoot) {
    MakeRoad(1000, 1000, 9000, 1000);
    // 300 off the road at both places: each position is joined to the
    // road's ends and its foot, the feet only to the ends, so the way runs
    // over the far end (9000, 1000).
    auto r = Ask(C2DVector(3000, 1300), C2DVector(7000, 1300));
    EXPECT_EQ(r.Code, 1);
    EXPECT_NEAR(r.Length, std::hypot(6000.0f, 300.0f) + std::hypot(2000.0f, 300.0f), 0.1f);
    // Beyond the road's reach (radius + 400 from the line): no way.
    EXPECT_EQ(Ask(C2DVector(3000, 1600), C2DVector(7000, 1600), false, 100.0f).Code, 2);
}

TEST_F(RoadConnectionTest, RoadsOnlyIgnoresTrailsAndTheMaximumLengthCuts) {
    MakeRoad(1000, 1000, 5000, 1000);
    MakeRoad(5000, 1000, 8000, 1000, 1, true);
    MakeRoad(8000, 1000, 12000, 1000);
    const C2DVector s(1000, 1000);
    const C2DVector e(12000, 1000);
    auto r = Ask(s, e, false, 100.0f);
    EXPECT_EQ(r.Code, 1);
    EXPECT_FLOAT_EQ(r.Length, 11000.0f);
    EXPECT_EQ(Ask(s, e, true, 100.0f).Code, 2);
    EXPECT_EQ(Ask(s, e, false, 100.0f, 10000.0f).Code, 2);
    EXPECT_EQ(Ask(s, e, false, 100.0f, 11000.0f).Code, 1);
}

// A grid of 400 road pieces: far more open waypoints than the heap holds,
// so the search lives on refills from the overflow list.
TEST_F(RoadConnectionTest, AGridIsCrossedThroughTheOverflowList) {
    constexpr int kSide = 11;
    constexpr float kStep = 2000.0f;
    for (int i = 0; i < kSide; ++i) {
        for (int j = 0; j + 1 < kSide; ++j) {
            const float a = 500 + kStep * static_cast<float>(j);
            const float b = a + kStep;
            const float c = 500 + kStep * static_cast<float>(i);
            MakeRoad(a, c, b, c);
            MakeRoad(c, a, c, b);
        }
    }
    const C2DVector s(500, 500);
    const C2DVector e(500 + kStep * (kSide - 1), 500 + kStep * (kSide - 1));
    EGL::CRoadWaypointGraph graph(100.0f, 800.0f, -1.0f);
    graph.AddRoadsNear(s, 100.0f, false);
    graph.AddRoadsNear(e, 100.0f, false);
    graph.AddRoadsOfSector(1, false);
    EGL::CRoadConnectionSearch search(graph);
    ASSERT_TRUE(search.FindPath(s, e));
    EXPECT_GT(graph.GetNodes().size(), 100u);
    const std::vector<C2DVector> path = search.ReconstructPath();
    ASSERT_GE(path.size(), 2u);
    EXPECT_EQ(path.front(), s);
    EXPECT_EQ(path.back(), e);
    auto r = Ask(s, e, false, 100.0f);
    EXPECT_EQ(r.Code, 1);
    EXPECT_FLOAT_EQ(r.Length, 2.0f * kStep * (kSide - 1));
}

// A road end on the blocked line is moved along the road, in steps of 100,
// to the first point in the sector; a road reaching far beyond the map is
// walked only over the map.
TEST_F(RoadConnectionTest, RoadEndsOutsideTheSectorMoveIntoIt) {
    MakeRoad(25050, 1000, 20000, 1000);
    MakeRoad(25050, 3000, 25050, 3300);  // too short to walk
    // A stored road (no new road reaches beyond the map).
    new EGL::CRoad(false, C2DVector(1000, 9000), C2DVector(1e30f, 9000), 1, true);
    EGL::CRoadWaypointGraph graph(0.0f, 0.0f, -1.0f);
    graph.AddRoadsOfSector(1, false);
    graph.Finalize();
    EXPECT_GE(graph.FindNode(C2DVector(24950, 1000)), 0);
    EXPECT_GE(graph.FindNode(C2DVector(20000, 1000)), 0);
    EXPECT_EQ(graph.FindNode(C2DVector(25050, 1000)), -1);
    EXPECT_EQ(graph.FindNode(C2DVector(25050, 3300)), -1);
    EXPECT_EQ(graph.GetNodes().size(), 2u);
    EXPECT_EQ(Ask(C2DVector(1000, 9000), C2DVector(20000, 9000), false, 100.0f).Code, 2);
}

// The open set is a heap of 16 in front of an unsorted overflow list, and
// the goal is taken as soon as it is reached: which way is found depends on
// when the overflow list is drawn on and how much of it, and on closed
// waypoints opened again.  Each graph below is built so that one of these
// rules decides the way (S is point 0, the goal point 1).
struct SSearchCase {
    const char* Name;
    std::vector<C2DVector> Points;
    std::vector<std::pair<int, int>> Roads;
    float MaxLength;
    std::vector<int> Route;  // the points of the way found
};

std::vector<SSearchCase> SearchCases() {
    std::vector<SSearchCase> cases;
    {
        // Twenty roads from S to points half-way: the one nearest the line
        // S-goal (2) is opened last, into the overflow list, with the lowest
        // cost: the heap is refilled at once, with as many entries as 16 less
        // the insertions per expansion allow (here one), so it comes next.
        // It leads on over the far point 22 only; the heap then holds that
        // point alone, and the way runs over it although the other half-way
        // points lead straight on to the goal.
        SSearchCase c{"refill", {C2DVector(0, 0), C2DVector(10000, 0), C2DVector(5000, 100)}, {}, -1.0f, {0, 2, 22, 1}};
        for (int i = 1; i < 20; ++i) c.Points.push_back(C2DVector(5000, 1000 + 100 * static_cast<float>(i)));
        c.Points.push_back(C2DVector(5000, -6000));
        for (int i = 0; i < 20; ++i) c.Roads.push_back({0, 2 + i});
        c.Roads.push_back({2, 22});
        c.Roads.push_back({22, 1});
        for (int i = 1; i < 20; ++i) c.Roads.push_back({2 + i, 1});
        cases.push_back(c);
    }
    {
        // S opens sixteen roads; the best (2) opens 5 and then 4, which waits
        // in the overflow list.  The next best (3) reaches 4 more cheaply: its
        // new cost lies below the heap's largest, the heap is refilled and 4
        // is taken before the roads (6 to 19) that go on to the goal.
        SSearchCase c{"improved in the overflow list",
                      {C2DVector(0, 0), C2DVector(10000, 0), C2DVector(1000, 0), C2DVector(0, 1000), C2DVector(0, 5000),
                       C2DVector(3000, -5000)},
                      {{0, 2}, {0, 3}},
                      -1.0f,
                      {0, 3, 4, 1}};
        for (int i = 0; i < 14; ++i) {
            c.Points.push_back(C2DVector(3000 + 300 * static_cast<float>(i), 6700));
            c.Roads.push_back({0, 6 + i});
        }
        for (const std::pair<int, int>& road : {std::pair{2, 4}, std::pair{2, 5}, std::pair{3, 4}, std::pair{4, 1}}) {
            c.Roads.push_back(road);
        }
        for (int i = 0; i < 14; ++i) c.Roads.push_back({6 + i, 1});
        cases.push_back(c);
    }
    {
        // Under a maximum length of 14000: the best first road (2) leads over
        // the detour 3 to 4, which is closed there without going on (4 to 5
        // would pass the maximum).  The road 6 reaches 4 more cheaply later:
        // 4 is opened again and the way goes on over 5; without that the
        // way over 7 would be the only one left.
        SSearchCase c{"opened again",
                      {C2DVector(0, 0), C2DVector(10000, 0), C2DVector(2000, 100), C2DVector(1000, 5000),
                       C2DVector(5000, 0), C2DVector(7500, 0), C2DVector(2500, 1500)},
                      {},
                      14000.0f,
                      {0, 6, 4, 5, 1}};
        for (int i = 0; i < 18; ++i) c.Points.push_back(C2DVector(2000, 3000 + 200 * static_cast<float>(i)));
        for (int i = 2; i < static_cast<int>(c.Points.size()); ++i) {
            if (i < 3 || i > 5) c.Roads.push_back({0, i});
        }
        for (const std::pair<int, int>& road : {std::pair{2, 3}, std::pair{3, 4}, std::pair{6, 4}, std::pair{4, 5},
                                               std::pair{5, 1}, std::pair{7, 1}}) {
            c.Roads.push_back(road);
        }
        cases.push_back(c);
    }
    return cases;
}

TEST_F(RoadConnectionTest, TheOpenSetsRefillsAndReopeningDecideTheWay) {
    for (const SSearchCase& c : SearchCases()) {
        SCOPED_TRACE(c.Name);
        EGL::CRoadWaypointGraph graph(0.0f, 0.0f, c.MaxLength);
        for (const auto& [a, b] : c.Roads) {
            graph.AddEdge(c.Points[static_cast<size_t>(a)], c.Points[static_cast<size_t>(b)]);
        }
        EGL::CRoadConnectionSearch search(graph);
        ASSERT_TRUE(search.FindPath(c.Points[0], c.Points[1]));
        std::vector<C2DVector> expected;
        float length = 0.0f;
        for (const int point : c.Route) {
            if (!expected.empty()) length += expected.back().GetDistance(c.Points[static_cast<size_t>(point)]);
            expected.push_back(c.Points[static_cast<size_t>(point)]);
        }
        const std::vector<C2DVector> path = search.ReconstructPath();
        EXPECT_EQ(path, expected);
        float found = 0.0f;
        for (size_t i = 1; i < path.size(); ++i) found += path[i - 1].GetDistance(path[i]);
        EXPECT_FLOAT_EQ(found, length);
    }
}

TEST_F(RoadConnectionTest, GraphEdgesAreUndirectedAndNotRepeated) {
    EGL::CRoadWaypointGraph graph(0.0f, 800.0f, -1.0f);
    EXPECT_TRUE(graph.AddEdge(C2DVector(0, 0), C2DVector(100, 0)));
    EXPECT_FALSE(graph.AddEdge(C2DVector(100, 0), C2DVector(0, 0)));
    graph.AddEdge(C2DVector(-0.0f, 0), C2DVector(0, 500));
    ASSERT_EQ(graph.GetNodes().size(), 3u);
    EXPECT_EQ(graph.GetNodes()[0].Neighbours.size(), 2u);
    graph.Finalize();
    EXPECT_EQ(graph.FindNode(C2DVector(100, 0)), 2);
    EXPECT_EQ(graph.FindNode(C2DVector(100, 1)), -1);
    // Joined within 800 after sorting: (0,500) and (100,0).
    EXPECT_EQ(graph.GetNodes()[2].Neighbours.size(), 2u);
}

TEST_F(RoadConnectionTest, StepCostsOfFarApartStoredRoadsSaturate) {
    // Stored roads can hold finite points whose distance overflows a float;
    // the step cost saturates instead of converting infinity to an integer.
    EGL::CRoadWaypointGraph graph(0.0f, 800.0f, -1.0f);
    EXPECT_EQ(graph.Cost(C2DVector(0, 0), C2DVector(3, 4)), 5);
    const int64_t far = graph.Cost(C2DVector(-3.0e38f, 0), C2DVector(3.0e38f, 0));
    EXPECT_EQ(far, graph.Cost(C2DVector(0, 0), C2DVector(2.0e12f, 0)));
    EXPECT_GT(far, graph.Cost(C2DVector(0, 0), C2DVector(1.0e6f, 0)));
    EXPECT_LT(far, INT64_MAX / 1000000);
}

}  // namespace

namespace {

class RoadConnectionScript : public EScrTest::CLuaTest {
protected:
    void SetUp() override {
        CLuaTest::SetUp();
        EScr::RegisterScriptBindings(EScr::GetLogicScriptBindingList(), m_State, "Logic");
        m_Manager = EGL::CRoadManager::Create();
        ASSERT_NE(m_Manager, nullptr);
        m_Manager->Reset(512, 512);
        EGL::CRoadCreator creator;
        creator.Start = C2DVector(1000, 1000);
        creator.End = C2DVector(5000, 1000);
        creator.Trail = true;
        m_Manager->CreateRoad(creator);
    }
    void TearDown() override {
        m_Manager.reset();
        CLuaTest::TearDown();
    }
    std::unique_ptr<EGL::CRoadManager> m_Manager;
};

TEST_F(RoadConnectionScript, AnswersFoundAndLength) {
    Run("found, length = Logic.DoesRoadConnectionExist(1000, 1000, 5000, 1000, false, 100)");
    EXPECT_EQ(Global("found"), "true");
    EXPECT_EQ(Global("length"), "4000");
    Run("found, length = Logic.DoesRoadConnectionExist(1000, 1000, 5000, 1000, true, 100)");
    EXPECT_EQ(Global("found"), "false");
    EXPECT_EQ(Global("length"), "0");
    // The default radius of 1000 reaches from one position to the other.
    Run("found, length = Logic.DoesRoadConnectionExist(1000, 1000, 1800, 1000, true)");
    EXPECT_EQ(Global("found"), "true");
    Run("found = Logic.DoesRoadConnectionExist(1000, 1000, 5000, 1000, false, nil, 3000)");
    EXPECT_EQ(Global("found"), "false");
    Run("found = Logic.DoesRoadConnectionExist(1000, 1000, 5000, 1000, false, -1)");
    EXPECT_EQ(Global("found"), "false");
}

}  // namespace
