#pragma once
// A reference for the tessellator's results: a point lies inside a set of
// rings by the odd winding rule when a ray from it crosses them an odd
// number of times; a triangulation is right when every point of a fine grid
// (lying on no edge) is covered by exactly one triangle where it is inside
// and by none elsewhere.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "EDisplay/Services/DisplayEntities/PolygonTessellator.h"

namespace EmbeddedTest {

using Ring = std::vector<std::pair<double, double>>;

// Odd winding rule over the rings.
inline bool OddRuleInside(const std::vector<Ring>& rings, double x, double y) {
    bool inside = false;
    for (const Ring& ring : rings) {
        for (size_t i = 0, n = ring.size(); i < n; ++i) {
            const auto [ax, ay] = ring[i];
            const auto [bx, by] = ring[(i + 1) % n];
            if ((ay > y) != (by > y) && x < ax + (y - ay) * (bx - ax) / (by - ay)) inside = !inside;
        }
    }
    return inside;
}

inline double TriangleCross(const std::pair<double, double>& a, const std::pair<double, double>& b,
                     const std::pair<double, double>& c) {
    return (b.first - a.first) * (c.second - a.second) - (b.second - a.second) * (c.first - a.first);
}

// Checks the triangles over the rings' vertices (numbered ring after ring)
// against the odd rule on a fine grid of points that lie on no edge, and
// that every triangle turns counter-clockwise.  Answers the vertices used.
inline std::set<uint16_t> ExpectOddRuleCover(const std::vector<Ring>& rings, const std::vector<ED::TessTriangle>& triangles,
                                      const std::string& name) {
    std::vector<std::pair<double, double>> points;
    for (const Ring& ring : rings) points.insert(points.end(), ring.begin(), ring.end());
    std::set<uint16_t> used;
    for (const ED::TessTriangle& t : triangles) {
        for (uint16_t v : t) {
            EXPECT_LT(v, points.size()) << name;
            used.insert(v);
        }
        if (t[0] >= points.size() || t[1] >= points.size() || t[2] >= points.size()) return used;
        EXPECT_GT(TriangleCross(points[t[0]], points[t[1]], points[t[2]]), 0.0) << name << ": a triangle turns clockwise";
    }
    double minX = 1e30, maxX = -1e30, minY = 1e30, maxY = -1e30;
    for (const auto& [x, y] : points) {
        minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
    int wrong = 0;
    for (double fy = 0.0137; fy < 1.0; fy += 0.0271) {
        for (double fx = 0.0091; fx < 1.0; fx += 0.0233) {
            const double x = minX + (maxX - minX) * fx, y = minY + (maxY - minY) * fy;
            int cover = 0;
            for (const ED::TessTriangle& t : triangles) {
                const auto& a = points[t[0]];
                const auto& b = points[t[1]];
                const auto& c = points[t[2]];
                const std::pair<double, double> p{x, y};
                if (TriangleCross(a, b, p) > 0 && TriangleCross(b, c, p) > 0 && TriangleCross(c, a, p) > 0) ++cover;
            }
            const int expected = OddRuleInside(rings, x, y) ? 1 : 0;
            if (cover != expected && ++wrong <= 3) {
                ADD_FAILURE() << name << ": (" << x << ", " << y << ") covered " << cover << " times, expected "
                              << expected;
            }
        }
    }
    EXPECT_EQ(wrong, 0) << name;
    return used;
}

}  // namespace EmbeddedTest
