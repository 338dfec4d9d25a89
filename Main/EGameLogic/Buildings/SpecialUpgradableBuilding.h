#pragma once
// EGL::CSpecialUpgradableBuilding: the upgradable building whose upgrades
// are built from materials carried to it.  A requested upgrade records the
// materials it needs; workers fetch them from the storehouse and deliver
// them, then construction workers build the upgrade.  Special upgrades are
// never cancelled by the player; damage cancels them.  Each level brings
// the player prestige.  The base of the cathedral, the castle and the
// storehouse.

#include <cstdint>

#include "EGameLogic/Buildings/UpgradableBuilding.h"

namespace EGL {

class CSpecialUpgradableBuildingProps;

class CSpecialUpgradableBuilding : public CUpgradableBuilding {
public:
    static constexpr uint32_t kClassId = 0x51381985u;

    // Tw::IObject
    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    // CEntity
    // Without the quiet flag the level's prestige leaves the player first.
    void RemoveFromWorld(bool quiet) override;
    void InitEntityFromProperties() override;
    void InitEntityAfterLoad() override;
    // A running upgrade is cancelled; a special building of category 24
    // that is destroyed defeats its player, a bandits' camp reports it.
    bool Hurt(int32_t damage) override;

    // CBuilding / CUpgradableBuilding
    int32_t GetRepairerCount() const override { return 0; }
    void RequestUpgrade() override;
    bool CanCancelUpgrade() const override { return false; }
    bool HasWorkers() const override { return false; }
    void SetUpgradeLevel(int32_t level) override;
    void CollapseUpgradeLevel() override;
    void OnUpgradeFinished() override;
    void FinishCancelledUpgrade() override;
    bool ShouldCollapseUpgradeLevel() const override { return false; }
    void CancelUpgrade() override;

    // --- materials of the running upgrade (the worker behavior) -----------------------------
    void AddArrivedMaterials(const CGoodAmounts& list) { ArrivedAtUpgradeSite.AddAll(list); }
    // What arrived and what the delivering carriers bring.
    void GetMaterialsOnTheWay(CGoodAmounts& out) const;
    // What is required less what is on the way, never below 0; entries stay.
    void GetMissingMaterials(CGoodAmounts& out) const;
    bool NeedsMoreMaterialCarriers() const;
    // The load of one carrier (at most MaxSpecialUpgradeResourceCarried).
    void GetNextMaterialLoad(CGoodAmounts& out) const;
    bool HasEnoughUpgradeWorkers() const;
    // Detaches every upgrade worker; the carriers hear 0x200AD, then all
    // hear 0x2009E.
    void ReleaseAllUpgradeWorkers();
    // The player's prestige moves from that of one level to another's.
    void AdjustPrestige(int32_t to, int32_t from);
    const CSpecialUpgradableBuildingProps* GetSpecialProps() const;

    CGoodAmounts TotalRequiredForUpgrade;
    CGoodAmounts ArrivedAtUpgradeSite;
};

// Null for null and for entities of other classes.
CSpecialUpgradableBuilding* CastEntityToSpecialUpgradableBuilding(CEntity* entity);

}  // namespace EGL
