#pragma once
// EGL::CBehaviorDefaultMovement: the path-following movement of walking
// civil units and animals.  It plans on two levels: a coarse path over the
// tiles of the pathfinding system gives coarse waypoints from the unit's
// area to its target; a fine path over squares from the unit to a nearby
// coarse waypoint gives the fine waypoints it walks, straightened,
// smoothed and given spline-shaped ends.  A new fine path is computed well
// before the unit reaches the end of the last one.

#include <cstdint>
#include <memory>
#include <vector>

#include "EGameLogic/Movement/MovementBehavior.h"
#include "Pathfinding/Search/TileSearch.h"

namespace EGL {

class CBehaviorDefaultMovementProps;
class CLandscapeBase;
class CPath;
class CPathStraightener;

class CBehaviorDefaultMovement : public CMovementBehavior {
public:
    static constexpr uint32_t kClassId = 0x3B4EFD17u;
    // Fine-path computations in a row without success before the unit is
    // deleted.
    static constexpr int32_t kMaxFailedFinePaths = 20;
    // Fine waypoints closer than this on both axes to the last one kept are
    // dropped.
    static constexpr float kMinWaypointSpacing = 75.0f;

    CBehaviorDefaultMovement();
    ~CBehaviorDefaultMovement() override;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void InitFromProperties(CBehaviorProps* props) override;
    void InitAfterLoad(CBehaviorProps* props) override;

    void GetDebugCoarseWaypoints(std::vector<C2DVector>& out) const override;
    void GetDebugFineWaypoints(std::vector<C2DVector>& out) const override { out = FineWPs; }
    void GetDebugMarkedWaypoints(std::vector<C2DVector>& out) const override { out = m_DebugPath; }

    // The turn radius of the path object.
    void SetPathParameter(uint32_t value) override;
    float GetDistancePerTurn() const override { return GetCurrentSpeed() * 0.1f; }
    C2DVector GetNextWaypoint() override;
    bool TurnTowards(float radians) override;

    // Options of the straightener before it runs (nothing here).
    virtual void ConfigureStraightener(CPathStraightener& /*straightener*/) {}
    virtual std::unique_ptr<CPath> CreatePath();

    void ClearFinePath();
    void ClearCoarsePath();
    void ClearPaths();

    // The process-wide switch that lets the fine search prefer the tiles of
    // the coarse waypoints it skipped (on at start).
    static void SetPrunedCoarseWaypointFavoring(bool enabled);
    static bool IsPrunedCoarseWaypointFavoring();

    // The cost of the coarse search's steps from tile to tile (null: the
    // default cost).  Not saved: the behaviour that steers the unit installs
    // it when it is bound, after a load too; the context must live as long.
    void SetTileCost(EPath::TileCostFunction cost, void* context) {
        m_TileCost = cost;
        m_TileCostContext = context;
    }
    EPath::TileCostFunction GetTileCost() const { return m_TileCost; }

    CPath* GetPath() const { return m_Path.get(); }
    bool GetStraighten() const { return m_Straighten; }
    void SetStraighten(bool straighten) { m_Straighten = straighten; }

    std::vector<C2DVector> FineWPs;
    std::vector<C2DVector> CoarseWPs;
    int32_t StartSplineEndIndex = -1;
    int32_t EndSplineStartIndex = -1;
    int32_t FineWayPointIndex = -1;
    int32_t CoarseWaypointIndex = -1;
    int32_t WaypointsBeforeNewFinePath = 12;
    bool SmoothPath = true;
    bool SplinePathEnds = true;
    bool RememberedTargetOrientation = false;
    float SplineControlDistance = 200.0f;
    float TargetOrientation = 0.0f;
    C2DVector TargetPosition;

protected:
    bool AcceptsProps(const CBehaviorProps* props) const override;
    const CBehaviorDefaultMovementProps* GetDefaultProps() const;

private:
    bool NeedsNewPath();
    bool IsTargetReachableInSector(const C2DVector& start, int32_t sector) const;
    int32_t FindSquareInSector(C2DVector& position, int32_t sector) const;
    C2DVector RecomputePath(int32_t sector);
    bool ComputeCoarsePath(const C2DVector& start, int32_t sector, const C2DVector* extra);
    void SkipNearCoarseWaypoints(const C2DVector& start);
    C2DVector NewFinePath(const C2DVector& start, int32_t sector);
    bool ComputeFinePath(const C2DVector& start, int32_t sector);
    void CopyFineWaypoints();
    void PostProcessFinePath(int32_t sector);
    void SmoothFinePath(int32_t sector);
    void ApplySplineEnds(int32_t sector);
    bool SampleBezier(const C2DVector& p0, const C2DVector& p1, const C2DVector& p2, const C2DVector& p3,
                      int32_t sector, std::vector<C2DVector>& samples) const;
    void SetWaypointsBeforeNewFinePath();
    C2DVector AdvanceFineWaypoint(int32_t sector);
    C2DVector ExtendCoarsePath(int32_t sector);
    C2DVector FailMovement();
    uint32_t TileAt(const C2DVector& position) const;
    const CLandscapeBase* GetLandscape() const;

    bool m_Straighten = true;
    std::vector<C2DVector> m_DebugPath;
    std::vector<uint16_t> m_FavouredTiles;
    std::unique_ptr<CPath> m_Path;
    int32_t m_FailedFinePaths = 0;
    EPath::TileCostFunction m_TileCost = nullptr;
    void* m_TileCostContext = nullptr;
};

}  // namespace EGL
