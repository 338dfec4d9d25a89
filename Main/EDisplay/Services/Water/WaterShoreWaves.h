#pragma once
// ED::CWaterShoreWaves: the effects of the shore-wave records (two layers
// each, EffectName and EffectName2) with their per-frame parameters: the
// key-frame animation of the texture offsets, the water parameters of the
// layer's water type and the record's two textures; and the vertex pool the
// regions' shore-wave meshes take their vertices from.  The landscape's
// shore-wave pass begins a record's layer, has every region draw its strips
// of that record, and ends it.
//
// ED::CWaterIceReflections: a square render target for reflections on ice,
// remade whenever the Reflections option changes (1024 pixels at level 2,
// 512 at 1, none at 0).

#include <cstdint>
#include <vector>

#include "EDisplay/Services/Utils/TextureList.h"
#include "TwRwExt/Effects/Effect.h"
#include "TwRwExt/Resources/VBPool.h"

namespace Platform::Kit {
class Camera;
class Raster;
}  // namespace Platform::Kit
namespace TwRw {
class IEffects;
}

namespace ED {

class CRenderQualityOptions;
class CShoreWave;
class CWaterProps;
class CWaterResources;

// The two float4 values of g_TexOffsets for a record at time t: the
// key-frame value at frame offset 0 and at offset n / 2, each (0, position,
// alpha, 1 / scale) with the scale held at 0.1 or more.
void ComputeShoreWaveOffsets(const CShoreWave& record, float time, float out[8]);

class IWaterShoreWaves {
public:
    virtual ~IWaterShoreWaves() = default;
    virtual void Release() { delete this; }
    virtual void SetShoreWaveTime(float time) = 0;
    virtual bool BeginShoreWave(uint32_t id, uint32_t layer) = 0;
    virtual void EndShoreWave(uint32_t id, uint32_t layer) = 0;
    virtual void PrepareShoreWaveTextures(uint32_t id) = 0;
};

class CWaterShoreWaves final : public IWaterShoreWaves {
public:
    // `water` gives the water parameters and the sky reflection of layers
    // with a water type (null: none); `textures` the records' textures.
    CWaterShoreWaves(const CWaterProps& props, TwRw::IEffects* effects, Platform::Gfx::IDevice* device,
                     CTextureListByID* textures, CWaterResources* water);
    ~CWaterShoreWaves() override;
    CWaterShoreWaves(const CWaterShoreWaves&) = delete;
    CWaterShoreWaves& operator=(const CWaterShoreWaves&) = delete;

    void SetShoreWaveTime(float time) override;
    bool BeginShoreWave(uint32_t id, uint32_t layer) override;
    void EndShoreWave(uint32_t id, uint32_t layer) override;
    void PrepareShoreWaveTextures(uint32_t id) override;

    TwRw::CVBPool* GetVertexPool() const { return m_Pool; }
    float GetTime() const { return m_Time; }
    // What BeginShoreWave last gave a layer's effect as g_TexOffsets.
    const float* GetLastOffsets() const { return m_LastOffsets; }

private:
    TwRw::CEffect* LayerEffect(uint32_t id, uint32_t layer) const;

    const std::vector<CShoreWave>& m_Records;
    const CWaterProps& m_Props;
    CTextureListByID* m_Textures;
    CWaterResources* m_Water;
    TwRw::CVBPool* m_Pool = nullptr;
    std::vector<TwRw::CEffectProxyRef> m_Layers[2];
    TwRw::CEffectParameterHandle m_TexOffsets;
    float m_Time = 0.0f;
    std::vector<uint8_t> m_ParametersSet[2];
    float m_LastOffsets[8] = {};
};

class IWaterIceReflections {
public:
    virtual void Release() { delete this; }
    virtual ~IWaterIceReflections() = default;
};

class CWaterIceReflections final : public IWaterIceReflections {
public:
    // Follows `quality`'s change signal (null: built once at level 2).
    explicit CWaterIceReflections(CRenderQualityOptions* quality);
    ~CWaterIceReflections() override;
    CWaterIceReflections(const CWaterIceReflections&) = delete;
    CWaterIceReflections& operator=(const CWaterIceReflections&) = delete;

    int32_t GetLevel() const { return m_Level; }
    Platform::Kit::Raster* GetRaster() const { return m_Raster; }
    Platform::Kit::Camera* GetCamera() const { return m_Camera; }
    // How often the target was made (tests).
    uint32_t GetBuildCount() const { return m_Builds; }

private:
    void OnQualityChanged();
    void Build(int32_t level);
    void Destroy();

    CRenderQualityOptions* m_Quality;
    int32_t m_Level = -1;
    Platform::Kit::Raster* m_Raster = nullptr;
    Platform::Kit::Camera* m_Camera = nullptr;
    uint32_t m_Builds = 0;
};

}  // namespace ED
