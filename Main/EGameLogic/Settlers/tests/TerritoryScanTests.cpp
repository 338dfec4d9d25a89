/*
 * Checks how a territory is turned into entities and into packed row runs, and the sequence of the
 * 16-bit random source. Paint gives a rectangle of squares to a new territory and recomputes the
 * totals; Walk then collects the IDs the entity iterator yields for it. Positions are in
 * hundredths of a square, so x 4500 lies in column 45. The run tests read the same painted grid
 * without any entities.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "EGameLogic/Settlers/tests/SettlerTestWorld.h"
#include "EGameLogic/Territory/TerritoryManager.h"
#include "EGameLogic/Territory/TerritoryScan.h"

namespace SettlerTest {
namespace {

class TerritoryScanTest : public CSettlerWorld {
protected:
    void SetUp() override {
        CSettlerWorld::SetUp();
        m_Territories.Reset(256, 256);
    }
    // Both corners belong to the block. Territory 0 loses the painted squares, so it is recomputed
    // as well.
    uint32_t Paint(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        const uint32_t id = m_Territories.CreateTerritory(1, "Block", 0);
        for (int32_t y = y0; y <= y1; ++y) {
            for (int32_t x = x0; x <= x1; ++x) m_Territories.SetTerritoryIDAt(id, x, y);
        }
        m_Territories.RecomputeTerritory(id, true);
        m_Territories.RecomputeTerritory(0, true);
        return id;
    }
    // Returns a set, so the order of the walk does not matter. The default mask has each category
    // bit but bit 0.
    std::set<uint32_t> Walk(uint32_t territory, uint32_t mask = 0xFFFFFFFEu) {
        std::set<uint32_t> ids;
        CTerritoryEntityIterator it(m_Territories, territory, -1, mask, 256);
        while (it.Next()) ids.insert(it.GetCurrent()->GetID());
        return ids;
    }
    CTerritoryManager m_Territories;
};

TEST_F(TerritoryScanTest, TheIteratorYieldsTheEntitiesStandingInTheTerritory) {
    // Columns 40..79, rows 10..49: regions 1..2 by 0..1.
    const uint32_t id = Paint(40, 10, 79, 49);
    CSettler* inside = Worker(C2DVector(4500, 1500));
    CSettler* farInside = Worker(C2DVector(7800, 4800), 2);
    CSettler* sameRegionOutside = Worker(C2DVector(3500, 1500));
    CSettler* elsewhere = Worker(C2DVector(15000, 15000));
    // The worker at column 35 shares a region with the block but stands outside it, so regions
    // alone do not decide. The second worker belongs to player 2 and is found too.
    EXPECT_EQ(Walk(id), (std::set<uint32_t>{inside->GetID(), farInside->GetID()}));
    // The category mask goes to the region walk: no soldiers stand there.
    EXPECT_TRUE(Walk(id, 1u << AccessCategorySoldier).empty());
    // Territory 0 is the rest of the map, edge squares clamped in.
    const std::set<uint32_t> rest = Walk(0);
    EXPECT_TRUE(rest.count(sameRegionOutside->GetID()) != 0);
    EXPECT_TRUE(rest.count(elsewhere->GetID()) != 0);
    EXPECT_TRUE(rest.count(inside->GetID()) == 0);
    // An unknown territory yields nothing.
    EXPECT_TRUE(Walk(200).empty());
}

TEST_F(TerritoryScanTest, RunsArePackedRowStartAndLength) {
    const uint32_t id = Paint(40, 10, 79, 11);
    m_Territories.SetTerritoryIDAt(0, 50, 11);  // splits row 11
    const std::set<uint32_t> runs = CollectTerritoryRuns(m_Territories, id, 9, 12);
    // Row 10 is whole: 40 squares from column 40. In row 11 the gap at 50 leaves 10 squares from
    // 40 and 29 from 51.
    EXPECT_EQ(runs, (std::set<uint32_t>{PackTerritoryRun(10, 40, 40), PackTerritoryRun(11, 40, 10),
                                        PackTerritoryRun(11, 51, 29)}));
    // 11534336 + 52224 + 29 = 11586589. Start and length have ten bits each, so both must stay
    // below 1024.
    EXPECT_EQ(PackTerritoryRun(11, 51, 29), (11u << 20) + (51u << 10) + 29u);
    // Rows outside the grid are skipped.
    EXPECT_TRUE(CollectTerritoryRuns(m_Territories, id, 300, 400).empty());
    EXPECT_TRUE(CollectTerritoryRuns(m_Territories, id, -5, 10).empty());
}

TEST(Random16, LinearSequenceInTheUnitInterval) {
    CRandom16 random(0);
    const float first = random.Next();
    EXPECT_EQ(random.GetSeed(), 1u);
    EXPECT_FLOAT_EQ(first, 0.0f);
    random.Next();
    // Seed 0 steps to 1, and 1 steps to 1812433253 + 1.
    EXPECT_EQ(random.GetSeed(), 1812433254u);
    for (int i = 0; i < 1000; ++i) {
        const float value = random.Next();
        ASSERT_GE(value, 0.0f);
        // The upper end is allowed too, so callers must not count on a value below 1.
        ASSERT_LE(value, 1.0f);
    }
}

}  // namespace
}  // namespace SettlerTest
