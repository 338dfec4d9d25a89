#pragma once
// EGL::CLandscape: the game logic's landscape.  It owns the terrain grids
// (hi-res heights with node flags, low-res terrain and water, vertex
// colours, water flow), derives the terrain's and the water's marks in the
// blocking grid of its base, answers the logic's questions about positions
// (world size, heights, water, fertility) and levels and locks the terrain
// under buildings.
//
// Supported maps are square with 1 to 1025 nodes per side (the editor makes
// sizes of 32k + 1); the blocking grid covers the nodes that fit into whole
// blocks of 16 (its side is (SizeX + 2) rounded down to a multiple of 16);
// squares beyond it count as outside.

#include <cstdint>
#include <memory>

#include "EGameLogic/Landscape/LandscapeBase.h"
#include "EGameLogic/Landscape/TerrainHiRes.h"
#include "EGameLogic/Landscape/TerrainLowRes.h"
#include "EGameLogic/Landscape/TerrainVertexColors.h"
#include "EGameLogic/Landscape/TerrainWaterFlow.h"
#include "EGameLogic/Landscape/WaterFlowCalculator.h"

namespace Tw {
class IStream;
}
namespace EPath {
class IGridPositionPredicate;
}

namespace EGL {

struct CTerrainTypeProps;
class CLogicProperties;
class CTerrainFlattening;

class CLandscape : public CLandscapeBase, private ITerrainRegionListener {
public:
    static constexpr int32_t kMaxMapSize = 1025;
    // The access categories whose entities re-apply their blocking.
    static constexpr uint32_t kBlockingEntitiesMask = 0xBFFFE;
    // The blocking grid bits a terrain rebuild clears (every blocking kind,
    // the owner byte and 0x2000000).
    static constexpr uint32_t kRebuildClearMask = 0x20FFFFF;

    // Throws CException unless the grids have a supported map size: square,
    // 1 .. 1025 nodes, a low-res grid of hi-res / 4 + 1 nodes.
    static void CheckTerrainSizes(const CTerrainHiResDisplay& hiRes, const CTerrainLowResDisplay& lowRes);

    // Empty (before a map or a save is read); process-wide size (0, 0).
    explicit CLandscape(ILandscapeHost* host);
    // A new map of x by y nodes (every node 2000 high, low-res terrain type
    // 1, water type 1 at 1500).  Unsupported sizes throw CException.
    CLandscape(ILandscapeHost* host, int32_t sizeX, int32_t sizeY);
    ~CLandscape() override;

    // Takes the grids read from a map's terrain data; replaces the vertex
    // colours, the water flow and the pathfinding grids.  Unsupported sizes
    // throw CException and leave the landscape as it was.
    void SetTerrain(std::unique_ptr<CTerrainHiRes> hiRes, std::unique_ptr<CTerrainLowRes> lowRes);

    // The saved game's "GlobalLandscape.bin": binary block "Landscape"
    // (version 2).  Loading checks every size read against the others
    // (terrain against the map limits, the pathing against the terrain).
    void Load(Tw::IStream& stream);
    void Save(Tw::IStream& stream);
    // The base part, "WaterFrozen", the blocks "TerrainHiRes" and
    // "TerrainLowRes", then "ShallowWaterFlooded" (version 2 on, or XML).
    void Serialize(Tw::ISerializer* serializer, uint32_t version);
    uint32_t GetSerializationVersion() const { return 2; }
    // Section "GLELandscape": the base's section, WaterFrozen and the two
    // grids' sections.
    void ReadFromStream(Tw::IStateReader& reader) override;

    // --- the grids -------------------------------------------------------------
    CTerrainHiRes* GetTerrainHiRes() { return m_HiRes.get(); }
    const CTerrainHiRes* GetTerrainHiRes() const { return m_HiRes.get(); }
    CTerrainLowRes* GetTerrainLowRes() { return m_LowRes.get(); }
    const CTerrainLowRes* GetTerrainLowRes() const { return m_LowRes.get(); }
    CTerrainVertexColors* GetVertexColors() { return m_VertexColors.get(); }
    CTerrainWaterFlow* GetWaterFlow() { return m_WaterFlow.get(); }
    // The arrows of the water-vector tool over the flow grid; made anew with
    // the flow grid (a new map, a map's terrain, a loaded game).
    CWaterFlowCalculator* GetWaterFlowCalculator() { return m_WaterFlowCalculator.get(); }
    // Null outside the flow grid.
    CTerrainWaterFlow::SFlow* GetWaterFlowAt(int32_t x, int32_t y);
    int32_t GetSizeX() const { return m_HiRes ? m_HiRes->GetSizeX() : 0; }
    int32_t GetSizeY() const { return m_HiRes ? m_HiRes->GetSizeY() : 0; }

    // --- positions -------------------------------------------------------------
    // ((SizeX - 1) * 100, (SizeY - 1) * 100).
    C2DVector GetWorldSize() const;
    bool IsPositionInWorld(const C2DVector& position) const;
    // Each axis raised to margin, then lowered to size - margin.
    C2DVector ClampToWorld(const C2DVector& position, float margin) const;
    bool AreCornersInWorld(const C2DVector& position, const C2DVector& a, const C2DVector& b, float orientation) const;
    bool AreAreasInWorld(const C2DVector& position, CAreaList areas, float orientation) const;
    // a (floor) and b (ceiling) fall into the same square.
    static bool AreCornersInSameCell(const C2DVector& a, const C2DVector& b);
    bool IsHiResCellInside(int32_t x, int32_t y) const { return m_HiRes && m_HiRes->IsCellInside(x, y); }

    // --- heights ---------------------------------------------------------------
    // The node height, -1 outside.
    int32_t GetHiResHeightAtCell(const CGridPosition& cell) const;
    int32_t GetHiResHeightAt(const C2DVector& position) const;
    // Bridge squares give the low-res bridge height, water squares the water
    // height, others the node height; -1 outside.
    int32_t GetHeightAtCell(const CGridPosition& cell) const;
    int32_t GetHeightAtPosition(const C2DVector& position) const;
    // (lowest, highest) of the area's squares inside the hi-res grid, each
    // tracked on its own; (-1, -1) when none is inside.
    void GetMinMaxHeightInArea(int32_t& lowest, int32_t& highest, const C2DVector& position, const C2DVector& a,
                               const C2DVector& b, float orientation) const;
    // The integer mean, -1 when no square is inside.
    int32_t GetAverageHeightInArea(const C2DVector& position, const C2DVector& a, const C2DVector& b,
                                   float orientation) const;

    // --- water and soil --------------------------------------------------------
    bool IsWaterOrBridgeAt(const CGridPosition& cell) const;
    bool IsBridgeAt(const CGridPosition& cell) const;
    bool IsWaterAt(const CGridPosition& cell) const;
    bool IsAnyWaterInArea(const C2DVector& position, const C2DVector& a, const C2DVector& b, float orientation) const;
    bool IsWaterFrozenAt(const C2DVector& position) const;
    // 2 fertile, 1 semi-fertile, 0 barren or outside.
    int32_t GetFertilityAtCell(const CGridPosition& cell) const;
    int32_t GetFertilityAt(const C2DVector& position) const;
    // 2 when the area has more fertile than barren squares, else 0.
    int32_t GetAreaFertility(const C2DVector& position, const C2DVector& a, const C2DVector& b,
                             float orientation) const;

    // --- searches and placement -------------------------------------------------
    // The nearest square within 50 rings whose largest unit size fits and
    // that no other moving entity stands strictly within the radius of;
    // the square * 100, or the position when none is found.
    C2DVector FindFreePositionWithSize(const C2DVector& position, uint32_t ignoredEntity, int32_t unitSize,
                                       float radius) const;
    // The ring searches over the blocking grid (square results are the
    // square * 100).  With the first ring 0 or 1 the start square is tried
    // first.  Found: true with out set; else false, out unchanged.
    bool FindNearestPositionWithPredicate(const C2DVector& position, float radius,
                                          EPath::IGridPositionPredicate& predicate, C2DVector& out) const;
    // Rings max(round(min / 100), 1) .. max(round(max / 100), 1), each with
    // its rounding mode; out = position when nothing is found.
    void FindNearestUnblockedPosition(C2DVector& out, const C2DVector& position, float maxRadius,
                                      int32_t maxRounding, float minRadius, int32_t minRounding) const;
    // Squares between the radii of the torus centre that the predicate
    // accepts; out = position when nothing is found.
    void FindPositionInTorus(C2DVector& out, const C2DVector& position, const C2DVector& torusCentre,
                             EPath::IGridPositionPredicate* predicate, float outerRadius, float innerRadius) const;
    void FindUnblockedPositionForSizeInTorus(C2DVector& out, const C2DVector& position, const C2DVector& torusCentre,
                                             int32_t unitSize, float outerRadius, float innerRadius) const;
    // A square whose block of half size ceil(blockSize / 100) is inside,
    // unblocked and not repelling; out = (0, 0) when none.
    void FindNonRepellingSquareNear(C2DVector& out, const C2DVector& position, float blockSize, float radius) const;
    // Within 50 rings: unblocked and no moving entity heading (or, with the
    // flag, standing) nearer than the radius; out = position when none, or
    // when the start square itself qualifies.
    void FindFreePositionNear(C2DVector& out, const C2DVector& position, uint32_t entityToIgnore, float radius) const;
    void FindFreePositionNearEx(C2DVector& out, bool checkCurrentPositions, const C2DVector& position,
                                uint32_t entityToIgnore, float radius) const;
    // As FindFreePositionNear, and not repelling.
    void FindNonRepellingPositionNear(C2DVector& out, const C2DVector& position, uint32_t entityToIgnore,
                                      float radius) const;
    // The first of (x, y), (x, y + 1), (x + 1, y + 1), (x + 1, y) inside the
    // grid that the predicate accepts, (x, y) the position's square rounded
    // down; false with -1, -1 when none.
    bool FindCornerSquare(const C2DVector& position, EPath::IGridPositionPredicate& predicate, int32_t& outColumn,
                          int32_t& outRow) const;
    bool FindUnblockedCornerSquare(const C2DVector& position, int32_t unitSize, int32_t& outColumn,
                                   int32_t& outRow) const;
    // No moving entity of the categories 1 to 3 but the one ignored heads
    // (or, with the flag, stands) nearer than the radius to the square.
    bool IsSquareFreeOfMovingEntities(int32_t column, int32_t row, uint32_t entityToIgnore, float radius,
                                      bool checkCurrentPositions) const;

    bool CanPlaceEntityType(uint32_t entityType, const C2DVector& position, float orientation,
                            uint32_t blockingMask) const;

    // --- changes ---------------------------------------------------------------
    // Sets the height on the area's squares inside the hi-res grid (fixed
    // nodes keep theirs), then promotes locked squares around the area again.
    int32_t SetHeightInArea(const C2DVector& position, const C2DVector& a, const C2DVector& b, float orientation,
                            int32_t height);
    void FlattenArea(const C2DVector& position, const C2DVector& a, const C2DVector& b, float orientation);
    void LockHeightInAreas(const C2DVector& position, CAreaList areas, float orientation);
    void UnlockHeightInAreas(const C2DVector& position, CAreaList areas, float orientation);
    void LockHeightInSquare(int32_t n, const C2DVector& position);
    void UnlockHeightInSquare(int32_t n, const C2DVector& position);
    // Clears the height lock of every node of [x0, x1) x [y0, y1) whose
    // square is not build-blocked.
    void ClearStaleHeightLocks(int32_t x0, int32_t y0, int32_t x1, int32_t y1);

    // The levelling of a building's ground (CTerrainFlattening): the terrain
    // read into the record, the platform height chosen from it, the changed
    // heights written back.
    bool GatherFlattening(CTerrainFlattening& flattening, bool mayRemoveEntities) const;
    void ApplyFlattening(const CTerrainFlattening& flattening);
    int32_t ChooseBuildingHeight(const C2DVector& position, const CTerrainFlattening& flattening) const;
    const CLogicProperties& GetLogicPropertiesOrDefaults() const;

    bool IsWaterFrozen() const { return m_WaterFrozen; }
    bool IsShallowWaterFlooded() const { return m_ShallowWaterFlooded; }
    void SetWaterFrozen(bool frozen);
    void SetShallowWaterFlooded(bool flooded);

    // Sets the terrain's and the water's bits on [x0, x1) x [y0, y1) (only
    // sets, never clears).
    void RecomputeTerrainBlocking(int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool withNodeFlags);
    // Begins an update with clearing, then the terrain over (0, 0, SizeX - 1,
    // SizeY - 1); the caller finishes the update.
    void RecomputeAllTerrainBlocking();
    // The editor's rebuild after a tool changed the terrain.
    void RebuildAll();
    void UpdateAroundPosition(const C2DVector& position, float entityMargin, float radius);
    void RebuildBlockingInRect(const CGridPosition& a, const CGridPosition& b);

private:
    void OnTerrainRegionChanged(int32_t regionX, int32_t regionY) override;
    void OnLowResChanged(const CTerrainCursorLowRes& cell, bool blocked);
    void ConnectGrids();
    void DisconnectGrids();
    void CreateDerivedGrids();
    // After a read: every size checked against the others (terrain against
    // the map limits, the pathing against the terrain), then the grids
    // connected and the derived grids made.
    void FinishRead();
    void ApplyMapSize();
    const CTerrainTypeProps& GetTerrainTypeProps(uint32_t type) const;
    bool DoesWaterTypeFreeze(uint32_t type) const;
    float GetWaterDepthBlockingThreshold() const;
    // Visits the squares of the area walk inside the hi-res grid.
    template <class F>
    void ForEachHiResAreaSquare(const C2DVector& position, const C2DVector& a, const C2DVector& b,
                                float orientation, F&& visit) const;
    // The same a run at a time, clipped to the hi-res grid: visit(y, x0, x1)
    // for the squares x0 .. x1 (both included).
    template <class F>
    void ForEachHiResAreaRun(const C2DVector& position, const C2DVector& a, const C2DVector& b, float orientation,
                             F&& visit) const;
    void SetHeightLockInAreas(const C2DVector& position, CAreaList areas, float orientation, bool locked);
    void SetHeightLockInSquare(int32_t n, const C2DVector& position, bool locked);
    void SetNodeFlag(int32_t x, int32_t y, uint8_t flag, bool set);
    // The rectangle clipped to the hi-res grid and the blocking grid.
    bool ClipToGrids(int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1) const;

    std::unique_ptr<CTerrainHiRes> m_HiRes;
    std::unique_ptr<CTerrainLowRes> m_LowRes;
    std::unique_ptr<CTerrainVertexColors> m_VertexColors;
    bool m_WaterFrozen = false;
    bool m_ShallowWaterFlooded = false;
    bool m_UpdateInProgress = false;
    std::unique_ptr<CTerrainWaterFlow> m_WaterFlow;
    std::unique_ptr<CWaterFlowCalculator> m_WaterFlowCalculator;
};

}  // namespace EGL
