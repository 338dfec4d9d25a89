/*
 * Keeps rain around the camera: one clump of streaks that is moved with it, plus a water and a
 * ground set of splashes. Init makes the clump but takes it out of the world; each Update then
 * multiplies the weather's wetness by "RainStrength" and either withdraws the clump or places it,
 * tilts it and passes the strength to its shader. m_InWorld carries that decision over to Render,
 * which draws the splashes alone. Without rain props from Init, Update does nothing.
 */
#include "EDisplay/Services/Weather/RainEffect.h"

#include <algorithm>

#include "EDisplay/Props/WeatherEffectProps.h"
#include "EDisplay/Services/Models/LoadedModel.h"
#include "EDisplay/Services/Weather/WeatherContext.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/World.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwRwExt/Engine/AtomData.h"

namespace Kit = Platform::Kit;

namespace ED {

// Falls three times as fast as the ice grows: ice 0.1 gives 0.7, and from a third upwards it is 0.
// No ice gives the full 1.
float RainWaterSplashFactor(float ice) { return ice > 0.0f ? std::max(0.0f, 1.0f - 3.0f * ice) : 1.0f; }

CDisplayEffectRain::CDisplayEffectRain()
    : m_Water(std::make_unique<CWaterSplashes>()), m_Ground(std::make_unique<CGroundSplashes>()) {}

CDisplayEffectRain::~CDisplayEffectRain() { DestroyEffectClump(m_Clump); }

void CDisplayEffectRain::Init(const EGL::IEffectDisplay* view, const CEffectProps* props) {
    m_View = view;
    m_Started = 0.0f;
    // The class check is what makes the cast below valid. Props of another class leave m_Props
    // unset, and Update then returns at once.
    if (props == nullptr || props->GetClassIdentifier() != CDisplayEffectRainProps::kClassId) return;
    m_Props = static_cast<const CDisplayEffectRainProps*>(props);
    if (m_Props->RainSphereModel == 0) return;
    m_Clump = InstantiateEffectModel(m_Props->RainSphereModel);
    const SEffectContext& effects = GetEffectContext();
    if (CLoadedModel* model = effects.GetModel ? effects.GetModel(m_Props->RainSphereModel) : nullptr) {
        model->Flags |= 0x80;
    }
    // Instances are made in the world; the rain joins it only while it rains.
    if (m_Clump != nullptr && m_Clump->GetWorld() != nullptr) m_Clump->GetWorld()->RemoveClump(m_Clump);
}

void CDisplayEffectRain::Update(uint32_t turn, float time) {
    if (m_Props == nullptr) return;
    // 0 means not started, so a start at time 0 is stored as 1. The first update only marks the
    // start; rain can show from the second one on.
    if (m_Started == 0.0f) {
        m_Started = time != 0.0f ? time : 1.0f;
        return;
    }
    const SWeatherContext& context = GetWeatherContext();
    const float wetness = context.Wetness ? context.Wetness() : 0.0f;
    const float q = wetness * WeatherEnvironmentValue("RainStrength");
    const float wind = context.WindAt ? context.WindAt(time) : 0.0f;
    // Written as a negated test so that a NaN strength also counts as dry. The splash sets are not
    // updated while it is dry; their first step afterwards spans the whole gap.
    if (!(q > 0.0f)) {
        if (m_InWorld && m_Clump != nullptr && m_Clump->GetWorld() != nullptr) m_Clump->GetWorld()->RemoveClump(m_Clump);
        m_InWorld = false;
        return;
    }
    if (m_Clump != nullptr) {
        if (!m_InWorld) AddEffectClumpToWorld(m_Clump);
        // Read back from the clump, not assumed: if joining the world failed, the next update
        // tries again.
        m_InWorld = m_Clump->GetWorld() != nullptr;
        SWeatherCamera camera;
        Kit::Frame* frame = m_Clump->GetFrame();
        if (frame != nullptr && WeatherCamera(camera)) {
            // Replace drops the matrix of the last update, so nothing adds up over time. The tilt
            // comes before the move, so the model leans about its own origin and not about the
            // world's; wind 0.5 turns it by -22.5 degrees.
            frame->Scale({30.0f, 30.0f, 30.0f}, Kit::Combine::Replace);
            frame->Rotate({0.0f, 1.0f, 0.0f}, -45.0f * wind, Kit::Combine::PostConcat);
            frame->Translate({camera.Position.x, camera.Position.y, camera.Position.z}, Kit::Combine::PostConcat);
        }
        const auto& atomics = m_Clump->Atomics();
        TwRw::CAtomData* data = atomics.empty() ? nullptr : TwRw::GetAtomData(atomics.front());
        if (TwRw::CEffect* effect = data != nullptr ? Tw::ResolveResourceProxy(data->Effect) : nullptr) {
            // The shader's value runs against the strength: q 0.25 is passed as 0.75. It goes only
            // to the effect of the clump's first atomic.
            const float parameters[4] = {1.0f - q, 0.0f, 0.0f, 0.0f};
            TwRw::SetEffectVectorByName(m_RainParameters, effect, "g_RainParameters", parameters);
        }
    } else {
        m_InWorld = true;  // no model to show; the splashes still run
    }
    // Set before the water's Update, which reads the factor when it works out its target.
    m_Water->StrengthFactor = RainWaterSplashFactor(context.Ice ? context.Ice() : 0.0f);
    if (context.VisibleWater && context.VisibleWater()) m_Water->Update(turn, time);
    m_Ground->Update(turn, time);
}

void CDisplayEffectRain::Render() {
    if (!m_InWorld) return;
    const SWeatherContext& context = GetWeatherContext();
    if (context.VisibleWater && context.VisibleWater()) m_Water->Render();
    m_Ground->Render();
}

TW_REGISTER_CLASS(ED::CDisplayEffectRain, CDisplayEffectRain::kClassId);

}  // namespace ED
