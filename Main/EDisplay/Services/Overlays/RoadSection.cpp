/*
 * Turns one straight road segment into terrain-following triangles, appended to the caller's
 * vertex and index lists. AppendRoadSections finds the grid squares under the road, describes the
 * two caps and the body as four half-planes each, and runs one builder over the same squares once
 * per section. The builder classes every grid point against the section, then keeps, clips or
 * drops each grid triangle. A texture coordinate generator per section is asked for each new
 * vertex. The segment needs the unit direction and side that CRoadSegment::Set computes, since the
 * planes and the generators take both as given.
 */
#include "EDisplay/Services/Overlays/RoadSection.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace ED {

namespace {

constexpr float kRoadGridSpacing = 100.0f;
constexpr int32_t kRoadCellSquares = 32;
// Distance in world units within which a point counts as lying on a plane. Road edges can coincide
// with grid lines, and without this slack rounding would decide the side and leave sliver
// triangles.
constexpr float kRoadPlaneTolerance = 0.01f;

struct SRoadPoint {
    float X, Y;
};

// Inside when n . (p - P) < 0.
struct SRoadPlane {
    // A point on the plane and its outward normal. With a normal of unit length Distance is in
    // world units, which the tolerance relies on.
    float PX, PY, NX, NY;
    float Distance(const SRoadPoint& p) const { return NX * (p.X - PX) + NY * (p.Y - PY); }
};

using TRoadSection = std::array<SRoadPlane, 4>;

// Single bits, so that the classes of a triangle's corners can be ORed: 3 means no corner is
// outside, 5 means inside and outside corners are mixed.
enum ERoadPointClass : uint8_t { RoadPointInside = 1, RoadPointBorder = 2, RoadPointOutside = 4 };

// On the border when on one of the planes and outside none; outside when
// outside any; else inside.  A point on the line of one side but beyond
// another lies outside the rectangle, so the triangles whole-emitted
// never reach past a section into its neighbour's area.
uint8_t ClassifyRoadPoint(const TRoadSection& planes, const SRoadPoint& p) {
    bool border = false;
    for (const SRoadPlane& plane : planes) {
        const float d = plane.Distance(p);
        if (d > kRoadPlaneTolerance) return RoadPointOutside;
        if (d >= -kRoadPlaneTolerance) border = true;
    }
    return border ? RoadPointBorder : RoadPointInside;
}

// At most 3 corners + 1 a plane.
using TRoadPolygon = std::array<SRoadPoint, 8>;

// Clips the polygon against one plane: points on the plane stay, an
// outside point is replaced by the crossings of its edges to inside
// neighbours; an edge from a point on the plane to an outside point is not
// cut.
size_t ClipRoadPolygon(const TRoadPolygon& in, size_t count, const SRoadPlane& plane, TRoadPolygon& out) {
    // Reads the input while writing the output, so the two must be different arrays. The corner
    // order is kept, and with it the winding.
    size_t written = 0;
    for (size_t k = 0; k < count; ++k) {
        const SRoadPoint& a = in[k];
        const SRoadPoint& b = in[(k + 1) % count];
        const float da = plane.Distance(a), db = plane.Distance(b);
        if (da <= kRoadPlaneTolerance && written < out.size()) out[written++] = a;
        const bool crosses =
            (da < -kRoadPlaneTolerance && db > kRoadPlaneTolerance) || (da > kRoadPlaneTolerance && db < -kRoadPlaneTolerance);
        if (crosses && written < out.size()) {
            // The distances have opposite signs here, so the divisor cannot be zero: da = -30 and
            // db = 70 give t = 0.3, three tenths of the way from a to b.
            const float t = da / (da - db);
            out[written++] = {a.X + (b.X - a.X) * t, a.Y + (b.Y - a.Y) * t};
        }
    }
    return written;
}

// Holds references to the caller's lists and height function, so it must not outlive them. Its two
// scratch arrays are refilled by each Append.
class CRoadSectionBuilder {
public:
    CRoadSectionBuilder(std::vector<SRoadVertex>& vertices, std::vector<uint32_t>& indices, const FRoadHeight& height)
        : m_Vertices(vertices), m_Indices(indices), m_Height(height) {}

    // Emits one section over the squares x0 .. x1, y0 .. y1, both ends included. All points are
    // classed before any triangle is looked at, because neighbouring triangles share corners.
    void Append(const TRoadSection& planes, const CRoadTexCoordGenerator& generator, int32_t x0, int32_t y0,
                int32_t x1, int32_t y1) {
        // The grid points x0 .. x1 + 1, y0 .. y1 + 1 with their classes and
        // the vertex each got (none yet).
        const int32_t columns = x1 - x0 + 2, rows = y1 - y0 + 2;
        m_Classes.assign(static_cast<size_t>(columns) * static_cast<size_t>(rows), 0);
        // Emptied for every section: a grid point on the line between body and cap needs a
        // separate vertex in each, as its texture coordinates differ.
        m_Cache.assign(m_Classes.size(), kNoVertex);
        for (int32_t j = 0; j < rows; ++j) {
            for (int32_t i = 0; i < columns; ++i) {
                m_Classes[Slot(i, j, columns)] = ClassifyRoadPoint(planes, GridPoint(x0 + i, y0 + j));
            }
        }
        for (int32_t j = 0; j + 1 < rows; ++j) {
            for (int32_t i = 0; i + 1 < columns; ++i) {
                // The square is split along the diagonal from (i + 1, j) to (i, j + 1), and both
                // halves run in the same winding direction.
                const std::array<std::array<int32_t, 2>, 3> first = {{{i, j}, {i + 1, j}, {i, j + 1}}};
                const std::array<std::array<int32_t, 2>, 3> second = {{{i + 1, j}, {i + 1, j + 1}, {i, j + 1}}};
                Triangle(planes, generator, x0, y0, columns, first);
                Triangle(planes, generator, x0, y0, columns, second);
            }
        }
    }

private:
    static constexpr uint32_t kNoVertex = 0xFFFFFFFFu;

    static size_t Slot(int32_t i, int32_t j, int32_t columns) {
        return static_cast<size_t>(j) * static_cast<size_t>(columns) + static_cast<size_t>(i);
    }
    static SRoadPoint GridPoint(int32_t i, int32_t j) {
        return {static_cast<float>(i) * kRoadGridSpacing, static_cast<float>(j) * kRoadGridSpacing};
    }

    // Returns the index counted from the start of the whole list, so vertices already there from
    // other roads or sections stay valid.
    uint32_t AddVertex(const SRoadPoint& p, const CRoadTexCoordGenerator& generator) {
        SRoadVertex vertex{p.X, p.Y, m_Height ? m_Height(p.X, p.Y) : 0.0f, 0.0f, 0.0f};
        generator.GetTexCoord(p.X, p.Y, vertex.U, vertex.V);
        m_Vertices.push_back(vertex);
        return static_cast<uint32_t>(m_Vertices.size() - 1);
    }

    void Triangle(const TRoadSection& planes, const CRoadTexCoordGenerator& generator, int32_t x0, int32_t y0,
                  int32_t columns, const std::array<std::array<int32_t, 2>, 3>& corners) {
        uint8_t classes = 0;
        for (const auto& c : corners) classes |= m_Classes[Slot(c[0], c[1], columns)];
        // No corner outside: the triangle is kept whole, and each corner's vertex is made on first
        // use and then reused by the neighbouring triangles.
        if ((classes & RoadPointOutside) == 0) {
            for (const auto& c : corners) {
                uint32_t& cached = m_Cache[Slot(c[0], c[1], columns)];
                if (cached == kNoVertex) cached = AddVertex(GridPoint(x0 + c[0], y0 + c[1]), generator);
                m_Indices.push_back(cached);
            }
            return;
        }
        // From here on at least one corner is outside; only a triangle that also has an inside
        // corner is clipped.
        if ((classes & RoadPointInside) == 0) return;
        TRoadPolygon polygon{};
        size_t count = 0;
        for (const auto& c : corners) polygon[count++] = GridPoint(x0 + c[0], y0 + c[1]);
        for (const SRoadPlane& plane : planes) {
            TRoadPolygon clipped{};
            count = ClipRoadPolygon(polygon, count, plane, clipped);
            polygon = clipped;
            if (count < 3) return;
        }
        // Clipped points have vertices of their own (the grid's cache is
        // for grid points only).
        const uint32_t first = AddVertex(polygon[0], generator);
        uint32_t previous = AddVertex(polygon[1], generator);
        // A triangle cut by half-planes stays convex, so a fan from the first point covers it:
        // five points give the triangles 0 1 2, 0 2 3 and 0 3 4.
        for (size_t k = 2; k < count; ++k) {
            const uint32_t current = AddVertex(polygon[k], generator);
            m_Indices.insert(m_Indices.end(), {first, previous, current});
            previous = current;
        }
    }

    std::vector<SRoadVertex>& m_Vertices;
    std::vector<uint32_t>& m_Indices;
    const FRoadHeight& m_Height;
    std::vector<uint8_t> m_Classes;
    std::vector<uint32_t> m_Cache;
};

// A world coordinate as a square index, the value first held within a
// range the walk can take (so that no conversion overflows).
int32_t RoadSquare(float value) {
    // The two spare squares at either end keep roads off the grid recognisable: one far beyond
    // gives 1026, above the last square 1024, and one far below zero gives -2, so the caller's
    // range comes out empty.
    const float limit = static_cast<float>(kRoadGridLimit + 2) * kRoadGridSpacing;
    return static_cast<int32_t>(std::clamp(value, -2.0f * kRoadGridSpacing, limit) / kRoadGridSpacing);
}

}  // namespace

// Side is the direction turned a quarter turn from x towards y: (0, 0) to (300, 400) has length
// 500, direction (0.6, 0.8) and side (-0.8, 0.6).
void CRoadSegment::Set(float startX, float startY, float endX, float endY) {
    StartX = startX, StartY = startY, EndX = endX, EndY = endY;
    const float dx = endX - startX, dy = endY - startY;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length > 0.01f) {
        DirectionX = dx / length, DirectionY = dy / length;
        SideX = -DirectionY, SideY = DirectionX;
    } else {
        // Avoids dividing by a length near zero. A road of no length still gets a usable frame,
        // and its two caps form an 800 by 800 square.
        DirectionX = 1.0f, DirectionY = 0.0f;
        SideX = 0.0f, SideY = 1.0f;
    }
}

float CRoadSegment::GetLength() const { return std::hypot(EndX - StartX, EndY - StartY); }

// Projects the point on the road's direction and takes the length of what remains. Across
// therefore has no sign, which is why the generators put their origin on the road's edge: from the
// centre line both halves would get the same values.
void CRoadTexCoordGenerator::Measure(float originX, float originY, float x, float y, float& along,
                                     float& across) const {
    const float px = x - originX, py = y - originY;
    along = m_Segment->DirectionX * px + m_Segment->DirectionY * py;
    const float rx = px - along * m_Segment->DirectionX, ry = py - along * m_Segment->DirectionY;
    across = std::sqrt(rx * rx + ry * ry);
}

void CStartSectionTexCoordGenerator::GetTexCoord(float x, float y, float& u, float& v) const {
    const CRoadSegment& s = *m_Segment;
    float along = 0, across = 0;
    // The origin is the cap's outer corner, so along runs 0 .. 400 and across 0 .. 800. The start
    // point itself gets u = 0.125, v = 0.75.
    Measure(s.StartX - kRoadHalfWidth * (s.DirectionX + s.SideX), s.StartY - kRoadHalfWidth * (s.DirectionY + s.SideY),
            x, y, along, across);
    u = along / kRoadHalfWidth * 0.125f;
    v = across / kRoadWidth * 0.5f + 0.5f;
}

void CMidSectionTexCoordGenerator::GetTexCoord(float x, float y, float& u, float& v) const {
    const CRoadSegment& s = *m_Segment;
    float along = 0, across = 0;
    Measure(s.StartX - kRoadHalfWidth * s.SideX, s.StartY - kRoadHalfWidth * s.SideY, x, y, along, across);
    // Measured from the start point without wrapping: 500 units along give u = 0.25, and a long
    // road goes beyond 1.
    u = along * 0.0005f;
    v = across / kRoadWidth * 0.5f;
}

void CEndSectionTexCoordGenerator::GetTexCoord(float x, float y, float& u, float& v) const {
    const CRoadSegment& s = *m_Segment;
    float along = 0, across = 0;
    Measure(s.EndX - kRoadHalfWidth * s.SideX, s.EndY - kRoadHalfWidth * s.SideY, x, y, along, across);
    // Begins at the u of 0.125 where the start cap stops; the far edge, 400 units on, gets 0.25.
    u = along / kRoadHalfWidth * 0.125f + 0.125f;
    v = across / kRoadWidth * 0.5f + 0.5f;
}

void AppendRoadSections(const CRoadSegment& segment, std::vector<SRoadVertex>& vertices,
                        std::vector<uint32_t>& indices, int32_t column, int32_t row, const FRoadHeight& height) {
    const CRoadSegment& s = segment;
    // A NaN distance fails both comparisons in ClassifyRoadPoint and would class the point as
    // inside, so such segments are turned away before any geometry.
    for (float value : {s.StartX, s.StartY, s.EndX, s.EndY, s.DirectionX, s.DirectionY, s.SideX, s.SideY}) {
        if (!std::isfinite(value)) return;
    }
    const float H = kRoadHalfWidth;
    const float tx = s.DirectionX, ty = s.DirectionY, sx = s.SideX, sy = s.SideY;

    // The footprint box of the whole segment, the same for all sections.
    const SRoadPoint corners[4] = {{s.StartX - H * tx - H * sx, s.StartY - H * ty - H * sy},
                                   {s.EndX + H * tx - H * sx, s.EndY + H * ty - H * sy},
                                   {s.EndX + H * tx + H * sx, s.EndY + H * ty + H * sy},
                                   {s.StartX - H * tx + H * sx, s.StartY - H * ty + H * sy}};
    float minX = corners[0].X, maxX = corners[0].X, minY = corners[0].Y, maxY = corners[0].Y;
    for (const SRoadPoint& c : corners) {
        minX = std::min(minX, c.X), maxX = std::max(maxX, c.X);
        minY = std::min(minY, c.Y), maxY = std::max(maxY, c.Y);
    }
    // A road from (1000, 1000) to (3000, 1000) has the box 600 .. 3400 by 600 .. 1400 and so walks
    // squares 6 .. 34 by 6 .. 14.
    int32_t x0 = std::max(0, RoadSquare(minX)), y0 = std::max(0, RoadSquare(minY));
    int32_t x1 = std::min(RoadSquare(maxX), kRoadGridLimit), y1 = std::min(RoadSquare(maxY), kRoadGridLimit);
    if (column != -1 && row != -1) {
        // Column 2 owns squares 64 .. 95 and reads grid points up to 96. Neighbouring cells share
        // that line of points but no square, so no part of a road is emitted by two cells.
        x0 = std::max(x0, kRoadCellSquares * column), y0 = std::max(y0, kRoadCellSquares * row);
        x1 = std::min(x1, kRoadCellSquares * column + kRoadCellSquares - 1);
        y1 = std::min(y1, kRoadCellSquares * row + kRoadCellSquares - 1);
    }
    // A range of one column or one row still holds squares (the grid
    // points reach x1 + 1): only an empty range appends nothing.
    if (x1 < x0 || y1 < y0) return;

    // Each section lists its planes as one side, forward end, other side, rear end, with normals
    // pointing outwards. Adjoining sections use the same line through the start or end point with
    // opposite normals, so they meet there without overlapping.
    const TRoadSection start = {{{s.StartX - H * sx, s.StartY - H * sy, -sx, -sy},
                                 {s.StartX, s.StartY, tx, ty},
                                 {s.StartX + H * sx, s.StartY + H * sy, sx, sy},
                                 {s.StartX - H * tx, s.StartY - H * ty, -tx, -ty}}};
    const TRoadSection body = {{{s.StartX - H * sx, s.StartY - H * sy, -sx, -sy},
                                {s.EndX - H * sx, s.EndY - H * sy, tx, ty},
                                {s.EndX + H * sx, s.EndY + H * sy, sx, sy},
                                {s.StartX + H * sx, s.StartY + H * sy, -tx, -ty}}};
    const TRoadSection end = {{{s.EndX - H * sx, s.EndY - H * sy, -sx, -sy},
                               {s.EndX + H * tx, s.EndY + H * ty, tx, ty},
                               {s.EndX + H * sx, s.EndY + H * sy, sx, sy},
                               {s.EndX, s.EndY, -tx, -ty}}};
    CRoadSectionBuilder builder(vertices, indices, height);
    // The generators are temporaries that point to the segment; the builder uses them only during
    // the call and keeps none.
    builder.Append(start, CStartSectionTexCoordGenerator(segment), x0, y0, x1, y1);
    builder.Append(body, CMidSectionTexCoordGenerator(segment), x0, y0, x1, y1);
    builder.Append(end, CEndSectionTexCoordGenerator(segment), x0, y0, x1, y1);
}

}  // namespace ED
