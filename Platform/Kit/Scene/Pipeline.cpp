/*
 * Runs pipelines on atomics and supplies the fixed-function body that both built-in pipelines
 * share. That body keeps one set of vertex and index buffers per geometry, rebuilds it when the
 * geometry's lock serial changes, and rewrites only the vertices when the morph blend differs. It
 * then sets the world transform and draws mesh by mesh, finding each mesh's indices through the
 * offsets recorded at build time. The colour and tangent fillers write into vertex memory the
 * caller has already locked or allocated.
 */
#include "Platform/Kit/Scene/Pipeline.h"

#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "Platform/Gfx/Math/Vector.h"
#include "Platform/Gfx/VertexFormat.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Kit/Core/Error.h"
#include "Platform/Kit/D3D9/Driver.h"
#include "Platform/Kit/Raster/Texture.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/Material.h"
#include "Platform/Kit/Scene/Morph.h"

namespace Platform::Kit {

namespace {

uint32_t PipelineArgb(const RGBA& c) {
    // Each channel is widened before shifting, so a high alpha does not run into a sign bit. Red
    // 16, green 32, blue 48 and alpha 255 give 0xFF102030.
    return (uint32_t{c.alpha} << 24) | (uint32_t{c.red} << 16) | (uint32_t{c.green} << 8) | c.blue;
}

// Writes the vertices at a morph blend (the first target alone for a
// geometry of one).
bool PipelineFillVertices(Geometry* g, Geometry::DefaultInstance& inst, const MorphBlend& blend) {
    // The layout is read from the instance's format, not from the geometry, so the writes match
    // the stride the buffer was created with.
    const bool normals = (inst.fvf & Gfx::FVF_NORMAL) != 0;
    const bool prelit = (inst.fvf & Gfx::FVF_DIFFUSE) != 0;
    const uint32_t vertices = static_cast<uint32_t>(g->GetNumVertices());
    const MorphTarget* target = g->GetMorphTarget(0);
    const Vec3* positions = target->positions;
    const Vec3* normalData = target->normals;
    // Declared at function level because the pointers above may point into these vectors until the
    // copy loop ends.
    std::vector<Vec3> blendedPositions, blendedNormals;
    // If the blend names a target the geometry lacks, the first target's data stays in use.
    if (g->GetNumMorphTargets() > 1 && MorphGeometryBlend(g, blend, blendedPositions, blendedNormals)) {
        positions = blendedPositions.data();
        if (!blendedNormals.empty()) normalData = blendedNormals.data();
    }
    const Vec2* uv = (inst.fvf & Gfx::FVF_TEX1) != 0 ? g->GetTexCoords(0) : nullptr;
    void* data = nullptr;
    if (Failed(inst.vertices->Lock(0, 0, &data, 0)) || data == nullptr) {
        return SetError(0, ERR_DEVICE, "vertex buffer lock failed");
    }
    for (uint32_t v = 0; v < vertices; ++v) {
        // With every element present the stride is 36 bytes: position at 0, normal at 12, colour
        // at 24 and texture coordinates at 28.
        uint8_t* p = static_cast<uint8_t*>(data) + size_t{v} * inst.stride;
        std::memcpy(p, &positions[v], 12);
        p += 12;
        if (normals) {
            std::memcpy(p, &normalData[v], 12);
            p += 12;
        }
        if (prelit) p += 4;  // the colour filler writes these per mesh
        if (uv != nullptr) std::memcpy(p, &uv[v], 8);
    }
    if (prelit) {
        // Colours are filled per mesh because each is multiplied by its mesh's material colour. A
        // vertex shared between meshes keeps the colour of the last one.
        const MeshHeader* header = g->GetMeshHeader();
        const uint32_t colourOffset = 12 + (normals ? 12 : 0);
        for (uint32_t i = 0; i < header->numMeshes; ++i) {
            FillPrelitColours(g, header->meshes[i], static_cast<uint8_t*>(data) + colourOffset, inst.stride);
        }
    }
    inst.vertices->Unlock();
    // Remembered so that the next draw at the same blend can skip the refill.
    inst.morph = blend;
    return true;
}

bool PipelineBuildInstance(Geometry* g, const MorphBlend& blend) {
    Gfx::IDevice* device = Engine::GetDevice();
    Geometry::DefaultInstance& inst = g->DefaultPipelineInstance();
    // Drops the old buffers and also empties the first-index list, which is appended to below.
    inst = Geometry::DefaultInstance{};
    // Both the flag and the actual data are required, since the vertex fill reads the normals
    // whenever the format includes them.
    const bool normals = (g->GetFlags() & GEO_NORMALS) != 0 && g->GetMorphTarget(0)->normals != nullptr;
    const bool prelit = g->GetPreLightColors() != nullptr;
    const bool textured = g->GetNumTexCoordSets() > 0;
    inst.fvf = Gfx::FVF_XYZ | (normals ? Gfx::FVF_NORMAL : 0) | (prelit ? Gfx::FVF_DIFFUSE : 0) |
               (textured ? Gfx::FVF_TEX1 : 0);
    inst.stride = Gfx::FvfVertexSize(inst.fvf);
    const uint32_t vertices = static_cast<uint32_t>(g->GetNumVertices());
    const MeshHeader* header = g->GetMeshHeader();
    if (Failed(device->CreateVertexBuffer(vertices * inst.stride, Gfx::USAGE_WRITEONLY, inst.fvf, Gfx::POOL_MANAGED,
                                          inst.vertices.ReleaseAndGetAddressOf())) ||
        Failed(device->CreateIndexBuffer(header->totalIndices * 2, Gfx::USAGE_WRITEONLY, Gfx::FMT_INDEX16,
                                         Gfx::POOL_MANAGED, inst.indices.ReleaseAndGetAddressOf()))) {
        inst = Geometry::DefaultInstance{};
        return SetError(0, ERR_DEVICE, "the geometry's buffers could not be created");
    }
    if (!PipelineFillVertices(g, inst, blend)) return false;
    void* data = nullptr;
    if (header->totalIndices > 0) {
        if (Failed(inst.indices->Lock(0, 0, &data, 0))) return SetError(0, ERR_DEVICE, "index buffer lock failed");
        uint32_t at = 0;
        for (uint32_t i = 0; i < header->numMeshes; ++i) {
            // Recorded even for an empty mesh so the list stays parallel to the mesh array. Meshes
            // of 6, 0 and 3 indices start at 0, 6 and 6.
            inst.firstIndex.push_back(at);
            if (header->meshes[i].numIndices == 0) continue;
            std::memcpy(static_cast<uint16_t*>(data) + at, header->meshes[i].indices, header->meshes[i].numIndices * 2);
            at += header->meshes[i].numIndices;
        }
        inst.indices->Unlock();
    }
    // Ties the buffers to this state of the geometry; the draw body rebuilds them once the serials
    // differ.
    inst.lockSerial = g->GetLockSerial();
    return true;
}

bool PipelineFixedFunctionBody(Atomic* atomic, void*) {
    Geometry* g = atomic->GetGeometry();
    // Having nothing to draw counts as success, and returning here also avoids creating empty
    // buffers.
    if (g == nullptr || g->GetNumVertices() == 0 || g->GetMeshHeader()->totalIndices == 0) return true;
    if ((g->GetFlags() & GEO_INSTANCEONLY) != 0) return true;
    Gfx::IDevice* device = Engine::GetDevice();
    if (device == nullptr) return SetError(0, ERR_NO_DEVICE, "drawing needs a started engine");
    Geometry::DefaultInstance& inst = g->DefaultPipelineInstance();
    // Clones share the geometry: a morphing one is refilled whenever the
    // atomic drawn stands elsewhere than the last.
    const MorphBlend blend = MorphAtomicGetBlend(atomic);
    // A rebuild already fills the vertices at the current blend, so the separate refill is needed
    // only when the buffers are otherwise current.
    if (!inst.vertices || inst.lockSerial != g->GetLockSerial()) {
        if (!PipelineBuildInstance(g, blend)) return false;
    } else if (!(inst.morph == blend) && !PipelineFillVertices(g, inst, blend)) {
        return false;
    }
    Gfx::Matrix world;
    if (Frame* frame = atomic->GetFrame()) {
        world = ToGfx(*frame->GetLTM());
    } else {
        world = ToGfx(MatrixIdentityKit());
    }
    device->SetTransform(Gfx::TS_WORLD, world);
    // Null shaders select the fixed-function path, which reads the vertices by the FVF and the
    // colours by the stage states below.
    D3D9::SetVertexShader(nullptr);
    D3D9::SetPixelShader(nullptr);
    D3D9::SetFVF(inst.fvf);
    D3D9::SetStreamSource(0, inst.vertices.Get(), 0, inst.stride);
    D3D9::SetIndices(inst.indices.Get());
    const bool prelit = g->GetPreLightColors() != nullptr;
    const MeshHeader* header = g->GetMeshHeader();
    for (uint32_t i = 0; i < header->numMeshes; ++i) {
        const MeshHeader::Mesh& mesh = header->meshes[i];
        // Fewer than three indices make no triangle.
        if (mesh.numIndices < 3) continue;
        Texture* texture = mesh.material != nullptr ? mesh.material->GetTexture() : nullptr;
        const bool hasTexture = texture != nullptr && texture->GetRaster() != nullptr;
        // Prelit vertex colours already include the material colour, so the texture factor carries
        // it only for geometry without them.
        const uint32_t colour = prelit ? Gfx::TA_DIFFUSE : Gfx::TA_TFACTOR;
        if (!prelit && mesh.material != nullptr) {
            D3D9::SetRenderState(Gfx::RS_TEXTUREFACTOR, PipelineArgb(mesh.material->GetColor()));
        }
        D3D9::SetTexture(0, hasTexture ? texture : nullptr);
        // Modulate multiplies texture and colour; without a texture, selecting the second argument
        // passes the colour through alone.
        const uint32_t op = hasTexture ? Gfx::TOP_MODULATE : Gfx::TOP_SELECTARG2;
        D3D9::SetTextureStageState(0, Gfx::TSS_COLOROP, op);
        D3D9::SetTextureStageState(0, Gfx::TSS_COLORARG1, Gfx::TA_TEXTURE);
        D3D9::SetTextureStageState(0, Gfx::TSS_COLORARG2, colour);
        D3D9::SetTextureStageState(0, Gfx::TSS_ALPHAOP, op);
        D3D9::SetTextureStageState(0, Gfx::TSS_ALPHAARG1, Gfx::TA_TEXTURE);
        D3D9::SetTextureStageState(0, Gfx::TSS_ALPHAARG2, colour);
        // Indices in the buffer count from the geometry's first vertex, so the base vertex is 0
        // for every mesh. The division drops leftovers: 7 indices draw 2 triangles.
        device->DrawIndexedPrimitive(Gfx::PT_TRIANGLELIST, 0, 0, static_cast<uint32_t>(g->GetNumVertices()),
                                     inst.firstIndex[i], mesh.numIndices / 3);
    }
    return true;
}

}  // namespace

Pipeline* Pipeline::Create(const char* nodeName, NodeBody body, uint32_t privateDataSize, uint32_t pluginID) {
    // Private data may be at most 1,048,576 bytes.
    if (body == nullptr || privateDataSize > (1u << 20)) {
        SetError(0, ERR_INVALID_ARGUMENT, "a pipeline needs a node body");
        return nullptr;
    }
    auto* p = new Pipeline;
    p->m_Name = nodeName != nullptr ? nodeName : "";
    p->m_Body = body;
    // The block starts zeroed and belongs to the pipeline. With size 0 the body receives a null
    // pointer.
    p->m_Private.assign(privateDataSize, 0);
    p->m_PluginID = pluginID;
    return p;
}

void Pipeline::Destroy(Pipeline* pipeline) {
    // The built-in pipelines are kept in function statics and handed out repeatedly, so deleting
    // one would leave later callers with a dangling pointer.
    if (pipeline != GetDefaultAtomicPipeline() && pipeline != GetSkinPipeline()) delete pipeline;
}

bool Pipeline::Execute(Atomic* atomic) { return m_Body(atomic, PrivateData()); }

Pipeline* Pipeline::GetDefaultAtomicPipeline() {
    // Created on the first call, then shared by all callers.
    static Pipeline* pipeline = Create("kit.atomic.default", &PipelineFixedFunctionBody, 0, 0);
    return pipeline;
}

Pipeline* Pipeline::GetSkinPipeline() {
    // Uses the same body as the default pipeline; the name and plug-in id are what tell the two
    // apart.
    static Pipeline* pipeline = Create("kit.atomic.skin", &PipelineFixedFunctionBody, 0, PLUGIN_SKIN_PIPELINE);
    return pipeline;
}

// The destination is the colour field of vertex 0, not necessarily the buffer's start;
// PipelineFillVertices passes the base plus the colour offset.
void FillPrelitColours(Geometry* geometry, const MeshHeader::Mesh& mesh, void* dst, uint32_t stride) {
    if (geometry == nullptr || dst == nullptr) return;
    const RGBA* prelit = geometry->GetPreLightColors();
    const RGBA m = mesh.material != nullptr ? mesh.material->GetColor() : RGBA{255, 255, 255, 255};
    const int vertices = geometry->GetNumVertices();
    for (uint32_t i = 0; i < mesh.numIndices; ++i) {
        const uint16_t v = mesh.indices[i];
        // An index beyond the vertex count is skipped, which keeps both the colour read and the
        // write in range.
        if (v >= vertices) continue;
        const RGBA p = prelit != nullptr ? prelit[v] : RGBA{255, 255, 255, 255};
        // Scales with 255 as one, rounding down: 128 times 128 gives 64, while 255 leaves the
        // other factor unchanged.
        const RGBA c{static_cast<uint8_t>(p.red * m.red / 255), static_cast<uint8_t>(p.green * m.green / 255),
                     static_cast<uint8_t>(p.blue * m.blue / 255), static_cast<uint8_t>(p.alpha * m.alpha / 255)};
        const uint32_t argb = PipelineArgb(c);
        std::memcpy(static_cast<uint8_t*>(dst) + size_t{v} * stride, &argb, 4);
    }
}

void FillTangents(Geometry* geometry, const MeshHeader::Mesh& mesh, void* dst, uint32_t stride) {
    if (geometry == nullptr || dst == nullptr) return;
    const Vec2* uv = geometry->GetTexCoords(0);
    // Tangents come from the first morph target, so they do not follow a blend.
    const Vec3* positions = geometry->GetMorphTarget(0)->positions;
    const int vertices = geometry->GetNumVertices();
    // Holds only vertices that the mesh's triangles use; memory of other vertices is left
    // untouched.
    std::map<uint16_t, Vec3> sums;
    for (uint32_t i = 0; i + 2 < mesh.numIndices; i += 3) {
        const uint16_t a = mesh.indices[i], b = mesh.indices[i + 1], c = mesh.indices[i + 2];
        if (a >= vertices || b >= vertices || c >= vertices) continue;
        Vec3 tangent{0, 0, 0};
        if (uv != nullptr) {
            const Vec3 e1 = positions[b] - positions[a], e2 = positions[c] - positions[a];
            const float du1 = uv[b].x - uv[a].x, dv1 = uv[b].y - uv[a].y;
            const float du2 = uv[c].x - uv[a].x, dv2 = uv[c].y - uv[a].y;
            const float det = du1 * dv2 - du2 * dv1;
            // Solves the two edges for the direction in which u grows. Edges (1,0,0) and (0,1,0)
            // with uv steps (1,0) and (0,1) have determinant 1 and give (1,0,0). A determinant
            // near zero means the uv triangle has almost no area, so it adds nothing.
            if (std::fabs(det) > 1e-8f) tangent = (e1 * dv2 - e2 * dv1) * (1.0f / det);
        }
        for (uint16_t v : {a, b, c}) {
            // The first use of a vertex starts its sum at zero; later triangles add to it, which
            // smooths the tangent across shared vertices.
            Vec3& s = sums.try_emplace(v, Vec3{0, 0, 0}).first->second;
            s = s + tangent;
        }
    }
    for (auto& [v, sum] : sums) {
        Vec3 unit;
        Gfx::Vec3Normalize(&unit, &sum);
        const float out[4] = {unit.x, unit.y, unit.z, 1.0f};
        std::memcpy(static_cast<uint8_t*>(dst) + size_t{v} * stride, out, sizeof out);
    }
}

}  // namespace Platform::Kit
