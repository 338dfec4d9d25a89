#pragma once
// EGL::CUpgradableBuilding: a building raised through upgrade levels.  An
// upgrade is a timed construction phase on the standing building: health
// grows with the progress, the construction workers at the building (or the
// turn clock alone, for the worker-less kind) advance it, it can be
// cancelled while it runs, and enough damage makes the top level collapse.
// The level decides the maximum health, the fire sizes, the out-stock's
// capacity and how many workers the building keeps after a repair.
//
// EGL::CWorkerLessUpgradableBuilding: the kind whose upgrades run without
// workers (wells, water reservoirs, the marketplace).

#include <cstdint>
#include <memory>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Players/UpgradableBuilding.h"

namespace EGL {

class CUpgradableBuildingProps;

// The display part of an upgradable building; made on demand, never saved.
class IUpgradableBuildingDisplay : public IBuildingDisplay {
public:
    static constexpr uint32_t kPartId = 0xBDCBE2D1u;
    explicit IUpgradableBuildingDisplay(class CUpgradableBuilding& building);
    uint32_t GetClassIdentifier() const override { return kPartId; }
    CUpgradableBuilding& GetBuilding() const { return m_Upgradable; }

    int32_t GetNumberOfUpgrades() const;
    // An upgrade runs and is not being cancelled.
    bool IsUpgrading() const;
    uint32_t GetNrOfFloorsDestroyed() const;
    bool IsHandlingUpgradedFloorCollapse() const;
    bool IsCancellingUpgradeDisplay() const;
    // The windows are lit: always without a good for the lights, else while
    // the inhabitants have some of it.
    bool AreLightsOn() const;

private:
    CUpgradableBuilding& m_Upgradable;
};

// A fight behavior as an outpost's repair asks it: busy in either of its
// two busy states.
class IFightBusyState {
public:
    virtual ~IFightBusyState() = default;
    virtual bool IsBusy() const = 0;
};

// The entity's behavior with a fight state; null when none.
const IFightBusyState* FindFightBusyState(const CEntity& entity);

enum EUpgradableBuildingEvent : uint32_t {
    EVENT_UPGRADE_STARTED_AT = 0x16017,       // to the storehouse: a builder for the building
    EVENT_QUERY_APPLIES_OUT_STOCK = 0x1900F,  // bool query, true by default
    EVENT_REFRESH_SUB_ANIMATIONS = 0x20109,
    EVENT_REFRESH_SPOUSE_ANIMATION = 0x2010A,
    EVENT_REFRESH_UV_ANIMATION = 0x20026,
    EVENT_UPGRADE_LEVEL_COLLAPSED = 0x2010B,
};

class CUpgradableBuilding : public CBuilding, public IUpgradableBuilding {
public:
    static constexpr uint32_t kClassId = 0xA009C29Du;

    CUpgradableBuilding();
    ~CUpgradableBuilding() override;

    // Tw::IObject
    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    // CEntity
    void InitEntityFromProperties() override;
    void InitEntityAfterLoad() override;
    void ExecuteTurn() override;
    // Not idle while an upgrade or a floor's collapse runs, a floor is due
    // to collapse, or the type upgrades by itself.
    int32_t GetIdleUntil(int32_t turn) const override;
    SEntityStateSnapshot* SaveStateSnapshot() const override;
    void RestoreStateSnapshot(const SEntityStateSnapshot* snapshot) override;
    void FreeStateSnapshot(SEntityStateSnapshot* snapshot) const override;
    // (NumberOfUpgrades + 1) x the type's MaxHealth.
    int32_t GetMaxHealth() const override;
    void* QueryDisplayPart(uint32_t partId) override;

    // CBuilding
    void OnRepairComplete() override;
    int32_t GetRepairerCount() const override;
    void GetCosts(CGoodAmounts& costs) const override;
    bool IsUpgradable(bool ignoreState = false) const override;
    // The costs of the next upgrade after those begun (the level is not used).
    void GetUpgradeCosts(CGoodAmounts& costs, int32_t level = 0) const override;
    void GetKnockDownCompensation(CGoodAmounts& out) const override;
    void RequestUpgrade() override;
    bool CanCancelUpgrade() const override { return UpgradeProgress != 1.0f; }
    void CancelUpgradeIfPossible() override;
    int32_t GetNumberOfUpgrades() const override { return NumberOfUpgrades; }
    int32_t GetUpgradeLevel() const override { return UpgradeProgress < 1.0f ? NumberOfUpgrades - 1 : NumberOfUpgrades; }
    float GetUpgradeProgress() const override { return UpgradeProgress; }
    bool CanBeKnockedDown(bool feedback) override;
    void OnApproachingBuilderLost() override;
    void OnBuilderLost() override;
    void OnCollapseFinished() override;
    void OnKnockedDown() override;
    void OnBurnedDown() override;
    void CreateDisplayPart() override;
    // The mourning of the inhabitants ends (their records go with the
    // building), then the knock-down goes on.
    void UpdateKnockDown() override;

    // IUpgradableBuilding (the players' upgrade managers): the test ignores
    // the kind; the start requests the upgrade.
    bool CanStartUpgrade(int32_t /*kind*/, bool force) const override { return IsUpgradable(force); }
    void StartUpgrade(int32_t /*kind*/) override { RequestUpgrade(); }

    // --- the upgradable building's own operations ------------------------------------
    virtual void GetUpgradeCostsForLevel(CGoodAmounts& out, int32_t level) const;
    // The costs of the upgrade under way (what a cancel gives back); the
    // next one's when none runs.
    void GetRunningUpgradeCosts(CGoodAmounts& costs) const;
    virtual int32_t GetMaxUpgradeLevel() const;
    virtual void SetUpgradeLevel(int32_t level);
    virtual bool IsBeingUpgraded() const { return !IsCancellingUpgrade && UpgradeProgress < 1.0f; }
    virtual bool CanStartUpgradeNow() const;
    virtual void NotifyStoreHouseOfUpgrade();
    virtual void CollapseUpgradeLevel();
    virtual bool ShouldUpgradeAutomatically() const;
    virtual void StartUpgrade();
    virtual void AdvanceUpgrade(float delta);
    virtual void ReleaseWorkersForUpgrade();
    virtual bool UpgradesWithoutWorkers() const { return false; }
    virtual void OnUpgradeFinished();
    virtual void FinishCancelledUpgrade();
    virtual bool IgnoresSettlerLimitForUpgrade() const { return false; }
    virtual bool ShouldCollapseUpgradeLevel() const;
    virtual void ApplyOutStockCapacity();
    virtual void CancelUpgrade();

    void RegressUpgrade(float delta);
    // Abandons a running upgrade at once.
    void DropUpgrade();
    bool IsAtMaxUpgradeLevel() const;
    // The last approaching builder, else the last construction worker, is
    // detached and hears 0x13002.
    void ReleaseOneBuilder();
    // The last workplace worker is detached and hears 0x13002.
    void ReleaseOneWorker();
    const CUpgradableBuildingProps* GetUpgradableProps() const;
    // The type's MaxHealth (0 without props).
    int32_t GetLevelHealth() const;

    int32_t NumberOfUpgrades = 0;
    float UpgradeProgress = 1.0f;
    uint32_t NrOfFloorsDestroyed = 0;
    bool HandlingUpgradedFloorCollapse = false;
    bool IsCancellingUpgrade = false;
    bool IsCancellingUpgradeDisplay = false;
    bool CanStartUpgrade_ = true;  // "CanStartUpgrade": only loading changes it

protected:
    // One turn of the running upgrade (backwards while cancelling).
    void UpgradeTick();
    // FireSize and RealFireSize limited to the level.
    void LimitFireToLevel(int32_t level);
    void RefreshAnimations();
    // Entities attached to the building under the type.
    uint32_t CountAttached(int32_t type) const;
    // Detaches the last settler attached under the type (links to entities
    // that are gone are dropped on the way); null when none is left.
    CEntity* DetachLastAttached(int32_t type);
    // The building deletes itself when its props are not of the class; answers
    // whether it still lives.
    template <class Props>
    bool KeepIfPropsAre() {
        if (IsRemoved() || GetTypeProps() == nullptr) return !IsRemoved();
        if (dynamic_cast<const Props*>(GetTypeProps()) != nullptr) return true;
        if (GetID() != 0) Delete(false);
        return false;
    }

private:
    std::unique_ptr<IUpgradableBuildingDisplay> m_UpgradeDisplayPart;
};

class CWorkerLessUpgradableBuilding : public CUpgradableBuilding {
public:
    static constexpr uint32_t kClassId = 0x4B9C2BEAu;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    bool HasWorkers() const override { return false; }
    void NotifyStoreHouseOfUpgrade() override {}
    void ReleaseWorkersForUpgrade() override {}
    bool UpgradesWithoutWorkers() const override { return true; }
};

// Null for null and for entities of other classes.
CUpgradableBuilding* CastEntityToUpgradableBuilding(CEntity* entity);

}  // namespace EGL
