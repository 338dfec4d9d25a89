// Logic.GetTerritories: every territory ID of the logic's territory manager.

#include <string>

#include "EGameLogic/GameLogic/tests/GameLogicTestSupport.h"
#include "EGameLogic/Territory/TerritoryManager.h"

namespace GameLogicTest {
namespace {

// The logic with its real parts, the territory manager among them.
class CTerritoryScriptTest : public CGameLogicTest {
protected:
    void SetUp() override {
        CGameLogicTest::SetUp();
        EGL::SetGameLogicParts(&m_RealParts);
    }
    EGL::CGameLogicParts m_RealParts;
};

TEST_F(CTerritoryScriptTest, GetTerritoriesAnswersEveryTerritoryIDInTheManagersOrder) {
    MakeLuaState();
    Create();
    ASSERT_NE(m_Logic->GetTerritories(), nullptr);
    EGL::CTerritoryManager& territories = *m_Logic->GetTerritories();
    territories.Reset(8, 8);
    const uint32_t hills = territories.CreateTerritory(1, "Hills", 0);
    const uint32_t coast = territories.CreateTerritory(2, "Coast", 0);
    Run("ids = table.concat({Logic.GetTerritories()}, ',')");
    EXPECT_EQ(Global("ids"), "0," + std::to_string(hills) + "," + std::to_string(coast));
    territories.DeleteTerritory(hills);
    Run("count = select('#', Logic.GetTerritories())");
    EXPECT_EQ(Global("count"), "2");
}

}  // namespace
}  // namespace GameLogicTest
