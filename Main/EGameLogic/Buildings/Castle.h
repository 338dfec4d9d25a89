#pragma once
// EGL::CCastle: the player's headquarters.  Its out-stock holds the depot
// goods and the treasury gold, its health and storage grow with its level,
// it counts the soldiers the player keeps and it sends tax collectors out
// at a fixed interval, reporting what they brought.

#include <cstdint>
#include <vector>

#include "EGameLogic/Buildings/SpecialUpgradableBuilding.h"
#include "EGameLogic/Military/MilitaryLeader.h"
#include "EGameLogic/Settlers/SettlerMovement.h"

namespace EGL {

class CCastleProps;

// A settler's tax collector behavior as the castle starts it.
class ITaxCollector {
public:
    static constexpr uint32_t kBehaviorClassId = 0x190025E4u;
    virtual ~ITaxCollector() = default;
    virtual void StartCollection(int32_t startTurn, uint32_t taxLevel, uint32_t index, uint32_t buildingsPerCollector) = 0;
};

class CCastle : public CSpecialUpgradableBuilding, public ISoldierCountHolder, public IWayPointBuilding {
public:
    static constexpr uint32_t kClassId = 0x9ECCB5A3u;
    static constexpr uint32_t kEventTaxCollectorGone = 0x20073;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void InitEntityFromProperties() override;
    void InitEntityAfterLoad() override;
    void ExecuteTurn() override;
    // Not idle during a tax collection; otherwise idle until the next one
    // is due.
    int32_t GetIdleUntil(int32_t turn) const override;
    // The level's MaxHitpoints.
    int32_t GetMaxHealth() const override;
    void GetKnockDownCompensation(CGoodAmounts& out) const override { out.Amounts.clear(); }
    void AddProduction(uint32_t, uint32_t) override {}
    void AddConsumption(uint32_t, uint32_t) override {}
    void AdvanceUpgrade(float delta) override;
    void ApplyOutStockCapacity() override;

    // ISoldierCountHolder
    void OnSoldierAdded() override { AddSoldiers(1); }
    void OnSoldierGone() override { RemoveSoldiers(1); }
    // IWayPointBuilding: the depot, treasury and keep lists.
    const std::vector<C2DVector>* GetWayPoints(int32_t list) const override;

    uint32_t GetSoldierCount() const { return SoldierCount; }
    uint32_t AddSoldiers(uint32_t n);
    // Never below 0.
    uint32_t RemoveSoldiers(uint32_t n);
    // The limit of the level the castle stands at.
    uint32_t GetSoldierLimit() const;
    bool IsTreasuryFull() const;
    // Stores gold in the treasury (with the overflow marked and the limit
    // feedback queued when it does not fit) and books it as the player's
    // income of the month.
    void AddToTreasury(uint32_t amount);
    // A tax collector's gold, raised by the knight's tax parameter, stored
    // and booked as AddToTreasury does.
    void AddCollectedTax(uint32_t amount);
    bool CanStartTaxCollection() const;
    void StartTaxCollection();
    // The way points turned by the orientation and placed at the castle; the
    // castle's position beyond the list.
    C2DVector GetDepotWayPoint(uint32_t index) const;
    C2DVector GetTreasuryWayPoint(uint32_t index) const;
    C2DVector GetKeepWayPoint(uint32_t index) const;
    uint32_t GetNumberOfTreasuryWayPoints() const;
    const CCastleProps* GetCastleProps() const;

    int32_t LastTurnStartedTaxCollection = 0;
    uint32_t TaxesCollectedDuringLastCollection = 0;
    uint32_t AdditionalsTaxesByAbility = 0;
    bool TaxCollectionActive = false;
    uint32_t SoldierCount = 0;

private:
    // The type's hit points of the level; without a list those of the
    // upgradable building.
    int64_t LevelHitpoints(int32_t level) const;
    C2DVector WayPointOf(const std::vector<C2DVector>* list, uint32_t index) const;
    // Stores gold; answers whether it fitted.
    void StoreGold(uint32_t amount);
};

// Null for null and for entities of other classes.
CCastle* CastToCastle(CEntity* entity);
// The entity's tax collector behavior; null when none.
ITaxCollector* GetTaxCollectorBehavior(const CEntity& entity);

}  // namespace EGL
