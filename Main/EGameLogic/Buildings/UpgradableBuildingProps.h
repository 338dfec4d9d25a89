#pragma once
// The props of the building kinds with upgrade levels:
// EGL::CUpgradableBuildingProps (levels, costs and out-stock capacities),
// EGL::CSpecialUpgradableBuildingProps (per-level upgrade time, workers and
// prestige) and the props of the cathedral, the castle and the storehouse.
// Per-level look-ups clamp the level to the last entry.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "EGameLogic/Buildings/BuildingProps.h"
#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Props/GoodAmounts.h"

namespace EGL {

class CUpgradableBuildingProps : public CBuildingProps {
public:
    static constexpr uint32_t kClassId = 0x95576C4Du;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    // The costs of the upgrade with the index (an empty list without any).
    const CGoodAmounts& GetUpgradeCost(int32_t level) const;
    // 3 without capacities.
    uint32_t GetOutStockCapacity(int32_t level) const;
    virtual float GetSecondsToUpgrade(int32_t /*level*/) const { return SecondsToUpgrade; }

    uint32_t MaxNumberOfUpgrades = 0;
    float SecondsToUpgrade = 0.0f;
    bool DowngradeOnDamage = true;
    bool OutpostRepairMechanics = false;
    std::vector<CGoodAmounts> UpgradeCosts;
    std::vector<uint32_t> OutStockCapacities;
};

class CSpecialUpgradableBuildingProps : public CUpgradableBuildingProps {
public:
    static constexpr uint32_t kClassId = 0x8E5E55F5u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    // The level's entry, else the base's SecondsToUpgrade.
    float GetSecondsToUpgrade(int32_t level) const override;
    // The entry, else 1.
    int32_t GetMaxSettlersForUpgrade(int32_t index) const;
    // The entry, else 0.
    uint32_t GetPrestigePointsForUpgrade(int32_t index) const;
    // The prestige a building at the level has brought: 0 at level 0.
    uint32_t GetPrestigeOfLevel(int32_t level) const;

    std::vector<float> SecondsToUpgradeByLevel;
    std::vector<int32_t> MaxSettlersForUpgradeByLevel;
    std::vector<uint32_t> PrestigePointsForUpgrade;
};

class CCathedralProps : public CSpecialUpgradableBuildingProps {
public:
    static constexpr uint32_t kClassId = 0x9B298363u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    uint32_t FireDuringSermonTL = 0;
    std::vector<uint32_t> SermonSettlerLimits;
};

class CCastleProps : public CSpecialUpgradableBuildingProps {
public:
    static constexpr uint32_t kClassId = 0x1733FC63u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    // Clamped to the last entry; 0 for an empty list.
    uint32_t GetDepotCapacity(int32_t level) const;
    uint32_t GetTreasuryCapacity(int32_t level) const;
    uint32_t GetMaxHitpoints(int32_t level) const;
    uint32_t GetSoldierLimitForLevel(int32_t level) const;

    uint32_t MaxNumberOfUpgradesKeep = 0;
    uint32_t MaxNumberOfUpgradesDepot = 0;
    uint32_t MaxNumberOfUpgradesTreasury = 0;
    uint32_t TreasuryWaypointForTaxCollectorSpawn = 1;
    std::vector<uint32_t> DepotStorageCapacities;
    std::vector<uint32_t> TreasuryStorageCapacities;
    std::vector<uint32_t> SoldierLimits;
    std::vector<uint32_t> MaxHitpoints;
    std::vector<C2DVector> DepotWayPoints;
    std::vector<C2DVector> TreasuryWayPoints;
    std::vector<C2DVector> KeepWayPoints;
};

class CStoreHouseProperties : public CSpecialUpgradableBuildingProps {
public:
    static constexpr uint32_t kClassId = 0x501BA7C5u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    uint32_t TradingGoodsGathererType = 0;
    std::vector<C2DVector> WayPoints;
};

// The entry min(level, count - 1); a negative level counts as past the end.
template <class T>
const T* LevelEntry(const std::vector<T>& list, int32_t level) {
    if (list.empty()) return nullptr;
    const size_t last = list.size() - 1;
    const size_t index = level < 0 ? last : std::min(static_cast<size_t>(level), last);
    return &list[index];
}

}  // namespace EGL
