#pragma once
// Triangle meshes kept in device buffers: one vertex stream described by a
// declaration, a 16- or 32-bit index list of 3 indices a face, and a
// per-face attribute (subset) id.  Shaped like the utility library's mesh:
// created with CreateMesh, read and written through locks, optimised in
// place for the vertex cache, drawn per subset, reference counted.

#include <cstdint>
#include <vector>

#include "Platform/Common/ComPtr.h"
#include "Platform/Common/Unknown.h"
#include "Platform/Gfx/Device.h"
#include "Platform/Gfx/Mesh/VertexCache.h"

namespace Platform::Gfx {

// Mesh options.
inline constexpr uint32_t MESH_32BIT = 0x001;
inline constexpr uint32_t MESH_DONOTCLIP = 0x002;
inline constexpr uint32_t MESH_POINTS = 0x004;
inline constexpr uint32_t MESH_RTPATCHES = 0x008;
inline constexpr uint32_t MESH_VB_SYSTEMMEM = 0x010;
inline constexpr uint32_t MESH_VB_MANAGED = 0x020;
inline constexpr uint32_t MESH_VB_WRITEONLY = 0x040;
inline constexpr uint32_t MESH_VB_DYNAMIC = 0x080;
inline constexpr uint32_t MESH_IB_SYSTEMMEM = 0x100;
inline constexpr uint32_t MESH_IB_MANAGED = 0x200;
inline constexpr uint32_t MESH_IB_WRITEONLY = 0x400;
inline constexpr uint32_t MESH_IB_DYNAMIC = 0x800;
inline constexpr uint32_t MESH_VB_SHARE = 0x1000;
inline constexpr uint32_t MESH_USEHWONLY = 0x2000;
inline constexpr uint32_t MESH_NPATCHES = 0x4000;
inline constexpr uint32_t MESH_VB_SOFTWAREPROCESSING = 0x8000;
inline constexpr uint32_t MESH_IB_SOFTWAREPROCESSING = 0x10000;
inline constexpr uint32_t MESH_SYSTEMMEM = 0x110;
inline constexpr uint32_t MESH_MANAGED = 0x220;
inline constexpr uint32_t MESH_WRITEONLY = 0x440;
inline constexpr uint32_t MESH_DYNAMIC = 0x880;

// OptimizeInplace flags.
inline constexpr uint32_t MESHOPT_DEVICEINDEPENDENT = 0x00400000;
inline constexpr uint32_t MESHOPT_COMPACT = 0x01000000;      // drop vertices no face uses
inline constexpr uint32_t MESHOPT_ATTRSORT = 0x02000000;     // faces grouped by attribute
inline constexpr uint32_t MESHOPT_VERTEXCACHE = 0x04000000;  // faces and vertices for the vertex cache
inline constexpr uint32_t MESHOPT_STRIPREORDER = 0x08000000; // treated as VERTEXCACHE
inline constexpr uint32_t MESHOPT_IGNOREVERTS = 0x10000000;  // leave the vertices alone
inline constexpr uint32_t MESHOPT_DONOTSPLIT = 0x20000000;

extern const InterfaceId IID_Mesh;

class Mesh final : public RefCounted<IUnknownLike> {
public:
    Result QueryInterface(const InterfaceId& id, void** object) override;

    uint32_t GetNumFaces() const { return m_Faces; }
    uint32_t GetNumVertices() const { return m_Vertices; }
    uint32_t GetNumBytesPerVertex() const { return m_Stride; }
    uint32_t GetOptions() const { return m_Options; }
    // The elements with the end marker (kMaxDeclLength entries at most).
    Result GetDeclaration(VertexElement* elements) const;
    const std::vector<VertexElement>& Declaration() const { return m_Declaration; }
    Result GetDevice(IDevice** device);
    Result GetVertexBuffer(IVertexBuffer** buffer);
    Result GetIndexBuffer(IIndexBuffer** buffer);

    Result LockVertexBuffer(uint32_t flags, void** data);
    Result UnlockVertexBuffer();
    Result LockIndexBuffer(uint32_t flags, void** data);
    Result UnlockIndexBuffer();
    // One attribute id a face.
    Result LockAttributeBuffer(uint32_t flags, uint32_t** data);
    Result UnlockAttributeBuffer();

    // 3 entries a face (see Mesh/Adjacency.h).
    Result GenerateAdjacency(float epsilon, uint32_t* adjacency);
    // Reorders faces (MESHOPT_ATTRSORT, MESHOPT_VERTEXCACHE) and vertices
    // (MESHOPT_VERTEXCACHE, MESHOPT_COMPACT) and keeps every triangle.  Any
    // out array may be null: adjacencyOut (3 a face; adjacencyIn must then be
    // given), faceRemap[newFace] = oldFace, vertexRemap[newVertex] =
    // oldVertex (one entry for each vertex before the call; entries past
    // the new vertex count are UNUSED32).
    Result OptimizeInplace(uint32_t flags, const uint32_t* adjacencyIn, uint32_t* adjacencyOut, uint32_t* faceRemap,
                           uint32_t* vertexRemap);
    // Draws the faces of one attribute id (within a scene; sets stream 0,
    // the indices and the declaration).
    Result DrawSubset(uint32_t attribute);

    // The vertex data as bytes and the indices as 32-bit numbers (for the
    // mesh utilities).
    std::vector<uint8_t> ReadVertices();
    std::vector<uint32_t> ReadIndices();
    const std::vector<uint32_t>& Attributes() const { return m_Attributes; }
    // Replaces vertices, indices and attributes; the vertex buffer is made
    // anew when the vertex count changes.
    Result Replace(const std::vector<uint8_t>& vertices, const std::vector<uint32_t>& indices,
                   const std::vector<uint32_t>& attributes);

private:
    friend Result CreateMesh(uint32_t, uint32_t, uint32_t, const VertexElement*, IDevice*, Mesh**);
    Mesh() = default;
    Result MakeVertexBuffer(uint32_t vertices);

    ComPtr<IDevice> m_Device;
    ComPtr<IVertexBuffer> m_VertexBuffer;
    ComPtr<IIndexBuffer> m_IndexBuffer;
    ComPtr<IVertexDeclaration> m_DeclarationObject;
    std::vector<VertexElement> m_Declaration;
    std::vector<uint32_t> m_Attributes;
    uint32_t m_Faces = 0;
    uint32_t m_Vertices = 0;
    uint32_t m_Stride = 0;
    uint32_t m_Options = 0;
};

// A mesh of `faces` faces and `vertices` vertices (contents zero, attributes
// 0).  The options choose the pools (MESH_MANAGED: both buffers managed),
// usages and 32-bit indices; 16-bit indices allow at most 65535 vertices.
Result CreateMesh(uint32_t faces, uint32_t vertices, uint32_t options, const VertexElement* declaration,
                  IDevice* device, Mesh** mesh);
Result CreateMeshFVF(uint32_t faces, uint32_t vertices, uint32_t options, uint32_t fvf, IDevice* device,
                     Mesh** mesh);

}  // namespace Platform::Gfx
