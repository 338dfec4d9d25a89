/*
 * Fills one object with the game logic's global settings from XML and answers lookups on it.
 * LoadLogicProperties creates the object, lends it a file system and starts the load; Serialize
 * then runs the member table, the fog-of-war duration and the lists, in that order. When reading,
 * it goes on to repair values that depend on each other and appends the upgrade categories of a
 * second file. Getters that take an index accept out-of-range numbers and return a neutral value,
 * so callers need no range check of their own.
 */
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
// Unlike the main file, this one may be absent: ReadUpgradeExtension checks for it and leaves the
// list alone when it is not there.
const char* const CLogicProperties::kUpgradeExtensionName = "Config\\BuildingUpgradeCategoriesEx1.xml";

namespace {

// Passed for members and collections that a file may leave out. Table entries below that pass 0
// instead do not have this permission, so the flag of an entry is part of the file format.
constexpr uint32_t kLogicPropertiesOptional = Tw::SerializationFlagOptional;

// The entity type used when the file names no tax collector.
CStaticEntityTypeID s_TaxCollectorType("U_TaxCollector");

// Float to integer truncation that stays defined for any value from a file:
// out-of-range values saturate, NaN gives 0.
int32_t TruncateToInt32(float value) {
    // NaN has to be caught first: it fails both comparisons below and would reach the cast, whose
    // result is undefined for it.
    if (std::isnan(value)) return 0;
    // The bound is 2 to the power 31, which a float holds exactly, while INT32_MAX is not
    // representable as a float. The largest float below the bound is 2147483520, so whatever gets
    // past this test fits.
    if (value >= 2147483648.0f) return INT32_MAX;
    // The lower bound itself is a valid int32_t, so including it changes nothing: -2147483648.0f
    // gives INT32_MIN either way.
    if (value <= -2147483648.0f) return INT32_MIN;
    // The cast cuts toward zero: 2.9 becomes 2 and -2.9 becomes -2.
    return static_cast<int32_t>(value);
}

// Goes from key to index to manager. Its callers treat a null result as a key without a registered
// manager.
Tw::CIDManager* FindIDManager(uint32_t key) { return Tw::GetIDManagerByIndex(Tw::FindIDManagerIndex(key)); }

// The strict form of FindIDManager: a missing manager ends in an error that names the key and the
// list, so callers go on with a usable pointer.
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
    // Reading and writing differ only in where the number of items comes from and in who owns the
    // record; the block layout is the same in both branches and must stay so, or written files
    // could not be read back.
    if (serializer->IsReading()) {
        // Emptied first, so reading into a filled object replaces its entries.
        // ReadUpgradeExtension has to work around this with a list of its own.
        list.clear();
        const uint32_t count = serializer->BeginOfCollection(collection, 0, kLogicPropertiesOptional);
        for (uint32_t i = 0; i < count; ++i) {
            // Declared inside the loop so that a member missing from this block keeps the record's
            // default and not the value of the block before.
            T record;
            const uint32_t version = serializer->BeginOfBlock(item, 1, 1, 0);
            record.Serialize(serializer, version);
            serializer->EndOfBlock();
            // Added after its block has ended, so a record whose reading throws never enters the
            // list.
            list.push_back(record);
        }
    } else {
        // The count is announced before the items, and the loop below must then write just that
        // many blocks.
        serializer->BeginOfCollection(collection, static_cast<uint32_t>(list.size()), kLogicPropertiesOptional);
        for (T& record : list) {
            const uint32_t version = serializer->BeginOfBlock(item, 1, 1, 0);
            record.Serialize(serializer, version);
            serializer->EndOfBlock();
        }
    }
    // Shared by both branches: each call begins one collection and ends one, also when it holds no
    // items.
    serializer->EndOfCollection();
}

// A list of plain values; serialize(value) reads or writes one item.
template <class T, class F>
void SerializeValueList(Tw::ISerializer* serializer, std::vector<T>& list, const char* collection, F serialize) {
    // The same scheme as SerializeRecordList, but the items have no block around them: the
    // callback handles a single named value, and its name and type are the caller's business.
    if (serializer->IsReading()) {
        list.clear();
        const uint32_t count = serializer->BeginOfCollection(collection, 0, kLogicPropertiesOptional);
        for (uint32_t i = 0; i < count; ++i) {
            // The braces set the value to zero, so the callback starts from 0 rather than from an
            // indeterminate number.
            T value{};
            serialize(value);
            list.push_back(value);
        }
    } else {
        serializer->BeginOfCollection(collection, static_cast<uint32_t>(list.size()), kLogicPropertiesOptional);
        // Taken by non-const reference because the one callback serves both directions: it stores
        // into the value when reading and takes from it when writing.
        for (T& value : list) serialize(value);
    }
    serializer->EndOfCollection();
}

void SerializeIDList(Tw::ISerializer* serializer, std::vector<uint32_t>& list, const char* collection, const char* item,
                     uint32_t key) {
    // The lookup happens once per list, not once per item, and a null result is not an error yet.
    Tw::CIDManager* manager = FindIDManager(key);
    SerializeValueList(serializer, list, collection, [&](uint32_t& id) {
        // The manager is demanded only when there is an item to convert. An empty list therefore
        // passes even with an unregistered key, while the first item of a filled one raises the
        // error. The lambda captures by reference, so a manager found here is kept for the items
        // that follow.
        if (manager == nullptr) manager = RequireIDManager(key, collection);
        // The list holds numbers while the serializer goes through the manager, so an entry means
        // something only together with the key its list was read with.
        serializer->SerializeID(id, manager, item, 0);
    });
}

void SerializeUInt32List(Tw::ISerializer* serializer, std::vector<uint32_t>& list, const char* collection,
                         const char* item) {
    // The lambda adds only the item name and the flags 0; clearing, counting and looping are left
    // to SerializeValueList.
    SerializeValueList(serializer, list, collection,
                       [&](uint32_t& value) { serializer->SerializeUInt32(value, item, 0); });
}

void SerializeFloatList(Tw::ISerializer* serializer, std::vector<float>& list, const char* collection,
                        const char* item) {
    // Values are stored just as the serializer delivers them, NaN included. Any ordering or
    // limiting of a float list has to follow later, as RepairAfterReading does for the reputation
    // thresholds.
    SerializeValueList(serializer, list, collection, [&](float& value) { serializer->SerializeFloat(value, item, 0); });
}

}  // namespace

// ---------------------------------------------------------------------------
// Records

void CLogicProperties::SBuildingUpgradeCategory::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // Built on the first call and then shared by all records of this type. It holds offsets into
    // this struct, so it may only be applied to an object of exactly this type; the record tables
    // below work in the same way.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(SBuildingUpgradeCategory, m_FirstBuilding),
                                   kEntityTypesKey, "FirstBuilding", kLogicPropertiesOptional);
        // The two IDs of this record come from different managers: the building is an entity type,
        // the category an upgrade category. Equal numbers in the two members are unrelated.
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(SBuildingUpgradeCategory, m_Category),
                                   kUpgradeCategoriesKey, "Category", kLogicPropertiesOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(SBuildingUpgradeCategory, m_NumScholars), "NumScholars",
                                kLogicPropertiesOptional);
    });
    table.Serialize(serializer, this);
}

void CLogicProperties::SSettlerUpgradeCategory::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        // Despite its name this member holds an entity category, not an entity type as in the
        // building record, so it must not be compared with entity type IDs.
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(SSettlerUpgradeCategory, m_FirstSettler),
                                   kEntityCategoriesKey, "FirstSettler", kLogicPropertiesOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(SSettlerUpgradeCategory, m_Category),
                                   kUpgradeCategoriesKey, "Category", kLogicPropertiesOptional);
    });
    table.Serialize(serializer, this);
}

void CLogicProperties::STradeResource::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        // All numbers of this record are optional and stored unchecked; code that calculates with
        // them meets the file's values as they are.
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(STradeResource, m_BasePrice), "BasePrice", kLogicPropertiesOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(STradeResource, m_MinPrice), "MinPrice", kLogicPropertiesOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(STradeResource, m_MaxPrice), "MaxPrice", kLogicPropertiesOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(STradeResource, m_Inflation), "Inflation", kLogicPropertiesOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(STradeResource, m_Deflation), "Deflation", kLogicPropertiesOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(STradeResource, m_WorkAmount), "WorkAmount", kLogicPropertiesOptional);
        // The key of the lookups by good type.
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(STradeResource, m_GoodType), kGoodsIDManagerKey,
                                   "GoodType", kLogicPropertiesOptional);
    });
    table.Serialize(serializer, this);
}

void CLogicProperties::SLuxuryGood::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        // The good and the duration pass 0, while the spouse flag may be left out and then keeps
        // the record's default.
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(SLuxuryGood, m_GoodType), kGoodsIDManagerKey, "GoodType",
                                   0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(SLuxuryGood, m_SpouseOnly), "SpouseOnly", kLogicPropertiesOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(SLuxuryGood, m_DurationInSeconds), "DurationInSeconds", 0);
    });
    table.Serialize(serializer, this);
}

void CLogicProperties::STaxLevel::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        // A record does not carry its own level number: its position in the list is the level,
        // which GetTaxLevel and the default tax level use as an index. Reordering the file's
        // blocks therefore renumbers the levels.
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(STaxLevel, m_Factor), "Factor", kLogicPropertiesOptional);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(STaxLevel, m_Amount), "Amount", kLogicPropertiesOptional);
    });
    table.Serialize(serializer, this);
}

// ---------------------------------------------------------------------------
// Member table

Tw::CMemberTable& CLogicProperties::GetMemberTable() {
    // Each b.Next() takes the next entry of the table, so the order of the calls is the stored
    // order of the members. An entry ties together an offset, a type and the element name; the
    // call chosen must match the type of the member, because the table reaches the member through
    // its offset.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_CompensationOnBuildingSale),
                                "CompensationOnBuildingSale", kLogicPropertiesOptional);
        Tw::InitMemberDescFloat(b.Next(),
                                TW_MEMBER_OFFSET(CLogicProperties, m_BuildingUnderConstructionExplorationFactor),
                                "BuildingUnderConstructionExplorationFactor", kLogicPropertiesOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_BuildingPlacementSnapDistance),
                                "BuildingPlacementSnapDistance", kLogicPropertiesOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_WallTurretPlacementSnapDistance),
                                "WallTurretPlacementSnapDistance", kLogicPropertiesOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_BuildingPlacementRoadSnapDistance),
                                "BuildingPlacementRoadSnapDistance", kLogicPropertiesOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_RoadPlacementSnapDistance),
                                "RoadPlacementSnapDistance", kLogicPropertiesOptional);
        // Rain and snow have matching sets of entries: exploration of buildings, exploration of
        // settlers and move speed as float factors, then a whole-number change of the miss chance
        // for each. A new kind of weather effect would need an entry in both sets.
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_WeatherExplorationBuildingRainFactor),
                                "WeatherExplorationBuildingRainFactor", kLogicPropertiesOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_WeatherExplorationSettlerRainFactor),
                                "WeatherExplorationSettlerRainFactor", kLogicPropertiesOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_WeatherMoveSpeedRainFactor),
                                "WeatherMoveSpeedRainFactor", kLogicPropertiesOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_WeatherExplorationBuildingSnowFactor),
                                "WeatherExplorationBuildingSnowFactor", kLogicPropertiesOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_WeatherExplorationSettlerSnowFactor),
                                "WeatherExplorationSettlerSnowFactor", kLogicPropertiesOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_WeatherMoveSpeedSnowFactor),
                                "WeatherMoveSpeedSnowFactor", kLogicPropertiesOptional);
        // Read as a signed number, so a file can give a change in either direction.
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_WeatherMissChanceChangeRain),
                                "WeatherMissChanceChangeRain", kLogicPropertiesOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_WeatherMissChanceChangeSnow),
                                "WeatherMissChanceChangeSnow", kLogicPropertiesOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_AttackMoveRange), "AttackMoveRange",
                                kLogicPropertiesOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_ResourceDoodadWarnAmount),
                                "ResourceDoodadWarnAmount", kLogicPropertiesOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_FeedbackHandlerUpdateFrequency),
                                "FeedbackHandlerUpdateFrequency", kLogicPropertiesOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_FeedbackHandlerTimeStaysInSystem),
                                "FeedbackHandlerTimeStaysInSystem", kLogicPropertiesOptional);
        // The resurrection settings mix types: time and slippage are whole numbers, the radius and
        // the two restore factors are floats.
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_HeroResurrectionTime),
                                "HeroResurrectionTime", kLogicPropertiesOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_HeroResurrectionSlippage),
                                "HeroResurrectionSlippage", kLogicPropertiesOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_HeroResurrectionRadius),
                                "HeroResurrectionRadius", kLogicPropertiesOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_HeroResurrectionHealthFactor),
                                "HeroResurrectionHealthFactor", kLogicPropertiesOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_HeroResurrectionActionPointFactor),
                                "HeroResurrectionActionPointFactor", kLogicPropertiesOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_HeroComatoseExploration),
                                "HeroComatoseExploration", kLogicPropertiesOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_WorkerFlightDistance),
                                "WorkerFlightDistance", kLogicPropertiesOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_MaxExperiencePoints),
                                "MaxExperiencePoints", kLogicPropertiesOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_EnergyRequiredForWeatherChange),
                                "EnergyRequiredForWeatherChange", kLogicPropertiesOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_DefaultDurationOfWeatherChange),
                                "DefaultDurationOfWeatherChange", kLogicPropertiesOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_EnergyDeductedFromOtherPlayers),
                                "EnergyDeductedFromOtherPlayers", kLogicPropertiesOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_ConstructionSiteHealthFactor),
                                "ConstructionSiteHealthFactor", kLogicPropertiesOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_GuardMaxDistanceBuilding),
                                "GuardMaxDistanceBuilding", kLogicPropertiesOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_GuardMoveDistanceBuilding),
                                "GuardMoveDistanceBuilding", kLogicPropertiesOptional);
        // Uses the same element name as the entry before it, but a different member. Serialize
        // copies the first member into this one after reading, so the two agree however a reader
        // treats the repeated name.
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_GuardMoveDistanceBuildingSecond),
                                "GuardMoveDistanceBuilding", kLogicPropertiesOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_GuardMoveDistanceOther),
                                "GuardMoveDistanceOther", kLogicPropertiesOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_NPCInteractionDistance),
                                "NPCInteractionDistance", kLogicPropertiesOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_ObjectInteractionDistance),
                                "ObjectInteractionDistance", kLogicPropertiesOptional);
        // Stored by name and kept as a number of the animations ID manager, so that manager must
        // be known when the table runs.
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_WeatherTowerAnim),
                                   CLogicProperties::kAnimationsKey, "WeatherTowerAnim", kLogicPropertiesOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_RoadMinimumLength), "RoadMinimumLength",
                                kLogicPropertiesOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_RoadMetersPerRoadUnit),
                                "RoadMetersPerRoadUnit", kLogicPropertiesOptional);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_FireHealthDecreasePerSecond),
                                 "FireHealthDecreasePerSecond", kLogicPropertiesOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_FireSpreadConstant),
                                "FireSpreadConstant", kLogicPropertiesOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_FireAlarmRadius), "FireAlarmRadius",
                                kLogicPropertiesOptional);
        // The element name has to keep this spelling, since it is the key under which files store
        // the value. This entry and the next pass 0, unlike the fire settings before them.
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_EffectOfPercipitationOnFireModifier),
                                "EffectOfPercipitationOnFireModifier", 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_FireProjectileDecreasePerSecond),
                                "FireProjectileDecreasePerSecond", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_SettlerHealingSeconds),
                                "SettlerHealingSeconds", kLogicPropertiesOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_SettlerHealingPoints),
                                "SettlerHealingPoints", kLogicPropertiesOptional);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_RepairHealthIncreasePerSecond),
                                 "RepairHealthIncreasePerSecond", kLogicPropertiesOptional);
        // From here to the semi-fertile yield modifier the entries pass 0: terrain limits, speed
        // factors, the need losses at work and idle, the city status count and the soil yields.
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_MaxDeltaForCityTerrain),
                                "MaxDeltaForCityTerrain", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_MaxDeltaForOuterRimTerrain),
                                "MaxDeltaForOuterRimTerrain", 0);
        // The value read here is not final: RepairAfterReading raises anything below 30 degrees to
        // 30.
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_MinDegreesBetweenWallSegments),
                                "MinDegreesBetweenWallSegments", 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_IllSpeedModifier), "IllSpeedModifier",
                                0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_FireAlarmSpeedModifier),
                                "FireAlarmSpeedModifier", 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_SpeedFactorRoad), "SpeedFactorRoad", 0);
        // The need losses come in pairs, one rate for working and one for idling settlers. The
        // pairs are not stored side by side, so the order of these entries should be left as it
        // is.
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
        // This number and the length of the status cost list both limit GetCityStatusCost; raising
        // only one of them does not make more costs visible.
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_NumberOfCityStatus),
                                 "NumberOfCityStatus", 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_FertileSoilYieldModifier),
                                "FertileSoilYieldModifier", 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_SemiFertileSoilYieldModifier),
                                "SemiFertileSoilYieldModifier", 0);
        // The two grow speed modifiers may be left out, while the yield modifiers just above may
        // not be.
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_FertileSoilGrowSpeedModifier),
                                "FertileSoilGrowSpeedModifier", kLogicPropertiesOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_SemiFertileSoilGrowSpeedModifier),
                                "SemiFertileSoilGrowSpeedModifier", kLogicPropertiesOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_WorkerMourningDuration),
                                "WorkerMourningDuration", kLogicPropertiesOptional);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_CollectAmount), "CollectAmount",
                                 kLogicPropertiesOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_ProviderSearchNumGoodsFactor),
                                "ProviderSearchNumGoodsFactor", kLogicPropertiesOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_ProviderSearchDistanceFactor),
                                "ProviderSearchDistanceFactor", kLogicPropertiesOptional);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_WellWaterAmountWarning),
                                 "WellWaterAmountWarning", kLogicPropertiesOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_FleeSpeedModifier), "FleeSpeedModifier",
                                kLogicPropertiesOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_RepairAlarmRadius), "RepairAlarmRadius",
                                kLogicPropertiesOptional);
        // An alarm is described by three IDs of three different managers: the good that is used,
        // the task list, and the entity category that provides the good. The repair alarm below
        // repeats the same trio with members of its own.
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_FireAlarmGood), kGoodsIDManagerKey,
                                   "FireAlarmGood", kLogicPropertiesOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_FireAlarmTL),
                                   CLogicProperties::kTaskListsKey, "FireAlarmTL", kLogicPropertiesOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_FireAlarmGoodProviderCategory),
                                   CLogicProperties::kEntityCategoriesKey, "FireAlarmGoodProviderCategory", kLogicPropertiesOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_RepairAlarmGood), kGoodsIDManagerKey,
                                   "RepairAlarmGood", kLogicPropertiesOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_RepairAlarmTL),
                                   CLogicProperties::kTaskListsKey, "RepairAlarmTL", kLogicPropertiesOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_RepairAlarmGoodProviderCategory),
                                   CLogicProperties::kEntityCategoriesKey, "RepairAlarmGoodProviderCategory",
                                   kLogicPropertiesOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_WaterDepthBlockingThreshold),
                                "WaterDepthBlockingThreshold", kLogicPropertiesOptional);
        // A zero in the file does not survive loading, because RepairAfterReading turns it into 1.
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_ConstructionSiteHealth),
                                 "ConstructionSiteHealth", kLogicPropertiesOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_KnockDownTimeFactor),
                                "KnockDownTimeFactor", kLogicPropertiesOptional);
        Tw::InitMemberDescInt32(b.Next(),
                                TW_MEMBER_OFFSET(CLogicProperties, m_FireSizeModificationAmountPerFireAlarmGood),
                                "FireSizeModificationAmountPerFireAlarmGood", kLogicPropertiesOptional);
        // Buildings and walls have separate amounts. Those per alarm good are whole numbers, while
        // the amounts per turn that follow are floats, so the two kinds need different descriptor
        // calls.
        Tw::InitMemberDescInt32(
            b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_DamageModificationAmountPerRepairAlarmGoodBuilding),
            "DamageModificationAmountPerRepairAlarmGoodBuilding", kLogicPropertiesOptional);
        Tw::InitMemberDescInt32(b.Next(),
                                TW_MEMBER_OFFSET(CLogicProperties, m_DamageModificationAmountPerRepairAlarmGoodWall),
                                "DamageModificationAmountPerRepairAlarmGoodWall", kLogicPropertiesOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_DamageModificationAmountPerTurnBuilding),
                                "DamageModificationAmountPerTurnBuilding", kLogicPropertiesOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_DamageModificationAmountPerTurnWall),
                                "DamageModificationAmountPerTurnWall", kLogicPropertiesOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_WallMetersPerWallUnit),
                                "WallMetersPerWallUnit", kLogicPropertiesOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_WealthGoodDecayPerSecond),
                                "WealthGoodDecayPerSecond", kLogicPropertiesOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_TrailSpeedModifier),
                                "TrailSpeedModifier", kLogicPropertiesOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_MaxSmoothHeight), "MaxSmoothHeight",
                                kLogicPropertiesOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_SmoothBorder), "SmoothBorder", 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_BuildingHeightChoiceRange),
                                "BuildingHeightChoiceRange", 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_MarketHeightChoiceRange),
                                "MarketHeightChoiceRange", 0);
        // A nested object rather than a plain value: CGoodAmounts handles its own content, and its
        // items are direct children of this element because its collection has no element of its
        // own.
        Tw::InitMemberDescMemberObject<CGoodAmounts>(
            b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_RoadCostPerRoadUnit), "RoadCostPerRoadUnit", kLogicPropertiesOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_FindBuildingDelta), "FindBuildingDelta",
                                0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_DisableReservationPriorities),
                               "DisableReservationPriorities", kLogicPropertiesOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_LogResourceReservations),
                               "LogResourceReservations", kLogicPropertiesOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_WealthGoodUsedForBuildingLights),
                                   kGoodsIDManagerKey, "WealthGoodUsedForBuildingLights", kLogicPropertiesOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_MaxSpecialUpgradeResourceCarried),
                                "MaxSpecialUpgradeResourceCarried", kLogicPropertiesOptional);
        // This radius passes 0, although the carried amount before it may be left out.
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_SpecialUpgradeMaxRadius),
                                "SpecialUpgradeMaxRadius", 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_SecurityIncreasePerSecond),
                                "SecurityIncreasePerSecond", kLogicPropertiesOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_TerritoryBonus), "TerritoryBonus",
                                kLogicPropertiesOptional);
        // An entity type ID without the optional flag, in contrast to the tax collector type near
        // the end of the table, which has a fallback.
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_ShallowWaterResourceType),
                                   CLogicProperties::kEntityTypesKey, "ShallowWaterResourceType", 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_FoWWasSeenFactor), "FoWWasSeenFactor",
                                kLogicPropertiesOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_FoWVisibilityThreshold),
                                "FoWVisibilityThreshold", kLogicPropertiesOptional);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_MaxBuildingEarnings),
                                 "MaxBuildingEarnings", kLogicPropertiesOptional);
        // An index into the tax levels, which are read only after this table. The range check
        // therefore waits until RepairAfterReading.
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_DefaultTaxLevel), "DefaultTaxLevel",
                                 kLogicPropertiesOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_CarnivoreHealingSeconds),
                                "CarnivoreHealingSeconds", kLogicPropertiesOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_CarnivoreHealingPoints),
                                "CarnivoreHealingPoints", kLogicPropertiesOptional);
        // The five price steps are independent members, not a list, so another step needs a member
        // and an entry of its own.
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_TerritoryPriceLow), "TerritoryPriceLow",
                                 kLogicPropertiesOptional);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_TerritoryPriceNormal),
                                 "TerritoryPriceNormal", kLogicPropertiesOptional);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_TerritoryPriceHigh),
                                 "TerritoryPriceHigh", kLogicPropertiesOptional);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_TerritoryPriceExpensive),
                                 "TerritoryPriceExpensive", kLogicPropertiesOptional);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_TerritoryPriceVeryExpensive),
                                 "TerritoryPriceVeryExpensive", kLogicPropertiesOptional);
        // Default, cart and engine formations each have a row and a column distance, read one by
        // one; no value is derived from another here.
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_MetaFormationDefaultRowDistance),
                                "MetaFormationDefaultRowDistance", kLogicPropertiesOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_MetaFormationDefaultColDistance),
                                "MetaFormationDefaultColDistance", kLogicPropertiesOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_MetaFormationCartRowDistance),
                                "MetaFormationCartRowDistance", kLogicPropertiesOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_MetaFormationCartColDistance),
                                "MetaFormationCartColDistance", kLogicPropertiesOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_MetaFormationEngineRowDistance),
                                "MetaFormationEngineRowDistance", kLogicPropertiesOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_MetaFormationEngineColDistance),
                                "MetaFormationEngineColDistance", kLogicPropertiesOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_InitialIllnessProbability),
                                "InitialIllnessProbability", kLogicPropertiesOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_InitialIllnessNumSettlers),
                                "InitialIllnessNumSettlers", kLogicPropertiesOptional);
        // Works as a pair with the entry after it: a float amount and the whole number of settlers
        // it refers to. The initial probability above is paired with a settler count in the same
        // way.
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_IllnessProbabilityBySettlersAmount),
                                "IllnessProbabilityBySettlersAmount", kLogicPropertiesOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_IllnessProbabilityBySettlersNumSettlers),
                                "IllnessProbabilityBySettlersNumSettlers", kLogicPropertiesOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_IllnessProbabilityPerDirtyBuilding),
                                "IllnessProbabilityPerDirtyBuilding", kLogicPropertiesOptional);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_StorehouseFullWarningLimit),
                                 "StorehouseFullWarningLimit", kLogicPropertiesOptional);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_StorehouseAlmostFullWarningLimit),
                                 "StorehouseAlmostFullWarningLimit", kLogicPropertiesOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_CityReputationAdjustPerSecond),
                                "CityReputationAdjustPerSecond", kLogicPropertiesOptional);
        Tw::InitMemberDescFloat(b.Next(),
                                TW_MEMBER_OFFSET(CLogicProperties, m_DistanceToMarketplaceToCountStrikingWorker),
                                "DistanceToMarketplaceToCountStrikingWorker", kLogicPropertiesOptional);
        // May be left out. GetTaxCollectorType takes 0 as not set and then falls back on the
        // static \"U_TaxCollector\" ID.
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_TaxCollectorType),
                                   CLogicProperties::kEntityTypesKey, "TaxCollectorType", kLogicPropertiesOptional);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CLogicProperties, m_NumberOfBuildingsPerTaxCollector),
                                 "NumberOfBuildingsPerTaxCollector", kLogicPropertiesOptional);
        Tw::InitMemberDescUInt32(b.Next(),
                                 TW_MEMBER_OFFSET(CLogicProperties, m_MaxNumberOfTaxCollectorsPerTaxCollection),
                                 "MaxNumberOfTaxCollectorsPerTaxCollection", kLogicPropertiesOptional);
    });
    return table;
}

// ---------------------------------------------------------------------------
// Serialization

void CLogicProperties::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    const bool reading = serializer->IsReading();
    // The table runs first because the later steps build on its members: the guard distance is
    // copied from it and the default tax level is checked against the lists.
    GetMemberTable().Serialize(serializer, this);
    if (reading) {
        // Both fields of this name stand for the one element; a reader that
        // maps members by name fills only the first.
        m_GuardMoveDistanceBuildingSecond = m_GuardMoveDistanceBuilding;
    }

    // The member counts tenths of a second while the file holds seconds, so a duration of 25 is
    // written as 2.5. When reading, this is just the starting value of the variable.
    float fowSeconds = static_cast<float>(m_FoWTransitionDuration) / 10.0f;
    serializer->SerializeFloat(fowSeconds, "FoWTransitionDurationInSeconds", 0);
    // Back to tenths, with anything finer cut off: 2.5 seconds give 25, and 1.25 seconds give 12.5
    // and so 12. TruncateToInt32 keeps absurd or non-numeric file values from reaching an
    // undefined cast.
    if (reading) m_FoWTransitionDuration = TruncateToInt32(fowSeconds * 10.0f);

    // Has to come before the repairs, which sort one of these lists and measure another.
    SerializeLists(serializer);

    if (reading) {
        // Still needs the open serializer, because it reads one more value of the main file.
        RepairAfterReading(serializer);
        // Comes after SerializeLists, which empties the upgrade list: entries appended any earlier
        // would be lost.
        ReadUpgradeExtension();
    }
}

void CLogicProperties::SerializeLists(Tw::ISerializer* serializer) {
    // The calls below fix the order of the collections in a written file. Both directions run
    // through the same calls, so a list added here is read and written at the same place.
    SerializeRecordList(serializer, m_BuildingUpgradeCategories, "BuildingUpgrades", "BuildingUpgrade");
    SerializeRecordList(serializer, m_SettlerUpgradeCategories, "SettlerUpgrades", "SettlerUpgrade");
    SerializeRecordList(serializer, m_TradeResources, "TradeResources", "TradeResource");
    SerializeRecordList(serializer, m_LuxuryGoods, "LuxuryGoods", "LuxuryGood");
    // The spouse types are entity type IDs, kept in the order of the file.
    SerializeIDList(serializer, m_SpouseTypes, "SpouseTypes", "SpouseType", kEntityTypesKey);

    // City status costs: one goods list per block.
    if (serializer->IsReading()) {
        m_CityStatusCosts.clear();
        const uint32_t count = serializer->BeginOfCollection("CityStatusCosts", 0, kLogicPropertiesOptional);
        for (uint32_t i = 0; i < count; ++i) {
            // A fresh goods list for each block; the costs of one status must not run into those
            // of the next.
            CGoodAmounts costs;
            const uint32_t version = serializer->BeginOfBlock("CityStatusCost", 1, 1, 0);
            costs.Serialize(serializer, version);
            serializer->EndOfBlock();
            // The local list is not used again, so its entries can be moved instead of copied. The
            // first block lands at index 0 and belongs to status 1, as GetCityStatusCost counts.
            m_CityStatusCosts.push_back(std::move(costs));
        }
    } else {
        serializer->BeginOfCollection("CityStatusCosts", static_cast<uint32_t>(m_CityStatusCosts.size()), kLogicPropertiesOptional);
        for (CGoodAmounts& costs : m_CityStatusCosts) {
            const uint32_t version = serializer->BeginOfBlock("CityStatusCost", 1, 1, 0);
            costs.Serialize(serializer, version);
            serializer->EndOfBlock();
        }
    }
    serializer->EndOfCollection();

    // The last entry has a second role: GetSettlerLimit returns it for any index beyond the list,
    // so appending a limit changes that answer as well.
    SerializeUInt32List(serializer, m_SettlerLimits, "SettlerLimits", "SettlerLimit");
    SerializeIDList(serializer, m_WealthGoodTypes, "WealthGoodTypes", "GoodType", kGoodsIDManagerKey);
    // This list and the reservation priorities below keep the file's order and are not sorted
    // here, so the order of the items carries through to their users.
    SerializeIDList(serializer, m_NeedSatisfactionPriorities, "NeedSatisfactionPriorities", "Need", kNeedsKey);
    SerializeIDList(serializer, m_ResourceReservationPriorities, "ResourceReservationPriorities", "Category",
                    kEntityCategoriesKey);
    SerializeRecordList(serializer, m_TaxLevels, "TaxLevels", "TaxLevel");
    // Reached by position through GetBuildingProsperityFactor, which answers 0 past the end; a
    // factor left out in the middle would shift the ones after it.
    SerializeFloatList(serializer, m_BuildingProsperityFactors, "BuildingProsperityFactors", "Factor");
    SerializeUInt32List(serializer, m_KnightTitles, "KnightTitles", "PrestigePointsRequired");
    // The file may give the thresholds in any order, since RepairAfterReading sorts them after the
    // read. Writing puts them out in the order of the list.
    SerializeFloatList(serializer, m_CityReputationThresholds, "CityReputationThresholds", "Threshold");
    SerializeIDList(serializer, m_EntityTypesToPreload, "EntityTypesToPreload", "Entity", kEntityTypesKey);
}

// Brings values that a file may get wrong into the range the rest of the code can rely on. It runs
// only after reading and needs the member table and the lists to be done.
void CLogicProperties::RepairAfterReading(Tw::ISerializer* serializer) {
    if (m_CityReputationThresholds.size() >= 2) {
        // Values that are not numbers go last, so the order stays a strict one.
        std::sort(m_CityReputationThresholds.begin(), m_CityReputationThresholds.end(), [](float a, float b) {
            // Covers two NaNs as well: neither is less than the other, as a strict order demands.
            // Plain a < b would make NaN equal to every number, which breaks the ordering
            // std::sort requires and makes its behavior undefined.
            if (std::isnan(a)) return false;
            // Here a is a number, so it goes before the NaN. The list 50, NaN, 20 ends up as 20,
            // 50, NaN.
            if (std::isnan(b)) return true;
            return a < b;
        });
    }
    // The member is unsigned, so zero is the only value below 1 that has to be caught.
    if (m_ConstructionSiteHealth == 0) m_ConstructionSiteHealth = 1;
    // Written as a negated comparison so that NaN is caught too, since NaN >= 30 is false. 12
    // becomes 30, NaN becomes 30, and 45 stays.
    if (!(m_MinDegreesBetweenWallSegments >= 30.0f)) m_MinDegreesBetweenWallSegments = 30.0f;
    // With four levels the valid numbers are 0 to 3, so 4 falls back to 0. An empty list also
    // gives 0, for which GetTaxLevel then returns its shared default.
    if (m_DefaultTaxLevel >= m_TaxLevels.size()) m_DefaultTaxLevel = 0;

    // One minute is the starting value that the serializer call may overwrite.
    float minutes = 1.0f;
    serializer->SerializeFloat(minutes, "TaxCollectionFrequencyInMinutes", 0);
    // 600 units make a minute, so the frequency counts tenths of a second like the fog duration:
    // 1.5 minutes give 900. Zero, negative and NaN input, or a value as small as 0.001 that
    // truncates to 0, is raised to 1, and a huge one saturates at INT32_MAX. The result is
    // therefore at least 1.
    m_TaxCollectionFrequency = std::max<int32_t>(1, TruncateToInt32(minutes * 600.0f));
}

void CLogicProperties::ReadUpgradeExtension() {
    // Uses the file system lent by LoadLogicProperties, so both files come from the same place. An
    // object read without one falls back on the global manager.
    Tw::IFileSystem& fileSystem = m_FileSystem != nullptr ? *m_FileSystem : *Tw::GetFileSystemMgr();
    // A missing file is a normal case and leaves the list as the main file gave it. The flag keeps
    // a directory of this name from counting as the file.
    if (!Tw::Exists(fileSystem, kUpgradeExtensionName, Tw::ExistsNoDirectories)) return;
    // The unique_ptr owns the reader and frees it on return, also when reading a record throws.
    std::unique_ptr<Tw::ISerializationReader> reader(
        Tw::CreateSerializationReaderFromFile(fileSystem, kUpgradeExtensionName, false, true));
    // SerializeRecordList empties the list it reads into, so the extension needs a temporary one;
    // passing the member directly would wipe the main file's categories.
    std::vector<SBuildingUpgradeCategory> extension;
    SerializeRecordList(reader.get(), extension, "BuildingUpgrades", "BuildingUpgrade");
    // Appending keeps the indices of the main file: with ten entries there and three here, the new
    // ones become 10 to 12. Repeated categories are neither merged nor replaced, so both entries
    // stay.
    m_BuildingUpgradeCategories.insert(m_BuildingUpgradeCategories.end(), extension.begin(), extension.end());
}

// ---------------------------------------------------------------------------
// Getters

uint32_t CLogicProperties::GetTaxCollectorType() const {
    // 0 serves as the mark for no type. The fallback is asked for its ID at the time of the call
    // and is not stored in the member.
    return m_TaxCollectorType != 0 ? m_TaxCollectorType : s_TaxCollectorType.GetID();
}

// This getter and the next two read different members of the same record, so one index fits all
// three. It runs over the main file's categories and then the appended ones; past the end the
// answer is 0.
uint32_t CLogicProperties::GetBuildingUpgradeCategory(uint32_t i) const {
    return i < m_BuildingUpgradeCategories.size() ? m_BuildingUpgradeCategories[i].m_Category : 0;
}

uint32_t CLogicProperties::GetBuildingUpgradeFirstBuilding(uint32_t i) const {
    return i < m_BuildingUpgradeCategories.size() ? m_BuildingUpgradeCategories[i].m_FirstBuilding : 0;
}

// A 0 may be the stored number or mean an index beyond the list; the caller cannot tell them apart
// from this result.
int32_t CLogicProperties::GetBuildingUpgradeNumScholars(uint32_t i) const {
    return i < m_BuildingUpgradeCategories.size() ? m_BuildingUpgradeCategories[i].m_NumScholars : 0;
}

// The result refers either to the list itself or to one default record shared by all callers. A
// reference into the list stays valid only until the list is changed or read again.
const CLogicProperties::SLuxuryGood& CLogicProperties::GetLuxuryGood(uint32_t i) const {
    static const SLuxuryGood s_None;
    return i < m_LuxuryGoods.size() ? m_LuxuryGoods[i] : s_None;
}

const CGoodAmounts& CLogicProperties::GetCityStatusCost(uint32_t n) const {
    static const CGoodAmounts s_None;
    // Statuses count from 1, so status 3 finds index 2. The test for n < 1 also protects the
    // subtraction below, where 0 would wrap to the largest unsigned number. A status needs to be
    // within both the configured count and the list to have costs.
    if (n < 1 || n > m_NumberOfCityStatus || n > m_CityStatusCosts.size()) return s_None;
    return m_CityStatusCosts[n - 1];
}

const CLogicProperties::STaxLevel& CLogicProperties::GetTaxLevel(uint32_t i) const {
    static const STaxLevel s_None;
    // Level 0 can still miss when the file has no levels, so this check is needed even for the
    // repaired default tax level.
    return i < m_TaxLevels.size() ? m_TaxLevels[i] : s_None;
}

float CLogicProperties::GetBuildingProsperityFactor(uint32_t i) const {
    // An unknown index gives 0, not a neutral 1, so a product with this factor becomes zero.
    return i < m_BuildingProsperityFactors.size() ? m_BuildingProsperityFactors[i] : 0.0f;
}

// Answers 0 beyond the last title, which reads like a title that needs no points. Code looping
// over the titles must take their number from elsewhere and not wait for a special value.
uint32_t CLogicProperties::GetPrestigePointsRequired(uint32_t i) const {
    return i < m_KnightTitles.size() ? m_KnightTitles[i] : 0;
}

uint32_t CLogicProperties::GetSettlerLimit(uint32_t i) const {
    // Checked first because back() on an empty vector is undefined.
    if (m_SettlerLimits.empty()) return 0;
    // Past the end the last limit goes on applying: with limits 50, 100 and 150, index 1 gives 100
    // and index 7 gives 150. The other list getters return a default in this case.
    return i < m_SettlerLimits.size() ? m_SettlerLimits[i] : m_SettlerLimits.back();
}

// A linear search in file order, so the first record wins if a good is listed twice. The pointer
// leads into the list and must not be kept across a new read.
const CLogicProperties::STradeResource* CLogicProperties::FindTradeResource(uint32_t goodType) const {
    for (const STradeResource& resource : m_TradeResources) {
        if (resource.m_GoodType == goodType) return &resource;
    }
    return nullptr;
}

float CLogicProperties::GetTradeResourceBasePrice(uint32_t goodType) const {
    const STradeResource* resource = FindTradeResource(goodType);
    // A good without a trade record has price 0.0, the same answer as a record that stores 0. Code
    // that must know the difference has to look at the pointer from FindTradeResource.
    return resource != nullptr ? resource->m_BasePrice : 0.0f;
}

// Searches the list anew, as do the getters for the price and the deflation; asking for all three
// values of a good costs three passes.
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
    // A null argument selects the global file system; from here on both the main file and the
    // extension use the same reference.
    Tw::IFileSystem& files = fileSystem != nullptr ? *fileSystem : *Tw::GetFileSystemMgr();
    // Held by a unique_ptr until the end, so a load that throws does not leak the half-filled
    // object.
    auto properties = std::make_unique<CLogicProperties>();
    // Must come before the load: Serialize calls ReadUpgradeExtension during it, and that needs
    // the file system to find the second file.
    properties->SetFileSystem(&files);
    Tw::LoadObjectFromXml(properties.get(), files, CLogicProperties::kFileName, "root");
    // The pointer was only lent for the load. Resetting it keeps the object from pointing at a
    // file system that its caller may destroy sooner.
    properties->SetFileSystem(nullptr);
    // Ownership passes to the caller, who has to delete the object.
    return properties.release();
}

TW_REGISTER_CLASS(CLogicProperties, CLogicProperties::kClassId);

}  // namespace EGL
