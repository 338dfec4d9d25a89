#pragma once
// EGL::CLandscapeBase: the landscape's part that owns the pathfinding system
// of the map and through which the logic writes and reads the blocking
// grid: entity, wall, bridge, road, repelling and territory marks, the tests
// of one square, the sector lookups of the tilings, and the signal that a
// removal met a square marked twice.
//
// A square is inside the grid when its column and row, taken unsigned, are
// below the grid's side.  Areas are pairs of corners in an entity's frame;
// an area placed at a position with an orientation covers the squares of
// the landscape's area walk over its turned rectangle (CCellRunAreaHolder).

#include <cstdint>
#include <memory>
#include <span>
#include <utility>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Landscape/CoordConverter.h"
#include "EGameLogic/Props/BlockingRect.h"
#include "Pathfinding/System/System.h"
#include "TwLib/Events/Signal.h"

namespace Tw {
class ISerializer;
class IStateReader;
}  // namespace Tw

namespace EGL {

class CCellRunAreaHolder;
class ILandscapeHost;
struct SRoadArea;

using CAreaList = std::span<const CBlockingRect>;

class CLandscapeBase : public CCoordConverter {
public:
    using CBlockingRemovedSignal = Tw::TSignal2<const C2DVector&, float>;

    // Blocking kinds of BlockAreas and BlockSquare.
    enum EBlockingKind : int32_t {
        BlockingKindBlocked = 1,    // 0x100
        BlockingKindRemovable = 2,  // 0x800
        BlockingKindFull = 3,       // 0x10000
    };

    CLandscapeBase();
    virtual ~CLandscapeBase();
    CLandscapeBase(const CLandscapeBase&) = delete;
    CLandscapeBase& operator=(const CLandscapeBase&) = delete;

    // Section "LandscapeBase" holding the pathfinding system's sections.
    virtual void ReadFromStream(Tw::IStateReader& reader);
    // The block "Pathing" around the system's blocks.
    void Serialize(Tw::ISerializer* serializer, uint32_t version);
    uint32_t GetSerializationVersion() const { return 1; }
    void SerializePathing(Tw::ISerializer* serializer);

    void SetHost(ILandscapeHost* host) { m_Host = host; }
    ILandscapeHost* GetHost() const { return m_Host; }
    CBlockingRemovedSignal& GetBlockingRemovedSignal() { return m_BlockingRemovedSignal; }

    // --- the pathfinding data ------------------------------------------------
    EPath::CSystem& GetPathfindingSystem() { return *m_System; }
    const EPath::CSystem& GetPathfindingSystem() const { return *m_System; }
    // Reading the grids builds no tilings (see EPath::CSystem).
    const EPath::CGrid& GetGrid() const { return std::as_const(*m_System).GetGrid(); }
    const EPath::CSquareGrid& GetRoadSquares() const { return std::as_const(*m_System).GetRoadSquares(); }
    const EPath::CGridMaxUnitSizes& GetMaxUnitSizes() const { return std::as_const(*m_System).GetMaxUnitSizes(); }
    EPath::ITiling* GetTiling(int32_t unitSize) const { return m_System->GetTiling(unitSize); }
    EPath::ITiling* GetBaseTiling() const { return m_System->GetTiling(1); }
    bool IsInsideSquareGrid(int32_t x, int32_t y) const { return GetGrid().IsInside(x, y); }
    // 1 <= x, y <= side - 2.
    bool IsInnerGridCell(int32_t x, int32_t y) const;
    // Callers pass squares inside the grid.
    uint8_t GetMaxUnitSizeAt(int32_t column, int32_t row) const { return GetMaxUnitSizes().Get(column, row); }
    // A batch of changes: BeginPathfindingUpdate (with clear: every word
    // zeroed, the border ring blocked) ... FinishPathfindingUpdate (largest
    // unit sizes and tilings rebuilt).
    void BeginPathfindingUpdate(bool clear) { m_System->BeginUpdate(clear); }
    void FinishPathfindingUpdate() { m_System->EndUpdate(); }

    // --- tiling update control -----------------------------------------------
    void SetPlayerSectorUpdatesEnabled(bool enabled);
    // The unit-size-1 tiling's answer; false without tilings.
    bool ArePlayerSectorUpdatesEnabled() const;
    void SetTilingUpdatesEnabled(bool enabled);
    // When all four tilings have pending changes, each processes them
    // (tilings not built yet have none).
    void FlushTilingUpdates();

    // --- marking areas ---------------------------------------------------------
    // Kind 1, 2 or 3 (0x100, 0x800, 0x10000); other kinds do nothing.
    void BlockAreas(const C2DVector& position, CAreaList areas, float orientation, int32_t kind);
    // Clears 0x100 and 0x800; a square marked twice raises the signal.
    void UnblockAreas(const C2DVector& position, CAreaList areas, float orientation);
    void SetBuildBlockedAreas(const C2DVector& position, CAreaList areas, float orientation);
    void ClearBuildBlockedAreas(const C2DVector& position, CAreaList areas, float orientation);
    void SetBridgeAreas(const C2DVector& position, CAreaList areas, float orientation);
    void ClearBridgeAreas(const C2DVector& position, CAreaList areas, float orientation);
    void SetRepellingAreas(const C2DVector& position, CAreaList areas, float orientation);
    void ClearRepellingAreas(const C2DVector& position, CAreaList areas, float orientation);
    void SetWallBit24Areas(const C2DVector& position, CAreaList areas, float orientation);
    void ClearWallBit24Areas(const C2DVector& position, CAreaList areas, float orientation);
    void SetWallBit25Areas(const C2DVector& position, CAreaList areas, float orientation);
    void ClearWallBit25Areas(const C2DVector& position, CAreaList areas, float orientation);
    // The owner byte becomes the player (0 to 8; 0 clears; above 8 nothing).
    void SetOwnerInAreas(const C2DVector& position, CAreaList areas, float orientation, uint32_t player);

    // --- marking squares -------------------------------------------------------
    // The n x n squares around a position (ForEachFootprintSquare).
    void BlockSquare(const C2DVector& position, int32_t n, int32_t kind);
    // Clears 0x100 and 0x800; a double mark raises the signal with the
    // position and the length of (n * 100, n * 100) * 0.5.
    void UnblockSquare(const C2DVector& position, int32_t n);
    void SetOwnerInSquare(const C2DVector& position, int32_t n, uint32_t player);
    // 0x10000 on one square inside the grid.
    void SetKind3BlockingAt(int32_t column, int32_t row);
    // Clears the manipulator's mask on one square; a double mark raises the
    // signal at the square's position with radius 100.
    void ClearAtAndNotify(int32_t column, int32_t row, EPath::CGridManipulator& manipulator);

    // --- road marks ------------------------------------------------------------
    void MarkRoadArea(const SRoadArea& road);
    void UnmarkRoadArea(const SRoadArea& road);
    // Unmarks and marks again every road of the road regions the road's
    // rectangle touches, so that squares it shared get their bits back.
    void RemarkRoadsInRect(const SRoadArea& road);

    // --- tests of one square or position ---------------------------------------
    // The blocking test (soft blocks count); outside: true.
    bool IsPositionBlocked(const C2DVector& position) const;
    // Size 1 as IsPositionBlocked, else the largest unit size below size;
    // outside: true.
    bool IsPositionBlockedForSize(const C2DVector& position, int32_t size) const;
    bool IsTooSmallForSize(int32_t column, int32_t row, int32_t size) const;
    bool IsRepellingAt(const C2DVector& position) const;
    bool IsBuildBlockedAt(const C2DVector& position) const;
    // 0x2000 and none of 0x100, 0x200, 0x4000; outside: true.
    bool IsDeepWaterAt(const C2DVector& position) const;
    // 0x800000 without 0x4000 on a passable square; outside: true.
    bool IsPassableShallowWaterAt(const C2DVector& position) const;
    // Outside: false.
    bool IsRepellingSquare(int32_t column, int32_t row) const;
    bool HasRoadAt(int32_t column, int32_t row, bool countShared) const;
    bool HasRoadAt(const C2DVector& position, bool countShared) const;
    bool HasTrailAt(int32_t column, int32_t row, bool countShared) const;
    bool HasTrailAt(const C2DVector& position, bool countShared) const;
    // True as soon as a square of an area lies outside the grid or carries a
    // bit of the mask (areas in order, stopping at the first hit).
    bool AreasHitMask(const C2DVector& position, CAreaList areas, float orientation, uint32_t mask) const;
    // Component-wise minimum and maximum over both corners of every area;
    // zero vectors for none.
    static void GetAreasBounds(CAreaList areas, C2DVector& lower, C2DVector& upper);

    // --- sectors of the tilings (0 without grid or tiling) ---------------------
    uint32_t GetTileAt(const C2DVector& position) const { return GetTileAtForSize(position, 1); }
    uint32_t GetTileAtForSize(const C2DVector& position, int32_t size) const;
    uint32_t GetSectorAtPosition(const C2DVector& position) const { return GetSectorAtPositionForSize(position, 1); }
    uint32_t GetSectorAtPositionForSize(const C2DVector& position, int32_t size) const;
    uint32_t GetSectorAtCell(int32_t column, int32_t row, int32_t size) const;
    // 0 when player > 8 or size outside 1..4.
    uint32_t GetPlayerSectorAtIndex(uint32_t player, uint32_t type, int32_t squareIndex, int32_t size) const;
    uint32_t GetPlayerSectorAt(uint32_t player, uint32_t type, int32_t column, int32_t row, int32_t size) const;
    uint32_t GetSectorID(uint32_t player, uint32_t type, const C2DVector& position, int32_t size) const;
    uint32_t GetPlayerSector(uint32_t player, uint32_t type, uint32_t sector, int32_t size) const;
    bool ArePositionsConnected(uint32_t player, uint32_t type, const C2DVector& from, const C2DVector& to,
                               int32_t size) const;
    bool AreTilesLinked(uint32_t tileA, uint32_t tileB, int32_t size) const;

    // A cell-run area for a turned rectangle built for one use: the corners
    // turned, moved by the position, taken relative to the position's square
    // (truncated) and converted to squares; the area's origin is that square.
    static void MakeRectangleCellArea(CCellRunAreaHolder& out, const C2DVector& position, const C2DVector& cornerA,
                                      const C2DVector& cornerB, float orientation);

    // The squares of the n x n footprint around a position: the first at the
    // position minus (c, c), c = (n / 2) * 100 for odd n and (n / 2 - 1) * 100
    // + 50 for even n, the others at steps of 100 along x, then the next row;
    // each turned into its nearest square.  n is held within 0 .. 2050.
    template <class F>
    static void ForEachFootprintSquare(const C2DVector& position, int32_t n, F&& visit);
    // The squares of the landscape's area walk over each area in order.
    template <class F>
    static void ForEachAreaSquare(const C2DVector& position, CAreaList areas, float orientation, F&& visit);

protected:
    // Sets the mask on every area square inside the grid.
    void SetInAreas(const C2DVector& position, CAreaList areas, float orientation, EPath::CGridManipulator& m);
    // Clears, and raises the signal when a double mark was met.
    void ClearInAreas(const C2DVector& position, CAreaList areas, float orientation, EPath::CGridManipulator& m);
    void NotifyBlockingRemoved(const C2DVector& position, float radius);
    // The square of a world position inside the grid, or false.
    bool GetGridSquare(const C2DVector& position, int32_t& column, int32_t& row) const;
    uint32_t GetWordAt(const C2DVector& position, bool& inside) const;
    // A square index query of the tiling of the size at a position; 0 without
    // tiling or outside the grid.
    uint32_t AskTilingAt(const C2DVector& position, int32_t size,
                         uint32_t (EPath::ITiling::*query)(int32_t) const) const;

    std::unique_ptr<EPath::CSystem> m_System;

private:
    CBlockingRemovedSignal m_BlockingRemovedSignal;
    ILandscapeHost* m_Host = nullptr;
};

template <class F>
void CLandscapeBase::ForEachFootprintSquare(const C2DVector& position, int32_t n, F&& visit) {
    if (n <= 0) return;
    if (n > 2050) n = 2050;
    const float c = (n % 2 != 0) ? static_cast<float>(n / 2) * 100.0f : static_cast<float>(n / 2 - 1) * 100.0f + 50.0f;
    for (int32_t j = 0; j < n; ++j) {
        for (int32_t i = 0; i < n; ++i) {
            const C2DVector point(position.X - c + static_cast<float>(i) * 100.0f,
                                  position.Y - c + static_cast<float>(j) * 100.0f);
            const CGridPosition square = WorldToGridPos(point);
            visit(square.X, square.Y);
        }
    }
}

}  // namespace EGL

#include "EGameLogic/Areas/CellRunAreaHolder.h"

namespace EGL {

template <class F>
void CLandscapeBase::ForEachAreaSquare(const C2DVector& position, CAreaList areas, float orientation, F&& visit) {
    for (const CBlockingRect& area : areas) {
        ForEachCellOfAreaWalk(position, area.Blocked1, area.Blocked2, orientation, visit);
    }
}

}  // namespace EGL
