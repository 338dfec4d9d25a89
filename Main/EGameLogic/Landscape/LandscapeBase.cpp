/*
 * Turns world positions, entity areas and road rectangles into grid squares, then sets, clears or
 * tests the bits of those squares in the pathfinding system the landscape owns. Marking calls pick
 * a mask, ask the system for a manipulator of that mask and hand it to a shared walk over the
 * squares; clearing calls also gather whether a double mark was met and then raise one signal.
 * Tests read the square's word and must settle first what a position outside the grid means.
 * Sector queries turn the position into a cell index and pass it to the tiling of the wanted unit
 * size.
 */
#include "EGameLogic/Landscape/LandscapeBase.h"

#include <algorithm>
#include <cmath>

#include "EGameLogic/Areas/RectangleAreaDefinition.h"
#include "EGameLogic/Landscape/LandscapeHost.h"
#include "Pathfinding/Grid/CellTests.h"
#include "TwLib/Serialization/Serializer.h"
#include "TwLib/Serialization/StateReader.h"
#include "TwLib/Strings/Str.h"

namespace EGL {
namespace {

using namespace EPath;

// The tag is a function-local static, so its name is hashed once, at the first call, and does not
// depend on the order in which globals are initialised.
const Tw::SStateSectionTag& LandscapeBaseSectionTag() {
    static const Tw::SStateSectionTag tag{Tw::ComputeStringHash("LandscapeBase"), 1, "LandscapeBase"};
    return tag;
}

// Zero stands for an unknown kind. BlockAreas and BlockSquare return on it before they make a
// manipulator, so a wrong kind leaves the grid unchanged.
uint32_t LandscapeBaseKindMask(int32_t kind) {
    switch (kind) {
        case CLandscapeBase::BlockingKindBlocked: return CellBlocked;
        case CLandscapeBase::BlockingKindRemovable: return CellRemovable;
        case CLandscapeBase::BlockingKindFull: return CellFullyBlocked;
        default: return 0;
    }
}

// Highest owner value accepted, itself included: the tests use "greater than", so 0 to 8 pass and
// 9 is refused. Players are unsigned, so a negative number converted by a caller becomes huge and
// is refused too.
constexpr uint32_t kMaxOwnerPlayer = 8;

}  // namespace

// The system is created here, so the accessors and methods can dereference m_System without a null
// test. A derived class that replaces the pointer has to keep it non-null.
CLandscapeBase::CLandscapeBase() : m_System(std::make_unique<CSystem>()) {}

CLandscapeBase::~CLandscapeBase() = default;

void CLandscapeBase::ReadFromStream(Tw::IStateReader& reader) {
    reader.BeginSection(LandscapeBaseSectionTag(), LandscapeBaseSectionTag().Version);
    m_System->ReadFromStream(reader);
    reader.EndSection();
}

void CLandscapeBase::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) { SerializePathing(serializer); }

void CLandscapeBase::SerializePathing(Tw::ISerializer* serializer) {
    serializer->BeginOfBlock("Pathing", 1, 1, 0);
    m_System->Serialize(serializer);
    serializer->EndOfBlock();
}

// The outermost ring of cells is excluded. With a side of 10 the accepted columns and rows are 1
// to 8; a side below 3 has no inner cell at all.
bool CLandscapeBase::IsInnerGridCell(int32_t x, int32_t y) const {
    const int32_t side = GetGrid().GetSide();
    return x >= 1 && x <= side - 2 && y >= 1 && y <= side - 2;
}

// ---- tiling update control ----------------------------------------------------

void CLandscapeBase::SetPlayerSectorUpdatesEnabled(bool enabled) {
    // Unit sizes count from 1, not 0. A size without a tiling is skipped, and this class keeps no
    // copy of the setting to apply later.
    for (int32_t size = 1; size <= CSystem::kUnitSizeCount; ++size) {
        if (ITiling* tiling = GetTiling(size)) tiling->SetPlayerSectorsEnabled(enabled);
    }
}

bool CLandscapeBase::ArePlayerSectorUpdatesEnabled() const {
    // One tiling can answer for the others because SetPlayerSectorUpdatesEnabled gives every
    // existing tiling the same value. Switching a single tiling directly would break that.
    const ITiling* tiling = GetBaseTiling();
    return tiling != nullptr && tiling->ArePlayerSectorsEnabled();
}

void CLandscapeBase::SetTilingUpdatesEnabled(bool enabled) {
    for (int32_t size = 1; size <= CSystem::kUnitSizeCount; ++size) {
        if (ITiling* tiling = GetTiling(size)) tiling->SetUpdatesEnabled(enabled);
    }
}

void CLandscapeBase::FlushTilingUpdates() {
    if (m_System->AreTilingsPending()) return;
    // A first pass only checks: one missing tiling, or one without changes, ends the call before
    // any tiling is processed. The second pass can therefore use each pointer without a null test.
    for (int32_t size = 1; size <= CSystem::kUnitSizeCount; ++size) {
        const ITiling* tiling = GetTiling(size);
        if (tiling == nullptr || !tiling->HasPendingChanges()) return;
    }
    for (int32_t size = 1; size <= CSystem::kUnitSizeCount; ++size) GetTiling(size)->ProcessPendingChanges();
}

// ---- areas --------------------------------------------------------------------

void CLandscapeBase::SetInAreas(const C2DVector& position, CAreaList areas, float orientation, CGridManipulator& m) {
    const CGrid& grid = GetGrid();
    // The walk can yield squares beyond the map's edge, for example for an entity standing at the
    // border, so each one is tested before it is set.
    ForEachAreaSquare(position, areas, orientation, [&](int32_t x, int32_t y) {
        if (grid.IsInside(x, y)) m.Set(x, y);
    });
}

void CLandscapeBase::ClearInAreas(const C2DVector& position, CAreaList areas, float orientation,
                                  CGridManipulator& m) {
    // The flag collects the result of all squares, so at most one signal goes out per call, and
    // only after the last square has been cleared. A listener that reads the grid then sees the
    // finished state.
    bool marked = false;
    ForEachAreaSquare(position, areas, orientation, [&](int32_t x, int32_t y) {
        if (m.Clear(x, y)) marked = true;
    });
    if (!marked) return;
    C2DVector lower;
    C2DVector upper;
    GetAreasBounds(areas, lower, upper);
    // For each axis, takes the bound farther from the entity's origin. Bounds of (-300, -100) and
    // (100, 200) give (-300, 200), a radius of about 361. Turning does not change a length, so the
    // circle around the position covers the areas at any orientation.
    const C2DVector extent(std::fabs(lower.X) > std::fabs(upper.X) ? lower.X : upper.X,
                           std::fabs(lower.Y) > std::fabs(upper.Y) ? lower.Y : upper.Y);
    NotifyBlockingRemoved(position, extent.GetLength());
}

void CLandscapeBase::NotifyBlockingRemoved(const C2DVector& position, float radius) {
    Tw::EmitSignal2<const C2DVector&, float>(m_BlockingRemovedSignal, position, radius);
}

void CLandscapeBase::BlockAreas(const C2DVector& position, CAreaList areas, float orientation, int32_t kind) {
    const uint32_t mask = LandscapeBaseKindMask(kind);
    if (mask == 0) return;
    CGridManipulator m = m_System->MakeManipulator(mask);
    SetInAreas(position, areas, orientation, m);
}

void CLandscapeBase::UnblockAreas(const C2DVector& position, CAreaList areas, float orientation) {
    // One manipulator carries both masks, so the caller need not remember whether kind 1 or 2 was
    // used. Kind 3 marks are not in the mask and stay.
    CGridManipulator m = m_System->MakeManipulator(CellBlocked | CellRemovable);
    ClearInAreas(position, areas, orientation, m);
}

// Defines a set and clear pair that differs from the other pairs only in its mask. The clearing
// half goes through ClearInAreas, so a double mark raises the blocking-removed signal for these
// bits as well, not just for blocking ones.
#define TW_LANDSCAPE_AREA_MARKS(SetName, ClearName, Mask)                                                 \
    void CLandscapeBase::SetName(const C2DVector& position, CAreaList areas, float orientation) {          \
        CGridManipulator m = m_System->MakeManipulator(Mask);                                               \
        SetInAreas(position, areas, orientation, m);                                                        \
    }                                                                                                       \
    void CLandscapeBase::ClearName(const C2DVector& position, CAreaList areas, float orientation) {        \
        CGridManipulator m = m_System->MakeManipulator(Mask);                                               \
        ClearInAreas(position, areas, orientation, m);                                                      \
    }

TW_LANDSCAPE_AREA_MARKS(SetBuildBlockedAreas, ClearBuildBlockedAreas, CellBuildBlocked)
TW_LANDSCAPE_AREA_MARKS(SetBridgeAreas, ClearBridgeAreas, CellBridge)
TW_LANDSCAPE_AREA_MARKS(SetRepellingAreas, ClearRepellingAreas, CellRepelling)
TW_LANDSCAPE_AREA_MARKS(SetWallBit24Areas, ClearWallBit24Areas, CellAttributeA)
TW_LANDSCAPE_AREA_MARKS(SetWallBit25Areas, ClearWallBit25Areas, CellAttributeB)

#undef TW_LANDSCAPE_AREA_MARKS

void CLandscapeBase::SetOwnerInAreas(const C2DVector& position, CAreaList areas, float orientation,
                                     uint32_t player) {
    if (player > kMaxOwnerPlayer) return;
    // The owner manipulator takes the same route as the bit masks; SetInAreas does not need to
    // know that it writes a player instead of setting a bit.
    CGridManipulator m = m_System->MakeOwnerManipulator(player);
    SetInAreas(position, areas, orientation, m);
}

// ---- squares ------------------------------------------------------------------

void CLandscapeBase::BlockSquare(const C2DVector& position, int32_t n, int32_t kind) {
    const uint32_t mask = LandscapeBaseKindMask(kind);
    if (mask == 0) return;
    CGridManipulator m = m_System->MakeManipulator(mask);
    const CGrid& grid = GetGrid();
    // The footprint is centred on the position. Around x = 1000, n = 3 samples 900, 1000 and 1100,
    // while n = 4 samples 850, 950, 1050 and 1150. With n of 0 or less nothing is visited.
    ForEachFootprintSquare(position, n, [&](int32_t x, int32_t y) {
        if (grid.IsInside(x, y)) m.Set(x, y);
    });
}

void CLandscapeBase::UnblockSquare(const C2DVector& position, int32_t n) {
    CGridManipulator m = m_System->MakeManipulator(CellBlocked | CellRemovable);
    bool marked = false;
    ForEachFootprintSquare(position, n, [&](int32_t x, int32_t y) {
        if (m.Clear(x, y)) marked = true;
    });
    if (marked) {
        // The radius is half the diagonal of the footprint, which reaches its corners: n = 4 gives
        // a side of 400 and the length of (200, 200), about 283.
        const float side = static_cast<float>(n) * 100.0f;
        NotifyBlockingRemoved(position, (C2DVector(side, side) * 0.5f).GetLength());
    }
}

void CLandscapeBase::SetOwnerInSquare(const C2DVector& position, int32_t n, uint32_t player) {
    if (player > kMaxOwnerPlayer) return;
    CGridManipulator m = m_System->MakeOwnerManipulator(player);
    const CGrid& grid = GetGrid();
    ForEachFootprintSquare(position, n, [&](int32_t x, int32_t y) {
        if (grid.IsInside(x, y)) m.Set(x, y);
    });
}

void CLandscapeBase::SetKind3BlockingAt(int32_t column, int32_t row) {
    if (!IsInsideSquareGrid(column, row)) return;
    // Sets the bit through a manipulator made for this one call; UnblockAreas and UnblockSquare do
    // not clear it again.
    m_System->MakeManipulator(CellFullyBlocked).Set(column, row);
}

void CLandscapeBase::ClearAtAndNotify(int32_t column, int32_t row, CGridManipulator& manipulator) {
    // The manipulator comes from the caller, so one can serve many squares and its mask decides
    // what is cleared. Unlike the area calls, this one signals for every square that had a double
    // mark.
    if (manipulator.Clear(column, row)) NotifyBlockingRemoved(GridToWorldPos(CGridPosition(column, row)), 100.0f);
}

// ---- roads --------------------------------------------------------------------

void CLandscapeBase::MarkRoadArea(const SRoadArea& road) {
    // IsTrail selects the bit, so a road has to be unmarked with the same IsTrail value and the
    // same rectangle it was marked with; otherwise other bits or squares are touched.
    const uint32_t mask = road.IsTrail ? CellTrail : CellRoad;
    ForEachCellOfAreaWalk(road.Centre, road.CornerA, road.CornerB, road.Orientation,
                          [&](int32_t x, int32_t y) { m_System->MarkRoad(x, y, mask); });
}

void CLandscapeBase::UnmarkRoadArea(const SRoadArea& road) {
    const uint32_t mask = road.IsTrail ? CellTrail : CellRoad;
    ForEachCellOfAreaWalk(road.Centre, road.CornerA, road.CornerB, road.Orientation,
                          [&](int32_t x, int32_t y) { m_System->UnmarkRoad(x, y, mask); });
}

void CLandscapeBase::RemarkRoadsInRect(const SRoadArea& road) {
    // Without a host there is no source of neighbouring roads, so the marks stay as they are.
    if (m_Host == nullptr) return;
    // The world bounds of the turned rectangle.
    const C2DVector lo = C2DVector::ComponentMin(road.CornerA, road.CornerB);
    // The two given corners may come in any order. Sorting them by component first yields the true
    // low and high corner from which the other two are built.
    const C2DVector hi = C2DVector::ComponentMax(road.CornerA, road.CornerB);
    C2DVector lower(0, 0);
    C2DVector upper(0, 0);
    bool first = true;
    // All four corners are needed once the rectangle is turned. A square from (-100, -100) to
    // (100, 100) turned by 45 degrees has two opposite corners on one axis, and these alone would
    // give bounds of no width.
    for (const C2DVector& corner : {lo, C2DVector(lo.X, hi.Y), hi, C2DVector(hi.X, lo.Y)}) {
        const C2DVector world = corner.GetRotated(road.Orientation) + road.Centre;
        // The first corner replaces the zero start values. Otherwise the world origin would count
        // as a corner and stretch the bounds across the map.
        lower = first ? world : C2DVector::ComponentMin(lower, world);
        upper = first ? world : C2DVector::ComponentMax(upper, world);
        first = false;
    }
    // The roads are copied into a list, so the host's walk is over before any mark changes.
    std::vector<SRoadArea> roads;
    m_Host->ForEachRoadInRegions(lower, upper, [&](const SRoadArea& other) { roads.push_back(other); });
    // All roads are unmarked before any is marked again. In a single loop, unmarking a later road
    // could strip squares that an earlier one had just got back.
    for (const SRoadArea& other : roads) UnmarkRoadArea(other);
    for (const SRoadArea& other : roads) MarkRoadArea(other);
}

// ---- tests --------------------------------------------------------------------

bool CLandscapeBase::GetGridSquare(const C2DVector& position, int32_t& column, int32_t& row) const {
    const CGridPosition square = WorldToGridPos(position);
    // Column and row are written even when the result is false, so callers have to check the
    // result before using them as an index.
    column = square.X;
    row = square.Y;
    return IsInsideSquareGrid(column, row);
}

uint32_t CLandscapeBase::GetWordAt(const C2DVector& position, bool& inside) const {
    int32_t x = 0;
    int32_t y = 0;
    inside = GetGridSquare(position, x, y);
    // A word of 0 outside the grid looks just like an empty cell. The separate flag tells them
    // apart, and the tests below look at it before the bits.
    return inside ? GetGrid().GetCell(x, y) : 0;
}

bool CLandscapeBase::IsPositionBlocked(const C2DVector& position) const {
    bool inside = false;
    const uint32_t w = GetWordAt(position, inside);
    return !inside || IsBlockingCell(w, false);
}

bool CLandscapeBase::IsPositionBlockedForSize(const C2DVector& position, int32_t size) const {
    // Size 1 is decided from the bits of the word, larger sizes from the stored largest unit size:
    // where that is 2, a size of 3 is blocked and a size of 2 is not.
    if (size == 1) return IsPositionBlocked(position);
    int32_t x = 0;
    int32_t y = 0;
    if (!GetGridSquare(position, x, y)) return true;
    return GetMaxUnitSizeAt(x, y) < size;
}

bool CLandscapeBase::IsTooSmallForSize(int32_t column, int32_t row, int32_t size) const {
    // The grid test has to stay on the left, since GetMaxUnitSizeAt expects a square inside the
    // grid. Size 1 gets no special treatment here and is compared like the others.
    return !IsInsideSquareGrid(column, row) || GetMaxUnitSizeAt(column, row) < size;
}

bool CLandscapeBase::IsRepellingAt(const C2DVector& position) const {
    bool inside = false;
    const uint32_t w = GetWordAt(position, inside);
    return !inside || (w & CellRepelling) != 0;
}

bool CLandscapeBase::IsBuildBlockedAt(const C2DVector& position) const {
    bool inside = false;
    const uint32_t w = GetWordAt(position, inside);
    return !inside || (w & CellBuildBlocked) != 0;
}

bool CLandscapeBase::IsDeepWaterAt(const C2DVector& position) const {
    bool inside = false;
    const uint32_t w = GetWordAt(position, inside);
    // A bridge, ice or a block on the square cancels deep water, so one of these bits is enough
    // for false.
    return !inside || ((w & CellDeepWater) && !(w & (CellBlocked | CellBridge | CellFrozen)));
}

bool CLandscapeBase::IsPassableShallowWaterAt(const C2DVector& position) const {
    bool inside = false;
    const uint32_t w = GetWordAt(position, inside);
    if (!inside) return true;
    if (!(w & CellShallowWater) || (w & CellFrozen)) return false;
    // The order of the tests decides mixed words. Shallow water with a bridge and a block returns
    // true, since the bridge is tested before the blocking bits; with a bridge and ice it returns
    // false, since ice was ruled out above.
    if (w & CellBridge) return true;
    if (w & (CellBlocked | CellRemovable | CellFullyBlocked | CellDeepWater)) return false;
    // Shallow water is already certain here, so CellAttributeB alone decides. SetWallBit25Areas
    // sets that bit, so such a wall makes the square impassable for this test.
    return !((w & CellShallowWater) && (w & CellAttributeB));
}

bool CLandscapeBase::IsRepellingSquare(int32_t column, int32_t row) const {
    // Outside the grid the answer is false, the opposite of IsRepellingAt, so the two cannot be
    // swapped near the map's edge.
    return IsInsideSquareGrid(column, row) && (GetGrid().GetCell(column, row) & CellRepelling) != 0;
}

bool CLandscapeBase::HasRoadAt(int32_t column, int32_t row, bool countShared) const {
    if (!IsInsideSquareGrid(column, row)) return false;
    const uint32_t w = GetGrid().GetCell(column, row);
    // The shared bit does not say whether a road or a trail lies there: with countShared,
    // HasRoadAt and HasTrailAt both accept it.
    return (w & CellRoad) || (countShared && (w & CellSharedRoad));
}

bool CLandscapeBase::HasRoadAt(const C2DVector& position, bool countShared) const {
    const CGridPosition square = WorldToGridPos(position);
    return HasRoadAt(square.X, square.Y, countShared);
}

bool CLandscapeBase::HasTrailAt(int32_t column, int32_t row, bool countShared) const {
    if (!IsInsideSquareGrid(column, row)) return false;
    const uint32_t w = GetGrid().GetCell(column, row);
    return (w & CellTrail) || (countShared && (w & CellSharedRoad));
}

bool CLandscapeBase::HasTrailAt(const C2DVector& position, bool countShared) const {
    const CGridPosition square = WorldToGridPos(position);
    return HasTrailAt(square.X, square.Y, countShared);
}

bool CLandscapeBase::AreasHitMask(const C2DVector& position, CAreaList areas, float orientation,
                                  uint32_t mask) const {
    const CGrid& grid = GetGrid();
    for (const CBlockingRect& area : areas) {
        // Steps the holder's iterator directly instead of using ForEachAreaSquare, so the first
        // hit ends both loops. An empty list of areas gives false.
        CCellRunAreaHolder holder;
        holder.Acquire(position, area.Blocked1, area.Blocked2, orientation);
        for (; !holder.IsCellRunIteratorAtEnd(); holder.AdvanceCellRunIterator()) {
            const CGridPosition square = holder.GetCellRunIteratorPosition();
            if (CellHasMask(grid, square.X, square.Y, mask)) return true;
        }
    }
    return false;
}

void CLandscapeBase::GetAreasBounds(CAreaList areas, C2DVector& lower, C2DVector& upper) {
    lower = C2DVector(0, 0);
    upper = C2DVector(0, 0);
    // The flag makes the first corner the start value. For a single area from (100, 100) to (300,
    // 200) the lower bound is then (100, 100), not the zero vector. The corners stay in the
    // entity's frame, with no turn applied.
    bool first = true;
    for (const CBlockingRect& area : areas) {
        for (const C2DVector& corner : {area.Blocked1, area.Blocked2}) {
            lower = first ? corner : C2DVector::ComponentMin(lower, corner);
            upper = first ? corner : C2DVector::ComponentMax(upper, corner);
            first = false;
        }
    }
}

// ---- sectors ------------------------------------------------------------------

uint32_t CLandscapeBase::AskTilingAt(const C2DVector& position, int32_t size,
                                     uint32_t (ITiling::*query)(int32_t) const) const {
    const ITiling* tiling = GetTiling(size);
    int32_t x = 0;
    int32_t y = 0;
    if (tiling == nullptr || !GetGridSquare(position, x, y)) return 0;
    // The member pointer lets the tile and sector lookups share the tiling and grid checks above;
    // the cell index is formed only after both have passed.
    return (tiling->*query)(GetGrid().GetIndex(x, y));
}

uint32_t CLandscapeBase::GetTileAtForSize(const C2DVector& position, int32_t size) const {
    return AskTilingAt(position, size, &ITiling::GetTileAt);
}

uint32_t CLandscapeBase::GetSectorAtPositionForSize(const C2DVector& position, int32_t size) const {
    return AskTilingAt(position, size, &ITiling::GetSectorAt);
}

uint32_t CLandscapeBase::GetSectorAtCell(int32_t column, int32_t row, int32_t size) const {
    const ITiling* tiling = GetTiling(size);
    if (tiling == nullptr || !IsInsideSquareGrid(column, row)) return 0;
    return tiling->GetSectorAt(GetGrid().GetIndex(column, row));
}

uint32_t CLandscapeBase::GetPlayerSectorAtIndex(uint32_t player, uint32_t type, int32_t squareIndex,
                                                int32_t size) const {
    const ITiling* tiling = GetTiling(size);
    // The index may come straight from a caller, so it is tested against the cell count here,
    // although GetPlayerSectorAt has already checked its column and row.
    if (player > kMaxOwnerPlayer || tiling == nullptr || squareIndex < 0 || squareIndex >= GetGrid().GetCellCount()) {
        return 0;
    }
    return tiling->GetPlayerSectorAt(player, type, squareIndex);
}

uint32_t CLandscapeBase::GetPlayerSectorAt(uint32_t player, uint32_t type, int32_t column, int32_t row,
                                           int32_t size) const {
    if (!IsInsideSquareGrid(column, row)) return 0;
    return GetPlayerSectorAtIndex(player, type, GetGrid().GetIndex(column, row), size);
}

uint32_t CLandscapeBase::GetSectorID(uint32_t player, uint32_t type, const C2DVector& position, int32_t size) const {
    int32_t x = 0;
    int32_t y = 0;
    if (!GetGridSquare(position, x, y)) return 0;
    return GetPlayerSectorAt(player, type, x, y, size);
}

uint32_t CLandscapeBase::GetPlayerSector(uint32_t player, uint32_t type, uint32_t sector, int32_t size) const {
    const ITiling* tiling = GetTiling(size);
    if (player > kMaxOwnerPlayer || tiling == nullptr) return 0;
    return tiling->GetPlayerSector(player, type, sector);
}

bool CLandscapeBase::ArePositionsConnected(uint32_t player, uint32_t type, const C2DVector& from, const C2DVector& to,
                                           int32_t size) const {
    int32_t fx = 0;
    int32_t fy = 0;
    int32_t tx = 0;
    int32_t ty = 0;
    if (!GetGridSquare(from, fx, fy) || !GetGridSquare(to, tx, ty)) return false;
    const uint32_t a = GetPlayerSectorAt(player, type, fx, fy, size);
    const uint32_t b = GetPlayerSectorAt(player, type, tx, ty, size);
    // Zero means that no sector was found, for example for a refused player or a missing tiling.
    // Two zeros are equal but must not count as connected.
    return a != 0 && a == b;
}

bool CLandscapeBase::AreTilesLinked(uint32_t tileA, uint32_t tileB, int32_t size) const {
    const ITiling* tiling = GetTiling(size);
    return tiling != nullptr && tiling->AreTilesLinked(tileA, tileB);
}

// ---- one-use cell areas ---------------------------------------------------------

void CLandscapeBase::MakeRectangleCellArea(CCellRunAreaHolder& out, const C2DVector& position,
                                           const C2DVector& cornerA, const C2DVector& cornerB, float orientation) {
    // The origin is the square found by truncating, not the nearest one that WorldToGridPos gives.
    // The corners below are measured from this same square, so both have to change together.
    const CGridPosition origin(WorldToGridTruncated(position.X), WorldToGridTruncated(position.Y));
    const C2DVector originWorld = GridToWorldPos(origin);
    const C2DVector lo = C2DVector::ComponentMin(cornerA, cornerB);
    const C2DVector hi = C2DVector::ComponentMax(cornerA, cornerB);
    // The corners go round the rectangle, so neighbours in the array share an edge. Sorting into
    // lo and hi first keeps this order the same whichever way cornerA and cornerB were given.
    C2DVector corners[4] = {lo, C2DVector(hi.X, lo.Y), hi, C2DVector(lo.X, hi.Y)};
    // Turning comes before moving, because the orientation applies around the entity's own origin.
    // Subtracting the origin's world position keeps the part of the position that lies within its
    // square, so the shape still follows the exact placement.
    for (C2DVector& corner : corners) corner = corner.GetRotated(orientation) + position - originWorld;
    out.Acquire(origin, CRectangleAreaDefinitionCache::BuildFromCornerSquares(corners));
}

}  // namespace EGL
