/*
 * Turns the state of a logic building into clumps, clip heights, particles and effect parameters.
 * CreateModel takes the starting values from the logic entity; after that Update runs each frame,
 * reads the slow-changing state through UpdateFromLogic about once a turn, and then advances
 * construction, need, collapse, shake, dust and fire with the frame's time. m_Progress and
 * m_ModelSwapPending link these steps: they decide the clipping, the construction site, the night
 * model, the dust and the shake. PrepareAtomicForPass later feeds the effect of a day atomic while
 * it is drawn.
 */
#include "EDisplay/Services/DisplayEntities/DisplayBuilding.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "EDisplay/Props/BuildingProps.h"
#include "EDisplay/Services/DisplayEntities/BuildingPartParameters.h"
#include "EDisplay/Services/DisplayEntities/EntityContext.h"
#include "EDisplay/Services/Effects/ParticleEffectSlot.h"
#include "EDisplay/Services/Effects/ParticleSystemEffect.h"
#include "EDisplay/Services/Models/LoadedModel.h"
#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Entities/EntityDisplay.h"
#include "Platform/Gfx/Fx/EffectInterfaces.h"
#include "Platform/Kit/Particles/Particles.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/IDManager/IDGroups.h"
#include "TwRwExt/Effects/Effect.h"
#include "TwRwExt/Engine/AtomData.h"
#include "TwRwExt/Resources/RasterUtils.h"

namespace Kit = Platform::Kit;

namespace ED {
namespace {

constexpr int32_t kBuildingMainPass = 2;
constexpr int32_t kBuildingKindDust = 1;
// The collapse smoke is started with this kind too, so a change here affects both fires and
// collapses.
constexpr int32_t kBuildingKindFire = 2;
constexpr int32_t kBuildingKindDamage = 3;
// The need blend lasts this long (seconds).
constexpr float kBuildingNeedBlend = 3.0f;

// Emitters at these nodes keep their state when only the occupancy changes.
bool IsKeptEmitterNode(int32_t node) { return (node >= 100 && node <= 131) || (node >= 500 && node <= 502); }

// Gives 0 for a null clump or one without a loaded model, so callers can take the maximum of two
// heights without checking for the clumps first.
float ClumpModelHeight(Kit::Clump* clump) {
    const CLoadedModel* model = clump != nullptr ? GetLoadedModel(clump) : nullptr;
    return model != nullptr ? model->Height : 0.0f;
}

}  // namespace

CDisplayBuilding::CDisplayBuilding() = default;

// StopAllParticles is virtual, but inside a destructor the call reaches this class's version. A
// subclass with particle lists of its own must stop them in its own destructor.
CDisplayBuilding::~CDisplayBuilding() {
    DestroyBehaviours();
    m_Attached.Remove();
    StopAllParticles(false);
    DestroyClump(m_NightClump);
    DestroyClump(m_SiteClump);
    DestroyClump(m_DecalClump);
}

EGL::IBuildingDisplay* CDisplayBuilding::GetLogicBuilding() const {
    if (!IsLogicEntityValid()) return nullptr;
    return static_cast<EGL::IBuildingDisplay*>(GetLogic()->QueryDisplayPart(EGL::IBuildingDisplay::kPartId));
}

IBuildingParticles* CDisplayBuilding::GetParticles() const {
    const SEntityDisplayContext* context = GetContext();
    return context != nullptr ? context->BuildingParticles : nullptr;
}

// The base call comes first, and the rest fills the members from the props and the logic entity.
// The shown values start equal to the logic's, so a building that already exists appears in its
// present state without blending or transitions.
void CDisplayBuilding::CreateModel(uint32_t modelOverride) {
    CDisplayStaticWithHierarchy::CreateModel(modelOverride);
    const CEntityProps* props = GetDisplayProps();
    if (props != nullptr) {
        m_NightModel = props->Model2;
        m_PermanentEmitters = props->PermanentParticleEmitter;
    }
    SLogicPlacement placement;
    GetLogicPlacement(placement);
    float width = 0.0f, height = 0.0f;
    const SEntityDisplayContext* context = GetContext();
    // A missing context, a missing callback or a failed query all lead to an extent of 0 by 0,
    // which also discards values a failed query may have written.
    if (context == nullptr || !context->WorldExtent || !context->WorldExtent(width, height)) width = height = 0.0f;
    m_NightThreshold = BuildingNightThreshold(placement.X, placement.Y, width, height);
    m_Orientation = placement.Orientation;
    // The display entity is made before the display lists the entity: ask
    // the logic entity itself.
    const auto* logic = GetLogic() != nullptr ? static_cast<const EGL::IBuildingDisplay*>(
                                                    GetLogic()->QueryDisplayPart(EGL::IBuildingDisplay::kPartId))
                                              : nullptr;
    if (logic != nullptr) {
        // All three need values start equal, so UpdateNeedValue has nothing to blend until the
        // need changes.
        m_NeedTarget = m_NeedShown = m_NeedStart = logic->GetNeedState();
        m_EverConstructed = logic->WasEverFullyConstructed();
        // The level lies a quarter above the logic's threshold but never above 1: 0.72 gives 0.9,
        // while 0.9 would give 1.125 and is held at 1.
        m_NeedAttention = std::min(1.0f, 1.25f * logic->GetNeedAttentionThreshold());
        m_NeedCritical = logic->GetNeedCriticalThreshold();
        m_HealthFraction = m_PreviousHealth = logic->GetHealthRatio();
        m_KnockDown = logic->IsWaitingForKnockDown();
        // Sets the flags directly instead of waiting for UpdateFromLogic to see a change:
        // m_KnockDown already matches the logic there, so no debris effect starts for a building
        // that was waiting before it was shown.
        if (m_KnockDown) {
            m_ModelSwapPending = true;
            SetDestroyed(true);
        }
        m_Progress = logic->GetConstructionProgress();
        m_Construction.Shown = m_Progress;
        m_Construction.LastTurnProgress = m_Progress;
        SetClipHeight(-1.0f);
    }
    // Null when the props are of another class. The other methods test for this and then do
    // without the decal, the site model and the fire nodes.
    m_BuildingProps = dynamic_cast<const CBuildingProps*>(props);
    if (m_BuildingProps != nullptr) CreateModelClump(m_BuildingProps->Decal, m_DecalClump, Kit::Vec3{0.0f, 0.0f, 0.0f});
}

void CDisplayBuilding::Update(uint32_t turn, float time) {
    // Limits the logic reading to once a turn. The first update always reads, and turn 0 reads
    // every time.
    if (static_cast<int32_t>(turn) != GetLastUpdateTurn() || m_FirstUpdate || turn == 0) UpdateFromLogic(turn, time);
    if (const EGL::IBuildingDisplay* logic = GetLogicBuilding()) {
        // Construction goes first because the shake, dust and emitter steps below use the
        // m_Progress it stores.
        UpdateConstruction(logic->GetConstructionProgress(), turn, time);
        UpdateNeedValue(time);
        UpdateCollapse(turn, time);
        UpgradeShake(turn, time);
        UpdateConstructionDust(turn, time);
        UpdateFire();
        if (m_EverConstructed && m_Progress >= 1.0f && (m_PermanentEmitters || logic->HasSettlerInside())) {
            StartEmitters(m_PermanentEmitters);
        } else {
            StopEmitters(m_PermanentEmitters);
        }
    }
    // UpdateFromLogic makes the same test, but only once a turn and before UpdateConstruction.
    // Repeating it here removes the site in the very frame in which the progress reaches 1.
    if (!m_KeepSite && (m_ModelSwapPending || (IsFirstConstruction() && m_EverConstructed) || m_Progress >= 1.0f)) {
        DestroyClump(m_SiteClump);
    }
    // Cleared only after the logic has been read, since StartCollapse relies on it to show no
    // smoke for a building already destroyed when first seen.
    m_FirstUpdate = false;
    CDisplayStaticWithHierarchy::Update(turn, time);
    SetCameraCulled(false);
}

// Blends linearly from m_NeedStart to m_NeedTarget, using the time left until m_NeedBlendEnd. From
// 1.0 to 0.4 with 1 of 3 seconds left, the result is (1 - 1/3) * -0.6 + 1.0 = 0.6. Once the end
// has passed, the time left is held at 0 and the target is reached; differences up to 0.01 snap to
// it.
void CDisplayBuilding::UpdateNeedValue(float time) {
    if (std::fabs(m_NeedShown - m_NeedTarget) > 0.01f) {
        const float m = std::max(0.0f, m_NeedBlendEnd - time);
        m_NeedShown = (1.0f - m / kBuildingNeedBlend) * (m_NeedTarget - m_NeedStart) + m_NeedStart;
    } else {
        m_NeedShown = m_NeedTarget;
    }
}

void CDisplayBuilding::UpdateFromLogic(uint32_t turn, float time) {
    (void)turn;
    SLogicPlacement placement;
    GetLogicPlacement(placement);
    // Only a changed orientation places the building again here; a changed position alone does
    // not.
    if (placement.Orientation != m_Orientation) {
        UpdatePlacement(placement);
        m_Orientation = placement.Orientation;
    }
    const EGL::IBuildingDisplay* logic = GetLogicBuilding();
    if (logic == nullptr) return;
    m_HealthFraction = logic->GetHealthRatio();
    m_FireFraction = logic->GetFireRatio();
    m_EffectAtBuilding = logic->GetCrushEffectID();
    m_EverConstructed = logic->WasEverFullyConstructed();
    // OnDestroyed sets the destroyed flag, so this fires once and not on every turn that the logic
    // stays destroyed.
    if (logic->IsDestroyed() && !IsDestroyed()) OnDestroyed();
    // Works in both directions: when the wait for the knock-down ends, the swap and destroyed
    // flags are cleared again. A building still in its first construction is left out.
    if (!IsFirstConstruction() && logic->IsWaitingForKnockDown() != m_KnockDown) {
        m_KnockDown = logic->IsWaitingForKnockDown();
        m_ModelSwapPending = m_KnockDown;
        SetDestroyed(m_KnockDown);
        StopAllParticles(true);
        StartDebrisEffect();
    }
    // The construction site.
    if (!m_KeepSite && m_BuildingProps != nullptr) {
        if (m_ModelSwapPending || (IsFirstConstruction() && m_EverConstructed) || m_Progress >= 1.0f) {
            DestroyClump(m_SiteClump);
        } else if (const uint32_t site = m_BuildingProps->GetConstructionSiteModel(); site != 0 && m_SiteClump == nullptr) {
            CreateModelClump(site, m_SiteClump, Kit::Vec3{0.0f, 0.0f, 0.0f});
        }
    }
    // The night model.
    const SEntityDisplayContext* context = GetContext();
    // Without a context or callback the lights count as 0.
    const float lights = context != nullptr && context->EnvironmentValue ? context->EnvironmentValue("LightsEnable") : 0.0f;
    m_NightWanted = IsBuildingNightWanted(m_NightThreshold, lights, m_FireFraction, m_HealthFraction);
    if (m_NightWanted) {
        // The clump is made only for a finished building with a night model and no swap pending.
        // An existing clump is kept while the night is wanted, and the null test prevents a second
        // one.
        if (m_NightModel != 0 && !m_ModelSwapPending && m_Progress >= 1.0f && m_NightClump == nullptr) {
            CreateModelClump(m_NightModel, m_NightClump, Kit::Vec3{0.0f, 0.0f, 0.0f});
        }
    } else if (m_NightClump != nullptr) {
        DestroyClump(m_NightClump);
    }
    // The inhabitants' need.
    const float need = logic->GetNeedState();
    // The early return skips all that follows, so steps that must run every turn belong above this
    // line.
    if (need == m_NeedTarget) return;
    // Starting from the shown value, not the old target, avoids a jump when the need changes again
    // in the middle of a blend.
    m_NeedStart = m_NeedShown;
    m_NeedTarget = need;
    m_NeedBlendEnd = time + kBuildingNeedBlend;
    // Only a fall through the critical level counts. With the level at 0.5, going from a shown 0.8
    // to 0.3 is critical, while 0.4 to 0.3 is an ordinary change.
    if (m_NeedCritical > need && m_NeedCritical < m_NeedStart) {
        OnNeedBecameCritical();
    } else {
        OnNeedChanged();
    }
}

// While m_Construction.Update returns true, its smoothed value is shown. Otherwise the
// construction is completed if the progress differs from the last turn's or a model swap is still
// open.
void CDisplayBuilding::UpdateConstruction(float progress, uint32_t turn, float time) {
    if (m_Construction.Update(progress, turn, time)) {
        SetConstructionProgress(m_Construction.Shown);
        return;
    }
    // A destroyed building also has its swap flag set; the IsDestroyed test keeps that flag from
    // completing a construction in every frame.
    if (progress != m_Construction.LastTurnProgress || (m_ModelSwapPending && !IsDestroyed())) {
        SetConstructionProgress(1.0f);
        SetClipHeight(-1.0f);
        FinishConstruction(turn, time);
    }
    if (progress != m_Construction.LastTurnProgress) m_Construction.LastTurnProgress = m_Progress;
}

void CDisplayBuilding::StoreConstructionProgress(float progress) {
    // Only the step across 0.4 stops the dust: 0.38 to 0.42 does, 0.42 to 0.45 does not.
    // UpdateConstructionDust starts a new set whenever it finds the list empty during
    // construction.
    if (m_Progress <= 0.4f && progress > 0.4f) StopParticles(m_Dust, true);
    m_Progress = progress;
}

// Clips the building at its share of the model height, so 0.25 of a height of 12 gives 3. A
// negative height stands for no clipping, which finished, destroyed and knocked-down buildings
// get.
void CDisplayBuilding::SetConstructionProgress(float progress) {
    StoreConstructionProgress(progress);
    if (progress < 1.0f && !IsDestroyed() && !m_KnockDown) {
        SetClipHeight(progress * GetModelHeight());
    } else {
        SetClipHeight(-1.0f);
    }
    // Passes true so that even the emitters at kept nodes are silent while the building is under
    // construction.
    if (progress < 1.0f) StopEmitters(true);
}

// Collects the state for BuildingClipHeight, which decides the height. A null clump is valid and
// counts as neither site nor main; the explicit null tests are needed because m_SiteClump is often
// null itself and would compare equal.
float CDisplayBuilding::GetClipHeight(Kit::Clump* clump) const {
    SBuildingClipInput in;
    in.Progress = m_Progress;
    in.SwapPending = m_ModelSwapPending;
    in.HasSite = m_SiteClump != nullptr;
    in.IsSite = clump != nullptr && clump == m_SiteClump;
    in.IsMain = clump != nullptr && clump == GetMainClump();
    in.SiteHeight = GetConstructionSiteHeight();
    in.MainHeight = ClumpModelHeight(GetMainClump());
    in.StoredClip = CDisplayStaticWithHierarchy::GetClipHeight(clump);
    return BuildingClipHeight(in);
}

float CDisplayBuilding::GetConstructionSiteHeight() const { return ClumpModelHeight(m_SiteClump); }

float CDisplayBuilding::GetModelHeight() const {
    return std::max(CDisplayStaticWithHierarchy::GetModelHeight(), GetConstructionSiteHeight());
}

bool CDisplayBuilding::GetSelectionCircle(SSelectionCircle& circle) const {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    // On failure the caller's circle stays untouched.
    if (!GetClumpPosition(x, y, z)) return false;
    circle = SSelectionCircle{};
    circle.X = x;
    circle.Y = y;
    return true;
}

void CDisplayBuilding::FinishConstruction(uint32_t turn, float time) {
    // Placing the clump without an offset takes away the last displacement left by UpgradeShake.
    if (m_ModelSwapPending) {
        SLogicPlacement placement;
        GetLogicPlacement(placement);
        PlaceMainClump(placement, Kit::Vec3{0.0f, 0.0f, 0.0f});
    }
    // Cleared before the hook runs, so a subclass sees the swap as done and a StartUpgrade call
    // inside the hook is not lost.
    m_ModelSwapPending = false;
    OnConstructionFinished(turn, time);
}

void CDisplayBuilding::UpgradeShake(uint32_t turn, float time) {
    (void)time;
    if (!m_ModelSwapPending || m_Progress >= 1.0f) return;
    SLogicPlacement placement;
    GetLogicPlacement(placement);
    // The offset is applied to the logic placement, not to the clump's present position, so the
    // shakes do not add up.
    PlaceMainClump(placement, m_Random.ShakeOffset(turn, m_Progress, GetUpgradeBaseHeight(), GetUpgradeHeight()));
}

void CDisplayBuilding::PlaceMainClump(const SLogicPlacement& placement, const Kit::Vec3& offset) {
    SetPlacement(placement, GetMainClump(), offset, false, 0.0f);
}

void CDisplayBuilding::GetMainPosition(Kit::Vec3& out) const {
    Kit::Clump* clump = GetMainClump();
    out = clump != nullptr && clump->GetFrame() != nullptr ? clump->GetFrame()->GetMatrix()->pos : Kit::Vec3{0, 0, 0};
}

void CDisplayBuilding::OnDestroyed() {
    SetDestroyed(true);
    // Must come before StartCollapse, because it stops the smoke list as well and would end the
    // new burst at once.
    StopAllParticles(true);
    if (!m_KnockDown) {
        StartCollapse();
        SetClipHeight(-1.0f);
    }
    // Stays set while the building is destroyed: it removes the site clump, and blocks a new night
    // clump.
    m_ModelSwapPending = true;
}

void CDisplayBuilding::StartCollapse() {
    if (m_FirstUpdate) return;
    FrameList frames;
    GetSmokeFrames(frames);
    if (!m_Smoke.empty()) StopParticles(m_Smoke, true);
    StartParticles(m_Smoke, frames, kBuildingKindFire);
    // Zero means that the clock has not started. No time is known here, so UpdateCollapse fills in
    // the time of the next frame that has smoke.
    m_SmokeStart = 0.0f;
}

void CDisplayBuilding::UpdateCollapse(uint32_t turn, float time) {
    (void)turn;
    if (m_SmokeStart == 0.0f && !m_Smoke.empty()) m_SmokeStart = time;
    if (m_SmokeStart > 0.0f && time - m_SmokeStart > CBuildingRandom::kCollapseSeconds) StopParticles(m_Smoke, true);
    // The logic's effect at the building (its crush dust) follows the
    // shaking or sinking building.
    const SEntityDisplayContext* context = GetContext();
    // Stands before the test for smoke because the effect has to follow a building that is shaking
    // without having collapsed.
    if (m_EffectAtBuilding != 0 && !IsDestroyed() && context != nullptr && context->MoveEffect) {
        Kit::Vec3 at;
        GetMainPosition(at);
        context->MoveEffect(m_EffectAtBuilding, at.x, at.y, at.z);
    }
    if (m_Smoke.empty()) return;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    // Without a position the smoke cannot be placed, so the burst ends early and its clock is
    // reset.
    if (!GetClumpPosition(x, y, z)) {
        StopParticles(m_Smoke, true);
        m_SmokeStart = 0.0f;
        return;
    }
    const float ground = context != nullptr && context->TerrainHeight ? context->TerrainHeight(x, y) : 0.0f;
    // Runs from 0 at the start to 1 at the end of the collapse; the check above stops the smoke
    // once that time is exceeded.
    const float t = (time - m_SmokeStart) / CBuildingRandom::kCollapseSeconds;
    IBuildingParticles* particles = GetParticles();
    m_Random.BeginCollapseFrame();
    for (const SBuildingParticle& particle : m_Smoke) {
        // Computed from the position saved in StartParticles, not from the last one, so no error
        // builds up from frame to frame.
        const Kit::Vec3 at = m_Random.CollapsePosition(particle.Start, x, y, ground, t);
        if (particles != nullptr) particles->Move(particle.Handle, at);
    }
}

void CDisplayBuilding::UpdateConstructionDust(uint32_t turn, float time) {
    (void)turn, (void)time;
    IBuildingParticles* particles = GetParticles();
    // Both ends are excluded: there is no dust at progress 0 or 1.
    if (!(m_Progress > 0.0f && m_Progress < 1.0f) || particles == nullptr) {
        StopParticles(m_Dust, true);
        return;
    }
    if (m_Dust.empty()) {
        FrameList frames;
        GetDustFrames(frames);
        StartParticles(m_Dust, frames, kBuildingKindDust);
    }
    // The dust rises no higher than the part of the building drawn so far.
    const float clip = GetClipHeight(nullptr);
    Kit::Vec3 base;
    GetMainPosition(base);
    // The limit is a world height: a base at 10 with a clip of 3 gives 13. A negative clip means
    // an unclipped building, hence no limit.
    const float limit = clip < 0.0f ? std::numeric_limits<float>::infinity() : base.z + clip;
    size_t gone = 0;
    for (const SBuildingParticle& particle : m_Dust) {
        particles->SetHeightLimit(particle.Handle, limit);
        if (!particles->Exists(particle.Handle)) ++gone;
    }
    // Stops the set when more than half has expired: 3 of 5 is enough, 2 of 4 is not. The next
    // update that finds the list empty starts a fresh one.
    if (gone * 2 > m_Dust.size()) StopParticles(m_Dust, true);
}

// Rebuilds the particle sets only when health or fire has changed. The new values are stored
// before the service is looked up, so a change that arrives without a service is not tried again
// later.
void CDisplayBuilding::UpdateFire() {
    if (!m_EverConstructed || IsUpgrading() || m_KnockDown || m_HealthFraction > 1.0f) return;
    if (m_HealthFraction == m_PreviousHealth && m_FireFraction == m_PreviousFire) return;
    m_PreviousHealth = m_HealthFraction;
    m_PreviousFire = m_FireFraction;
    IBuildingParticles* particles = GetParticles();
    if (particles == nullptr) return;
    FrameList damage, fire;
    // The damage share is the lost health: a health of 0.7 passes 0.3, next to the fire share as
    // it stands.
    SplitFireNodes(1.0f - m_HealthFraction, m_FireFraction, damage, fire);
    // True when fire gains nodes while damage loses some, as when a damaged node catches fire. It
    // must be worked out before the first sync call, which brings m_Fire in line with the new
    // list.
    const bool atFront = !fire.empty() && m_Fire.size() < fire.size() && damage.size() < m_Damage.size();
    SyncBuildingParticles(m_Fire, fire, 0, kBuildingKindFire, false, *particles);
    SyncBuildingParticles(m_Damage, damage, 0, kBuildingKindDamage, atFront, *particles);
}

// Splits by node number first and looks up the frames afterwards. Nodes missing from the model are
// dropped, so the lists can be shorter than the split asked for.
void CDisplayBuilding::SplitFireNodes(float upper, float lower, FrameList& upperList, FrameList& lowerList) {
    if (m_BuildingProps == nullptr) return;
    std::vector<int32_t> upperNodes, lowerNodes;
    SplitBuildingFireNodes(m_BuildingProps->FireNodeCount, upper, lower, upperNodes, lowerNodes);
    for (const int32_t node : lowerNodes) {
        if (Kit::Frame* frame = FindNodeFrame(GetMainClump(), node)) lowerList.push_back(frame);
    }
    for (const int32_t node : upperNodes) {
        if (Kit::Frame* frame = FindNodeFrame(GetMainClump(), node)) upperList.push_back(frame);
    }
}

void CDisplayBuilding::GetFireFrames(FrameList& list, int32_t level) {
    (void)level;
    Kit::Clump* clump = GetMainClump();
    if (m_BuildingProps == nullptr) {
        if (clump != nullptr && clump->GetFrame() != nullptr) list.push_back(clump->GetFrame());
        return;
    }
    for (uint32_t i = 0; i < m_BuildingProps->FireNodeCount; ++i) {
        // Node IDs are consecutive from the base: a count of 4 looks up 300 to 303.
        const auto node = static_cast<int32_t>(kFireNodeBase + i);
        if (Kit::Frame* frame = FindNodeFrame(clump, node)) list.push_back(frame);
    }
}

// Appends to the list and never clears it, so a caller that wants a new set has to stop the old
// one first. The frames must not be null.
void CDisplayBuilding::StartParticles(std::vector<SBuildingParticle>& list, const FrameList& frames, int32_t kind,
                                      uint32_t effect) {
    IBuildingParticles* particles = GetParticles();
    if (particles == nullptr) return;
    for (Kit::Frame* frame : frames) {
        SBuildingParticle particle;
        particle.Handle = particles->Start(frame, effect, kind);
        particle.Frame = frame;
        // The world position at the start is kept for the collapse, which moves each particle
        // relative to it.
        particle.Start = frame->GetLTM()->pos;
        list.push_back(particle);
    }
}

void CDisplayBuilding::StopParticles(std::vector<SBuildingParticle>& list, bool fade) {
    if (IBuildingParticles* particles = GetParticles()) {
        StopBuildingParticles(list, *particles, fade);
    } else {
        // Without a service there is nothing to hand the handles to, so the entries are just
        // forgotten.
        list.clear();
    }
}

void CDisplayBuilding::StopAllParticles(bool fade) {
    StopParticles(m_Dust, fade);
    StopParticles(m_Smoke, fade);
    StopParticles(m_Fire, fade);
    StopParticles(m_Damage, fade);
}

// m_EmittersRunning starts as true, so the first stop reaches the clump. Repeated calls return
// early, which lets Update call this or StartEmitters every frame without touching the atomics.
void CDisplayBuilding::StopEmitters(bool all) {
    if (!m_EmittersRunning) return;
    m_EmittersRunning = false;
    SwitchEmitters(false, all);
}

void CDisplayBuilding::StartEmitters(bool all) {
    if (m_EmittersRunning) return;
    m_EmittersRunning = true;
    SwitchEmitters(true, all);
}

void CDisplayBuilding::SwitchEmitters(bool on, bool all) { SwitchClumpEmitters(GetMainClump(), on, all); }

void SwitchClumpEmitters(Kit::Clump* clump, bool on, bool all) {
    if (clump == nullptr) return;
    for (Kit::Atomic* atomic : clump->Atomics()) {
        if (atomic->GetParticleData() == nullptr) continue;
        const Kit::Frame* frame = atomic->GetFrame();
        // An atomic without a frame has no node ID to protect it and is always switched.
        if (!all && frame != nullptr && IsKeptEmitterNode(frame->GetHAnimNodeID())) continue;
        Kit::ParticleAtomicSetEmitting(atomic, on);
    }
}

// Writes the parameters for one day atomic just before it is drawn. The effect can be shared
// between buildings, so neutral values are written too, or those of the last building would
// remain.
void CDisplayBuilding::PrepareAtomicForPass(Kit::Atomic* atomic, int32_t pass) {
    if (pass != kBuildingMainPass) return;
    TwRw::CEffect* effect = DayAtomicEffect(atomic);
    if (effect == nullptr) return;
    Platform::Gfx::Fx::IEffect* fx = effect->GetD3DXEffect();
    if (fx == nullptr) return;
    if ((effect->GetFlags() & TwRw::EffectFlag_Decal) != 0) {
        // The props say which of the two road kinds.
        SetDecalRoadTextures(effect, m_BuildingProps != nullptr && m_BuildingProps->DecalUseRoadTexture ? 0u : 1u);
        return;
    }
    const CEntityProps* props = GetDisplayProps();
    if (props != nullptr && effect->GetBoolByName("EffectProperty_SnowReciever", false)) {
        if (const Platform::Gfx::Fx::Handle snow = fx->GetParameterBySemantic(nullptr, "SnowFactor")) {
            fx->SetFloat(snow, props->SnowFactor);
        }
    }
    if (const Platform::Gfx::Fx::Handle hygiene = effect->m_Handles[TwRw::EffectHandle_HygieneValues]) {
        // A plain building gathers no dirt: none stays from the last
        // building drawn with the effect.
        const Platform::Gfx::Vec4 clean{0.0f, 0.0f, 0.0f, 0.0f};
        fx->SetVector(hygiene, &clean);
    }
    if (const Platform::Gfx::Fx::Handle factor = effect->m_Handles[TwRw::EffectHandle_MultiplyColor]) {
        // The highlight doubles red and halves green and blue; otherwise plain white leaves the
        // texture's colours as they are.
        const Platform::Gfx::Vec4 colour =
            IsHighlighted() ? Platform::Gfx::Vec4{2.0f, 0.5f, 0.5f, 1.0f} : Platform::Gfx::Vec4{1.0f, 1.0f, 1.0f, 1.0f};
        fx->SetVector(factor, &colour);
    }
    // In a D3DX effect, parameters changed inside an active pass take effect only after this call.
    effect->CommitChanges();
}

TwRw::CEffect* CDisplayBuilding::DayAtomicEffect(Kit::Atomic* atomic) const {
    if (atomic == nullptr || atomic->GetParticleData() != nullptr) return nullptr;
    // The clump is tested for null first, since m_NightClump may be null too.
    if (atomic->GetClump() == nullptr || atomic->GetClump() == m_NightClump) return nullptr;
    TwRw::CAtomData* atom = TwRw::GetAtomData(atomic);
    if (atom == nullptr || atom->Effect.IsEmpty()) return nullptr;
    return Tw::ResolveResourceProxy(atom->Effect);
}

void CDisplayBuilding::SetDecalRoadTextures(TwRw::CEffect* effect, uint32_t kind) {
    const SEntityDisplayContext* context = GetContext();
    // Gives null when the context, the callback or the road texture is missing, and that null is
    // passed on to the effect.
    const auto texture = [&](bool normal) {
        Kit::Texture* road = context != nullptr && context->RoadTexture ? context->RoadTexture(kind, normal) : nullptr;
        return road != nullptr ? TwRw::GetD3DTextureOfRwTexture(road) : nullptr;
    };
    TwRw::SetEffectTextureByName(m_DecalDiffuse, effect, "g_DiffuseTexture", texture(false));
    TwRw::SetEffectTextureByName(m_DecalNormals, effect, "g_TexNormals", texture(true));
}

// Sets colour, dirt and snow from the caller's values, where PrepareAtomicForPass uses its own.
// The effect must not be null. A null dirt leaves the effect's present hygiene values in place.
void SetBuildingPartParameters(TwRw::CEffect* effect, const Platform::Gfx::Vec4& colour,
                               const Platform::Gfx::Vec4* dirt, float snowFactor) {
    Platform::Gfx::Fx::IEffect* fx = effect->GetD3DXEffect();
    if (fx == nullptr) return;
    if (dirt != nullptr) {
        if (const Platform::Gfx::Fx::Handle hygiene = effect->m_Handles[TwRw::EffectHandle_HygieneValues]) {
            fx->SetVector(hygiene, dirt);
        }
    }
    if (const Platform::Gfx::Fx::Handle factor = effect->m_Handles[TwRw::EffectHandle_MultiplyColor]) {
        fx->SetVector(factor, &colour);
    }
    if (effect->GetBoolByName("EffectProperty_SnowReciever", false)) {
        if (const Platform::Gfx::Fx::Handle snow = fx->GetParameterBySemantic(nullptr, "SnowFactor")) {
            fx->SetFloat(snow, snowFactor);
        }
    }
    effect->CommitChanges();
}

uint32_t GetBannerState(int32_t count, int32_t maximum) {
    // Tested before the maximum, so 0 of 0 counts as empty and not as full. With a maximum of 10,
    // a count of 5 gives 2 and 10 gives 3.
    if (count <= 0) return 1;
    return count >= maximum ? 3 : 2;
}

uint32_t GetBannerModel(const Tw::CIDGroupsEx& groups, uint32_t group, uint32_t state) {
    return groups.GetValue(group, state);
}

TW_REGISTER_CLASS(ED::CDisplayBuilding, CDisplayBuilding::kClassId);

}  // namespace ED
