/*
 * Checks that the tilings of a grid map, kept up to date while single cells change, stay
 * equivalent to tilings built from scratch. Text maps are written into the grid of a CSystem,
 * which hands out one tiling for each unit size from 1 to 4; the tests then change cells through
 * manipulators and ask for tiles, sectors and player sectors. SameAsFreshBuild is the shared
 * yardstick: it builds second tilings over the same grid and matches ids through CBijection,
 * because equal partitions may be numbered differently. Tests about player rules install
 * FakePassTest before they build their system. The table tests at the end are stricter and compare
 * exact ids and records, since a cleared table must behave like a new one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "Pathfinding/Grid/CellTests.h"
#include "Pathfinding/System/System.h"
#include "Pathfinding/Tiling/MapTiling.h"
#include "Pathfinding/Tiling/PlayerSectorPassTest.h"

namespace {

using namespace EPath;

// Map fixtures: '#' hard block, '.' land, '~' deep water, 'w' shallow
// water, '1' to '8' land owned by that player, 'B' land of player 2 with
// territory attribute B.  Rows from y = 0 down; the blocked border ring is
// added around the rows given.
struct SAsciiMap {
    // Width and height of the whole square map, border ring included, so Rows can fill at most
    // Side - 2 cells each way: 46 for a side of 48. Rows may be fewer or shorter; the cells they
    // don't reach stay open land.
    int32_t Side;
    std::vector<std::string> Rows;
};

// The owner number sits in the lowest bits of the cell word, so '3' yields 3, and an attribute is
// combined with it by OR. A character without a case of its own yields 0, unowned land, so a
// mistyped letter in a fixture turns into land without any error.
uint32_t CellWord(char c) {
    switch (c) {
        case '#': return CellBlocked;
        case '~': return CellDeepWater;
        case 'w': return CellShallowWater;
        case 'B': return 2u | CellAttributeB;
        default: return c >= '1' && c <= '8' ? static_cast<uint32_t>(c - '0') : 0u;
    }
}

// Fills an empty system from a text map. The order matters: Create sets the size, ResetGrid(true)
// lays the blocked border ring, the cells are written, and the closing Rebuild derives unit sizes
// and tilings from the finished grid.
void MakeSystem(CSystem& system, const SAsciiMap& map) {
    system.Create(map.Side);
    system.ResetGrid(true);
    CGrid& grid = system.GetGrid();
    for (size_t row = 0; row < map.Rows.size(); ++row) {
        for (size_t col = 0; col < map.Rows[row].size(); ++col) {
            // The ring takes up row 0 and column 0, so character (row 0, col 0) lands on cell (1,
            // 1). Every coordinate in the tests is therefore one more than the position in the
            // text.
            const int32_t x = static_cast<int32_t>(col) + 1;
            const int32_t y = static_cast<int32_t>(row) + 1;
            // Text that is too long is cut off here, which keeps the far side of the border ring
            // at Side - 1 intact.
            if (x < map.Side - 1 && y < map.Side - 1) grid.SetCellRaw(x, y, CellWord(map.Rows[row][col]));
        }
    }
    system.Rebuild();
}

// Gives the concrete tiling behind the interface that GetTiling returns, as the tests need members
// of CTiling itself. Callers pass unit sizes 1 to 4. The reference is held across later cell
// changes, so a test sees the effect of each change through the same variable.
CTiling& TilingOf(CSystem& system, int32_t unitSize) {
    auto* tiling = dynamic_cast<CTiling*>(system.GetTiling(unitSize));
    EXPECT_NE(tiling, nullptr);
    return *tiling;
}

int32_t Cell(const CSystem& system, int32_t x, int32_t y) { return system.GetGrid().GetIndex(x, y); }

// A pass test for the player sectors: player 1 may not enter player 2's
// territory except as a thief; attribute B closes a territory to everybody
// but its owner; everything else is open.
bool FakePassTest(const ISectorDividingElements* elements, int32_t kind, uint32_t tile, int32_t player, void*) {
    // The rule is judged by the territory record of the tile: its owner and its state flags. A
    // tile without such a record is closed to everyone.
    const SSectorDividingElement* element = elements->GetSectorDividingElement(tile);
    if (element == nullptr) return false;
    const int32_t owner = element->GetOwner();
    // Ownership has to be tested before the closed flag. Player 2 owns the B land of the fixtures
    // and must still get in; with the two checks swapped, it would be shut out of its own
    // territory.
    if (owner == player) return true;
    if ((element->State & SSectorDividingElement::kFlagClosedToAll) != 0) return false;
    // The one rule that depends on the kind: player 1 passes player 2's land as a thief, but not
    // as a civil or military unit. Player 3 falls through to the last line and may enter.
    if (player == 1 && owner == 2) return kind == PlayerSectorKindThief;
    return true;
}

// The pass test is set through a free function and so outlives any one system. This guard removes
// it at the end of the test, even when an ASSERT returns early, so that later tests don't inherit
// it. Declare it before the CSystem: the test is then in place during the first build and is
// removed after the system is destroyed.
class CFakePassTestScope {
public:
    CFakePassTestScope() { SetPlayerSectorPassTest(&FakePassTest, nullptr); }
    ~CFakePassTestScope() { SetPlayerSectorPassTest(nullptr, nullptr); }
};

// A one-to-one correspondence between the ids (below 65536) two tilings
// give the same cells (0 only with 0).
class CBijection {
public:
    CBijection() : m_AB(65536, kNone), m_BA(65536, kNone) {}
    // Undoes just the entries that Add wrote instead of refilling two tables of 65536 entries.
    // SameAsFreshBuild resets for each player and kind, so this keeps the many rounds cheap on
    // small maps.
    void Reset() {
        for (uint32_t a : m_Firsts) m_AB[a] = kNone;
        for (uint32_t b : m_Seconds) m_BA[b] = kNone;
        m_Firsts.clear();
        m_Seconds.clear();
    }
    // Records a pair the first time both ids are new, and afterwards accepts only that same pair.
    // After Add(5, 9), a second Add(5, 9) succeeds, while Add(5, 7) fails because 5 belongs to 9,
    // and Add(6, 9) fails because 9 belongs to 5. Checking both directions catches tiles that were
    // wrongly merged as well as tiles that were wrongly split.
    bool Add(uint32_t a, uint32_t b) {
        if ((a == 0) != (b == 0) || a >= m_AB.size() || b >= m_BA.size()) return false;
        if (m_AB[a] == kNone && m_BA[b] == kNone) {
            m_AB[a] = b;
            m_BA[b] = a;
            m_Firsts.push_back(a);
            m_Seconds.push_back(b);
            return true;
        }
        return m_AB[a] == b && m_BA[b] == a;
    }
    // Returns kNone for an id that Add has not recorded. As kNone is larger than any 16-bit id,
    // such a result can't match a real tile in a comparison of links.
    uint32_t Map(uint32_t a) const { return a < m_AB.size() ? m_AB[a] : kNone; }
    const std::vector<uint32_t>& Firsts() const { return m_Firsts; }

private:
    // Marks an entry as unpaired. Zero can't serve for this, because the pair (0, 0) is itself
    // recorded.
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    std::vector<uint32_t> m_AB;
    std::vector<uint32_t> m_BA;
    std::vector<uint32_t> m_Firsts;
    std::vector<uint32_t> m_Seconds;
};

// Compares a tiling kept up to date cell by cell with a fresh full build
// over the same grid: tiles, their records and links, sectors and player
// sectors must partition the map alike.
::testing::AssertionResult SameAsFreshBuild(CSystem& system, const std::string& where) {
    // The unit sizes are compared first because the tilings are cut from them: an error there
    // would otherwise show up as a puzzling difference between tiles. The fresh tilings below use
    // this new copy, not the one the system keeps.
    CGridMaxUnitSizes sizes;
    sizes.RebuildFrom(system.GetGrid());
    const CGridMaxUnitSizes& kept = system.GetMaxUnitSizes();
    for (int32_t i = 0; i < sizes.GetCellCount(); ++i) {
        if (kept.GetElements()[i] != sizes.GetElements()[i]) {
            return ::testing::AssertionFailure() << where << ": unit size differs at cell " << i;
        }
    }
    CBijection tiles;
    CBijection sectors;
    CBijection playerSectors;
    // The bijections are built up over all cells of one unit size and then reused to translate ids
    // in the record and link checks, so those checks have to follow the cell loop.
    for (int32_t size = 1; size <= 4; ++size) {
        CTiling& kept = TilingOf(system, size);
        CTiling fresh;
        fresh.SetWorld(&system.GetGrid(), &sizes, size);
        fresh.Build();
        tiles.Reset();
        sectors.Reset();
        const int32_t cells = system.GetGrid().GetCellCount();
        for (int32_t i = 0; i < cells; ++i) {
            if (!tiles.Add(kept.GetTileAt(i), fresh.GetTileAt(i))) {
                return ::testing::AssertionFailure() << where << ": size " << size << " tiles differ at cell " << i;
            }
            if (!sectors.Add(kept.GetSectorAt(i), fresh.GetSectorAt(i))) {
                return ::testing::AssertionFailure() << where << ": size " << size << " sectors differ at cell " << i;
            }
        }
        // The bijections see just those ids that some cell carries. Comparing the counts also
        // catches a tile or sector that is still counted although its last cell is gone.
        if (kept.GetTileCount() != fresh.GetTileCount() || kept.GetSectorCount() != fresh.GetSectorCount()) {
            return ::testing::AssertionFailure() << where << ": size " << size << " has " << kept.GetTileCount()
                                                 << " tiles and " << kept.GetSectorCount() << " sectors, a build "
                                                 << fresh.GetTileCount() << " and " << fresh.GetSectorCount();
        }
        for (uint32_t a : tiles.Firsts()) {
            const uint32_t b = tiles.Map(a);
            // Id 0 stands for cells without a tile. It is among the recorded firsts once any
            // blocked cell was met, but there is no tile record to compare for it.
            if (a == 0) continue;
            const STile& ta = *kept.GetTile(a);
            const STile& tb = *fresh.GetTile(b);
            // The flags must agree bit for bit, although the ids of the two tiles may differ.
            if (ta.Flags != tb.Flags || ta.Territory.State != tb.Territory.State) {
                return ::testing::AssertionFailure() << where << ": size " << size << " tile " << a << " record "
                                                     << std::hex << ta.Flags << " vs " << tb.Flags;
            }
            // The coarse search walks from anchor to anchor: a tile kept up
            // to date has the anchor a build gives it.
            if (ta.Anchor != tb.Anchor) {
                return ::testing::AssertionFailure() << where << ": size " << size << " tile " << a << " anchor "
                                                     << std::hex << ta.Anchor << " vs " << tb.Anchor;
            }
            // Links are translated to the fresh tiling's ids before comparing. Sets are used
            // because the order of a kept list depends on the history of changes; the scan order
            // test checks the order for a full build. A link to a tile that no longer has cells
            // translates to kNone and makes the sets differ.
            std::set<uint32_t> linksA;
            for (uint16_t l : kept.GetLinks(a)) linksA.insert(tiles.Map(l));
            const std::set<uint32_t> linksB(fresh.GetLinks(b).begin(), fresh.GetLinks(b).end());
            if (linksA != linksB) {
                return ::testing::AssertionFailure() << where << ": size " << size << " links of tile " << a;
            }
        }
        // Players 4 to 8 meet the pass test as player 3 does.
        for (uint32_t player = 0; player <= 3; ++player) {
            for (uint32_t kind = 1; kind <= 4; ++kind) {
                // Each combination of player and kind has its own numbering, so the pairs of the
                // previous one must be forgotten. Since 0 pairs only with 0, a cell closed to a
                // player in one tiling has to be closed in the other too.
                playerSectors.Reset();
                for (int32_t i = 0; i < cells; ++i) {
                    if (!playerSectors.Add(kept.GetPlayerSectorAt(player, kind, i),
                                           fresh.GetPlayerSectorAt(player, kind, i))) {
                        return ::testing::AssertionFailure() << where << ": size " << size << " player " << player
                                                             << " kind " << kind << " differs at cell " << i;
                    }
                }
            }
        }
        // The kept tiling's own consistency check must agree as well. It counts errors, so 0 means
        // that none were found.
        if (const int32_t errors = kept.Check(); errors != 0) {
            return ::testing::AssertionFailure() << where << ": size " << size << " Check found " << errors;
        }
    }
    return ::testing::AssertionSuccess();
}

// The wall lies at y = 3 with its gap at x = 15. The water covers x = 7 to 12 at y = 5 and 6, 12
// cells in all. The walled yard has 6 by 2 free cells, x = 21 to 26 at y = 7 and 8. Moving any of
// these changes the numbers expected below.
const SAsciiMap kCorridor{32,
                          {
                              "..............................",
                              "..............................",
                              "##############.###############",
                              "..............................",
                              "......~~~~~~..................",
                              "......~~~~~~.......########...",
                              "...................#......#...",
                              "...................#......#...",
                              "...................########...",
                              "..............................",
                          }};

// Player 2's ring covers x = 3 to 15 and y = 2 to 8 around open land at x = 6 to 10, y = 4 to 6.
// The B ring covers x = 35 to 40 and y = 8 to 11 around the two cells (37, 10) and (38, 10).
const SAsciiMap kTerritories{48,
                             {
                                 "..............................................",
                                 "..2222222222222.................1111111111.....",
                                 "..2222222222222.................1111111111.....",
                                 "..222.....22222.................1111111111.....",
                                 "..222.....22222.................1111111111.....",
                                 "..222.....22222......www.......................",
                                 "..2222222222222......www.......................",
                                 "..2222222222222......www..........BBBBBB.......",
                                 "..................................BBBBBB.......",
                                 "..................................BB..BB.......",
                                 "..................................BBBBBB.......",
                             }};

TEST(Tiling, BuildCutsBlocksLinksTilesAndGroupsSectors) {
    CSystem system;
    MakeSystem(system, kCorridor);
    CTiling& tiling = TilingOf(system, 1);
    // The wall across rows 3 keeps one gap at x = 15: north and south are one
    // sector; the walled yard is its own.
    const uint32_t north = tiling.GetSectorAt(Cell(system, 5, 1));
    EXPECT_NE(north, 0u);
    EXPECT_EQ(tiling.GetSectorAt(Cell(system, 28, 10)), north);
    EXPECT_EQ(tiling.GetSectorAt(Cell(system, 3, 3)), 0u);        // wall
    EXPECT_EQ(tiling.GetSectorAt(Cell(system, 8, 6)), 0u);        // deep water
    EXPECT_EQ(tiling.GetSectorAt(Cell(system, 0, 5)), 0u);        // border
    const uint32_t yard = tiling.GetSectorAt(Cell(system, 22, 8));
    EXPECT_NE(yard, 0u);
    EXPECT_NE(yard, north);
    EXPECT_EQ(tiling.GetSectorCellCount(yard), 12);
    EXPECT_EQ(tiling.GetSectorCount(), 2u);
    EXPECT_EQ(tiling.GetWaterCellCount(), 12);
    // Everything that isn't deep water counts as land here, walls and border ring included: 1024 -
    // 12 = 1012.
    EXPECT_EQ(tiling.GetLandCellCount(), 32 * 32 - 12);
    // Tiles stay inside their block; neighbours across block edges are linked.
    const uint32_t a = tiling.GetTileAt(Cell(system, 15, 1));
    const uint32_t b = tiling.GetTileAt(Cell(system, 16, 1));
    EXPECT_NE(a, b);
    EXPECT_TRUE(tiling.AreTilesLinked(a, b));
    EXPECT_TRUE(tiling.AreTilesLinked(b, a));
    EXPECT_TRUE(tiling.AreBlocksLinked(0, 1));
    EXPECT_TRUE(tiling.AreBlocksLinked(0, 65));  // the diagonal block (1, 1)
    // Block numbers are the block's row times 64 plus its column, whatever the size of the map. A
    // side of 32 has just 2 by 2 blocks, so block (0, 2), number 128, lies outside and is linked
    // to nothing.
    EXPECT_FALSE(tiling.AreBlocksLinked(0, 2 * 64));
    EXPECT_EQ(tiling.GetFirstTileOfBlock(0, 0), a);
    EXPECT_EQ(tiling.GetFirstTileOfBlockAtCell(20, 5), tiling.GetFirstTileOfBlock(1, 0));
    EXPECT_EQ(tiling.GetFirstTileOfBlock(2, 0), 0u);
    const STile& record = *tiling.GetTile(b);
    EXPECT_EQ(record.GetClass(), STile::kClassLand);
    // Tile b lies in block (1, 0), whose column is odd and whose row is even, so the X parity bit
    // alone is set.
    EXPECT_EQ(record.Flags & (STile::kParityX | STile::kParityY), STile::kParityX);
    // An anchor packs a cell position, x in the low 16 bits and y in the high 16 bits. It must
    // name a cell of the tile itself.
    const uint32_t anchor = record.Anchor;
    EXPECT_EQ(tiling.GetTileAt(Cell(system, static_cast<int32_t>(anchor & 0xFFFF), static_cast<int32_t>(anchor >> 16))), b);
    // A unit of size 4 fits neither north of the wall nor in the yard.
    CTiling& large = TilingOf(system, 4);
    EXPECT_NE(large.GetSectorAt(Cell(system, 10, 20)), 0u);
    EXPECT_EQ(large.GetSectorAt(Cell(system, 5, 1)), 0u);
    EXPECT_EQ(large.GetSectorAt(Cell(system, 22, 8)), 0u);
    EXPECT_EQ(large.GetSectorCount(), 1u);
    EXPECT_TRUE(SameAsFreshBuild(system, "corridor"));
}

// A band of player 1's land along x = 14 to 17 lies across the border of
// blocks 0 and 1: their owned tiles touch, their land tiles do not.
TEST(Tiling, BlocksAreLinkedOverLandTilesOnly) {
    // The 13 land characters fill x = 1 to 13 and the band follows, so tile west holds x = 14 and
    // 15 and tile east x = 16 and 17. The nearest unowned land on either side of the block border
    // is at x = 13 and x = 18, which don't touch.
    CSystem system;
    const std::string row = std::string(13, '.') + "1111" + std::string(29, '.');
    MakeSystem(system, SAsciiMap{48, std::vector<std::string>(46, row)});
    CTiling& tiling = TilingOf(system, 1);
    const uint32_t west = tiling.GetTileAt(Cell(system, 15, 5));
    const uint32_t east = tiling.GetTileAt(Cell(system, 16, 5));
    ASSERT_TRUE(tiling.GetTile(west)->IsOwnedLand());
    ASSERT_TRUE(tiling.AreTilesLinked(west, east));
    EXPECT_FALSE(tiling.AreBlocksLinked(0, 1));
    EXPECT_FALSE(tiling.AreBlocksLinked(1, 0));
    // Land joins the blocks above each other.
    EXPECT_TRUE(tiling.AreBlocksLinked(0, 64));
    EXPECT_TRUE(tiling.AreBlocksLinked(1, 65));
}

// The links a plain scan gives: blocks, then their cells row by row, then
// the eight neighbours in order, each pair linked once both ways; the
// build must give these lists, in this order, whatever cells it skips.
TEST(Tiling, BuildLinksTheTilesOfEveryTouchingPairInScanOrder) {
    // A fixed seed gives the same map on every run and platform, as the standard fixes the output
    // of mt19937. Taking remainders directly keeps that property.
    std::mt19937 scatter(7);
    // Land is listed three times to make up three tenths of the draws, so that enough connected
    // tiles remain for links to form.
    const char kinds[] = {'.', '.', '.', '#', '~', 'w', '1', '2', '3', 'B'};
    for (int patchy = 0; patchy < 2; ++patchy) {
        SAsciiMap map{64, {}};
        for (int row = 0; row < 62; ++row) {
            std::string line;
            for (int col = 0; col < 62; ++col) {
                // Runs of a kind, or single cells of every kind.
                const bool keep = patchy == 0 && col > 0 && scatter() % 6 != 0;
                line += keep ? line.back() : kinds[scatter() % std::size(kinds)];
            }
            map.Rows.push_back(line);
        }
        CSystem system;
        MakeSystem(system, map);
        const CGrid& grid = system.GetGrid();
        for (int32_t size = 1; size <= 4; ++size) {
            const CTiling& tiling = TilingOf(system, size);
            std::vector<std::vector<uint16_t>> expected(CTileTable::kTableSize);
            ASSERT_EQ(grid.GetSide(), map.Side);
            // The four loops visit whole blocks one after another, not map rows, because the order
            // of discovery decides the order of the lists. They rely on a side that is a multiple
            // of 16.
            for (int32_t by = 0; by < map.Side / 16; ++by) {
                for (int32_t bx = 0; bx < map.Side / 16; ++bx) {
                    for (int32_t y = by * 16; y < by * 16 + 16; ++y) {
                        for (int32_t x = bx * 16; x < bx * 16 + 16; ++x) {
                            const uint16_t tile = tiling.GetCellMap()[static_cast<size_t>(grid.GetIndex(x, y))];
                            // This skip also keeps the neighbour lookup inside the grid: cells of
                            // the outer ring carry no tile, so a cell that gets past it has all
                            // eight neighbours.
                            if (tile == 0) continue;
                            for (int32_t d = 0; d < 8; ++d) {
                                const uint16_t other = tiling.GetCellMap()[static_cast<size_t>(
                                    grid.GetIndex(x + kDirectionDx[d], y + kDirectionDy[d]))];
                                if (other == 0 || other == tile) continue;
                                std::vector<uint16_t>& list = expected[tile];
                                if (std::find(list.begin(), list.end(), other) != list.end()) continue;
                                list.push_back(other);
                                // Both directions are entered at the moment of discovery. If tile
                                // 2 meets tile 5 first, list 2 gains 5 and list 5 gains 2; when
                                // the scan later reaches the cells of 5, it finds 2 already listed
                                // and adds nothing.
                                expected[other].push_back(tile);
                            }
                        }
                    }
                }
            }
            for (uint32_t id = 0; id < CTileTable::kTableSize; ++id) {
                // Vectors are compared, so order counts here. Ids that no cell uses are covered
                // too and must have empty lists.
                ASSERT_EQ(tiling.GetLinks(id), expected[id]) << "map " << patchy << " size " << size << " tile " << id;
            }
        }
    }
}

TEST(Tiling, BlockingTheBridgeCellSplitsTheTileAndFreeingMergesIt) {
    // Block (0, 0) holds two rooms joined by the single cell (8, 6); the
    // rest of the map is walled off.
    SAsciiMap map{32, {}};
    for (int row = 0; row < 30; ++row) map.Rows.push_back(std::string(30, '#'));
    // Column 1 of the text is x = 2, so both rooms span x = 2 to 14: 5 rows of 13 in the north and
    // 7 rows of 13 in the south. They end at y = 13, which keeps everything inside one block and
    // makes the split happen within a single tile.
    for (int y = 1; y <= 5; ++y) map.Rows[static_cast<size_t>(y - 1)].replace(1, 13, std::string(13, '.'));
    for (int y = 7; y <= 13; ++y) map.Rows[static_cast<size_t>(y - 1)].replace(1, 13, std::string(13, '.'));
    map.Rows[5][7] = '.';  // the bridge cell (8, 6)
    CSystem system;
    MakeSystem(system, map);
    CTiling& tiling = TilingOf(system, 1);
    const int32_t north = Cell(system, 3, 2);
    const int32_t south = Cell(system, 3, 12);
    ASSERT_EQ(tiling.GetTileAt(north), tiling.GetTileAt(south));
    const uint32_t sector = tiling.GetSectorAt(north);
    EXPECT_EQ(tiling.GetTileCount(), 1u);

    CGridManipulator block = system.MakeManipulator(CellBlocked);
    // With the bridge gone, row y = 6 is fully blocked. The rooms don't touch even diagonally, so
    // they are neither linked nor in one sector. The north tile keeps 5 * 13 = 65 cells.
    block.Set(8, 6);
    EXPECT_NE(tiling.GetTileAt(north), tiling.GetTileAt(south));
    EXPECT_FALSE(tiling.AreTilesLinked(tiling.GetTileAt(north), tiling.GetTileAt(south)));
    EXPECT_NE(tiling.GetSectorAt(north), tiling.GetSectorAt(south));
    EXPECT_NE(tiling.GetSectorAt(south), 0u);
    EXPECT_EQ(tiling.GetTileCount(), 2u);
    EXPECT_EQ(tiling.GetSectorCount(), 2u);
    EXPECT_EQ(tiling.GetTile(tiling.GetTileAt(north))->GetCellCount(), 5u * 13u);
    EXPECT_TRUE(SameAsFreshBuild(system, "split"));

    block.Clear(8, 6);
    // Only the equality of the two ids is required after the merge. Which id the joined tile or
    // sector gets is left open.
    EXPECT_EQ(tiling.GetTileAt(north), tiling.GetTileAt(south));
    EXPECT_EQ(tiling.GetSectorAt(north), tiling.GetSectorAt(south));
    EXPECT_EQ(tiling.GetTileCount(), 1u);
    EXPECT_EQ(tiling.GetSectorCount(), 1u);
    EXPECT_NE(sector, 0u);
    EXPECT_TRUE(SameAsFreshBuild(system, "merged"));
}

TEST(Tiling, PlayerSectorsFollowThePassTest) {
    CFakePassTestScope pass;
    CSystem system;
    MakeSystem(system, kTerritories);
    CTiling& tiling = TilingOf(system, 1);
    const int32_t inside = Cell(system, 7, 5);     // land enclosed by player 2's territory
    const int32_t outside = Cell(system, 20, 12);  // open land
    const int32_t territory2 = Cell(system, 3, 3);
    const int32_t yard = Cell(system, 37, 10);  // land enclosed by the B territory
    // Plain sectors don't cross a change of ownership, so the enclosed land is a sector of its
    // own. Player sectors join such sectors again wherever the pass test lets the player through.
    EXPECT_NE(tiling.GetSectorAt(inside), tiling.GetSectorAt(outside));
    for (uint32_t kind : {PlayerSectorKindCivil, PlayerSectorKindMilitary}) {
        // Player 1 is kept out of player 2's land: the enclosed land differs.
        EXPECT_NE(tiling.GetPlayerSectorAt(1, kind, inside), tiling.GetPlayerSectorAt(1, kind, outside));
        EXPECT_FALSE(tiling.IsSamePlayerSector(1, kind, inside, outside));
        EXPECT_EQ(tiling.GetPlayerSectorAt(1, kind, territory2), 0u);
        // Player 2 and player 3 walk through it.
        EXPECT_TRUE(tiling.IsSamePlayerSector(2, kind, inside, outside));
        EXPECT_TRUE(tiling.IsSamePlayerSector(3, kind, inside, territory2));
        // Attribute B closes a territory to all but its owner.
        EXPECT_FALSE(tiling.IsSamePlayerSector(3, kind, yard, outside));
        EXPECT_TRUE(tiling.IsSamePlayerSector(2, kind, yard, outside));
    }
    EXPECT_TRUE(tiling.IsSamePlayerSector(1, PlayerSectorKindThief, inside, outside));
    // Player 0: the sector itself for land, 0 for owned land.
    EXPECT_EQ(tiling.GetPlayerSectorAt(0, PlayerSectorKindCivil, outside), tiling.GetSectorAt(outside));
    EXPECT_EQ(tiling.GetPlayerSectorAt(0, PlayerSectorKindCivil, territory2), 0u);
    // Queries outside the valid range answer 0: kind 0 isn't one of the kinds 1 to 4, and 40000 is
    // beyond the highest sector id, 32767.
    EXPECT_EQ(tiling.GetPlayerSector(3, 0, tiling.GetSectorAt(territory2)), 0u);
    EXPECT_EQ(tiling.GetPlayerSector(1, 1, 40000), 0u);
    EXPECT_EQ(tiling.Check(), 0);

    // Opening the wall of player 2's territory is a territory change: the
    // enclosed land joins the open land for every player.
    CGridManipulator owner0 = system.MakeOwnerManipulator(0);
    for (int32_t y = 4; y <= 5; ++y) {
        for (int32_t x = 3; x <= 5; ++x) owner0.Set(x, y);
    }
    EXPECT_TRUE(tiling.IsSamePlayerSector(1, PlayerSectorKindCivil, inside, outside));
    EXPECT_TRUE(SameAsFreshBuild(system, "opened"));

    // A territory handed from player 2 to player 1 directly.
    CGridManipulator owner1 = system.MakeOwnerManipulator(1);
    for (int32_t x = 3; x <= 15; ++x) owner1.Set(x, 2);
    EXPECT_EQ(tiling.GetTile(tiling.GetTileAt(Cell(system, 4, 2)))->GetOwner(), 1u);
    EXPECT_TRUE(SameAsFreshBuild(system, "handed over"));

    // Kept player sectors go stale while they are off, and Check says so.
    tiling.SetPlayerSectorsEnabled(false);
    // These cells were open land, so claiming them changes tiles and sectors while the player
    // sectors stand still. Switching the player sectors on again must bring them up to date
    // without a call to Rebuild.
    for (int32_t x = 17; x <= 30; ++x) owner1.Set(x, 13);
    EXPECT_GT(tiling.Check(), 0);
    tiling.SetPlayerSectorsEnabled(true);
    EXPECT_EQ(tiling.Check(), 0);
}

// Two territories that touch inside a walled yard, with no land between
// them: a player whom both let in walks from one into the other over the
// link of their sectors; one kept out of the second sees it closed.
TEST(Tiling, TouchingTerritoriesOfTwoPlayersAreLinkedForWhomBothLetIn) {
    CFakePassTestScope pass;
    CSystem system;
    MakeSystem(system, SAsciiMap{48,
                                 {
                                     "..............",
                                     "..##########..",
                                     "..#11112222#..",
                                     "..#11112222#..",
                                     "..##########..",
                                 }});
    CTiling& tiling = TilingOf(system, 1);
    // The land of player 1 covers x = 4 to 7 and that of player 2 covers x = 8 to 11, both at y =
    // 3 and 4. They touch between x = 7 and x = 8, inside one block.
    const int32_t first = Cell(system, 5, 4);   // player 1's land
    const int32_t second = Cell(system, 9, 4);  // player 2's land
    ASSERT_NE(tiling.GetSectorAt(first), 0u);
    ASSERT_NE(tiling.GetSectorAt(first), tiling.GetSectorAt(second));
    for (uint32_t kind : {PlayerSectorKindCivil, PlayerSectorKindMilitary}) {
        EXPECT_TRUE(tiling.IsSamePlayerSector(3, kind, first, second)) << kind;
        EXPECT_TRUE(tiling.IsSamePlayerSector(2, kind, first, second)) << kind;
        EXPECT_FALSE(tiling.IsSamePlayerSector(1, kind, first, second)) << kind;
        EXPECT_NE(tiling.GetPlayerSectorAt(1, kind, first), 0u) << kind;
        EXPECT_EQ(tiling.GetPlayerSectorAt(1, kind, second), 0u) << kind;
    }
    EXPECT_TRUE(tiling.IsSamePlayerSector(1, PlayerSectorKindThief, first, second));
    // The yard is no way to the land outside.
    EXPECT_FALSE(tiling.IsSamePlayerSector(3, PlayerSectorKindCivil, first, Cell(system, 20, 20)));
}

TEST(Tiling, OuterRingAndSwitchedOffUpdatesChangeNothing) {
    CSystem system;
    system.Create(32);  // no blocked border ring
    system.Rebuild();
    CTiling& tiling = TilingOf(system, 1);
    // The cells of the ring are not blocked in this map, and still get no tile: the outermost
    // cells are left out because of their position.
    EXPECT_EQ(tiling.GetTileAt(Cell(system, 0, 7)), 0u);
    EXPECT_NE(tiling.GetTileAt(Cell(system, 1, 7)), 0u);
    // A copy, so that the comparisons below are made against the state before the changes.
    const std::vector<uint16_t> before = tiling.GetCellMap();
    const uint32_t sectors = tiling.GetSectorCount();
    CGridManipulator owner = system.MakeOwnerManipulator(4);
    CGridManipulator block = system.MakeManipulator(CellBlocked);
    // Each call addresses one edge of the ring: y = 0, x = 31, x = 0 and y = 31. The On calls
    // notify the tiling directly without touching the grid, while owner.Set goes through the
    // manipulator.
    for (int32_t i = 0; i < 32; ++i) {
        tiling.OnCellBlocked(i, 0);
        tiling.OnCellFreed(31, i);
        owner.Set(0, i);
        tiling.OnTerritoryChanged(i, 31, 4, 0);
        tiling.OnAttributeBChanged(0, i, true);
    }
    EXPECT_EQ(tiling.GetCellMap(), before);
    EXPECT_EQ(tiling.GetSectorCount(), sectors);

    tiling.SetUpdatesEnabled(false);
    EXPECT_FALSE(tiling.AreUpdatesEnabled());
    // The wall at x = 16 runs from y = 1 to 30, from ring to ring, and cuts the map in two. With
    // updates off, the tiling must go on showing the undivided map.
    for (int32_t y = 1; y < 31; ++y) block.Set(16, y);
    EXPECT_EQ(tiling.GetCellMap(), before);
    EXPECT_EQ(tiling.GetSectorCount(), sectors);
    // The full build catches up and switches updates on again.
    tiling.Rebuild();
    EXPECT_TRUE(tiling.AreUpdatesEnabled());
    EXPECT_NE(tiling.GetSectorAt(Cell(system, 5, 5)), tiling.GetSectorAt(Cell(system, 25, 5)));
    EXPECT_TRUE(SameAsFreshBuild(system, "rebuilt"));
}

TEST(Tiling, ACellChangeTouchesOnlyItsNeighbourhood) {
    CSystem system;
    system.Create(256);
    system.ResetGrid(true);
    system.Rebuild();
    CGridManipulator block = system.MakeManipulator(CellBlocked);
    // The counters accumulate, so their values after the first build are noted here and subtracted
    // later. Just the work done by the updates is then measured.
    const uint64_t sizesBefore = system.GetMaxUnitSizes().GetUpdateCellVisits();
    uint64_t visits[4];
    for (int32_t size = 1; size <= 4; ++size) visits[size - 1] = TilingOf(system, size).GetUpdateCellVisits();
    // Cell 100 lies inside its block, while 31 and 32 are the two sides of a block edge, where a
    // change also concerns the tiles next door.
    for (int32_t x : {100, 31, 32}) {
        block.Set(x, 100);
        block.Clear(x, 100);
    }
    // Three block/free pairs, one of them beside a block edge: far below the
    // 65536 cells of the map.
    EXPECT_LT(system.GetMaxUnitSizes().GetUpdateCellVisits() - sizesBefore, 3u * 2u * 2500u);
    for (int32_t size = 1; size <= 4; ++size) {
        // Six changes at up to 2048 visits each, the cells of eight blocks, give a limit of 12288.
        // Work that grew with the map would exceed it. No change of a single cell in open land may
        // force a whole block to be cut anew.
        EXPECT_LT(TilingOf(system, size).GetUpdateCellVisits() - visits[size - 1], 3u * 2u * 2048u) << size;
        EXPECT_EQ(TilingOf(system, size).GetBlockRecuts(), 0u) << size;
        EXPECT_EQ(TilingOf(system, size).GetSectorCount(), 1u) << size;
    }
}

TEST(Tiling, RandomChangesKeepTheTilingEqualToAFreshBuild) {
    CFakePassTestScope pass;
    // A map near the point where its open land falls apart: each change
    // may join or cut sectors.
    SAsciiMap rubble{48, {}};
    std::mt19937 scatter(5);
    for (int row = 0; row < 46; ++row) {
        std::string line;
        // 42 of 100 cells are blocked on average. The corner with col and row above 30 belongs to
        // player 3 instead of being open, so that ownership borders take part as well.
        for (int col = 0; col < 46; ++col) line += scatter() % 100 < 42 ? '#' : (col > 30 && row > 30 ? '3' : '.');
        rubble.Rows.push_back(line);
    }
    const SAsciiMap* maps[] = {&kCorridor, &kTerritories, &rubble};
    const uint32_t seeds[] = {11, 23, 37};
    // CellBlocked is listed twice to be drawn twice as often as any other mask.
    const uint32_t masks[] = {CellBlocked,    CellBlocked,     CellRemovable,  CellDeepWater, CellShallowWater,
                              CellAttributeB, CellAttributeA, CellFrozen,     CellBridge};
    for (size_t m = 0; m < std::size(maps); ++m) {
        CSystem system;
        MakeSystem(system, *maps[m]);
        const int32_t side = maps[m]->Side;
        std::mt19937 random(seeds[m]);
        int32_t x = side / 2;
        int32_t y = side / 2;
        for (int step = 0; step < 1200; ++step) {
            // Mostly a walk, so that walls, bridges and territories form.
            if (random() % 4 == 0) {
                x = static_cast<int32_t>(random() % static_cast<uint32_t>(side));
                y = static_cast<int32_t>(random() % static_cast<uint32_t>(side));
            } else {
                // The remainder 0, 1 or 2 minus 1 moves the cell by at most one step. Clamping to
                // 0 and side - 1 lets the walk reach the outer ring, where changes must have no
                // effect on the tiles.
                x = std::clamp(x + static_cast<int32_t>(random() % 3) - 1, 0, side - 1);
                y = std::clamp(y + static_cast<int32_t>(random() % 3) - 1, 0, side - 1);
            }
            const uint32_t choice = random() % 16;
            // On the rubble map 12 of 16 draws flip a cell between blocked and free, which holds
            // the density near the critical point. The remaining draws, 12 to 15, fall through to
            // the Clear call below. On the other maps 0 to 3 change the owner, 4 to 8 set a mask
            // and 9 to 15 clear one.
            if (m == 2 && choice < 12) {
                CGridManipulator block = system.MakeManipulator(CellBlocked);
                if (IsBlockingCell(system.GetGrid().GetCell(x, y), false)) {
                    block.Clear(x, y);
                } else {
                    block.Set(x, y);
                }
            } else if (choice < 4) {
                system.MakeOwnerManipulator(random() % 4).Set(x, y);
            } else {
                CGridManipulator manipulator = system.MakeManipulator(masks[random() % std::size(masks)]);
                if (choice < 9) {
                    manipulator.Set(x, y);
                } else {
                    manipulator.Clear(x, y);
                }
            }
            // A full comparison is costly, so it runs after steps 59, 119 and so on up to 1199, 20
            // times per map. The step in the message narrows a failure down to the 60 changes
            // before it.
            if (step % 60 == 59) {
                ASSERT_TRUE(SameAsFreshBuild(system, "map " + std::to_string(m) + " step " + std::to_string(step)));
            }
        }
    }
}

// The tables reset only what was written since they were last cleared: a
// tiling rebuilt after many changes must hold exactly what a new tiling
// builds, down to the ids, the free records and the order of the links.
TEST(TilingTables, ARebuildAfterChangesEqualsANewTilingRecordForRecord) {
    CSystem system;
    MakeSystem(system, kTerritories);
    std::mt19937 random(3);
    for (int step = 0; step < 3000; ++step) {
        const int32_t x = static_cast<int32_t>(random() % 48);
        const int32_t y = static_cast<int32_t>(random() % 48);
        if (random() % 3 == 0) {
            system.MakeOwnerManipulator(random() % 4).Set(x, y);
        } else if (random() % 2 == 0) {
            system.MakeManipulator(CellBlocked).Set(x, y);
        } else {
            system.MakeManipulator(CellBlocked).Clear(x, y);
        }
    }
    system.Rebuild();
    for (int32_t size = 1; size <= 4; ++size) {
        CTiling& rebuilt = TilingOf(system, size);
        CTiling fresh;
        // Here the new tiling shares the system's unit sizes, so a difference can come only from
        // the tiling itself and not from its input.
        fresh.SetWorld(&system.GetGrid(), &system.GetMaxUnitSizes(), size);
        fresh.Build();
        ASSERT_EQ(rebuilt.GetCellMap(), fresh.GetCellMap()) << "size " << size;
        ASSERT_EQ(rebuilt.GetTileCount(), fresh.GetTileCount()) << "size " << size;
        // Every record is compared, unused ones included. The Previous and Next fields of free
        // records decide which id is handed out next, so a leftover from before the rebuild would
        // show up here.
        for (uint32_t id = 0; id < CTileTable::kTableSize; ++id) {
            const STile& a = *rebuilt.GetTile(id);
            const STile& b = *fresh.GetTile(id);
            ASSERT_TRUE(a.Flags == b.Flags && a.Sector == b.Sector && a.Anchor == b.Anchor &&
                        a.Previous == b.Previous && a.Next == b.Next && a.Territory.State == b.Territory.State)
                << "size " << size << " record " << id;
            ASSERT_EQ(rebuilt.GetLinks(id), fresh.GetLinks(id)) << "size " << size << " links of " << id;
        }
        for (uint32_t sector = 0; sector < CSectorTable::kSlotCount; ++sector) {
            ASSERT_EQ(rebuilt.GetSectorCellCount(sector), fresh.GetSectorCellCount(sector)) << "sector " << sector;
        }
    }
}

TEST(TilingTables, ClearedTablesHandOutIdsAsNewOnes) {
    CTileTable tiles;
    CSectorTable sectors;
    CLinks links(CTileTable::kTableSize);
    // The second round starts from tables that were already used and cleared, and so shows that
    // clearing works repeatedly, not just on tables filled for the first time.
    for (int round = 0; round < 2; ++round) {
        std::vector<uint32_t> made;
        for (int i = 0; i < 900; ++i) made.push_back(tiles.Allocate(i % 7));
        // A tile must be freed with the block it was allocated for. Entry i was allocated for
        // block i % 7, and the same expression is used here.
        for (size_t i = 0; i < made.size(); i += 3) tiles.Free(made[i], static_cast<int32_t>(i % 7));
        for (int i = 0; i < 500; ++i) links.Add(made[static_cast<size_t>(i)], made[static_cast<size_t>(i) + 1]);
        for (int i = 0; i < 700; ++i) sectors.AddCells(sectors.Allocate(), i);
        for (uint32_t sector = 5; sector < 600; sector += 4) sectors.Free(sector);
        tiles.Clear();
        sectors.Clear();
        links.Clear();
        const CTileTable newTiles;
        const CTileTable& cleared = tiles;
        for (uint32_t id = 0; id < CTileTable::kTableSize; ++id) {
            const STile& a = cleared[id];
            const STile& b = newTiles[id];
            ASSERT_TRUE(a.Flags == b.Flags && a.Sector == b.Sector && a.Next == b.Next && a.Previous == b.Previous)
                << "record " << id;
            ASSERT_TRUE(links.Get(id).empty()) << "links of " << id;
        }
        EXPECT_EQ(tiles.GetUsedCount(), 0u);
        EXPECT_EQ(tiles.GetHighestId(), 0u);
        EXPECT_EQ(tiles.GetFirstOfBlock(3), 0u);
        for (uint32_t sector = 0; sector < CSectorTable::kSlotCount; ++sector) {
            ASSERT_EQ(sectors.IsInUse(sector), false) << "sector " << sector;
            ASSERT_EQ(sectors.GetCellCount(sector), 0) << "sector " << sector;
        }
        // Tile ids start at 2 and sector ids at 1. Had Clear left the old free ids in their order,
        // a different number would come out.
        EXPECT_EQ(tiles.Allocate(0), 2u);
        EXPECT_EQ(sectors.Allocate(), 1u);
        // Gives back the two ids just taken, so that the next round begins with empty tables.
        tiles.Clear();
        sectors.Clear();
    }
}

TEST(TilingTables, TileAndSectorIdsRunOutGracefully) {
    CTileTable tiles;
    std::set<uint32_t> ids;
    for (;;) {
        const uint32_t id = tiles.Allocate(5);
        if (id == 0) break;
        ids.insert(id);
    }
    // The smallest and largest id together with the number of distinct ids prove that there are no
    // gaps: 32765 - 2 + 1 = 32764.
    EXPECT_EQ(ids.size(), 32764u);
    EXPECT_EQ(*ids.begin(), 2u);
    EXPECT_EQ(*ids.rbegin(), 32765u);
    tiles.Free(700, 5);
    EXPECT_FALSE(tiles.IsInUse(700));
    // In a full table the freed id is the one id left, so any block asking next must get 700.
    // Block 5 still starts with 2, because removing a later tile leaves the head of its list
    // alone.
    EXPECT_EQ(tiles.Allocate(9), 700u);
    EXPECT_EQ(tiles.GetFirstOfBlock(9), 700u);
    EXPECT_EQ(tiles.GetFirstOfBlock(5), 2u);

    CSectorTable sectors;
    std::set<uint32_t> sectorIds;
    // The limit of 40000 lies above the 32767 ids available, so the loop ends even if Allocate
    // failed to report a full table.
    for (int i = 0; i < 40000; ++i) {
        const uint32_t id = sectors.Allocate();
        if (id == 0) break;
        sectorIds.insert(id);
    }
    EXPECT_EQ(sectorIds.size(), 32767u);
    EXPECT_EQ(*sectorIds.begin(), 1u);
    EXPECT_EQ(sectors.Allocate(), 0u);  // full: no endless search, no id beyond 32767
    sectors.Free(1234);
    EXPECT_EQ(sectors.GetCellCount(1234), 0);
    // A single free slot in a full table must be found again, wherever it lies.
    EXPECT_EQ(sectors.Allocate(), 1234u);
    EXPECT_STREQ(GetPlayerSectorKindShortName(PlayerSectorKindMilitaryFairToNonHostiles),
                 "military-fair-to-non-hostiles");
    // A kind outside the known range gets a placeholder name instead of an invalid pointer.
    EXPECT_STREQ(GetPlayerSectorKindShortName(9), "-");
}

}  // namespace
