#pragma once
// The effect pipeline's copy of a geometry on the device: one vertex buffer
// laid out for shader effects (position, normal, prelit colour, texture
// coordinates, tangent, blend weights and indices, in that order), one
// 16-bit index buffer with the meshes one after another, and the vertex
// declaration.  Compressed normals (SHORT4N, skinned geometry only) and
// texture coordinates (SHORT2N, stored halved) are used when the device
// reads them.

#include <cstdint>
#include <vector>

#include "Platform/Common/ComPtr.h"
#include "Platform/Gfx/Device.h"
#include "Platform/Gfx/VertexFormat.h"
#include "Platform/Kit/Scene/Geometry.h"

namespace TwRw {

// The usage word of a geometry whose effect needs tangents.
inline constexpr uint32_t kGeometryUsageTangents = 0x10000;

struct SEffectVertexLayout {
    std::vector<Platform::Gfx::VertexElement> Elements;  // ends with DeclEnd()
    uint32_t Stride = 0;
    bool CompressedNormals = false;
    bool CompressedTexCoords = false;
    bool Skinned = false;
    bool Prelit = false;
    bool Tangents = false;
    int TexCoordSets = 0;
    int32_t NormalOffset = -1;
    int32_t ColourOffset = -1;
    int32_t TexCoordOffset = -1;  // of set 0; the others follow
    int32_t TangentOffset = -1;
    int32_t WeightOffset = -1;
    int32_t IndexOffset = -1;
    // What the elements follow from, as one number: equal for equal lists.
    uint32_t Serial = 0;
};

// The layout for `geometry` on a device whose declaration types are
// `declTypes` (DTCAPS_* bits); `ps13`: blend indices as D3DCOLOR (the
// pixel-shader-1.3 effects), else UBYTE4.
SEffectVertexLayout BuildEffectVertexLayout(Platform::Kit::Geometry* geometry, uint32_t declTypes, bool ps13);

struct SEffectInstance {
    Platform::ComPtr<Platform::Gfx::IVertexBuffer> Vertices;
    Platform::ComPtr<Platform::Gfx::IIndexBuffer> Indices;
    Platform::ComPtr<Platform::Gfx::IVertexDeclaration> Declaration;
    SEffectVertexLayout Layout;
    uint32_t NumVertices = 0;
    std::vector<uint32_t> FirstIndex;  // per mesh
    std::vector<uint32_t> BaseVertex;  // per mesh
};

// The instance data kept in the geometry's instance entry, built (again)
// when missing, made for another layout or older than the geometry's last
// lock; a morphing geometry's vertices stand at `blend` (the drawn
// atomic's, Kit::MorphAtomicGetBlend), refilled when it moved.  Null when
// nothing can be drawn (no device, the buffers could not be made or
// locked).
SEffectInstance* GetEffectInstance(Platform::Kit::Geometry* geometry, uint32_t declTypes, bool ps13,
                                   const Platform::Kit::MorphBlend& blend = {});

// Builds the tangents of one mesh into `out` (one per vertex, x, y, z, 1):
// per-triangle texture-space u directions added at each corner, vertices
// at one position with nearly the same normal and a similar tangent welded
// (the first earlier match), then normalised.  `normals` may be null.
void BuildMeshTangents(const Platform::Gfx::Vec3* positions, const Platform::Gfx::Vec3* normals,
                       const Platform::Gfx::Vec2* uv, uint32_t numVertices, const uint16_t* indices,
                       uint32_t numIndices, std::vector<Platform::Gfx::Vec4>& out);

// The weld of the tangent builder on per-vertex tangents `t` (summed into
// the vertex each joins); `into` gets, per vertex, the vertex it joined or
// -1.  Looks only at vertices near each position.
void WeldTangents(const Platform::Gfx::Vec3* positions, const Platform::Gfx::Vec3* normals,
                  std::vector<Platform::Gfx::Vec3>& t, std::vector<int32_t>& into);

namespace Testing {
// How many instances were built since the process started.
uint32_t EffectInstanceBuilds();
// The weld walking every earlier vertex (what WeldTangents must equal).
void WeldTangentsLiteral(const Platform::Gfx::Vec3* positions, const Platform::Gfx::Vec3* normals,
                         std::vector<Platform::Gfx::Vec3>& t, std::vector<int32_t>& into);
}

}  // namespace TwRw
