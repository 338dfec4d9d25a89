#pragma once
// ED::CDisplayBuilding: the display entity of a building and the base of
// the building family.  Every turn it reads the logic building's display
// part (and never changes the logic) and shows the building's life: the
// construction site rising over the first 40 % of the construction and the
// building out of the ground over the rest, construction dust, fire and
// damage particles at the model's fire nodes (300 + i) as it burns and
// loses health, the collapse burst when it is destroyed, the upgrade shake,
// the model's own particle emitters while a settler is inside, the night
// model when the light setting passes the building's threshold, and the
// smoothed value of the inhabitants' need.
//
// The subclasses (city, upgradeable and special buildings) override the
// virtual operations below: the fire frames of their level, what happens
// when the construction finishes, the need reactions, and whether they
// keep the construction site themselves.

#include <cstdint>
#include <vector>

#include "EDisplay/Services/DisplayEntities/AttachedModel.h"
#include "EDisplay/Services/DisplayEntities/BuildingDisplayRules.h"
#include "EDisplay/Services/DisplayEntities/DisplayStaticWithHierarchy.h"
#include "TwRwExt/Effects/Effect.h"

namespace EGL {
class IBuildingDisplay;
}
namespace Tw {
class CIDGroupsEx;
}

namespace ED {

class CBuildingProps;

class CDisplayBuilding : public CDisplayStaticWithHierarchy {
public:
    static constexpr uint32_t kClassId = 0x63AC07D4u;
    // Node IDs whose particle emitters the occupancy does not switch.
    static constexpr int32_t kFireNodeBase = 300;

    CDisplayBuilding();
    // Stops every particle at once, destroys the night, site and decal
    // clumps and removes the attached model.
    ~CDisplayBuilding() override;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void CreateModel(uint32_t modelOverride) override;
    void PrepareAtomicForPass(Platform::Kit::Atomic* atomic, int32_t pass) override;
    void Update(uint32_t turn, float time) override;
    bool GetSelectionCircle(SSelectionCircle& circle) const override;
    float GetClipHeight(Platform::Kit::Clump* clump) const override;
    bool IsModelSwapPending() const override { return m_ModelSwapPending && !m_KnockDown; }
    bool IsCameraCulled() const override { return IsDestroyed() || m_CameraCulled; }
    void SetCameraCulled(bool flag) override { m_CameraCulled = flag; }
    // The larger of the main model's and the construction site's heights.
    float GetModelHeight() const override;
    void SplitFireNodes(float upper, float lower, FrameList& upperList, FrameList& lowerList) override;

    // --- the building family's operations
    virtual void SetConstructionProgress(float progress);
    virtual bool IsUpgrading() const { return false; }
    virtual float GetConstructionSiteHeight() const;
    virtual void SetFloorsDestroyed(int32_t count) { m_FloorsDestroyed = count; }
    virtual void SetSecondValue(int32_t value) { m_SecondValue = value; }
    // The frames of the fire nodes the props count (the main frame without
    // building props); the upgradeable buildings pass their level.
    virtual void GetFireFrames(FrameList& list, int32_t level);
    virtual void GetDustFrames(FrameList& list) { GetFireFrames(list, 0); }
    virtual void GetSmokeFrames(FrameList& list) { GetFireFrames(list, 0); }
    virtual void StartDebrisEffect() {}
    virtual void OnNeedBecameCritical() {}
    virtual void OnNeedChanged() {}
    virtual void StopAllParticles(bool fade);
    virtual void UpdateFromLogic(uint32_t turn, float time);
    virtual void UpdateConstructionDust(uint32_t turn, float time);
    virtual void OnDestroyed();
    // Switch the main clump's particle emitters; unless `all`, emitters at
    // nodes 100 .. 131 and 500 .. 502 keep their state.
    virtual void StopEmitters(bool all);
    virtual void StartEmitters(bool all);
    virtual bool IsFirstConstruction() const { return !m_EverConstructed; }
    virtual float GetUpgradeBaseHeight() const { return 0.0f; }
    virtual float GetUpgradeHeight() const { return GetModelHeight(); }
    virtual Platform::Kit::Clump* GetBuildingClump() const { return GetMainClump(); }
    virtual void PlaceMainClump(const SLogicPlacement& placement, const Platform::Kit::Vec3& offset);
    virtual void GetMainPosition(Platform::Kit::Vec3& out) const;
    virtual void OnConstructionFinished(uint32_t turn, float time) { (void)turn, (void)time; }

    // An upgrade begins: the model is about to change.
    void StartUpgrade() { m_ModelSwapPending = true; }
    // Shows the first atomic's model at a node of the clump (the banner
    // behaviours show their banner so); the earlier one goes.
    void Attach(Platform::Kit::Clump* clump, uint32_t model, int32_t node, int32_t player, bool ownFrame) {
        m_Attached.Attach(*this, clump, model, node, player, ownFrame);
    }
    const CAttachedModel& GetAttachedModel() const { return m_Attached; }

    // --- what the building shows (for subclasses and tests)
    // The logic building's display part; null when the entity is none.
    EGL::IBuildingDisplay* GetLogicBuilding() const;
    const CBuildingProps* GetBuildingProps() const { return m_BuildingProps; }
    float GetConstructionProgress() const { return m_Progress; }
    float GetHealthFraction() const { return m_HealthFraction; }
    float GetFireFraction() const { return m_FireFraction; }
    float GetNeedValue() const { return m_NeedShown; }
    float GetNightThreshold() const { return m_NightThreshold; }
    float GetNeedCriticalLevel() const { return m_NeedCritical; }
    float GetNeedAttentionLevel() const { return m_NeedAttention; }
    bool IsNightModelShown() const { return m_NightClump != nullptr; }
    bool AreEmittersRunning() const { return m_EmittersRunning; }
    bool IsKnockedDown() const { return m_KnockDown; }
    bool WasEverConstructed() const { return m_EverConstructed; }
    // The model swap flag itself (also set while knocked down).
    bool IsModelSwapFlagSet() const { return m_ModelSwapPending; }
    int32_t GetFloorsDestroyed() const { return m_FloorsDestroyed; }
    bool IsCollapseRunning() const { return !m_Smoke.empty(); }
    Platform::Kit::Clump* GetConstructionSiteClump() const { return m_SiteClump; }
    Platform::Kit::Clump* GetNightClump() const { return m_NightClump; }
    Platform::Kit::Clump* GetDecalClump() const { return m_DecalClump; }
    const std::vector<SBuildingParticle>& GetFireParticles() const { return m_Fire; }
    const std::vector<SBuildingParticle>& GetDamageParticles() const { return m_Damage; }
    const std::vector<SBuildingParticle>& GetDustParticles() const { return m_Dust; }
    const std::vector<SBuildingParticle>& GetSmokeParticles() const { return m_Smoke; }

protected:
    // Subclasses that manage the site clump themselves set it.
    void SetKeepConstructionSite(bool keep) { m_KeepSite = keep; }
    Platform::Kit::Clump*& SiteClumpSlot() { return m_SiteClump; }
    // The model the night clump shows (0: none).
    void SetNightModelID(uint32_t model) { m_NightModel = model; }
    Platform::Kit::Clump*& NightClumpSlot() { return m_NightClump; }
    // The display's building particles (null: none are shown).
    IBuildingParticles* GetParticles() const;
    void StartParticles(std::vector<SBuildingParticle>& list, const FrameList& frames, int32_t kind,
                        uint32_t effect = 0);
    void StopParticles(std::vector<SBuildingParticle>& list, bool fade);
    // The fire and damage particles follow the health and the fire.
    void UpdateFire();
    // The smoke bursts from the smoke frames (not in the first update).
    void StartCollapse();
    bool IsFirstUpdate() const { return m_FirstUpdate; }
    bool IsNightModelWanted() const { return m_NightWanted; }
    // Stores the progress; crossing 0.4 upwards ends the dust.
    void StoreConstructionProgress(float progress);
    // The ground decal takes the textures of a road kind (0 roads, 1
    // trails) so that it joins the roads around it.
    void SetDecalRoadTextures(TwRw::CEffect* effect, uint32_t kind);
    // The effect a day atomic of the building is drawn with; null for
    // particles, the night model and atomics without an effect.
    TwRw::CEffect* DayAtomicEffect(Platform::Kit::Atomic* atomic) const;
    void StopFireParticles(bool fade) {
        StopParticles(m_Fire, fade);
        StopParticles(m_Damage, fade);
    }

private:
    void UpdateConstruction(float progress, uint32_t turn, float time);
    void FinishConstruction(uint32_t turn, float time);
    void UpgradeShake(uint32_t turn, float time);
    void UpdateCollapse(uint32_t turn, float time);
    void UpdateNeedValue(float time);
    void SwitchEmitters(bool on, bool all);

    std::vector<SBuildingParticle> m_Fire, m_Damage, m_Dust, m_Smoke;
    SBuildingConstruction m_Construction;  // the shown progress and the last turn's
    CBuildingRandom m_Random;
    float m_Progress = 1.0f;
    float m_HealthFraction = 1.0f, m_PreviousHealth = 1.0f;
    float m_Orientation = 0.0f;
    float m_FireFraction = 0.0f, m_PreviousFire = 0.0f;
    int32_t m_FloorsDestroyed = 0;
    int32_t m_SecondValue = 0;
    float m_SmokeStart = 0.0f;
    bool m_ModelSwapPending = false;
    bool m_KnockDown = false;
    bool m_NightWanted = false;
    bool m_KeepSite = false;
    bool m_EverConstructed = false;
    bool m_EmittersRunning = true;
    bool m_FirstUpdate = true;
    bool m_CameraCulled = false;
    bool m_PermanentEmitters = false;
    float m_NeedShown = 1.0f, m_NeedTarget = 1.0f, m_NeedStart = 1.0f, m_NeedBlendEnd = 0.0f;
    float m_NightThreshold = 1.0f;
    float m_NeedAttention = 0.9f, m_NeedCritical = 0.5f;
    int32_t m_EffectAtBuilding = 0;
    uint32_t m_NightModel = 0;
    Platform::Kit::Clump* m_NightClump = nullptr;
    Platform::Kit::Clump* m_SiteClump = nullptr;
    Platform::Kit::Clump* m_DecalClump = nullptr;
    const CBuildingProps* m_BuildingProps = nullptr;
    CAttachedModel m_Attached;
    // The decal effect's texture parameters, looked up once.
    TwRw::CEffectParameterHandle m_DecalDiffuse, m_DecalNormals;
};

// Switches the particle emitters of the clump's atomics; unless `all`,
// emitters at nodes 100 .. 131 and 500 .. 502 keep their state.
void SwitchClumpEmitters(Platform::Kit::Clump* clump, bool on, bool all);

// The banner states: 1 empty (a count of 0 or less), 3 full (the count at
// its maximum or beyond), 2 between.
uint32_t GetBannerState(int32_t count, int32_t maximum);
// The model of the banner group in the state (0 outside the table).
uint32_t GetBannerModel(const Tw::CIDGroupsEx& groups, uint32_t group, uint32_t state);

}  // namespace ED
