#pragma once
// ED::CBatch: the instances of one model batch in one landscape area, drawn
// with one instanced draw call from an instance buffer that Build fills.

#include <cstdint>
#include <memory>
#include <vector>

#include "EDisplay/Services/Batches/ModelBatch.h"
#include "Platform/Common/ComPtr.h"
#include "Platform/Gfx/Device.h"

namespace TwRw {
class CEffect;
}

namespace ED {

// The two vertex declarations the batches draw with: model batches
// without tangents (64-byte instances), and with them (112-byte ones).
struct SBatchDeclarations {
    Platform::ComPtr<Platform::Gfx::IVertexDeclaration> Plain;
    Platform::ComPtr<Platform::Gfx::IVertexDeclaration> Tangents;
    // Both made on the device; false (both empty) when one cannot be.
    bool Create(Platform::Gfx::IDevice* device);
    void Release() { Plain.Reset(), Tangents.Reset(); }
    bool IsReady() const { return Plain && Tangents; }
};

// Instancing runs with vertex shaders 3.0, or else through the four
// character surface format "INST".
bool BatchInstancingSupported(uint32_t vertexShaderVersion, bool instFormat);
bool BatchInstancingSupported(Platform::Gfx::IDevice* device);

class CBatch {
public:
    CBatch() = default;
    ~CBatch();
    CBatch(const CBatch&) = delete;
    CBatch& operator=(const CBatch&) = delete;

    // The list's size before the append.
    uint32_t Add(std::unique_ptr<CBatchInstance> instance);
    void Clear();
    void Build();
    // Nothing without counted instances, a built buffer or the mesh.
    void Render(TwRw::CEffect* effect, const SBatchDeclarations& declarations);
    // A hit strictly nearer than the best replaces it.
    void Pick(const Platform::Gfx::Vec3& start, const Platform::Gfx::Vec3& direction, uint32_t& bestID,
              float& bestDistance) const;
    bool CastsShadow() const;
    bool UsesAlphaBlending() const;
    // The eight corners of the box.
    void AddShadowCasterPoints(std::vector<Platform::Gfx::Vec3>& points) const;
    void ReleaseDeviceObjects();

    size_t GetSize() const { return m_Instances.size(); }
    uint32_t GetInstanceCount() const { return m_Count; }
    bool HasBuffer() const { return static_cast<bool>(m_Buffer); }
    void GetBoundingBox(Platform::Gfx::Vec3& min, Platform::Gfx::Vec3& max) const { min = m_Min, max = m_Max; }

private:
    std::vector<std::unique_ptr<CBatchInstance>> m_Instances;
    Platform::ComPtr<Platform::Gfx::IVertexBuffer> m_Buffer;
    uint32_t m_Count = 0;
    bool m_Rebuild = true;
    uint32_t m_BufferSize = 0;
    Platform::Gfx::Vec3 m_Min{0, 0, 0}, m_Max{0, 0, 0};
};

}  // namespace ED
