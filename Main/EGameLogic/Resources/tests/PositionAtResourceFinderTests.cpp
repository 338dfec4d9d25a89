#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <vector>

#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/Resources/PositionAtResourceFinder.h"
#include "EGameLogic/Resources/ResourceDoodadProps.h"
#include "EGameLogic/Search/EntitySearchPredicates.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/Testing/LogicTestWorld.h"
#include "EGameLogic/Testing/TypePropsFromXml.h"

namespace {

using namespace EGL;
using LogicTest::CLogicWorld;

constexpr float kStep = 0.8975979f;  // 2 pi / 7
constexpr float kTurn = 0.44879895f;  // pi / 7
constexpr int32_t kPlayer = 1;
constexpr int32_t kKind = 1;

// Answers the work-position query with the spot it holds.
class CHeldSpot : public IEventHandler {
public:
    explicit CHeldSpot(float spot) : m_Spot(spot) {}
    void Handle(Tw::CEvent& event) override {
        if (auto* query = dynamic_cast<CEventGetValueFloat*>(&event)) query->Result = m_Spot;
    }

private:
    float m_Spot;
};

// The landscape fake's player sectors change every 10 squares of x: the
// squares 30 to 39 (x from 2950 to below 3950) are one sector.
class PositionAtResource : public CLogicWorld {
protected:
    void SetUp() override {
        CLogicWorld::SetUp();
        Testing::RegisterTypeFileIDManagers(m_MoreIDManagers, "ResourceTest");
        m_Previous = m_Props[LogicTest::TypeTree].get();
    }
    void TearDown() override {
        m_EntitiesProps.SetProps(LogicTest::TypeTree, m_Previous);
        CLogicWorld::TearDown();
    }

    // The tree type of the world with the work area read from the members.
    void SetTreeArea(const std::string& xml) {
        // Entities keep their type's props: earlier ones stay for the test.
        m_Areas.push_back(Testing::ReadTypePropsFromXml<CResourceDoodadProperties>(
            LogicTest::TypeTree, "R_Tree", "<AccessCategory>AccessCategoryBatchedTree</AccessCategory>" + xml));
        m_Area = m_Areas.back().get();
        m_EntitiesProps.SetProps(LogicTest::TypeTree, m_Area);
    }

    // A worker of player 1 attached to the resource that holds the spot.
    CEntity* AddWorker(CEntity& resource, float spot, C2DVector at = C2DVector(3300, 3000)) {
        CEntity* worker = Create(LogicTest::TypeSettler, at);
        worker->AddEventHandler(CPositionAtResourceFinder::kEventGetWorkerParameter, new CHeldSpot(spot));
        worker->AttachEntity(ATTACHMENT_ENTITY_RESOURCE, resource.GetID(), 0, 0);
        return worker;
    }

    std::vector<std::unique_ptr<Tw::CIDManager>> m_MoreIDManagers;
    std::vector<std::unique_ptr<CResourceDoodadProperties>> m_Areas;
    CResourceDoodadProperties* m_Area = nullptr;
    CEntityProps* m_Previous = nullptr;
};

TEST_F(PositionAtResource, TypePropsReadTheWorkArea) {
    SetTreeArea("<Radius>120</Radius><Center><X>10</X><Y>-20</Y></Center>"
                "<LineStart><X>-50</X><Y>0</Y></LineStart><LineEnd><X>50</X><Y>5</Y></LineEnd><Capacity>20</Capacity>");
    EXPECT_FLOAT_EQ(m_Area->Radius, 120.0f);
    EXPECT_EQ(m_Area->Center, C2DVector(10, -20));
    EXPECT_EQ(m_Area->LineStart, C2DVector(-50, 0));
    EXPECT_EQ(m_Area->LineEnd, C2DVector(50, 5));
    EXPECT_EQ(m_Area->Capacity, 20u);
    CEntity* tree = Create(LogicTest::TypeTree, C2DVector(3400, 3000));
    EXPECT_EQ(GetResourceEntityProps(tree->GetID()), m_Area);
    EXPECT_EQ(GetResourceEntityProps(0), nullptr);
    EXPECT_EQ(GetResourceEntityProps(Create(LogicTest::TypeSettler)->GetID()), nullptr);

    SetTreeArea("");
    EXPECT_FLOAT_EQ(m_Area->Radius, 200.0f);  // the default circle
}

TEST_F(PositionAtResource, WorkersSpreadOverTheCircleNearestFirst) {
    SetTreeArea("<Radius>200</Radius><Center><X>0</X><Y>100</Y></Center>");
    CEntity* tree = Create(LogicTest::TypeTree, C2DVector(3400, 2900));
    // The worker stands at an angle of 2 from the centre (3400, 3000).
    const C2DVector worker = C2DVector(3400, 3000) + C2DVector(300, 0).GetRotated(2.0f);
    SPositionAtResource first = FindPositionAtResource(kPlayer, kKind, worker, tree->GetID(), false);
    EXPECT_FLOAT_EQ(first.Parameter, 2 * kStep);
    const C2DVector expected = C2DVector(3400, 3000) + C2DVector(200, 0).GetRotated(2 * kStep);
    EXPECT_NEAR(first.Position.X, expected.X, 1e-2f);
    EXPECT_NEAR(first.Position.Y, expected.Y, 1e-2f);

    // Taken: the next nearest; ignoring the others: the same spot again.
    AddWorker(*tree, 2 * kStep);
    EXPECT_FLOAT_EQ(FindPositionAtResource(kPlayer, kKind, worker, tree->GetID(), false).Parameter, 3 * kStep);
    EXPECT_FLOAT_EQ(FindPositionAtResource(kPlayer, kKind, worker, tree->GetID(), true).Parameter, 2 * kStep);

    // A worker that does not answer holds no spot (not the angle 0).
    CEntity* silent = Create(LogicTest::TypeSettler, C2DVector(3300, 3000));
    silent->AttachEntity(ATTACHMENT_ENTITY_RESOURCE, tree->GetID(), 0, 0);
    EXPECT_FLOAT_EQ(FindPositionAtResource(kPlayer, kKind, C2DVector(3600, 3000), tree->GetID(), false).Parameter, 0);
}

TEST_F(PositionAtResource, TheEighthWorkerGetsASpotOfTheSecondRound) {
    SetTreeArea("<Radius>200</Radius>");
    CEntity* tree = Create(LogicTest::TypeTree, C2DVector(3400, 3000));
    for (int i = 0; i < 7; ++i) AddWorker(*tree, static_cast<float>(i) * kStep);
    const SPositionAtResource eighth = FindPositionAtResource(kPlayer, kKind, C2DVector(3700, 3000), tree->GetID(), false);
    EXPECT_FLOAT_EQ(eighth.Parameter, kTurn);
    EXPECT_NEAR(eighth.Position.X, 3400 + 200 * std::cos(kTurn), 1e-2f);
    EXPECT_NEAR(eighth.Position.Y, 3000 + 200 * std::sin(kTurn), 1e-2f);
}

TEST_F(PositionAtResource, ACircleOutsideTheWorkersSectorRunsOutOfRounds) {
    SetTreeArea("<Radius>200</Radius>");
    CEntity* tree = Create(LogicTest::TypeTree, C2DVector(3400, 3000));
    // The worker's own sector (squares 0 to 9) holds no spot of the circle.
    const SPositionAtResource none = FindPositionAtResource(kPlayer, kKind, C2DVector(500, 3000), tree->GetID(), false);
    EXPECT_EQ(none.Parameter, -1.0f);
    EXPECT_EQ(none.Position, C2DVector());
    // The comparator finds no place there.
    CWalkDistanceToResourceSlotLess nearest(kPlayer, kKind, C2DVector(500, 3000), FLT_MAX, false);
    EXPECT_EQ(nearest.GetDistance(tree), FLT_MAX);
}

TEST_F(PositionAtResource, WorkersSpreadOverTheLine) {
    SetTreeArea("<Radius>0</Radius><LineStart><X>-140</X><Y>0</Y></LineStart><LineEnd><X>140</X><Y>0</Y></LineEnd>");
    CEntity* tree = Create(LogicTest::TypeTree, C2DVector(3400, 3000));
    tree->SetOrientation(3.14159265f / 2);  // the line runs north
    const C2DVector worker(3300, 3000);
    SPositionAtResource first = FindPositionAtResource(kPlayer, kKind, worker, tree->GetID(), false);
    EXPECT_EQ(first.Parameter, 0.0f);
    EXPECT_NEAR(first.Position.X, 3400, 1e-2f);
    EXPECT_NEAR(first.Position.Y, 2860, 1e-2f);
    AddWorker(*tree, 0.0f);
    SPositionAtResource second = FindPositionAtResource(kPlayer, kKind, worker, tree->GetID(), false);
    EXPECT_FLOAT_EQ(second.Parameter, 1.0f / 7.0f);
    EXPECT_NEAR(second.Position.Y, 2900, 1e-2f);

    // A worker of another sector refuses every fraction: the line's start.
    AddWorker(*tree, 0.5f, C2DVector(500, 3000));
    SPositionAtResource out = FindPositionAtResource(kPlayer, kKind, worker, tree->GetID(), false);
    EXPECT_EQ(out.Parameter, 0.0f);
    EXPECT_NEAR(out.Position.Y, 2860, 1e-2f);
}

TEST_F(PositionAtResource, ApproachPositionAndFailures) {
    SetTreeArea("<ApproachPos><X>100</X><Y>0</Y></ApproachPos>");
    CEntity* tree = Create(LogicTest::TypeTree, C2DVector(3400, 3000));
    tree->SetOrientation(3.14159265f / 2);
    SPositionAtResource at = FindPositionAtResource(kPlayer, kKind, C2DVector(3300, 3000), tree->GetID(), false);
    EXPECT_NEAR(at.Position.X, 3400, 1e-2f);
    EXPECT_NEAR(at.Position.Y, 3100, 1e-2f);
    EXPECT_EQ(at.Parameter, 0.0f);
    // The approach position of a resource at the sector's edge lies beyond it.
    CEntity* edge = Create(LogicTest::TypeTree, C2DVector(3900, 3000));
    EXPECT_EQ(FindPositionAtResource(kPlayer, kKind, C2DVector(3300, 3000), edge->GetID(), false).Position,
              C2DVector());

    // No circle and a line without length; an unknown resource; a type
    // without a work area.
    SetTreeArea("<Radius>0</Radius>");
    EXPECT_EQ(FindPositionAtResource(kPlayer, kKind, C2DVector(3300, 3000), tree->GetID(), false).Position,
              C2DVector());
    EXPECT_EQ(FindPositionAtResource(kPlayer, kKind, C2DVector(3300, 3000), 0, false).Position, C2DVector());
    CEntity* ornament = Create(LogicTest::TypeOrnament, C2DVector(3400, 3000));
    EXPECT_EQ(FindPositionAtResource(kPlayer, kKind, C2DVector(3300, 3000), ornament->GetID(), false).Position,
              C2DVector());
}

// Walks as the crow flies.
struct CStraightWalk : IWalkDistanceService {
    float GetWalkDistance(int32_t, int32_t, const C2DVector& from, const C2DVector& to, float, int32_t) const override {
        return from.GetDistance(to);
    }
};

TEST_F(PositionAtResource, TheComparatorWalksToTheWorkPositionFound) {
    SetTreeArea("<Radius>200</Radius>");
    CEntity* near = Create(LogicTest::TypeTree, C2DVector(3400, 3000));
    CEntity* far = Create(LogicTest::TypeTree, C2DVector(3800, 3000));
    CStraightWalk walk;
    const IWalkDistanceService* previous = SetWalkDistanceService(&walk);
    CWalkDistanceToResourceSlotLess nearest(kPlayer, kKind, C2DVector(3000, 3000), FLT_MAX, false);
    nearest.Reset();
    nearest.Consider(far);
    nearest.Consider(near);
    EXPECT_EQ(nearest.GetBest(), near);
    EXPECT_EQ(nearest.GetCount(), 2u);
    // The spots at 3 and 4 times 2 pi / 7 face the worker best (the same way off).
    const C2DVector spot = C2DVector(3400, 3000) + C2DVector(200, 0).GetRotated(3 * kStep);
    EXPECT_NEAR(nearest.GetBestDistance(), C2DVector(3000, 3000).GetDistance(spot), 0.1f);
    SetWalkDistanceService(previous);
}

}  // namespace
