#pragma once
// EGL::CTaxCollectorBehavior: a tax collector the headquarters sends out.
// It waits its turn in the treasury, walks from one taxable building of its
// player to the next (the richest, then the nearest on foot), takes each
// one's share of its earned gold by the player's tax level and carries the
// gold back to the headquarters' out-stock.  An enemy that kills it takes
// the gold to its own headquarters.  The same building search estimates
// the taxes of every level for a player.

#include <cstdint>
#include <vector>

#include "EGameLogic/Buildings/Castle.h"
#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Props/BehaviorProps.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/ScriptFunctions/ScriptNeighbours.h"

namespace Tw {
class CEvent;
}

namespace EGL {

class CBuilding;
class CEntity;
class CTaskArgs;

class CTaxCollectorBehaviorProperties : public CBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0xC864F074u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    uint32_t LeaveTreasuryTL = 0;
    uint32_t ReturnToTreasuryTL = 0;
    uint32_t CollectTaxTL = 0;
    uint32_t LeaveTreasuryQueueDelayMS = 1000;
    float FleeSpeedModifier = 1.0f;  // read from the type; nothing uses it
};

// The tax on an amount of gold at a level of the rules' list: nothing at a
// level beyond the list; else the level's Factor share (never more than the
// gold, never below 0), or, with Factor 0, at most its Amount.
uint32_t ComputeTax(const std::vector<CLogicProperties::STaxLevel>& levels, uint32_t gold, uint32_t level);
uint32_t ComputeTax(const CLogicProperties& rules, uint32_t gold, uint32_t level);

// The building a collector of the player at the position taxes next: one of
// the player's taxable buildings in the position's civil sector with the
// most earned gold, the nearest on foot among those; null when none.  A
// level equal to the number of levels taxes at any level.  With estimates
// (one sum per level) every taxable building adds its tax at each level and
// counts into buildingsFound.
CBuilding* FindBuildingToTax(int32_t player, const C2DVector& position, uint32_t level, int32_t collectionId,
                             std::vector<uint32_t>* estimates = nullptr, uint32_t* buildingsFound = nullptr);
// The taxes of each level from the player's buildings (a list of the rules'
// level count, zeroed first) and the number of taxable buildings, searched
// from the headquarters' entrance; all 0 without a headquarters.
void EstimateTaxesOfPlayer(int32_t player, std::vector<uint32_t>& estimates, uint32_t& buildings);

class CTaxCollectorBehavior : public CBehavior, public ITaxCollector, public ITaxCollectorLoad {
public:
    static constexpr uint32_t kClassId = 0x190025E4u;
    static constexpr int32_t kStateWaitInTreasury = 34;
    static constexpr uint32_t kEventRaided = 0x20099;
    static constexpr uint32_t kEventBuildingLinkBroken = 0x20111;
    static constexpr uint32_t kEventHeadquartersLinkBroken = 0x20073;
    static constexpr uint32_t kEventAttacked = 0x14005;
    static constexpr uint32_t kQueryCarriedGood = 0x13012;
    static constexpr uint32_t kQueryIsTaxCollector = 0x2010F;
    static constexpr uint32_t kEventInitializationComplete = 0x20115;
    static constexpr uint32_t kEventFleeSpeedOn = 0x20112;
    // Seconds between two checks that the target is still worth the walk.
    static constexpr uint32_t kTargetCheckSeconds = 3;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void AttachToEntity(uint32_t entityId) override;
    void InitFromProperties(CBehaviorProps* props) override;
    void InitAfterLoad(CBehaviorProps* props) override;
    void ExecuteTurn(int32_t turn) override;
    int32_t GetIdleUntil(int32_t turn) const override;

    // ITaxCollector: the headquarters' start of the collector.
    void StartCollection(int32_t collectionId, uint32_t taxLevel, uint32_t queuePosition,
                         uint32_t buildingsToTax) override;
    // ITaxCollectorLoad
    uint32_t GetCarriedTaxAmount() const override { return CollectedGold; }

    // Detaches the last target, searches the next one and sets off to it, or
    // back to the treasury when there is none.
    void FindNextBuilding();
    // The attached building whose tax is taken; null when none.
    CBuilding* GetBuildingToTax() const;
    void TaxBuilding();
    void DeliverCollectedGold();
    void OnRaided(uint32_t raiderId);
    int32_t HandleStateWaitInTreasury(int32_t budget);
    // Not removed, not burning, not collapsing, not being knocked down.
    static bool IsInTaxableState(CEntity* building);

    int32_t TaxCollectionID = 0;
    uint32_t TaxLevel = 0;
    uint32_t CollectedGold = 0;
    int32_t LeaveTreasuryTurn = 0;
    uint32_t BuildingsToTax = 0;
    uint32_t SecondsCounter = 0;

private:
    // False (and the entity deleted) for props that are not complete
    // tax-collector props.
    bool CheckProps(CBehaviorProps* props);
    const CTaxCollectorBehaviorProperties* Props() const;
    bool IsInOwnCivilSector() const;
    void StartTaskList(uint32_t list);
    void AddHistory(uint32_t taskType, uint32_t goodType, uint32_t entityType, uint32_t amount);

    void HandleTaskFindBuilding(CTaskArgs& task);
    void HandleTaskWaitToLeaveTreasury(CTaskArgs& task);
    void HandleTaskTaxBuilding(CTaskArgs& task);
    void HandleTaskDeliver(CTaskArgs& task);
    void HandleTaskReturnFailed(CTaskArgs& task);
    void HandleTaskCheckReturn(CTaskArgs& task);
    void HandleEventRaided(Tw::CEvent& event);
    void HandleEventBuildingLinkBroken(Tw::CEvent& event);
    void HandleEventHeadquartersLinkBroken(Tw::CEvent& event);
    void HandleEventAttacked(Tw::CEvent& event);
    void HandleQueryCarriedGood(Tw::CEvent& event);
    void HandleQueryIsTaxCollector(Tw::CEvent& event);
    void HandleEventInitializationComplete(Tw::CEvent& event);
};

}  // namespace EGL
