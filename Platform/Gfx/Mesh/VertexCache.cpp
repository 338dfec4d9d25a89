/*
 * Reorders an index list so that a vertex cache is hit more often, and measures the result.
 * OptimizeFaces and OptimizeVertices both widen and check the indices first, then return a remap
 * table from new to old positions; neither changes the indices themselves. Vertex order follows
 * the index order it is given, so faces should be reordered and applied before the vertices are.
 */
#include "Platform/Gfx/Mesh/VertexCache.h"

#include <cstring>
#include <deque>
#include <vector>

#include "Platform/Gfx/Types.h"

namespace Platform::Gfx {
namespace {

// Widens 16- or 32-bit indices to 32 bits. The range check lets the callers use each index as an
// array subscript; on failure the output is only partly filled.
bool CacheReadIndices(const void* indices, uint32_t faces, uint32_t vertices, bool index32,
                      std::vector<uint32_t>& out) {
    out.resize(size_t{faces} * 3);
    const uint8_t* p = static_cast<const uint8_t*>(indices);
    for (size_t i = 0; i < out.size(); ++i) {
        if (index32) {
            std::memcpy(&out[i], p + i * 4, 4);
        } else {
            uint16_t v;
            std::memcpy(&v, p + i * 2, 2);
            out[i] = v;
        }
        if (out[i] >= vertices) return false;
    }
    return true;
}

// The face order: a fanning walk (after Sander, Nehab and Barczak) that
// emits every triangle around a vertex, then moves to the neighbour that is
// still in the cache and has the fewest triangles left, falling back to
// recently emitted vertices and finally to the next vertex with triangles.
std::vector<uint32_t> CacheFaceOrder(const std::vector<uint32_t>& index, uint32_t faces, uint32_t vertices) {
    std::vector<uint32_t> start(size_t{vertices} + 1, 0);
    // Counts go one slot ahead so that the running sum yields start offsets. Faces {0,1,2} and
    // {2,1,3} give starts 0, 1, 3, 5, 6: vertex 1 owns slots 1 and 2 of the triangle list.
    for (uint32_t v : index) ++start[v + 1];
    for (uint32_t v = 0; v < vertices; ++v) start[v + 1] += start[v];
    std::vector<uint32_t> triangles(index.size());
    std::vector<uint32_t> fill(start.begin(), start.end() - 1);
    for (uint32_t f = 0; f < faces; ++f) {
        for (int c = 0; c < 3; ++c) triangles[fill[index[size_t{f} * 3 + c]]++] = f;
    }
    // Triangles still to be emitted around each vertex. A face naming a vertex twice is counted
    // twice and later subtracted twice, so the count still ends at zero.
    std::vector<uint32_t> live(vertices);
    for (uint32_t v = 0; v < vertices; ++v) live[v] = start[v + 1] - start[v];
    std::vector<uint64_t> stamp(vertices, 0);
    std::vector<bool> emitted(faces, false);
    std::vector<uint32_t> deadEnd;
    std::vector<uint32_t> order;
    order.reserve(faces);
    const uint64_t k = kVertexCacheSize;
    // Starting at k + 1 makes the initial stamp of 0 count as outside the cache.
    uint64_t time = k + 1;
    uint32_t cursor = 0;
    int64_t fan = faces > 0 ? static_cast<int64_t>(index[0]) : -1;
    std::vector<uint32_t> candidates;
    while (fan >= 0) {
        candidates.clear();
        const uint32_t f = static_cast<uint32_t>(fan);
        for (uint32_t t = start[f]; t < start[f + 1]; ++t) {
            const uint32_t tri = triangles[t];
            if (emitted[tri]) continue;
            emitted[tri] = true;
            order.push_back(tri);
            for (int c = 0; c < 3; ++c) {
                const uint32_t v = index[size_t{tri} * 3 + c];
                deadEnd.push_back(v);
                candidates.push_back(v);
                --live[v];
                // Only a miss renews the stamp, as in a FIFO cache, where a hit does not move an
                // entry.
                if (time - stamp[v] > k) stamp[v] = time++;
            }
        }
        int64_t best = -1;
        int64_t bestPriority = -1;
        for (uint32_t v : candidates) {
            if (live[v] == 0) continue;
            int64_t priority = 0;
            // Each remaining triangle may bring in two new vertices, so this asks whether the
            // vertex stays cached until its fan is done. With k = 16, age 5 and 3 triangles left,
            // 5 + 6 fits and the priority is 5; with 6 left, 17 does not and it is 0. The oldest
            // vertex that fits wins.
            if (time - stamp[v] + 2 * uint64_t{live[v]} <= k) priority = static_cast<int64_t>(time - stamp[v]);
            if (priority > bestPriority) {
                bestPriority = priority;
                best = v;
            }
        }
        if (best < 0) {
            while (!deadEnd.empty() && best < 0) {
                const uint32_t v = deadEnd.back();
                deadEnd.pop_back();
                if (live[v] > 0) best = v;
            }
            // The cursor never goes back: live counts only fall, so a vertex passed over at zero
            // stays finished.
            while (best < 0 && cursor < vertices) {
                if (live[cursor] > 0) best = cursor;
                ++cursor;
            }
        }
        fan = best;
    }
    return order;
}

}  // namespace

Result OptimizeFaces(const void* indices, uint32_t faces, uint32_t vertices, bool index32, uint32_t* faceRemap) {
    if (indices == nullptr || faceRemap == nullptr) return E_INVALIDARG;
    std::vector<uint32_t> index;
    if (!CacheReadIndices(indices, faces, vertices, index32, index)) return ERR_INVALIDDATA;
    const std::vector<uint32_t> order = CacheFaceOrder(index, faces, vertices);
    // The walk ends only when no vertex has triangles left, so the order holds each face exactly
    // once.
    for (uint32_t i = 0; i < faces; ++i) faceRemap[i] = order[i];
    return S_OK;
}

Result OptimizeVertices(const void* indices, uint32_t faces, uint32_t vertices, bool index32,
                        uint32_t* vertexRemap) {
    if (indices == nullptr || vertexRemap == nullptr) return E_INVALIDARG;
    std::vector<uint32_t> index;
    if (!CacheReadIndices(indices, faces, vertices, index32, index)) return ERR_INVALIDDATA;
    std::vector<bool> seen(vertices, false);
    uint32_t next = 0;
    for (uint32_t v : index) {
        if (seen[v]) continue;
        seen[v] = true;
        // New numbers go out in order of first use: indices 5, 2, 7 make entries 0, 1 and 2 hold
        // 5, 2 and 7.
        vertexRemap[next++] = v;
    }
    for (uint32_t i = next; i < vertices; ++i) vertexRemap[i] = UNUSED32;
    return S_OK;
}

// Average misses per face in a simulated FIFO cache, at most 3. Two triangles sharing an edge miss
// 4 times in a cache of 16, giving 2.0.
double FifoCacheMissRatio(const uint32_t* indices, uint32_t faces, uint32_t cacheSize) {
    if (faces == 0 || indices == nullptr) return 0.0;
    std::deque<uint32_t> cache;
    uint64_t misses = 0;
    for (size_t i = 0; i < size_t{faces} * 3; ++i) {
        bool hit = false;
        for (uint32_t v : cache) hit = hit || v == indices[i];
        if (hit) continue;
        ++misses;
        cache.push_back(indices[i]);
        if (cache.size() > cacheSize) cache.pop_front();
    }
    return static_cast<double>(misses) / faces;
}

}  // namespace Platform::Gfx
