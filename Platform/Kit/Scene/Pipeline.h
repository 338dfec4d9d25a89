#pragma once
// Object pipelines: one node with a body and private data, run for each
// atomic rendered with the pipeline.  A program replaces the kit's default
// pipeline with its own (the effect pipeline).  The kit has two:
// - the default atomic pipeline draws through the fixed-function path: per
//   mesh the material's texture modulated by the prelit colours (or by the
//   material colour as the texture factor when the geometry is not prelit);
// - the skin pipeline (plug-in id PLUGIN_SKIN_PIPELINE) draws skinned
//   geometry the same way, in its bind pose.

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Kit/Scene/Geometry.h"

namespace Platform::Kit {

class Atomic;

class Pipeline {
public:
    using NodeBody = bool (*)(Atomic* atomic, void* privateData);
    static Pipeline* Create(const char* nodeName, NodeBody body, uint32_t privateDataSize, uint32_t pluginID = 0);
    static void Destroy(Pipeline* pipeline);

    void* PrivateData() { return m_Private.empty() ? nullptr : m_Private.data(); }
    const char* NodeName() const { return m_Name.c_str(); }
    uint32_t PluginID() const { return m_PluginID; }
    bool Execute(Atomic* atomic);

    static Pipeline* GetDefaultAtomicPipeline();
    static Pipeline* GetSkinPipeline();

private:
    Pipeline() = default;
    std::string m_Name;
    NodeBody m_Body = nullptr;
    std::vector<uint8_t> m_Private;
    uint32_t m_PluginID = 0;
};

// The kit's colour filler: each vertex the mesh uses gets its prelit colour
// (white without prelit colours) times the material colour, as a colour
// word 0xAARRGGBB at dst + vertex * stride.
void FillPrelitColours(Geometry* geometry, const MeshHeader::Mesh& mesh, void* dst, uint32_t stride);
// The kit's tangent filler: each vertex the mesh uses gets the normalised sum
// of the texture-space u directions of the mesh's triangles at it (from the
// first texture-coordinate set), as four floats (x, y, z, 1) at
// dst + vertex * stride.
void FillTangents(Geometry* geometry, const MeshHeader::Mesh& mesh, void* dst, uint32_t stride);

}  // namespace Platform::Kit
