/*
 * Turns a model's coloured vertices into an outline, places it on the map and finds the map
 * squares and terrain types it covers. CreateModelOutline copies the geometry and
 * ExtractModelOutline orders its red and green vertices into one counter-clockwise record. For a
 * given place and angle, ComputeFootprint moves the record onto the map, derives a height
 * threshold and hands the points to COutlineWalk. The walk first builds a chain of neighbouring
 * squares under the outline, then Run steps round it with a case table whose handlers add the
 * points and squares. The walk works in coordinates relative to its own origin and shifts its
 * results back at the end.
 */
#include "EDisplay/Services/Landscape/ModelOutline.h"

#include <algorithm>
#include <cmath>

#include "EDisplay/Services/Landscape/Landscape.h"
#include "EGameLogic/Landscape/TerrainLowRes.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Geometry.h"
#include "TwLib/Log/LogWriter.h"

namespace ED {

namespace Kit = Platform::Kit;

namespace {

// Side of a map square in world units; square indices are world coordinates divided by it and
// rounded down.
constexpr float kOutlineSquare = 100.0f;
constexpr float kMapMargin = 100.0f;
constexpr float kSamePosition = 0.000001f;
constexpr float kCornerNudge = 0.01f;

// A vertex belongs to a ring when its red and green match the key exactly; the other colour
// channels are not looked at.
struct SKey {
    uint8_t red;
    uint8_t green;
};
constexpr SKey kRedKey{255, 0};
constexpr SKey kGreenKey{0, 255};

// Finds the line of key-coloured vertices along the triangles' edges. It keeps a reference to the
// geometry, which must outlive it.
class CRingExtractor {
public:
    CRingExtractor(const SOutlineGeometry& g, SKey key) : m_G(g), m_Key(key) {
        // A triangle without a key vertex can't lead the walk anywhere, so it is dropped once here
        // instead of being tested at every step.
        for (const Kit::Triangle& t : g.Triangles) {
            if (IsKey(t.v[0]) || IsKey(t.v[1]) || IsKey(t.v[2])) m_Kept.push_back(t);
        }
    }

    // The ring's vertices in order; closed tells whether it returned to its
    // beginning.
    std::vector<int32_t> Extract(bool& closed) {
        // Two walks are needed because the first key vertex may lie in the middle of an open
        // chain. With the chain 4-2-7-9 the search starts at 2, the first walk may end at 9, and
        // the second then runs 9, 7, 2, 4 and gets the whole chain.
        closed = false;
        std::vector<int32_t> ring;
        const int32_t count = static_cast<int32_t>(m_G.Positions.size());
        int32_t start = -1;
        for (int32_t v = 0; v < count && start < 0; ++v)
            if (IsKey(v)) start = v;
        if (start < 0) return ring;
        // Every walk takes at most one step per vertex.
        const size_t budget = m_G.Positions.size() + 1;
        // The vertex before the start: the last one reached from it.
        int32_t current = start;
        int32_t previous = -1;
        bool returned = false;
        for (size_t step = 0; step < budget; ++step) {
            int32_t from = current;
            const int32_t next = Next(from, previous);
            // Next may have switched to a twin vertex at the same position; the twin is the one
            // that counts as visited, so that the following step leaves its triangle behind.
            current = from;
            if (next < 0) break;
            if (next == start) {
                returned = true;
                break;
            }
            previous = from;
            current = next;
        }
        // Round again from there: a ring that returned runs on through the
        // start until it comes back to it; a chain that ended runs back from
        // its end to its other end.
        const int32_t first = returned ? start : current;
        std::vector<bool> seen(m_G.Positions.size(), false);
        ring.push_back(first);
        seen[first] = true;
        int32_t from = first;
        // With a closed ring the vertex before the start is known, and giving it keeps the
        // direction of the first walk. With -1 no triangle is excluded, which suits the end of an
        // open chain.
        int32_t before = returned ? current : -1;
        for (size_t step = 0; step < budget; ++step) {
            int32_t at = from;
            const int32_t next = Next(at, before);
            // The twin replaces the vertex in the ring instead of being added, so a seam where the
            // model has two vertices at one position yields one outline point.
            if (at != from) {  // switched to a vertex at the same position
                seen[at] = true;
                ring.back() = at;
            }
            if (next < 0) return ring;
            if (next == first) {
                closed = true;
                return ring;
            }
            if (seen[next]) return ring;  // a loop that misses the beginning
            seen[next] = true;
            ring.push_back(next);
            before = at;
            from = next;
        }
        return ring;
    }

private:
    // Vertices beyond the colour array are no key vertices, so a geometry without colours gives an
    // empty ring.
    bool IsKey(int32_t v) const {
        if (v < 0 || static_cast<size_t>(v) >= m_G.Colors.size()) return false;
        return m_G.Colors[v].red == m_Key.red && m_G.Colors[v].green == m_Key.green;
    }
    // A negative index matches no triangle; Next relies on this when there is no previous vertex.
    static bool Has(const Kit::Triangle& t, int32_t v) { return v >= 0 && (t.v[0] == v || t.v[1] == v || t.v[2] == v); }
    int32_t OtherKey(const Kit::Triangle& t, int32_t v) const {
        for (uint16_t w : t.v)
            if (w != v && IsKey(w)) return w;
        return -1;
    }
    bool SamePosition(int32_t a, int32_t b) const {
        const size_t n = m_G.Positions.size();
        if (a < 0 || b < 0 || static_cast<size_t>(a) >= n || static_cast<size_t>(b) >= n) return false;
        const Kit::Vec3& p = m_G.Positions[a];
        const Kit::Vec3& q = m_G.Positions[b];
        return std::fabs(p.x - q.x) <= kSamePosition && std::fabs(p.y - q.y) <= kSamePosition &&
               std::fabs(p.z - q.z) <= kSamePosition;
    }
    // The vertex after v coming from u; v may switch to a vertex at its
    // position.
    int32_t Next(int32_t& v, int32_t u) const {
        for (const Kit::Triangle& t : m_Kept) {
            if (!Has(t, v) || Has(t, u)) continue;
            const int32_t other = OtherKey(t, v);
            if (other >= 0) return other;
        }
        for (const Kit::Triangle& t : m_Kept) {
            if (Has(t, u)) continue;
            for (uint16_t w : t.v) {
                if (w == v || !SamePosition(w, v)) continue;
                const int32_t other = OtherKey(t, w);
                if (other >= 0) {
                    v = w;
                    return other;
                }
            }
        }
        return -1;
    }

    const SOutlineGeometry& m_G;
    SKey m_Key;
    std::vector<Kit::Triangle> m_Kept;
};

// Squared, which is enough for comparing distances and saves the root.
float Distance2(const Kit::Vec3& a, const Kit::Vec3& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// The comparison is exact: 300 counts, 300.05 does not, and 0 counts as a multiple.
bool IsMultipleOfSquare(float v) { return std::fmod(v, kOutlineSquare) == 0.0f; }

float GroundHeight(const SOutlineTerrain& terrain, float x, float y) {
    return terrain.Landscape != nullptr ? terrain.Landscape->GetHeight(x, y) : 0.0f;
}

// Turns counter-clockwise by an angle in radians: a quarter turn takes (1, 0) to (0, 1). The
// inputs are copies, so the outputs may be the same variables.
void Rotate(float angle, float x, float y, float& ox, float& oy) {
    const float c = std::cos(angle), s = std::sin(angle);
    ox = x * c - y * s;
    oy = x * s + y * c;
}

// Rounds down, not towards zero: 250 gives 2 and -50 gives -1, where a plain cast would give 0.
int32_t FloorSquare(float v) { return static_cast<int32_t>(std::floor(v / kOutlineSquare)); }

}  // namespace

// A red ring that closes is the whole outline and is marked by a RedCount of -1. Otherwise the
// outline is the open red chain followed by the open or closed green one, and RedCount is the
// number of red points.
CModelOutline ExtractModelOutline(const SOutlineGeometry& g, const Tw::CStr& name) {
    CModelOutline record;
    record.Name = name;
    bool closed = false;
    std::vector<int32_t> ring = CRingExtractor(g, kRedKey).Extract(closed);
    if (closed) {
        record.RedCount = -1;
    } else {
        record.RedCount = static_cast<int32_t>(ring.size());
        bool greenClosed = false;
        std::vector<int32_t> green = CRingExtractor(g, kGreenKey).Extract(greenClosed);
        if (!ring.empty() && !green.empty()) {
            const Kit::Vec3& last = g.Positions[ring.back()];
            const Kit::Vec3& first = g.Positions[ring.front()];
            // The green chain may have been found from either end. It is turned so that it starts
            // at the end nearer to the last red vertex; otherwise the joined outline would cross
            // itself.
            if (Distance2(g.Positions[green.front()], last) > Distance2(g.Positions[green.front()], first))
                std::reverse(green.begin(), green.end());
        }
        ring.insert(ring.end(), green.begin(), green.end());
    }
    for (size_t i = 0; i < ring.size(); ++i) {
        const int32_t v = ring[i];
        SOutlinePoint p;
        p.x = g.Positions[v].x;
        p.y = g.Positions[v].y;
        p.z = g.Positions[v].z;
        const bool red = record.RedCount < 0 || static_cast<int32_t>(i) < record.RedCount;
        // Red points and points without a usable normal get one that points straight up; green
        // points keep their own, scaled to length 1.
        if (red || static_cast<size_t>(v) >= g.Normals.size()) {
            p.nz = 1.0f;
        } else {
            const Kit::Vec3& n = g.Normals[v];
            const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
            if (length > 0.0f) {
                p.nx = n.x / length;
                p.ny = n.y / length;
                p.nz = n.z / length;
            } else {
                p.nz = 1.0f;
            }
        }
        // Any green at all sets the flag, so points from the green chain carry 1 and those from
        // the red one 0. ComputeFootprint separates the heights by it.
        p.flag = static_cast<size_t>(v) < g.Colors.size() && g.Colors[v].green != 0 ? 1 : 0;
        record.Points.push_back(p);
    }
    // A ring drawn clockwise is turned round.
    std::vector<SOutlinePoint>& pts = record.Points;
    // The leftmost point, and the lowest of several, is a convex corner, so the turn there tells
    // the direction of the whole ring. For the square (0,0), (100,0), (100,100), (0,100) it is
    // (0,0) with neighbours (0,100) and (100,0): turn is -10000, the ring is counter-clockwise and
    // stays. Listed the other way round, turn is +10000 and the points are reversed.
    if (pts.size() >= 3) {
        size_t low = 0;
        for (size_t i = 1; i < pts.size(); ++i)
            if (pts[i].x < pts[low].x) low = i;
        const float minX = pts[low].x;
        for (size_t i = 0; i < pts.size(); ++i)
            if (std::fabs(pts[i].x - minX) <= 0.00000001f && pts[i].y < pts[low].y) low = i;
        const SOutlinePoint& r = pts[low];
        const SOutlinePoint& p = pts[(low + pts.size() - 1) % pts.size()];
        const SOutlinePoint& q = pts[(low + 1) % pts.size()];
        auto unit = [](float x, float y, float& ux, float& uy) {
            const float l = std::sqrt(x * x + y * y);
            ux = l > 0.0f ? x / l : 0.0f;
            uy = l > 0.0f ? y / l : 0.0f;
        };
        float ax, ay, bx, by;
        unit(r.x - p.x, r.y - p.y, ax, ay);
        unit(q.x - r.x, q.y - r.y, bx, by);
        // If both edges run in the same direction, turn is about 0 and says nothing, so the order
        // is left alone.
        const bool differ = std::fabs(ax - bx) > 0.000001f || std::fabs(ay - by) > 0.000001f;
        const float turn = (q.y - r.y) * (p.x - r.x) - (q.x - r.x) * (p.y - r.y);
        if (differ && turn >= 0.0f) std::reverse(pts.begin(), pts.end());
    }
    // The box takes in all vertices of the geometry, not just those on the outline.
    if (!g.Positions.empty()) {
        record.Bounds.inf = record.Bounds.sup = g.Positions[0];
        for (const Kit::Vec3& v : g.Positions) {
            record.Bounds.inf = {std::min(record.Bounds.inf.x, v.x), std::min(record.Bounds.inf.y, v.y),
                                 std::min(record.Bounds.inf.z, v.z)};
            record.Bounds.sup = {std::max(record.Bounds.sup.x, v.x), std::max(record.Bounds.sup.y, v.y),
                                 std::max(record.Bounds.sup.z, v.z)};
        }
    }
    return record;
}

// Reads the first atomic's first morph target only, in the geometry's own coordinates with no
// frame transform. When any of these is missing, the result is a record that has the name but no
// points.
CModelOutline CreateModelOutline(Kit::Clump* clump, const Tw::CStr& name) {
    SOutlineGeometry g;
    if (clump != nullptr && !clump->Atomics().empty() && clump->Atomics()[0] != nullptr) {
        Kit::Geometry* geometry = clump->Atomics()[0]->GetGeometry();
        Kit::MorphTarget* target = geometry != nullptr ? geometry->GetMorphTarget(0) : nullptr;
        if (target != nullptr && target->positions != nullptr) {
            const int count = geometry->GetNumVertices();
            g.Positions.assign(target->positions, target->positions + count);
            if (target->normals != nullptr) g.Normals.assign(target->normals, target->normals + count);
            if (geometry->GetPreLightColors() != nullptr)
                g.Colors.assign(geometry->GetPreLightColors(), geometry->GetPreLightColors() + count);
            if (geometry->GetTriangles() != nullptr) {
                for (int i = 0; i < geometry->GetNumTriangles(); ++i) {
                    const Kit::Triangle& t = geometry->GetTriangles()[i];
                    // A triangle naming a vertex the geometry does not have is left out.
                    if (t.v[0] < count && t.v[1] < count && t.v[2] < count) g.Triangles.push_back(t);
                }
            }
        }
    }
    return ExtractModelOutline(g, name);
}

// Rotates the outline about the model's origin, moves it to (x, y) and lifts it by the ground
// height there. Without a landscape the map size is 0, no point can pass the margin test and the
// result is empty.
void PlaceOutline(const CModelOutline& record, float x, float y, float angle, const SOutlineTerrain& terrain,
                  std::vector<SOutlinePoint>& out) {
    out.clear();
    const float z = GroundHeight(terrain, x, y);
    const float width = terrain.Landscape != nullptr ? terrain.Landscape->GetWorldWidth() : 0.0f;
    const float height = terrain.Landscape != nullptr ? terrain.Landscape->GetWorldHeight() : 0.0f;
    for (const SOutlinePoint& p : record.Points) {
        SOutlinePoint q = p;
        Rotate(angle, p.x, p.y, q.x, q.y);
        q.x += x;
        q.y += y;
        q.z = p.z + z;
        Rotate(angle, p.nx, p.ny, q.nx, q.ny);
        // Moves points off the square borders, 300 to 300.05 in x or 300.01 in y, so that each
        // lies clearly in one square and no vertex sits on a grid line that the inside test scans.
        if (IsMultipleOfSquare(q.x)) q.x += 0.05f;
        if (IsMultipleOfSquare(q.y)) q.y += 0.01f;
        // Also drops points that are no numbers.
        if (!(q.x >= kMapMargin && q.y >= kMapMargin && q.x <= width - kMapMargin && q.y <= height - kMapMargin))
            continue;
        out.push_back(q);
    }
}

// Encloses the four rotated corners of the model's box: one reaching from -50 to 50 both ways,
// turned by 45 degrees, reaches about 70.7. The result is flat, with both z values at the ground
// height of (x, y).
Kit::BBox GetPlacedBounds(const CModelOutline& record, float x, float y, float angle, const SOutlineTerrain& terrain) {
    const float z = GroundHeight(terrain, x, y);
    Kit::BBox box{};
    bool first = true;
    for (float cx : {record.Bounds.inf.x, record.Bounds.sup.x}) {
        for (float cy : {record.Bounds.inf.y, record.Bounds.sup.y}) {
            float px, py;
            Rotate(angle, cx, cy, px, py);
            px += x;
            py += y;
            if (first) {
                box.inf = box.sup = {px, py, z};
                first = false;
            }
            box.inf = {std::min(box.inf.x, px), std::min(box.inf.y, py), z};
            box.sup = {std::max(box.sup.x, px), std::max(box.sup.y, py), z};
        }
    }
    return box;
}

// Gives one bit for each side: 1 for +x, 2 for +y, 4 for -x, 8 for -y. From (3, 5) to (4, 5) it is
// 1. Equal squares, diagonal ones and squares further apart give 0.
uint8_t OutlineDirectionCode(const SOutlineSquare& from, const SOutlineSquare& to) {
    const int16_t dx = static_cast<int16_t>(static_cast<int16_t>(to.x) - static_cast<int16_t>(from.x));
    const int16_t dy = static_cast<int16_t>(static_cast<int16_t>(to.y) - static_cast<int16_t>(from.y));
    if (dy == 0 && dx == 1) return 1;
    if (dy == 0 && dx == -1) return 4;
    if (dx == 0 && dy == 1) return 2;
    if (dx == 0 && dy == -1) return 8;
    return 0;
}

COutlineWalk::COutlineWalk(const std::vector<SOutlinePoint>& placed, int32_t redCount, float heightThreshold)
    : m_Placed(placed), m_RedCount(redCount), m_Threshold(heightThreshold) {
    if (placed.empty()) return;
    float minX = placed[0].x, minY = placed[0].y;
    for (const SOutlinePoint& p : placed) {
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
    }
    // The origin lies at least two squares before the smallest point, on a square border, but not
    // below 0: a minimum of 1234 gives 1000, one of 150 gives 0. Being a multiple of 100, it
    // shifts square indices by a whole number.
    m_OriginX = std::floor(std::max(0.0f, minX - 2.0f * kOutlineSquare) / kOutlineSquare) * kOutlineSquare;
    m_OriginY = std::floor(std::max(0.0f, minY - 2.0f * kOutlineSquare) / kOutlineSquare) * kOutlineSquare;
    m_Local = placed;
    for (SOutlinePoint& p : m_Local) {
        p.x -= m_OriginX;
        p.y -= m_OriginY;
    }
    BuildChain();
}

// Leaves out a repeat of the last square, since two equal neighbours would have no direction
// between them.
void COutlineWalk::Append(const SOutlineSquare& square) {
    if (m_Chain.empty() || !(m_Chain.back() == square)) m_Chain.push_back(square);
}

// Follows the edge from a to b, adding one square for each side it crosses until b's square is
// reached. The chain must already end in the square where the edge starts. From (250, 250) to
// (420, 280) the first crossing is at t = 50/170, about 0.29, which adds (3, 2); the second adds
// (4, 2).
void COutlineWalk::StepEdge(SOutlinePoint a, const SOutlinePoint& b, size_t& budget) {
    const SOutlineSquare end{FloorSquare(b.x), FloorSquare(b.y)};
    while (budget > 0) {
        --budget;
        const SOutlineSquare c = m_Chain.back();
        if (c == end) return;
        const float dx = b.x - a.x, dy = b.y - a.y;
        // Less than a tenth of a unit is left, too short to compute crossings with. A diagonal gap
        // is closed through a square in between, so that neighbours in the chain still share a
        // side.
        if (dx * dx + dy * dy < 0.01f) {
            if (c.x != end.x && c.y != end.y) Append({end.x, c.y});
            Append(end);
            return;
        }
        // Sides in the order of preference on equal parameters: +x, +y, -x, -y.
        float best = 2.0f;
        int side = -1;
        auto consider = [&](int s, float t) {
            if (t < best) {
                best = t;
                side = s;
            }
        };
        // Only sides facing the end square are considered, and the nearest crossing wins. Because
        // the comparison in consider is strict, the order of these lines settles ties.
        if (end.x > c.x && dx != 0.0f) consider(0, (kOutlineSquare * static_cast<float>(c.x + 1) - a.x) / dx);
        if (end.y > c.y && dy != 0.0f) consider(1, (kOutlineSquare * static_cast<float>(c.y + 1) - a.y) / dy);
        if (end.x < c.x && dx != 0.0f) consider(2, (kOutlineSquare * static_cast<float>(c.x) - a.x) / dx);
        if (end.y < c.y && dy != 0.0f) consider(3, (kOutlineSquare * static_cast<float>(c.y) - a.y) / dy);
        float t = side < 0 ? 1.0f : std::clamp(best, 0.0f, 1.0f);
        // No crossing was found although the end square is not reached: step towards it anyway, in
        // x first, and go on from the end of the edge.
        if (side < 0) side = end.x != c.x ? (end.x > c.x ? 0 : 2) : (end.y > c.y ? 1 : 3);
        SOutlinePoint p = a;
        p.x = a.x + dx * t;
        p.y = a.y + dy * t;
        const bool onX = IsMultipleOfSquare(p.x);
        const bool onY = IsMultipleOfSquare(p.y);
        // The edge passes exactly through a corner. The walk goes round it counter-clockwise, one
        // square at a time, instead of jumping diagonally: at corner (300, 300) coming from square
        // (2, 2) it takes side +x, and the point moves to (300.01, 299.99), inside square (3, 2).
        if (onX && onY) {
            const SOutlineSquare k{static_cast<int32_t>(p.x / kOutlineSquare), static_cast<int32_t>(p.y / kOutlineSquare)};
            if (c.x < k.x && c.y < k.y) {
                p.x += kCornerNudge, p.y -= kCornerNudge, side = 0;
            } else if (c.x == k.x && c.y < k.y) {
                p.x += kCornerNudge, p.y += kCornerNudge, side = 1;
            } else if (c == k) {
                p.x -= kCornerNudge, p.y += kCornerNudge, side = 2;
            } else if (c.x < k.x && c.y == k.y) {
                p.x -= kCornerNudge, p.y -= kCornerNudge, side = 3;
            }
        } else if (onX && side == 2) {
            p.x -= kCornerNudge;
        } else if (onY && side == 3) {
            p.y -= kCornerNudge;
        }
        static constexpr int kStepX[4] = {1, 0, -1, 0};
        static constexpr int kStepY[4] = {0, 1, 0, -1};
        Append({c.x + kStepX[side], c.y + kStepY[side]});
        a = p;
    }
}

void COutlineWalk::BuildChain() {
    m_Chain.clear();
    if (m_Local.empty()) return;
    m_Chain.push_back({FloorSquare(m_Local[0].x), FloorSquare(m_Local[0].y)});
    // Each step crosses one square side; no edge of a sane outline crosses
    // more sides than the squares its box spans, so the walk is capped there.
    float minX = m_Local[0].x, maxX = minX, minY = m_Local[0].y, maxY = minY;
    for (const SOutlinePoint& p : m_Local) {
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    // Computed in double and capped before the cast. Four points in a box of 400 by 300 give a
    // span of 11 and a budget of 11 * 4 * 4 + 16 = 192 steps, shared by all edges.
    const double spanSquares = (static_cast<double>(maxX) - minX + static_cast<double>(maxY) - minY) / kOutlineSquare + 4.0;
    const double cap = std::min(spanSquares * 4.0 * static_cast<double>(m_Local.size()) + 16.0, 16.0e6);
    size_t budget = static_cast<size_t>(cap);
    for (size_t i = 0; i < m_Local.size() && budget > 0; ++i) {
        StepEdge(m_Local[i], m_Local[(i + 1) % m_Local.size()], budget);
    }
    // The last edge leads back into the first square; the repeat is removed because Run treats the
    // chain as circular.
    if (m_Chain.size() > 1 && m_Chain.back() == m_Chain.front()) m_Chain.pop_back();
    // An outline inside a single square gets its right neighbour as a second one, so that there is
    // a direction to step in.
    if (m_Chain.size() == 1) m_Chain.push_back({m_Chain[0].x + 1, m_Chain[0].y});
}

// Appends the x of each edge's crossing with the line, then sorts everything in out, including
// what was there before. Edges that are almost level are skipped, which also avoids dividing by
// zero. A vertex exactly on the line is reported by both its edges.
void CollectScanlineCrossings(const std::vector<SOutlinePoint>& polygon, float lineY, std::vector<float>& out) {
    const size_t n = polygon.size();
    for (size_t i = 0; i < n; ++i) {
        const SOutlinePoint& p = polygon[i];
        const SOutlinePoint& q = polygon[(i + 1) % n];
        const float d = q.y - p.y;
        if (!(std::fabs(d) > 1e-6f)) continue;
        const float t = (lineY - p.y) / d;
        if (t >= 0.0f && t <= 1.0f) out.push_back(p.x + t * (q.x - p.x));
    }
    std::stable_sort(out.begin(), out.end());
}

// Counts the crossings at or to the left of the grid point; an odd count means inside. With
// crossings at 250 and 620, column 4 has one and is inside, column 7 has two and is outside.
// Answers are cached, which holds good as long as m_Local stays the same. Columns and rows are
// relative to the walk's origin.
bool COutlineWalk::IsGridPointInside(int32_t column, int32_t row) {
    const auto key = std::make_pair(column, row);
    const auto found = m_InsideCache.find(key);
    if (found != m_InsideCache.end()) return found->second;
    const float lineY = kOutlineSquare * static_cast<float>(row);
    const float limitX = kOutlineSquare * static_cast<float>(column);
    std::vector<float> crossings;
    CollectScanlineCrossings(m_Local, lineY, crossings);
    size_t count = 0;
    while (count < crossings.size() && crossings[count] <= limitX) ++count;
    const bool inside = (count % 2) == 1;
    m_InsideCache.emplace(key, inside);
    return inside;
}

// Decides whether Run swaps its starting pair. It tests the two ends of the side shared by the
// last and the first square: an even k means a vertical side, an odd k a horizontal one. If just
// one end is inside, the answer is whether it is the first. If both are outside, the turn at the
// outline's first point decides, read with opposite signs for directions 1 and 8 and for the
// others.
bool COutlineWalk::StartTest(uint8_t b, int32_t k) {
    const SOutlineSquare s = (b == 1 || b == 2) ? m_Chain.front() : m_Chain.back();
    const bool g1 = IsGridPointInside(s.x, s.y);
    const bool g2 = IsGridPointInside(s.x + (k % 2), s.y + 1 - (k % 2));
    if (g1 != g2) return g1;
    if (g1 && g2) return false;
    if (m_Local.size() < 2) return false;
    const SOutlinePoint& p0 = m_Local[0];
    const SOutlinePoint& p1 = m_Local[1];
    const SOutlinePoint& pl = m_Local.back();
    const float a = (p1.y - p0.y) * (pl.x - p0.x) - (p1.x - p0.x) * (pl.y - p0.y);
    return (b == 1 || b == 8) ? a >= 0.0f : a < 0.0f;
}

void COutlineWalk::Run(const IOutlineCaseTable& cases, std::vector<SOutlinePoint>& points,
                       std::vector<SOutlineSquare>& squares, bool heights) {
    points.clear();
    squares.clear();
    if (m_Chain.empty()) return;
    // The state before the first square comes from the step that leads into it, from the chain's
    // last square. Direction 2 gives k = 1 and the pair (0, 1), or (1, 0) if StartTest says so.
    const uint8_t b = OutlineDirectionCode(m_Chain.back(), m_Chain.front());
    const int32_t k = b == 2 ? 1 : b == 4 ? 2 : b == 8 ? 3 : 0;
    static constexpr uint8_t kFirst[4] = {0, 0, 1, 3};
    static constexpr uint8_t kSecond[4] = {3, 1, 2, 2};
    SSidePair pair{kFirst[k], kSecond[k]};
    if (StartTest(b, k)) std::swap(pair.first, pair.second);
    m_StartPair = pair;

    bool inside = false;
    const size_t n = m_Chain.size();
    for (size_t i = 0; i < n; ++i) {
        const SOutlineSquare& square = m_Chain[i];
        const uint8_t toPrevious = OutlineDirectionCode(square, m_Chain[(i + n - 1) % n]);
        const uint8_t toNext = OutlineDirectionCode(square, m_Chain[(i + 1) % n]);
        const SOutlineCase* entry = cases.Find(pair, toPrevious, toNext);
        if (entry == nullptr) {
            // A chain step no transition knows: the tile adds nothing and
            // the walk goes on in its state.
            Tw::LogPrintf("Warning: the outline walk has no transition for (%u, %u) from %u to %u\n",
                          static_cast<unsigned>(pair.first), static_cast<unsigned>(pair.second),
                          static_cast<unsigned>(toPrevious), static_cast<unsigned>(toNext));
            continue;
        }
        SOutlineHandlerArgs args;
        args.Square = square;
        args.Chain = &m_Chain;
        args.Points = &points;
        args.Squares = &squares;
        args.OriginX = m_OriginX;
        args.OriginY = m_OriginY;
        args.HeightThreshold = m_Threshold;
        args.Walk = this;
        // The two handlers answer in opposite senses: Outside returning false enters the inside
        // state, and Inside returning true leaves it. A case without the handler keeps the state
        // as it is, but its Next still applies.
        if (!inside) {
            if (entry->Outside && !entry->Outside(args)) inside = true;
        } else {
            if (entry->Inside && entry->Inside(args)) inside = false;
        }
        pair = entry->Next;
    }
    // The handlers wrote relative to the walk's origin. Points must be shifted back before the
    // heights are taken, because HeightAt measures against the placed outline in map coordinates.
    for (SOutlinePoint& p : points) {
        p.x += m_OriginX;
        p.y += m_OriginY;
    }
    const int32_t sx = static_cast<int32_t>(m_OriginX / kOutlineSquare);
    const int32_t sy = static_cast<int32_t>(m_OriginY / kOutlineSquare);
    for (SOutlineSquare& s : squares) {
        s.x += sx;
        s.y += sy;
    }
    if (heights) {
        for (SOutlinePoint& p : points) p.z = HeightAt(p.x, p.y);
    }
}

// Takes the height from the nearest outline edge. Near an end, that end's height counts. Further
// away a closed red ring is interpolated, while an outline with a green part takes the lower end.
// For an edge from (0, 0) at height 10 to (400, 0) at height 30, the point (200, 50) gets 20 in
// the first case and 10 in the second. An empty outline gives 0.
float COutlineWalk::HeightAt(float x, float y) const {
    float best = 3.4028235e38f;
    float height = 0.0f;
    const size_t n = m_Placed.size();
    for (size_t k = 0; k < n; ++k) {
        const SOutlinePoint& a = m_Placed[k];
        const SOutlinePoint& b = m_Placed[(k + 1) % n];
        const float ex = b.x - a.x, ey = b.y - a.y;
        const float length2 = ex * ex + ey * ey;
        // Position of the point's foot along the edge, 0 at a and 1 at b; an edge of no length
        // counts as its point a.
        const float q = length2 > 0.0f ? ((x - a.x) * ex + (y - a.y) * ey) / length2 : 0.0f;
        float d;
        if (q <= 0.00000001f) {
            d = (x - a.x) * (x - a.x) + (y - a.y) * (y - a.y);
        } else if (q >= 0.99999999f) {
            d = (x - b.x) * (x - b.x) + (y - b.y) * (y - b.y);
        } else {
            const float px = a.x + ex * q - x, py = a.y + ey * q - y;
            d = px * px + py * py;
        }
        if (!(d < best)) continue;
        const float da = (x - a.x) * (x - a.x) + (y - a.y) * (y - a.y);
        const float db = (x - b.x) * (x - b.x) + (y - b.y) * (y - b.y);
        const SOutlinePoint& e = da < db ? a : b;
        const float m = std::min(da, db);
        // The nearer end is less than one square away. Its own distance is stored, which may be
        // larger than that to the edge, so a later edge that is nearer can still take over.
        if (m < kOutlineSquare * kOutlineSquare) {
            height = e.z;
            best = m;
        } else if (m_RedCount < 0) {
            const float t = std::clamp(q, 0.0f, 1.0f);
            height = a.z + (b.z - a.z) * t;
            best = d;
        } else if (q >= -0.0000000001f && q <= 1.0000000001f) {
            height = std::min(a.z, b.z);
            best = d;
        } else {
            height = e.z;
            best = m;
        }
    }
    return height;
}

void ComputeFootprint(CModelOutline& record, float x, float y, float angle, const SOutlineTerrain& terrain,
                      const IOutlineCaseTable& cases, SFootprint& out, bool heights) {
    out = SFootprint();
    std::vector<SOutlinePoint> placed;
    PlaceOutline(record, x, y, angle, terrain, placed);
    float lowestFlagged = 999999.0f;
    float highestOther = -999999.0f;
    for (const SOutlinePoint& p : placed) {
        if (p.flag != 0) {
            lowestFlagged = std::min(lowestFlagged, p.z);
        } else {
            highestOther = std::max(highestOther, p.z);
        }
    }
    // Halfway between the lowest flagged and the highest other point: 30 and 10 give 20. If one
    // kind is missing, its starting value carries the result far away: with only unflagged points
    // at 20 it is 500009.5, so that ordinary ground counts as below. With no points at all it is
    // 0.
    record.HeightThreshold = (lowestFlagged + highestOther) * 0.5f;
    COutlineWalk walk(placed, record.RedCount, record.HeightThreshold);
    walk.Run(cases, out.Points, out.Squares, heights);
    out.Chain = walk.GetChain();

    const EGL::CTerrainLowResDisplay* lowRes = terrain.LowRes;
    auto typeAt = [lowRes](int32_t nx, int32_t ny) -> uint32_t {
        if (lowRes == nullptr || !lowRes->IsNodeInside(nx, ny)) return 0;
        return lowRes->GetTerrainType(nx, ny);
    };
    std::map<uint32_t, uint32_t> above;
    std::map<uint32_t, uint32_t> below;
    for (const SOutlineSquare& s : out.Squares) {
        // One low-resolution node spans four squares, or 400 units, each way. Types without an
        // entry in the remap table become 0.
        uint32_t type = typeAt(s.x / 4, s.y / 4);
        if (terrain.Remap != nullptr) type = type < terrain.Remap->size() ? (*terrain.Remap)[type] : 0;
        const float h = terrain.Landscape != nullptr && s.x >= 0 && s.y >= 0 &&
                                s.x <= terrain.Landscape->GetLastSquareX() && s.y <= terrain.Landscape->GetLastSquareY()
                            ? terrain.Landscape->GetNodeHeight(s.x, s.y)
                            : 0.0f;
        // The ground height at the square's own node decides which of the two counts it adds to;
        // squares outside the landscape count as height 0.
        ++(h >= record.HeightThreshold ? above : below)[type];
    }
    auto mostFrequent = [](const std::map<uint32_t, uint32_t>& counts) {
        uint32_t type = 0, best = 0;
        for (const auto& [t, c] : counts) {
            // The map runs through the types in ascending order and only a larger count replaces
            // the best, so on a tie the lowest type wins.
            if (c > best) {
                best = c;
                type = t;
            }
        }
        return type;
    };
    // Without any squares, the terrain under the given position stands for both types.
    if (above.empty() && below.empty()) {
        const uint32_t centre = typeAt(static_cast<int32_t>(x / 400.0f), static_cast<int32_t>(y / 400.0f));
        out.TypeAbove = out.TypeBelow = centre;
        return;
    }
    // If one side has no squares it takes the type of the other, so TypeAbove must be set before
    // TypeBelow, which may copy it.
    out.TypeAbove = !above.empty() ? mostFrequent(above) : mostFrequent(below);
    out.TypeBelow = !below.empty() ? mostFrequent(below) : out.TypeAbove;
}

}  // namespace ED
