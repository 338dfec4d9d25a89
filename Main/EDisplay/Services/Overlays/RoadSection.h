#pragma once
// A road of the logic drawn as a strip that follows the terrain: the
// segment from its start to its end point is cut into three sections (the
// start cap reaching half a road width behind the start, the body, the end
// cap reaching as far beyond the end), each a rectangle of four
// half-planes.  The terrain's square grid is walked over the road's
// footprint: grid triangles inside a section are emitted whole (their grid
// points shared within the section), those crossing its border are
// clipped to it.  Every vertex takes the terrain's height and the texture
// coordinates of its section: the body in the upper half of the road
// texture (v 0 .. 0.5, u repeating every 2000 units), the caps in the
// lower half (the start cap in u 0 .. 0.125, the end cap in 0.125 .. 0.25).

#include <cstdint>
#include <functional>
#include <vector>

namespace ED {

// The road's width in world units and half of it.
inline constexpr float kRoadWidth = 800.0f;
inline constexpr float kRoadHalfWidth = kRoadWidth * 0.5f;
// Squares of a side the grid walk covers at most (the largest map), so
// that a road far outside any map costs nothing.
inline constexpr int32_t kRoadGridLimit = 1024;

struct SRoadVertex {
    float X, Y, Z;
    float U, V;
};
static_assert(sizeof(SRoadVertex) == 20, "road vertices are 20 bytes");

// A straight road from start to end with its unit direction and side
// (direction (1, 0) and side (0, 1) for a segment of 0.01 units or less).
struct CRoadSegment {
    float StartX = 0, StartY = 0;
    float EndX = 0, EndY = 0;
    float DirectionX = 0, DirectionY = 0;
    float SideX = 0, SideY = 0;

    void Set(float startX, float startY, float endX, float endY);
    float GetLength() const;
};

// The texture coordinates of a section at a point.
class CRoadTexCoordGenerator {
public:
    explicit CRoadTexCoordGenerator(const CRoadSegment& segment) : m_Segment(&segment) {}
    virtual ~CRoadTexCoordGenerator() = default;
    virtual void GetTexCoord(float x, float y, float& u, float& v) const = 0;

protected:
    // Along: the distance from the origin along the road; across: the
    // distance from the line through the origin along the road.
    void Measure(float originX, float originY, float x, float y, float& along, float& across) const;
    const CRoadSegment* m_Segment;
};

class CStartSectionTexCoordGenerator final : public CRoadTexCoordGenerator {
public:
    using CRoadTexCoordGenerator::CRoadTexCoordGenerator;
    void GetTexCoord(float x, float y, float& u, float& v) const override;
};

class CMidSectionTexCoordGenerator final : public CRoadTexCoordGenerator {
public:
    using CRoadTexCoordGenerator::CRoadTexCoordGenerator;
    void GetTexCoord(float x, float y, float& u, float& v) const override;
};

class CEndSectionTexCoordGenerator final : public CRoadTexCoordGenerator {
public:
    using CRoadTexCoordGenerator::CRoadTexCoordGenerator;
    void GetTexCoord(float x, float y, float& u, float& v) const override;
};

// The terrain's height at a world position.
using FRoadHeight = std::function<float(float x, float y)>;

// Appends the start cap, the body and the end cap of the segment: their
// vertices, and three indices a triangle counted from the vertex list's
// start.  With a region cell (column, row) the sections are limited to its
// 32 x 32 squares; a column or row of -1 means no cell.  A segment whose
// points are not finite appends nothing.
void AppendRoadSections(const CRoadSegment& segment, std::vector<SRoadVertex>& vertices,
                        std::vector<uint32_t>& indices, int32_t column, int32_t row, const FRoadHeight& height);

}  // namespace ED
