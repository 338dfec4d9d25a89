// The building's fixed answers, its state snapshot and the accessors that
// scripts and the editor read.

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/BuildingProps.h"
#include "EGameLogic/Buildings/InhabitantAspect.h"
#include "EGameLogic/Entities/EntityAccessors.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "EGameLogic/Props/GoodProps.h"
#include "EGameLogic/Props/GoodsProps.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/Predicates/EntityConditions.h"

namespace EGL {

namespace {

// SaveStateSnapshot fills this by brace initialisation, base part first, so the order of these
// fields must match the order of the values there.
struct SBuildingStateSnapshot : SEntityStateSnapshot {
    float RealFireSize;
    float FireSize;
    bool EverBeenFullyConstructed;
};

constexpr int32_t kAlarmFire = 1;
constexpr int32_t kAlarmRepair = 2;

}  // namespace

int32_t CBuilding::GetRepairAlarmGoodDamageModification() const {
    return GetLogicPropertiesOrDefaults().GetDamageModificationAmountPerRepairAlarmGoodBuilding();
}

float CBuilding::GetDamageModificationPerTurn() const {
    return GetLogicPropertiesOrDefaults().GetDamageModificationAmountPerTurnBuilding();
}

// A stop by hand or a pending knock-down is enough; otherwise the building counts as stopped while
// its worker has at least 1 ms of mourning left.
bool CBuilding::IsBuildingStopped() const {
    if (IsStopped || WaitingForKnockDown) return true;
    const CBuildingInhabitantAspect* aspect = GetInhabitantAspect();
    return aspect != nullptr && aspect->WorkerMourningDurationMS >= 1;
}

// Without the stock-out behaviour the sum of the goods is held against one common capacity. With
// it, each good has its own capacity and a single good at its limit is enough: 4 of 4 of one good
// makes the stock full even if another stands at 0 of 4. A building with no out stock is not full.
bool CBuilding::IsStockFull() const {
    const IGoodStockQueries* stock = GetOutStockQueries(*this);
    if (stock == nullptr) return false;
    if (GetBehaviorByClass(kStockOutBehaviorClassId) == nullptr) {
        // Goods put in beyond the capacity leave it full too.
        return stock->GetTotalAmount() >= stock->GetGoodsCapacity();
    }
    for (uint32_t i = 0; i < stock->GetEntryCount(); ++i) {
        const uint32_t good = stock->GetGoodTypeByIndex(i);
        if (stock->GetAmount(good) >= stock->GetCapacity(good)) return true;
    }
    return false;
}

void CBuilding::GetUpgradeCosts(CGoodAmounts& costs, int32_t /*level*/) const { costs = CGoodAmounts(); }

// The caller owns the result and must hand it back to FreeStateSnapshot, which deletes it as the
// derived type.
SEntityStateSnapshot* CBuilding::SaveStateSnapshot() const {
    return new SBuildingStateSnapshot{{Health, HeightOffset}, RealFireSize, FireSize, EverBeenFullyConstructed};
}

// The cast is unchecked, so the snapshot must come from SaveStateSnapshot of a building. The base
// part goes through CEntity first, and null leaves the building as it is.
void CBuilding::RestoreStateSnapshot(const SEntityStateSnapshot* snapshot) {
    if (snapshot == nullptr) return;
    CEntity::RestoreStateSnapshot(snapshot);
    const auto* own = static_cast<const SBuildingStateSnapshot*>(snapshot);
    RealFireSize = own->RealFireSize;
    FireSize = own->FireSize;
    EverBeenFullyConstructed = own->EverBeenFullyConstructed;
}

void CBuilding::FreeStateSnapshot(SEntityStateSnapshot* snapshot) const {
    delete static_cast<SBuildingStateSnapshot*>(snapshot);
}

bool CBuilding::IsAlarmActive(int32_t kind) const {
    if (kind == kAlarmFire) return FireAlarmActive;
    if (kind == kAlarmRepair) return RepairAlarmActive;
    return false;
}

// Returns a reference, so the fallback is a static object that outlives the call.
const CGoodAmount& CBuilding::GetProducedGood() const {
    static const CGoodAmount s_None;
    const CBuildingProps* props = GetBuildingProps();
    return props != nullptr ? props->ProducedGood : s_None;
}

// The inputs belong to the good and not to the building: the produced good is looked up first,
// then its entry in the goods table. Good type 0 is not looked up and gives the shared empty list.
const std::vector<SRequiredResource>& CBuilding::GetRequiredResources() const {
    static const std::vector<SRequiredResource> s_None;
    const CGoodsProps* goods = GetLogicPointers().GoodsProps;
    const uint32_t good = GetProducedGood().GoodType;
    return goods != nullptr && good != 0 ? goods->GetGoodProps(good).RequiredResources : s_None;
}

bool CBuilding::IsBuildingType(uint32_t entityType) { return GetBuildingPropsByType(entityType) != nullptr; }

C2DVector CBuilding::GetApproachPosOfType(uint32_t entityType) {
    const CBuildingProps* props = GetBuildingPropsByType(entityType);
    return props != nullptr ? props->ApproachPos : C2DVector();
}

C2DVector CBuilding::GetDoorPosOfType(uint32_t entityType) {
    const CBuildingProps* props = GetBuildingPropsByType(entityType);
    return props != nullptr ? props->DoorPos : C2DVector();
}

}  // namespace EGL
