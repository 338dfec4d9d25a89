/*
 * Finds which triangles share an edge in an indexed list. Vertices are first merged by position: a
 * hash grid with cells one epsilon wide narrows the candidates, and a vertex takes the
 * lowest-numbered representative close to it. Faces are then walked in order, each edge looking
 * for a waiting edge that runs the opposite way.
 */
#include "Platform/Gfx/Mesh/Adjacency.h"

#include <cmath>
#include <unordered_map>

#include "Platform/Gfx/Mesh/VertexCache.h"

namespace Platform::Gfx {
namespace {

int64_t AdjacencyCell(float value, float size) {
    const double cell = std::floor(static_cast<double>(value) / size);
    if (!(cell > -1e15 && cell < 1e15)) return 0;  // NaN and huge values share one cell
    return static_cast<int64_t>(cell);
}

// Different cells may hash alike; that costs an extra comparison but no wrong match, since
// AdjacencyClose has the final say.
uint64_t AdjacencyCellKey(int64_t x, int64_t y, int64_t z) {
    uint64_t h = static_cast<uint64_t>(x) * 0x9E3779B97F4A7C15ull;
    h ^= static_cast<uint64_t>(y) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
    h ^= static_cast<uint64_t>(z) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
    return h;
}

bool AdjacencyClose(const Vec3& a, const Vec3& b, float epsilon) {
    return std::fabs(a.x - b.x) <= epsilon && std::fabs(a.y - b.y) <= epsilon && std::fabs(a.z - b.z) <= epsilon;
}

}  // namespace

std::vector<uint32_t> PointRepresentatives(const std::vector<Vec3>& positions, float epsilon) {
    const float eps = epsilon > 0 && std::isfinite(epsilon) ? epsilon : 0.0f;
    // Epsilon 0 merges equal coordinates only, but the cell size is a divisor and must stay above
    // zero.
    const float size = eps > 0 ? eps : 1.0f;
    std::unordered_multimap<uint64_t, uint32_t> cells;
    std::vector<uint32_t> rep(positions.size());
    for (uint32_t i = 0; i < positions.size(); ++i) {
        const Vec3& p = positions[i];
        const int64_t cx = AdjacencyCell(p.x, size), cy = AdjacencyCell(p.y, size), cz = AdjacencyCell(p.z, size);
        uint32_t found = i;
        // Close points can straddle a cell border: with epsilon 0.1, 0.09 is in cell 0 and 0.11 in
        // cell 1. Hence the search of all neighbouring cells.
        for (int64_t dx = -1; dx <= 1; ++dx) {
            for (int64_t dy = -1; dy <= 1; ++dy) {
                for (int64_t dz = -1; dz <= 1; ++dz) {
                    const auto range = cells.equal_range(AdjacencyCellKey(cx + dx, cy + dy, cz + dz));
                    for (auto it = range.first; it != range.second; ++it) {
                        if (it->second < found && AdjacencyClose(positions[it->second], p, eps)) found = it->second;
                    }
                }
            }
        }
        rep[i] = found;
        // Only representatives are stored, so closeness does not chain: with epsilon 1, points at
        // 0, 0.8 and 1.6 give 0, 0 and 2.
        if (found == i) cells.emplace(AdjacencyCellKey(cx, cy, cz), i);
    }
    return rep;
}

std::vector<uint32_t> ComputeAdjacency(const std::vector<Vec3>& positions, const std::vector<uint32_t>& indices,
                                       float epsilon) {
    const std::vector<uint32_t> rep = PointRepresentatives(positions, epsilon);
    const size_t faces = indices.size() / 3;
    std::vector<uint32_t> adjacency(faces * 3, UNUSED32);
    // Directed edges (a -> b) still waiting for a face with (b -> a).
    std::unordered_multimap<uint64_t, uint32_t> open;
    const auto key = [](uint32_t a, uint32_t b) { return (uint64_t{a} << 32) | b; };
    for (uint32_t f = 0; f < faces; ++f) {
        for (uint32_t e = 0; e < 3; ++e) {
            const uint32_t a = rep[indices[size_t{f} * 3 + e]], b = rep[indices[size_t{f} * 3 + (e + 1) % 3]];
            // An edge whose ends merge into one point has no neighbour and keeps UNUSED32.
            if (a == b) continue;
            bool paired = false;
            // Faces wound alike cross a shared edge in opposite directions: (0,1,2) has 1 -> 2 and
            // (2,1,3) has 2 -> 1.
            const auto range = open.equal_range(key(b, a));
            for (auto it = range.first; it != range.second; ++it) {
                const uint32_t slot = it->second;
                if (slot / 3 == f) continue;
                adjacency[slot] = f;
                adjacency[size_t{f} * 3 + e] = slot / 3;
                // Each waiting edge pairs once; a third face on it waits for another partner. The
                // erase invalidates `it`, so the loop must end here.
                open.erase(it);
                paired = true;
                break;
            }
            if (!paired) open.emplace(key(a, b), f * 3 + e);
        }
    }
    return adjacency;
}

}  // namespace Platform::Gfx
