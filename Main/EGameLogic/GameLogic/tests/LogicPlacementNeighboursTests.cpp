// The logic's own command neighbour asks the landscape's building placement
// check and its fertility test; the cost check of a type at a position.

#include <memory>

#include "EGameLogic/Buildings/BuildingProps.h"
#include "EGameLogic/GameLogic/CommandNeighbours.h"
#include "EGameLogic/GameLogic/GameLogicLandscape.h"
#include "EGameLogic/GameLogic/PlacementCosts.h"
#include "EGameLogic/GameLogic/tests/GameLogicTestSupport.h"
#include "EGameLogic/Landscape/BuildingPlacement.h"

namespace GameLogicTest {

namespace {

class CLogicPlacementNeighboursTest : public CGameLogicTest {};

TEST_F(CLogicPlacementNeighboursTest, PlacingAsksTheLandscapesCheck) {
    // A house type (areas (-200, -200)-(200, 200), no levelling) that needs
    // fertile soil.
    constexpr uint32_t kHouseType = 3;
    EGL::CBuildingProps house;
    house.BlockingAreas = {{EGL::C2DVector(-200, -200), EGL::C2DVector(200, 200)}};
    house.BuildBlockingAreas = house.BlockingAreas;
    house.FlattenOnBuild = false;
    house.RequiresFertileSoilToBuild = true;
    m_EntitiesProps.SetProps(kHouseType, &house);
    Create();
    EGL::ICommandNeighbours& neighbours = *EGL::GetCommandNeighbours();
    using namespace EGL::PlacementStates;
    const EGL::C2DVector middle(3000, 3000);

    // Without a landscape nothing is placed.
    EXPECT_EQ(neighbours.GetBuildingPlacementState(kHouseType, 1, middle, 0.0f, 0), PlacementStateBlocked);
    EXPECT_FALSE(neighbours.IsFertileSoil(kHouseType, 1, middle, 0.0f));

    m_Logic->SetLandscape(std::make_unique<EGL::CGameLogicLandscape>(*m_Logic, 64, 64));
    EXPECT_EQ(neighbours.GetBuildingPlacementState(kHouseType, 1, middle, 0.0f, 0), PlacementStateOK);
    EXPECT_EQ(neighbours.GetBuildingPlacementState(kHouseType, 1, EGL::C2DVector(300, 3000), 0.0f, 0),
              PlacementStateBlocked);  // by the map edge
    EXPECT_EQ(neighbours.GetBuildingPlacementState(kOtherType, 1, middle, 0.0f, 0), PlacementStateUnknownProblem);
    // New ground is barren; a type that needs no fertile soil never asks.
    EXPECT_FALSE(neighbours.IsFertileSoil(kHouseType, 1, middle, 0.0f));
    EXPECT_TRUE(neighbours.IsFertileSoil(kOtherType, 1, middle, 0.0f));
    Destroy();
    m_EntitiesProps.SetProps(kHouseType, nullptr);
}

// The logic holds no stocks yet: only a type that costs nothing is
// affordable, and a building source must be the player's.
TEST_F(CLogicPlacementNeighboursTest, CostCheckOfATypeAtAPosition) {
    constexpr uint32_t kFreeType = 3;
    constexpr uint32_t kCostlyType = 4;
    EGL::CEntityProps free;
    EGL::CEntityProps costly;
    costly.Cost.Amounts = {{1, 5}};
    m_EntitiesProps.SetProps(kFreeType, &free);
    m_EntitiesProps.SetProps(kCostlyType, &costly);
    Create();
    const EGL::C2DVector at(1000, 1000);
    for (bool pay : {false, true}) {
        EXPECT_TRUE(EGL::TryAffordEntityType(*m_Logic, kFreeType, 1, at, pay, 0));
        EXPECT_FALSE(EGL::TryAffordEntityType(*m_Logic, kCostlyType, 1, at, pay, 0));
        EXPECT_FALSE(EGL::TryAffordEntityType(*m_Logic, 0x7FFF, 1, at, pay, 0));  // no such type
        EXPECT_FALSE(EGL::TryAffordEntityType(*m_Logic, kFreeType, 1, at, pay, 0x7FFF0001));  // no such building
    }
    Destroy();
    m_EntitiesProps.SetProps(kFreeType, nullptr);
    m_EntitiesProps.SetProps(kCostlyType, nullptr);
}

}  // namespace

}  // namespace GameLogicTest
