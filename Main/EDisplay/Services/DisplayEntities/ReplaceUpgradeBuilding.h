#pragma once
// ED::CReplaceUpgradeBuilding: the display of an upgradeable building that
// swaps its whole model per upgrade level (levels 0 .. 4) instead of
// stacking parts: the main model of the level, its scaffold while an
// upgrade or the first construction runs, its destroyed model once the
// health falls to the type's threshold, its night model, the banner of the
// level that waves with the wind, and from level 3 on the model the
// owner's knight chooses.  The props are the type's
// ED::CReplaceUpgradeBuildingProps; a type with other props shows the
// plain upgradeable building.

#include <cstdint>
#include <memory>
#include <utility>

#include "EDisplay/Services/Animation/AnimationDriver.h"
#include "EDisplay/Services/DisplayEntities/UpgradeableBuilding.h"
#include "Platform/Gfx/Math/MathTypes.h"
#include "TwRwExt/Effects/Effect.h"

namespace ED {

class CReplaceUpgradeBuildingProps;

// The colour a part of a replace-upgrade building is drawn with: white,
// red when highlighted, brown when knocked down, darkened by the damage
// (at most by the type's darkness; fully so while a model swap waits).
struct SReplaceColourInput {
    bool Highlighted = false;
    bool KnockedDown = false;
    bool SwapPending = false;
    float Health = 1.0f, Progress = 1.0f;
    float MaxDarkness = 0.5f;
};
Platform::Gfx::Vec4 ReplaceUpgradeColour(const SReplaceColourInput& in);

class CReplaceUpgradeBuilding : public CUpgradeableBuilding {
public:
    static constexpr uint32_t kClassId = 0xF4413B71u;
    // The knight's model shows from this level on.
    static constexpr uint32_t kKnightModelLevel = 3;

    CReplaceUpgradeBuilding();
    // Stops the particles and takes the banner and the knight's model away.
    ~CReplaceUpgradeBuilding() override;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // Not stored with a map: asking raises the not-serializable error.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void CreateModel(uint32_t modelOverride) override;
    void Update(uint32_t turn, float time) override;
    void OnConstructionFinished(uint32_t turn, float time) override;
    float GetClipHeight(Platform::Kit::Clump* clump) const override;
    // The scaffold of an upgrade is cut from above.
    Platform::Kit::Vec3 GetDirection(Platform::Kit::Clump* clump) const override;
    void GetFireFrames(FrameList& list, int32_t level) override;
    void SetUpgradeLevel(uint32_t level) override;
    void PrepareAtomicForPass(Platform::Kit::Atomic* atomic, int32_t pass) override;

    const CReplaceUpgradeBuildingProps* GetReplaceProps() const { return m_Props; }
    bool WasScaffoldShown() const { return m_ScaffoldShown; }
    uint32_t GetKnightModel() const { return m_KnightModel; }
    Platform::Kit::Clump* GetKnightClump() const { return m_KnightClump; }
    Platform::Kit::Clump* GetBannerClump() const { return m_Banner; }
    const CAnimationDriver* GetBannerDriver() const { return m_BannerDriver.get(); }
    uint32_t GetBannerAnimation() const { return m_BannerAnimation; }
    // The sway the banner's sway nodes were last turned by (degrees).
    float GetBannerSway() const { return m_BannerSway; }
    // Where the banner's animations come from (the display's resource
    // manager unless set); taken by the next banner driver.
    void SetBannerAnimationLookup(AnimationLookup lookup) { m_BannerLookup = std::move(lookup); }

private:
    void UpdateBanner(uint32_t turn, float time, bool destroyedShown);
    void TakeDownBanner();
    void UpdateBannerHierarchy(float time);

    const CReplaceUpgradeBuildingProps* m_Props = nullptr;
    TwRw::CEffectParameterHandle m_HealthParameter;
    uint32_t m_KnightModel = 0;
    Platform::Kit::Clump* m_Banner = nullptr;
    Platform::Kit::Clump* m_KnightClump = nullptr;
    std::unique_ptr<CAnimationDriver> m_BannerDriver;
    Platform::Kit::HAnimHierarchy* m_BannerHierarchy = nullptr;
    uint32_t m_BannerAnimation = 0;
    AnimationLookup m_BannerLookup;
    // The banner sways in the wind: the sway its nodes were last turned by,
    // and whether the frames of one without an animation were turned at
    // all.
    float m_BannerSway = 0.0f;
    bool m_BannerSwayed = false;
    bool m_ScaffoldShown = false;
    // The health fraction of the previous turn's model choice.
    float m_LastHealth = 1.0f;
};

}  // namespace ED
