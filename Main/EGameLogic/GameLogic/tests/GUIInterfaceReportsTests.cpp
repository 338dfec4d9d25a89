// CreateEntityReport over a game logic with its real parts: null for an
// identifier without an entity, the report kind of a building, a wall gate
// and a unit, filled from the entity at once.

#include <gtest/gtest.h>

#include <memory>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/BuildingProps.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/GameLogic/tests/GameLogicMapTestSupport.h"
#include "EGameLogic/Reports/BuildingReports.h"
#include "EGameLogic/Reports/EntityReport.h"
#include "EGameLogic/Services/GUIInterface.h"
#include "EGameLogic/Walls/WallGate.h"
#include "EGameLogic/Walls/WallProps.h"
#include "TwLib/System/Fpu.h"

namespace {

using EGL::C2DVector;

// Adds a house, a unit and a wall gate type to the map fixture's own types, makes entities of them
// on a new map and compares each report with its entity. SetUp fills the props table, then creates
// the logic and the map, and fetches m_GUI last. State that a report should show is set before
// CreateEntityReport, because plain fields such as HealthFraction are copied at that moment. The
// second test deletes the entities while it still owns their reports.
constexpr uint32_t kReportHouseType = 5;
constexpr uint32_t kReportUnitType = 6;
constexpr uint32_t kReportGateType = 7;

class CGUIInterfaceReportsTest : public MapTest::CMapTest {
protected:
    void SetUp() override {
        CMapTest::SetUp();
        // The manager that takes these names is also the one handed to m_EntitiesProps.Reset. Each
        // registration must return the number asked for, since SetProps and Make use the constants
        // directly.
        Tw::CIDManager* types = Tw::GetIDManagerByKey(0x68D5322Du);
        ASSERT_EQ(types->RegisterID("B_ReportHouse", kReportHouseType), kReportHouseType);
        ASSERT_EQ(types->RegisterID("U_ReportUnit", kReportUnitType), kReportUnitType);
        ASSERT_EQ(types->RegisterID("XW_ReportGate", kReportGateType), kReportGateType);
        // Class decides which entity class is made, and the cast to CWallGate in the first test
        // depends on it. The unit keeps the default, and its report still answers IsSettler.
        m_House.Class = EGL::CBuilding::kClassId;
        m_House.AccessCategory = 7;
        m_House.ForceNoPlayer = false;
        m_House.MaxHealth = 400;
        m_House.BlockingAreas = {{C2DVector(-200, -200), C2DVector(200, 200)}};
        m_House.BuildBlockingAreas = m_House.BlockingAreas;
        m_House.FlattenOnBuild = false;
        m_Unit.AccessCategory = 3;
        m_Unit.ForceNoPlayer = false;
        m_Unit.MaxHealth = 250;
        m_Gate.Class = EGL::CWallGate::kClassId;
        m_Gate.AccessCategory = 7;
        m_Gate.ForceNoPlayer = false;
        m_Gate.MaxHealth = 100;
        m_EntitiesProps.Reset(types);
        // Numbers 1 to 4 go to the base fixture's props, so the local types start at 5. The table
        // is given addresses, so the props have to live as long as the logic.
        for (uint32_t type = 1; type < 5; ++type) m_EntitiesProps.SetProps(type, m_Props[type].get());
        m_EntitiesProps.SetProps(kReportHouseType, &m_House);
        m_EntitiesProps.SetProps(kReportUnitType, &m_Unit);
        m_EntitiesProps.SetProps(kReportGateType, &m_Gate);
        Create();
        m_Logic->CreateNewMap(EGL::SNewMapSize{65, 65});
        m_GUI = m_Logic->GetGUIInterface();
        ASSERT_NE(m_GUI, nullptr);
    }

    void TearDown() override {
        Destroy();
        CMapTest::TearDown();
    }

    // Returns the identifier of a new entity of player 1. The tests take 0 to mean that nothing
    // was made.
    uint32_t Make(uint32_t type, const C2DVector& position) {
        EGL::CEntityCreator creator;
        creator.EntityType = type;
        creator.Position = position;
        creator.PlayerID = 1;
        return m_Logic->CreateEntity(creator, true);
    }

    EGL::CBuildingProps m_House;
    EGL::CEntityProps m_Unit;
    EGL::CWallGateProps m_Gate;
    EGL::IGUIInterface* m_GUI = nullptr;
};

TEST_F(CGUIInterfaceReportsTest, ReportsAreMadeOfTheEntitysKindAndFilled) {
    EXPECT_EQ(m_GUI->CreateEntityReport(0), nullptr);
    EXPECT_EQ(m_GUI->CreateEntityReport(0x7FFF0000u), nullptr);

    const uint32_t house = Make(kReportHouseType, C2DVector(2000, 2000));
    ASSERT_NE(house, 0u);
    // With double precision set just before the call, the check after it can pass only if
    // CreateEntityReport itself switches to single precision.
    Tw::SetFpuDoublePrecision();
    const std::unique_ptr<EGL::CEntityReport> report = m_GUI->CreateEntityReport(house);
    EXPECT_TRUE(Tw::IsFpuSinglePrecision());
    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(report->IsBuilding());
    EXPECT_EQ(report->EntityID, house);
    EXPECT_EQ(report->EntityType, kReportHouseType);
    EXPECT_EQ(report->MaxHealth, 400);

    const uint32_t gate = Make(kReportGateType, C2DVector(4000, 2000));
    ASSERT_NE(gate, 0u);
    auto* gateEntity = dynamic_cast<EGL::CWallGate*>(EGL::GetEntityManager()->LookupEntityByID(gate));
    ASSERT_NE(gateEntity, nullptr);
    // Has to be set before the report is made. GateState and IsGuarded of the report are both
    // expected to follow from this one value.
    gateEntity->GateState = EGL::CWallGate::GateGuarded;
    const std::unique_ptr<EGL::CEntityReport> gateReport = m_GUI->CreateEntityReport(gate);
    const auto* gateKind = dynamic_cast<const EGL::CEntityReportWallGate*>(gateReport.get());
    ASSERT_NE(gateKind, nullptr);
    EXPECT_TRUE(gateKind->IsWallGate());
    EXPECT_EQ(gateKind->GateState, EGL::CWallGate::GateGuarded);
    EXPECT_TRUE(gateKind->IsGuarded);

    const uint32_t unit = Make(kReportUnitType, C2DVector(3000, 3000));
    // 125 of the type's MaxHealth of 250 gives the fraction 0.5 expected below.
    EGL::GetEntityManager()->LookupEntityByID(unit)->SetHealth(125);
    const std::unique_ptr<EGL::CEntityReport> unitReport = m_GUI->CreateEntityReport(unit);
    ASSERT_NE(unitReport, nullptr);
    EXPECT_TRUE(unitReport->IsSettler());
    EXPECT_FALSE(unitReport->IsBuilding());
    EXPECT_FLOAT_EQ(unitReport->HealthFraction, 0.5f);
}

// The caller may keep a report after the turn that filled it: once its
// entity is deleted, the health fraction reads 0 instead of freed memory.
TEST_F(CGUIInterfaceReportsTest, AReportOutlivesItsEntity) {
    const uint32_t house = Make(kReportHouseType, C2DVector(2000, 2000));
    const uint32_t unit = Make(kReportUnitType, C2DVector(3000, 3000));
    ASSERT_NE(house, 0u);
    ASSERT_NE(unit, 0u);
    const std::unique_ptr<EGL::CEntityReport> houseReport = m_GUI->CreateEntityReport(house);
    const std::unique_ptr<EGL::CEntityReport> unitReport = m_GUI->CreateEntityReport(unit);
    ASSERT_NE(houseReport, nullptr);
    ASSERT_NE(unitReport, nullptr);
    EXPECT_FLOAT_EQ(houseReport->GetHealthFraction(), 1.0f);
    EXPECT_FLOAT_EQ(unitReport->GetHealthFraction(), 1.0f);
    for (uint32_t id : {house, unit}) EGL::GetEntityManager()->LookupEntityByID(id)->Delete(false);
    // Completes the removal that Delete asked for. The house must no longer be found before the
    // reports are read again.
    m_Logic->DeleteQueuedObjects();
    ASSERT_EQ(EGL::GetEntityManager()->LookupEntityByID(house), nullptr);
    EXPECT_FLOAT_EQ(houseReport->GetHealthFraction(), 0.0f);
    EXPECT_FLOAT_EQ(unitReport->GetHealthFraction(), 0.0f);
    // The field keeps the 1.0 copied when the report was made, while GetHealthFraction gives 0 for
    // the same report. Code that holds a report for longer has to choose between the two.
    EXPECT_FLOAT_EQ(houseReport->HealthFraction, 1.0f);
}

}  // namespace
