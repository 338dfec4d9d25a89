/*
 * Turns arrows placed on water squares into a unit flow direction for each square of the connected
 * water around them. The first arrow in a body of water makes AddDirection flood it into a new
 * region; later arrows there join that region. Adding and removing only mark the region dirty, so
 * the landscape's flow grid stays as it was until RecomputeAll runs. A region's squares are fixed
 * by that first flood, and water that changes later is not noticed before Reset.
 */
#include "EGameLogic/Landscape/WaterFlowCalculator.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <utility>

#include "EGameLogic/Landscape/Landscape.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {

namespace {

// A cell holds its state in the low two bits and the region index above them, so a square of
// region 5 holds (5 << 2) plus its state, and cell >> 2 gives 5 back.
constexpr uint32_t kStateMask = 3;

// The flood fill's neighbour order (dx, dy).
constexpr int32_t kFillOffsets[8][2] = {{-1, 1}, {0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}};

}  // namespace

CWaterFlowCalculator::CWaterFlowCalculator(CLandscape& landscape) : m_Landscape(landscape) {
    m_Side = landscape.GetGrid().GetSide();
    m_Cells.assign(static_cast<size_t>(m_Side) * static_cast<size_t>(m_Side), 0);
}

bool CWaterFlowCalculator::IsInside(int32_t x, int32_t y) const {
    return static_cast<uint32_t>(x) < static_cast<uint32_t>(m_Side) &&
           static_cast<uint32_t>(y) < static_cast<uint32_t>(m_Side);
}

uint32_t CWaterFlowCalculator::GetCell(int32_t x, int32_t y) const {
    return IsInside(x, y) ? m_Cells[static_cast<size_t>(x) + static_cast<size_t>(y) * m_Side] : 0;
}

bool CWaterFlowCalculator::IsWaterSquare(int32_t x, int32_t y) const {
    const auto& grid = m_Landscape.GetGrid();
    return grid.IsInside(x, y) && (grid.GetCell(x, y) & kWaterMask) != 0;
}

// Breadth-first fill over all eight neighbours, so water that touches only at a corner is one
// region. It returns false before writing anything if the start is dry, outside or already taken.
bool CWaterFlowCalculator::FloodFill(int32_t x, int32_t y, uint32_t value, SRegion& bounds) {
    auto acceptable = [this](int32_t cx, int32_t cy) {
        return IsInside(cx, cy) && (Cell(cx, cy) & kStateMask) == CellOutside && IsWaterSquare(cx, cy);
    };
    if (!acceptable(x, y)) return false;
    Cell(x, y) = value;
    bounds.MinX = bounds.MaxX = x;
    bounds.MinY = bounds.MaxY = y;
    std::deque<std::pair<int32_t, int32_t>> queue;
    queue.emplace_back(x, y);
    while (!queue.empty()) {
        const auto [qx, qy] = queue.front();
        for (const auto& offset : kFillOffsets) {
            const int32_t nx = qx + offset[0];
            const int32_t ny = qy + offset[1];
            if (!acceptable(nx, ny)) continue;
            // Marked when queued, not when taken out, so acceptable refuses it from then on and no
            // square enters the queue twice.
            Cell(nx, ny) = value;
            bounds.MinX = std::min(bounds.MinX, nx);
            bounds.MinY = std::min(bounds.MinY, ny);
            bounds.MaxX = std::max(bounds.MaxX, nx);
            bounds.MaxY = std::max(bounds.MaxY, ny);
            queue.emplace_back(nx, ny);
        }
        queue.pop_front();
    }
    return true;
}

// Refuses a square that already has an arrow, so a position identifies one arrow at most. The
// place argument is the position wanted in the region's arrow list.
bool CWaterFlowCalculator::AddDirection(int32_t x, int32_t y, const C2DVector& direction, size_t place) {
    if (!IsInside(x, y)) return false;
    uint32_t state = Cell(x, y) & kStateMask;
    if (state == CellArrow) return false;
    if (state == CellOutside) {
        // The index the region will have after push_back. Cells store it, so regions must keep
        // their positions in m_Regions; they are dropped only all together, in Reset.
        const uint32_t index = static_cast<uint32_t>(m_Regions.size());
        SRegion region;
        // A failed fill has marked no cell, so returning here leaves no square pointing to a
        // region that does not exist.
        if (!FloodFill(x, y, (index << 2) | CellWater, region)) return false;
        region.Index = static_cast<int32_t>(index);
        m_Regions.push_back(std::move(region));
        state = CellWater;
    }
    // Read again from the cell, because the fill may just have written it.
    const uint32_t index = Cell(x, y) >> 2;
    if (index >= m_Regions.size()) return false;
    Cell(x, y) = (index << 2) | CellArrow;
    SRegion& region = m_Regions[index];
    // A place past the end means append, which also keeps the insert iterator valid.
    place = std::min(place, region.Directions.size());
    region.Directions.insert(region.Directions.begin() + static_cast<std::ptrdiff_t>(place),
                             SDirection{x, y, direction.X, direction.Y});
    region.Dirty = true;
    return true;
}

// Takes the arrow off but keeps the region, even without arrows: its squares stay assigned, and
// the next recomputation sets them still. The direction and place handed out let a caller put the
// arrow back through AddDirection at the same position.
bool CWaterFlowCalculator::RemoveDirection(int32_t x, int32_t y, C2DVector* out, size_t* place) {
    if (!IsInside(x, y)) return false;
    uint32_t& cell = Cell(x, y);
    if ((cell & kStateMask) != CellArrow) return false;
    const uint32_t index = cell >> 2;
    if (index >= m_Regions.size()) return false;
    cell = (index << 2) | CellWater;
    SRegion& region = m_Regions[index];
    const auto found = std::find_if(region.Directions.begin(), region.Directions.end(),
                                    [x, y](const SDirection& d) { return d.PosX == x && d.PosY == y; });
    if (found == region.Directions.end()) return false;
    // Both outputs are filled before erase, which invalidates found.
    if (out != nullptr) *out = C2DVector(found->DirX, found->DirY);
    if (place != nullptr) *place = static_cast<size_t>(found - region.Directions.begin());
    region.Directions.erase(found);
    region.Dirty = true;
    return true;
}

// Gives each square the sum of the region's arrows, each weighted by 1 / squared distance, scaled
// to length 1. The cost is the area of the bounding box plus the region's squares times its
// arrows.
void CWaterFlowCalculator::RecomputeRegion(const SRegion& region) {
    CTerrainWaterFlow* flow = m_Landscape.GetWaterFlow();
    if (flow == nullptr) return;
    for (int32_t y = region.MinY; y <= region.MaxY; ++y) {
        for (int32_t x = region.MinX; x <= region.MaxX; ++x) {
            const uint32_t cell = GetCell(x, y);
            // The bounding box can also cover land and squares of other regions, for instance a
            // pond inside the bend of a river; those must keep their own flow.
            if ((cell & kStateMask) == CellOutside || static_cast<int32_t>(cell >> 2) != region.Index) continue;
            CTerrainWaterFlow::SFlow* target = flow->GetAt(x, y);
            if (target == nullptr) continue;
            double sx = 0.0;
            double sy = 0.0;
            for (const SDirection& arrow : region.Directions) {
                const int64_t dx = static_cast<int64_t>(x) - arrow.PosX;
                const int64_t dy = static_cast<int64_t>(y) - arrow.PosY;
                // At least 1, so the arrow's own square does not divide by 0 and weighs the same
                // as a direct neighbour. With arrow (1, 0) two squares away and arrow (0, 1) one
                // away, the sum is (0.25, 1), its length about 1.031 and the result about (0.24,
                // 0.97).
                const double q = static_cast<double>(std::max<int64_t>(dx * dx + dy * dy, 1));
                sx += arrow.DirX / q;
                sy += arrow.DirY / q;
            }
            // Arrows that cancel (or none) leave the square still, rather
            // than dividing by a zero length.
            const double length = std::sqrt(sx * sx + sy * sy);
            // Written as a negation so that a NaN length, for which every comparison is false, is
            // caught too; isfinite catches infinity.
            if (!(length > 0.0) || !std::isfinite(length)) {
                target->X = 0.0f;
                target->Y = 0.0f;
                continue;
            }
            target->X = static_cast<float>(sx / length);
            target->Y = static_cast<float>(sy / length);
        }
    }
}

void CWaterFlowCalculator::RecomputeAll() {
    for (SRegion& region : m_Regions) {
        if (!region.Dirty) continue;
        RecomputeRegion(region);
        region.Dirty = false;
    }
}

// Takes the side from the grid again and forgets all arrows and regions. The flow is zeroed as
// well, because recomputation writes only to squares of existing regions and would leave old
// directions elsewhere.
void CWaterFlowCalculator::Reset() {
    m_Side = m_Landscape.GetGrid().GetSide();
    m_Cells.assign(static_cast<size_t>(m_Side) * static_cast<size_t>(m_Side), 0);
    m_Regions.clear();
    if (CTerrainWaterFlow* flow = m_Landscape.GetWaterFlow()) {
        // Runs over the flow grid's own side, so GetAt does not return null here.
        for (int32_t y = 0; y < flow->GetSide(); ++y) {
            for (int32_t x = 0; x < flow->GetSide(); ++x) *flow->GetAt(x, y) = CTerrainWaterFlow::SFlow{};
        }
    }
}

void CWaterFlowCalculator::Serialize(Tw::ISerializer* serializer) {
    serializer->BeginOfBlock("WaterFlowCalculator", 1, 1, 0);
    if (serializer->IsReading()) {
        // The arrows are gathered first and applied after the collection has ended, so a read that
        // throws midway leaves the present regions and flow untouched.
        std::vector<SDirection> records;
        const uint32_t count = serializer->BeginOfCollection("Directions", 0, 0);
        for (uint32_t i = 0; i < count; ++i) {
            SDirection record;
            serializer->BeginOfBlock("Direction", 1, 1, 0);
            serializer->SerializeInt32(record.PosX, "PosX", 0);
            serializer->SerializeInt32(record.PosY, "PosY", 0);
            serializer->SerializeFloat(record.DirX, "DirX", 0);
            serializer->SerializeFloat(record.DirY, "DirY", 0);
            serializer->EndOfBlock();
            records.push_back(record);
        }
        serializer->EndOfCollection();
        Reset();
        for (const SDirection& record : records) {
            // Regions are not stored but flooded anew from the current water. The result is
            // ignored, so an arrow on dry land, outside the grid or on a square already used is
            // dropped and loading goes on.
            AddDirection(record.PosX, record.PosY, C2DVector(record.DirX, record.DirY));
        }
        RecomputeAll();
    } else {
        uint32_t count = 0;
        // The collection's count is passed when it is opened, so the arrows of all regions are
        // added up beforehand.
        for (const SRegion& region : m_Regions) count += static_cast<uint32_t>(region.Directions.size());
        serializer->BeginOfCollection("Directions", count, 0);
        // Arrows go out region by region without a region number; on reading, their squares alone
        // decide which region they join.
        for (SRegion& region : m_Regions) {
            for (SDirection& record : region.Directions) {
                serializer->BeginOfBlock("Direction", 1, 1, 0);
                serializer->SerializeInt32(record.PosX, "PosX", 0);
                serializer->SerializeInt32(record.PosY, "PosY", 0);
                serializer->SerializeFloat(record.DirX, "DirX", 0);
                serializer->SerializeFloat(record.DirY, "DirY", 0);
                serializer->EndOfBlock();
            }
        }
        serializer->EndOfCollection();
    }
    serializer->EndOfBlock();
}

}  // namespace EGL
