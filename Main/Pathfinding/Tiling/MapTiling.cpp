#include "Pathfinding/Tiling/MapTiling.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <memory>

#include "Pathfinding/Grid/CellTests.h"
#include "Pathfinding/Grid/Grid.h"
#include "Pathfinding/Grid/GridMaxUnitSizes.h"

namespace EPath {
namespace {

constexpr int32_t kBlockEdge = 16;
constexpr uint32_t kAttributeA = 0x100;
constexpr uint32_t kAttributeB = 0x200;

template <class T>
bool AddUnique(std::vector<T>& list, T value) {
    if (std::find(list.begin(), list.end(), value) != list.end()) return false;
    list.push_back(value);
    return true;
}

template <class T>
bool Contains(const std::vector<T>& list, T value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// A small union-find over node indices; up to a block's cells it needs no
// heap.
class CUnion {
public:
    explicit CUnion(size_t count) {
        if (count > std::size(m_Inline)) {
            m_Heap.resize(count);
            m_Parent = m_Heap.data();
        }
        for (size_t i = 0; i < count; ++i) m_Parent[i] = static_cast<uint32_t>(i);
    }
    CUnion(const CUnion&) = delete;
    CUnion& operator=(const CUnion&) = delete;

    uint32_t Find(uint32_t i) {
        while (m_Parent[i] != i) {
            m_Parent[i] = m_Parent[m_Parent[i]];
            i = m_Parent[i];
        }
        return i;
    }
    void Unite(uint32_t a, uint32_t b) {
        a = Find(a);
        b = Find(b);
        if (a == b) return;
        if (b < a) std::swap(a, b);
        m_Parent[b] = a;
    }

private:
    uint32_t m_Inline[kBlockEdge * kBlockEdge];
    std::vector<uint32_t> m_Heap;
    uint32_t* m_Parent = m_Inline;
};

}  // namespace

CTiling::CTiling()
    : m_Links(CTileTable::kTableSize), m_CellSums(CTileTable::kTableSize), m_Marks(CTileTable::kTableSize, 0) {}

void CTiling::SetWorld(const CGrid* grid, const CGridMaxUnitSizes* maxUnitSizes, int32_t unitSize) {
    m_Grid = grid;
    m_MaxUnitSizes = maxUnitSizes;
    m_UnitSize = std::clamp(unitSize, 1, 4);
    const bool usable = grid != nullptr && maxUnitSizes != nullptr && maxUnitSizes->GetSide() == grid->GetSide() &&
                        grid->GetSide() <= kMaxGridSide;
    m_Side = usable ? grid->GetSide() : 0;
    m_CellCount = m_Side * m_Side;
}

bool CTiling::IsOnOuterRing(int32_t x, int32_t y) const {
    return x == 0 || y == 0 || x == m_Side - 1 || y == m_Side - 1;
}

uint32_t CTiling::CellKey(int32_t x, int32_t y) const {
    if (IsOnOuterRing(x, y)) return 0;
    return m_MaxUnitSizes->Get(x, y) < m_UnitSize ? 0 : ClassKeyOf(m_Grid->GetCell(x, y));
}

uint32_t CTiling::ClassKeyOf(uint32_t word) {
    if (IsWaterCell(word)) return 0;
    const uint32_t owner = word & CellOwnerMask;
    if (owner == 0) return STile::kClassLand;
    return STile::kClassOwnedLand | owner | ((word & CellAttributeA) ? kAttributeA : 0u) |
           ((word & CellAttributeB) ? kAttributeB : 0u);
}

uint32_t CTiling::TileKey(const STile& tile) {
    const uint32_t tileClass = tile.GetClass();
    return tileClass == STile::kClassOwnedLand ? tileClass | (tile.Territory.State & 0x3FFu) : tileClass;
}

int32_t CTiling::BlockIndexOfTile(uint32_t tile) const {
    const uint32_t anchor = m_Tiles[tile].Anchor;
    return BlockIndexOfCell(static_cast<int32_t>(anchor & 0xFFFFu), static_cast<int32_t>(anchor >> 16));
}

// ---- full build ----------------------------------------------------------------

void CTiling::ClearAll() {
    m_Tiles.Clear();
    m_Links.Clear();
    m_Sectors.Clear();
    std::fill(m_CellMap.begin(), m_CellMap.end(), 0);
    m_BlockHalfWater.assign(static_cast<size_t>(CTileTable::kBlocksPerSide * CTileTable::kBlocksPerSide), 0);
    m_WaterCells = 0;
    m_UpdateCellVisits = 0;
    m_BlockRecuts = 0;
}

void CTiling::Build() {
    m_CellMap.assign(static_cast<size_t>(m_CellCount), 0);
    Rebuild();
}

void CTiling::Rebuild() {
    CTiling* self = this;
    BuildTogether(&self, 1);
}

void CTiling::BuildTogether(CTiling* const* tilings, size_t count) {
    if (count == 0) return;
    const CTiling& first = *tilings[0];
    for (size_t i = 1; i < count; ++i) {
        const CTiling& other = *tilings[i];
        if (other.m_Grid != first.m_Grid || other.m_MaxUnitSizes != first.m_MaxUnitSizes || other.m_Side != first.m_Side) {
            for (size_t j = 0; j < count; ++j) BuildTogether(&tilings[j], 1);
            return;
        }
    }
    for (size_t i = 0; i < count; ++i) tilings[i]->StartBuild();
    // The grid is read once for all of them, a strip of blocks at a time,
    // row after row.
    const int32_t blocks = first.m_Side / kBlockEdge;
    const int32_t width = blocks * kBlockEdge;
    const size_t cells = static_cast<size_t>(width) * kBlockEdge;
    std::vector<uint32_t> classes(cells);
    std::vector<uint8_t> sizes(cells);
    std::vector<uint32_t> keys(cells);
    std::vector<int32_t> water(static_cast<size_t>(blocks));
    std::vector<uint16_t> made;
    for (int32_t by = 0; by < blocks; ++by) {
        std::fill(water.begin(), water.end(), 0);
        first.ReadStrip(0, by * kBlockEdge, width, classes.data(), sizes.data(), water.data());
        for (size_t i = 0; i < count; ++i) {
            CTiling& tiling = *tilings[i];
            const auto unitSize = static_cast<uint8_t>(tiling.m_UnitSize);
            for (size_t c = 0; c < cells; ++c) keys[c] = sizes[c] >= unitSize ? classes[c] : 0u;
            for (int32_t bx = 0; bx < blocks; ++bx) {
                made.clear();
                tiling.CutBlock(bx, by, keys.data() + bx * kBlockEdge, width, made);
                const int32_t blockWater = water[static_cast<size_t>(bx)];
                tiling.m_WaterCells += blockWater;
                tiling.m_BlockHalfWater[static_cast<size_t>(bx + by * CTileTable::kBlocksPerSide)] = blockWater / 2;
            }
        }
    }
    for (size_t i = 0; i < count; ++i) tilings[i]->FinishBuild();
}

void CTiling::StartBuild() {
    if (m_CellMap.size() != static_cast<size_t>(m_CellCount)) m_CellMap.assign(static_cast<size_t>(m_CellCount), 0);
    ClearAll();
    m_UpdatesEnabled = true;
    m_PlayerSectorsEnabled = true;
}

void CTiling::FinishBuild() {
    const int32_t blocks = m_Side / kBlockEdge;
    for (int32_t by = 0; by < blocks; ++by) {
        for (int32_t bx = 0; bx < blocks; ++bx) LinkBlock(bx, by, nullptr);
    }
    AssignAllSectors();
    UpdatePlayerSectors();
    for (uint32_t id = CTileTable::kFirstId; id <= m_Tiles.GetHighestId(); ++id) {
        const STile& tile = m_Tiles[id];
        if (tile.IsInUse() && tile.Sector > 0) {
            m_Sectors.AddCells(static_cast<uint32_t>(tile.Sector), static_cast<int32_t>(tile.GetCellCount()));
        }
    }
    m_UpdateCellVisits = 0;
}

void CTiling::ReadStrip(int32_t x0, int32_t y0, int32_t width, uint32_t* classes, uint8_t* sizes,
                        int32_t* water) const {
    const uint32_t* gridCells = m_Grid->GetCells();
    const uint8_t* maxSizes = m_MaxUnitSizes->GetElements();
    for (int32_t ly = 0; ly < kBlockEdge; ++ly) {
        const int32_t y = y0 + ly;
        const auto row = static_cast<size_t>(m_Grid->GetIndex(x0, y));
        uint32_t* out = classes + static_cast<ptrdiff_t>(ly) * width;
        for (int32_t lx = 0; lx < width; ++lx) {
            const uint32_t word = gridCells[row + static_cast<size_t>(lx)];
            if (water != nullptr && IsWaterCell(word)) ++water[lx / kBlockEdge];
            out[lx] = ClassKeyOf(word);
        }
        std::copy_n(maxSizes + row, width, sizes + static_cast<ptrdiff_t>(ly) * width);
        // The outermost ring belongs to no tile.
        if (y == 0 || y == m_Side - 1) std::fill_n(out, width, 0u);
        if (x0 == 0) out[0] = 0;
        if (x0 + width == m_Side) out[width - 1] = 0;
    }
}

void CTiling::CutBlock(int32_t blockX, int32_t blockY, const uint32_t* blockKeys, int32_t stride,
                       std::vector<uint16_t>& made) {
    constexpr int32_t kCells = kBlockEdge * kBlockEdge;
    const int32_t x0 = blockX * kBlockEdge;
    const int32_t y0 = blockY * kBlockEdge;
    const int32_t blockIndex = blockX + blockY * CTileTable::kBlocksPerSide;
    uint32_t keys[kCells];
    for (int32_t ly = 0; ly < kBlockEdge; ++ly) {
        std::copy_n(blockKeys + static_cast<ptrdiff_t>(ly) * stride, kBlockEdge, keys + ly * kBlockEdge);
    }
    m_UpdateCellVisits += kCells;
    const uint32_t parity = ((blockX & 1) ? STile::kParityX : 0u) | ((blockY & 1) ? STile::kParityY : 0u);

    // Most blocks hold one key throughout: one tile of all the cells (or
    // none), whose centroid is the cell (7, 7) of the block.
    bool uniform = true;
    for (int32_t i = 1; i < kCells && uniform; ++i) uniform = keys[i] == keys[0];
    if (uniform) {
        const uint32_t id = keys[0] != 0 ? m_Tiles.Allocate(blockIndex) : 0;
        if (id == 0) return;
        made.push_back(static_cast<uint16_t>(id));
        for (int32_t ly = 0; ly < kBlockEdge; ++ly) {
            std::fill_n(m_CellMap.begin() + m_Grid->GetIndex(x0, y0 + ly), kBlockEdge, static_cast<uint16_t>(id));
        }
        // Every cell of the block: the centroid (x0 + 7, y0 + 7).
        constexpr int32_t kRowSum = kBlockEdge * (kBlockEdge - 1) / 2;
        m_CellSums[id] = SCellSums{kBlockEdge * (kBlockEdge * x0 + kRowSum), kBlockEdge * (kBlockEdge * y0 + kRowSum)};
        SetTileRecord(id, keys[0], kCells, parity, PackCell(x0 + kBlockEdge / 2 - 1, y0 + kBlockEdge / 2 - 1));
        return;
    }

    // Label the 8-connected pieces of equal key by runs: a run of one key
    // in a row joins the runs of its key in the row above that touch it,
    // corners included.  Tiles are numbered in the order of their first
    // cell, row by row.
    struct SRun {
        int32_t Row;
        int32_t Start;
        int32_t End;  // one past the run's last cell
        uint32_t Key;
    };
    SRun runs[kCells];
    int32_t rowFirst[kBlockEdge + 1];
    int32_t runCount = 0;
    for (int32_t ly = 0; ly < kBlockEdge; ++ly) {
        rowFirst[ly] = runCount;
        const uint32_t* rowKeys = keys + ly * kBlockEdge;
        for (int32_t lx = 0; lx < kBlockEdge;) {
            const uint32_t key = rowKeys[lx];
            int32_t end = lx + 1;
            while (end < kBlockEdge && rowKeys[end] == key) ++end;
            if (key != 0) runs[runCount++] = SRun{ly, lx, end, key};
            lx = end;
        }
    }
    rowFirst[kBlockEdge] = runCount;
    CUnion pieces(static_cast<size_t>(runCount));
    for (int32_t ly = 1; ly < kBlockEdge; ++ly) {
        int32_t above = rowFirst[ly - 1];
        for (int32_t r = rowFirst[ly]; r < rowFirst[ly + 1]; ++r) {
            while (above < rowFirst[ly] && runs[above].End < runs[r].Start) ++above;
            for (int32_t a = above; a < rowFirst[ly] && runs[a].Start <= runs[r].End; ++a) {
                if (runs[a].Key == runs[r].Key) pieces.Unite(static_cast<uint32_t>(r), static_cast<uint32_t>(a));
            }
        }
    }

    int32_t tileOf[kCells];
    int32_t count[kCells];
    int32_t sumX[kCells];
    int32_t sumY[kCells];
    std::fill_n(tileOf, runCount, -1);
    std::fill_n(count, runCount, 0);
    std::fill_n(sumX, runCount, 0);
    std::fill_n(sumY, runCount, 0);
    for (int32_t r = 0; r < runCount; ++r) {
        const SRun& run = runs[r];
        const uint32_t root = pieces.Find(static_cast<uint32_t>(r));
        if (tileOf[root] < 0) {
            const uint32_t id = m_Tiles.Allocate(blockIndex);
            tileOf[root] = static_cast<int32_t>(id);
            if (id != 0) made.push_back(static_cast<uint16_t>(id));
        }
        const int32_t length = run.End - run.Start;
        count[root] += length;
        sumX[root] += length * x0 + (run.Start + run.End - 1) * length / 2;
        sumY[root] += length * (y0 + run.Row);
        std::fill_n(m_CellMap.begin() + m_Grid->GetIndex(x0 + run.Start, y0 + run.Row), length,
                    static_cast<uint16_t>(tileOf[root]));
    }
    for (int32_t root = 0; root < runCount; ++root) {
        if (tileOf[root] <= 0) continue;
        const uint32_t id = static_cast<uint32_t>(tileOf[root]);
        m_CellSums[id] = SCellSums{sumX[root], sumY[root]};
        SetTileRecord(id, runs[root].Key, static_cast<uint32_t>(std::min(count[root], kCells)), parity,
                      AnchorAround(id, sumX[root] / count[root], sumY[root] / count[root]));
    }
}

// The anchor: the centroid when it belongs to the tile, else the first cell
// of the tile in the 31 x 31 cells around it, which hold the centroid's
// whole block and so every cell of the tile: its first cell in the block.
uint32_t CTiling::AnchorAround(uint32_t tile, int32_t cx, int32_t cy) {
    ++m_UpdateCellVisits;
    if (m_CellMap[static_cast<size_t>(m_Grid->GetIndex(cx, cy))] == tile) return PackCell(cx, cy);
    const int32_t x0 = cx & ~(kBlockEdge - 1);
    const int32_t y0 = cy & ~(kBlockEdge - 1);
    for (int32_t y = y0; y < y0 + kBlockEdge; ++y) {
        const uint16_t* row = m_CellMap.data() + m_Grid->GetIndex(x0, y);
        for (int32_t lx = 0; lx < kBlockEdge; ++lx) {
            if (row[lx] != tile) continue;
            m_UpdateCellVisits += static_cast<uint64_t>((y - y0) * kBlockEdge + lx);
            return PackCell(x0 + lx, y);
        }
    }
    return PackCell(cx, cy);
}

// A cell joined or left the tile: it takes the anchor a build would give
// it, so that a tiling kept up to date and one built afresh (after a load)
// send the coarse search the same way.
void CTiling::MoveCellSums(uint32_t tile, int32_t x, int32_t y, int32_t sign) {
    SCellSums& sums = m_CellSums[tile];
    sums.X += sign * x;
    sums.Y += sign * y;
    const auto count = static_cast<int32_t>(m_Tiles[tile].GetCellCount());
    if (count > 0) m_Tiles[tile].Anchor = AnchorAround(tile, sums.X / count, sums.Y / count);
}

void CTiling::SetTileRecord(uint32_t id, uint32_t key, uint32_t cells, uint32_t parity, uint32_t anchor) {
    STile& tile = m_Tiles[id];
    tile.Flags = (cells << STile::kCountShift) | parity | (key & STile::kClassMask);
    tile.Territory.State = (key & STile::kClassMask) == STile::kClassOwnedLand ? static_cast<uint16_t>(key & 0x3FFu) : 0;
    tile.Sector = 0;
    tile.Anchor = anchor;
}

void CTiling::LinkBlock(int32_t blockX, int32_t blockY, std::vector<uint16_t>* outside) {
    const int32_t blockIndex = blockX + blockY * CTileTable::kBlocksPerSide;
    const uint32_t first = m_Tiles.GetFirstOfBlock(blockIndex);
    if (first == 0) return;
    // Touching cells of one key in a block are one tile, so when the
    // block's tiles share a key the neighbours of an inner cell are its own
    // tile's cells or none: the block links only through its edge.
    const uint32_t key = TileKey(*m_Tiles.Find(first));
    bool oneKey = true;
    for (uint32_t t = m_Tiles.Find(first)->Next; t != 0 && oneKey; t = m_Tiles.Find(t)->Next) {
        oneKey = TileKey(*m_Tiles.Find(t)) == key;
    }
    // Tiles never hold a cell of the outermost ring, so the neighbours of a
    // tile's cell all lie on the grid, at fixed distances in the cell map.
    const uint16_t* cells = m_CellMap.data();
    int32_t step[8];
    for (int32_t d = 0; d < 8; ++d) step[d] = kDirectionDx[d] + kDirectionDy[d] * m_Side;
    uint32_t lastTile = 0;
    uint32_t lastOther = 0;
    for (int32_t y = blockY * kBlockEdge; y < (blockY + 1) * kBlockEdge; ++y) {
        const bool innerRow = y > blockY * kBlockEdge && y < (blockY + 1) * kBlockEdge - 1;
        const int32_t stepX = oneKey && innerRow ? kBlockEdge - 1 : 1;
        for (int32_t x = blockX * kBlockEdge; x < (blockX + 1) * kBlockEdge; x += stepX) {
            const int32_t at = m_Grid->GetIndex(x, y);
            const uint32_t tile = cells[at];
            if (tile == 0 || IsOnOuterRing(x, y)) continue;
            for (int32_t d = 0; d < 8; ++d) {
                const uint32_t other = cells[at + step[d]];
                if (other == 0 || other == tile) continue;
                // Neighbouring cells mostly repeat the last pair linked.
                if (tile == lastTile && other == lastOther) continue;
                lastTile = tile;
                lastOther = other;
                const int32_t nx = x + kDirectionDx[d];
                const int32_t ny = y + kDirectionDy[d];
                m_Links.Add(tile, other);
                if (outside != nullptr && BlockIndexOfCell(nx, ny) != blockIndex) {
                    AddUnique(*outside, static_cast<uint16_t>(other));
                }
            }
        }
    }
}

void CTiling::AssignAllSectors() {
    std::vector<uint32_t> queue;
    for (uint32_t id = CTileTable::kFirstId; id <= m_Tiles.GetHighestId(); ++id) {
        if (!m_Tiles[id].IsInUse() || m_Tiles[id].Sector != 0) continue;
        const uint32_t sector = m_Sectors.Allocate();
        if (sector == 0) return;
        const uint32_t key = SectorKey(TileKey(m_Tiles[id]));
        m_Tiles[id].Sector = static_cast<int32_t>(sector);
        queue.assign(1, id);
        while (!queue.empty()) {
            const uint32_t tile = queue.back();
            queue.pop_back();
            for (uint16_t other : m_Links.Get(tile)) {
                STile& record = m_Tiles[other];
                if (record.Sector != 0 || SectorKey(TileKey(record)) != key) continue;
                record.Sector = static_cast<int32_t>(sector);
                queue.push_back(other);
            }
        }
    }
}

// ---- updates -------------------------------------------------------------------

void CTiling::UpdateCell(int32_t x, int32_t y) {
    if (!m_UpdatesEnabled || m_Side == 0 || m_CellMap.size() != static_cast<size_t>(m_CellCount)) return;
    if (!m_Grid->IsInside(x, y) || IsOnOuterRing(x, y)) return;
    const uint32_t key = CellKey(x, y);
    const uint32_t tile = m_CellMap[static_cast<size_t>(m_Grid->GetIndex(x, y))];
    m_UpdateCellVisits += 1;
    if (tile == 0 && key == 0) return;
    if (tile != 0 && TileKey(m_Tiles[tile]) == key) return;
    if (tile != 0 && key == 0 && TryLeaveTile(x, y, tile)) return;
    if (tile == 0 && key != 0 && TryJoinTile(x, y, key)) return;
    RecutBlock(x / kBlockEdge, y / kBlockEdge);
}

// The cell leaves its tile when the tile's cells around it stay connected
// without it and every other tile next to it still touches the tile
// elsewhere: then no tile, link or sector changes.
bool CTiling::TryLeaveTile(int32_t x, int32_t y, uint32_t tile) {
    uint32_t ring[8];
    bool member[8];
    int32_t members = 0;
    for (int32_t d = 0; d < 8; ++d) {
        ring[d] = m_CellMap[static_cast<size_t>(m_Grid->GetIndex(x + kDirectionDx[d], y + kDirectionDy[d]))];
        member[d] = ring[d] == tile;
        members += member[d] ? 1 : 0;
    }
    m_UpdateCellVisits += 8;
    if (members == 0) return false;
    // Ring neighbours touch the next one, and the side neighbours also the
    // side neighbour after the corner between them.
    CUnion groups(8);
    for (uint32_t d = 0; d < 8; ++d) {
        if (!member[d]) continue;
        if (member[(d + 1) % 8]) groups.Unite(d, (d + 1) % 8);
        if ((d % 2) == 1 && member[(d + 2) % 8]) groups.Unite(d, (d + 2) % 8);
    }
    uint32_t group = 8;
    bool severed = false;
    for (uint32_t d = 0; d < 8; ++d) {
        if (!member[d]) continue;
        if (group == 8) group = groups.Find(d);
        severed = severed || groups.Find(d) != group;
    }
    // Parts of the ring that do not touch may still meet elsewhere in the
    // block: follow the tile's cells from one of them, around the cell.
    if (severed && !IsRingJoinedInBlock(x, y, tile, member)) return false;
    for (int32_t d = 0; d < 8; ++d) {
        const uint32_t other = ring[d];
        if (other == 0 || other == tile) continue;
        bool touches = false;
        for (int32_t e = 0; e < 8 && !touches; ++e) {
            if (ring[e] != other) continue;
            const int32_t nx = x + kDirectionDx[e];
            const int32_t ny = y + kDirectionDy[e];
            for (int32_t f = 0; f < 8 && !touches; ++f) {
                const int32_t mx = nx + kDirectionDx[f];
                const int32_t my = ny + kDirectionDy[f];
                if ((mx == x && my == y) || !m_Grid->IsInside(mx, my)) continue;
                touches = m_CellMap[static_cast<size_t>(m_Grid->GetIndex(mx, my))] == tile;
            }
            m_UpdateCellVisits += 8;
        }
        if (!touches) return false;
    }
    m_CellMap[static_cast<size_t>(m_Grid->GetIndex(x, y))] = 0;
    STile& record = m_Tiles[tile];
    const uint32_t cells = record.GetCellCount();
    record.Flags = (record.Flags & ~STile::kCountMask) | ((cells > 0 ? cells - 1 : 0) << STile::kCountShift);
    MoveCellSums(tile, x, y, -1);
    return true;
}

bool CTiling::IsRingJoinedInBlock(int32_t x, int32_t y, uint32_t tile, const bool member[8]) {
    const int32_t x0 = x & ~(kBlockEdge - 1);
    const int32_t y0 = y & ~(kBlockEdge - 1);
    bool seen[kBlockEdge * kBlockEdge] = {};
    auto local = [&](int32_t cx, int32_t cy) { return (cx - x0) + (cy - y0) * kBlockEdge; };
    seen[local(x, y)] = true;  // the leaving cell is no way through
    int32_t stack[kBlockEdge * kBlockEdge];
    int32_t top = 0;
    for (int32_t d = 0; d < 8 && top == 0; ++d) {
        if (!member[d]) continue;
        stack[top++] = local(x + kDirectionDx[d], y + kDirectionDy[d]);
        seen[stack[0]] = true;
    }
    while (top > 0) {
        const int32_t at = stack[--top];
        const int32_t cx = x0 + at % kBlockEdge;
        const int32_t cy = y0 + at / kBlockEdge;
        ++m_UpdateCellVisits;
        for (int32_t d = 0; d < 8; ++d) {
            const int32_t nx = cx + kDirectionDx[d];
            const int32_t ny = cy + kDirectionDy[d];
            if (nx < x0 || ny < y0 || nx >= x0 + kBlockEdge || ny >= y0 + kBlockEdge) continue;
            const int32_t next = local(nx, ny);
            if (seen[next] || m_CellMap[static_cast<size_t>(m_Grid->GetIndex(nx, ny))] != tile) continue;
            seen[next] = true;
            stack[top++] = next;
        }
    }
    for (int32_t d = 0; d < 8; ++d) {
        if (member[d] && !seen[local(x + kDirectionDx[d], y + kDirectionDy[d])]) return false;
    }
    return true;
}

// The cell joins the one tile of its key next to it in its block; the
// tile gains links to the tiles around the cell, and sectors of its class
// that it now touches merge into its own.
bool CTiling::TryJoinTile(int32_t x, int32_t y, uint32_t key) {
    const int32_t blockIndex = BlockIndexOfCell(x, y);
    uint32_t tile = 0;
    for (int32_t d = 0; d < 8; ++d) {
        const int32_t nx = x + kDirectionDx[d];
        const int32_t ny = y + kDirectionDy[d];
        if (BlockIndexOfCell(nx, ny) != blockIndex) continue;
        const uint32_t other = m_CellMap[static_cast<size_t>(m_Grid->GetIndex(nx, ny))];
        if (other == 0 || TileKey(m_Tiles[other]) != key) continue;
        if (tile != 0 && other != tile) return false;
        tile = other;
    }
    m_UpdateCellVisits += 8;
    if (tile == 0) return false;
    const uint32_t sectorChanges = m_Sectors.GetChangeCounter();
    m_CellMap[static_cast<size_t>(m_Grid->GetIndex(x, y))] = static_cast<uint16_t>(tile);
    STile& record = m_Tiles[tile];
    const uint32_t cells = std::min(record.GetCellCount() + 1, 256u);
    record.Flags = (record.Flags & ~STile::kCountMask) | (cells << STile::kCountShift);
    MoveCellSums(tile, x, y, 1);
    bool ownedLandTouched = false;
    for (int32_t d = 0; d < 8; ++d) {
        const uint32_t other =
            m_CellMap[static_cast<size_t>(m_Grid->GetIndex(x + kDirectionDx[d], y + kDirectionDy[d]))];
        if (other == 0 || other == tile) continue;
        const STile& neighbour = m_Tiles[other];
        if (m_Links.Add(tile, other) && (record.IsOwnedLand() || neighbour.IsOwnedLand())) ownedLandTouched = true;
        if (SectorKey(TileKey(neighbour)) != SectorKey(key)) continue;
        const int32_t absorbed = neighbour.Sector;
        if (absorbed > 0 && record.Sector > 0 && absorbed != record.Sector) {
            RenameSectorPart(other, absorbed, record.Sector);
            m_Sectors.Free(static_cast<uint32_t>(absorbed));
        }
    }
    AfterUpdate(sectorChanges, ownedLandTouched);
    return true;
}

void CTiling::RenameSectorPart(uint32_t start, int32_t oldSector, int32_t newSector) {
    if (m_Tiles[start].Sector != oldSector || oldSector == newSector) return;
    std::vector<uint32_t> queue(1, start);
    m_Tiles[start].Sector = newSector;
    while (!queue.empty()) {
        const uint32_t tile = queue.back();
        queue.pop_back();
        for (uint16_t other : m_Links.Get(tile)) {
            if (m_Tiles[other].Sector != oldSector) continue;
            m_Tiles[other].Sector = newSector;
            queue.push_back(other);
        }
    }
    m_Sectors.NoteChange();
}

// One search over the sector's tiles from each group of parts, all taking
// one tile in turn: searches that meet join their groups, and a search
// that runs out has found all of its part of the sector.  The searching
// stops when one search is left, so a part cut off costs the tiles on its
// side, and parts joined again near the block cost the way around it (a
// single search would walk the whole sector in either case).  Answers a
// part of the search left going: the largest part.
uint32_t CTiling::JoinPartsAwayFromBlock(int32_t sector, const std::vector<uint16_t>& nodes,
                                          const std::vector<uint32_t>& parts, const std::vector<uint32_t>& groupOfPart,
                                          std::vector<std::pair<uint32_t, uint32_t>>& joins) {
    struct SSearch {
        std::vector<uint32_t> Queue;
        uint32_t Part = 0;  // one part of the search's group
        bool Done = false;
    };
    std::vector<SSearch> searches;
    std::vector<uint32_t> groupRoots;
    // The searches' marks follow one another from base + 1.
    const uint32_t base = m_Mark;
    for (size_t p = 0; p < parts.size(); ++p) {
        const uint32_t part = parts[p];
        const uint32_t root = groupOfPart[p];
        const auto known = std::find(groupRoots.begin(), groupRoots.end(), root);
        size_t search = static_cast<size_t>(known - groupRoots.begin());
        if (known == groupRoots.end()) {
            groupRoots.push_back(root);
            searches.push_back(SSearch{{}, part, false});
        }
        const uint32_t tile = nodes[part];
        m_Marks[tile] = base + 1 + static_cast<uint32_t>(search);
        searches[search].Queue.push_back(tile);
    }
    const uint32_t count = static_cast<uint32_t>(searches.size());
    m_Mark = base + count;
    CUnion met(count);
    uint32_t active = count;
    while (active > 1) {
        for (uint32_t s = 0; s < count && active > 1; ++s) {
            SSearch& search = searches[s];
            if (search.Done || met.Find(s) != s) continue;
            if (search.Queue.empty()) {
                // All of this part of the sector is found: it meets no other.
                search.Done = true;
                --active;
                continue;
            }
            const uint32_t tile = search.Queue.back();
            search.Queue.pop_back();
            for (uint16_t other : m_Links.Get(tile)) {
                if (m_Tiles[other].Sector != sector) continue;
                const uint32_t mark = m_Marks[other];
                if (mark > base && mark <= base + count) {
                    const uint32_t theirs = met.Find(mark - base - 1);
                    const uint32_t ours = met.Find(s);
                    if (theirs == ours) continue;
                    // Two searches meet: one goes on with both frontiers.
                    joins.emplace_back(search.Part, searches[theirs].Part);
                    met.Unite(ours, theirs);
                    const uint32_t kept = met.Find(ours);
                    SSearch& into = searches[kept];
                    SSearch& from = searches[kept == ours ? theirs : ours];
                    into.Queue.insert(into.Queue.end(), from.Queue.begin(), from.Queue.end());
                    from.Queue.clear();
                    --active;
                    if (kept != s) {
                        // This search lives on in the other, which looks at
                        // the tile's other links again.
                        into.Queue.push_back(tile);
                        break;
                    }
                    continue;
                }
                m_Marks[other] = base + 1 + s;
                search.Queue.push_back(other);
            }
        }
    }
    // The search still going has the largest part (when every search ran
    // out, the last one's part is as good as any).
    uint32_t largest = 0;
    for (uint32_t s = 0; s < count; ++s) {
        if (met.Find(s) == s && !searches[s].Done) largest = s;
    }
    return searches[met.Find(largest)].Part;
}

// Re-cuts the block and mends links and sectors: the new tiles and the
// tiles of other blocks that touched the old or touch the new ones are
// grouped by their links and by the sectors that still join them away
// from the block; each group keeps one sector id of its members where it
// can, absorbs the others, and a sector cut in two gets a new id for each
// further part.
void CTiling::RecutBlock(int32_t blockX, int32_t blockY) {
    ++m_BlockRecuts;
    const uint32_t sectorChanges = m_Sectors.GetChangeCounter();
    const int32_t blockIndex = blockX + blockY * CTileTable::kBlocksPerSide;
    std::vector<uint16_t> oldTiles;
    for (uint32_t t = m_Tiles.GetFirstOfBlock(blockIndex); t != 0; t = m_Tiles[t].Next) {
        oldTiles.push_back(static_cast<uint16_t>(t));
    }
    std::vector<int32_t> affected;
    std::vector<uint16_t> outside;
    bool ownedLandTouched = false;
    for (uint16_t t : oldTiles) {
        if (m_Tiles[t].Sector > 0) AddUnique(affected, m_Tiles[t].Sector);
        ownedLandTouched = ownedLandTouched || m_Tiles[t].IsOwnedLand();
        for (uint16_t other : m_Links.Get(t)) {
            if (BlockIndexOfTile(other) != blockIndex) AddUnique(outside, other);
        }
    }
    for (uint16_t t : oldTiles) {
        m_Links.RemoveAll(t);
        m_Tiles.Free(t, blockIndex);
    }
    for (int32_t y = blockY * kBlockEdge; y < (blockY + 1) * kBlockEdge; ++y) {
        std::fill_n(m_CellMap.begin() + m_Grid->GetIndex(blockX * kBlockEdge, y), kBlockEdge, 0);
    }
    std::vector<uint16_t> nodes;
    uint32_t keys[kBlockEdge * kBlockEdge];
    uint8_t sizes[kBlockEdge * kBlockEdge];
    ReadStrip(blockX * kBlockEdge, blockY * kBlockEdge, kBlockEdge, keys, sizes, nullptr);
    for (size_t c = 0; c < std::size(keys); ++c) {
        if (sizes[c] < m_UnitSize) keys[c] = 0;
    }
    CutBlock(blockX, blockY, keys, kBlockEdge, nodes);
    const size_t made = nodes.size();
    LinkBlock(blockX, blockY, &outside);
    nodes.insert(nodes.end(), outside.begin(), outside.end());
    for (uint16_t t : nodes) ownedLandTouched = ownedLandTouched || m_Tiles[t].IsOwnedLand();
    auto indexOf = [&](uint32_t tile) {
        const auto it = std::find(nodes.begin(), nodes.end(), static_cast<uint16_t>(tile));
        return static_cast<uint32_t>(it - nodes.begin());
    };

    CUnion groups(nodes.size());
    for (size_t i = 0; i < made; ++i) {
        const uint32_t key = SectorKey(TileKey(m_Tiles[nodes[i]]));
        for (uint16_t other : m_Links.Get(nodes[i])) {
            if (SectorKey(TileKey(m_Tiles[other])) == key) groups.Unite(static_cast<uint32_t>(i), indexOf(other));
        }
    }
    // Tiles of a sector that had no tile in the block are still joined.
    for (size_t i = made; i < nodes.size(); ++i) {
        const int32_t sector = m_Tiles[nodes[i]].Sector;
        if (sector <= 0 || Contains(affected, sector)) continue;
        for (size_t j = made; j < i; ++j) {
            if (m_Tiles[nodes[j]].Sector != sector) continue;
            groups.Unite(static_cast<uint32_t>(i), static_cast<uint32_t>(j));
            break;
        }
    }
    // Parts of a sector that passed through the block may still be joined
    // away from it: follow the sector's links from the parts.  Where the
    // sector is cut, its largest part keeps its id (the others are renamed).
    std::vector<uint32_t> keepers;
    for (int32_t sector : affected) {
        std::vector<uint32_t> parts;
        for (size_t i = made; i < nodes.size(); ++i) {
            if (m_Tiles[nodes[i]].Sector == sector) parts.push_back(static_cast<uint32_t>(i));
        }
        std::vector<uint32_t> groupOfPart;
        bool joined = true;
        for (uint32_t part : parts) {
            groupOfPart.push_back(groups.Find(part));
            joined = joined && groupOfPart.back() == groupOfPart.front();
        }
        if (joined) continue;
        std::vector<std::pair<uint32_t, uint32_t>> joins;
        keepers.push_back(JoinPartsAwayFromBlock(sector, nodes, parts, groupOfPart, joins));
        for (const auto& [a, b] : joins) groups.Unite(a, b);
    }

    // Name the groups.
    std::vector<std::vector<uint32_t>> members(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i) members[groups.Find(static_cast<uint32_t>(i))].push_back(static_cast<uint32_t>(i));
    std::vector<int32_t> allCandidates;
    for (size_t i = made; i < nodes.size(); ++i) {
        if (m_Tiles[nodes[i]].Sector > 0) AddUnique(allCandidates, m_Tiles[nodes[i]].Sector);
    }
    // The groups of the largest parts choose first.
    std::stable_partition(members.begin(), members.end(), [&](const std::vector<uint32_t>& group) {
        return std::any_of(group.begin(), group.end(), [&](uint32_t i) { return Contains(keepers, i); });
    });
    std::vector<int32_t> claimed;
    for (const std::vector<uint32_t>& group : members) {
        if (group.empty()) continue;
        std::vector<int32_t> candidates;
        for (uint32_t i : group) {
            if (i >= made && m_Tiles[nodes[i]].Sector > 0) AddUnique(candidates, m_Tiles[nodes[i]].Sector);
        }
        int32_t target = 0;
        for (int32_t c : candidates) {
            if (!Contains(claimed, c)) {
                target = c;
                break;
            }
        }
        if (target == 0) {
            for (int32_t s : affected) {
                if (!Contains(claimed, s) && !Contains(allCandidates, s)) {
                    target = s;
                    break;
                }
            }
        }
        if (target == 0) target = static_cast<int32_t>(m_Sectors.Allocate());
        if (target == 0) {
            // Every sector id is in use: the group keeps what it has.
            claimed.insert(claimed.end(), candidates.begin(), candidates.end());
            continue;
        }
        claimed.push_back(target);
        for (uint32_t i : group) {
            if (i < made) {
                m_Tiles[nodes[i]].Sector = target;
            } else if (m_Tiles[nodes[i]].Sector != target) {
                RenameSectorPart(nodes[i], m_Tiles[nodes[i]].Sector, target);
            }
        }
    }
    for (int32_t s : affected) {
        if (!Contains(claimed, s)) m_Sectors.Free(static_cast<uint32_t>(s));
    }
    for (int32_t s : allCandidates) {
        if (!Contains(claimed, s)) m_Sectors.Free(static_cast<uint32_t>(s));
    }
    AfterUpdate(sectorChanges, ownedLandTouched);
}

void CTiling::AfterUpdate(uint32_t sectorChangesBefore, bool ownedLandTouched) {
    if (ownedLandTouched || m_Sectors.GetChangeCounter() != sectorChangesBefore) {
        m_PlayerSectorsDirty = m_PlayerSectorsEnabled;
    }
}

// ---- player sectors ------------------------------------------------------------

void CTiling::UpdatePlayerSectors() {
    m_PlayerSectorsDirty = true;
    CatchUpPlayerSectors();
}

void CTiling::CatchUpPlayerSectors() const {
    // The graphs of several cell changes in a row are recomputed once, on
    // the first question after them.
    if (!m_PlayerSectorsDirty) return;
    m_PlayerSectorsDirty = false;
    if (m_PlayerSectorsEnabled) m_PlayerSectors.Compute(m_Tiles, m_Links, this);
}

void CTiling::SetPlayerSectorsEnabled(bool enabled) {
    const bool switchedOn = enabled && !m_PlayerSectorsEnabled;
    m_PlayerSectorsEnabled = enabled;
    if (switchedOn) UpdatePlayerSectors();
}

const SSectorDividingElement* CTiling::GetSectorDividingElement(uint32_t index) const {
    return m_Tiles.IsInUse(index) ? &m_Tiles[index].Territory : nullptr;
}

int32_t CTiling::Check() {
    CatchUpPlayerSectors();
    auto scratch = std::make_unique<CPlayerSectors>();
    scratch->Compute(m_Tiles, m_Links, this);
    return m_PlayerSectors.CountDifferences(*scratch);
}

// ---- queries -------------------------------------------------------------------

uint32_t CTiling::GetTileAt(int32_t cellIndex) const {
    if (cellIndex < 0 || static_cast<size_t>(cellIndex) >= m_CellMap.size()) return 0;
    return m_CellMap[static_cast<size_t>(cellIndex)];
}

uint32_t CTiling::GetFirstTileOfBlock(int32_t blockX, int32_t blockY) const {
    const int32_t blocks = m_Side / kBlockEdge;
    if (blockX < 0 || blockY < 0 || blockX >= blocks || blockY >= blocks) return 0;
    return m_Tiles.GetFirstOfBlock(blockX + blockY * CTileTable::kBlocksPerSide);
}

uint32_t CTiling::GetFirstTileOfBlockAtCell(int32_t x, int32_t y) const {
    if (x < 0 || y < 0) return 0;
    return GetFirstTileOfBlock(x / kBlockEdge, y / kBlockEdge);
}

uint32_t CTiling::GetSectorAt(int32_t cellIndex) const {
    const uint32_t tile = GetTileAt(cellIndex);
    return tile != 0 && m_Tiles[tile].Sector > 0 ? static_cast<uint32_t>(m_Tiles[tile].Sector) : 0;
}

uint32_t CTiling::GetPlayerSector(uint32_t player, uint32_t kind, uint32_t sector) const {
    CatchUpPlayerSectors();
    return m_PlayerSectors.Get(player, kind, sector);
}

uint32_t CTiling::GetPlayerSectorAt(uint32_t player, uint32_t kind, int32_t cellIndex) const {
    return GetPlayerSector(player, kind, GetSectorAt(cellIndex));
}

bool CTiling::IsSamePlayerSector(uint32_t player, uint32_t kind, int32_t cellA, int32_t cellB) const {
    const uint32_t a = GetPlayerSectorAt(player, kind, cellA);
    return a != 0 && a == GetPlayerSectorAt(player, kind, cellB);
}

bool CTiling::AreBlocksLinked(uint32_t blockA, uint32_t blockB) const {
    constexpr uint32_t kBlocks = CTileTable::kBlocksPerSide * CTileTable::kBlocksPerSide;
    if (blockA >= kBlocks || blockB >= kBlocks) return false;
    // Land tiles only: owned land does not join the blocks.
    for (uint32_t t = m_Tiles.GetFirstOfBlock(static_cast<int32_t>(blockA)); t != 0; t = m_Tiles[t].Next) {
        if (m_Tiles[t].GetClass() != STile::kClassLand) continue;
        for (uint16_t other : m_Links.Get(t)) {
            if (m_Tiles[other].GetClass() != STile::kClassLand) continue;
            if (BlockIndexOfTile(other) == static_cast<int32_t>(blockB)) return true;
        }
    }
    return false;
}

int32_t CTiling::GetBlockHalfWaterCells(int32_t blockX, int32_t blockY) const {
    const int32_t blocks = m_Side / kBlockEdge;
    if (blockX < 0 || blockY < 0 || blockX >= blocks || blockY >= blocks) return 0;
    return m_BlockHalfWater[static_cast<size_t>(blockX + blockY * CTileTable::kBlocksPerSide)];
}

}  // namespace EPath
