/*
 * Shows a building by exchanging whole models as its level, health and construction change. The
 * base class's logic update applies the level and then calls OnConstructionFinished, which picks
 * the main, scaffold, destroyed, knight and night models and ends in UpdateBanner; the frame
 * update only moves the banner on. m_LastHealth carries the health from one choice to the next, so
 * that a crossing of the destroyed threshold is noticed once. CreateModel has to come first: it
 * fetches the props, without which the model choice and the colour set-up return at once.
 */
#include "EDisplay/Services/DisplayEntities/ReplaceUpgradeBuilding.h"

#include <algorithm>
#include <cmath>

#include "EDisplay/Props/BehaviorProps.h"
#include "EDisplay/Props/ReplaceUpgradeBuildingProps.h"
#include "EDisplay/Services/DisplayEntities/BuildingPartParameters.h"
#include "EDisplay/Services/Animation/AnimationDriver.h"
#include "EDisplay/Services/DisplayEntities/EntityContext.h"
#include "EDisplay/Services/Effects/ParticleEffectSlot.h"
#include "EDisplay/Services/Models/ModelSway.h"
#include "EGameLogic/Entities/EntityDisplay.h"
#include "Platform/Gfx/Fx/EffectInterfaces.h"
#include "Platform/Kit/Particles/Particles.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/HAnim.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwRwExt/Engine/AtomData.h"

namespace Kit = Platform::Kit;

namespace ED {
namespace {

// Below this share of the first construction only the site is built.
constexpr float kReplaceSiteShare = 0.4f;
const Kit::Vec3 kReplaceNoOffset{0.0f, 0.0f, 0.0f};
// The pass the colours are set for.
constexpr int32_t kReplaceMainPass = 2;
// The wind at which a banner's model is checked for an animation at all.
constexpr float kReplaceBannerProbeWind = 0.5f;

}  // namespace

// The factors are multiplied, so highlight, knock-down and damage combine, while alpha stays 1.
// Damage darkens only a finished building: with Health 0.8 and MaxDarkness 0.5, m is 0.2 and the
// colour keeps 80%; with Health 0.3, m is capped from 0.7 to 0.5. A pending swap asks for full
// darkness but meets the same cap.
Platform::Gfx::Vec4 ReplaceUpgradeColour(const SReplaceColourInput& in) {
    Platform::Gfx::Vec4 colour = in.Highlighted ? Platform::Gfx::Vec4{2.0f, 0.5f, 0.5f, 1.0f}
                                                : Platform::Gfx::Vec4{1.0f, 1.0f, 1.0f, 1.0f};
    if (in.KnockedDown) colour.x *= 0.56f, colour.y *= 0.41f, colour.z *= 0.2f;
    if ((in.Health < 1.0f && in.Progress >= 1.0f) || in.SwapPending) {
        const float dark = in.SwapPending ? 1.0f : 1.0f - in.Health;
        // The upper bound is kept at 0 or more because std::clamp is undefined when its upper
        // bound lies below its lower one.
        const float m = std::clamp(dark, 0.0f, std::max(in.MaxDarkness, 0.0f));
        colour.x *= 1.0f - m, colour.y *= 1.0f - m, colour.z *= 1.0f - m;
    }
    return colour;
}

CReplaceUpgradeBuilding::CReplaceUpgradeBuilding() = default;

CReplaceUpgradeBuilding::~CReplaceUpgradeBuilding() {
    // The behaviours may still hold the parts' hierarchies and models.
    DestroyBehaviours();
    StopAllParticles(true);
    TakeDownBanner();
    DestroyClump(m_KnightClump);
}

void CReplaceUpgradeBuilding::Serialize(Tw::ISerializer* /*serializer*/, uint32_t /*version*/) {
    RaiseNotSerializable(kClassId);
}

void CReplaceUpgradeBuilding::CreateModel(uint32_t modelOverride) {
    CUpgradeableBuilding::CreateModel(modelOverride);
    // Each level has a night model of its own in place of the type's one.
    SetNightModelID(0);
    m_Props = dynamic_cast<const CReplaceUpgradeBuildingProps*>(GetTypeProps());
    // Starting from the present health keeps a building that is created already ruined from
    // counting as one that just fell: its first model choice shows the destroyed model without a
    // collapse.
    m_LastHealth = GetHealthFraction();
    m_KnightModel = 0;
    const SEntityDisplayContext* context = GetContext();
    // The knight's model depends on the owning player, so only that value of the identity is used.
    // It is looked up here alone and stays the same until CreateModel runs again.
    if (m_Props != nullptr && GetLogic() != nullptr && context != nullptr && context->PlayerKnightType) {
        uint32_t type = 0, id = 0, model = 0;
        int32_t player = 0;
        GetLogic()->GetIdentity(type, id, player, model);
        m_KnightModel = m_Props->GetKnightModel(context->PlayerKnightType(player));
    }
}

void CReplaceUpgradeBuilding::Update(uint32_t turn, float time) {
    CUpgradeableBuilding::Update(turn, time);
    UpdateBannerHierarchy(time);
}

// Despite its name this runs on every logic update, during construction too. A running
// construction takes the first branch and returns early; otherwise the final models are chosen.
// With a threshold of 0.3, a health going from 0.5 to 0.2 is a fall, one going from 0.2 to 0.4 a
// repair, and one staying at 0.2 just keeps the destroyed model. A health equal to the threshold
// counts as destroyed.
void CReplaceUpgradeBuilding::OnConstructionFinished(uint32_t turn, float time) {
    if (m_Props == nullptr) return;
    const uint32_t level = GetUpgradeLevel();
    const float health = GetHealthFraction();
    const float previous = m_LastHealth;
    // Stored before the early return below, so a crossing that happens during construction is used
    // up there and starts no collapse once the building is finished.
    m_LastHealth = health;
    const float threshold = m_Props->ShowDestroyedModelAt;
    if (GetConstructionProgress() < 1.0f && !IsModelSwapPending()) {
        // An upgrade or the first construction runs.
        SetKeepConstructionSite(true);
        if (const uint32_t scaffold = m_Props->GetScaffold(level)) {
            ReplaceModelClump(m_Props->GetMainModel(level), MainClumpSlot(), kReplaceNoOffset);
            // Only an upgrade latches m_ScaffoldShown, which keeps the scaffold up until the
            // construction ends even if IsUpgrading turns false before that. Health below 1 also
            // brings the scaffold, but without the latch.
            if (IsUpgrading() || m_ScaffoldShown || health < 1.0f) {
                m_ScaffoldShown = m_ScaffoldShown || IsUpgrading();
                ReplaceModelClump(scaffold, SiteClumpSlot(), kReplaceNoOffset);
            }
        }
        UpdateBanner(turn, time, threshold >= health);
        return;
    }
    m_ScaffoldShown = false;
    SetKeepConstructionSite(false);
    uint32_t model = m_Props->GetMainModel(level);
    if (threshold < health && threshold >= previous) {
        // Repaired above the threshold.
        StopFireParticles(true);
    } else if (threshold >= health) {
        // A level without a destroyed model (0) keeps its main model, yet the collapse and the end
        // of the fires below still take place.
        if (const uint32_t destroyed = m_Props->GetDestroyedModel(level)) model = destroyed;
        if (threshold < previous) {
            // The health just fell to the threshold.
            if (m_Props->ExplodeOnDestroyedModel) StartCollapse();
            StopFireParticles(true);
        }
    }
    ReplaceModelClump(model, MainClumpSlot(), kReplaceNoOffset);
    // The knight's model stands beside the main model in a clump of its own. The kLevels bound
    // keeps it to the levels the props know; outside that range, or without a model, the clump is
    // removed.
    if (level >= kKnightModelLevel && m_KnightModel != 0 && level < CReplaceUpgradeBuildingProps::kLevels) {
        if (m_KnightClump == nullptr) {
            CreateModelClump(m_KnightModel, m_KnightClump, kReplaceNoOffset);
        } else {
            ReplaceModelClump(m_KnightModel, m_KnightClump, kReplaceNoOffset);
        }
    } else {
        DestroyClump(m_KnightClump);
    }
    const uint32_t night = m_Props->GetNightModel(level);
    SetNightModelID(night);
    // The ID is set in either case, but a clump is exchanged only if one exists; this step creates
    // none.
    if (GetNightClump() != nullptr) ReplaceModelClump(night, NightClumpSlot(), kReplaceNoOffset);
    DestroyClump(SiteClumpSlot());
    UpdateBanner(turn, time, threshold >= health);
}

// The driver and the hierarchy pointer both refer to the banner's clump, so they are dropped
// before it is destroyed. Clearing the animation and sway values lets the next banner start
// afresh.
void CReplaceUpgradeBuilding::TakeDownBanner() {
    m_BannerDriver.reset();
    m_BannerHierarchy = nullptr;
    m_BannerAnimation = 0;
    m_BannerSway = 0.0f;
    m_BannerSwayed = false;
    DestroyClump(m_Banner);
}

// Makes the banner match the level and picks its animation by the wind. It runs with every model
// choice, so the clump and the animation are touched only when they differ from what is already
// shown.
void CReplaceUpgradeBuilding::UpdateBanner(uint32_t turn, float time, bool destroyedShown) {
    if (destroyedShown) {
        TakeDownBanner();
        return;
    }
    const uint32_t level = GetUpgradeLevel();
    const SEntityDisplayContext* context = GetContext();
    const float wind = context != nullptr && context->WindStrength ? context->WindStrength(time) : 0.0f;
    if (const uint32_t model = m_Props->GetBannerModel(level)) {
        bool changed = false;
        if (m_Banner == nullptr) {
            CreateModelClump(model, m_Banner, kReplaceNoOffset);
            changed = m_Banner != nullptr;
        } else if (!ShowsModel(model, m_Banner)) {
            // The driver plays on the old clump's frames: it goes first.
            m_BannerDriver.reset();
            m_BannerHierarchy = nullptr;
            m_BannerSway = 0.0f;
            // The new clump's frames have not been turned yet, so the old sway must not be taken
            // as their starting point.
            m_BannerSwayed = false;
            changed = ReplaceModelClump(model, m_Banner, kReplaceNoOffset);
        }
        if (changed) {
            // A new banner model: its animation starts again.
            m_BannerDriver.reset();
            m_BannerAnimation = 0;
            m_BannerHierarchy = FindClumpHierarchy(m_Banner);
            // The probe at a fixed wind decides whether this model is animated at all, whatever
            // the wind is now. Without a driver the banner is moved by the sway alone.
            if (m_BannerHierarchy != nullptr && m_Props->GetBannerAnimation(level, kReplaceBannerProbeWind) != 0) {
                m_BannerDriver = std::make_unique<CBlendedAnimationDriver>(
                    m_BannerHierarchy, m_BannerLookup ? m_BannerLookup : DisplayAnimationLookup());
            }
            UpdateBannerHierarchy(time);
        }
    }
    if (m_BannerDriver == nullptr) return;
    const uint32_t animation = m_Props->GetBannerAnimation(level, wind);
    // Setting the arguments again would restart the animation on every logic update. Since a new
    // banner resets m_BannerAnimation to 0, its first animation other than 0 always gets through.
    if (animation == m_BannerAnimation) return;
    SAnimationRecord record;
    record.Animation = animation;
    record.StartTurn = static_cast<int32_t>(turn);
    record.SpeedModifier = 1.0f;
    record.Loop = 1;
    m_BannerDriver->SetArguments(time, record);
    m_BannerAnimation = animation;
}

void CReplaceUpgradeBuilding::UpdateBannerHierarchy(float time) {
    if (m_BannerHierarchy == nullptr || m_Banner == nullptr) return;
    // The banner's sway nodes swing in the wind, turned against the
    // building's orientation so that the cloth follows the wind.
    const SEntityDisplayContext* context = GetContext();
    IWeather* weather = context != nullptr && context->Weather ? context->Weather() : nullptr;
    SLogicPlacement placement;
    GetLogicPlacement(placement);
    // The orientation is converted from radians to degrees and negated: 1.5708 becomes about -90.
    const float base = -(placement.Orientation * 57.29578f);
    if (m_BannerDriver != nullptr) {
        // The animation writes the hierarchy's matrices afresh; the sway
        // turns them on top.  Matrices the driver did not write this time
        // are left as they are, so the sway never adds up.
        m_BannerDriver->Advance(time);
        if (m_BannerDriver->PosesModel()) m_BannerSway = SwayHierarchy(weather, m_BannerHierarchy, base, time);
        return;
    }
    // No animation: the frames are turned by the change of the sway since
    // the last frame.
    m_BannerSway = SwayFrames(weather, m_BannerHierarchy, m_Banner->GetFrame(), base, time, m_BannerSway, m_BannerSwayed);
    m_BannerSwayed = true;
}

float CReplaceUpgradeBuilding::GetClipHeight(Kit::Clump* clump) const {
    const float progress = GetConstructionProgress();
    if (progress >= 1.0f || (WasEverConstructed() && clump != nullptr && clump == GetDecalClump()) ||
        IsModelSwapPending()) {
        return -1.0f;
    }
    const bool isSite = clump != nullptr && clump == GetConstructionSiteClump();
    if (GetUpgradeLevel() != 0) return isSite ? -1.0f : CDisplayStaticEntity::GetClipHeight(clump);
    if (progress < kReplaceSiteShare) return isSite ? progress / kReplaceSiteShare * GetConstructionSiteHeight() : 0.0f;
    return isSite ? -1.0f : (progress - kReplaceSiteShare) * GetModelHeight() / (1.0f - kReplaceSiteShare);
}

Kit::Vec3 CReplaceUpgradeBuilding::GetDirection(Kit::Clump* clump) const {
    if (IsUpgrading() && clump != nullptr && clump == GetConstructionSiteClump()) return {0.0f, 0.0f, 1.0f};
    return CUpgradeableBuilding::GetDirection(clump);
}

// In the first stage of the first construction the model still has height 0, so the fires burn at
// the site's own nodes. These are numbered upwards from kFireNodeBase; a node the site lacks is
// skipped, and `level` plays no part.
void CReplaceUpgradeBuilding::GetFireFrames(FrameList& list, int32_t level) {
    const CBuildingProps* props = GetBuildingProps();
    if (props == nullptr || WasEverConstructed() || GetConstructionProgress() >= kReplaceSiteShare) {
        CUpgradeableBuilding::GetFireFrames(list, level);
        return;
    }
    for (uint32_t i = 0; i < props->FireCountConstructionSite; ++i) {
        const auto node = static_cast<int32_t>(kFireNodeBase + i);
        if (Kit::Frame* frame = FindNodeFrame(GetConstructionSiteClump(), node)) list.push_back(frame);
    }
}

void CReplaceUpgradeBuilding::SetUpgradeLevel(uint32_t level) {
    if (IsDestroyed() || level == GetUpgradeLevel()) return;
    // A lower level during a cancelled upgrade is expected and brings no collapse. Otherwise the
    // collapse starts before the base class stores the new level, while GetUpgradeLevel still
    // gives the old one.
    if (level < GetUpgradeLevel() && !IsCancellingUpgrade()) {
        // The building lost a level.
        StartCollapse();
        StopFireParticles(true);
    }
    CUpgradeableBuilding::SetUpgradeLevel(level);
}

// Sets the effect's parameters for the main pass by the kind of part: ordinary decals get road
// textures, impact decals the health, and everything else the colour and the snow.
void CReplaceUpgradeBuilding::PrepareAtomicForPass(Kit::Atomic* atomic, int32_t pass) {
    if (pass != kReplaceMainPass || m_Props == nullptr) return;
    TwRw::CEffect* effect = DayAtomicEffect(atomic);
    if (effect == nullptr) return;
    Kit::Clump* clump = atomic->GetClump();
    Platform::Gfx::Fx::IEffect* fx = effect->GetD3DXEffect();
    if (fx == nullptr) return;
    if ((effect->GetFlags() & TwRw::EffectFlag_Decal) != 0) {
        if (!effect->GetBoolByName("EffectProperty_ImpactDecal", false)) {
            // These decals join the roads, whatever the props say.
            SetDecalRoadTextures(effect, 0);
            return;
        }
        // Until the first construction is done, and during upgrades, the decal is given full
        // health, so that unfinished progress does not show as damage.
        const bool damaged = WasEverConstructed() && !IsUpgrading();
        const float health[4] = {damaged ? GetHealthFraction() : 1.0f, 0.0f, 0.0f, 0.0f};
        TwRw::SetEffectVectorByName(m_HealthParameter, effect, "g_HealthFraction", health);
        // Direct3D effects need CommitChanges for a parameter set inside an active pass to reach
        // the device before the draw.
        effect->CommitChanges();
        return;
    }
    SReplaceColourInput in;
    in.Highlighted = IsHighlighted();
    in.KnockedDown = IsKnockedDown();
    in.SwapPending = IsModelSwapPending();
    in.Health = GetHealthFraction();
    in.Progress = GetConstructionProgress();
    in.MaxDarkness = m_Props->MaxDarknessFactor;
    const Platform::Gfx::Vec4 colour = ReplaceUpgradeColour(in);
    // These buildings gather no dirt.
    const Platform::Gfx::Vec4 clean{0.0f, 0.0f, 0.0f, 0.0f};
    // The site gets a null pointer in place of the zero dirt vector, so no dirt value is handed
    // over for it.
    const bool site = clump == GetConstructionSiteClump();
    SetBuildingPartParameters(effect, colour, site ? nullptr : &clean, m_Props->SnowFactor);
}

TW_REGISTER_CLASS(ED::CReplaceUpgradeBuilding, CReplaceUpgradeBuilding::kClassId);

}  // namespace ED
