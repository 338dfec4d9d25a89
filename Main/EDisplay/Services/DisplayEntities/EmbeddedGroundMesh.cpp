/*
 * Turns a placed footprint into plain vertex, colour, texture coordinate and triangle arrays.
 * BuildEmbeddedGroundMesh drives the work: the band between the two rings is cut into triangles,
 * corners that span a cliff are lowered, and a quad is added for each tile without flag 0. The
 * cutting works on ring positions alone and hands out indices with the terrain ring first and the
 * seam ring after it, so the vertex array has to be joined in that order. Lowered copies and quad
 * corners are only appended, which keeps earlier indices valid. Vertices, TexCoords and Prelit run
 * in parallel, one entry per vertex.
 */
#include "EDisplay/Services/DisplayEntities/EmbeddedGroundMesh.h"

#include <algorithm>
#include <cmath>

#include "TwLib/Log/LogWriter.h"

namespace ED {

namespace {

constexpr float kGroundTile = 100.0f;
// The squared length of a tile's diagonal and 1 %.
constexpr double kBandReach2 = (141.42135623730951 * 1.01) * (141.42135623730951 * 1.01);
// Triangle corners are uint16_t, so with this many vertices the highest index is 65534.
constexpr size_t kMaxGroundVertices = 65535;

// Whether P2 turns right after P0 -> P1 (x east, y north).
bool BandTurnsRight(const SOutlinePoint& p0, const SOutlinePoint& p1, const SOutlinePoint& p2) {
    // Only the main direction of the first step is tested, x before y: heading west, right is
    // north, so a larger y is a right turn. A step that goes straight on gives equal coordinates
    // and counts as no turn.
    if (p1.x < p0.x) return p2.y > p1.y;
    if (p1.x > p0.x) return p2.y < p1.y;
    if (p1.y < p0.y) return p2.x < p1.x;
    if (p1.y > p0.y) return p2.x > p1.x;
    return false;
}

double BandDistance2(const SOutlinePoint& a, const SOutlinePoint& b) {
    const double dx = static_cast<double>(a.x) - b.x, dy = static_cast<double>(a.y) - b.y;
    return dx * dx + dy * dy;
}

// The foot of the perpendicular is clamped to the segment, so beyond an end the distance is taken
// to that end. A segment of zero length gives t = 0 and the distance to a, without dividing by
// zero.
double SegmentDistance2(const SOutlinePoint& p, const SOutlinePoint& a, const SOutlinePoint& b) {
    const double ex = static_cast<double>(b.x) - a.x, ey = static_cast<double>(b.y) - a.y;
    const double length2 = ex * ex + ey * ey;
    double t = length2 > 0.0 ? ((static_cast<double>(p.x) - a.x) * ex + (static_cast<double>(p.y) - a.y) * ey) / length2
                             : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const double dx = a.x + ex * t - p.x, dy = a.y + ey * t - p.y;
    return dx * dx + dy * dy;
}

// The seam vertex nearest to a point: of the nearest seam edge, its second
// end unless that lies farther than its first.
size_t NearestSeamVertex(const std::vector<SOutlinePoint>& seam, const SOutlinePoint& p) {
    // The seam must not be empty, since n is a divisor and seam[0] is read. The strict comparison
    // below keeps the first of equally near edges.
    const size_t n = seam.size();
    size_t edge = 0;
    double best = SegmentDistance2(p, seam[0], seam[1 % n]);
    for (size_t j = 1; j < n; ++j) {
        const double d = SegmentDistance2(p, seam[j], seam[(j + 1) % n]);
        if (d < best) best = d, edge = j;
    }
    const size_t next = (edge + 1) % n;
    return BandDistance2(p, seam[next]) > BandDistance2(p, seam[edge]) ? edge : next;
}

// The offset puts the ring into the numbering shared by both rings: 0 for the terrain, nA for the
// seam.
void AddContour(CPolygonTessellator& tess, const std::vector<SOutlinePoint>& ring, size_t firstIndex) {
    tess.BeginContour();
    for (size_t i = 0; i < ring.size(); ++i) {
        tess.AddVertex(ring[i].x, ring[i].y, static_cast<uint16_t>(firstIndex + i));
    }
    tess.EndContour();
}

}  // namespace

std::vector<size_t> GetBandChain(const std::vector<SOutlinePoint>& a, size_t o, size_t start) {
    std::vector<size_t> chain(1, o);
    const size_t nA = a.size();
    if (o >= nA) return {};
    bool reached = true;
    // On a 100 unit grid the limit is about 20402. From (0, 0) the chain takes (100, 0) at 10000,
    // but a straight (200, 0) at 40000 ends it. With left turns (100, 100) at 20000 and (0, 100)
    // at 10000 are also taken, which fills the four places. A vertex out of reach is not added, so
    // the chain may hold only o.
    while (chain.size() < 4 && reached) {
        const size_t t = (chain.back() + 1) % nA;
        if (chain.size() >= 2 && BandTurnsRight(a[chain[chain.size() - 2]], a[chain.back()], a[t])) break;
        reached = BandDistance2(a[t], a[o]) < kBandReach2;
        if (reached) chain.push_back(t);
        // Tested after the push, so the last piece includes the start vertex and closes the ring.
        if (t == start) break;
    }
    return chain;
}

std::vector<TessTriangle> TessellateBandTriangles(const std::vector<SOutlinePoint>& a,
                                                  const std::vector<SOutlinePoint>& b, bool& singlePolygon) {
    singlePolygon = false;
    CTessTriangleCollector collector;
    const size_t nA = a.size(), nB = b.size();
    if (nA < 3 || nB < 3) return {};
    CPolygonTessellator tess;

    // The start: a vertex in the middle of a straight axis-aligned run.
    size_t start = nA;
    // For (0, 0), (100, 0), (200, 0) at indices 0 to 2 the start is 1. The exact float comparison
    // suits corners that lie on the grid.
    for (size_t i = 2; i < nA && start == nA; ++i) {
        const bool sameX = a[i - 2].x == a[i - 1].x && a[i - 1].x == a[i].x;
        const bool sameY = a[i - 2].y == a[i - 1].y && a[i - 1].y == a[i].y;
        if (sameX || sameY) start = i - 1;
    }
    // A ring of four corners around one tile ends up here, as no three of them are in line. The
    // flag also selects the threshold rule in GetCliffRepair.
    if (start == nA) {
        singlePolygon = true;
        tess.BeginPolygon();
        AddContour(tess, a, 0);
        AddContour(tess, b, nA);
        tess.EndPolygon(collector);
        return std::move(collector.Triangles());
    }

    // Pieces of terrain vertices closed by the seam vertices between their
    // ends.
    size_t o = start;
    // A piece that does not end the loop moves o on by at least one vertex, so nA + 1 rounds are
    // enough to get around the ring.
    for (size_t piece = 0; piece <= nA; ++piece) {
        const std::vector<size_t> chain = GetBandChain(a, o, start);
        // The next piece starts at this one's last terrain vertex and finds the same nearest seam
        // vertex for it, so neighbouring pieces share that edge and leave no gap.
        const size_t wB = NearestSeamVertex(b, a[o]);
        const size_t cB = NearestSeamVertex(b, a[chain.back()]);
        // Forward steps along the seam from wB to cB, across the wrap: with nB = 10, wB = 8 and cB
        // = 1 this is (1 + 10 - 8) % 10 = 3.
        const size_t k = (cB + nB - wB) % nB;
        // A chain of one vertex has cB equal to wB, so k is 0 and the count is 2: no polygon, and
        // the cutting ends with the triangles gathered so far.
        if (chain.size() + k + 1 < 3) break;
        tess.BeginPolygon();
        tess.BeginContour();
        for (size_t v : chain) tess.AddVertex(a[v].x, a[v].y, static_cast<uint16_t>(v));
        // The seam is walked backwards from cB to wB, here 1, 0, 9, 8, so that the contour runs
        // out along the terrain and back along the seam. Adding nB first keeps the unsigned
        // difference from wrapping.
        for (size_t s = 0; s <= k; ++s) {
            const size_t j = (cB + nB - s) % nB;
            tess.AddVertex(b[j].x, b[j].y, static_cast<uint16_t>(nA + j));
        }
        tess.EndContour();
        tess.EndPolygon(collector);
        o = chain.back();
        if (o == start || chain.size() == 1) break;
    }
    return std::move(collector.Triangles());
}

SCliffRepair GetCliffRepair(const std::vector<SOutlinePoint>& seam, int32_t seamIndex, bool singlePolygon) {
    SCliffRepair repair;
    const auto n = static_cast<int32_t>(seam.size());
    if (seamIndex < 0 || n < 2 || seamIndex >= n) return repair;
    // The step across the seam (from the ring's last vertex when the seam
    // starts at the first) and the step between the ring's ends.
    const int32_t before = seamIndex > 0 ? seamIndex - 1 : n - 1;
    const float ends = std::fabs(seam[static_cast<size_t>(n - 1)].z - seam[0].z);
    const float across = std::fabs(seam[static_cast<size_t>(before)].z - seam[static_cast<size_t>(seamIndex)].z);
    const float larger = std::max(ends, across);
    // With larger = 200 the threshold is 140 and the repair runs; it needs a step of more than
    // about 143.
    if (singlePolygon) {
        repair.Threshold = 0.7f * larger;
        repair.Run = repair.Threshold > 100.0f;
        return repair;
    }
    // The largest ordinary step along the seam, away from the seam's joint;
    // a step more than twice the mean so far does not count.
    float sum = 0.0f, largest = 0.0f;
    // Steps of 10, 10 and 100 show the filter: at j = 3 the sum is 120 and the limit 80, so the
    // 100 is left out and largest stays 10.
    for (int32_t j = 1; j < n; ++j) {
        if (std::abs(j - seamIndex) <= 1) continue;
        const float step = std::fabs(seam[static_cast<size_t>(j)].z - seam[static_cast<size_t>(j - 1)].z);
        sum += step;
        if (step <= 2.0f * sum / static_cast<float>(j)) largest = std::max(largest, step);
    }
    // The threshold never falls below 100: a largest step of 10 gives 5 + 100 = 105, one of 200
    // gives 100 + 200 = 300.
    repair.Threshold = 0.5f * largest + std::max(largest, 100.0f);
    repair.Run = larger > 100.0f;
    return repair;
}

void RepairCliffTriangles(std::vector<SOutlinePoint>& vertices, std::vector<TessTriangle>& triangles,
                          float threshold) {
    for (TessTriangle& t : triangles) {
        // Heights are read once before any corner is replaced, so all three are judged against the
        // original lowest one. With a threshold of 105, heights 0, 50 and 300 lower only the third
        // corner, to 0.
        const float z[3] = {vertices[t[0]].z, vertices[t[1]].z, vertices[t[2]].z};
        const float low = std::min({z[0], z[1], z[2]});
        const float high = std::max({z[0], z[1], z[2]});
        if (!(high - low > threshold)) continue;
        for (int c = 0; c < 3; ++c) {
            if (!(z[c] - low > threshold)) continue;
            if (vertices.size() >= kMaxGroundVertices) return;  // the caller refuses the mesh
            // The original vertex may belong to neighbouring triangles, which must keep its
            // height, so this triangle gets its own copy.
            SOutlinePoint copy = vertices[t[c]];
            copy.z = low;
            copy.nx = copy.ny = 0.0f;
            copy.nz = 1.0f;
            // The index is the size before the push: with 40 vertices the copy becomes number 40.
            t[c] = static_cast<uint16_t>(vertices.size());
            vertices.push_back(copy);
        }
    }
}

SAtlasCell GetTransitionCell(uint32_t pattern) {
    // Pattern 6 is column 2, row 1: u from 0.505 to 0.745, v from 0.255 to 0.495.
    const float column = static_cast<float>(pattern % 4), row = static_cast<float>((pattern / 4) % 4);
    return {0.25f * column + 0.005f, 0.25f * column + 0.245f, 0.25f * row + 0.005f, 0.25f * row + 0.245f};
}

bool BuildEmbeddedGroundMesh(const SEmbeddedFootprint& footprint, const IEmbeddedGroundQueries& ground,
                             SGroundMesh& out) {
    out = SGroundMesh();
    const std::vector<SOutlinePoint>& a = footprint.Terrain;
    const std::vector<SOutlinePoint>& b = footprint.Seam;
    if (a.size() < 3 || b.size() < 3) return false;
    size_t quads = 0;
    for (const SOutlineSquare& tile : footprint.Tiles) quads += ground.HasTileFlag0(tile.x, tile.y) ? 0 : 1;
    // Band vertex indices are 16-bit: the rings must fit before they are cut.
    if (a.size() + b.size() + 4 * quads > kMaxGroundVertices) {
        Tw::LogPrintf("Error: the ground of an embedded entity needs %u vertices, more than %u\n",
                      static_cast<unsigned>(a.size() + b.size() + 4 * quads), static_cast<unsigned>(kMaxGroundVertices));
        return false;
    }

    bool singlePolygon = false;
    std::vector<TessTriangle> triangles = TessellateBandTriangles(a, b, singlePolygon);
    std::vector<SOutlinePoint> vertices(a);
    vertices.insert(vertices.end(), b.begin(), b.end());
    // An index past the seam's end is pulled back to its last vertex, while -1 stays -1 and so
    // keeps the repair off.
    const int32_t seamIndex = std::min<int32_t>(footprint.SeamIndex, static_cast<int32_t>(b.size()) - 1);
    const SCliffRepair repair = GetCliffRepair(b, seamIndex, singlePolygon);
    if (repair.Run && !triangles.empty()) RepairCliffTriangles(vertices, triangles, repair.Threshold);
    // Checked again because the repair may have appended copies; the quad indices below rely on it
    // to fit 16 bits.
    if (vertices.size() + 4 * quads > kMaxGroundVertices) {
        Tw::LogPrintf("Error: the ground of an embedded entity needs %u vertices, more than %u\n",
                      static_cast<unsigned>(vertices.size() + 4 * quads), static_cast<unsigned>(kMaxGroundVertices));
        return false;
    }

    // Band vertices: seam-flagged ones green, texture coordinates (1, 0).
    for (const SOutlinePoint& v : vertices) {
        out.TexCoords.push_back({1.0f, 0.0f});
        out.Prelit.push_back(v.flag != 0 ? Platform::Kit::RGBA{0, 255, 0, 0} : Platform::Kit::RGBA{0, 0, 0, 0});
    }
    out.Vertices = std::move(vertices);
    out.Triangles = std::move(triangles);

    // One quad per tile: white corners at or above the threshold, magenta
    // below, the atlas cell of the corners' flags.
    static constexpr int32_t kDx[4] = {0, 1, 1, 0};
    static constexpr int32_t kDy[4] = {0, 0, 1, 1};
    for (const SOutlineSquare& tile : footprint.Tiles) {
        if (ground.HasTileFlag0(tile.x, tile.y)) continue;
        // The bits go around the tile from (x, y) as 8 to (x, y + 1) as 1. Flags on (x, y) and (x
        // + 1, y) give 12, the cell in column 0, row 3.
        const uint32_t pattern = (ground.HasTileFlag1(tile.x, tile.y) ? 8u : 0u) |
                                 (ground.HasTileFlag1(tile.x + 1, tile.y) ? 4u : 0u) |
                                 (ground.HasTileFlag1(tile.x + 1, tile.y + 1) ? 2u : 0u) |
                                 (ground.HasTileFlag1(tile.x, tile.y + 1) ? 1u : 0u);
        const SAtlasCell cell = GetTransitionCell(pattern);
        // Same corner order as kDx and kDy; v runs against y, so the corners at the lower y take
        // V1.
        const Platform::Kit::Vec2 uv[4] = {{cell.U0, cell.V1}, {cell.U1, cell.V1}, {cell.U1, cell.V0}, {cell.U0, cell.V0}};
        const auto first = static_cast<uint16_t>(out.Vertices.size());
        for (int c = 0; c < 4; ++c) {
            const int32_t gx = tile.x + kDx[c], gy = tile.y + kDy[c];
            SOutlinePoint v;
            v.x = static_cast<float>(gx) * kGroundTile;
            v.y = static_cast<float>(gy) * kGroundTile;
            v.z = ground.GetTerrainHeight(v.x, v.y);
            const Platform::Kit::Vec3 n = ground.GetNormal(gx, gy);
            v.nx = n.x, v.ny = n.y, v.nz = n.z;
            out.Vertices.push_back(v);
            out.TexCoords.push_back(uv[c]);
            out.Prelit.push_back(v.z < footprint.HeightThreshold ? Platform::Kit::RGBA{255, 0, 255, 255}
                                                                  : Platform::Kit::RGBA{255, 255, 255, 255});
        }
        // Both triangles share the diagonal from corner 1 to corner 3 and run counterclockwise
        // with x east and y north.
        out.Triangles.push_back({first, static_cast<uint16_t>(first + 1), static_cast<uint16_t>(first + 3)});
        out.Triangles.push_back({static_cast<uint16_t>(first + 3), static_cast<uint16_t>(first + 1),
                                 static_cast<uint16_t>(first + 2)});
    }
    // Ring vertices were already stored, so the mesh is reset to be empty for the caller.
    if (out.Triangles.empty()) {
        out = SGroundMesh();
        return false;
    }
    return true;
}

}  // namespace ED
