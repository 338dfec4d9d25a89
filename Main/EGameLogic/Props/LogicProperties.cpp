#include "EGameLogic/Props/LogicProperties.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

#include "EGameLogic/StaticIDs/StaticID.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/FileSystem/PathUtils.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"
#include "TwLib/Serialization/SerializerFactory.h"

namespace EGL {

const char* const CLogicProperties::kFileName = "Config\\Logic.xml";
const char* const CLogicProperties::kUpgradeExtensionName = "Config\\BuildingUpgradeCategoriesEx1.xml";

namespace {

constexpr uint32_t kOptional = Tw::SerializationFlagOptional;

// The entity type used when the file names no tax collector.
CStaticEntityTypeID s_TaxCollectorType("U_TaxCollector");

// Float to integer truncation that stays defined for any value from a file:
// out-of-range values saturate, NaN gives 0.
int32_t TruncateToInt32(float value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483648.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(value);
}

Tw::CIDManager* FindIDManager(uint32_t key) { return Tw::GetIDManagerByIndex(Tw::FindIDManagerIndex(key)); }

Tw::CIDManager* RequireIDManager(uint32_t key, const char* collection) {
    Tw::CIDManager* manager = FindIDManager(key);
    if (manager == nullptr) {
        Tw::ThrowFormattedError("ID manager 0x%08x of the logic properties' list \"%s\" is not registered!", key,
                                collection);
    }
    return manager;
}

// A list of records: the optional collection of item blocks (version 1),
// each read into a fresh record.
template <class T>
void SerializeRecordList(Tw::ISerializer* serializer, std::vector<T>& list, const char* collection, const char* item) {
    if (serializer->IsReading()) {
        list.clear();
        const uint32_t count = serializer->BeginOfCollection(collection, 0, kOptional);
        for (uint32_t i = 0; i < count; ++i) {
            T record;
            const uint32_t version = serializer->BeginOfBlock(item, 1, 1, 0);
            record.Serialize(serializer, version);
            serializer->EndOfBlock();
            list.push_back(record);
        }
    } else {
        serializer->BeginOfCollection(collection, static_cast<uint32_t>(list.size()), kOptional);
        for (T& record : list) {
            const uint32_t version = serializer->BeginOfBlock(item, 1, 1, 0);
            record.Serialize(serializer, version);
            serializer->EndOfBlock();
        }
    }
    serializer->EndOfCollection();
}

// A list of plain values; serialize(value) reads or writes one item.
template <class T, class F>
void SerializeValueList(Tw::ISerializer* serializer, std::vector<T>& list, const char* collection, F serialize) {
    if (serializer->IsReading()) {
        list.clear();
        const uint32_t count = serializer->BeginOfCollection(collection, 0, kOptional);
        for (uint32_t i = 0; i < count; ++i) {
            T value{};
            serialize(value);
            list.push_back(value);
        }
    } else {
        serializer->BeginOfCollection(collection, static_cast<uint32_t>(list.size()), kOptional);
        for (T& value : list) serialize(value);
    }
    serializer->EndOfCollection();
}

void SerializeIDList(Tw::ISerializer* serializer, std::vector<uint32_t>& list, const char* collection, const char* item,
                     uint32_t key) {
    Tw::CIDManager* manager = FindIDManager(key);
    SerializeValueList(serializer, list, collection, [&](uint32_t& id) {
        if (manager == nullptr) manager = RequireIDManager(key, collection);
        serializer->SerializeID(id, manager, item, 0);
    });
}

void SerializeUInt32List(Tw::ISerializer* serializer, std::vector<uint32_t>& list, const char* collection,
                         const char* item) {
    SerializeValueList(serializer, list, collection,
                       [&](uint32_t& value) { serializer->SerializeUInt32(value, item, 0); });
}

void SerializeFloatList(Tw::ISerializer* serializer, std::vector<float>& list, const char* collection,
                        const char* item) {
    SerializeValueList(serializer, list, collection, [&](float& value) { serializer->SerializeFloat(value, item, 0); });
}

}  // namespace

// ---------------------------------------------------------------------------
// Records

void CLogicProperties::SBuildingUpgradeCategory::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(SBuildingUpgradeCategory, m_FirstBuilding),
                                   kEntityTypesKey, "FirstBuilding", kOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(SBuildingUpgradeCategory, m_Category),
                                   kUpgradeCategoriesKey, "Category", kOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(SBuildingUpgradeCategory, m_NumScholars), "NumScholars",
                                kOptional);
    });
    table.Serialize(serializer, this);
}

void CLogicProperties::SSettlerUpgradeCategory::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(SSettlerUpgradeCategory, m_FirstSettler),
                                   kEntityCategoriesKey, "FirstSettler", kOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(SSettlerUpgradeCategory, m_Category),
                                   kUpgradeCategoriesKey, "Category", kOptional);
    });
    table.Serialize(serializer, this);
}

void CLogicProperties::STradeResource::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(STradeResource, m_BasePrice), "BasePrice", kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(STradeResource, m_MinPrice), "MinPrice", kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(STradeResource, m_MaxPrice), "MaxPrice", kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(STradeResource, m_Inflation), "Inflation", kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(STradeResource, m_Deflation), "Deflation", kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(STradeResource, m_WorkAmount), "WorkAmount", kOptional);
        // The key of the lookups by good type.
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(STradeResource, m_GoodType), kGoodsIDManagerKey,
                                   "GoodType", kOptional);
    });
    table.Serialize(serializer, this);
}

void CLogicProperties::SLuxuryGood::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(SLuxuryGood, m_GoodType), kGoodsIDManagerKey, "GoodType",
                                   0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(SLuxuryGood, m_SpouseOnly), "SpouseOnly", kOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(SLuxuryGood, m_DurationInSeconds), "DurationInSeconds", 0);
    });
    table.Serialize(serializer, this);
}

void CLogicProperties::STaxLevel::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(STaxLevel, m_Factor), "Factor", kOptional);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(STaxLevel, m_Amount), "Amount", kOptional);
    });
    table.Serialize(serializer, this);
}

// ---------------------------------------------------------------------------
// Member table

Tw::CMemberTable& CLogicProperties::GetMemberTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_CompensationOnBuildingSale),
                                "CompensationOnBuildingSale", kOptional);
        Tw::InitMemberDescFloat(b.Next(),
                                TW_MEMBER_OFFSET(CLogicProperties, m_BuildingUnderConstructionExplorationFactor),
                                "BuildingUnderConstructionExplorationFactor", kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_BuildingPlacementSnapDistance),
                                "BuildingPlacementSnapDistance", kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_WallTurretPlacementSnapDistance),
                                "WallTurretPlacementSnapDistance", kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_BuildingPlacementRoadSnapDistance),
                                "BuildingPlacementRoadSnapDistance", kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_RoadPlacementSnapDistance),
                                "RoadPlacementSnapDistance", kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_WeatherExplorationBuildingRainFactor),
                                "WeatherExplorationBuildingRainFactor", kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_WeatherExplorationSettlerRainFactor),
                                "WeatherExplorationSettlerRainFactor", kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_WeatherMoveSpeedRainFactor),
                                "WeatherMoveSpeedRainFactor", kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_WeatherExplorationBuildingSnowFactor),
                                "WeatherExplorationBuildingSnowFactor", kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_WeatherExplorationSettlerSnowFactor),
                                "WeatherExplorationSettlerSnowFactor", kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_WeatherMoveSpeedSnowFactor),
                                "WeatherMoveSpeedSnowFactor", kOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_WeatherMissChanceChangeRain),
                                "WeatherMissChanceChangeRain", kOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_WeatherMissChanceChangeSnow),
                                "WeatherMissChanceChangeSnow", kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_AttackMoveRange), "AttackMoveRange",
                                kOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_ResourceDoodadWarnAmount),
                                "ResourceDoodadWarnAmount", kOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_FeedbackHandlerUpdateFrequency),
                                "FeedbackHandlerUpdateFrequency", kOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_FeedbackHandlerTimeStaysInSystem),
                                "FeedbackHandlerTimeStaysInSystem", kOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_HeroResurrectionTime),
                                "HeroResurrectionTime", kOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_HeroResurrectionSlippage),
                                "HeroResurrectionSlippage", kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_HeroResurrectionRadius),
                                "HeroResurrectionRadius", kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_HeroResurrectionHealthFactor),
                                "HeroResurrectionHealthFactor", kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_HeroResurrectionActionPointFactor),
                                "HeroResurrectionActionPointFactor", kOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_HeroComatoseExploration),
                                "HeroComatoseExploration", kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_WorkerFlightDistance),
                                "WorkerFlightDistance", kOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_MaxExperiencePoints),
                                "MaxExperiencePoints", kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_EnergyRequiredForWeatherChange),
                                "EnergyRequiredForWeatherChange", kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_DefaultDurationOfWeatherChange),
                                "DefaultDurationOfWeatherChange", kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_EnergyDeductedFromOtherPlayers),
                                "EnergyDeductedFromOtherPlayers", kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_ConstructionSiteHealthFactor),
                                "ConstructionSiteHealthFactor", kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_GuardMaxDistanceBuilding),
                                "GuardMaxDistanceBuilding", kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_GuardMoveDistanceBuilding),
                                "GuardMoveDistanceBuilding", kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_GuardMoveDistanceBuildingSecond),
                                "GuardMoveDistanceBuilding", kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_GuardMoveDistanceOther),
                                "GuardMoveDistanceOther", kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_NPCInteractionDistance),
                                "NPCInteractionDistance", kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_ObjectInteractionDistance),
                                "ObjectInteractionDistance", kOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_WeatherTowerAnim),
                                   CLogicProperties::kAnimationsKey, "WeatherTowerAnim", kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_RoadMinimumLength), "RoadMinimumLength",
                                kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_RoadMetersPerRoadUnit),
                                "RoadMetersPerRoadUnit", kOptional);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_FireHealthDecreasePerSecond),
                                 "FireHealthDecreasePerSecond", kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_FireSpreadConstant),
                                "FireSpreadConstant", kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_FireAlarmRadius), "FireAlarmRadius",
                                kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_EffectOfPercipitationOnFireModifier),
                                "EffectOfPercipitationOnFireModifier", 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_FireProjectileDecreasePerSecond),
                                "FireProjectileDecreasePerSecond", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_SettlerHealingSeconds),
                                "SettlerHealingSeconds", kOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_SettlerHealingPoints),
                                "SettlerHealingPoints", kOptional);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_RepairHealthIncreasePerSecond),
                                 "RepairHealthIncreasePerSecond", kOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_MaxDeltaForCityTerrain),
                                "MaxDeltaForCityTerrain", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_MaxDeltaForOuterRimTerrain),
                                "MaxDeltaForOuterRimTerrain", 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_MinDegreesBetweenWallSegments),
                                "MinDegreesBetweenWallSegments", 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_IllSpeedModifier), "IllSpeedModifier",
                                0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_FireAlarmSpeedModifier),
                                "FireAlarmSpeedModifier", 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_SpeedFactorRoad), "SpeedFactorRoad", 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_HygieneLossWork), "HygieneLossWork", 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_HygieneLossIdle), "HygieneLossIdle", 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_NutritionLossWork), "NutritionLossWork",
                                0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_ClothingLossWork), "ClothingLossWork",
                                0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_NutritionLossIdle), "NutritionLossIdle",
                                0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_ClothingLossIdle), "ClothingLossIdle",
                                0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_EntertainmentLossWork),
                                "EntertainmentLossWork", 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_EntertainmentLossIdle),
                                "EntertainmentLossIdle", 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_MedicineLossWork), "MedicineLossWork",
                                0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_MedicineLossIdle), "MedicineLossIdle",
                                0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_NumberOfCityStatus),
                                 "NumberOfCityStatus", 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_FertileSoilYieldModifier),
                                "FertileSoilYieldModifier", 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_SemiFertileSoilYieldModifier),
                                "SemiFertileSoilYieldModifier", 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_FertileSoilGrowSpeedModifier),
                                "FertileSoilGrowSpeedModifier", kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_SemiFertileSoilGrowSpeedModifier),
                                "SemiFertileSoilGrowSpeedModifier", kOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_WorkerMourningDuration),
                                "WorkerMourningDuration", kOptional);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_CollectAmount), "CollectAmount",
                                 kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_ProviderSearchNumGoodsFactor),
                                "ProviderSearchNumGoodsFactor", kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_ProviderSearchDistanceFactor),
                                "ProviderSearchDistanceFactor", kOptional);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_WellWaterAmountWarning),
                                 "WellWaterAmountWarning", kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_FleeSpeedModifier), "FleeSpeedModifier",
                                kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_RepairAlarmRadius), "RepairAlarmRadius",
                                kOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_FireAlarmGood), kGoodsIDManagerKey,
                                   "FireAlarmGood", kOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_FireAlarmTL),
                                   CLogicProperties::kTaskListsKey, "FireAlarmTL", kOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_FireAlarmGoodProviderCategory),
                                   CLogicProperties::kEntityCategoriesKey, "FireAlarmGoodProviderCategory", kOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_RepairAlarmGood), kGoodsIDManagerKey,
                                   "RepairAlarmGood", kOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_RepairAlarmTL),
                                   CLogicProperties::kTaskListsKey, "RepairAlarmTL", kOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_RepairAlarmGoodProviderCategory),
                                   CLogicProperties::kEntityCategoriesKey, "RepairAlarmGoodProviderCategory",
                                   kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_WaterDepthBlockingThreshold),
                                "WaterDepthBlockingThreshold", kOptional);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_ConstructionSiteHealth),
                                 "ConstructionSiteHealth", kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_KnockDownTimeFactor),
                                "KnockDownTimeFactor", kOptional);
        Tw::InitMemberDescInt32(b.Next(),
                                TW_MEMBER_OFFSET(CLogicProperties, m_FireSizeModificationAmountPerFireAlarmGood),
                                "FireSizeModificationAmountPerFireAlarmGood", kOptional);
        Tw::InitMemberDescInt32(
            b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_DamageModificationAmountPerRepairAlarmGoodBuilding),
            "DamageModificationAmountPerRepairAlarmGoodBuilding", kOptional);
        Tw::InitMemberDescInt32(b.Next(),
                                TW_MEMBER_OFFSET(CLogicProperties, m_DamageModificationAmountPerRepairAlarmGoodWall),
                                "DamageModificationAmountPerRepairAlarmGoodWall", kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_DamageModificationAmountPerTurnBuilding),
                                "DamageModificationAmountPerTurnBuilding", kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_DamageModificationAmountPerTurnWall),
                                "DamageModificationAmountPerTurnWall", kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_WallMetersPerWallUnit),
                                "WallMetersPerWallUnit", kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_WealthGoodDecayPerSecond),
                                "WealthGoodDecayPerSecond", kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_TrailSpeedModifier),
                                "TrailSpeedModifier", kOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_MaxSmoothHeight), "MaxSmoothHeight",
                                kOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_SmoothBorder), "SmoothBorder", 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_BuildingHeightChoiceRange),
                                "BuildingHeightChoiceRange", 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_MarketHeightChoiceRange),
                                "MarketHeightChoiceRange", 0);
        Tw::InitMemberDescMemberObject<CGoodAmounts>(
            b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_RoadCostPerRoadUnit), "RoadCostPerRoadUnit", kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_FindBuildingDelta), "FindBuildingDelta",
                                0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_DisableReservationPriorities),
                               "DisableReservationPriorities", kOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_LogResourceReservations),
                               "LogResourceReservations", kOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_WealthGoodUsedForBuildingLights),
                                   kGoodsIDManagerKey, "WealthGoodUsedForBuildingLights", kOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_MaxSpecialUpgradeResourceCarried),
                                "MaxSpecialUpgradeResourceCarried", kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_SpecialUpgradeMaxRadius),
                                "SpecialUpgradeMaxRadius", 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_SecurityIncreasePerSecond),
                                "SecurityIncreasePerSecond", kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_TerritoryBonus), "TerritoryBonus",
                                kOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_ShallowWaterResourceType),
                                   CLogicProperties::kEntityTypesKey, "ShallowWaterResourceType", 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_FoWWasSeenFactor), "FoWWasSeenFactor",
                                kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_FoWVisibilityThreshold),
                                "FoWVisibilityThreshold", kOptional);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_MaxBuildingEarnings),
                                 "MaxBuildingEarnings", kOptional);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_DefaultTaxLevel), "DefaultTaxLevel",
                                 kOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_CarnivoreHealingSeconds),
                                "CarnivoreHealingSeconds", kOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_CarnivoreHealingPoints),
                                "CarnivoreHealingPoints", kOptional);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_TerritoryPriceLow), "TerritoryPriceLow",
                                 kOptional);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_TerritoryPriceNormal),
                                 "TerritoryPriceNormal", kOptional);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_TerritoryPriceHigh),
                                 "TerritoryPriceHigh", kOptional);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_TerritoryPriceExpensive),
                                 "TerritoryPriceExpensive", kOptional);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_TerritoryPriceVeryExpensive),
                                 "TerritoryPriceVeryExpensive", kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_MetaFormationDefaultRowDistance),
                                "MetaFormationDefaultRowDistance", kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_MetaFormationDefaultColDistance),
                                "MetaFormationDefaultColDistance", kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_MetaFormationCartRowDistance),
                                "MetaFormationCartRowDistance", kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_MetaFormationCartColDistance),
                                "MetaFormationCartColDistance", kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_MetaFormationEngineRowDistance),
                                "MetaFormationEngineRowDistance", kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_MetaFormationEngineColDistance),
                                "MetaFormationEngineColDistance", kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_InitialIllnessProbability),
                                "InitialIllnessProbability", kOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_InitialIllnessNumSettlers),
                                "InitialIllnessNumSettlers", kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_IllnessProbabilityBySettlersAmount),
                                "IllnessProbabilityBySettlersAmount", kOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_IllnessProbabilityBySettlersNumSettlers),
                                "IllnessProbabilityBySettlersNumSettlers", kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_IllnessProbabilityPerDirtyBuilding),
                                "IllnessProbabilityPerDirtyBuilding", kOptional);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_StorehouseFullWarningLimit),
                                 "StorehouseFullWarningLimit", kOptional);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_StorehouseAlmostFullWarningLimit),
                                 "StorehouseAlmostFullWarningLimit", kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_CityReputationAdjustPerSecond),
                                "CityReputationAdjustPerSecond", kOptional);
        Tw::InitMemberDescFloat(b.Next(),
                                TW_MEMBER_OFFSET(CLogicProperties, m_DistanceToMarketplaceToCountStrikingWorker),
                                "DistanceToMarketplaceToCountStrikingWorker", kOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_TaxCollectorType),
                                   CLogicProperties::kEntityTypesKey, "TaxCollectorType", kOptional);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_NumberOfBuildingsPerTaxCollector),
                                 "NumberOfBuildingsPerTaxCollector", kOptional);
        Tw::InitMemberDescUInt32(b.Next(),
                                 TW_MEMBER_OFFSET(CLogicProperties, m_MaxNumberOfTaxCollectorsPerTaxCollection),
                                 "MaxNumberOfTaxCollectorsPerTaxCollection", kOptional);
    });
    return table;
}

// ---------------------------------------------------------------------------
// Serialization

void CLogicProperties::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    const bool reading = serializer->IsReading();
    GetMemberTable().Serialize(serializer, this);
    if (reading) {
        // Both fields of this name stand for the one element; a reader that
        // maps members by name fills only the first.
        m_GuardMoveDistanceBuildingSecond = m_GuardMoveDistanceBuilding;
    }

    float fowSeconds = static_cast<float>(m_FoWTransitionDuration) / 10.0f;
    serializer->SerializeFloat(fowSeconds, "FoWTransitionDurationInSeconds", 0);
    if (reading) m_FoWTransitionDuration = TruncateToInt32(fowSeconds * 10.0f);

    SerializeLists(serializer);

    if (reading) {
        RepairAfterReading(serializer);
        ReadUpgradeExtension();
    }
}

void CLogicProperties::SerializeLists(Tw::ISerializer* serializer) {
    SerializeRecordList(serializer, m_BuildingUpgradeCategories, "BuildingUpgrades", "BuildingUpgrade");
    SerializeRecordList(serializer, m_SettlerUpgradeCategories, "SettlerUpgrades", "SettlerUpgrade");
    SerializeRecordList(serializer, m_TradeResources, "TradeResources", "TradeResource");
    SerializeRecordList(serializer, m_LuxuryGoods, "LuxuryGoods", "LuxuryGood");
    SerializeIDList(serializer, m_SpouseTypes, "SpouseTypes", "SpouseType", kEntityTypesKey);

    // City status costs: one goods list per block.
    if (serializer->IsReading()) {
        m_CityStatusCosts.clear();
        const uint32_t count = serializer->BeginOfCollection("CityStatusCosts", 0, kOptional);
        for (uint32_t i = 0; i < count; ++i) {
            CGoodAmounts costs;
            const uint32_t version = serializer->BeginOfBlock("CityStatusCost", 1, 1, 0);
            costs.Serialize(serializer, version);
            serializer->EndOfBlock();
            m_CityStatusCosts.push_back(std::move(costs));
        }
    } else {
        serializer->BeginOfCollection("CityStatusCosts", static_cast<uint32_t>(m_CityStatusCosts.size()), kOptional);
        for (CGoodAmounts& costs : m_CityStatusCosts) {
            const uint32_t version = serializer->BeginOfBlock("CityStatusCost", 1, 1, 0);
            costs.Serialize(serializer, version);
            serializer->EndOfBlock();
        }
    }
    serializer->EndOfCollection();

    SerializeUInt32List(serializer, m_SettlerLimits, "SettlerLimits", "SettlerLimit");
    SerializeIDList(serializer, m_WealthGoodTypes, "WealthGoodTypes", "GoodType", kGoodsIDManagerKey);
    SerializeIDList(serializer, m_NeedSatisfactionPriorities, "NeedSatisfactionPriorities", "Need", kNeedsKey);
    SerializeIDList(serializer, m_ResourceReservationPriorities, "ResourceReservationPriorities", "Category",
                    kEntityCategoriesKey);
    SerializeRecordList(serializer, m_TaxLevels, "TaxLevels", "TaxLevel");
    SerializeFloatList(serializer, m_BuildingProsperityFactors, "BuildingProsperityFactors", "Factor");
    SerializeUInt32List(serializer, m_KnightTitles, "KnightTitles", "PrestigePointsRequired");
    SerializeFloatList(serializer, m_CityReputationThresholds, "CityReputationThresholds", "Threshold");
    SerializeIDList(serializer, m_EntityTypesToPreload, "EntityTypesToPreload", "Entity", kEntityTypesKey);
}

void CLogicProperties::RepairAfterReading(Tw::ISerializer* serializer) {
    if (m_CityReputationThresholds.size() >= 2) {
        // Values that are not numbers go last, so the order stays a strict one.
        std::sort(m_CityReputationThresholds.begin(), m_CityReputationThresholds.end(), [](float a, float b) {
            if (std::isnan(a)) return false;
            if (std::isnan(b)) return true;
            return a < b;
        });
    }
    if (m_ConstructionSiteHealth == 0) m_ConstructionSiteHealth = 1;
    if (!(m_MinDegreesBetweenWallSegments >= 30.0f)) m_MinDegreesBetweenWallSegments = 30.0f;
    if (m_DefaultTaxLevel >= m_TaxLevels.size()) m_DefaultTaxLevel = 0;

    float minutes = 1.0f;
    serializer->SerializeFloat(minutes, "TaxCollectionFrequencyInMinutes", 0);
    m_TaxCollectionFrequency = std::max<int32_t>(1, TruncateToInt32(minutes * 600.0f));
}

void CLogicProperties::ReadUpgradeExtension() {
    Tw::IFileSystem& fileSystem = m_FileSystem != nullptr ? *m_FileSystem : *Tw::GetFileSystemMgr();
    if (!Tw::Exists(fileSystem, kUpgradeExtensionName, Tw::ExistsNoDirectories)) return;
    std::unique_ptr<Tw::ISerializationReader> reader(
        Tw::CreateSerializationReaderFromFile(fileSystem, kUpgradeExtensionName, false, true));
    std::vector<SBuildingUpgradeCategory> extension;
    SerializeRecordList(reader.get(), extension, "BuildingUpgrades", "BuildingUpgrade");
    m_BuildingUpgradeCategories.insert(m_BuildingUpgradeCategories.end(), extension.begin(), extension.end());
}

// ---------------------------------------------------------------------------
// Getters

uint32_t CLogicProperties::GetTaxCollectorType() const {
    return m_TaxCollectorType != 0 ? m_TaxCollectorType : s_TaxCollectorType.GetID();
}

uint32_t CLogicProperties::GetBuildingUpgradeCategory(uint32_t i) const {
    return i < m_BuildingUpgradeCategories.size() ? m_BuildingUpgradeCategories[i].m_Category : 0;
}

uint32_t CLogicProperties::GetBuildingUpgradeFirstBuilding(uint32_t i) const {
    return i < m_BuildingUpgradeCategories.size() ? m_BuildingUpgradeCategories[i].m_FirstBuilding : 0;
}

int32_t CLogicProperties::GetBuildingUpgradeNumScholars(uint32_t i) const {
    return i < m_BuildingUpgradeCategories.size() ? m_BuildingUpgradeCategories[i].m_NumScholars : 0;
}

const CLogicProperties::SLuxuryGood& CLogicProperties::GetLuxuryGood(uint32_t i) const {
    static const SLuxuryGood s_None;
    return i < m_LuxuryGoods.size() ? m_LuxuryGoods[i] : s_None;
}

const CGoodAmounts& CLogicProperties::GetCityStatusCost(uint32_t n) const {
    static const CGoodAmounts s_None;
    if (n < 1 || n > m_NumberOfCityStatus || n > m_CityStatusCosts.size()) return s_None;
    return m_CityStatusCosts[n - 1];
}

const CLogicProperties::STaxLevel& CLogicProperties::GetTaxLevel(uint32_t i) const {
    static const STaxLevel s_None;
    return i < m_TaxLevels.size() ? m_TaxLevels[i] : s_None;
}

float CLogicProperties::GetBuildingProsperityFactor(uint32_t i) const {
    return i < m_BuildingProsperityFactors.size() ? m_BuildingProsperityFactors[i] : 0.0f;
}

uint32_t CLogicProperties::GetPrestigePointsRequired(uint32_t i) const {
    return i < m_KnightTitles.size() ? m_KnightTitles[i] : 0;
}

uint32_t CLogicProperties::GetSettlerLimit(uint32_t i) const {
    if (m_SettlerLimits.empty()) return 0;
    return i < m_SettlerLimits.size() ? m_SettlerLimits[i] : m_SettlerLimits.back();
}

const CLogicProperties::STradeResource* CLogicProperties::FindTradeResource(uint32_t goodType) const {
    for (const STradeResource& resource : m_TradeResources) {
        if (resource.m_GoodType == goodType) return &resource;
    }
    return nullptr;
}

float CLogicProperties::GetTradeResourceBasePrice(uint32_t goodType) const {
    const STradeResource* resource = FindTradeResource(goodType);
    return resource != nullptr ? resource->m_BasePrice : 0.0f;
}

float CLogicProperties::GetTradeResourceInflation(uint32_t goodType) const {
    const STradeResource* resource = FindTradeResource(goodType);
    return resource != nullptr ? resource->m_Inflation : 0.0f;
}

float CLogicProperties::GetTradeResourceDeflation(uint32_t goodType) const {
    const STradeResource* resource = FindTradeResource(goodType);
    return resource != nullptr ? resource->m_Deflation : 0.0f;
}

// ---------------------------------------------------------------------------
// Loading

CLogicProperties* LoadLogicProperties(Tw::IFileSystem* fileSystem) {
    Tw::IFileSystem& files = fileSystem != nullptr ? *fileSystem : *Tw::GetFileSystemMgr();
    auto properties = std::make_unique<CLogicProperties>();
    properties->SetFileSystem(&files);
    Tw::LoadObjectFromXml(properties.get(), files, CLogicProperties::kFileName, "root");
    properties->SetFileSystem(nullptr);
    return properties.release();
}

TW_REGISTER_CLASS(CLogicProperties, CLogicProperties::kClassId);

}  // namespace EGL
