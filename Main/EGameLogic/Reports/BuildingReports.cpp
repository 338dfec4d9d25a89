/*
 * Fills the report objects that describe a building, copying values out of the live entity into
 * plain fields. Fill first settles which building is meant, then lets the base report run on it
 * and adds stock, alarms, inhabitants and icons. The gate, marketplace, cathedral and castle
 * reports run that same Fill first and then use the Building it set. An entity that is no building
 * falls back to the base report, and the later methods recognise this by a null Building.
 */
#include "EGameLogic/Reports/BuildingReports.h"

#include <algorithm>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/BuildingProps.h"
#include "EGameLogic/Buildings/Castle.h"
#include "EGameLogic/Buildings/Cathedral.h"
#include "EGameLogic/Buildings/ConstructionSite.h"
#include "EGameLogic/Buildings/InhabitantAspect.h"
#include "EGameLogic/Buildings/Marketplace.h"
#include "EGameLogic/Buildings/StoreHouse.h"
#include "EGameLogic/Entities/EntityAccessors.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "EGameLogic/Seasons/SeasonsHandler.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/Civil/StockBehavior.h"
#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Predicates/EntityConditions.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/Services/GUIInterfaceSupport.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/Walls/WallGate.h"
#include "EGameLogic/Walls/WallTurret.h"
#include "TwLib/IDManager/IDManager.h"

namespace EGL {

namespace {

constexpr uint32_t kReportQueryMerchantValue = 0x1300C;
constexpr const char* kReportWaterGoodName = "G_Water";
constexpr int32_t kReportFireAlarm = 1;
constexpr int32_t kReportRepairAlarm = 2;

// The building a report describes: a construction site's building under
// construction, else the entity as a building (null for other entities).
CBuilding* ReportedBuilding(CEntity* entity) {
    // A site without a building falls through to the cast below, so the site itself may be tried
    // as a building.
    if (CConstructionSite* site = DynamicCastToConstructionSite(entity)) {
        if (CBuilding* building = site->GetSiteBuilding()) return building;
    }
    return CEntity::CastEntityToBuilding(entity);
}

// A farm animal stands in the building (a pasture) while its stock has no
// water available.
bool PastureLacksWater(CBuilding& building) {
    // The attachment is looked for in both directions; without an animal in either the answer is
    // false, however little water there is.
    if (building.ObservedEntities.Count(ATTACHMENT_FARMANIMAL_ENTERED_PASTURE) == 0 &&
        building.ObserverEntities.Count(ATTACHMENT_FARMANIMAL_ENTERED_PASTURE) == 0) {
        return false;
    }
    const Tw::CIDManager* goods = Tw::GetIDManagerByKey(kGoodsIDManagerKey);
    const uint32_t water = goods != nullptr ? goods->GetIDByName(kReportWaterGoodName) : 0;
    // The in-stock is preferred, and the out-stock serves only when there is none.
    const CStockBehavior* stock = GetInStockBehavior(building);
    if (stock == nullptr) stock = GetOutStockBehavior(building);
    // An unknown good or a missing stock counts as no water.
    return water == 0 || stock == nullptr || stock->GetAvailableAmount(water) == 0;
}

// These are compared with the inhabitants' idle reason to decide which extra details are gathered.
constexpr int32_t kReportStateOutOfSeason = 2;
constexpr int32_t kReportStateNoRoom = 4;

uint32_t CurrentSeason() {
    const CGameLogic* logic = GetGameLogic();
    const CSeasonsHandler* seasons = logic != nullptr ? logic->GetSeasonsHandler() : nullptr;
    // 0 also stands for "no game logic or no seasons handler".
    return seasons != nullptr ? seasons->GetSeasonOfMonth(seasons->GetMonth(false)) : 0;
}

// Whether the entity's out-stock holds an entry of a good its player locked.
bool StocksGoodLockedByOwner(CEntity* entity) {
    const CStockBehavior* stock = entity != nullptr ? GetOutStockBehavior(*entity) : nullptr;
    const CPlayerStatus* status = entity != nullptr ? GUISupport::Status(entity->PlayerID) : nullptr;
    if (stock == nullptr || status == nullptr) return false;
    for (uint32_t i = 0; i < stock->GetEntryCount(); ++i) {
        // Having an entry is enough; the amount in it is not looked at.
        if (status->IsGoodLocked(stock->GetGoodTypeByIndex(i))) return true;
    }
    return false;
}

}  // namespace

void CEntityReportBuilding::Fill(CEntity* entity) {
    CBuilding* building = ReportedBuilding(entity);
    if (building == nullptr) {
        CEntityReport::Fill(entity);
        return;
    }
    // Set before the steps below because FillStoreHouseRoom and the derived reports read it.
    Building = building;
    // Goods are listed from the attached base entity where there is one, otherwise from the
    // building itself.
    CEntity* base = GUISupport::Lookup(building->GetAttachedEntityOfType(ATTACHMENT_BUILDING_BASE));
    GoodsEntity = base != nullptr ? base : building;
    // Given the building and not the original entity, so a construction site is reported as what
    // is being built on it.
    CEntityReport::Fill(building);

    if (CBehavior* merchant = building->GetBehaviorByClass(kBuildingMerchantBehaviorClassId)) {
        HasMerchant = true;
        MerchantValue = GUISupport::QueryInt(building, kReportQueryMerchantValue);
        // The behavior found by class need not offer this interface; HasMerchant then stays true
        // while the offer names are left untouched.
        if (const auto* offers = dynamic_cast<const IBuildingMerchantOffers*>(merchant)) {
            for (int32_t i = 0; i < IBuildingMerchantOffers::kOfferCount; ++i) MerchantOffers[i] = offers->GetOfferName(i);
        }
    }
    // Drops to 0 once the building is finished, whereas CompletionValue below goes to 1. At 40
    // percent built both hold the same progress.
    ConstructionProgress = building->IsFullyConstructed() ? 0.0f : building->GetConstructionProgress();
    IsWallTurret = dynamic_cast<CWallTurret*>(building) != nullptr;
    // A wall turret is never reported as stopped, and the building is not even asked.
    IsStopped = !IsWallTurret && building->IsBuildingStopped();
    IsBurning = building->GetFireSize() > 0.0f;
    FireAlarm = building->IsAlarmActive(kReportFireAlarm);
    RepairAlarm = building->IsAlarmActive(kReportRepairAlarm);
    // A full stock is reported only while somebody works there.
    StockFullWithWorkers = building->IsStockFull() && building->GetWorkerCount() > 0;
    CompletionValue = building->IsFullyConstructed() ? 1.0f : building->GetConstructionProgress();
    if (const CBuildingInhabitantAspect* aspect = building->GetInhabitantAspect()) {
        HasInhabitants = true;
        for (size_t i = 0; i < kReportedNeeds.size(); ++i) {
            NeedCritical[i] = aspect->IsNeedCritical(kReportedNeeds[i]);
            // Attention is tracked for just the first kAttentionNeedCount needs, so the index must
            // be checked before writing.
            if (i < kAttentionNeedCount) NeedAttention[i] = aspect->IsNeedAttention(kReportedNeeds[i]);
        }
        InhabitantState = aspect->IdleStatus.IdleReason;
        MissingGoodType = aspect->IdleStatus.MissingGoodType;
        // The season and the storehouse room are looked up only for the idle reason that needs
        // them.
        if (InhabitantState == kReportStateOutOfSeason) InhabitantSeason = CurrentSeason();
        if (InhabitantState == kReportStateNoRoom) FillStoreHouseRoom();
    }
    if (const ITheatrePerformance* theatre = GUISupport::FindBehaviorPart<const ITheatrePerformance>(building)) {
        HasTheatre = true;
        TheatreShareLeft = theatre->GetPerformanceShareLeft();
    }
    LacksWaterForAnimals = PastureLacksWater(*building);
    if (const CEntityProps* props = building->GetTypeProps()) {
        ResourceIcon = props->ResourceIcon;
        GoodIcon = props->GoodIcon;
        ResourceIconNonCritical = props->ResourceIconNonCritical;
    }
}

// Needs Building to be set. Without a storehouse both flags keep their values.
void CEntityReportBuilding::FillStoreHouseRoom() {
    CStoreHouse* store = GetPlayerStoreHouse(Building->PlayerID);
    if (store == nullptr) return;
    const uint32_t room = store->GetUnreservedDepotSpace(Building->GetProducedGood().GoodType);
    const CLogicProperties& rules = GetLogicPropertiesOrDefaults();
    // The two limits are tested independently, so room below the smaller of them sets both flags.
    StoreHouseFull = room < rules.GetStorehouseFullWarningLimit();
    StoreHouseAlmostFull = room < rules.GetStorehouseAlmostFullWarningLimit();
}

float CEntityReportBuilding::GetHealthFraction() const {
    if (Building == nullptr) return CEntityReport::GetHealthFraction();
    // Health is read from the live entity at each call; the stored Building serves only to tell
    // that this is a building's report. Once the entity no longer resolves to a building the
    // result is 0.
    const CBuilding* building = CEntity::CastEntityToBuilding(LiveEntity());
    if (building == nullptr) return 0.0f;
    const int32_t maximum = building->GetMaxHealth();
    // Guards the division below.
    if (maximum <= 0) return 0.0f;
    // Capped at full health: 150 of 200 gives 0.75, and 250 of 200 gives 1.
    return std::min(1.0f, static_cast<float>(building->Health) / static_cast<float>(maximum));
}

void CEntityReportBuilding::FillGoods() {
    if (Building == nullptr) {
        CEntityReport::FillGoods();
        return;
    }
    // Rows and the locked-good check both use GoodsEntity, so they describe the same stock.
    AddOutStockRows(GoodsEntity, !ListsGold());
    StocksLockedGood = StocksGoodLockedByOwner(GoodsEntity);
}

void CEntityReportWallGate::Fill(CEntity* entity) {
    CEntityReportBuilding::Fill(entity);
    // The cast of a null Building is null too, so for anything but a gate the gate fields are left
    // as they were.
    if (const auto* gate = dynamic_cast<const CWallGate*>(Building)) {
        GateState = gate->GetGateState();
        IsGuarded = GateState == CWallGate::GateGuarded;
    }
}

void CEntityReportMarketplace::Fill(CEntity* entity) {
    CEntityReportBuilding::Fill(entity);
    const CMarketplace* marketplace = CastEntityToMarketplace(Building);
    if (marketplace == nullptr) return;
    FestivalActive = marketplace->IsFestivalActive();
    // The elapsed time and duration are filled only during a festival, so a reader has to check
    // FestivalActive first.
    if (FestivalActive) {
        FestivalSecondsElapsed = marketplace->GetFestivalSecondsElapsed();
        FestivalDuration = marketplace->GetFestivalDuration();
    }
}

void CEntityReportCathedral::Fill(CEntity* entity) {
    CEntityReportBuilding::Fill(entity);
    const CCathedral* cathedral = CastToCathedral(Building);
    if (cathedral == nullptr) return;
    SermonSettlerLimit = cathedral->GetSermonSettlerLimit();
    SettlersInSermon = cathedral->SettlersInSermon;
    LastSermonMonth = cathedral->LastSermonMonth;
    SermonActive = cathedral->SermonActive;
    // Outside a sermon the priest fields stay unfilled; the limit, settler count and last month
    // above are set either way.
    if (!SermonActive) return;
    // When several workers are attached, the last one in the list is taken as the priest.
    const int32_t priestId = Building->ObserverEntities.GetLast(ATTACHMENT_WORKER_WORKPLACE);
    CEntity* priest = GUISupport::Lookup(static_cast<uint32_t>(priestId));
    PriestFirstValue = GUISupport::QueryInt(priest, kQueryPriestFirst);
    PriestSecondValue = GUISupport::QueryInt(priest, kQueryPriestSecond);
    // Second minus first, so it is negative when the first value is the larger: 30 and 20 give
    // -10.
    PriestValueDifference = PriestSecondValue - PriestFirstValue;
}

void CEntityReportCastle::Fill(CEntity* entity) {
    CEntityReportBuilding::Fill(entity);
    const CCastle* castle = CastToCastle(Building);
    if (castle == nullptr) return;
    TreasuryFull = castle->IsTreasuryFull();
    // The knight fields need the status of the castle's player; without one only the treasury flag
    // is set.
    if (const CPlayerStatus* status = GUISupport::Status(castle->PlayerID)) {
        PrimaryKnightID = static_cast<uint32_t>(status->FindPrimaryKnight());
        PrimaryKnightValue = GUISupport::QueryInt(GUISupport::Lookup(PrimaryKnightID), kQueryKnightTimeLeft);
    }
}

}  // namespace EGL
