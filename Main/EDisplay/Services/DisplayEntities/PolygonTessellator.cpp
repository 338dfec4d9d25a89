#include "EDisplay/Services/DisplayEntities/PolygonTessellator.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace ED {

void CTessTriangleCollector::Begin(uint32_t type) {
    m_Type = type;
    m_Current.clear();
}

void CTessTriangleCollector::End() {
    const std::vector<uint16_t>& s = m_Current;
    const size_t n = s.size();
    if (m_Type == kTessTriangles) {
        for (size_t i = 0; i + 2 < n; i += 3) m_Triangles.push_back({s[i], s[i + 1], s[i + 2]});
    } else if (m_Type == kTessTriangleStrip) {
        // Triangle k is (k, k + 1, k + 2), every second one turned round:
        // (s1, s2, s0), (s1, s3, s2), (s3, s4, s2), (s3, s5, s4) ...
        for (size_t k = 0; k + 2 < n; ++k) {
            if (k % 2 == 0) {
                m_Triangles.push_back({s[k + 1], s[k + 2], s[k]});
            } else {
                m_Triangles.push_back({s[k], s[k + 2], s[k + 1]});
            }
        }
    } else if (m_Type == kTessTriangleFan) {
        for (size_t i = 0; i + 2 < n; ++i) m_Triangles.push_back({s[0], s[i + 1], s[i + 2]});
    }
    m_Current.clear();
}

namespace {

struct STessPoint {
    double X, Y;
    uint16_t Data;
};

struct STessNode {
    double X, Y;
    uint16_t Data;
    int32_t Prev, Next;
};

// Twice the signed area of the triangle (a, b, c): positive when it turns
// counter-clockwise.
template <class P>
double TessCross(const P& a, const P& b, const P& c) {
    return (b.X - a.X) * (c.Y - a.Y) - (b.Y - a.Y) * (c.X - a.X);
}

template <class P>
bool TessSamePlace(const P& a, const P& b) {
    return a.X == b.X && a.Y == b.Y;
}

template <class Ring>
double TessSignedArea(const Ring& ring) {
    double area = 0.0;
    for (size_t i = 0, n = ring.size(); i < n; ++i) {
        const auto& a = ring[i];
        const auto& b = ring[(i + 1) % n];
        area += a.X * b.Y - b.X * a.Y;
    }
    return 0.5 * area;
}

// Where a point lies against a ring: 1 inside, -1 outside, 0 on its edges
// (within eps).
int TessLocate(const std::vector<STessPoint>& ring, double x, double y, double eps) {
    bool inside = false;
    const size_t n = ring.size();
    for (size_t i = 0; i < n; ++i) {
        const STessPoint& a = ring[i];
        const STessPoint& b = ring[(i + 1) % n];
        const double ex = b.X - a.X, ey = b.Y - a.Y;
        const double cross = ex * (y - a.Y) - ey * (x - a.X);
        const double length2 = ex * ex + ey * ey;
        if (cross * cross <= eps * length2) {
            const double along = (x - a.X) * ex + (y - a.Y) * ey;
            if (along >= -eps && along <= length2 + eps) return 0;
        }
        if ((a.Y > y) != (b.Y > y) && x < a.X + (y - a.Y) * ex / ey) inside = !inside;
    }
    return inside ? 1 : -1;
}

// Whether `inner` lies inside `outer`: its first vertex that is not on the
// outer ring decides (false when every vertex is on it).
bool TessContains(const std::vector<STessPoint>& outer, const std::vector<STessPoint>& inner, double eps) {
    for (const STessPoint& p : inner) {
        const int where = TessLocate(outer, p.X, p.Y, eps);
        if (where != 0) return where > 0;
    }
    return false;
}

class CEarClipper {
public:
    CEarClipper(double eps, CTessTriangleCollector& out) : m_Eps(eps), m_Out(out) {}

    // A ring of nodes in the given order; answers its first node.
    int32_t AddRing(const std::vector<STessPoint>& ring) {
        const auto first = static_cast<int32_t>(m_Nodes.size());
        const auto n = static_cast<int32_t>(ring.size());
        for (int32_t i = 0; i < n; ++i) {
            m_Nodes.push_back({ring[i].X, ring[i].Y, ring[i].Data, first + (i + n - 1) % n, first + (i + 1) % n});
        }
        return first;
    }

    // Joins a clockwise hole to the counter-clockwise ring through `start`
    // by a pair of edges from the hole's rightmost vertex to a vertex of the
    // ring it sees.  False when no such vertex is found (the hole is left
    // out).
    bool Bridge(int32_t start, int32_t hole) {
        int32_t m = hole;
        for (int32_t h = m_Nodes[hole].Next; h != hole; h = m_Nodes[h].Next) {
            if (m_Nodes[h].X > m_Nodes[m].X || (m_Nodes[h].X == m_Nodes[m].X && m_Nodes[h].Y < m_Nodes[m].Y)) m = h;
        }
        const STessNode M = m_Nodes[m];
        // The nearest crossing of the ray from M towards +x with the ring.
        double nearest = std::numeric_limits<double>::infinity();
        int32_t candidate = -1;
        int32_t node = start;
        do {
            const STessNode& a = m_Nodes[node];
            const STessNode& b = m_Nodes[a.Next];
            if ((a.Y <= M.Y && M.Y <= b.Y) || (b.Y <= M.Y && M.Y <= a.Y)) {
                if (a.Y == b.Y) {
                    // An edge along the ray: its nearer end.
                    for (int32_t end : {node, a.Next}) {
                        const double x = m_Nodes[end].X;
                        if (x >= M.X && x < nearest) nearest = x, candidate = end;
                    }
                } else {
                    const double x = a.X + (M.Y - a.Y) * (b.X - a.X) / (b.Y - a.Y);
                    if (x >= M.X && x < nearest) {
                        nearest = x;
                        if (x == a.X && M.Y == a.Y) {
                            candidate = node;
                        } else if (x == b.X && M.Y == b.Y) {
                            candidate = a.Next;
                        } else {
                            candidate = a.X > b.X ? node : a.Next;
                        }
                    }
                }
            }
            node = a.Next;
        } while (node != start);
        if (candidate < 0) return false;
        const STessNode I{nearest, M.Y, 0, 0, 0};
        const STessNode P = m_Nodes[candidate];
        // A reflex vertex inside the triangle (M, I, P) hides P; the one
        // nearest in angle to the ray is seen.
        if (!(P.X == I.X && P.Y == I.Y)) {
            const bool ccw = TessCross(M, I, P) > 0.0;
            double bestCos = -2.0, bestDistance = 0.0;
            node = start;
            do {
                const STessNode& r = m_Nodes[node];
                const bool inside = ccw ? InTriangle(M, I, P, r) : InTriangle(P, I, M, r);
                if (node != candidate && !TessSamePlace(r, M) && IsReflexOrFlat(node) && inside) {
                    const double dx = r.X - M.X, dy = r.Y - M.Y;
                    const double distance = std::sqrt(dx * dx + dy * dy);
                    const double cosine = distance > 0.0 ? dx / distance : 1.0;
                    if (cosine > bestCos || (cosine == bestCos && distance < bestDistance)) {
                        bestCos = cosine;
                        bestDistance = distance;
                        candidate = node;
                    }
                }
                node = r.Next;
            } while (node != start);
        }
        // P -> M -> hole ... -> M' -> P' -> P's old next.
        const int32_t p = candidate;
        const int32_t pNext = m_Nodes[p].Next;
        const int32_t mPrev = m_Nodes[m].Prev;
        const auto m2 = static_cast<int32_t>(m_Nodes.size());
        m_Nodes.push_back(m_Nodes[m]);
        const auto p2 = static_cast<int32_t>(m_Nodes.size());
        m_Nodes.push_back(m_Nodes[p]);
        m_Nodes[p].Next = m;
        m_Nodes[m].Prev = p;
        m_Nodes[mPrev].Next = m2;
        m_Nodes[m2].Prev = mPrev;
        m_Nodes[m2].Next = p2;
        m_Nodes[p2].Prev = m2;
        m_Nodes[p2].Next = pNext;
        m_Nodes[pNext].Prev = p2;
        return true;
    }

    // Cuts the counter-clockwise ring through `start` into ears.
    void Clip(int32_t start) {
        int32_t count = 1;
        for (int32_t n = m_Nodes[start].Next; n != start; n = m_Nodes[n].Next) ++count;
        m_Out.Begin(kTessTriangles);
        int32_t current = start;
        while (count > 3) {
            int32_t ear = -1;
            int32_t node = current;
            for (int32_t step = 0; step < count; ++step, node = m_Nodes[node].Next) {
                if (IsEar(node)) {
                    ear = node;
                    break;
                }
            }
            if (ear < 0) ear = Fallback(current, count);
            if (ear < 0) break;  // no area left
            const STessNode& e = m_Nodes[ear];
            if (TessCross(m_Nodes[e.Prev], e, m_Nodes[e.Next]) > m_Eps) Emit(e.Prev, ear, e.Next);
            current = e.Next;
            Remove(ear);
            --count;
        }
        if (count == 3) {
            const STessNode& b = m_Nodes[current];
            if (TessCross(m_Nodes[b.Prev], b, m_Nodes[b.Next]) > m_Eps) Emit(b.Prev, current, b.Next);
        }
        m_Out.End();
    }

private:
    bool IsReflexOrFlat(int32_t node) const {
        const STessNode& b = m_Nodes[node];
        return TessCross(m_Nodes[b.Prev], b, m_Nodes[b.Next]) <= m_Eps;
    }

    // p in or on the counter-clockwise triangle (a, b, c).
    bool InTriangle(const STessNode& a, const STessNode& b, const STessNode& c, const STessNode& p) const {
        return TessCross(a, b, p) >= -m_Eps && TessCross(b, c, p) >= -m_Eps && TessCross(c, a, p) >= -m_Eps;
    }

    bool IsEar(int32_t node) const {
        const STessNode& b = m_Nodes[node];
        const STessNode& a = m_Nodes[b.Prev];
        const STessNode& c = m_Nodes[b.Next];
        if (TessCross(a, b, c) <= m_Eps) return false;
        // Only vertices that are not convex can lie in an ear of a simple
        // ring; a vertex on the ear's edges blocks it too.
        for (int32_t n = c.Next; n != b.Prev; n = m_Nodes[n].Next) {
            const STessNode& p = m_Nodes[n];
            if (TessSamePlace(p, a) || TessSamePlace(p, b) || TessSamePlace(p, c)) continue;
            if (IsReflexOrFlat(n) && InTriangle(a, b, c, p)) return false;
        }
        return true;
    }

    // No ear: a ring that is not simple (or lost to rounding).  A spike (a
    // vertex whose neighbours lie on one side of it along one line) goes
    // first; else the convex vertex of the largest triangle; -1 when no
    // vertex is convex.
    int32_t Fallback(int32_t start, int32_t count) const {
        int32_t best = -1;
        double bestArea = m_Eps;
        int32_t node = start;
        for (int32_t step = 0; step < count; ++step, node = m_Nodes[node].Next) {
            const STessNode& b = m_Nodes[node];
            const STessNode& a = m_Nodes[b.Prev];
            const STessNode& c = m_Nodes[b.Next];
            const double cross = TessCross(a, b, c);
            if (std::fabs(cross) <= m_Eps && (a.X - b.X) * (c.X - b.X) + (a.Y - b.Y) * (c.Y - b.Y) > 0.0) return node;
            if (cross > bestArea) {
                bestArea = cross;
                best = node;
            }
        }
        return best;
    }

    void Emit(int32_t a, int32_t b, int32_t c) {
        m_Out.Vertex(m_Nodes[a].Data);
        m_Out.Vertex(m_Nodes[b].Data);
        m_Out.Vertex(m_Nodes[c].Data);
    }

    void Remove(int32_t node) {
        STessNode& n = m_Nodes[node];
        m_Nodes[n.Prev].Next = n.Next;
        m_Nodes[n.Next].Prev = n.Prev;
    }

    std::vector<STessNode> m_Nodes;
    double m_Eps;
    CTessTriangleCollector& m_Out;
};

bool TessStrictlyConvex(const std::vector<STessPoint>& ring, double eps) {
    const size_t n = ring.size();
    for (size_t i = 0; i < n; ++i) {
        if (TessCross(ring[(i + n - 1) % n], ring[i], ring[(i + 1) % n]) <= eps) return false;
    }
    return true;
}

}  // namespace

void CPolygonTessellator::BeginPolygon() {
    m_Contours.clear();
    m_InContour = false;
}

void CPolygonTessellator::BeginContour() {
    m_Contours.emplace_back();
    m_InContour = true;
}

void CPolygonTessellator::AddVertex(double x, double y, uint16_t data) {
    if (!m_InContour) BeginContour();
    m_Contours.back().push_back({x, y, data});
}

void CPolygonTessellator::EndContour() { m_InContour = false; }

void CPolygonTessellator::EndPolygon(CTessTriangleCollector& out) {
    m_InContour = false;
    // Rings without repeated neighbours, with an area, and the tolerance of
    // the polygon's size.
    std::vector<std::vector<STessPoint>> rings;
    double minX = std::numeric_limits<double>::infinity(), maxX = -minX, minY = minX, maxY = -minX;
    for (const Contour& contour : m_Contours) {
        std::vector<STessPoint> ring;
        for (const SPoint& p : contour) {
            if (!std::isfinite(p.X) || !std::isfinite(p.Y)) continue;
            if (!ring.empty() && TessSamePlace(ring.back(), STessPoint{p.X, p.Y, 0})) continue;
            ring.push_back({p.X, p.Y, p.Data});
        }
        while (ring.size() > 1 && TessSamePlace(ring.front(), ring.back())) ring.pop_back();
        if (ring.size() < 3) continue;
        for (const STessPoint& p : ring) {
            minX = std::min(minX, p.X), maxX = std::max(maxX, p.X);
            minY = std::min(minY, p.Y), maxY = std::max(maxY, p.Y);
        }
        rings.push_back(std::move(ring));
    }
    m_Contours.clear();
    if (rings.empty()) return;
    const double size = std::max(maxX - minX, maxY - minY);
    const double eps = size * size * 1e-12;
    std::vector<double> areas;
    {
        std::vector<std::vector<STessPoint>> kept;
        for (std::vector<STessPoint>& ring : rings) {
            const double area = TessSignedArea(ring);
            if (std::fabs(area) <= eps) continue;
            areas.push_back(area);
            kept.push_back(std::move(ring));
        }
        rings = std::move(kept);
    }
    if (rings.empty()) return;

    // One contour: a fan when it is strictly convex.
    if (rings.size() == 1) {
        if (areas[0] < 0.0) std::reverse(rings[0].begin(), rings[0].end());
        if (TessStrictlyConvex(rings[0], eps)) {
            out.Begin(kTessTriangleFan);
            for (const STessPoint& p : rings[0]) out.Vertex(p.Data);
            out.End();
            return;
        }
        CEarClipper clipper(eps, out);
        clipper.Clip(clipper.AddRing(rings[0]));
        return;
    }

    // By the odd rule a contour inside an odd number of others bounds a
    // hole of the innermost of them; the others bound the inside.
    const size_t n = rings.size();
    std::vector<int32_t> parent(n, -1);
    std::vector<int32_t> depth(n, 0);
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = 0; j < n; ++j) {
            if (i == j || !TessContains(rings[j], rings[i], eps)) continue;
            ++depth[i];
            if (parent[i] < 0 || std::fabs(areas[j]) < std::fabs(areas[static_cast<size_t>(parent[i])])) {
                parent[i] = static_cast<int32_t>(j);
            }
        }
    }
    for (size_t i = 0; i < n; ++i) {
        const bool hole = depth[i] % 2 == 1;
        if ((areas[i] < 0.0) != hole) std::reverse(rings[i].begin(), rings[i].end());
    }
    for (size_t outer = 0; outer < n; ++outer) {
        if (depth[outer] % 2 == 1) continue;
        CEarClipper clipper(eps, out);
        const int32_t start = clipper.AddRing(rings[outer]);
        // Holes from the rightmost on, so that no bridge crosses another.
        std::vector<size_t> holes;
        for (size_t i = 0; i < n; ++i) {
            if (depth[i] % 2 == 1 && parent[i] == static_cast<int32_t>(outer)) holes.push_back(i);
        }
        const auto rightmost = [&](size_t i) {
            double x = -std::numeric_limits<double>::infinity();
            for (const STessPoint& p : rings[i]) x = std::max(x, p.X);
            return x;
        };
        std::stable_sort(holes.begin(), holes.end(), [&](size_t a, size_t b) { return rightmost(a) > rightmost(b); });
        for (size_t hole : holes) clipper.Bridge(start, clipper.AddRing(rings[hole]));
        clipper.Clip(start);
    }
}

}  // namespace ED
