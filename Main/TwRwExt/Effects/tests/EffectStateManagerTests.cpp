// The state managers under an effect on the recording device: the
// recording one restores what the effect changed, the plain one leaves it.

#include <gtest/gtest.h>

#include <string>

#include "Platform/Gfx/Fx/Effect.h"
#include "Platform/Gfx/Types.h"
#include "Platform/Kit/D3D9/Driver.h"
#include "Platform/Kit/Testing/KitTest.h"
#include "TwRwExt/Effects/EffectStateManager.h"

namespace {

namespace Gfx = Platform::Gfx;
namespace Fx = Platform::Gfx::Fx;
namespace D3D9 = Platform::Kit::D3D9;
using Platform::ComPtr;

// Runs a small two-pass effect under both kinds of state manager and reads the device back to see
// what is left. The manager is attached to the effect before Begin, and OnBegin and OnEnd enclose
// the whole run, because the recording kind keeps old values between these two calls. Other tests
// call the managers directly, to check which calls reach the device and how much the records hold.
// The fixture's texture is shared by the tests' effects and device calls.
class EffectStateManagers : public Platform::Kit::Testing::KitDeviceTest {
protected:
    void SetUp() override {
        KitDeviceTest::SetUp();
        ASSERT_EQ(Device()->CreateTexture(4, 4, 1, 0, Gfx::FMT_A8R8G8B8, Gfx::POOL_MANAGED,
                                          m_Texture.ReleaseAndGetAddressOf()),
                  Platform::S_OK);
    }

    // Alpha blending set twice (two passes), a texture on stage 2 and a
    // stage and a sampler state.
    ComPtr<Fx::IEffect> MakeEffect() {
        // P0 turns blending on and P1 turns it off, so one state changes twice in a run and ends
        // at 0. The texture and the color operation are set in P0 alone and stay until something
        // undoes them.
        const std::string text =
            "// tw-effect 1\ntexture Tex;\n"
            "technique T { pass P0 { AlphaBlendEnable = true; Texture[2] = <Tex>; ColorOp[1] = Modulate; }\n"
            "pass P1 { AlphaBlendEnable = false; } }\n";
        ComPtr<Fx::IEffect> effect;
        std::string errors;
        EXPECT_EQ(Fx::CreateEffect(Device(), text.data(), static_cast<uint32_t>(text.size()), nullptr, nullptr, 0,
                                   nullptr, effect.ReleaseAndGetAddressOf(), &errors),
                  Platform::S_OK)
            << errors;
        // The text merely declares Tex. Without this binding P0 would have no texture to put on
        // stage 2.
        effect->SetTexture(effect->GetParameterByName(nullptr, "Tex"), m_Texture.Get());
        effect->SetTechnique(effect->GetTechnique(0));
        return effect;
    }

    void RunEffect(TwRw::IEffectStateManager* manager) {
        ComPtr<Fx::IEffect> effect = MakeEffect();
        ASSERT_EQ(effect->SetStateManager(manager), Platform::S_OK);
        manager->OnBegin();
        uint32_t passes = 0;
        // The flag asks the effect not to save state itself, so what the device holds afterwards
        // is due to the passes and the manager.
        ASSERT_EQ(effect->Begin(&passes, Fx::FX_DONOTSAVESTATE), Platform::S_OK);
        effect->BeginPass(0);
        effect->EndPass();
        effect->BeginPass(1);
        effect->EndPass();
        effect->End();
        manager->OnEnd();
    }

    uint32_t RenderState(uint32_t state) {
        uint32_t v = 0;
        Device()->GetRenderState(state, &v);
        return v;
    }
    bool StageHasTexture(uint32_t stage) {
        ComPtr<Gfx::IBaseTexture> t;
        Device()->GetTexture(stage, t.ReleaseAndGetAddressOf());
        return t != nullptr;
    }

    ComPtr<Gfx::ITexture> m_Texture;
};

TEST_F(EffectStateManagers, TheRecordingManagerRestoresWhatTheEffectChanged) {
    D3D9::SetRenderState(Gfx::RS_ALPHABLENDENABLE, 0);
    D3D9::SetTextureStageState(1, Gfx::TSS_COLOROP, Gfx::TOP_DISABLE);
    D3D9::SetD3DTexture(0, m_Texture.Get());
    ComPtr<TwRw::IEffectStateManager> manager =
        ComPtr<TwRw::IEffectStateManager>::Adopt(TwRw::CreateEffectStateManager(true));
    // The cast is unchecked and relies on the argument true above, which selects the recording
    // class.
    auto* recording = static_cast<TwRw::CEffectStateManagerEx*>(manager.Get());
    // Seen from inside: the first change recorded once.
    ComPtr<Fx::IEffect> effect = MakeEffect();
    effect->SetStateManager(manager.Get());
    manager->OnBegin();
    uint32_t passes = 0;
    effect->Begin(&passes, 0);
    effect->BeginPass(0);
    effect->EndPass();
    effect->BeginPass(1);
    // P0 and P1 have both written the blend state by now, yet there is one record. Its value is
    // the 0 from before the run, not the 1 that P0 set, so restoring skips the values in between.
    EXPECT_EQ(recording->m_RenderStateCount, 1u);
    EXPECT_EQ(recording->m_RenderStates[0].state, Gfx::RS_ALPHABLENDENABLE);
    EXPECT_EQ(recording->m_RenderStates[0].value, 0u);
    EXPECT_EQ(recording->m_HighestTextureStage, 2);
    EXPECT_EQ(recording->m_BeginDepth, 1);
    effect->EndPass();
    effect->End();
    manager->OnEnd();
    EXPECT_EQ(recording->m_BeginDepth, 0);
    EXPECT_EQ(recording->m_RenderStateCount + recording->m_StageStateCount + recording->m_SamplerStateCount, 0u);
    // The flag has to be cleared along with the count, or the next run would take the state as
    // already recorded.
    EXPECT_FALSE(recording->m_RenderStateRecorded[Gfx::RS_ALPHABLENDENABLE]);

    EXPECT_EQ(RenderState(Gfx::RS_ALPHABLENDENABLE), 0u);
    // Textures are removed, not restored: stage 0 held m_Texture before the run and is empty now,
    // like the stages up to 2, the highest one used.
    for (uint32_t stage = 0; stage <= 2; ++stage) EXPECT_FALSE(StageHasTexture(stage)) << stage;
    uint32_t v = 0;
    Device()->GetTextureStageState(1, Gfx::TSS_COLOROP, &v);
    EXPECT_EQ(v, Gfx::TOP_DISABLE);
}

TEST_F(EffectStateManagers, ThePlainManagerLeavesTheStatesTheEffectSet) {
    // Starts at 1 so that the 0 read below must come from P1.
    D3D9::SetRenderState(Gfx::RS_ALPHABLENDENABLE, 1);
    ComPtr<TwRw::IEffectStateManager> manager =
        ComPtr<TwRw::IEffectStateManager>::Adopt(TwRw::CreateEffectStateManager(false));
    RunEffect(manager.Get());
    EXPECT_EQ(RenderState(Gfx::RS_ALPHABLENDENABLE), 0u);
    EXPECT_TRUE(StageHasTexture(2));
    uint32_t v = 0;
    Device()->GetTextureStageState(1, Gfx::TSS_COLOROP, &v);
    EXPECT_EQ(v, Gfx::TOP_MODULATE);
}

TEST_F(EffectStateManagers, TransformsMaterialsAndLightsAreIgnoredAndConstantsGoToTheDevice) {
    for (bool recording : {false, true}) {
        ComPtr<TwRw::IEffectStateManager> manager =
            ComPtr<TwRw::IEffectStateManager>::Adopt(TwRw::CreateEffectStateManager(recording));
        // Empties the trace so that the size checked below counts just the four ignored calls.
        DeviceTrace().Clear();
        Gfx::Matrix m{};
        EXPECT_EQ(manager->SetTransform(2, &m), Platform::S_OK);
        EXPECT_EQ(manager->SetMaterial(nullptr), Platform::S_OK);
        EXPECT_EQ(manager->SetLight(0, nullptr), Platform::S_OK);
        EXPECT_EQ(manager->LightEnable(0, true), Platform::S_OK);
        EXPECT_EQ(DeviceTrace().Size(), 0u);
        const float c[4] = {1, 2, 3, 4};
        EXPECT_EQ(manager->SetVertexShaderConstantF(5, c, 1), Platform::S_OK);
        float back[4] = {};
        Device()->GetVertexShaderConstantF(5, back, 1);
        EXPECT_EQ(back[2], 3.0f);
        EXPECT_EQ(manager->SetPixelShaderConstantF(1, c, 1), Platform::S_OK);
        {
            Platform::ExpectViolations refused("state.range");
            EXPECT_EQ(manager->SetVertexShaderConstantF(100000, c, 1), Platform::E_FAIL);
        }
        void* asked = nullptr;
        EXPECT_EQ(manager->QueryInterface(Fx::IID_IStateManager, &asked), Platform::S_OK);
        // Addresses are compared through IUnknownLike because a cast between base classes may
        // shift a pointer.
        EXPECT_EQ(asked, static_cast<void*>(static_cast<Platform::IUnknownLike*>(manager.Get())));
        // Gives back the reference that QueryInterface added; the ComPtr keeps its own.
        manager->Release();
    }
}

TEST_F(EffectStateManagers, TheRecordsAreFixedArrays) {
    EXPECT_EQ(sizeof(TwRw::CEffectStateManagerEx::m_RenderStates) / sizeof(TwRw::CEffectStateManagerEx::SRenderState),
              210u);
    EXPECT_EQ(sizeof(TwRw::CEffectStateManagerEx::m_StageStates) / sizeof(TwRw::CEffectStateManagerEx::SStageState),
              264u);
    EXPECT_EQ(sizeof(TwRw::CEffectStateManagerEx::m_SamplerStates) / sizeof(TwRw::CEffectStateManagerEx::SStageState),
              224u);
    // Every render state recorded at once fits, and a state beyond the
    // record passes through unrecorded.
    ComPtr<TwRw::IEffectStateManager> manager =
        ComPtr<TwRw::IEffectStateManager>::Adopt(TwRw::CreateEffectStateManager(true));
    auto* recording = static_cast<TwRw::CEffectStateManagerEx*>(manager.Get());
    manager->OnBegin();
    // Steps through 0, 7, 14 and so on, which makes the limit divided by 7, rounded up. A limit of
    // 210 would give 216 / 7 = 30 records.
    for (uint32_t state = 0; state < TwRw::kRecordedRenderStates; state += 7) manager->SetRenderState(state, 0);
    manager->SetRenderState(TwRw::kRecordedRenderStates + 5, 0);
    EXPECT_EQ(recording->m_RenderStateCount, (TwRw::kRecordedRenderStates + 6) / 7);
    // Sampler states: the first change is kept and put back.
    uint32_t before = 0;
    Device()->GetSamplerState(3, Gfx::SAMP_MINFILTER, &before);
    // Picks a filter that differs from the current one, so the first write is a real change. The
    // second write uses a third value, and getting before back at the end shows that the record
    // kept the oldest one.
    const uint32_t other = before == Gfx::TEXF_POINT ? Gfx::TEXF_LINEAR : Gfx::TEXF_POINT;
    manager->SetSamplerState(3, Gfx::SAMP_MINFILTER, other);
    manager->SetSamplerState(3, Gfx::SAMP_MINFILTER, Gfx::TEXF_ANISOTROPIC);
    EXPECT_EQ(recording->m_SamplerStateCount, 1u);
    manager->OnEnd();
    EXPECT_EQ(recording->m_RenderStateCount, 0u);
    uint32_t after = 0;
    Device()->GetSamplerState(3, Gfx::SAMP_MINFILTER, &after);
    EXPECT_EQ(after, before);
}

}  // namespace
