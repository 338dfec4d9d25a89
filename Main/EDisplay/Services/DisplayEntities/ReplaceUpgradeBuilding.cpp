#include "EDisplay/Services/DisplayEntities/ReplaceUpgradeBuilding.h"

#include "EDisplay/Props/BehaviorProps.h"
#include "EDisplay/Props/ReplaceUpgradeBuildingProps.h"
#include "EDisplay/Services/Effects/ParticleEffectSlot.h"
#include "Platform/Kit/Scene/Frame.h"
#include "TwLib/Core/ClassFactory.h"

namespace Kit = Platform::Kit;

namespace ED {
namespace {

// Below this share of the first construction only the site is built.
constexpr float kReplaceSiteShare = 0.4f;
const Kit::Vec3 kReplaceNoOffset{0.0f, 0.0f, 0.0f};

}  // namespace

void CReplaceUpgradeBuilding::Serialize(Tw::ISerializer* /*serializer*/, uint32_t /*version*/) {
    RaiseNotSerializable(kClassId);
}

void CReplaceUpgradeBuilding::CreateModel(uint32_t modelOverride) {
    CUpgradeableBuilding::CreateModel(modelOverride);
    // Each level has a night model of its own in place of the type's one.
    SetNightModelID(0);
    m_Props = dynamic_cast<const CReplaceUpgradeBuildingProps*>(GetTypeProps());
    m_LastHealth = GetHealthFraction();
}

void CReplaceUpgradeBuilding::OnConstructionFinished(uint32_t turn, float time) {
    (void)turn, (void)time;
    if (m_Props == nullptr) return;
    const uint32_t level = GetUpgradeLevel();
    const float health = GetHealthFraction();
    const float previous = m_LastHealth;
    m_LastHealth = health;
    if (GetConstructionProgress() < 1.0f && !IsModelSwapPending()) {
        // An upgrade or the first construction runs.
        SetKeepConstructionSite(true);
        const uint32_t scaffold = m_Props->GetScaffold(level);
        if (scaffold == 0) return;
        ReplaceModelClump(m_Props->GetMainModel(level), MainClumpSlot(), kReplaceNoOffset);
        if (IsUpgrading() || m_ScaffoldShown || health < 1.0f) {
            m_ScaffoldShown = m_ScaffoldShown || IsUpgrading();
            ReplaceModelClump(scaffold, SiteClumpSlot(), kReplaceNoOffset);
        }
        return;
    }
    m_ScaffoldShown = false;
    SetKeepConstructionSite(false);
    const float threshold = m_Props->ShowDestroyedModelAt;
    uint32_t model = m_Props->GetMainModel(level);
    if (threshold < health && threshold >= previous) {
        // Repaired above the threshold.
        StopFireParticles(true);
    } else if (threshold >= health) {
        if (const uint32_t destroyed = m_Props->GetDestroyedModel(level)) model = destroyed;
        if (threshold < previous) {
            // The health just fell to the threshold.
            if (m_Props->ExplodeOnDestroyedModel) StartCollapse();
            StopFireParticles(true);
        }
    }
    ReplaceModelClump(model, MainClumpSlot(), kReplaceNoOffset);
    const uint32_t night = m_Props->GetNightModel(level);
    SetNightModelID(night);
    if (GetNightClump() != nullptr) ReplaceModelClump(night, NightClumpSlot(), kReplaceNoOffset);
    DestroyClump(SiteClumpSlot());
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
    if (level < GetUpgradeLevel() && !IsCancellingUpgrade()) {
        // The building lost a level.
        StartCollapse();
        StopFireParticles(true);
    }
    CUpgradeableBuilding::SetUpgradeLevel(level);
}

TW_REGISTER_CLASS(ED::CReplaceUpgradeBuilding, CReplaceUpgradeBuilding::kClassId);

}  // namespace ED
