/*
 * Keeps a map's blocking grid, road counts, largest unit sizes and tilings in step while the map
 * is created, edited, saved and read. The blocking grid is the source: the sizes are recomputed
 * from it, and the tilings are handed both. Outside a batch a manipulator also receives the
 * tilings; inside one it works raw, and EndUpdate recomputes sizes and tilings. A read ends in
 * FinishLoad, which leaves the tilings owed in m_TilingsPending until they are needed or a rebuild
 * makes them.
 */
#include "Pathfinding/System/System.h"

#include <algorithm>
#include <bit>

#include "Pathfinding/Grid/CellTests.h"
#include "Pathfinding/Tiling/MapTiling.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Serialization/Serializer.h"
#include "TwLib/Serialization/StateReader.h"

namespace EPath {
namespace {

static_assert(std::endian::native == std::endian::little, "grids are stored little-endian as they lie in memory");

constexpr Tw::SStateSectionTag kSystemSectionTag{0x12BADFA3u, 1, "EPath::CSystem"};
constexpr Tw::SStateSectionTag kGridSectionTag{0x0EDA1693u, 1, "CGrid"};
constexpr Tw::SStateSectionTag kSquareGridSectionTag{0xAA1323E5u, 1, "CSquareGrid"};
// Has the same id and version as kSystemSectionTag; only the name differs.
constexpr Tw::SStateSectionTag kMaxUnitSizeSectionTag{0x12BADFA3u, 1, "EPath::CGridMaxUnitSizeBlockTag"};

}  // namespace

CSystem::~CSystem() {
    // The tilings hold pointers set by SetWorld. m_MaxUnitSizes is declared after m_Tilings and
    // would be destroyed before them, so they are released here while both grids still exist.
    for (auto& tiling : m_Tilings) tiling.reset();
}

void CSystem::Create(int32_t side) {
    for (auto& tiling : m_Tilings) tiling.reset();
    m_TilingsPending = false;
    m_Grid.Create(side);
    // The side comes from the grid, not the argument, because the grid rounds it: 66 becomes 64,
    // and all three must agree.
    m_RoadSquares.Create(m_Grid.GetSide());
    m_MaxUnitSizes.Create(m_Grid.GetSide());
}

void CSystem::ResetGrid(bool clear) {
    EnsureTilingsBeforeChange();
    if (clear) m_Grid.ClearWithBorder();
    m_RebuildNeeded = true;
}

void CSystem::Rebuild() {
    // Sizes first: the tilings are built from them as well as from the grid.
    m_MaxUnitSizes.RebuildFrom(m_Grid);
    BuildTilings();
    m_RebuildNeeded = false;
}

void CSystem::BuildTilings() {
    // Cleared before the work, so a GetTiling call made during the build cannot start a second
    // one.
    m_TilingsPending = false;
    const TilingFactory& factory = GetTilingFactory();
    CTiling* own[kUnitSizeCount] = {};
    size_t owned = 0;
    for (int32_t i = 0; i < kUnitSizeCount; ++i) {
        // Existing tilings are kept and built again. Without a factory a missing slot stays null,
        // and GetTiling answers null for it.
        if (!m_Tilings[i] && factory) m_Tilings[i] = factory();
        if (!m_Tilings[i]) continue;
        m_Tilings[i]->SetWorld(&m_Grid, &m_MaxUnitSizes, i + 1);
        // Our own tilings are built together, in one pass over the grid.
        if (auto* tiling = dynamic_cast<CTiling*>(m_Tilings[i].get())) {
            // Packed from the front, so skipped slots leave no gaps in the first owned entries.
            own[owned++] = tiling;
        } else {
            m_Tilings[i]->Build();
        }
    }
    CTiling::BuildTogether(own, owned);
}

void CSystem::BeginUpdate(bool clear) {
    // Owed tilings stay owed: the batch's end builds them from its grid.
    if (clear) m_Grid.ClearWithBorder();
    m_RebuildNeeded = true;
    // From here on EnsureTilingsBeforeChange does nothing and new manipulators are made raw.
    m_BulkUpdate = true;
}

void CSystem::EndUpdate() {
    Rebuild();
    m_BulkUpdate = false;
}

void CSystem::EnsureTilings() const {
    // Only a system read from a file owes its tilings, and no const system
    // is read.
    if (m_TilingsPending) const_cast<CSystem*>(this)->BuildTilings();
}

void CSystem::EnsureTilingsBeforeChange() {
    if (!m_BulkUpdate) EnsureTilings();
}

ITiling* CSystem::GetTiling(int32_t unitSize) const {
    // Tested before EnsureTilings, so a size such as 0 or 5 does not set off a build.
    if (unitSize < 1 || unitSize > kUnitSizeCount) return nullptr;
    EnsureTilings();
    return m_Tilings[unitSize - 1].get();
}

ITiling* const* CSystem::TilingPointers() {
    EnsureTilingsBeforeChange();
    // Refilled on each call, since Create and the reads drop the tilings these pointers refer to.
    // Entries may be null.
    for (int32_t i = 0; i < kUnitSizeCount; ++i) m_TilingPointers[i] = m_Tilings[i].get();
    return m_TilingPointers;
}

CGridManipulator CSystem::MakeManipulator(uint32_t mask) {
    // TilingPointers runs as an argument, so owed tilings are built before the manipulator exists
    // and can change a cell.
    return CGridManipulator(m_Grid, TilingPointers(), m_MaxUnitSizes, mask, m_BulkUpdate, false);
}

CGridManipulator CSystem::MakeOwnerManipulator(uint32_t player) {
    return CGridManipulator(m_Grid, TilingPointers(), m_MaxUnitSizes, player & CellOwnerMask, m_BulkUpdate, true);
}

void CSystem::MarkRoad(int32_t x, int32_t y, uint32_t roadMask) {
    if (!m_Grid.IsInside(x, y)) return;
    EnsureTilingsBeforeChange();
    uint32_t& cell = m_Grid.GetCells()[m_Grid.GetIndex(x, y)];
    // Must look at the cell before the new mark goes in, or each first mark would find itself and
    // count as shared.
    if (cell & (CellRoad | CellTrail)) cell |= CellSharedRoad;
    cell |= roadMask;
    m_RoadSquares.Add(x, y, 1);
}

bool CSystem::UnmarkRoad(int32_t x, int32_t y, uint32_t roadMask) {
    if (!m_Grid.IsInside(x, y)) return false;
    EnsureTilingsBeforeChange();
    uint32_t& cell = m_Grid.GetCells()[m_Grid.GetIndex(x, y)];
    const bool shared = (cell & CellSharedRoad) != 0;
    // The shared bit goes even when the other mark stays: road, trail and shared minus road leaves
    // the trail alone.
    cell &= ~(roadMask | CellSharedRoad);
    // The count is of markings, not of marked cells: a road re-marked after
    // another one left a shared cell counts that cell down again.  It never
    // goes below zero, which no saved map may hold.
    if (m_RoadSquares.GetCount(x, y) > 0) m_RoadSquares.Add(x, y, -1);
    return shared;
}

int32_t CSystem::CheckedSide(int64_t side, const char* what) {
    // The 64-bit parameter takes both signed and unsigned stored sides unchanged: -1 and
    // 4294967295 are both refused here.
    if (side < 0 || side > kMaxGridSide) {
        Tw::ThrowFormattedError("Pathing: %s size %lld is outside 0..%d", what, static_cast<long long>(side),
                                kMaxGridSide);
    }
    return static_cast<int32_t>(side);
}

void CSystem::CheckLoadedValues() const {
    // A block of 16 x 16 cells holds at most two marks (road and trail) per cell.
    constexpr int32_t kMaxRoadCount = 2 * CSquareGrid::kBlockEdge * CSquareGrid::kBlockEdge;
    const int32_t* counts = m_RoadSquares.GetCounts();
    for (int32_t i = 0; i < m_RoadSquares.GetBlockCount(); ++i) {
        if (counts[i] < 0 || counts[i] > kMaxRoadCount) {
            Tw::ThrowFormattedError("Pathing: road count %d of block %d is outside 0..%d", counts[i], i,
                                    kMaxRoadCount);
        }
    }
    // Checked although FinishLoad recomputes these values: a file with a size of 5 is refused, not
    // repaired.
    const uint8_t* sizes = m_MaxUnitSizes.GetElements();
    for (int32_t i = 0; i < m_MaxUnitSizes.GetCellCount(); ++i) {
        if (sizes[i] > CGridMaxUnitSizes::kMaxUnitSize) {
            Tw::ThrowFormattedError("Pathing: largest unit size %u of cell %d is outside 0..%u",
                                    static_cast<unsigned>(sizes[i]), i,
                                    static_cast<unsigned>(CGridMaxUnitSizes::kMaxUnitSize));
        }
    }
}

// One path serves both directions, so the order of blocks and fields is the file format. It uses
// the members directly, not the getters for writing, so saving leaves owed tilings owed.
void CSystem::Serialize(Tw::ISerializer* serializer) {
    const bool reading = serializer->IsReading();
    serializer->BeginOfBlock("Grid", 1, 1, 0);
    uint32_t size = static_cast<uint32_t>(m_Grid.GetSide());
    serializer->SerializeUInt32(size, "Size", 0);
    if (reading) {
        // Old tilings go before their grids are replaced. If the read throws later, none exists
        // and none is owed, so GetTiling answers null.
        for (auto& tiling : m_Tilings) tiling.reset();
        m_TilingsPending = false;
        m_Grid.Create(CheckedSide(size, "grid"));
        m_RoadSquares.Create(m_Grid.GetSide());
        m_MaxUnitSizes.Create(m_Grid.GetSide());
    }
    serializer->SerializeBytes(m_Grid.GetCells(), static_cast<uint32_t>(m_Grid.GetCellCount()) * 4u, "BitArea", 0);
    serializer->EndOfBlock();

    serializer->BeginOfBlock("SquareGrid", 1, 1, 0);
    size = static_cast<uint32_t>(m_RoadSquares.GetSide16() * CSquareGrid::kBlockEdge);
    serializer->SerializeUInt32(size, "Size", 0);
    // Compared in blocks of 16 cells: a stored 48 gives 3 blocks, which does not match the 2 of a
    // grid of side 32.
    if (reading && CheckedSide(size, "road square") / CSquareGrid::kBlockEdge != m_RoadSquares.GetSide16()) {
        Tw::ThrowFormattedError("Pathing: road square size %u does not match the grid size %d", size,
                                m_Grid.GetSide());
    }
    serializer->SerializeBytes(m_RoadSquares.GetCounts(), static_cast<uint32_t>(m_RoadSquares.GetBlockCount()) * 4u,
                               "RoadSquares", 0);
    serializer->EndOfBlock();

    serializer->BeginOfBlock("GridMaxUnitSizes", 1, 1, 0);
    size = static_cast<uint32_t>(m_MaxUnitSizes.GetSide());
    serializer->SerializeUInt32(size, "Size", 0);
    if (reading && CheckedSide(size, "unit size grid") != m_Grid.GetSide()) {
        Tw::ThrowFormattedError("Pathing: unit size grid size %u does not match the grid size %d", size,
                                m_Grid.GetSide());
    }
    serializer->SerializeBytes(m_MaxUnitSizes.GetElements(), static_cast<uint32_t>(m_MaxUnitSizes.GetCellCount()),
                               "Elements", 0);
    serializer->EndOfBlock();

    if (reading) FinishLoad();
}

void CSystem::ReadFromStream(Tw::IStateReader& reader) {
    reader.BeginSection(kSystemSectionTag, kSystemSectionTag.Version);

    reader.BeginSection(kGridSectionTag, kGridSectionTag.Version);
    for (auto& tiling : m_Tilings) tiling.reset();
    m_TilingsPending = false;
    m_Grid.Create(CheckedSide(reader.ReadInt32(), "grid"));
    m_RoadSquares.Create(m_Grid.GetSide());
    m_MaxUnitSizes.Create(m_Grid.GetSide());
    reader.ReadBytes(m_Grid.GetCells(), static_cast<uint32_t>(m_Grid.GetCellCount()) * 4u);
    reader.EndSection();

    reader.BeginSection(kSquareGridSectionTag, kSquareGridSectionTag.Version);
    if (CheckedSide(reader.ReadInt32(), "road square") != m_Grid.GetSide()) {
        Tw::ThrowFormattedError("Pathing: road square size does not match the grid size %d", m_Grid.GetSide());
    }
    reader.ReadBytes(m_RoadSquares.GetCounts(), static_cast<uint32_t>(m_RoadSquares.GetBlockCount()) * 4u);
    reader.EndSection();

    reader.BeginSection(kMaxUnitSizeSectionTag, kMaxUnitSizeSectionTag.Version);
    if (CheckedSide(reader.ReadInt32(), "unit size grid") != m_Grid.GetSide()) {
        Tw::ThrowFormattedError("Pathing: unit size grid size does not match the grid size %d", m_Grid.GetSide());
    }
    reader.ReadBytes(m_MaxUnitSizes.GetElements(), static_cast<uint32_t>(m_MaxUnitSizes.GetCellCount()));
    reader.EndSection();

    reader.EndSection();
    FinishLoad();
}

void CSystem::FinishLoad() {
    // Runs before the tilings are marked as owed, so a refused file never leads to a build from
    // its values.
    CheckLoadedValues();
    // The stored largest unit sizes only repeat what the blocking grid
    // says; taken as they stand, a changed file could let units through a
    // wall.
    m_MaxUnitSizes.RebuildFrom(m_Grid);
    // The tilings are built from these grids when first needed.
    m_TilingsPending = true;
    m_RebuildNeeded = false;
}

void CSystem::ClampToGrid(int32_t& x, int32_t& y) const {
    // An empty grid would give -1, and std::clamp needs a lower bound no greater than the upper
    // one.
    const int32_t last = std::max(m_Grid.GetSide() - 1, 0);
    x = std::clamp(x, 0, last);
    y = std::clamp(y, 0, last);
}

float CSystem::AngleDelta(float a, float b) {
    constexpr float kPi = 3.1415927f;
    constexpr float kTwoPi = 6.2831855f;
    float delta = b - a;
    if (delta == 0.0f) return 0.0f;
    // A single turn is added or taken off, so the result is within [-pi, pi] only if the angles
    // differ by at most three pi. From 0.1 to 6.2 the delta 6.1 becomes about -0.183.
    if (delta > kPi) delta -= kTwoPi;
    if (delta < -kPi) delta += kTwoPi;
    return delta;
}

}  // namespace EPath
