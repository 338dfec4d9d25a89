/*
 * Builds an indexed triangle mesh on device buffers and reorders its faces and vertices for
 * drawing. Edits work on plain copies: the buffers are read into vectors, new arrays are computed
 * from them, and Replace checks and writes the whole set back. Attributes live in ordinary memory,
 * one for each face, and runs of equal attributes become single draw calls, which is why sorting
 * by attribute pays off. The face count is set at creation and kept by the code here, while the
 * vertex count may change together with its buffer.
 */
#include "Platform/Gfx/Mesh/Mesh.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "Platform/Gfx/Mesh/Adjacency.h"

namespace Platform::Gfx {

const InterfaceId IID_Mesh = {0x7A1D0101, 0x5F3C, 0x4E21, {0x9B, 0x10, 0x6A, 0x47, 0x20, 0x31, 0x12, 0x01}};

namespace {

// When both bits are set, managed wins over system memory; with neither, the buffer goes to the
// default pool.
Pool MeshPool(uint32_t options, uint32_t systemBit, uint32_t managedBit) {
    if ((options & managedBit) != 0) return POOL_MANAGED;
    if ((options & systemBit) != 0) return POOL_SYSTEMMEM;
    return POOL_DEFAULT;
}

// `vertex` chooses between the vertex and index variants of the first three options; the clipping
// and point options apply to both buffers.
uint32_t MeshUsage(uint32_t options, bool vertex) {
    uint32_t usage = 0;
    if ((options & (vertex ? MESH_VB_WRITEONLY : MESH_IB_WRITEONLY)) != 0) usage |= USAGE_WRITEONLY;
    if ((options & (vertex ? MESH_VB_DYNAMIC : MESH_IB_DYNAMIC)) != 0) usage |= USAGE_DYNAMIC;
    if ((options & (vertex ? MESH_VB_SOFTWAREPROCESSING : MESH_IB_SOFTWAREPROCESSING)) != 0) {
        usage |= USAGE_SOFTWAREPROCESSING;
    }
    if ((options & MESH_DONOTCLIP) != 0) usage |= USAGE_DONOTCLIP;
    if ((options & MESH_POINTS) != 0) usage |= USAGE_POINTS;
    return usage;
}

}  // namespace

Result CreateMesh(uint32_t faces, uint32_t vertices, uint32_t options, const VertexElement* declaration,
                  IDevice* device, Mesh** mesh) {
    if (mesh == nullptr || device == nullptr || declaration == nullptr) return ERR_INVALIDCALL;
    *mesh = nullptr;
    const bool index32 = (options & MESH_32BIT) != 0;
    // With 16-bit indices, 0xFFFF vertices is the limit, so the highest index is 0xFFFE. The face
    // limit keeps 3 * faces within 32 bits: 0x3FFFFFFF * 3 = 0xBFFFFFFD.
    if (faces == 0 || vertices == 0 || (!index32 && vertices > 0xFFFF) || faces > 0x3FFFFFFF) return ERR_INVALIDCALL;
    // The length leaves out the end marker, so m_Declaration holds real elements only and
    // GetDeclaration has to add the marker again.
    const uint32_t length = DeclarationLength(declaration);
    if (length == 0 || length >= kMaxDeclLength) return ERR_INVALIDCALL;
    std::vector<VertexElement> elements(declaration, declaration + length);
    for (const VertexElement& e : elements) {
        if (e.Stream != 0) return ERR_INVALIDCALL;  // one stream a mesh
    }
    // The smart pointer owns the new mesh from here on, so each early return below releases the
    // half-built object and the caller's pointer stays null.
    ComPtr<Mesh> created = ComPtr<Mesh>::Adopt(new Mesh());
    created->m_Device = ComPtr<IDevice>(device);
    created->m_Declaration = elements;
    created->m_Stride = DeclarationStreamExtent(elements, 0);
    created->m_Options = options;
    created->m_Faces = faces;
    // Every face starts with attribute 0, so DrawSubset(0) draws the whole mesh until attributes
    // are set.
    created->m_Attributes.assign(faces, 0);
    Result r = device->CreateVertexDeclaration(declaration, created->m_DeclarationObject.ReleaseAndGetAddressOf());
    if (Failed(r)) return r;
    r = created->MakeVertexBuffer(vertices);
    if (Failed(r)) return r;
    // Computed in 64 bits because the face limit alone is not enough: 400,000,000 faces with
    // 4-byte indices need 4,800,000,000 bytes, more than the 32-bit size argument can hold.
    const uint64_t indexBytes = uint64_t{faces} * 3 * (index32 ? 4 : 2);
    if (indexBytes > 0xFFFFFFFFull) return ERR_INVALIDCALL;
    r = device->CreateIndexBuffer(static_cast<uint32_t>(indexBytes), MeshUsage(options, false),
                                  index32 ? FMT_INDEX32 : FMT_INDEX16,
                                  MeshPool(options, MESH_IB_SYSTEMMEM, MESH_IB_MANAGED),
                                  created->m_IndexBuffer.ReleaseAndGetAddressOf());
    if (Failed(r)) return r;
    *mesh = created.Detach();
    return S_OK;
}

Result CreateMeshFVF(uint32_t faces, uint32_t vertices, uint32_t options, uint32_t fvf, IDevice* device,
                     Mesh** mesh) {
    std::vector<VertexElement> elements = DeclarationFromFvf(fvf);
    if (elements.empty()) return ERR_INVALIDCALL;
    // CreateMesh measures its declaration up to the end marker, so one is appended here.
    elements.push_back(DeclEnd());
    return CreateMesh(faces, vertices, options, elements.data(), device, mesh);
}

// The new buffer is held in a local and the members change only after success, so a failure keeps
// the old buffer and its vertex count in step.
Result Mesh::MakeVertexBuffer(uint32_t vertices) {
    const uint64_t bytes = uint64_t{vertices} * m_Stride;
    if (vertices == 0 || bytes == 0 || bytes > 0xFFFFFFFFull) return ERR_INVALIDCALL;
    ComPtr<IVertexBuffer> buffer;
    const Result r = m_Device->CreateVertexBuffer(static_cast<uint32_t>(bytes), MeshUsage(m_Options, true), 0,
                                                  MeshPool(m_Options, MESH_VB_SYSTEMMEM, MESH_VB_MANAGED),
                                                  buffer.ReleaseAndGetAddressOf());
    if (Failed(r)) return r;
    m_VertexBuffer = buffer;
    m_Vertices = vertices;
    return S_OK;
}

Result Mesh::QueryInterface(const InterfaceId& id, void** object) { return AnswerQuery(this, id, object, {&IID_Mesh}); }

Result Mesh::GetDeclaration(VertexElement* elements) const {
    if (elements == nullptr) return ERR_INVALIDCALL;
    // The caller's array needs room for all elements plus the end marker.
    std::copy(m_Declaration.begin(), m_Declaration.end(), elements);
    elements[m_Declaration.size()] = DeclEnd();
    return S_OK;
}

// The temporary ComPtr adds a reference and Detach hands it to the caller, who must release it.
// The two buffer getters below work the same way.
Result Mesh::GetDevice(IDevice** device) {
    if (device == nullptr) return ERR_INVALIDCALL;
    *device = ComPtr<IDevice>(m_Device).Detach();
    return S_OK;
}

Result Mesh::GetVertexBuffer(IVertexBuffer** buffer) {
    if (buffer == nullptr) return ERR_INVALIDCALL;
    *buffer = ComPtr<IVertexBuffer>(m_VertexBuffer).Detach();
    return S_OK;
}

Result Mesh::GetIndexBuffer(IIndexBuffer** buffer) {
    if (buffer == nullptr) return ERR_INVALIDCALL;
    *buffer = ComPtr<IIndexBuffer>(m_IndexBuffer).Detach();
    return S_OK;
}

// Offset 0 and size 0 lock the whole buffer, as in Direct3D.
Result Mesh::LockVertexBuffer(uint32_t flags, void** data) { return m_VertexBuffer->Lock(0, 0, data, flags); }
Result Mesh::UnlockVertexBuffer() { return m_VertexBuffer->Unlock(); }
Result Mesh::LockIndexBuffer(uint32_t flags, void** data) { return m_IndexBuffer->Lock(0, 0, data, flags); }
Result Mesh::UnlockIndexBuffer() { return m_IndexBuffer->Unlock(); }

// Hands out the vector's own storage, so edits take effect at once and unlocking has nothing to
// do. The pointer should not be kept across Replace, whose assignment may move the storage.
Result Mesh::LockAttributeBuffer(uint32_t, uint32_t** data) {
    if (data == nullptr) return ERR_INVALIDCALL;
    *data = m_Attributes.data();
    return S_OK;
}

Result Mesh::UnlockAttributeBuffer() { return S_OK; }

std::vector<uint8_t> Mesh::ReadVertices() {
    // Starts zero-filled, so a failed lock yields zeros of the full size rather than a shorter
    // array; ReadIndices does the same.
    std::vector<uint8_t> bytes(size_t{m_Vertices} * m_Stride);
    void* data = nullptr;
    if (Succeeded(LockVertexBuffer(LOCK_READONLY, &data)) && data != nullptr) {
        std::memcpy(bytes.data(), data, bytes.size());
        UnlockVertexBuffer();
    }
    return bytes;
}

// Widens 16-bit indices to 32 bits, so that the callers need not care which format the buffer has.
std::vector<uint32_t> Mesh::ReadIndices() {
    std::vector<uint32_t> indices(size_t{m_Faces} * 3, 0);
    void* data = nullptr;
    if (Succeeded(LockIndexBuffer(LOCK_READONLY, &data)) && data != nullptr) {
        const bool index32 = (m_Options & MESH_32BIT) != 0;
        for (size_t i = 0; i < indices.size(); ++i) {
            if (index32) {
                std::memcpy(&indices[i], static_cast<uint8_t*>(data) + i * 4, 4);
            } else {
                uint16_t v;
                std::memcpy(&v, static_cast<uint8_t*>(data) + i * 2, 2);
                indices[i] = v;
            }
        }
        UnlockIndexBuffer();
    }
    return indices;
}

// Swaps in a complete set of vertices, indices and attributes. The face count must match the mesh,
// but the vertex count may differ. Sizes and indices are checked before anything is written, so
// invalid input leaves the mesh as it was.
Result Mesh::Replace(const std::vector<uint8_t>& vertices, const std::vector<uint32_t>& indices,
                     const std::vector<uint32_t>& attributes) {
    const uint32_t vertexCount = static_cast<uint32_t>(vertices.size() / m_Stride);
    const bool index32 = (m_Options & MESH_32BIT) != 0;
    // The vertex bytes must be a whole number of strides: 100 bytes at stride 32 count as 3
    // vertices, but 3 * 32 is 96, so they are refused.
    if (indices.size() != size_t{m_Faces} * 3 || attributes.size() != m_Faces || vertexCount == 0 ||
        vertices.size() != size_t{vertexCount} * m_Stride || (!index32 && vertexCount > 0xFFFF)) {
        return ERR_INVALIDCALL;
    }
    for (uint32_t i : indices) {
        if (i >= vertexCount) return ERR_INVALIDCALL;
    }
    // An unchanged count reuses the buffer; otherwise a new one replaces it, and pointers fetched
    // earlier through GetVertexBuffer refer to the old one.
    if (vertexCount != m_Vertices) {
        const Result r = MakeVertexBuffer(vertexCount);
        if (Failed(r)) return r;
    }
    void* data = nullptr;
    Result r = LockVertexBuffer(0, &data);
    if (Failed(r)) return r;
    std::memcpy(data, vertices.data(), vertices.size());
    UnlockVertexBuffer();
    r = LockIndexBuffer(0, &data);
    if (Failed(r)) return r;
    for (size_t i = 0; i < indices.size(); ++i) {
        if (index32) {
            std::memcpy(static_cast<uint8_t*>(data) + i * 4, &indices[i], 4);
        } else {
            // The narrowing loses nothing: each index is below vertexCount, which was checked to
            // be at most 0xFFFF for this format.
            const uint16_t v = static_cast<uint16_t>(indices[i]);
            std::memcpy(static_cast<uint8_t*>(data) + i * 2, &v, 2);
        }
    }
    UnlockIndexBuffer();
    m_Attributes = attributes;
    return S_OK;
}

// Writes three entries for each face, so `adjacency` must have room for 3 * m_Faces values.
Result Mesh::GenerateAdjacency(float epsilon, uint32_t* adjacency) {
    if (adjacency == nullptr) return ERR_INVALIDCALL;
    const VertexElement* position = FindElement(m_Declaration, DECLUSAGE_POSITION, 0);
    if (position == nullptr) return ERR_INVALIDCALL;
    const std::vector<uint8_t> bytes = ReadVertices();
    std::vector<Vec3> positions(m_Vertices);
    for (uint32_t v = 0; v < m_Vertices; ++v) {
        // Four floats give ReadElement room for a four-component type; only x, y and z are used.
        float p[4];
        ReadElement(position->Type, bytes.data() + size_t{v} * m_Stride + position->Offset, p);
        positions[v] = Vec3{p[0], p[1], p[2]};
    }
    const std::vector<uint32_t> result = ComputeAdjacency(positions, ReadIndices(), epsilon);
    std::copy(result.begin(), result.end(), adjacency);
    return S_OK;
}

// Works out a new face order, then a new vertex order, and writes both back through Replace. The
// incoming adjacency is used only to produce the outgoing one and does not influence the ordering,
// so it may be null when no output is wanted.
Result Mesh::OptimizeInplace(uint32_t flags, const uint32_t* adjacencyIn, uint32_t* adjacencyOut,
                             uint32_t* faceRemap, uint32_t* vertexRemap) {
    if (adjacencyOut != nullptr && adjacencyIn == nullptr) return ERR_INVALIDCALL;
    const std::vector<uint32_t> indices = ReadIndices();
    const bool cache = (flags & (MESHOPT_VERTEXCACHE | MESHOPT_STRIPREORDER)) != 0;
    const bool touchVertices = (flags & MESHOPT_IGNOREVERTS) == 0;

    // Face order: by attribute (stable) when asked or when reordering for the
    // cache, then each attribute run for the cache.
    std::vector<uint32_t> order(m_Faces);
    std::iota(order.begin(), order.end(), 0u);
    if ((flags & MESHOPT_ATTRSORT) != 0 || cache) {
        std::stable_sort(order.begin(), order.end(),
                         [&](uint32_t a, uint32_t b) { return m_Attributes[a] < m_Attributes[b]; });
    }
    if (cache) {
        // Each attribute run is reordered on its own so that faces of different attributes never
        // mix: sorted attributes 0, 0, 1 give the runs [0, 2) and [2, 3).
        size_t runStart = 0;
        while (runStart < order.size()) {
            size_t runEnd = runStart;
            while (runEnd < order.size() && m_Attributes[order[runEnd]] == m_Attributes[order[runStart]]) ++runEnd;
            std::vector<uint32_t> runIndices;
            for (size_t i = runStart; i < runEnd; ++i) {
                for (int c = 0; c < 3; ++c) runIndices.push_back(indices[size_t{order[i]} * 3 + c]);
            }
            std::vector<uint32_t> runOrder(runEnd - runStart);
            const Result r = OptimizeFaces(runIndices.data(), static_cast<uint32_t>(runOrder.size()), m_Vertices, true,
                                           runOrder.data());
            if (Failed(r)) return r;
            std::vector<uint32_t> reordered(runOrder.size());
            // runOrder counts from the start of the run, so it is translated back to old face
            // numbers: a run of 4, 7, 2 with runOrder 2, 0, 1 becomes 2, 4, 7. A separate array is
            // needed because writing in place would overwrite entries still to be read.
            for (size_t i = 0; i < runOrder.size(); ++i) reordered[i] = order[runStart + runOrder[i]];
            std::copy(reordered.begin(), reordered.end(), order.begin() + static_cast<ptrdiff_t>(runStart));
            runStart = runEnd;
        }
    }
    std::vector<uint32_t> newIndices(indices.size());
    std::vector<uint32_t> newAttributes(m_Faces);
    for (uint32_t f = 0; f < m_Faces; ++f) {
        // `order` maps new faces to old. Corners keep their sequence inside a face, which
        // preserves its winding and lets the edge numbers carry over to the adjacency below.
        for (int c = 0; c < 3; ++c) newIndices[size_t{f} * 3 + c] = indices[size_t{order[f]} * 3 + c];
        newAttributes[f] = m_Attributes[order[f]];
    }

    // Vertex order: first use (for the cache), or the old order; unused
    // vertices follow unless compacted.
    std::vector<uint32_t> remap(m_Vertices);  // new -> old
    std::iota(remap.begin(), remap.end(), 0u);
    uint32_t newCount = m_Vertices;
    if (touchVertices && (cache || (flags & MESHOPT_COMPACT) != 0)) {
        std::vector<bool> used(m_Vertices, false);
        for (uint32_t i : newIndices) used[i] = true;
        std::vector<uint32_t> firstUse(m_Vertices);
        OptimizeVertices(newIndices.data(), m_Faces, m_Vertices, true, firstUse.data());
        uint32_t next = 0;
        if (cache) {
            // firstUse lists the used old vertices in the order the new faces meet them, and
            // UNUSED32 marks the end of that list.
            while (next < m_Vertices && firstUse[next] != UNUSED32) {
                remap[next] = firstUse[next];
                ++next;
            }
        } else {
            // Compacting alone keeps the old relative order: if a lone face uses 4, 1, 3, the kept
            // vertices are 1, 3, 4, whereas the cache branch gives 4, 1, 3.
            for (uint32_t v = 0; v < m_Vertices; ++v) {
                if (used[v]) remap[next++] = v;
            }
        }
        // Taken before the unused vertices are appended, since this is the count that remains
        // after compacting.
        const uint32_t usedCount = next;
        for (uint32_t v = 0; v < m_Vertices; ++v) {
            if (!used[v]) remap[next++] = v;
        }
        if ((flags & MESHOPT_COMPACT) != 0) {
            newCount = usedCount;
            // Dropped places are marked so that a caller reading vertexRemap can tell them from
            // real vertices.
            for (uint32_t i = usedCount; i < m_Vertices; ++i) remap[i] = UNUSED32;
        }
    }
    std::vector<uint32_t> oldToNew(m_Vertices, UNUSED32);
    // Inverts the map for rewriting indices: if remap starts 4, 1, 3, old index 4 becomes 0.
    // Compacting drops only vertices that no face uses, so every index still finds a new number.
    for (uint32_t n = 0; n < newCount; ++n) oldToNew[remap[n]] = n;
    for (uint32_t& i : newIndices) i = oldToNew[i];
    const std::vector<uint8_t> oldVertices = ReadVertices();
    std::vector<uint8_t> newVertices(size_t{newCount} * m_Stride);
    for (uint32_t n = 0; n < newCount; ++n) {
        std::memcpy(newVertices.data() + size_t{n} * m_Stride, oldVertices.data() + size_t{remap[n]} * m_Stride,
                    m_Stride);
    }
    if (newCount == 0) return ERR_INVALIDCALL;
    const Result r = Replace(newVertices, newIndices, newAttributes);
    if (Failed(r)) return r;

    if (adjacencyOut != nullptr) {
        std::vector<uint32_t> oldFaceToNew(m_Faces);
        // The incoming adjacency uses old face numbers both for its positions and its values;
        // `order` handles the positions and this inverse the values.
        for (uint32_t f = 0; f < m_Faces; ++f) oldFaceToNew[order[f]] = f;
        std::vector<uint32_t> adjacency(size_t{m_Faces} * 3);
        for (uint32_t f = 0; f < m_Faces; ++f) {
            for (int e = 0; e < 3; ++e) {
                const uint32_t neighbour = adjacencyIn[size_t{order[f]} * 3 + e];
                // Entries that name no existing face, UNUSED32 among them, come out as UNUSED32.
                adjacency[size_t{f} * 3 + e] = neighbour < m_Faces ? oldFaceToNew[neighbour] : UNUSED32;
            }
        }
        std::copy(adjacency.begin(), adjacency.end(), adjacencyOut);
    }
    if (faceRemap != nullptr) std::copy(order.begin(), order.end(), faceRemap);
    // Gets one entry for each vertex the mesh had before the call, even when compacting has made
    // m_Vertices smaller.
    if (vertexRemap != nullptr) std::copy(remap.begin(), remap.end(), vertexRemap);
    return S_OK;
}

// Draws each run of consecutive faces with this attribute in one call. Unsorted attributes 0, 1, 0
// take two calls for attribute 0, and an attribute that no face has draws nothing and still
// succeeds.
Result Mesh::DrawSubset(uint32_t attribute) {
    // The indices are read back on each call to find the range of vertices that every run uses.
    const std::vector<uint32_t> indices = ReadIndices();
    Result r = m_Device->SetVertexDeclaration(m_DeclarationObject.Get());
    if (Succeeded(r)) r = m_Device->SetStreamSource(0, m_VertexBuffer.Get(), 0, m_Stride);
    if (Succeeded(r)) r = m_Device->SetIndices(m_IndexBuffer.Get());
    if (Failed(r)) return r;
    uint32_t f = 0;
    while (f < m_Faces) {
        if (m_Attributes[f] != attribute) {
            ++f;
            continue;
        }
        const uint32_t first = f;
        uint32_t low = UNUSED32, high = 0;
        while (f < m_Faces && m_Attributes[f] == attribute) {
            for (int c = 0; c < 3; ++c) {
                low = std::min(low, indices[size_t{f} * 3 + c]);
                high = std::max(high, indices[size_t{f} * 3 + c]);
            }
            ++f;
        }
        // Faces 2 to 4 using vertices 10 to 17 are drawn with lowest vertex 10, 17 - 10 + 1 = 8
        // vertices, start index 2 * 3 = 6 and 3 triangles.
        r = m_Device->DrawIndexedPrimitive(PT_TRIANGLELIST, 0, low, high - low + 1, first * 3, f - first);
        if (Failed(r)) return r;
    }
    return S_OK;
}

}  // namespace Platform::Gfx
