#pragma once
// ED::CUpgradeableBuilding: the display of a building the logic upgrades.
// Every turn it mirrors the logic's upgrade state (the level, which already
// counts an upgrade under way, whether an upgrade runs or is being
// cancelled, how many floors a fire destroyed) and, when a building that
// is knocked down before it was finished goes, throws debris from its fire
// nodes for two seconds.  The city houses, the castle and the other
// upgradeable families derive from it.

#include <cstdint>
#include <vector>

#include "EDisplay/Services/DisplayEntities/DisplayBuilding.h"

namespace EGL {
class CUpgradableBuilding;
}

namespace ED {

// The logic's upgrade state as the display reads it.
struct SUpgradeState {
    uint32_t Level = 0;            // NumberOfUpgrades
    bool Upgrading = false;        // not cancelling and the progress below 1
    bool Cancelling = false;       // the cancel as the display shows it
    bool HandlingCollapse = false;  // a collapsed floor is being handled
    int32_t FloorsDestroyed = 0;
};

class CUpgradeableBuilding : public CDisplayBuilding {
public:
    static constexpr uint32_t kClassId = 0x2F41C071u;
    // How long the debris of a building knocked down unfinished flies.
    static constexpr float kDebrisSeconds = 2.0f;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void CreateModel(uint32_t modelOverride) override;
    void Update(uint32_t turn, float time) override;
    void UpdateFromLogic(uint32_t turn, float time) override;
    void StopAllParticles(bool fade) override;
    bool IsUpgrading() const override { return m_Upgrading; }
    // Not yet finished once, or an upgrade being cancelled before it ends.
    bool IsFirstConstruction() const override;
    void GetDustFrames(FrameList& list) override { GetFireFrames(list, static_cast<int32_t>(m_Level)); }
    void StartDebrisEffect() override { StartEffectAtFires("Effects\\E_Debris01", true, false); }

    // Remembers the level it replaces.
    virtual void SetUpgradeLevel(uint32_t level);
    // The fire frames of every level (all) or of the current one; nothing
    // here.
    virtual void CollectAllFireFrames(FrameList& list, bool allLevels) { (void)list, (void)allLevels; }
    void StartWealthEffect() { StartEffectAtFires("Effects\\E_Wealth", true, false); }
    // Starts the effect at every fire frame, into the debris list (or the
    // wealth list).
    void StartEffectAtFires(const char* effect, bool allLevels, bool wealthList);

    // The logic building's upgrade state of a category (the castle's keep
    // 0, depot 1 and treasury 2; the other buildings have one); false
    // without an upgradable logic building.
    bool ReadUpgradeState(SUpgradeState& out, uint32_t category = 0) const;
    EGL::CUpgradableBuilding* GetLogicUpgradable() const;

    uint32_t GetUpgradeLevel() const { return m_Level; }
    uint32_t GetPreviousUpgradeLevel() const { return m_PreviousLevel; }
    bool IsCancellingUpgrade() const { return m_Cancelling; }
    bool IsDebrisRunning() const { return !m_Debris.empty(); }
    const std::vector<SBuildingParticle>& GetDebrisParticles() const { return m_Debris; }

protected:
    void StoreUpgradeLevel(uint32_t level) { m_Level = level; }
    void SetUpgrading(bool upgrading) { m_Upgrading = upgrading; }

private:
    void ApplyUpgradeState(const SUpgradeState& state);

    uint32_t m_Level = 0;
    uint32_t m_PreviousLevel = 0;
    bool m_Upgrading = false;
    bool m_Cancelling = false;
    float m_DebrisStart = 0.0f;  // 0: not running
    std::vector<SBuildingParticle> m_Debris;
    std::vector<SBuildingParticle> m_Wealth;
};

}  // namespace ED
