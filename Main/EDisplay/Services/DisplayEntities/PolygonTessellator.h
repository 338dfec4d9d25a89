#pragma once
// The tessellator of the embedded entities' ground band: polygons of one or
// more contours in the x-y plane whose inside is decided by the odd winding
// rule (a point is inside when a ray from it crosses the contours an odd
// number of times), cut into triangles over the polygon's own vertices.  No
// vertex is added: where contours cross each other the inside is not
// representable and the result is the tessellator's best effort.
//
// The result is reported as primitives, as a display list would take them:
// a strictly convex polygon of one contour as one triangle fan, anything
// else as a triangle list.  Every triangle turns counter-clockwise seen
// from above (positive z).  CTessTriangleCollector turns the primitives
// (lists, strips and fans) into triangles that keep that winding.

#include <array>
#include <cstdint>
#include <vector>

namespace ED {

// The primitive kinds, with the numbers of the drawing API.
inline constexpr uint32_t kTessTriangles = 4;
inline constexpr uint32_t kTessTriangleStrip = 5;
inline constexpr uint32_t kTessTriangleFan = 6;

using TessTriangle = std::array<uint16_t, 3>;

// Collects primitives as triangles of vertex indices.
class CTessTriangleCollector {
public:
    // Starts a primitive; its vertex list is cleared.
    void Begin(uint32_t type);
    void Vertex(uint16_t index) { m_Current.push_back(index); }
    // Appends the primitive's triangles: a list as it comes, a strip with
    // alternate triangles turned so that each keeps the first one's winding,
    // a fan around its first vertex.  Vertices that make no whole triangle
    // are dropped.
    void End();

    void Clear() { m_Triangles.clear(); }
    std::vector<TessTriangle>& Triangles() { return m_Triangles; }
    const std::vector<TessTriangle>& Triangles() const { return m_Triangles; }

private:
    uint32_t m_Type = kTessTriangles;
    std::vector<uint16_t> m_Current;
    std::vector<TessTriangle> m_Triangles;
};

class CPolygonTessellator {
public:
    void BeginPolygon();
    void BeginContour();
    // A vertex of the current contour; `data` is what the primitives report
    // for it.
    void AddVertex(double x, double y, uint16_t data);
    void EndContour();
    // Triangulates the polygon's inside and reports it to `out` (nothing
    // for a polygon without area).
    void EndPolygon(CTessTriangleCollector& out);

private:
    struct SPoint {
        double X, Y;
        uint16_t Data;
    };
    using Contour = std::vector<SPoint>;

    std::vector<Contour> m_Contours;
    bool m_InContour = false;
};

}  // namespace ED
