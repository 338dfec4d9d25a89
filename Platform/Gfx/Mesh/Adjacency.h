#pragma once
// Face adjacency of triangle lists: for face f and edge e (corners e and
// e+1 mod 3), adjacency[3 f + e] is the face across that edge, or UNUSED32.
// Vertices closer than epsilon in every coordinate count as one point, so
// faces that share an edge through duplicated vertices (split for texture
// seams) are still neighbours.

#include <cstdint>
#include <vector>

#include "Platform/Gfx/Math/MathTypes.h"

namespace Platform::Gfx {

// For each vertex the first vertex (lowest index) at the same point.
std::vector<uint32_t> PointRepresentatives(const std::vector<Vec3>& positions, float epsilon);
// `indices`: 3 * faces entries below positions.size().
std::vector<uint32_t> ComputeAdjacency(const std::vector<Vec3>& positions, const std::vector<uint32_t>& indices,
                                       float epsilon);

}  // namespace Platform::Gfx
