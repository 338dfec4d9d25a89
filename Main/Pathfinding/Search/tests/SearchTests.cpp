#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Pathfinding/Grid/SquareGrid.h"
#include "Pathfinding/Tiling/MapTiling.h"
#include "Pathfinding/Grid/GridManipulator.h"
#include "Pathfinding/Search/AStar64.h"
#include "Pathfinding/Search/AStar64PlayerSector.h"
#include "Pathfinding/Search/GridPositionSearch.h"
#include "Pathfinding/Search/TileSearch.h"
#include "Pathfinding/Search/Waypoints.h"
#include "Pathfinding/Testing/SearchTestMaps.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Streams/MemoryStream.h"
#include "TwLib/Serialization/SerializerFactory.h"

namespace {

using namespace EPath;
using EPathTest::MakeAsciiSystem;

// The cells a path's moves walk through, from the start.
std::vector<std::pair<int32_t, int32_t>> Walk(int32_t x, int32_t y, const SAStar64Path& path) {
    std::vector<std::pair<int32_t, int32_t>> cells;
    for (uint32_t i = 0; i < path.Count; ++i) {
        x += kDirectionDx[path.GetMove(i)];
        y += kDirectionDy[path.GetMove(i)];
        cells.emplace_back(x, y);
    }
    return cells;
}

CSystem& OpenSystem(int32_t side) {
    static CSystem system;
    if (system.GetGrid().GetSide() != side) MakeAsciiSystem(system, side, {});
    return system;
}

TEST(WindowSearch, ReachesAtMost62CellsApartAndKeepsTheFirst32Moves) {
    CSystem& system = OpenSystem(128);
    CAStar64Normal search;
    SAStar64Path path;
    EXPECT_FALSE(search.Search(PackCell(10, 50), PackCell(73, 50), path, system.GetGrid(), system.GetMaxUnitSizes(),
                               3, 1, 0));
    EXPECT_EQ(search.GetExpansions(), 0u);
    EXPECT_FALSE(search.Search(PackCell(10, 50), PackCell(10, 113), path, system.GetGrid(), system.GetMaxUnitSizes(),
                               3, 1, 0));
    ASSERT_TRUE(search.Search(PackCell(10, 50), PackCell(72, 50), path, system.GetGrid(), system.GetMaxUnitSizes(),
                              3, 1, 0));
    ASSERT_EQ(path.Count, 32);
    for (uint32_t i = 0; i < 32; ++i) EXPECT_EQ(path.GetMove(i), 3) << i;
    // The estimate guides the search: a blind one (Dijkstra) expands about
    // 3,600 nodes here.
    EXPECT_LT(search.GetExpansions(), 2500u);

    // Start equal to goal: found, no moves.
    EXPECT_TRUE(search.Search(PackCell(20, 20), PackCell(20, 20), path, system.GetGrid(), system.GetMaxUnitSizes(),
                              0, 1, 0));
    EXPECT_EQ(path.Count, 0);
}

// A wall with a gap at its top: the route climbs to the gap, then comes back
// down on the other side.  The 32 moves kept are the climb.
const std::vector<std::string> kWallWithGap = [] {
    std::vector<std::string> rows(64, std::string(64, '.'));
    for (int32_t y = 1; y < 44; ++y) rows[static_cast<size_t>(y)][30] = '#';
    return rows;
}();

TEST(WindowSearch, LongRouteKeepsTheMovesNearestTheStart) {
    CSystem system;
    MakeAsciiSystem(system, 64, kWallWithGap);
    CAStar64Normal search;
    SAStar64Path path;
    ASSERT_TRUE(search.Search(PackCell(26, 10), PackCell(34, 10), path, system.GetGrid(), system.GetMaxUnitSizes(), 1,
                              1, 0));
    ASSERT_EQ(path.Count, 32);
    int32_t climbed = 0;
    for (const auto& [x, y] : Walk(26, 10, path)) {
        EXPECT_FALSE(IsBlockingCell(system.GetGrid().GetCell(x, y), false)) << x << "," << y;
        EXPECT_LT(x, 30);
        climbed = y - 10;
    }
    EXPECT_GE(climbed, 28);  // the first moves go up towards the gap
}

TEST(WindowSearch, RefusedGoalIsReachedFromANeighbour) {
    CSystem system;
    MakeAsciiSystem(system, 64, kWallWithGap);
    CAStar64Normal search;
    SAStar64Path path;
    ASSERT_TRUE(search.Search(PackCell(20, 20), PackCell(30, 20), path, system.GetGrid(), system.GetMaxUnitSizes(), 3,
                              1, 0));
    ASSERT_EQ(path.Count, 10);
    EXPECT_EQ(Walk(20, 20, path).back(), std::make_pair(30, 20));
    // A unit of size 2 keeps a cell away from the wall, but still ends on
    // the goal beside it.
    ASSERT_TRUE(search.Search(PackCell(20, 20), PackCell(29, 20), path, system.GetGrid(), system.GetMaxUnitSizes(), 3,
                              2, 0));
    EXPECT_EQ(Walk(20, 20, path).back(), std::make_pair(29, 20));
    EXPECT_FALSE(search.Search(PackCell(20, 20), PackCell(30, 20), path, system.GetGrid(), system.GetMaxUnitSizes(),
                               3, 2, 0));
}

TEST(WindowSearch, TurnsArePricedAndStayWithin90Degrees) {
    EXPECT_EQ(CAStar64::TurnCost(3, 3), 0);
    EXPECT_EQ(CAStar64::TurnCost(7, 3), 5);  // straight back
    EXPECT_EQ(CAStar64::TurnCost(1, 0), 2);
    EXPECT_EQ(CAStar64::TurnCost(0, 3), 4);
    CSystem& system = OpenSystem(128);
    CAStar64Normal search;
    SAStar64Path path;
    // Facing away from the goal: the first move still goes straight back.
    ASSERT_TRUE(search.Search(PackCell(40, 40), PackCell(50, 40), path, system.GetGrid(), system.GetMaxUnitSizes(), 7,
                              1, 0));
    EXPECT_EQ(path.GetMove(0), 3);
    // Of the equally long routes one with few turns wins: on in the unit's
    // heading (straight or diagonal), then one turn.
    for (int32_t heading : {1, 2}) {
        ASSERT_TRUE(search.Search(PackCell(20, 20), PackCell(25, 40), path, system.GetGrid(),
                                  system.GetMaxUnitSizes(), heading, 1, 0));
        ASSERT_EQ(path.Count, 20);
        int32_t changes = 0;
        for (uint32_t i = 1; i < path.Count; ++i) changes += path.GetMove(i) != path.GetMove(i - 1) ? 1 : 0;
        EXPECT_EQ(path.GetMove(0), heading);
        // The goal is taken when first reached, so the last move may turn
        // once more.
        EXPECT_LE(changes, 2) << heading;
    }
    // Around a wall, with and without a turn history.
    CSystem walled;
    MakeAsciiSystem(walled, 64, kWallWithGap);
    for (int32_t history : {0, 3}) {
        ASSERT_TRUE(search.Search(PackCell(26, 40), PackCell(34, 40), path, walled.GetGrid(),
                                  walled.GetMaxUnitSizes(), 5, 1, history));
        for (uint32_t i = 1; i < path.Count; ++i) {
            const int32_t turn = (path.GetMove(i) - path.GetMove(i - 1)) & 7;
            EXPECT_TRUE(turn <= 2 || turn >= 6) << history << " move " << i;
        }
    }
}

TEST(WindowSearch, NearTheEdgesOfAGridWithoutBorder) {
    // A freshly created grid has no blocked outer ring: the window must not
    // read past the cells.
    CSystem system;
    system.Create(48);
    system.Rebuild();
    CAStar64Normal search;
    SAStar64Path path;
    for (const auto& [from, to] : std::vector<std::pair<uint32_t, uint32_t>>{
             {PackCell(47, 47), PackCell(0, 0)}, {PackCell(40, 47), PackCell(47, 1)}, {PackCell(0, 47), PackCell(47, 0)}}) {
        ASSERT_TRUE(search.Search(from, to, path, system.GetGrid(), system.GetMaxUnitSizes(), 0, 1, 0));
        for (const auto& [x, y] : Walk(CellX(from), CellY(from), path)) EXPECT_TRUE(system.GetGrid().IsInside(x, y));
    }
    EXPECT_FALSE(search.Search(PackCell(47, 47), PackCell(48, 47), path, system.GetGrid(), system.GetMaxUnitSizes(),
                               0, 1, 0));
}

TEST(WindowSearch, PlayerSectorKeepsToTheStartsSector) {
    // Player 2's territory on the right; the pass test is open to everybody
    // by default, so player 0 sees owned land as sector 0.
    std::vector<std::string> rows(64, std::string(64, '.'));
    for (int32_t y = 1; y < 63; ++y) {
        for (int32_t x = 40; x < 63; ++x) rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = '2';
    }
    CSystem system;
    MakeAsciiSystem(system, 64, rows);
    EGL::CAStar64PlayerSector search;
    SAStar64Path path;
    EXPECT_FALSE(search.Search(PackCell(20, 20), PackCell(45, 20), path, system.GetGrid(), system.GetMaxUnitSizes(),
                               3, 1, 0));  // no tiling given
    search.SetPlayer(0, 0, system.GetTiling(1));
    // The goal cell is accepted without the test, the cells before it are not.
    EXPECT_FALSE(search.Search(PackCell(20, 20), PackCell(45, 20), path, system.GetGrid(), system.GetMaxUnitSizes(),
                               3, 1, 0));
    EXPECT_TRUE(search.Search(PackCell(20, 20), PackCell(40, 20), path, system.GetGrid(), system.GetMaxUnitSizes(),
                              3, 1, 0));
    // Starting inside the closed territory (player sector 0), the unit may
    // walk out.
    ASSERT_TRUE(search.Search(PackCell(50, 20), PackCell(20, 20), path, system.GetGrid(), system.GetMaxUnitSizes(),
                              3, 1, 0));
    EXPECT_EQ(search.GetStartPlayerSector(), 0u);
    // Player 2 walks in its own territory.
    search.SetPlayer(2, 1, system.GetTiling(1));
    EXPECT_TRUE(search.Search(PackCell(20, 20), PackCell(55, 30), path, system.GetGrid(), system.GetMaxUnitSizes(),
                              3, 1, 0));
}

TEST(WindowSearch, SettlersPreferARoadStripe) {
    // A road two rows below the straight line; settlers take it, others go
    // straight.
    std::vector<std::string> rows(64, std::string(64, '.'));
    for (int32_t x = 8; x < 56; ++x) rows[23][static_cast<size_t>(x)] = 'r';
    CSystem system;
    MakeAsciiSystem(system, 64, rows);
    SAStar64Path path;
    EGL::CAStar64PlayerSector plain;
    plain.SetPlayer(0, 0, system.GetTiling(1));
    ASSERT_TRUE(plain.Search(PackCell(10, 20), PackCell(50, 20), path, system.GetGrid(), system.GetMaxUnitSizes(), 3,
                             1, 0));
    for (const auto& cell : Walk(10, 20, path)) EXPECT_EQ(cell.second, 20);

    EGL::CAStarSettler settler;
    settler.SetPlayer(0, 0, system.GetTiling(1));
    ASSERT_TRUE(settler.Search(PackCell(10, 20), PackCell(50, 20), path, system.GetGrid(), system.GetMaxUnitSizes(), 3,
                               1, 0));
    int32_t onRoad = 0;
    for (const auto& cell : Walk(10, 20, path)) onRoad += cell.second == 23 ? 1 : 0;
    EXPECT_GE(onRoad, 25);

    // A repelling road is avoided again; an occupied cell next to the start
    // is avoided on the first steps.
    struct SOccupied : EGL::IOccupancyLayer {
        bool IsOccupied(int32_t x, int32_t y) const override { return x == 11 && (y == 20 || y == 21 || y == 19); }
    } occupied;
    settler.SetOccupancy(&occupied);
    ASSERT_TRUE(settler.Search(PackCell(10, 20), PackCell(10, 30), path, system.GetGrid(), system.GetMaxUnitSizes(), 1,
                               1, 0));
    for (const auto& cell : Walk(10, 20, path)) EXPECT_NE(cell.first, 11);
}

// --- waypoints -----------------------------------------------------------------

TEST(Waypoints, RingKeepsThe32NearestTheStart) {
    CWaypoints w;
    EXPECT_EQ(w.GetGoal(), -1);
    EXPECT_EQ(w.GetCacheTail(), 31);
    w.PopNext();
    EXPECT_EQ(w.GetCacheCount(), 0);
    EXPECT_EQ(w.GetCacheTail(), 31);
    for (uint32_t i = 0; i < 33; ++i) w.Push(PackCell(static_cast<int32_t>(100 - i), 5));
    EXPECT_EQ(w.GetCacheCount(), 32);
    EXPECT_EQ(w.GetWaypointsCount(), 33);
    EXPECT_FALSE(w.IsGoalCached());
    uint32_t cells[40];
    ASSERT_EQ(w.CopyWaypoints(cells, 40), 32);
    EXPECT_EQ(cells[0], PackCell(68, 5));   // the last written: nearest the start
    EXPECT_EQ(cells[31], PackCell(99, 5));  // the goal (100) was overwritten
    w.PopNext();
    EXPECT_EQ(w.GetCacheCount(), 31);
    EXPECT_EQ(w.GetWaypoint(0), PackCell(69, 5));

    w.SetSingle(PackCell(3, 4), 17);
    ASSERT_EQ(w.CopyWaypoints(cells, 40), 1);
    EXPECT_EQ(cells[0], PackCell(3, 4));
    EXPECT_TRUE(w.IsGoalCached());
    EXPECT_EQ(w.GetGoalDistance(), 17);
}

std::unique_ptr<Tw::CMemoryStream> WriteWaypoints(CWaypoints& w, uint32_t mode) {
    auto stream = std::make_unique<Tw::CMemoryStream>();
    std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(mode, stream.get(), false));
    writer->BeginOfBlock("WayPoints", 1, 1, 0);
    w.Serialize(writer.get());
    writer->EndOfBlock();
    writer->Finish();
    stream->SetPosition(0);
    return stream;
}

void ReadWaypoints(CWaypoints& w, Tw::CMemoryStream& stream) {
    std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReaderFromStream(stream, false));
    reader->BeginOfBlock("WayPoints", 1, 1, 0);
    w.Serialize(reader.get());
    reader->EndOfBlock();
}

TEST(Waypoints, RoundTripsInXmlAndBinary) {
    CWaypoints w;
    w.SetSingle(PackCell(40, 41), 99);
    for (int32_t i = 0; i < 35; ++i) w.Push(PackCell(i, 2 * i));
    w.PopNext();
    for (uint32_t mode : {Tw::SerializationModeXml, Tw::SerializationModeBinary}) {
        auto stream = WriteWaypoints(w, mode);
        CWaypoints read;
        ReadWaypoints(read, *stream);
        EXPECT_TRUE(read == w) << mode;
    }
}

TEST(Waypoints, ReadingRefusesCountsThatDoNotFitTheRing) {
    const std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root><WayPoints>";
    auto xml = [&](int count, int tail, int items) {
        std::string s = head + "<Goal>5</Goal><GoalDistance>1</GoalDistance><WaypointsCount>40</WaypointsCount>" +
                        "<CacheCount>" + std::to_string(count) + "</CacheCount><CacheTail>" + std::to_string(tail) +
                        "</CacheTail><GoalCached>false</GoalCached><CacheItems>";
        for (int i = 0; i < items; ++i) s += "<CacheItem>" + std::to_string(i) + "</CacheItem>";
        return s + "</CacheItems></WayPoints></root>";
    };
    auto read = [](const std::string& text, CWaypoints& w) {
        Tw::CMemoryStream stream;
        stream.Write(text.data(), static_cast<uint32_t>(text.size()));
        stream.SetPosition(0);
        std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReaderFromStream(stream, false));
        reader->BeginOfBlock("root", 1, 1, 0);
        reader->BeginOfBlock("WayPoints", 1, 1, 0);
        w.Serialize(reader.get());
    };
    CWaypoints w;
    read(xml(3, 2, 3), w);
    EXPECT_EQ(w.GetCacheCount(), 3);
    EXPECT_EQ(w.GetWaypoint(0), 2u);
    EXPECT_EQ(w.GetItems()[5], 0);  // items not stored read as 0
    for (const auto& [count, tail, items] : std::vector<std::tuple<int, int, int>>{{33, 0, 32}, {-1, 0, 32},
                                                                                    {3, 32, 32}, {3, -1, 32},
                                                                                    {3, 2, 33}}) {
        CWaypoints bad;
        EXPECT_THROW(read(xml(count, tail, items), bad), Tw::CException) << count << " " << tail << " " << items;
        EXPECT_EQ(bad.GetGoal(), -1);
    }
}

// --- tile search -----------------------------------------------------------------

TEST(TileSearch, SameTileGivesTheGoalAlone) {
    CSystem& system = OpenSystem(128);
    CWaypoints w;
    EXPECT_EQ(TileSearch(PackCell(17, 17), PackCell(30, 30), w, TileSearchLandOnly, system.GetGrid(),
                         *system.GetTiling(1), nullptr, &system.GetRoadSquares(), nullptr, nullptr),
              TileSearchFound);
    EXPECT_EQ(w.GetCacheCount(), 1);
    EXPECT_EQ(w.GetGoal(), static_cast<int32_t>(PackCell(30, 30)));
    EXPECT_EQ(w.GetGoalDistance(), 0);
    // Any other mode fails.
    EXPECT_EQ(TileSearch(PackCell(17, 17), PackCell(100, 30), w, 3u << 8, system.GetGrid(), *system.GetTiling(1),
                         nullptr, nullptr, nullptr, nullptr),
              TileSearchFailed);
}

TEST(TileSearch, FullAndThinnedRoutes) {
    CSystem& system = OpenSystem(128);
    const ITiling& tiling = *system.GetTiling(1);
    CWaypoints full;
    ASSERT_EQ(TileSearch(PackCell(5, 5), PackCell(120, 120), full, TileSearchLandOnly, system.GetGrid(), tiling,
                         nullptr, &system.GetRoadSquares(), nullptr, nullptr),
              TileSearchFound);
    // One anchor per tile passed (the start's and the goal's excluded), then
    // the goal: six blocks on the diagonal.
    EXPECT_EQ(full.GetWaypointsCount(), 7);
    EXPECT_EQ(full.GetWaypoint(full.GetCacheCount() - 1), PackCell(120, 120));
    EXPECT_TRUE(full.IsGoalCached());
    // The distance is the default cost over the anchors: without roads
    // 4 * (3 * larger + smaller) per step.
    auto tileAt = [&](uint32_t cell) {
        return tiling.GetTile(tiling.GetTileAt(system.GetGrid().GetIndex(CellX(cell), CellY(cell))));
    };
    const STile* previous = tileAt(PackCell(5, 5));
    int32_t distance = 0;
    for (int32_t i = 0; i < full.GetCacheCount(); ++i) {
        const STile* tile = tileAt(full.GetWaypoint(i));
        if (i + 1 < full.GetCacheCount()) EXPECT_EQ(tile->Anchor, full.GetWaypoint(i));
        EXPECT_TRUE(tiling.AreTilesLinked(tiling.GetTileAt(system.GetGrid().GetIndex(CellX(previous->Anchor),
                                                                                     CellY(previous->Anchor))),
                                          tiling.GetTileAt(system.GetGrid().GetIndex(CellX(tile->Anchor),
                                                                                     CellY(tile->Anchor)))));
        EXPECT_GT(CellX(tile->Anchor), CellX(previous->Anchor));
        distance += DefaultTileCost(*previous, *tile, nullptr) * 4;
        previous = tile;
    }
    EXPECT_EQ(full.GetGoalDistance(), distance);
    CWaypoints thinned;
    ASSERT_EQ(TileSearch(PackCell(5, 5), PackCell(120, 120), thinned, TileSearchLandOnly | TileSearchThinned,
                         system.GetGrid(), tiling, nullptr, &system.GetRoadSquares(), nullptr, nullptr),
              TileSearchFound);
    EXPECT_EQ(thinned.GetGoalDistance(), full.GetGoalDistance());
    // Each tile step adds 2 * 64 > 31: every anchor is pushed, then the one
    // nearest the start is dropped.
    EXPECT_EQ(thinned.GetWaypointsCount(), full.GetWaypointsCount() - 1);
    EXPECT_EQ(thinned.GetWaypoint(0), full.GetWaypoint(1));

    // Roads make a block cheaper: 49 road marks in a block halve... twice.
    CSystem roads;
    MakeAsciiSystem(roads, 64, {});
    CWaypoints w;
    ASSERT_EQ(TileSearch(PackCell(5, 5), PackCell(20, 5), w, TileSearchLandOnly, roads.GetGrid(), *roads.GetTiling(1),
                         nullptr, &roads.GetRoadSquares(), nullptr, nullptr),
              TileSearchFound);
    const int32_t plain = w.GetGoalDistance();
    for (int32_t i = 0; i < 49; ++i) roads.MarkRoad(16 + i % 16, 1 + i / 16, CellRoad);
    ASSERT_EQ(TileSearch(PackCell(5, 5), PackCell(20, 5), w, TileSearchLandOnly, roads.GetGrid(), *roads.GetTiling(1),
                         nullptr, &roads.GetRoadSquares(), nullptr, nullptr),
              TileSearchFound);
    EXPECT_EQ(w.GetGoalDistance() * 4, plain);
}

// A tiling given as a graph: land tiles with anchors of our choosing, links
// between them, and the cells that name a tile (the others name none).
class CGraphTiling final : public ITiling {
public:
    explicit CGraphTiling(const CGrid& grid) : m_Grid(grid), m_Cells(static_cast<size_t>(grid.GetCellCount()), 0) {}
    // Tile ids from 2 in the order added; the anchor cell names its tile.
    uint32_t Add(int32_t x, int32_t y) {
        const uint32_t id = static_cast<uint32_t>(m_Tiles.size()) + 2;
        STile tile;
        tile.Flags = STile::kClassLand | (16u << STile::kCountShift);
        tile.Anchor = PackCell(x, y);
        tile.Sector = 1;
        m_Tiles.push_back(tile);
        m_Links.emplace_back();
        m_Cells[static_cast<size_t>(m_Grid.GetIndex(x, y))] = static_cast<uint16_t>(id);
        return id;
    }
    void Link(uint32_t a, uint32_t b) {
        m_Links[a - 2].push_back(static_cast<uint16_t>(b));
        m_Links[b - 2].push_back(static_cast<uint16_t>(a));
    }

    void Build() override {}
    void SetWorld(const CGrid*, const CGridMaxUnitSizes*, int32_t) override {}
    void UpdatePlayerSectors() override {}
    void OnCellBlocked(int32_t, int32_t) override {}
    void OnCellFreed(int32_t, int32_t) override {}
    void OnTerritoryChanged(int32_t, int32_t, uint32_t, uint32_t) override {}
    void OnAttributeBChanged(int32_t, int32_t, bool) override {}
    void OnAttributeAChanged(int32_t, int32_t, bool) override {}
    void SetPlayerSectorsEnabled(bool) override {}
    bool ArePlayerSectorsEnabled() const override { return true; }
    void SetUpdatesEnabled(bool) override {}
    bool AreUpdatesEnabled() const override { return true; }
    uint32_t GetTileAt(int32_t cellIndex) const override { return m_Cells[static_cast<size_t>(cellIndex)]; }
    uint32_t GetFirstTileOfBlock(int32_t, int32_t) const override { return 0; }
    uint32_t GetFirstTileOfBlockAtCell(int32_t, int32_t) const override { return 0; }
    const STile* GetTile(uint32_t tile) const override {
        return tile >= 2 && tile - 2 < m_Tiles.size() ? &m_Tiles[tile - 2] : nullptr;
    }
    uint32_t GetSectorAt(int32_t cellIndex) const override { return GetTileAt(cellIndex) != 0 ? 1 : 0; }
    bool IsSamePlayerSector(uint32_t, uint32_t, int32_t, int32_t) const override { return true; }
    uint32_t GetPlayerSectorAt(uint32_t, uint32_t, int32_t) const override { return 1; }
    uint32_t GetPlayerSector(uint32_t, uint32_t, uint32_t) const override { return 1; }
    const std::vector<uint16_t>& GetCellMap() const override { return m_Cells; }
    bool AreTilesLinked(uint32_t a, uint32_t b) const override {
        const std::vector<uint16_t>& links = GetLinks(a);
        return std::find(links.begin(), links.end(), b) != links.end();
    }
    const std::vector<uint16_t>& GetLinks(uint32_t tile) const override {
        static const std::vector<uint16_t> none;
        return tile >= 2 && tile - 2 < m_Links.size() ? m_Links[tile - 2] : none;
    }
    bool AreBlocksLinked(uint32_t, uint32_t) const override { return false; }
    int32_t GetSectorCellCount(uint32_t) const override { return 0; }
    int32_t GetCellCount() const override { return m_Grid.GetCellCount(); }
    int32_t GetLandCellCount() const override { return m_Grid.GetCellCount(); }
    int32_t GetWaterCellCount() const override { return 0; }
    int32_t Check() override { return 0; }
    void Rebuild() override {}
    bool HasPendingChanges() const override { return false; }
    void ProcessPendingChanges() override {}

private:
    const CGrid& m_Grid;
    std::vector<uint16_t> m_Cells;
    std::vector<STile> m_Tiles;
    std::vector<std::vector<uint16_t>> m_Links;
};

// The waypoints in walking order.
std::vector<uint32_t> CachedWaypoints(const CWaypoints& w) {
    std::vector<uint32_t> cells;
    for (int32_t i = 0; i < w.GetCacheCount(); ++i) cells.push_back(w.GetWaypoint(i));
    return cells;
}

// A tiling kept up to date through a thousand cell changes (whose tiles got
// other ids and links in another order) routes every search as a tiling
// built afresh on the same grid does, as after a saved game is loaded: the
// tiles' anchors and the order of equally cheap tiles are the same.
TEST(TileSearch, ATilingKeptUpToDateRoutesAsOneBuiltAfresh) {
    for (const auto kind : {EPathTest::EMapKind::Open, EPathTest::EMapKind::Rooms}) {
        CSystem system;
        EPathTest::MakeRandomSystem(system, 128, kind, 1);
        std::mt19937 random(42);
        const auto any = [&random] { return static_cast<int32_t>(1 + random() % 126); };
        CGridManipulator block = system.MakeManipulator(CellBlocked);
        for (int step = 0; step < 1500; ++step) {
            if (random() % 2 == 0) {
                block.Set(any(), any());
            } else {
                block.Clear(any(), any());
            }
        }
        CTiling fresh;
        fresh.SetWorld(&system.GetGrid(), &system.GetMaxUnitSizes(), 1);
        fresh.Build();
        const ITiling& kept = *system.GetTiling(1);
        int routes = 0;
        for (int search = 0; search < 400; ++search) {
            const uint32_t from = PackCell(any(), any());
            const uint32_t to = PackCell(any(), any());
            for (const uint32_t flags : {uint32_t{TileSearchLandOnly}, TileSearchLandOnly | TileSearchThinned,
                                         TileSearchLandOnly | TileSearchBestEffort}) {
                CWaypoints a;
                CWaypoints b;
                const int32_t keptResult = TileSearch(from, to, a, flags, system.GetGrid(), kept, nullptr,
                                                      &system.GetRoadSquares(), nullptr, nullptr);
                const int32_t freshResult = TileSearch(from, to, b, flags, system.GetGrid(), fresh, nullptr,
                                                       &system.GetRoadSquares(), nullptr, nullptr);
                ASSERT_EQ(keptResult, freshResult) << search;
                ASSERT_EQ(CachedWaypoints(a), CachedWaypoints(b)) << search << " flags " << flags;
                ASSERT_EQ(a.GetGoal(), b.GetGoal()) << search;
                if (keptResult == TileSearchFound && a.GetCacheCount() > 2) ++routes;
            }
        }
        EXPECT_GT(routes, 100);
    }
}

// Walking back from the goal, a thinned route keeps the anchor at which the
// summed steps (2 x (3 x larger + smaller) axis distance each) pass 31: a
// sum of 30 is not enough, 32 is; the anchor nearest the start is dropped.
TEST(TileSearch, ThinningKeepsAnAnchorOnceTheSumPasses31) {
    const CGrid grid(128);
    CGraphTiling tiling(grid);
    // From the goal back the steps add 30, 6, 32, 30 and 32.
    const std::pair<int32_t, int32_t> anchors[] = {{49, 12}, {59, 12}, {64, 11}, {69, 11},
                                                   {74, 10}, {75, 10}, {80, 10}};
    uint32_t previous = 0;
    for (const auto& [x, y] : anchors) {
        const uint32_t tile = tiling.Add(x, y);
        if (previous != 0) tiling.Link(previous, tile);
        previous = tile;
    }
    CWaypoints w;
    ASSERT_EQ(TileSearch(PackCell(49, 12), PackCell(80, 10), w, TileSearchLandOnly | TileSearchThinned, grid,
                         tiling, nullptr, nullptr, nullptr, nullptr),
              TileSearchFound);
    EXPECT_EQ(CachedWaypoints(w), (std::vector<uint32_t>{PackCell(69, 11), PackCell(74, 10), PackCell(80, 10)}));
    CWaypoints full;
    ASSERT_EQ(TileSearch(PackCell(49, 12), PackCell(80, 10), full, TileSearchLandOnly, grid, tiling, nullptr, nullptr,
                         nullptr, nullptr),
              TileSearchFound);
    EXPECT_EQ(full.GetCacheCount(), 6);
}

// A tile closed on a dear way is opened again when a cheaper way reaches it
// later (the estimate of that way's first tile held it back), and what lies
// behind it gets the cheaper cost.
TEST(TileSearch, AClosedTileReachedMoreCheaplyIsOpenedAgain) {
    const CGrid grid(128);
    CGraphTiling tiling(grid);
    const uint32_t start = tiling.Add(10, 10);
    const uint32_t dear = tiling.Add(99, 10);   // estimate 6
    const uint32_t cheap = tiling.Add(60, 10);  // estimate 240
    const uint32_t middle = tiling.Add(99, 11);
    const uint32_t last = tiling.Add(100, 11);
    const uint32_t goal = tiling.Add(100, 10);
    tiling.Link(start, dear);
    tiling.Link(start, cheap);
    tiling.Link(dear, middle);
    tiling.Link(cheap, middle);
    tiling.Link(middle, last);
    tiling.Link(last, goal);
    struct SCost {
        uint32_t From;
        uint32_t To;
        int32_t Cost;
    };
    static const SCost costs[] = {
        {PackCell(10, 10), PackCell(99, 10), 50},   {PackCell(99, 10), PackCell(99, 11), 50},
        {PackCell(10, 10), PackCell(60, 10), 1},    {PackCell(60, 10), PackCell(99, 11), 1},
        {PackCell(99, 11), PackCell(100, 11), 200}, {PackCell(100, 11), PackCell(100, 10), 1}};
    const auto cost = [](const STile& from, const STile& to, void*) {
        for (const SCost& c : costs) {
            const bool along = c.From == from.Anchor && c.To == to.Anchor;
            if (along || (c.To == from.Anchor && c.From == to.Anchor)) return c.Cost;
        }
        return 1000;
    };
    CWaypoints w;
    ASSERT_EQ(TileSearch(PackCell(10, 10), PackCell(100, 10), w, TileSearchLandOnly, grid, tiling, cost, nullptr,
                         nullptr, nullptr),
              TileSearchFound);
    // 1 + 1 + 200 + 1 over the cheap tile, not 50 + 50 + 200 + 1.
    EXPECT_EQ(w.GetGoalDistance(), 203);
    EXPECT_EQ(CachedWaypoints(w),
              (std::vector<uint32_t>{PackCell(60, 10), PackCell(99, 11), PackCell(100, 11), PackCell(100, 10)}));
}

// The default step cost: 3 x larger + smaller axis distance between the
// anchors, doubled below 49 road marks in the block of the second anchor
// and doubled again below 25.
TEST(TileSearch, RoadMarksMakeAStepCheaperAt25And49) {
    CSquareGrid roads;
    roads.Create(64);
    STile from;
    STile to;
    from.Anchor = PackCell(5, 5);
    to.Anchor = PackCell(20, 6);  // 3 x 15 + 1
    EXPECT_EQ(DefaultTileCost(from, to, nullptr), 46);
    const struct {
        int32_t Marks;
        int32_t Cost;
    } cases[] = {{0, 184}, {24, 184}, {25, 92}, {48, 92}, {49, 46}, {200, 46}};
    int32_t marks = 0;
    for (const auto& c : cases) {
        roads.Add(20, 6, c.Marks - marks);
        marks = c.Marks;
        EXPECT_EQ(DefaultTileCost(from, to, &roads), c.Cost) << c.Marks;
    }
    // The marks of the first anchor's block do not count.
    EXPECT_EQ(DefaultTileCost(to, from, &roads), 184);
    // Never below 1.
    EXPECT_EQ(DefaultTileCost(from, from, &roads), 1);
}

TEST(TileSearch, UnreachableGoalAndBestEffort) {
    // A closed room at the right; its inside has tiles of its own sector.
    std::vector<std::string> rows(64, std::string(64, '.'));
    for (int32_t i = 40; i <= 60; ++i) {
        rows[40][static_cast<size_t>(i)] = rows[60][static_cast<size_t>(i)] = '#';
        rows[static_cast<size_t>(i)][40] = rows[static_cast<size_t>(i)][60] = '#';
    }
    CSystem system;
    MakeAsciiSystem(system, 64, rows);
    const ITiling& tiling = *system.GetTiling(1);
    CWaypoints w;
    EXPECT_EQ(TileSearch(PackCell(5, 5), PackCell(50, 50), w, TileSearchLandOnly, system.GetGrid(), tiling, nullptr,
                         nullptr, nullptr, nullptr),
              TileSearchFailed);
    EXPECT_EQ(w.GetCacheCount(), 0);
    // The goal cell on the wall has no tile: failure unless best effort.
    EXPECT_EQ(TileSearch(PackCell(5, 5), PackCell(40, 50), w, TileSearchLandOnly, system.GetGrid(), tiling, nullptr,
                         nullptr, nullptr, nullptr),
              TileSearchFailed);
    ASSERT_EQ(TileSearch(PackCell(5, 5), PackCell(50, 50), w, TileSearchLandOnly | TileSearchBestEffort,
                         system.GetGrid(), tiling, nullptr, nullptr, nullptr, nullptr),
              TileSearchPartial);
    const uint32_t end = static_cast<uint32_t>(w.GetGoal());
    EXPECT_EQ(w.GetGoalDistance(), 0);
    EXPECT_EQ(tiling.GetSectorAt(system.GetGrid().GetIndex(CellX(end), CellY(end))),
              tiling.GetSectorAt(system.GetGrid().GetIndex(5, 5)));
    // The closest tile lies against the room (anchors of the blocks next to
    // it, within a block of the goal in each axis).
    EXPECT_LE(std::abs(CellX(end) - 50) + std::abs(CellY(end) - 50), 32);
    EXPECT_EQ(TileSearch(PackCell(5, 5), PackCell(40, 50), w, TileSearchLandOnly | TileSearchBestEffort,
                         system.GetGrid(), tiling, nullptr, nullptr, nullptr, nullptr),
              TileSearchPartial);
    // A filter that refuses the start fails.
    auto refuseAll = [](uint32_t, const STile&, void*) { return false; };
    EXPECT_EQ(TileSearch(PackCell(5, 5), PackCell(30, 5), w, TileSearchLandOnly, system.GetGrid(), tiling, nullptr,
                         nullptr, refuseAll, nullptr),
              TileSearchFailed);
}

}  // namespace

namespace {

// --- ring searches ----------------------------------------------------------------

class CRecordRing final : public EPath::IGridPositionPredicate {
public:
    bool Test(int32_t column, int32_t row) override {
        tried.emplace_back(column, row);
        return accept && column == acceptX && row == acceptY;
    }
    std::vector<std::pair<int32_t, int32_t>> tried;
    bool accept = false;
    int32_t acceptX = 0;
    int32_t acceptY = 0;
};

TEST(RingSearch, SidesInOrderFromTheTopLeftCorner) {
    EPath::CGrid grid(32);
    CRecordRing ring;
    int32_t x = 0;
    int32_t y = 0;
    // Maximum radius 0: the centre only.
    EXPECT_FALSE(EPath::FindGridPositionNear(grid, 10, 10, x, y, 0, 0, ring));
    EXPECT_EQ(ring.tried, (std::vector<std::pair<int32_t, int32_t>>{{10, 10}}));
    // Ring 2: 4 cells per side, top (+x from (8, 12)), right (-y), bottom
    // (-x), left (+y).
    ring.tried.clear();
    EXPECT_FALSE(EPath::FindGridPositionNear(grid, 10, 10, x, y, 2, 2, ring));
    const std::vector<std::pair<int32_t, int32_t>> ring2 = {
        {8, 12}, {9, 12}, {10, 12}, {11, 12}, {12, 12}, {12, 11}, {12, 10}, {12, 9},
        {12, 8}, {11, 8}, {10, 8},  {9, 8},   {8, 8},   {8, 9},   {8, 10},  {8, 11}};
    EXPECT_EQ(ring.tried, ring2);
    // The first accepted cell wins: the centre before any ring.
    ring.tried.clear();
    ring.accept = true;
    ring.acceptX = 10;
    ring.acceptY = 10;
    EXPECT_TRUE(EPath::FindGridPositionNear(grid, 10, 10, x, y, 0, 5, ring));
    EXPECT_EQ(ring.tried.size(), 1u);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(10, 10));
}

// From the tile nearest an unreachable goal a best-effort search fails
// at once; from elsewhere it still finds that tile.
TEST(TileSearch, BestEffortFromTheNearestTileEndsWithoutExploring) {
    // A solid block of walls with the goal at its middle.
    std::vector<std::string> rows(64, std::string(64, '.'));
    for (int32_t y = 36; y <= 56; ++y) {
        for (int32_t x = 36; x <= 56; ++x) rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = '#';
    }
    CSystem system;
    MakeAsciiSystem(system, 64, rows);
    const ITiling& tiling = *system.GetTiling(1);
    const uint32_t goal = PackCell(46, 46);
    CWaypoints w;
    ASSERT_EQ(TileSearch(PackCell(5, 5), goal, w, TileSearchLandOnly | TileSearchBestEffort, system.GetGrid(), tiling,
                         nullptr, nullptr, nullptr, nullptr),
              TileSearchPartial);
    const uint32_t nearest = static_cast<uint32_t>(w.GetGoal());
    EXPECT_GT(GetLastTileSearchExpansions(), 1u);
    EXPECT_EQ(TileSearch(nearest, goal, w, TileSearchLandOnly | TileSearchBestEffort, system.GetGrid(), tiling, nullptr,
                         nullptr, nullptr, nullptr),
              TileSearchFailed);
    EXPECT_EQ(GetLastTileSearchExpansions(), 0u);
    EXPECT_EQ(w.GetCacheCount(), 0);
    // From there a goal on the far side of the block still ends at a tile
    // nearer it, and a reachable goal is found.
    const auto inBlock = [](int32_t v) { return std::clamp(v, 37, 55); };
    const uint32_t farSide = PackCell(inBlock(92 - CellX(nearest)), inBlock(92 - CellY(nearest)));
    ASSERT_EQ(TileSearch(nearest, farSide, w, TileSearchLandOnly | TileSearchBestEffort, system.GetGrid(), tiling,
                         nullptr, nullptr, nullptr, nullptr),
              TileSearchPartial);
    EXPECT_LT(TileHeuristic(static_cast<uint32_t>(w.GetGoal()), farSide), TileHeuristic(nearest, farSide));
    EXPECT_EQ(TileSearch(nearest, PackCell(46, 60), w, TileSearchLandOnly | TileSearchBestEffort, system.GetGrid(),
                         tiling, nullptr, nullptr, nullptr, nullptr),
              TileSearchFound);
}

}  // namespace
