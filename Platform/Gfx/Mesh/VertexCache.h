#pragma once
// Reordering triangles and vertices for the post-transform vertex cache.
// Face order: a linear-time heuristic that fans around recently used
// vertices while they stay in a FIFO cache of 16 entries; vertex order: by
// first use in the face order.  Both keep every triangle with its winding.

#include <cstdint>

#include "Platform/Common/Result.h"

namespace Platform::Gfx {

inline constexpr uint32_t UNUSED32 = 0xFFFFFFFFu;
inline constexpr uint32_t kVertexCacheSize = 16;

// `indices` holds 3 * faces indices of 16 bits (or 32 with index32), each
// below `vertices`.  faceRemap[newFace] = oldFace.  E_INVALIDARG for null
// pointers, ERR_INVALIDDATA (Gfx/Types.h) for an index out of range.
Result OptimizeFaces(const void* indices, uint32_t faces, uint32_t vertices, bool index32, uint32_t* faceRemap);
// vertexRemap[newVertex] = oldVertex in order of first use; entries past the
// used vertices are UNUSED32.
Result OptimizeVertices(const void* indices, uint32_t faces, uint32_t vertices, bool index32, uint32_t* vertexRemap);
// Vertex-cache misses per triangle of a FIFO cache (1/2 is about the best a
// regular grid allows, 3 the worst).
double FifoCacheMissRatio(const uint32_t* indices, uint32_t faces, uint32_t cacheSize = kVertexCacheSize);

}  // namespace Platform::Gfx
