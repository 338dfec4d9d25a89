#pragma once
// EGL::CPathStraightener: pulls runs of a fine path's waypoints onto
// straight lines wherever the line stays in the walker's player sector,
// in place and without changing their number.  In road mode it first marks
// where the path meets the edge of a road or trail and straightens only
// between those marks, so that a walker keeps to the road.

#include <cstdint>
#include <vector>

#include "EGameLogic/Core/2DVector.h"

namespace EGL {

class CLandscapeBase;

class CPathStraightener {
public:
    // Ranges of this many waypoints or more are never straightened.
    static constexpr uint32_t kMaxRange = 256;
    // How far a waypoint may lie off the line of a kept run.
    static constexpr float kReduceTolerance = 120.0f;

    CPathStraightener(std::vector<C2DVector>& waypoints, int32_t player, int32_t sectorType, uint32_t sector,
                      int32_t unitSize, const CLandscapeBase* landscape = nullptr);

    // Runs Straighten when the parameters are usable.
    bool StraightenIfValid();
    void Straighten();

    bool IsValid() const { return m_Valid; }

    std::vector<C2DVector>* MarkOutput = nullptr;
    bool RoadMode = false;
    bool FinishEnds = true;

private:
    bool InSector(const C2DVector& position) const;
    bool StraightenRange(uint32_t s, uint32_t e);
    void StraightenRangeOrHalves(uint32_t s, uint32_t e);
    bool HasRoadFlag(const C2DVector& position, bool& blocking, bool& inside) const;
    void CollectRoadIndices(uint32_t n, std::vector<uint32_t>& road, std::vector<uint32_t>& edge) const;
    void Reduce(std::vector<uint32_t>& indices) const;
    void ReduceRange(std::vector<uint32_t>& indices, uint32_t i, uint32_t j) const;
    uint32_t FurthestWithin(const std::vector<uint32_t>& indices, uint32_t i, uint32_t j) const;
    void StraightenBetween(const std::vector<uint32_t>& indices);

    std::vector<C2DVector>& m_Waypoints;
    uint32_t m_Count;
    int32_t m_Player;
    uint32_t m_Sector;
    int32_t m_UnitSize;
    int32_t m_SectorType;
    bool m_Valid;
    const CLandscapeBase* m_Landscape;
};

}  // namespace EGL
