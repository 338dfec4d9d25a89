/*
 * Receives the device calls of a begun effect and passes them on by one of two routes: states,
 * textures, shaders and the vertex format go through the kit's D3D9 functions, while shader
 * constants and the N-patch mode go straight to the device. The recording class steps in before
 * the first route: it saves a state's old value the first time that state is changed, then
 * forwards the call. OnEnd plays the saved values back and empties the records for the next
 * effect. Shaders, vertex format and constants are not recorded and are not put back.
 */
#include "TwRwExt/Effects/EffectStateManager.h"

#include "Platform/Gfx/Device.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Kit/D3D9/Driver.h"

namespace TwRw {

namespace Gfx = Platform::Gfx;
namespace D3D9 = Platform::Kit::D3D9;

namespace {

// A device call that answers E_FAIL for any failure (or without a device).
template <class Call>
Result OnDevice(Call call) {
    Gfx::IDevice* device = Platform::Kit::Engine::GetDevice();
    if (device == nullptr) return Platform::E_FAIL;
    // Success codes are folded into S_OK as well, so callers see just two results.
    return Platform::Failed(call(device)) ? Platform::E_FAIL : Platform::S_OK;
}

}  // namespace

Result CEffectStateManagerBase::QueryInterface(const Platform::InterfaceId& id, void** object) {
    return Platform::AnswerQuery(this, id, object, {&Fx::IID_IStateManager});
}

// Transforms, materials and lights are accepted but dropped: an effect that sets them gets success
// and the device does not change.
Result CEffectStateManagerBase::SetTransform(uint32_t, const Gfx::Matrix*) { return Platform::S_OK; }
Result CEffectStateManagerBase::SetMaterial(const void*) { return Platform::S_OK; }
Result CEffectStateManagerBase::SetLight(uint32_t, const void*) { return Platform::S_OK; }
Result CEffectStateManagerBase::LightEnable(uint32_t, bool) { return Platform::S_OK; }

Result CEffectStateManagerBase::SetRenderState(uint32_t state, uint32_t value) {
    // Whatever the kit does with the value, the effect is told S_OK; the other setters that go
    // through the kit answer the same way.
    D3D9::SetRenderState(state, value);
    return Platform::S_OK;
}

Result CEffectStateManagerBase::SetTexture(uint32_t stage, Gfx::IBaseTexture* texture) {
    D3D9::SetD3DTexture(stage, texture);
    return Platform::S_OK;
}

Result CEffectStateManagerBase::SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) {
    D3D9::SetTextureStageState(stage, type, value);
    return Platform::S_OK;
}

Result CEffectStateManagerBase::SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value) {
    D3D9::SetSamplerState(sampler, type, value);
    return Platform::S_OK;
}

Result CEffectStateManagerBase::SetNPatchMode(float segments) {
    return OnDevice([&](Gfx::IDevice* d) { return d->SetNPatchMode(segments); });
}

Result CEffectStateManagerBase::SetFVF(uint32_t fvf) {
    D3D9::SetFVF(fvf);
    return Platform::S_OK;
}

Result CEffectStateManagerBase::SetVertexShader(Gfx::IVertexShader* shader) {
    D3D9::SetVertexShader(shader);
    return Platform::S_OK;
}

Result CEffectStateManagerBase::SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t count) {
    return OnDevice([&](Gfx::IDevice* d) { return d->SetVertexShaderConstantF(start, data, count); });
}

Result CEffectStateManagerBase::SetVertexShaderConstantI(uint32_t start, const int32_t* data, uint32_t count) {
    return OnDevice([&](Gfx::IDevice* d) { return d->SetVertexShaderConstantI(start, data, count); });
}

Result CEffectStateManagerBase::SetVertexShaderConstantB(uint32_t start, const int32_t* data, uint32_t count) {
    return OnDevice([&](Gfx::IDevice* d) { return d->SetVertexShaderConstantB(start, data, count); });
}

Result CEffectStateManagerBase::SetPixelShader(Gfx::IPixelShader* shader) {
    D3D9::SetPixelShader(shader);
    return Platform::S_OK;
}

Result CEffectStateManagerBase::SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t count) {
    return OnDevice([&](Gfx::IDevice* d) { return d->SetPixelShaderConstantF(start, data, count); });
}

Result CEffectStateManagerBase::SetPixelShaderConstantI(uint32_t start, const int32_t* data, uint32_t count) {
    return OnDevice([&](Gfx::IDevice* d) { return d->SetPixelShaderConstantI(start, data, count); });
}

Result CEffectStateManagerBase::SetPixelShaderConstantB(uint32_t start, const int32_t* data, uint32_t count) {
    return OnDevice([&](Gfx::IDevice* d) { return d->SetPixelShaderConstantB(start, data, count); });
}

Result CEffectStateManagerEx::SetRenderState(uint32_t state, uint32_t value) {
    // The flag makes sure that only the value from before the effect is kept: if a state goes from
    // 1 to 2 to 3, the record holds 1. It also limits each state to one entry, so the count cannot
    // pass the array's size.
    if (state < kRecordedRenderStates && !m_RenderStateRecorded[state]) {
        m_RenderStateRecorded[state] = true;
        SRenderState& saved = m_RenderStates[m_RenderStateCount++];
        saved.state = state;
        // Must run before the forwarded set below, or the new value would be saved as the old one.
        D3D9::GetRenderState(state, &saved.value);
    }
    return CEffectStateManager::SetRenderState(state, value);
}

Result CEffectStateManagerEx::SetTexture(uint32_t stage, Gfx::IBaseTexture* texture) {
    // Only the highest stage given a non-null texture is kept, not the texture it replaces.
    // Setting stages 0 and 3 leaves 3 here, and OnEnd then clears 0 to 3, stages 1 and 2 included.
    if (texture != nullptr && static_cast<int32_t>(stage) > m_HighestTextureStage && stage < kRecordedSamplers) {
        m_HighestTextureStage = static_cast<int32_t>(stage);
    }
    return CEffectStateManager::SetTexture(stage, texture);
}

Result CEffectStateManagerEx::SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) {
    if (stage < kRecordedStages && type < kRecordedStageStateTypes) {
        // One flag per pair in a flat array: stage 2, type 5 gives 2 * 33 + 5 = 71. Both range
        // checks are needed, since a type of 33 would land on the next stage's type 0.
        const uint32_t index = stage * kRecordedStageStateTypes + type;
        if (!m_StageStateRecorded[index]) {
            m_StageStateRecorded[index] = true;
            SStageState& saved = m_StageStates[m_StageStateCount++];
            saved.stage = stage;
            saved.type = type;
            D3D9::GetTextureStageState(stage, type, &saved.value);
        }
    }
    return CEffectStateManager::SetTextureStageState(stage, type, value);
}

Result CEffectStateManagerEx::SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value) {
    if (sampler < kRecordedSamplers && type < kRecordedSamplerStateTypes) {
        // Same layout with 14 types per sampler: sampler 3, type 6 gives 48.
        const uint32_t index = sampler * kRecordedSamplerStateTypes + type;
        if (!m_SamplerStateRecorded[index]) {
            m_SamplerStateRecorded[index] = true;
            SStageState& saved = m_SamplerStates[m_SamplerStateCount++];
            saved.stage = sampler;
            saved.type = type;
            D3D9::GetSamplerState(sampler, type, &saved.value);
        }
    }
    return CEffectStateManager::SetSamplerState(sampler, type, value);
}

// Restores through the D3D9 functions and not the overrides above, which would record the
// restoring calls as new changes.
void CEffectStateManagerEx::OnEnd() {
    for (uint32_t i = 0; i < m_RenderStateCount; ++i) {
        D3D9::SetRenderState(m_RenderStates[i].state, m_RenderStates[i].value);
        m_RenderStateRecorded[m_RenderStates[i].state] = false;
    }
    m_RenderStateCount = 0;
    // With no texture set the highest stage is -1 and the loop does not run.
    for (int32_t stage = 0; stage <= m_HighestTextureStage; ++stage) {
        D3D9::SetD3DTexture(static_cast<uint32_t>(stage), nullptr);
    }
    m_HighestTextureStage = -1;
    for (uint32_t i = 0; i < m_StageStateCount; ++i) {
        const SStageState& s = m_StageStates[i];
        D3D9::SetTextureStageState(s.stage, s.type, s.value);
        m_StageStateRecorded[s.stage * kRecordedStageStateTypes + s.type] = false;
    }
    m_StageStateCount = 0;
    for (uint32_t i = 0; i < m_SamplerStateCount; ++i) {
        const SStageState& s = m_SamplerStates[i];
        D3D9::SetSamplerState(s.stage, s.type, s.value);
        m_SamplerStateRecorded[s.stage * kRecordedSamplerStateTypes + s.type] = false;
    }
    m_SamplerStateCount = 0;
    --m_BeginDepth;
}

// The kind is fixed for the manager's lifetime; switching recording on or off needs a new manager.
IEffectStateManager* CreateEffectStateManager(bool recording) {
    if (recording) return new CEffectStateManagerEx();
    return new CEffectStateManager();
}

}  // namespace TwRw
