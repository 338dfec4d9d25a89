/*
 * Draws two full-screen effects: a two-pass blur that goes from a source raster through a
 * temporary one into a destination, and a quad tinted with the viewing player's colour. Both
 * classes borrow the effects manager and look their effect up by ID again at each draw, so a
 * missing effect simply means nothing is drawn. The blur also owns a camera, which it points at
 * one target raster after the other.
 */
#include "EDisplay/Services/Display/PostEffects.h"

#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/Feedback/PlayerColors.h"
#include "EDisplay/Services/Settings/RenderSettings.h"
#include "Platform/Kit/Raster/Raster.h"
#include "Platform/Kit/Scene/Camera.h"
#include "TwRwExt/Effects/EffectIDs.h"
#include "TwRwExt/Effects/Effects.h"
#include "TwRwExt/Utils/DrawUtils.h"

namespace ED {

namespace Kit = Platform::Kit;

namespace {

const TwRw::CStaticEffectID g_EffectID_TwoPassBlur("TwoPassBlur");
const TwRw::CStaticEffectID g_EffectID_OcclusionEffect("OcclusionEffect");

TwRw::CEffect* Resolve(TwRw::IEffects* effects, const TwRw::CStaticEffectID& id) {
    return effects != nullptr ? effects->ResolveEffect(id.GetID()) : nullptr;
}

}  // namespace

// The clip planes at 1/8192 and 8193/8192 leave a depth range of exactly 1. The effect looked up
// here is not kept, because Blur resolves it again. Without a camera the object still exists, but
// Blur returns at once.
CPostEffects::CPostEffects(TwRw::IEffects* effects) : m_Effects(effects) {
    m_Camera = TwRw::CreateCameraWithFrame();
    if (m_Camera != nullptr) {
        m_Camera->SetProjection(Kit::Projection::Parallel);
        m_Camera->SetNearClipPlane(1.0f / 8192.0f);
        m_Camera->SetFarClipPlane(8193.0f / 8192.0f);
    }
    Resolve(m_Effects, g_EffectID_TwoPassBlur);
}

CPostEffects::~CPostEffects() {
    if (m_Camera != nullptr) {
        m_Camera->SetRaster(nullptr);
        TwRw::DestroyCameraWithFrame(m_Camera);
    }
}

void CPostEffects::Blur(Kit::Raster* source, Kit::Raster* temporary, Kit::Raster* destination) {
    TwRw::CEffect* effect = Resolve(m_Effects, g_EffectID_TwoPassBlur);
    if (m_Camera == nullptr || effect == nullptr || !effect->IsDrawable()) return;
    if (source == nullptr || temporary == nullptr || destination == nullptr) return;
    Platform::Gfx::Fx::IEffect* fx = effect->GetD3DXEffect();
    if (Platform::Gfx::Fx::Handle texel = m_TexelSize.Resolve(effect, "g_TexelSize")) {
        // The size of one source texel in texture coordinates: a 256 × 128 source gives 1/256 and
        // 1/128. It is set once, so both passes work with it.
        const float size[2] = {1.0f / static_cast<float>(source->GetWidth()),
                               1.0f / static_cast<float>(source->GetHeight())};
        fx->SetFloatArray(texel, size, 2);
    }
    if (effect->m_Handles[TwRw::EffectHandle_Diffuse0] != nullptr) {
        fx->SetTexture(effect->m_Handles[TwRw::EffectHandle_Diffuse0], source->GetD3DTexture());
    }
    if (effect->m_Handles[TwRw::EffectHandle_Diffuse1] != nullptr) {
        fx->SetTexture(effect->m_Handles[TwRw::EffectHandle_Diffuse1], temporary->GetD3DTexture());
    }
    if (!effect->BeginFirstPass()) return;
    m_Camera->SetRaster(temporary);
    if (m_Camera->BeginUpdate() != nullptr) {
        effect->CommitChanges();
        TwRw::DrawScreenQuad(-1.0f, -1.0f, 1.0f, 1.0f, 0.5f);
        m_Camera->EndUpdate();
        // The update on the temporary has to end before the camera moves to the destination, since
        // pass 1 reads what pass 0 has just drawn.
        effect->SetPass(1);
        m_Camera->SetRaster(destination);
        if (m_Camera->BeginUpdate() != nullptr) {
            effect->CommitChanges();
            TwRw::DrawScreenQuad(-1.0f, -1.0f, 1.0f, 1.0f, 0.5f);
            m_Camera->EndUpdate();
        }
    }
    effect->End();
    // The rasters belong to the caller, so the camera must not keep one between calls.
    m_Camera->SetRaster(nullptr);
}

COcclusionEffect::COcclusionEffect(TwRw::IEffects* effects, TPlayerColorTable colours)
    : m_Effects(effects), m_Colours(colours) {
    Resolve(m_Effects, g_EffectID_OcclusionEffect);
}

void COcclusionEffect::Render() {
    TwRw::CEffect* effect = Resolve(m_Effects, g_EffectID_OcclusionEffect);
    if (effect == nullptr || effect->GetD3DXEffect() == nullptr) return;
    uint32_t player = 0;
    const CGlobalsBaseEx* globals = GetGlobalsBase();
    if (globals != nullptr && globals->RenderSettings != nullptr) player = globals->RenderSettings->m_ViewingPlayer;
    // The colour table has nine entries, 0 to 8. A viewing player of 12 would read past its end
    // and therefore falls back to entry 0.
    if (player > 8) player = 0;
    // The display's player colours once they exist.
    const float* colour = globals != nullptr && globals->PlayerColors != nullptr
                              ? globals->PlayerColors->GetFloatColor(player)
                              : (m_Colours != nullptr ? m_Colours[player] : nullptr);
    // With no colour source at all the four values become 0, alpha included. The copy is made
    // before the pass begins, so GetLastColour reports it even if the pass then fails.
    for (int i = 0; i < 4; ++i) m_LastColour[i] = colour != nullptr ? colour[i] : 0.0f;
    TwRw::SetEffectVectorByName(m_Color, effect, "g_OcclusionColor", m_LastColour);
    if (!effect->BeginFirstPass()) return;
    effect->CommitChanges();
    TwRw::DrawScreenQuad(-1.0f, -1.0f, 1.0f, 1.0f, 0.5f);
    effect->End();
}

}  // namespace ED
