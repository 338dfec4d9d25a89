/*
 * Checks what the manager does to the world around it when a map is loaded or a territory changes
 * hands. A test fills the fake world with entities or roads, calls one manager operation, and
 * compares the world's log, its blocked cells or the script calls noted by the player services.
 * Entities name their territory themselves, while roads and blocked land follow the painted grid,
 * so only those tests paint.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EGameLogic/Territory/tests/TerritoryTestSupport.h"

namespace {

using EGL::CTerritoryManager;
using TerritoryTest::CFakeTerritoryWorld;
using TerritoryTest::CTerritoryTest;
using TLines = std::vector<std::string>;

// Bits of an entity's access mask. The fake world hands out an entity when its mask shares a bit
// with the mask the manager asks for.
constexpr uint32_t kShallowWaterAccess = 0x40000;
constexpr uint32_t kAnimalAccess = 0x20;
constexpr uint32_t kBuildingAccess = 0x80;

class TerritoryOwnerChangeTest : public CTerritoryTest {
protected:
    // The base installs the world and the services before the manager is used. Side has to equal
    // the manager's 8 x 8 size, so that both agree on which cells exist.
    void SetUp() override {
        CTerritoryTest::SetUp();
        m_World.Side = 8;
        m_Manager.Reset(8, 8);
    }
    CFakeTerritoryWorld::SEntity& Entity(uint32_t id, uint32_t territory, uint32_t access, int32_t player) {
        // Creates the entity or overwrites these fields of an existing one. The reference stays
        // valid while others are added, as std::map doesn't move its elements, so a caller can set
        // further fields through it.
        CFakeTerritoryWorld::SEntity& entity = m_World.Entities[id];
        entity.Territory = territory;
        entity.AccessMask = access;
        entity.Player = player;
        return entity;
    }
    CTerritoryManager m_Manager;
};

TEST_F(TerritoryOwnerChangeTest, AMapWhoseCornersLieInOneTerritoryIsFramedByIt) {
    // Territory 7 rings the map; territory 1 lies inside.
    for (uint32_t id = 1; id <= 7; ++id) m_Manager.CreateTerritory(id == 7 ? 0 : 1, "", 0);
    // Painted over the whole map first; the next call cuts the 4 x 4 middle out of it, which
    // leaves a ring of 48 cells.
    Paint(m_Manager, 7, 0, 0, 7, 7);
    Paint(m_Manager, 1, 2, 2, 5, 5);
    m_Manager.SetTerrainBlocking(1, true);  // cleared by the load
    m_Manager.UpdateAfterMapLoad();
    EXPECT_TRUE(m_Manager.IsTerrainBlocking(7));
    EXPECT_FALSE(m_Manager.IsTerritoryClaimable(7));
    EXPECT_FALSE(m_Manager.IsTerrainBlocking(1));
    EXPECT_TRUE(m_Manager.IsTerritoryClaimable(1));
    EXPECT_EQ(m_World.TerrainBlocked.size(), 64u - 16u);  // the ring, blocked in the landscape
    EXPECT_EQ(m_World.TerrainBlockingBatches, 1);          // in one batch
    EXPECT_EQ(m_World.TerrainBlocked.count({0, 0}), 1u);
    EXPECT_EQ(m_World.TerrainBlocked.count({3, 3}), 0u);
    EXPECT_FALSE(m_Manager.GetTerritory(7).Dirty);
    EXPECT_FALSE(m_Manager.GetBorderPins(1).empty());
}

TEST_F(TerritoryOwnerChangeTest, CornersOfDifferentTerritoriesBlockOnlyTheLandOutside) {
    const uint32_t id = m_Manager.CreateTerritory(1, "", 0);
    Paint(m_Manager, id, 4, 0, 7, 7);  // two corners each
    m_Manager.UpdateAfterMapLoad();
    EXPECT_FALSE(m_Manager.IsTerrainBlocking(id));
    // Territory 0 keeps columns 0 to 3, which makes 4 * 8 = 32 blocked cells, while the drawn
    // territory stays open.
    EXPECT_TRUE(m_Manager.IsTerritoryClaimable(id));
    // With more than one territory the land outside all drawn ones is blocked.
    EXPECT_EQ(m_World.TerrainBlocked.size(), 32u);
    EXPECT_EQ(m_World.TerrainBlocked.count({0, 7}), 1u);
    // A single territory blocks nothing, corners or not.
    CTerritoryManager single;
    single.Reset(8, 8);
    // The world still holds what the first manager blocked, so both records are emptied before the
    // second load.
    m_World.TerrainBlocked.clear();
    m_World.TerrainBlockingBatches = 0;
    single.UpdateAfterMapLoad();
    EXPECT_TRUE(m_World.TerrainBlocked.empty());
    EXPECT_EQ(m_World.TerrainBlockingBatches, 0);  // no empty batch
    EXPECT_FALSE(single.IsTerrainBlocking(0));
}

TEST_F(TerritoryOwnerChangeTest, ResourcesAndAnimalsGoToTheOwner) {
    m_Services.Rules = PlayersTest::MakeLogicProperties("");
    const uint32_t id = m_Manager.CreateTerritory(4, "", 0);
    Entity(10, id, kShallowWaterAccess, 0).Type = 0;  // no shallow-water type in the rules
    Entity(20, id, kAnimalAccess, 2).FarmAnimal = true;
    Entity(21, id, kAnimalAccess, 4).FarmAnimal = true;  // already the owner's
    Entity(22, id, kAnimalAccess, 3);                    // a wild animal
    Entity(23, 0, kAnimalAccess, 2).FarmAnimal = true;   // elsewhere
    m_Manager.TransferTerritoryResources(id);
    // A resource handed over would be logged as recreated, so the empty log shows that entity 10
    // was left alone.
    EXPECT_TRUE(m_World.Log.empty());
    // The fake gives a moved animal its old ID plus 1000, so 20 becomes 1020.
    EXPECT_EQ(m_World.Entities.count(1020), 1u);
    EXPECT_EQ(m_World.Entities.at(1020).Player, 4);
    // The arguments are the new owner, the new ID and the old ID. The direct call comes before the
    // queued feedback, and the other three animals cause neither.
    EXPECT_EQ(m_Services.Log, (TLines{"call GameCallback_FarmAnimalChangedPlayerID(4,1020,20)",
                                      "queue GameCallback_Feedback_FarmAnimalChangedPlayerID(4,1020,20)"}));
}

TEST_F(TerritoryOwnerChangeTest, AnOwnerChangeDestroysTheFormerOwnersBuildings) {
    const uint32_t id = m_Manager.CreateTerritory(2, "", 0);
    Entity(30, id, kBuildingAccess, 1);
    Entity(31, id, kBuildingAccess, 1).Inert = true;
    Entity(32, id, kBuildingAccess, 0);  // nobody's
    Entity(33, id, kBuildingAccess, 1);  // the claiming building, spared
    Entity(34, id, kBuildingAccess, 1).WallSegments = {40, 41};
    Entity(40, 0, kBuildingAccess, 1);
    Entity(41, 0, kBuildingAccess, 1);
    Entity(35, 0, kBuildingAccess, 1);  // in another territory
    // The second argument is the building to spare, although it stands in the territory and
    // belongs to the former owner.
    m_Manager.DestroyBuildingsInTerritory(id, 33);
    // Segments 40 and 41 fall with their turret even though they stand in territory 0, while 35,
    // which stands there too, is untouched.
    EXPECT_EQ(m_World.Log, (TLines{"destroy 30", "destroy 40", "destroy 41"}));  // the turret gives its walls
    EXPECT_EQ(m_World.Entities.count(34), 1u);
}

TEST_F(TerritoryOwnerChangeTest, RoadsWhoseMiddleLiesInTheTerritoryAreDeleted) {
    const uint32_t id = m_Manager.CreateTerritory(2, "", 0);
    Paint(m_Manager, id, 4, 0, 7, 7);
    // Forces the box up to date with the painted cells before roads are looked for.
    m_Manager.RecomputeTerritory(id, true);
    // Positions are in world units, 100 to a cell, so a middle at 450 lies in column 4, the first
    // one painted. Road 3 has its middle at (550, 600), in cell (5, 6).
    m_World.Roads = {{1, EGL::C2DVector(350, 100), EGL::C2DVector(550, 100)},   // middle at 450: inside
                     {2, EGL::C2DVector(100, 100), EGL::C2DVector(450, 100)},   // middle at 275: outside
                     {3, EGL::C2DVector(500, 500), EGL::C2DVector(600, 700)}};
    EXPECT_EQ(m_Manager.GetTerritoryOfRoad(m_World.Roads[1]), 0u);
    // The middle is at (-100, 0), column -1, and so in no territory at all.
    EXPECT_EQ(m_Manager.GetTerritoryOfRoad({9, EGL::C2DVector(-300, 0), EGL::C2DVector(100, 0)}), EGL::kNoTerritory);
    m_Manager.DeleteRoadsInTerritory(id);
    // Road 2 reaches into column 4 with its end but is kept, because the middle alone decides.
    EXPECT_EQ(m_World.Log, (TLines{"delete road 1", "delete road 3"}));
}

}  // namespace
