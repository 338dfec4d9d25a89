/*
 * Swaps or fades whole models by camera distance or season. CSwitchEntity::Update hands each frame
 * to the virtual UpdateSwitch, where CLodEntity exchanges the clump through SwitchModel, while
 * CSeasonEntity keeps its clump and moves it in and out of the world. Both compare the wanted
 * state with a stored flag and change the scene only when they differ. CreateModel must run before
 * the updates, as it sets m_SwitchProps and the season's starting state.
 */
#include "EDisplay/Services/DisplayEntities/SwitchEntities.h"

#include "EDisplay/Props/BehaviorProps.h"
#include "EDisplay/Props/SeasonEntityProps.h"
#include "EDisplay/Services/DisplayEntities/CameraDistance.h"
#include "EDisplay/Services/DisplayEntities/EntityContext.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/World.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwRwExt/Engine/AtomData.h"
#include "TwRwExt/Effects/Effect.h"

namespace Kit = Platform::Kit;

namespace ED {
namespace {

// The pass in which the season's fade value is written to the effect.
constexpr int32_t kSwitchMainPass = 2;

}  // namespace

void CSwitchEntity::CreateModel(uint32_t modelOverride) {
    m_SwitchProps = GetTypeProps();
    CDisplayStaticEntity::CreateModel(modelOverride);
}

void CSwitchEntity::Update(uint32_t turn, float time) { UpdateSwitch(turn, time); }

void CSwitchEntity::SwitchModel(uint32_t model) {
    DestroyClump(MainClumpSlot());
    CreateModelClump(model, MainClumpSlot(), Kit::Vec3{0.0f, 0.0f, 0.0f});
}

void CLodEntity::UpdateSwitch(uint32_t /*turn*/, float /*time*/) {
    const SEntityDisplayContext* context = GetContext();
    if (context == nullptr || m_SwitchProps == nullptr) return;
    SLogicPlacement placement;
    GetLogicPlacement(placement);
    uint64_t squared = 0;
    // Without a camera distance the model shown last stays.
    if (!CameraDistanceSquared(*context, placement.X, placement.Y, squared)) return;
    // Comparing squares saves the root: 10,000 units squared are 100,000,000, and exactly that
    // value already counts as far.
    const bool far = squared >= kSwitchDistanceSquared;
    if (far == m_Far) return;
    SwitchModel(far ? m_SwitchProps->Model2 : m_SwitchProps->Model);
    m_Far = far;
}

// For 11 to 2, month 12 passes by the first test and month 1 by the second, while month 6 fails
// both. For 3 to 5 both bounds must hold.
bool IsMonthInSeason(uint32_t month, uint32_t first, uint32_t last) {
    if (first < last) return first <= month && month <= last;
    return month >= first || month <= last;
}

CSeasonEntity::~CSeasonEntity() {
    // Out of season the clump is outside the world; it goes directly.
    if (!m_InSeason) DestroyClump(MainClumpSlot());
}

void CSeasonEntity::Serialize(Tw::ISerializer* /*serializer*/, uint32_t /*version*/) { RaiseNotSerializable(kClassId); }

// A monsoon-dependent entity ignores the months altogether. In screenshot mode the environment's
// water value decides in place of the game's monsoon state.
bool CSeasonEntity::IsInSeason() const {
    const SEntityDisplayContext* context = GetContext();
    if (m_MonsoonDependent) {
        if (context != nullptr && context->ScreenshotMode && context->ScreenshotMode()) {
            return context->EnvironmentValue && context->EnvironmentValue("MonsunWater") > 0.5f;
        }
        return context != nullptr && context->IsMonsoon && context->IsMonsoon();
    }
    // Without a month source, month 0 is tested: it lies outside 3 to 5 but inside 11 to 2.
    const uint32_t month = context != nullptr && context->CurrentMonth ? context->CurrentMonth() : 0;
    return IsMonthInSeason(month, m_FirstMonth, m_LastMonth);
}

void CSeasonEntity::CreateModel(uint32_t modelOverride) {
    CSwitchEntity::CreateModel(modelOverride);
    if (const auto* props = dynamic_cast<const CSeasonEntityProps*>(m_SwitchProps)) {
        m_FirstMonth = props->FromMonth;
        m_LastMonth = props->ToMonth;
        m_FadeTime = static_cast<float>(props->FadeTimeSec);
        m_MonsoonDependent = props->MonsoonDependent;
    }
    // The starting state is taken over without a fade: m_Fade is 1 or 0 at once, and m_FadeStart
    // stays 0, which stands for no running fade.
    m_InSeason = IsInSeason();
    if (m_InSeason) {
        m_Fade = 1.0f;
        return;
    }
    if (Kit::Clump* clump = GetMainClump(); clump != nullptr && clump->GetWorld() != nullptr) {
        clump->GetWorld()->RemoveClump(clump);
    }
    m_Fade = 0.0f;
}

// m_InSeason stays true while the entity fades out, so the clump remains in the world until m_Fade
// has reached 0; a following update then removes it. With a fade time of 10, entering at time 100
// gives 0.5 at 105; leaving at 200 gives 0.5 at 205 and 0 at 210.
void CSeasonEntity::UpdateSwitch(uint32_t /*turn*/, float time) {
    const bool now = IsInSeason();
    const SEntityDisplayContext* context = GetContext();
    Kit::Clump* clump = GetMainClump();
    bool leaving = false;
    if (!m_InSeason && now) {
        // The world is checked first so that a clump already in one is not added twice.
        if (clump != nullptr && clump->GetWorld() == nullptr && context != nullptr && context->World != nullptr) {
            context->World->AddClump(clump);
        }
        m_InSeason = true;
        m_FadeStart = time;
    } else if (m_InSeason && !now) {
        leaving = true;
        if (m_Fade <= 0.0f) {
            if (clump != nullptr && clump->GetWorld() != nullptr) clump->GetWorld()->RemoveClump(clump);
            m_FadeStart = 0.0f;
            m_InSeason = false;
        } else if (m_FadeStart == 0.0f) {
            // The start is taken only once; setting it on each update would hold the fade at its
            // beginning.
            m_FadeStart = time;
        }
    }
    if (m_InSeason && m_FadeStart != 0.0f) {
        // A fade time of 0 completes at once.
        const float x = m_FadeTime > 0.0f ? (time - m_FadeStart) / m_FadeTime : 1.0f;
        if (leaving) {
            if (m_Fade > 0.0f) m_Fade = 1.0f - x;
        } else if (m_Fade < 1.0f) {
            m_Fade = x;
        } else {
            // The fade-in is complete; clearing the start lets a later departure take its own
            // start time.
            m_FadeStart = 0.0f;
        }
    }
    if (m_InSeason && clump != nullptr && !clump->Atomics().empty()) WriteSeasonParameters(clump->Atomics().front());
}

void CSeasonEntity::PrepareAtomicForPass(Kit::Atomic* atomic, int32_t pass) {
    CSwitchEntity::PrepareAtomicForPass(atomic, pass);
    // Particle atomics and atomics without a clump do not get the season parameters.
    if (pass != kSwitchMainPass || atomic == nullptr || atomic->GetParticleData() != nullptr ||
        atomic->GetClump() == nullptr) {
        return;
    }
    WriteSeasonParameters(atomic);
}

void CSeasonEntity::WriteSeasonParameters(Kit::Atomic* atomic) const {
    TwRw::CAtomData* atom = TwRw::GetAtomData(atomic);
    if (atom == nullptr || atom->Effect.IsEmpty()) return;
    TwRw::CEffect* effect = Tw::ResolveResourceProxy(atom->Effect);
    if (effect == nullptr || effect->GetD3DXEffect() == nullptr) return;
    const float parameters[4] = {m_Fade, 0.0f, 0.0f, 0.0f};
    // The fade value travels in the first component. The commit is needed only if the effect took
    // the parameter.
    if (TwRw::SetEffectVectorByName(m_SeasonParameters, effect, "g_SeasonParameters", parameters)) {
        effect->CommitChanges();
    }
}

TW_REGISTER_CLASS(ED::CSwitchEntity, CSwitchEntity::kClassId);
TW_REGISTER_CLASS(ED::CLodEntity, CLodEntity::kClassId);
TW_REGISTER_CLASS(ED::CSeasonEntity, CSeasonEntity::kClassId);

}  // namespace ED
