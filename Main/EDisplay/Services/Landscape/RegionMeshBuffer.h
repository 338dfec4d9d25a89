#pragma once
// The mesh buffer of a landscape region (terrain and water alike): a range
// of vertices taken from a vertex-buffer pool plus the region's own 16-bit
// index buffer, with the vertex and index counts written so far and the
// capacities they were sized for; and the draw ranges cut from it.
//
// A draw range opens at the buffer's current vertex and index counts and
// closes by taking the differences; drawing it is one indexed triangle list
// from the pool range's first vertex.  The pool may take the vertices back
// (device loss, or a range left idle when room runs out): the buffer is
// then lost and its owner builds it again.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Platform/Common/ComPtr.h"
#include "Platform/Gfx/Device.h"
#include "TwRwExt/Resources/VBPool.h"

namespace ED {

class CLandscapeResources;

struct SDrawRange {
    uint32_t FirstVertex = 0;
    uint32_t VertexCount = 0;
    uint32_t FirstIndex = 0;
    uint32_t IndexCount = 0;
    // Bit (cell row / 2) + 4 (cell column / 2) per 8 x 8-square block.
    uint32_t BlockMask = 0;

    uint32_t TriangleCount() const { return IndexCount / 3; }
    bool IsEmpty() const { return IndexCount == 0; }
};

// Opens a range at the given counts; closing stores the differences.
inline void OpenDrawRange(SDrawRange& range, uint32_t vertexCount, uint32_t indexCount) {
    range.FirstVertex = vertexCount;
    range.FirstIndex = indexCount;
    range.VertexCount = 0;
    range.IndexCount = 0;
}
inline void CloseDrawRange(SDrawRange& range, uint32_t vertexCount, uint32_t indexCount) {
    range.VertexCount = vertexCount - range.FirstVertex;
    range.IndexCount = indexCount - range.FirstIndex;
}

// Capacities grow in steps of 128 so that small edits do not reallocate.
inline uint32_t RoundUpTo128(uint32_t n) { return (n + 127u) & ~127u; }

class CRegionMeshBuffer {
public:
    // `resources` gives the device and its state calls; `pool` the vertices
    // (its stride is the vertex size).
    CRegionMeshBuffer(CLandscapeResources* resources, TwRw::CVBPool* pool);
    ~CRegionMeshBuffer();
    CRegionMeshBuffer(const CRegionMeshBuffer&) = delete;
    CRegionMeshBuffer& operator=(const CRegionMeshBuffer&) = delete;

    // Reallocates only when either capacity is too small, raising both to
    // the next multiple of 128 (the counts go back to 0 then).
    bool EnsureCapacity(uint32_t vertices, uint32_t triangles);
    // Both locks cover the whole capacity; null when the lock fails.
    void* LockVertices();
    uint16_t* LockIndices();
    // Unlocks what is locked and stores the counts written.
    void Unlock(uint32_t vertexCount, uint32_t indexCount);
    // Grows the capacity to `cells` cells of 25 vertices and 32 triangles,
    // then copies the vertices and indices in; false (and empty) when the
    // buffer cannot take them.
    template <class Vertex>
    bool Fill(const std::vector<Vertex>& vertices, const std::vector<uint16_t>& indices, uint32_t cells) {
        return FillBytes(vertices.data(), vertices.size() * sizeof(Vertex), static_cast<uint32_t>(vertices.size()),
                         indices, cells);
    }
    void Free();

    // True once filled vertices were taken back by the pool.
    bool IsLost() const { return m_Filled && m_Vertices.Bucket == nullptr; }
    // The vertices (stream 0), the vertex format and the indices; false
    // without a filled buffer.
    bool Bind();
    // One indexed triangle list of the range; nothing for an empty range.
    void Draw(const SDrawRange& range);

    // The device the buffer draws on (null without one).
    Platform::Gfx::IDevice* GetDevice() const;
    uint32_t GetVertexCount() const { return m_VertexCount; }
    uint32_t GetIndexCount() const { return m_IndexCount; }
    uint32_t GetVertexCapacity() const { return m_VertexCapacity; }
    uint32_t GetTriangleCapacity() const { return m_TriangleCapacity; }
    Platform::Gfx::IIndexBuffer* GetIndexBuffer() const { return m_Indices.Get(); }
    // The pool range's first vertex in its bucket's buffer.
    uint32_t GetBaseVertex() const;

private:
    bool FillBytes(const void* vertices, size_t bytes, uint32_t vertexCount, const std::vector<uint16_t>& indices,
                   uint32_t cells);

    CLandscapeResources* m_Resources;
    TwRw::CVBPool* m_Pool;
    uint32_t m_Stride = 0;
    TwRw::CVBAllocation m_Vertices;
    Platform::ComPtr<Platform::Gfx::IIndexBuffer> m_Indices;
    uint32_t m_VertexCount = 0;
    uint32_t m_IndexCount = 0;
    uint32_t m_VertexCapacity = 0;
    uint32_t m_TriangleCapacity = 0;
    bool m_IndicesLocked = false;
    bool m_Filled = false;
};

}  // namespace ED
