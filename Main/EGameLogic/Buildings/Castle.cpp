/*
 * Runs the castle's level-dependent health and storage, its soldier count and its recurring tax
 * collections. ExecuteTurn drives the collections: it closes one once no collector is attached any
 * more, then starts the next when it is due. In between, AddCollectedTax adds to the running
 * totals that the closing step reports to the scripts. TaxCollectionActive and the attached
 * collectors together tell whether a collection is under way. Gold goes into the out-stock through
 * StoreGold, whether it is tax or other income.
 */
#include "EGameLogic/Buildings/Castle.h"

#include <algorithm>
#include <cmath>

#include "EGameLogic/Buildings/BuildingOutStock.h"
#include "EGameLogic/Buildings/BuildingSupport.h"
#include "EGameLogic/Buildings/UpgradableBuildingProps.h"
#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Entities/EntityAccessors.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/Settlers/Settler.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"
#include "TwLib/Core/Downcast.h"

namespace EGL {

using namespace BuildingSupport;

TW_REGISTER_CLASS(EGL::CCastle, CCastle::kClassId);

CCastle* CastToCastle(CEntity* entity) { return dynamic_cast<CCastle*>(entity); }

ITaxCollector* GetTaxCollectorBehavior(const CEntity& entity) {
    return dynamic_cast<ITaxCollector*>(entity.GetBehaviorByClass(ITaxCollector::kBehaviorClassId));
}

void CCastle::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // The table is built on the first call and shared by all castles. The base class entry stands
    // first, so the upgradable building's data precedes the castle's own fields.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        constexpr uint32_t o = Tw::SerializationFlagOptional;
        using C = CCastle;
        Tw::InitMemberDescBaseClass<C, CSpecialUpgradableBuilding>(b.Next(), nullptr, 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, LastTurnStartedTaxCollection),
                                "LastTurnStartedTaxCollection", o);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(C, TaxesCollectedDuringLastCollection),
                                 "TaxesCollectedDuringLastCollection", o);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(C, AdditionalsTaxesByAbility), "AdditionalsTaxesByAbility",
                                 o);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(C, TaxCollectionActive), "TaxCollectionActive", o);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(C, SoldierCount), "SoldierCount", o);
    });
    table.Serialize(serializer, this);
}

const CCastleProps* CCastle::GetCastleProps() const { return Tw::Downcast<const CCastleProps>(GetTypeProps()); }

void CCastle::InitEntityFromProperties() {
    CSpecialUpgradableBuilding::InitEntityFromProperties();
    // The base class must have initialized the entity before its props are checked;
    // InitEntityAfterLoad keeps the same order for loaded castles.
    KeepIfPropsAre<CCastleProps>();
}

void CCastle::InitEntityAfterLoad() {
    CSpecialUpgradableBuilding::InitEntityAfterLoad();
    KeepIfPropsAre<CCastleProps>();
}

// Levels count from 0, so the fallback for level 2 is three times the level health. The 64-bit
// result keeps the product from overflowing; GetMaxHealth clamps it before narrowing.
int64_t CCastle::LevelHitpoints(int32_t level) const {
    const CCastleProps* props = GetCastleProps();
    // A type without hit points per level keeps the upgradable building's.
    if (props == nullptr || props->MaxHitpoints.empty()) return (static_cast<int64_t>(level) + 1) * GetLevelHealth();
    return props->GetMaxHitpoints(level);
}

int32_t CCastle::GetMaxHealth() const {
    return static_cast<int32_t>(std::clamp<int64_t>(LevelHitpoints(NumberOfUpgrades), 0, INT32_MAX));
}

// ---- soldiers -------------------------------------------------------------------------------

uint32_t CCastle::AddSoldiers(uint32_t n) {
    SoldierCount += n;
    return SoldierCount;
}

uint32_t CCastle::RemoveSoldiers(uint32_t n) {
    // Compares before subtracting because the count is unsigned: taking 5 from 3 gives 0 instead
    // of wrapping to a huge number.
    SoldierCount = n >= SoldierCount ? 0 : SoldierCount - n;
    return SoldierCount;
}

uint32_t CCastle::GetSoldierLimit() const {
    const CCastleProps* props = GetCastleProps();
    // During an upgrade NumberOfUpgrades already names the level being built. A castle on its way
    // to level 2 therefore still has the soldier limit of level 1.
    const int32_t level = IsBeingUpgraded() ? NumberOfUpgrades - 1 : NumberOfUpgrades;
    return props != nullptr ? props->GetSoldierLimitForLevel(level) : 0;
}

// ---- way points ---------------------------------------------------------------------------------

C2DVector CCastle::WayPointOf(const std::vector<C2DVector>* list, uint32_t index) const {
    if (list == nullptr || index >= list->size()) return Position;
    return ToWorld((*list)[index]);
}

// Null stands for missing props or an unknown list. WayPointOf turns it into the castle's position
// and GetNumberOfTreasuryWayPoints into 0, so neither needs a check of its own. The pointer leads
// into the props and is not a copy.
const std::vector<C2DVector>* CCastle::GetWayPoints(int32_t list) const {
    const CCastleProps* props = GetCastleProps();
    if (props == nullptr) return nullptr;
    switch (list) {
        case Depot: return &props->DepotWayPoints;
        case Treasury: return &props->TreasuryWayPoints;
        case Keep: return &props->KeepWayPoints;
        default: return nullptr;
    }
}

C2DVector CCastle::GetDepotWayPoint(uint32_t index) const { return WayPointOf(GetWayPoints(Depot), index); }
C2DVector CCastle::GetTreasuryWayPoint(uint32_t index) const { return WayPointOf(GetWayPoints(Treasury), index); }
C2DVector CCastle::GetKeepWayPoint(uint32_t index) const { return WayPointOf(GetWayPoints(Keep), index); }

uint32_t CCastle::GetNumberOfTreasuryWayPoints() const {
    const std::vector<C2DVector>* list = GetWayPoints(Treasury);
    return list != nullptr ? static_cast<uint32_t>(list->size()) : 0;
}

// ---- stock and treasury --------------------------------------------------------------------------

void CCastle::ApplyOutStockCapacity() {
    const CCastleProps* props = GetCastleProps();
    IBuildingOutStock* stock = GetBuildingOutStock(*this);
    if (props == nullptr || stock == nullptr) return;
    stock->SetDepotCapacity(props->GetDepotCapacity(NumberOfUpgrades));
    stock->SetTreasuryCapacity(props->GetTreasuryCapacity(NumberOfUpgrades));
}

bool CCastle::IsTreasuryFull() const {
    const IBuildingOutStock* stock = GetBuildingOutStock(*this);
    const CCastleProps* props = GetCastleProps();
    // A castle without an out-stock counts as full, since it has no place for gold.
    if (stock == nullptr) return true;
    return stock->GetAvailable(GoldGoodType()) == (props != nullptr ? props->GetTreasuryCapacity(NumberOfUpgrades) : 0);
}

void CCastle::StoreGold(uint32_t amount) {
    const uint32_t gold = GoldGoodType();
    IBuildingOutStock* stock = GetBuildingOutStock(*this);
    if (stock == nullptr) return;
    // Asked before storing, because Store changes what still fits. The answer decides both the
    // feedback and the overflow mark, and Store is called either way.
    const bool fits = stock->CanStore(gold, amount);
    if (!fits) CallScript("GameCallback_Feedback_TreasuryLimitReached", 2, PlayerID, static_cast<int32_t>(GetID()), 0, true);
    stock->Store(gold, amount, !fits);
}

void CCastle::AddToTreasury(uint32_t amount) {
    // The monthly log gets the amount handed in, whether or not it fitted into the treasury.
    StoreGold(amount);
    if (CPlayerStatus* status = GetPlayerStatus()) status->AddIncomeToMonthlyLog(amount);
}

void CCastle::AddCollectedTax(uint32_t amount) {
    const float k = KnightParameter(PlayerID, CPlayerAbility::KnightParameterTax);
    uint32_t collected = amount;
    // A parameter of 0, as without a primary knight, leaves the amount unchanged. With 1.2, a tax
    // of 50 becomes 60 and the ability's share grows by 10. The product is clamped as a double
    // because converting a value outside the range of uint32_t is undefined.
    if (k > 0.0f) {
        collected = static_cast<uint32_t>(std::clamp(std::floor(static_cast<double>(k) * amount), 0.0, 4294967295.0));
    }
    StoreGold(collected);
    if (CPlayerStatus* status = GetPlayerStatus()) status->AddIncomeToMonthlyLog(collected);
    TaxesCollectedDuringLastCollection += collected;
    // A parameter below 1 takes away: the share of the ability wraps as the
    // stored field does.
    AdditionalsTaxesByAbility += collected - amount;
}

// ---- the turn and tax collections ---------------------------------------------------------------------

void CCastle::AdvanceUpgrade(float delta) {
    // The health gained is the part of the difference between the two levels that matches the
    // progress made. From 1000 to 1500 hit points, a delta of 0.1 adds 50. Only the gain is added
    // to the current health, so earlier damage stays during the work.
    const double step = static_cast<double>(LevelHitpoints(NumberOfUpgrades) - LevelHitpoints(NumberOfUpgrades - 1));
    const double health = std::floor(step * delta + Health);
    SetHealth(static_cast<int32_t>(std::clamp(health, 0.0, static_cast<double>(GetMaxHealth()))));
    UpgradeProgress += delta;
    ConstructionProgress = UpgradeProgress;
    if (UpgradeProgress < 1.0f) return;
    UpgradeProgress = 1.0f;
    ConstructionProgress = 1.0f;
    OnUpgradeFinished();
    ApplyOutStockCapacity();
    // Flooring on each step loses fractions, so the finished castle is set to the full health of
    // its new level. This also makes good any damage left.
    SetHealth(GetMaxHealth());
    const int32_t id = static_cast<int32_t>(GetID());
    // The scripts are called last, so they find level, storage and health in their final state.
    CallScript("GameCallback_OnBuildingUpgradeFinished", 3, PlayerID, id, NumberOfUpgrades, false);
    CallScript("GameCallback_OnBuildingUpgradeFinished", 3, PlayerID, id, NumberOfUpgrades, true);
}

void CCastle::ExecuteTurn() {
    CSpecialUpgradableBuilding::ExecuteTurn();
    // The base class's turn may take the castle out of the world; nothing below may run then.
    if (!IsRegistered()) return;
    // The end is tested before the start, so a new collection lasts at least until the next turn.
    // One that sent nobody out is closed here too and reported with taxes of 0.
    if (TaxCollectionActive && CountAttached(ATTACHMENT_WORKING_TAX_COLLECTORS) == 0) {
        TaxCollectionActive = false;
        if (CPlayerStatus* status = GetPlayerStatus()) status->ResumeTaxEstimation();
        const int32_t taxes = static_cast<int32_t>(TaxesCollectedDuringLastCollection);
        // The cast turns a wrapped share back into a negative number: a tax of 50 lowered to 25 is
        // stored as 4294967271 and reported as -25.
        const int32_t byAbility = static_cast<int32_t>(AdditionalsTaxesByAbility);
        CallScript("GameCallback_TaxCollectionFinished", 3, PlayerID, taxes, byAbility, false);
        CallScript("GameCallback_Feedback_TaxCollectionFinished", 3, PlayerID, taxes, byAbility, true);
    }
    // Must follow the report above, because starting a collection sets both totals back to 0.
    if (CanStartTaxCollection()) StartTaxCollection();
}

int32_t CCastle::GetIdleUntil(int32_t turn) const {
    if (TaxCollectionActive) return turn + 1;
    const int32_t until = CSpecialUpgradableBuilding::GetIdleUntil(turn);
    const CLogicProperties& rules = GetLogicPropertiesOrDefaults();
    if (rules.GetTaxCollectorType() == 0) return until;
    // Must match the due turn in CanStartTaxCollection, or the castle could sleep past it. With a
    // last start at turn 100 and a frequency of 50, turn 120 allows idling until 150 at the
    // latest. An overdue collection gives the next turn.
    const int64_t due = static_cast<int64_t>(LastTurnStartedTaxCollection) + rules.GetTaxCollectionFrequency();
    return due <= static_cast<int64_t>(turn) + 1 ? turn + 1 : static_cast<int32_t>(std::min<int64_t>(until, due));
}

bool CCastle::CanStartTaxCollection() const {
    if (TaxCollectionActive) return false;
    const CLogicProperties& rules = GetLogicPropertiesOrDefaults();
    if (rules.GetTaxCollectorType() == 0) return false;
    const int64_t due = static_cast<int64_t>(LastTurnStartedTaxCollection) + rules.GetTaxCollectionFrequency();
    if (static_cast<int64_t>(GetCurrentTurnOfLogic()) < due) return false;
    // Collectors still attached hold back a new collection even when the flag is already down.
    return CountAttached(ATTACHMENT_WORKING_TAX_COLLECTORS) == 0;
}

void CCastle::StartTaxCollection() {
    if (!CanStartTaxCollection()) return;
    CPlayerStatus* status = GetPlayerStatus();
    // Paired with ResumeTaxEstimation in ExecuteTurn, which runs when the collection closes.
    if (status != nullptr) status->SuspendTaxEstimation();
    TaxCollectionActive = true;
    // While the flag is set GetIdleUntil allows no idling beyond the next turn, so an idle time
    // settled earlier must not stand.
    WakeUp();
    TaxesCollectedDuringLastCollection = 0;
    AdditionalsTaxesByAbility = 0;
    const uint32_t turn = GetCurrentTurnOfLogic();
    // The interval runs from the start of a collection, not from its end. It is set before the
    // early returns below, so a collection with nothing to tax also waits the full interval.
    LastTurnStartedTaxCollection = static_cast<int32_t>(turn);
    if (status == nullptr) return;
    const uint32_t buildings = status->BuildingsToTax;
    const uint32_t taxLevel = status->GetTaxLevel();
    if (buildings == 0 || status->GetEstimatedTax(taxLevel) == 0) return;
    const CLogicProperties& rules = GetLogicPropertiesOrDefaults();
    // At least 1, as it is the divisor below. The division rounds up: 25 buildings at 10 per
    // collector need 3 collectors, unless the rules' maximum is lower.
    const uint32_t perCollector = std::max(1u, rules.GetNumberOfBuildingsPerTaxCollector());
    const uint32_t collectors =
        std::min((buildings + perCollector - 1) / perCollector, rules.GetMaxNumberOfTaxCollectorsPerTaxCollection());
    const CCastleProps* props = GetCastleProps();
    const C2DVector spawn = GetTreasuryWayPoint(props != nullptr ? props->TreasuryWaypointForTaxCollectorSpawn : 0);
    for (uint32_t i = 0; i < collectors; ++i) {
        CSettler* collector = CreateSettlerInside(rules.GetTaxCollectorType(), PlayerID, spawn, Orientation, *this);
        ITaxCollector* behavior = collector != nullptr ? GetTaxCollectorBehavior(*collector) : nullptr;
        if (collector == nullptr) continue;
        // A settler without the behavior could not collect anything, so it is deleted before it is
        // attached and counted.
        if (behavior == nullptr) {
            collector->Delete(false);
            continue;
        }
        // ExecuteTurn counts this attachment to see whether the collection still runs; without it
        // the collection would be reported as finished on the next turn.
        collector->AttachEntity(ATTACHMENT_WORKING_TAX_COLLECTORS, GetID(), 0, kEventTaxCollectorGone);
        // The index is that of the attempt, so a collector that could not be made leaves a gap in
        // the numbering.
        behavior->StartCollection(static_cast<int32_t>(turn), taxLevel, i, perCollector);
    }
}

}  // namespace EGL
