#pragma once
// The state managers an effect hands every device call to while it is
// begun.  Both pass states through the kit's state cache, so the kit and the
// effects never disagree about the device.  The recording form also keeps
// the value each render, stage and sampler state had before its first change
// and puts them all back when the effect ends (the end hook), together with
// clearing the textures of the stages the effect used.

#include <cstdint>

#include "Platform/Gfx/Fx/EffectInterfaces.h"

namespace TwRw {

namespace Fx = Platform::Gfx::Fx;
using Platform::Result;

class IEffectStateManager : public Fx::IStateManager {
public:
    // Called when an effect begins.
    virtual void OnBegin() = 0;
    // Called when the effect ends or fails to begin.
    virtual void OnEnd() = 0;

protected:
    ~IEffectStateManager() override = default;
};

class CEffectStateManagerBase : public Platform::RefCounted<IEffectStateManager> {
public:
    Result QueryInterface(const Platform::InterfaceId& id, void** object) override;
    Result SetTransform(uint32_t state, const Platform::Gfx::Matrix* matrix) override;
    Result SetMaterial(const void* material) override;
    Result SetLight(uint32_t index, const void* light) override;
    Result LightEnable(uint32_t index, bool enable) override;
    Result SetRenderState(uint32_t state, uint32_t value) override;
    Result SetTexture(uint32_t stage, Platform::Gfx::IBaseTexture* texture) override;
    Result SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) override;
    Result SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value) override;
    Result SetNPatchMode(float segments) override;
    Result SetFVF(uint32_t fvf) override;
    Result SetVertexShader(Platform::Gfx::IVertexShader* shader) override;
    Result SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t vec4Count) override;
    Result SetVertexShaderConstantI(uint32_t start, const int32_t* data, uint32_t vec4Count) override;
    Result SetVertexShaderConstantB(uint32_t start, const int32_t* data, uint32_t count) override;
    Result SetPixelShader(Platform::Gfx::IPixelShader* shader) override;
    Result SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t vec4Count) override;
    Result SetPixelShaderConstantI(uint32_t start, const int32_t* data, uint32_t vec4Count) override;
    Result SetPixelShaderConstantB(uint32_t start, const int32_t* data, uint32_t count) override;
    void OnBegin() override {}
    void OnEnd() override {}
};

// The plain manager: nothing is recorded.
class CEffectStateManager : public CEffectStateManagerBase {};

inline constexpr uint32_t kRecordedRenderStates = 210;
inline constexpr uint32_t kRecordedStages = 8;
inline constexpr uint32_t kRecordedStageStateTypes = 33;
inline constexpr uint32_t kRecordedSamplers = 16;
inline constexpr uint32_t kRecordedSamplerStateTypes = 14;
inline constexpr uint32_t kRecordedStageStates = kRecordedStages * kRecordedStageStateTypes;        // 264
inline constexpr uint32_t kRecordedSamplerStates = kRecordedSamplers * kRecordedSamplerStateTypes;  // 224

// The recording manager.  Its records are fixed arrays: recording never
// allocates.  States outside the arrays pass through unrecorded.
class CEffectStateManagerEx final : public CEffectStateManager {
public:
    Result SetRenderState(uint32_t state, uint32_t value) override;
    Result SetTexture(uint32_t stage, Platform::Gfx::IBaseTexture* texture) override;
    Result SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) override;
    Result SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value) override;
    void OnBegin() override { ++m_BeginDepth; }
    void OnEnd() override;

    struct SRenderState {
        uint32_t state, value;
    };
    struct SStageState {
        uint32_t stage, type, value;
    };

    uint32_t m_RenderStateCount = 0;
    bool m_RenderStateRecorded[kRecordedRenderStates] = {};
    SRenderState m_RenderStates[kRecordedRenderStates] = {};
    int32_t m_HighestTextureStage = -1;
    uint32_t m_StageStateCount = 0;
    bool m_StageStateRecorded[kRecordedStageStates] = {};
    SStageState m_StageStates[kRecordedStageStates] = {};
    uint32_t m_SamplerStateCount = 0;
    bool m_SamplerStateRecorded[kRecordedSamplerStates] = {};
    SStageState m_SamplerStates[kRecordedSamplerStates] = {};
    int32_t m_BeginDepth = 0;
};

// A recording manager when `recording`, else a plain one (one reference for
// the caller).
IEffectStateManager* CreateEffectStateManager(bool recording);

}  // namespace TwRw
