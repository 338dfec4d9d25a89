/*
 * Levels a patch of terrain for a building in a private node grid, so the landscape stays
 * untouched until the result is written back. The steps run in one order: Init marks smoothing and
 * platform nodes, Gather loads heights and finds what may not move, CheckFeasibility narrows the
 * ranges inward from the rim, SetPlatformHeight pins the platform, Propagate bends the ground
 * outward and Apply stores the changed nodes. They share the flag, range and height arrays and the
 * building range, which each step tightens for the next. InitGrid with IsDryLevelGround is a
 * shortcut that needs no node arrays.
 */
#include "EGameLogic/Landscape/TerrainFlattening.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>

#include "EGameLogic/Areas/CellRunAreaHolder.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "Pathfinding/Grid/CellTests.h"

namespace EGL {

namespace {

// Halves go up, also below zero: -2.5 becomes -2 and -2.6 becomes -3, where a bare cast would cut
// both to -2.
int32_t NearestInt(float v) { return static_cast<int32_t>(std::floor(v + 0.5f)); }

// Starting from kEmptyRange (minimum 0xFFFF, maximum 0), the first height h gives exactly [h, h],
// so callers need no special case for the first node.
uint32_t WidenRange(uint32_t range, uint32_t h) {
    return CTerrainFlattening::MakeRange(std::min(CTerrainFlattening::RangeMin(range), h),
                                         std::max(CTerrainFlattening::RangeMax(range), h));
}

// [lo - m, hi + m] with the lower end held at 0 and the upper end at 0xFFFF.
uint32_t SpreadRange(int32_t lo, int32_t hi, int32_t m) {
    // The ends are held because a range has only 16 bits for each. Height 50 with a step of 100
    // gives [0, 150]; a negative minimum would wrap to a large value in the packed word.
    const int32_t a = std::max(lo - m, 0);
    const int32_t b = hi + m >= 0xFFFF ? 0xFFFF : std::max(hi + m, 0);
    return CTerrainFlattening::MakeRange(static_cast<uint32_t>(a), static_cast<uint32_t>(b));
}

constexpr int32_t kNeighbours[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};

}  // namespace

// Both ends belong to a range, so touching ranges still meet: [10, 20] with [20, 30] becomes [20,
// 20]. Callers that ignore the answer rely on a disjoint range being left as it was.
bool CTerrainFlattening::IntersectRange(uint32_t& range, uint32_t other) {
    const uint32_t a = RangeMin(range);
    const uint32_t b = RangeMax(range);
    const uint32_t c = RangeMin(other);
    const uint32_t d = RangeMax(other);
    if (b < c || d < a) return false;
    range = MakeRange(std::max(a, c), std::min(b, d));
    return true;
}

template <class F>
void CTerrainFlattening::ForEachAreaNode(const C2DVector& a, const C2DVector& b, F&& visit) const {
    // The walk runs around the origin, so its cells are relative to the building; the offsets
    // shift them to grid indexes from 0. Turned corners can fall outside the grid and are skipped,
    // which keeps every visited index within the arrays.
    ForEachCellOfAreaWalk(C2DVector(0.0f, 0.0f), a, b, m_Orientation, [&](int32_t cx, int32_t cy) {
        const int32_t x = cx + m_OffsetX;
        const int32_t y = cy + m_OffsetY;
        if (x >= 0 && y >= 0 && x < m_W && y < m_H) visit(x, y);
    });
}

bool CTerrainFlattening::InitGrid(const C2DVector& position, const C2DVector& areaA, const C2DVector& areaB,
                                  float orientation, const CLogicProperties& props) {
    // Stays false when only InitGrid has run, so Gather and the later steps refuse a record whose
    // node arrays were not filled.
    m_Valid = false;
    m_LevelAndDry = false;
    m_Position = position;
    constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
    m_Orientation = std::fmod(orientation, kTwoPi);
    if (m_Orientation < 0.0f) m_Orientation += kTwoPi;
    // A tiny negative angle plus a full turn can round to the full turn itself; it is put back to
    // 0 so the angle stays below one turn.
    if (m_Orientation >= kTwoPi) m_Orientation = 0.0f;
    m_BuildingRange = m_AllNodesRange = m_AreaRange = kFullRange;
    m_MaxSmoothHeight = props.GetMaxSmoothHeight();

    // One node is 100 units, and the area grows by one node on each side. With an unturned area
    // from -200 to 200 and a smooth border of 2, the platform spans -300 to 300, the smoothing
    // area -500 to 500 and the outer box -700 to 700, which gives 14 nodes and an offset of 7.
    m_AreaMin = C2DVector(std::min(areaA.X, areaB.X) - 100.0f, std::min(areaA.Y, areaB.Y) - 100.0f);
    m_AreaMax = C2DVector(std::max(areaA.X, areaB.X) + 100.0f, std::max(areaA.Y, areaB.Y) + 100.0f);
    const float border = static_cast<float>(props.GetSmoothBorder()) * 100.0f;
    m_SmoothMin = m_AreaMin - C2DVector(border, border);
    m_SmoothMax = m_AreaMax + C2DVector(border, border);
    // Two more nodes on each side form a rim that Init leaves fixed. It ties the bent ground to
    // the untouched terrain and gives the smoothing nodes all eight neighbours.
    const C2DVector outerMin = m_SmoothMin - C2DVector(200.0f, 200.0f);
    const C2DVector outerMax = m_SmoothMax + C2DVector(200.0f, 200.0f);
    const C2DVector corners[4] = {outerMin, C2DVector(outerMax.X, outerMin.Y), outerMax,
                                  C2DVector(outerMin.X, outerMax.Y)};
    // The grid itself is never turned: it is the upright box around the four turned corners, so a
    // diagonal building needs more nodes than the same building placed straight.
    for (int k = 0; k < 4; ++k) {
        const C2DVector turned = corners[k].GetRotated(m_Orientation);
        if (k == 0) {
            m_BoundsMin = m_BoundsMax = turned;
            continue;
        }
        m_BoundsMin = C2DVector(std::min(m_BoundsMin.X, turned.X), std::min(m_BoundsMin.Y, turned.Y));
        m_BoundsMax = C2DVector(std::max(m_BoundsMax.X, turned.X), std::max(m_BoundsMax.Y, turned.Y));
    }
    m_W = NearestInt((m_BoundsMax.X - m_BoundsMin.X) * 0.01f);
    m_H = NearestInt((m_BoundsMax.Y - m_BoundsMin.Y) * 0.01f);
    m_OffsetX = -NearestInt(m_BoundsMin.X * 0.01f);
    m_OffsetY = -NearestInt(m_BoundsMin.Y * 0.01f);
    const C2DVector baseAt = position + m_BoundsMin;
    m_Base = CGridPosition(NearestInt(baseAt.X * 0.01f), NearestInt(baseAt.Y * 0.01f));
    // The arrays hold kMaxNodes nodes: a larger (or empty) grid is refused
    // instead of writing past them.
    return m_W > 0 && m_H > 0 && static_cast<int64_t>(m_W) * m_H <= kMaxNodes;
}

bool CTerrainFlattening::Init(const C2DVector& position, const C2DVector& areaA, const C2DVector& areaB,
                              float orientation, const CLogicProperties& props) {
    if (!InitGrid(position, areaA, areaB, orientation, props)) return false;
    // Every node starts fixed and only the smoothing area is released below, so the rim and the
    // corners left by a turned area cannot move.
    std::fill_n(m_Flags.begin(), m_W * m_H, static_cast<uint8_t>(NodeFixed));
    std::fill_n(m_Ranges.begin(), m_W * m_H, kFullRange);
    std::fill_n(m_Heights.begin(), m_W * m_H, 0u);
    // -1 means no water height is known; Constrain applies a water floor only from 0 upwards.
    std::fill_n(m_WaterHeights.begin(), m_W * m_H, -1);
    ForEachAreaNode(m_SmoothMin, m_SmoothMax, [&](int32_t x, int32_t y) { m_Flags[Index(x, y)] &= ~NodeFixed; });
    ForEachAreaNode(m_AreaMin, m_AreaMax, [&](int32_t x, int32_t y) { m_Flags[Index(x, y)] |= NodePlatform; });
    m_Valid = true;
    return true;
}

bool CTerrainFlattening::IsDryLevelGround(const CLandscape& landscape) const {
    const CTerrainHiRes* hiRes = landscape.GetTerrainHiRes();
    if (hiRes == nullptr || m_W <= 0 || m_H <= 0 || static_cast<int64_t>(m_W) * m_H > kMaxNodes ||
        m_MaxSmoothHeight < 0) {
        return false;
    }
    const int32_t x0 = m_Base.X;
    const int32_t y0 = m_Base.Y;
    const int32_t x1 = x0 + m_W - 1;
    const int32_t y1 = y0 + m_H - 1;
    // Two opposite corners are enough, as the nodes form an upright rectangle.
    if (!hiRes->IsNodeInside(x0, y0) || !hiRes->IsNodeInside(x1, y1)) return false;
    // One height over every node.
    const uint16_t* nodes = hiRes->GetNodes().data();
    const uint16_t h = nodes[hiRes->GetIndex(x0, y0)];
    for (int32_t y = y0; y <= y1; ++y) {
        const uint16_t* row = nodes + hiRes->GetIndex(x0, y);
        uint16_t differs = 0;
        // Differing bits are collected over the whole row and tested once after it, so the inner
        // loop has no branch.
        for (int32_t i = 0; i < m_W; ++i) differs |= static_cast<uint16_t>(row[i] ^ h);
        if (differs != 0) return false;
    }
    // No water in the squares under the nodes and one around them (those
    // outside the blocking grid hold none).
    constexpr uint32_t kWater = EPath::CellDeepWater | EPath::CellShallowWater;
    const EPath::CGrid& grid = landscape.GetGrid();
    const int32_t side = grid.GetSide();
    const int32_t sx0 = std::max(x0 - 1, 0);
    const int32_t sx1 = std::min(x1 + 1, side - 1);
    const int32_t sy0 = std::max(y0 - 1, 0);
    const int32_t sy1 = std::min(y1 + 1, side - 1);
    const uint32_t* cells = grid.GetCells();
    for (int32_t y = sy0; y <= sy1; ++y) {
        const uint32_t* row = cells + grid.GetIndex(0, y);
        uint32_t any = 0;
        for (int32_t x = sx0; x <= sx1; ++x) any |= row[x];
        if (any & kWater) return false;
    }
    // No water height above it in the low-res cells of the nodes (a row of
    // four nodes shares a cell).
    const CTerrainLowRes* lowRes = landscape.GetTerrainLowRes();
    if (lowRes == nullptr) return true;
    // Nodes beyond the last full group of four use the last cell, the same rule as in Gather; the
    // two must agree for this shortcut to give Gather's answer.
    const auto cellX = [&](int32_t x) { return std::min(x / 4, lowRes->GetSizeX() - 1); };
    const auto cellY = [&](int32_t y) { return std::min(y / 4, lowRes->GetSizeY() - 1); };
    for (int32_t ly = cellY(y0); ly <= cellY(y1); ++ly) {
        for (int32_t lx = cellX(x0); lx <= cellX(x1); ++lx) {
            if (static_cast<int32_t>(lowRes->GetWaterHeight(lx, ly)) > static_cast<int32_t>(h)) return false;
        }
    }
    return true;
}

// Expects a fresh Init: the fixed bits are only added and the building range is only narrowed
// here, so results of an earlier run would remain in force.
bool CTerrainFlattening::Gather(const CLandscape& landscape, bool mayRemoveEntities) {
    m_LevelAndDry = false;
    if (!m_Valid) return false;
    const CTerrainHiRes* hiRes = landscape.GetTerrainHiRes();
    const CTerrainLowRes* lowRes = landscape.GetTerrainLowRes();
    if (hiRes == nullptr) return false;
    // The two masks differ in bit 0x800 alone, which stops counting as an obstacle when entities
    // may be removed. The masks affect NodeObstacle only, not the answer of this method.
    const uint32_t obstacles = mayRemoveEntities ? 0x20FF7FFu : 0x20FFFFFu;
    bool result = true;
    uint32_t allNodes = kEmptyRange;
    uint32_t area = kEmptyRange;
    bool anyOutside = false;
    int32_t highestWater = -1;
    // The squares under the nodes and one square around them, read once:
    // bit 0 water, bit 1 obstacle (outside the blocking grid or carrying an
    // obstacle bit). A node takes the obstacle of its own square and the
    // water of the 3 x 3 squares around it.
    constexpr uint8_t kWet = 1;
    constexpr uint8_t kObstacle = 2;
    constexpr uint32_t kWater = EPath::CellDeepWater | EPath::CellShallowWater;
    const EPath::CGrid& grid = landscape.GetGrid();
    const int32_t wetW = m_W + 2;
    // (W + 2) x (H + 2) squares, at most W x H + 2 (W + H) + 4 with W + H
    // at most kMaxNodes + 1.
    constexpr size_t kSquares = kMaxNodes + 2 * (kMaxNodes + 1) + 4;
    // Left uncleared on purpose of size: the loop below writes all (W + 2) x (H + 2) entries, and
    // nothing beyond them is read.
    std::array<uint8_t, kSquares> squares;
    for (int32_t j = 0; j < m_H + 2; ++j) {
        const int32_t sy = m_Base.Y + j - 1;
        uint8_t* row = &squares[static_cast<size_t>(j * wetW)];
        for (int32_t i = 0; i < wetW; ++i) {
            const int32_t sx = m_Base.X + i - 1;
            if (!grid.IsInside(sx, sy)) {
                row[i] = kObstacle;
                continue;
            }
            const uint32_t cell = grid.GetCell(sx, sy);
            row[i] = static_cast<uint8_t>(((cell & kWater) != 0 ? kWet : 0) | ((cell & obstacles) != 0 ? kObstacle : 0));
        }
    }
    // Water across three squares (W x (H + 2)), then down three rows per node.
    std::array<uint8_t, kSquares> across;
    // Row j here lies one square above node row j, so a node row reads the rows j, j + 1 and j +
    // 2. Splitting the 3 x 3 test into across and down reads each square's neighbours fewer times.
    for (int32_t j = 0; j < m_H + 2; ++j) {
        const uint8_t* row = &squares[static_cast<size_t>(j * wetW)];
        uint8_t* out = &across[static_cast<size_t>(j * m_W)];
        for (int32_t i = 0; i < m_W; ++i) out[i] = (row[i] | row[i + 1] | row[i + 2]) & kWet;
    }
    for (int32_t j = 0; j < m_H; ++j) {
        const int32_t ny = m_Base.Y + j;
        const int32_t ly = lowRes != nullptr ? std::min(ny / 4, lowRes->GetSizeY() - 1) : 0;
        const uint8_t* wetAbove = &across[static_cast<size_t>(j * m_W)];
        const uint8_t* wetLevel = wetAbove + m_W;
        const uint8_t* wetBelow = wetLevel + m_W;
        const uint8_t* ownSquares = &squares[static_cast<size_t>((j + 1) * wetW + 1)];
        // No real cell has this index, so the first node inside the terrain always fetches its
        // water height. It restarts with each row because the low-res row may change.
        int32_t waterX = std::numeric_limits<int32_t>::min();
        int32_t water = -1;
        for (int32_t i = 0; i < m_W; ++i) {
            const int32_t index = Index(i, j);
            uint8_t& flags = m_Flags[index];
            flags &= ~NodeChanged;
            const int32_t nx = m_Base.X + i;
            if (!hiRes->IsNodeInside(nx, ny)) {
                // Sets all fixed bits, NodeObstacle and NodeOutside, and keeps NodePlatform. The
                // node's height stays out of the collected ranges, and Constrain later refuses a
                // platform node marked like this.
                flags |= 0x3F;
                anyOutside = true;
                continue;
            }
            if (lowRes != nullptr) {
                // Four nodes in a row share a cell.
                const int32_t lx = std::min(nx / 4, lowRes->GetSizeX() - 1);
                if (lx != waterX) {
                    waterX = lx;
                    water = static_cast<int32_t>(lowRes->GetWaterHeight(lx, ly));
                    highestWater = std::max(highestWater, water);
                }
                m_WaterHeights[index] = water;
            }
            const uint32_t h = hiRes->GetHeight(nx, ny);
            // Old and new height start equal, so a node counts as moved only once its high half is
            // changed.
            m_Heights[index] = (h << 16) | h;
            allNodes = WidenRange(allNodes, h);
            if (flags & NodePlatform) area = WidenRange(area, h);

            if ((wetAbove[i] | wetLevel[i] | wetBelow[i]) != 0) {
                flags |= NodeFixedByWater;
                // The loop goes on after a failure, so the ranges and flags still cover the whole
                // grid.
                if (flags & NodePlatform) result = false;
            } else {
                const uint8_t nodeFlags = hiRes->GetFlags(nx, ny);
                if (nodeFlags & TerrainNodeFixedHeight) flags |= NodeFixedByTerrain;
                if (nodeFlags & TerrainNodeHeightLocked) flags |= NodeFixedByLock;
            }
            if (IsFixed(index)) {
                // A fixed platform node pins the common building range, any other fixed node its
                // own range. If platform nodes are fixed at 50 and then 60, the second call is
                // disjoint and the range stays [50, 50]; CheckFeasibility then fails at the node
                // of height 60.
                IntersectRange((flags & NodePlatform) ? m_BuildingRange : m_Ranges[index], MakeRange(h, h));
            }
            if (ownSquares[i] & kObstacle) {
                flags |= NodeObstacle;
            } else {
                flags &= ~NodeObstacle;
            }
        }
    }
    m_AreaRange = area;
    m_AllNodesRange = allNodes;
    m_LevelAndDry = !anyOutside && m_MaxSmoothHeight >= 0 && RangeMin(allNodes) == RangeMax(allNodes) &&
                    highestWater <= static_cast<int32_t>(RangeMin(allNodes));
    return result;
}

// Pins the node at its new height, not the old one, so a platform node that SetPlatformHeight has
// moved keeps the target.
void CTerrainFlattening::FixNode(int32_t i) {
    const uint32_t h = m_Heights[i] >> 16;
    m_Ranges[i] = MakeRange(h, h);
    if (!IsFixed(i)) m_Flags[i] |= NodeFixed;
}

// Narrows one node's range by its water height and its eight neighbours. Only a platform node can
// fail: any other node in conflict is fixed at its present height and the pass goes on. Edge nodes
// are passed over because they lack a full set of neighbours.
bool CTerrainFlattening::Constrain(int32_t x, int32_t y) {
    if (x <= 0 || y <= 0 || x >= m_W - 1 || y >= m_H - 1) return true;
    const int32_t index = Index(x, y);
    const int32_t m = m_MaxSmoothHeight;
    if (IsFixed(index)) FixNode(index);
    bool conflict = false;
    const int32_t water = m_WaterHeights[index];
    // Water only lifts the minimum: a full range with water at 300 becomes [300, 65535]. A range
    // that ends below the water is a conflict.
    if (water >= 0 && !IntersectRange(m_Ranges[index], MakeRange(static_cast<uint32_t>(water),
                                                                  RangeMax(m_Ranges[index])))) {
        FixNode(index);
        conflict = true;
    }
    for (int k = 0; k < 8; ++k) {
        if (k > 0 && conflict) break;
        const int32_t n = Index(x + kNeighbours[k][0], y + kNeighbours[k][1]);
        uint32_t allowed = kFullRange;
        if (!(m_Flags[n] & NodeOutside)) {
            // A fixed neighbour counts with its exact new height, a free one with its whole range.
            // With a step of 100, a neighbour fixed at 500 allows [400, 600], and a free one with
            // [450, 700] allows [350, 800].
            if (IsFixed(n)) {
                const int32_t v = static_cast<int32_t>(m_Heights[n] >> 16);
                allowed = SpreadRange(v, v, m);
            } else {
                allowed = SpreadRange(static_cast<int32_t>(RangeMin(m_Ranges[n])),
                                      static_cast<int32_t>(RangeMax(m_Ranges[n])), m);
            }
        }
        if (!IntersectRange(m_Ranges[index], allowed)) {
            FixNode(index);
            conflict = true;
        }
    }
    if (!(m_Flags[index] & NodePlatform)) return true;
    if (m_Flags[index] & NodeOutside) return false;
    // The building range gathers the intersection over all platform nodes, so what remains are
    // heights that suit each of them. It stays narrowed even when the pass fails later.
    if (!IntersectRange(m_BuildingRange, m_Ranges[index])) return false;
    return !conflict;
}

bool CTerrainFlattening::CheckFeasibility() {
    if (!m_Valid) return false;
    const auto constrain = [&](int32_t x, int32_t y) {
        if (Constrain(x, y)) return true;
        const int32_t index = Index(x, y);
        if (m_Flags[index] & NodePlatform) return false;
        m_Flags[index] = NodeFixedMask;
        return true;
    };
    // The rings run inward so that limits from the fixed rim reach the platform. A 14 x 14 grid
    // has 6 rings, the last covering indexes 6 and 7; ring 0 is the edge, which Constrain skips.
    const int32_t rings = (std::min(m_W, m_H) - 1) / 2;
    for (int32_t i = 1; i <= rings; ++i) {
        for (int32_t x = i; x <= m_W - i - 1; ++x) {
            if (!constrain(x, i) || !constrain(x, m_H - i - 1)) return false;
        }
        for (int32_t y = i; y <= m_H - i - 1; ++y) {
            if (!constrain(i, y) || !constrain(m_W - i - 1, y)) return false;
        }
    }
    return true;
}

bool CTerrainFlattening::SetPlatformHeight(int32_t height, bool force) {
    if (!m_Valid) return false;
    const uint32_t c = static_cast<uint32_t>(std::clamp(height, 0, 0xFFFF));
    const uint32_t target = MakeRange(c, c);
    // Tested on a copy, so a refused height leaves the building range and the nodes as they were.
    uint32_t probe = m_BuildingRange;
    if (!IntersectRange(probe, target) && !force) return false;
    bool ok = true;
    ForEachAreaNode(m_AreaMin, m_AreaMax, [&](int32_t x, int32_t y) {
        if (!ok) return;
        const int32_t index = Index(x, y);
        // Nodes already at the target are not marked as changed, so Apply does not write them.
        if ((m_Heights[index] >> 16) != c) {
            SetNewHeight(index, c);
            m_Flags[index] |= NodeChanged;
        }
        if (IntersectRange(m_Ranges[index], target) || force) {
            m_Ranges[index] = target;
            // The fixed bits make Constrain measure neighbours against the exact platform height
            // and keep Adjust from moving the node.
            m_Flags[index] |= NodeFixedMask;
        } else {
            // The walk cannot be stopped from here, so the remaining visits return at once. Nodes
            // visited earlier keep their new height although the call answers false.
            ok = false;
        }
    });
    if (!ok) return false;
    m_BuildingRange = target;
    return true;
}

// Moves a free node by the average move of its neighbours, counting itself as one that did not
// move. Moves of 90, 60 and 30 give 180 / 4 = 45, so a node at 500 goes to 545, or to 520 if its
// range ends there.
void CTerrainFlattening::Adjust(int32_t x, int32_t y) {
    if (x <= 0 || y <= 0 || x >= m_W - 1 || y >= m_H - 1) return;
    const int32_t index = Index(x, y);
    int32_t sum = 0;
    int32_t count = 0;
    int32_t largest = 0;
    for (const auto& d : kNeighbours) {
        const int32_t n = Index(x + d[0], y + d[1]);
        if (m_Flags[n] & NodeOutside) continue;
        const int32_t move = static_cast<int32_t>(m_Heights[n] >> 16) - static_cast<int32_t>(m_Heights[n] & 0xFFFF);
        if (move == 0) continue;
        sum += move;
        ++count;
        largest = std::max(largest, std::abs(move));
    }
    // Tests the largest move rather than the sum, since moves of 50 and -50 cancel out and the
    // node must still be brought into its range.
    if (largest == 0) return;
    int32_t r = sum / (count + 1);
    const int32_t lo = static_cast<int32_t>(RangeMin(m_Ranges[index]));
    const int32_t hi = static_cast<int32_t>(RangeMax(m_Ranges[index]));
    const int32_t old = static_cast<int32_t>(m_Heights[index] & 0xFFFF);
    if (r > 0 && old + r > hi) r = hi - old;
    if (r < 0 && old + r < lo) r = lo - old;
    int32_t candidate = old + r;
    // The average may not reach far enough: beside a platform at 700 with a step of 100 the
    // minimum is 600, so a node at 500 with an average of 25 is lifted from 525 to 600.
    if (candidate < lo) candidate = lo;
    if (candidate > hi) candidate = hi;
    if (!IsFixed(index) && static_cast<uint32_t>(candidate) != (m_Heights[index] >> 16)) {
        SetNewHeight(index, static_cast<uint32_t>(candidate));
        m_Flags[index] |= NodeChanged;
    }
}

bool CTerrainFlattening::Propagate() {
    if (!m_Valid) return false;
    // Constrain comes first because Adjust clamps to the range it narrows. It may also fix the
    // node, so the fixed test has to follow it.
    const auto step = [&](int32_t x, int32_t y) {
        if (!Constrain(x, y)) return false;
        if (!IsFixed(Index(x, y))) Adjust(x, y);
        return true;
    };
    // Runs the rings of CheckFeasibility in reverse, from the centre out, so that a ring sees the
    // moves of the one inside it and the platform's change fades towards the rim.
    for (int32_t i = (std::min(m_W, m_H) - 1) / 2; i >= 1; --i) {
        for (int32_t y = m_H - i - 1; y >= i; --y) {
            if (!step(m_W - i - 1, y) || !step(i, y)) return false;
        }
        for (int32_t x = m_W - i - 1; x >= i; --x) {
            if (!step(x, m_H - i - 1) || !step(x, i)) return false;
        }
    }
    return true;
}

void CTerrainFlattening::Apply(CTerrainHiRes& hiRes) const {
    if (!m_Valid) return;
    for (int32_t j = 0; j < m_H; ++j) {
        for (int32_t i = 0; i < m_W; ++i) {
            const int32_t index = Index(i, j);
            if (!(m_Flags[index] & NodeChanged)) continue;
            const int32_t nx = m_Base.X + i;
            const int32_t ny = m_Base.Y + j;
            // SetPlatformHeight marks platform nodes without asking whether they lie on the
            // terrain, so the position is tested before writing.
            if (!hiRes.IsNodeInside(nx, ny)) continue;
            hiRes.SetHeight(nx, ny, static_cast<uint16_t>(m_Heights[index] >> 16));
        }
    }
}

}  // namespace EGL
