#pragma once
// The ground outline of an embedded model: a ring of vertices painted with a
// key colour where the model meets the terrain.  It is read once from the
// model, placed with an entity on the map, walked square by square over the
// terrain grid (the per-square handling belongs to the entity display's
// case table), and the terrain types under it are counted.

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "Platform/Kit/Core/Types.h"
#include "Platform/Kit/Scene/Geometry.h"
#include "TwLib/Strings/Str.h"

namespace Platform::Kit {
class Clump;
}
namespace EGL {
class CTerrainLowResDisplay;
}

namespace ED {

class ILandscape;

struct SOutlinePoint {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float nx = 0.0f, ny = 0.0f, nz = 0.0f;
    uint8_t flag = 0;  // 1: the vertex colour has green in it
};

struct CModelOutline {
    std::vector<SOutlinePoint> Points;
    // Points from the red chain, or -1 when the red ring closed by itself.
    int32_t RedCount = -1;
    Platform::Kit::BBox Bounds{};
    Tw::CStr Name;
    float HeightThreshold = 0.0f;
};

// The parts of a model's geometry the outline is read from.
struct SOutlineGeometry {
    std::vector<Platform::Kit::Vec3> Positions;
    std::vector<Platform::Kit::Vec3> Normals;  // may be empty
    std::vector<Platform::Kit::Triangle> Triangles;
    std::vector<Platform::Kit::RGBA> Colors;  // prelit; empty gives no outline
};

CModelOutline ExtractModelOutline(const SOutlineGeometry& geometry, const Tw::CStr& name);
// From the clump's first atomic's geometry; an empty record without one.
CModelOutline CreateModelOutline(Platform::Kit::Clump* clump, const Tw::CStr& name);

// What placing and the footprint read of the map.
struct SOutlineTerrain {
    const ILandscape* Landscape = nullptr;
    const EGL::CTerrainLowResDisplay* LowRes = nullptr;
    // Terrain type to record index (the terrain textures' remap); null: the
    // identity.
    const std::vector<uint32_t>* Remap = nullptr;
};

// The points moved to (x, y, ground height) and turned by angle (radians);
// points on grid lines nudged, points within 100 of the map's edge dropped.
void PlaceOutline(const CModelOutline& record, float x, float y, float angle, const SOutlineTerrain& terrain,
                  std::vector<SOutlinePoint>& out);
// The x-y box around the placed corners of the model's box; z from the ground
// height at (x, y).
Platform::Kit::BBox GetPlacedBounds(const CModelOutline& record, float x, float y, float angle,
                                    const SOutlineTerrain& terrain);

struct SOutlineSquare {
    int32_t x = 0;
    int32_t y = 0;
    friend bool operator==(const SOutlineSquare&, const SOutlineSquare&) = default;
};

struct SSidePair {
    uint8_t first = 0;
    uint8_t second = 0;
    friend bool operator==(const SSidePair&, const SSidePair&) = default;
};

// Direction code from one square to another: 1 (+x), 2 (+y), 4 (-x),
// 8 (-y), 0 when they are no neighbours.
uint8_t OutlineDirectionCode(const SOutlineSquare& from, const SOutlineSquare& to);

// Where the closed polygon's edges cross the line y = `lineY`, ascending:
// an edge that is not horizontal (height above 1e-6) crosses when the line
// lies within it, both ends included, so a vertex on the line counts once
// for each of its two edges.
void CollectScanlineCrossings(const std::vector<SOutlinePoint>& polygon, float lineY, std::vector<float>& out);

class COutlineWalk;

// What a case handler is handed (local coordinates: the origin subtracted).
struct SOutlineHandlerArgs {
    SOutlineSquare Square;
    const std::vector<SOutlineSquare>* Chain = nullptr;
    std::vector<SOutlinePoint>* Points = nullptr;
    std::vector<SOutlineSquare>* Squares = nullptr;
    float OriginX = 0.0f;
    float OriginY = 0.0f;
    float HeightThreshold = 0.0f;
    COutlineWalk* Walk = nullptr;  // the grid-point inside test
};

using OutlineCaseHandler = std::function<bool(SOutlineHandlerArgs&)>;

struct SOutlineCase {
    OutlineCaseHandler Outside;  // answers false to switch to the inside mode
    OutlineCaseHandler Inside;   // answers true to switch back
    SSidePair Next;
};

// The entity display's case table.
class IOutlineCaseTable {
public:
    virtual ~IOutlineCaseTable() = default;
    // Null when the table has no entry (the square is skipped).
    virtual const SOutlineCase* Find(const SSidePair& pair, uint8_t codeToPrevious, uint8_t codeToNext) const = 0;
};

// One walk over the grid.  Every step is bounded by the number of points
// and squares, so a ring that does not close ends with what was found.
class COutlineWalk {
public:
    COutlineWalk(const std::vector<SOutlinePoint>& placed, int32_t redCount, float heightThreshold);

    // Steps 1 to 5 (and 6 with heights): fills the chain and, through the
    // case table, the points and squares (map coordinates).
    void Run(const IOutlineCaseTable& cases, std::vector<SOutlinePoint>& points, std::vector<SOutlineSquare>& squares,
             bool heights);

    float GetOriginX() const { return m_OriginX; }
    float GetOriginY() const { return m_OriginY; }
    const std::vector<SOutlinePoint>& GetLocalPoints() const { return m_Local; }
    const std::vector<SOutlineSquare>& GetChain() const { return m_Chain; }
    SSidePair GetStartSidePair() const { return m_StartPair; }
    // Whether the grid point (column, row) (local, in squares) lies inside
    // the outline; cached for the walk.
    bool IsGridPointInside(int32_t column, int32_t row);
    // The height step 6 gives a point (map coordinates).
    float HeightAt(float x, float y) const;

private:
    void BuildChain();
    void StepEdge(SOutlinePoint a, const SOutlinePoint& b, size_t& budget);
    void Append(const SOutlineSquare& square);
    bool StartTest(uint8_t b, int32_t k);

    std::vector<SOutlinePoint> m_Placed;
    std::vector<SOutlinePoint> m_Local;
    int32_t m_RedCount = -1;
    float m_Threshold = 0.0f;
    float m_OriginX = 0.0f;
    float m_OriginY = 0.0f;
    std::vector<SOutlineSquare> m_Chain;
    SSidePair m_StartPair;
    std::map<std::pair<int32_t, int32_t>, bool> m_InsideCache;
};

struct SFootprint {
    std::vector<SOutlinePoint> Points;
    std::vector<SOutlineSquare> Squares;
    std::vector<SOutlineSquare> Chain;
    uint32_t TypeAbove = 0;
    uint32_t TypeBelow = 0;
};

// Placement, height threshold (stored in the record), walk and the terrain
// types above and below the threshold.
void ComputeFootprint(CModelOutline& record, float x, float y, float angle, const SOutlineTerrain& terrain,
                      const IOutlineCaseTable& cases, SFootprint& out, bool heights);

}  // namespace ED
