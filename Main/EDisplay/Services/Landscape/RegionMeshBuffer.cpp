/*
 * Uploads and draws a region's geometry. FillBytes is the whole upload path: EnsureCapacity sizes
 * the index buffer, the two locks give the memory, and Unlock stores the counts and decides
 * whether the buffer counts as filled. Vertices are taken from the pool at LockVertices, not when
 * the capacity is set. Bind must come before Draw, because Draw sets no stream, index or format
 * state itself; both do nothing once the pool has taken the vertices back.
 */
#include "EDisplay/Services/Landscape/RegionMeshBuffer.h"

#include <algorithm>
#include <cstring>

#include "EDisplay/Services/Landscape/LandscapeResources.h"

namespace ED {

namespace Gfx = Platform::Gfx;

// Without a pool the stride stays 0, which makes EnsureCapacity fail and GetBaseVertex answer 0
// instead of dividing by it.
CRegionMeshBuffer::CRegionMeshBuffer(CLandscapeResources* resources, TwRw::CVBPool* pool)
    : m_Resources(resources), m_Pool(pool), m_Stride(pool != nullptr ? pool->Desc().Stride : 0) {}

CRegionMeshBuffer::~CRegionMeshBuffer() { Free(); }

bool CRegionMeshBuffer::EnsureCapacity(uint32_t vertices, uint32_t triangles) {
    if (m_Indices && vertices <= m_VertexCapacity && triangles <= m_TriangleCapacity) return true;
    // Growing drops the old contents first, so after a failure below the buffer is empty with zero
    // capacities and LockVertices answers null.
    Free();
    Gfx::IDevice* device = m_Resources != nullptr ? m_Resources->GetDevice() : nullptr;
    if (device == nullptr || m_Pool == nullptr || m_Stride == 0) return false;
    // Rounding 0 would give a capacity of 0, so at least 1 is asked for: 0 becomes 128 and 200
    // becomes 256.
    const uint32_t vertexCapacity = RoundUpTo128(std::max(vertices, 1u));
    const uint32_t triangleCapacity = RoundUpTo128(std::max(triangles, 1u));
    // 16-bit indices: a capacity beyond them cannot be drawn.
    if (vertexCapacity > 0x10000u) return false;
    // Three 2-byte indices per triangle: 128 triangles take 768 bytes.
    if (Platform::Failed(device->CreateIndexBuffer(triangleCapacity * 3 * 2, Gfx::USAGE_WRITEONLY, Gfx::FMT_INDEX16,
                                                   Gfx::POOL_MANAGED, m_Indices.ReleaseAndGetAddressOf())) ||
        !m_Indices) {
        m_Indices.Reset();
        return false;
    }
    m_VertexCapacity = vertexCapacity;
    m_TriangleCapacity = triangleCapacity;
    return true;
}

void* CRegionMeshBuffer::LockVertices() {
    if (m_Pool == nullptr || m_VertexCapacity == 0) return nullptr;
    void* data = nullptr;
    if (!m_Pool->Allocate(&m_Vertices, m_VertexCapacity * m_Stride, &data)) return nullptr;
    return data;
}

uint16_t* CRegionMeshBuffer::LockIndices() {
    // A second lock is refused because Unlock releases the index buffer once.
    if (!m_Indices || m_IndicesLocked) return nullptr;
    void* data = nullptr;
    if (Platform::Failed(m_Indices->Lock(0, m_TriangleCapacity * 3 * 2, &data, 0)) || data == nullptr) return nullptr;
    m_IndicesLocked = true;
    return static_cast<uint16_t*>(data);
}

void CRegionMeshBuffer::Unlock(uint32_t vertexCount, uint32_t indexCount) {
    TwRw::UnlockAllocation(&m_Vertices);
    if (m_IndicesLocked) m_Indices->Unlock();
    m_IndicesLocked = false;
    m_VertexCount = std::min(vertexCount, m_VertexCapacity);
    m_IndexCount = std::min(indexCount, m_TriangleCapacity * 3);
    // Unlock(0, 0) after a failed lock therefore leaves the buffer unfilled, and Bind refuses it.
    m_Filled = m_Vertices.Bucket != nullptr && m_VertexCount != 0;
}

bool CRegionMeshBuffer::FillBytes(const void* vertices, size_t bytes, uint32_t vertexCount,
                                  const std::vector<uint16_t>& indices, uint32_t cells) {
    // Two cells ask for 50 vertices and 64 triangles, and both round up to 128.
    if (!EnsureCapacity(25 * cells, 32 * cells)) return false;
    void* vertexData = LockVertices();
    uint16_t* indexData = vertexData != nullptr ? LockIndices() : nullptr;
    if (vertexData == nullptr || indexData == nullptr) {
        Unlock(0, 0);
        return false;
    }
    std::memcpy(vertexData, vertices, bytes);
    std::memcpy(indexData, indices.data(), indices.size() * sizeof(uint16_t));
    Unlock(vertexCount, static_cast<uint32_t>(indices.size()));
    return true;
}

void CRegionMeshBuffer::Free() {
    TwRw::FreeAllocation(&m_Vertices);
    if (m_IndicesLocked) m_Indices->Unlock();
    m_IndicesLocked = false;
    m_Indices.Reset();
    m_VertexCount = m_IndexCount = 0;
    m_VertexCapacity = m_TriangleCapacity = 0;
    m_Filled = false;
}

Gfx::IDevice* CRegionMeshBuffer::GetDevice() const {
    return m_Resources != nullptr ? m_Resources->GetDevice() : nullptr;
}

uint32_t CRegionMeshBuffer::GetBaseVertex() const {
    // Offset is in bytes: offset 2400 with a stride of 24 gives vertex 100.
    return m_Stride != 0 ? m_Vertices.Offset / m_Stride : 0;
}

bool CRegionMeshBuffer::Bind() {
    // IsLost is tested before the bucket is used, since a lost range has a null bucket.
    if (!m_Filled || IsLost() || m_Resources == nullptr || m_Vertices.Bucket->Buffer() == nullptr) return false;
    // Drawn this frame: the pool keeps the range.
    m_Vertices.Frame = TwRw::GetFrameNumber();
    m_Resources->SetVertexFormat(m_Pool->Desc().FVF);
    m_Resources->SetStreamSource(0, m_Vertices.Bucket->Buffer(), 0, m_Stride);
    m_Resources->SetIndices(m_Indices.Get());
    return true;
}

void CRegionMeshBuffer::Draw(const SDrawRange& range) {
    if (range.IsEmpty() || !m_Filled || IsLost()) return;
    Gfx::IDevice* device = m_Resources != nullptr ? m_Resources->GetDevice() : nullptr;
    if (device == nullptr) return;
    // The stream is bound at offset 0, so the base vertex shifts the indices to the pool range.
    // The indices stay relative to the region's first vertex wherever the pool puts it.
    device->DrawIndexedPrimitive(Gfx::PT_TRIANGLELIST, static_cast<int32_t>(GetBaseVertex()), range.FirstVertex,
                                 range.VertexCount, range.FirstIndex, range.TriangleCount());
}

}  // namespace ED
