/*
 * Holds the tunable numbers of the game logic as fields with in-class defaults, so an object has
 * defined values before anything is read. LoadLogicProperties creates one and fills it from the
 * XML file; the private helpers cover the lists, the repairs and the extension file. Afterwards
 * the logic asks through const getters: plain ones hand back a field unchanged, index getters
 * check their range first, and the price getters look up a trade resource by good type. A file
 * system other than the default one has to be set before Serialize reads, because the extension
 * file is looked up during that call. Nothing here locks, so sharing an object between threads
 * relies on nobody writing to it after loading.
 */
#pragma once
// EGL::CLogicProperties: the game rules that belong to no single entity type
// (placement snap distances, weather factors, fire and repair rules, healing,
// needs, territory prices, formation spacing, illness, taxes, trade prices,
// upgrade categories, luxury goods, city status costs and lists of IDs).
// One object per game logic, read from "Config\Logic.xml" (top block "root")
// and completed from "Config\BuildingUpgradeCategoriesEx1.xml"; read-only
// afterwards.
//
// Reading repairs a few values: a ConstructionSiteHealth of 0 becomes 1, a
// MinDegreesBetweenWallSegments below 30 (or not a number) becomes 30, a
// DefaultTaxLevel beyond the tax levels becomes 0, and the city reputation
// thresholds are sorted ascending.
//
// Index getters never fail: an index outside a list answers the neutral
// value of that list (0, 0.0, an empty goods list or a record of defaults).

#include <cfloat>
#include <cstdint>
#include <vector>

#include "EGameLogic/Props/GoodAmounts.h"
#include "TwLib/Core/Object.h"

namespace Tw {
// Forward declarations are enough for these two, since the header names them only in pointers and
// references. Code that calls into them has to include their own headers. Tw::ISerializer is not
// declared here and has to arrive through the includes above.
class CMemberTable;
class IFileSystem;
}  // namespace Tw

namespace EGL {

// The data members are public, so the const getters alone do not keep the object read-only;
// passing it around as a const reference does. The lists are held by value and are released with
// the object, while the file system is a bare pointer that the object does not delete.
class CLogicProperties : public Tw::IObject {
public:
    // Answered by GetClassIdentifier, so it is the identity of the class towards code that only
    // knows Tw::IObject. Changing it breaks whatever stores or compares the old number.
    static constexpr uint32_t kClassId = 0x9A702187u;

    // ID managers of the ID members and ID lists, by their keys.
    static constexpr uint32_t kEntityTypesKey = 0x68D5322Du;
    // The ID members and ID lists below are bare uint32_t values, so the type system cannot tell
    // an entity category from an entity type. The key that belongs to a field decides which
    // manager its ID is valid for; resolving it with another key gives a different or unknown
    // name.
    static constexpr uint32_t kEntityCategoriesKey = 0x6C908ECDu;
    static constexpr uint32_t kUpgradeCategoriesKey = 0x644B28E4u;
    static constexpr uint32_t kTaskListsKey = 0x044356DDu;
    static constexpr uint32_t kAnimationsKey = 0xA0773D5Du;
    static constexpr uint32_t kNeedsKey = 0x2EC2AC65u;

    // Declared here without a value, so both names need exactly one definition in a source file.
    // The second const makes the pointer itself fixed, not just the characters it points to.
    static const char* const kFileName;              // "Config\Logic.xml"
    static const char* const kUpgradeExtensionName;  // "Config\BuildingUpgradeCategoriesEx1.xml"

    // Element records.  Each but the tax level answers its identifier.
    struct SBuildingUpgradeCategory {
        // The static constant gives the identifier without an object, the virtual function gives
        // it through a reference. Because of the virtual functions the record carries a hidden
        // table pointer, so it must not be cleared or copied as raw bytes.
        static constexpr uint32_t kIdentifier = 0x9498E0E7u;
        virtual ~SBuildingUpgradeCategory() = default;
        virtual uint32_t GetIdentifier() const { return kIdentifier; }
        uint32_t m_Category = 0;       // "Category" (upgrade category)
        uint32_t m_FirstBuilding = 0;  // "FirstBuilding" (entity type)
        // The default of 1 applies to a record that exists but was not given a number.
        // GetBuildingUpgradeNumScholars answers 0 for an index outside the list, so the two cases
        // differ.
        int32_t m_NumScholars = 1;     // "NumScholars"
        // Not virtual, unlike GetIdentifier: the call is bound to the static type of the record. A
        // type derived from it would need its own call to have further fields serialized.
        void Serialize(Tw::ISerializer* serializer, uint32_t version);
    };
    struct SSettlerUpgradeCategory {
        static constexpr uint32_t kIdentifier = 0x8DC75427u;
        virtual ~SSettlerUpgradeCategory() = default;
        virtual uint32_t GetIdentifier() const { return kIdentifier; }
        uint32_t m_Category = 0;      // "Category" (upgrade category)
        // An entity category, where the building record above holds an entity type in the matching
        // place. The two IDs belong to different managers (kEntityCategoriesKey and
        // kEntityTypesKey) and cannot be exchanged.
        uint32_t m_FirstSettler = 0;  // "FirstSettler" (entity category)
        void Serialize(Tw::ISerializer* serializer, uint32_t version);
    };
    // Trade prices of one good.  The good is named by "GoodType" (optional;
    // 0 when absent), the key of the lookups by good type.
    struct STradeResource {
        static constexpr uint32_t kIdentifier = 0x95DFC867u;
        virtual ~STradeResource() = default;
        virtual uint32_t GetIdentifier() const { return kIdentifier; }
        // Records that leave the good out all share the key 0, and nothing in the record enforces
        // unique goods. With two records for one good the lookup answers the first, so the order
        // of the list matters and the later record has no effect on the prices.
        uint32_t m_GoodType = 0;
        // A price of 0.0 is also what the price getters answer for a good without a record. Code
        // that has to tell a free good from an unlisted one should call FindTradeResource and test
        // for null.
        float m_BasePrice = 0.0f;
        float m_MinPrice = 0.0f;
        float m_MaxPrice = 0.0f;
        float m_Inflation = 0.0f;
        float m_Deflation = 0.0f;
        float m_WorkAmount = 0.0f;
        void Serialize(Tw::ISerializer* serializer, uint32_t version);
    };
    struct SLuxuryGood {
        static constexpr uint32_t kIdentifier = 0x28CFDDBDu;
        virtual ~SLuxuryGood() = default;
        virtual uint32_t GetIdentifier() const { return kIdentifier; }
        // Stays 0 in the record of defaults that GetLuxuryGood answers for a bad index, so a test
        // for good 0 tells a caller that the index was outside the list.
        uint32_t m_GoodType = 0;          // "GoodType" (required)
        bool m_SpouseOnly = false;        // "SpouseOnly"
        int32_t m_DurationInSeconds = 0;  // "DurationInSeconds" (required)
        void Serialize(Tw::ISerializer* serializer, uint32_t version);
    };
    // Has neither virtual functions nor an identifier, so it is just the two values and cannot be
    // asked for its type as the other records can. The defaults of both fields match the record of
    // zeros that GetTaxLevel answers outside the list.
    struct STaxLevel {
        float m_Factor = 0.0f;  // "Factor"
        uint32_t m_Amount = 0;  // "Amount"
        void Serialize(Tw::ISerializer* serializer, uint32_t version);
    };

    // Does no work of its own and relies on the in-class initialisers. A new number, bool or
    // pointer added without one would hold an indeterminate value after a plain new, and would
    // keep it if reading does not set it.
    CLogicProperties() = default;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // One entry point for both directions, since the serializer decides whether values are read or
    // written. The repairs and the extension file belong to reading only.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }

    // The member table of the plain members (135 entries).
    static Tw::CMemberTable& GetMemberTable();

    // ---- getters used by the logic

    // TaxCollectorType, or the entity type "U_TaxCollector" when it is 0.
    uint32_t GetTaxCollectorType() const;

    // Upper bound for the three getters below: valid indices run from 0 to this number minus 1.
    // The cast narrows size_t to the 32-bit index type that the getters take.
    uint32_t GetNumberOfBuildingUpgradeCategories() const {
        return static_cast<uint32_t>(m_BuildingUpgradeCategories.size());
    }
    // Category, FirstBuilding and NumScholars of the i-th building upgrade
    // category; 0 outside the list.
    uint32_t GetBuildingUpgradeCategory(uint32_t i) const;
    // Uses the same index as the category getter, so the answers for one i describe one record. An
    // answer of 0 can mean either a bad index or a record whose building was never set; compare i
    // with the count to tell them apart.
    uint32_t GetBuildingUpgradeFirstBuilding(uint32_t i) const;
    int32_t GetBuildingUpgradeNumScholars(uint32_t i) const;

    uint32_t GetNumberOfLuxuryGoods() const { return static_cast<uint32_t>(m_LuxuryGoods.size()); }
    // The i-th luxury good; outside the list a record of defaults (good 0).
    const SLuxuryGood& GetLuxuryGood(uint32_t i) const;

    // The goods of city status n for 1 <= n <= NumberOfCityStatus within the
    // list; otherwise an empty goods list.
    const CGoodAmounts& GetCityStatusCost(uint32_t n) const;
    // The i-th tax level, or a record of zeros.
    const STaxLevel& GetTaxLevel(uint32_t i) const;
    // The bound for GetTaxLevel and also the limit for the default tax level. With 4 levels the
    // valid values are 0 to 3, and a default of 4 read from the file falls back to 0.
    uint32_t GetNumberOfTaxLevels() const { return static_cast<uint32_t>(m_TaxLevels.size()); }
    // The i-th factor, or 0.0.
    float GetBuildingProsperityFactor(uint32_t i) const;
    // The i-th knight-title threshold, or 0.
    uint32_t GetPrestigePointsRequired(uint32_t i) const;
    // The i-th settler limit; the last one beyond the list; 0 for none.
    uint32_t GetSettlerLimit(uint32_t i) const;

    // The first trade resource of the good type (null when none) and its
    // prices (0.0 when none).
    const STradeResource* FindTradeResource(uint32_t goodType) const;
    // The three price getters cover base price, inflation and deflation. The minimum, the maximum
    // and the work amount have no getter of their own and are reached through FindTradeResource,
    // whose result must be tested for null first.
    float GetTradeResourceBasePrice(uint32_t goodType) const;
    float GetTradeResourceInflation(uint32_t goodType) const;
    float GetTradeResourceDeflation(uint32_t goodType) const;

    // Fog-of-war transition in tenths of a second; tax collection frequency
    // in turns of 100 ms (at least 1).
    int32_t GetFoWTransitionDuration() const { return m_FoWTransitionDuration; }
    // Counted in a different unit from its neighbour by meaning, though both units last 100 ms: a
    // value of 10 is ten turns, or one second. The lower limit of 1 lets callers divide by it or
    // take a remainder without meeting zero.
    int32_t GetTaxCollectionFrequency() const { return m_TaxCollectionFrequency; }

    // The list getters hand out references to the lists themselves, not copies. A reference or
    // iterator becomes invalid when the object is deleted, and iterators also when the list is
    // refilled, so do not keep them across a new reading. Unlike the index getters, operator[] on
    // these vectors checks nothing.
    const std::vector<SBuildingUpgradeCategory>& GetBuildingUpgradeCategories() const {
        return m_BuildingUpgradeCategories;
    }
    const std::vector<SSettlerUpgradeCategory>& GetSettlerUpgradeCategories() const {
        return m_SettlerUpgradeCategories;
    }
    const std::vector<STradeResource>& GetTradeResources() const { return m_TradeResources; }
    const std::vector<SLuxuryGood>& GetLuxuryGoods() const { return m_LuxuryGoods; }
    const std::vector<uint32_t>& GetSpouseTypes() const { return m_SpouseTypes; }
    // Counts from 0, whereas GetCityStatusCost counts from 1: the cost of city status 3 is element
    // 2 here. Mixing the two shifts each cost by one level.
    const std::vector<CGoodAmounts>& GetCityStatusCosts() const { return m_CityStatusCosts; }
    const std::vector<uint32_t>& GetSettlerLimits() const { return m_SettlerLimits; }
    const std::vector<uint32_t>& GetWealthGoodTypes() const { return m_WealthGoodTypes; }
    const std::vector<uint32_t>& GetNeedSatisfactionPriorities() const { return m_NeedSatisfactionPriorities; }
    const std::vector<uint32_t>& GetResourceReservationPriorities() const { return m_ResourceReservationPriorities; }
    const std::vector<STaxLevel>& GetTaxLevels() const { return m_TaxLevels; }
    const std::vector<float>& GetBuildingProsperityFactors() const { return m_BuildingProsperityFactors; }
    const std::vector<uint32_t>& GetKnightTitles() const { return m_KnightTitles; }
    // The ascending order holds after reading, so a search may stop at the first threshold above
    // the value. It is not restored when someone changes the public list later.
    const std::vector<float>& GetCityReputationThresholds() const { return m_CityReputationThresholds; }
    const std::vector<uint32_t>& GetEntityTypesToPreload() const { return m_EntityTypesToPreload; }

    // The four values kept for other parts of the logic (not in the file).
    int32_t GetExtraValue(uint32_t i) const { return i < 4 ? m_ExtraValues[i] : 0; }

    // Getters of the plain members.
    int32_t GetCompensationOnBuildingSale() const { return m_CompensationOnBuildingSale; }
    // From here on the getters return a field as it stands, with no range check or conversion.
    // What the file supplies reaches the caller directly, apart from the few values repaired
    // during reading.
    float GetBuildingUnderConstructionExplorationFactor() const { return m_BuildingUnderConstructionExplorationFactor; }
    float GetBuildingPlacementSnapDistance() const { return m_BuildingPlacementSnapDistance; }
    float GetWallTurretPlacementSnapDistance() const { return m_WallTurretPlacementSnapDistance; }
    float GetBuildingPlacementRoadSnapDistance() const { return m_BuildingPlacementRoadSnapDistance; }
    float GetRoadPlacementSnapDistance() const { return m_RoadPlacementSnapDistance; }
    float GetWeatherExplorationBuildingRainFactor() const { return m_WeatherExplorationBuildingRainFactor; }
    float GetWeatherExplorationSettlerRainFactor() const { return m_WeatherExplorationSettlerRainFactor; }
    float GetWeatherMoveSpeedRainFactor() const { return m_WeatherMoveSpeedRainFactor; }
    float GetWeatherExplorationBuildingSnowFactor() const { return m_WeatherExplorationBuildingSnowFactor; }
    float GetWeatherExplorationSettlerSnowFactor() const { return m_WeatherExplorationSettlerSnowFactor; }
    float GetWeatherMoveSpeedSnowFactor() const { return m_WeatherMoveSpeedSnowFactor; }
    // Signed and starting at 0, while the weather factors around it are floats starting at 1.0.
    // Each default is the neutral one for its kind: 0 for an amount that is added, 1.0 for a
    // factor that is multiplied.
    int32_t GetWeatherMissChanceChangeRain() const { return m_WeatherMissChanceChangeRain; }
    int32_t GetWeatherMissChanceChangeSnow() const { return m_WeatherMissChanceChangeSnow; }
    float GetAttackMoveRange() const { return m_AttackMoveRange; }
    int32_t GetResourceDoodadWarnAmount() const { return m_ResourceDoodadWarnAmount; }
    int32_t GetFeedbackHandlerUpdateFrequency() const { return m_FeedbackHandlerUpdateFrequency; }
    int32_t GetFeedbackHandlerTimeStaysInSystem() const { return m_FeedbackHandlerTimeStaysInSystem; }
    int32_t GetHeroResurrectionTime() const { return m_HeroResurrectionTime; }
    int32_t GetHeroResurrectionSlippage() const { return m_HeroResurrectionSlippage; }
    float GetHeroResurrectionRadius() const { return m_HeroResurrectionRadius; }
    float GetHeroResurrectionHealthFactor() const { return m_HeroResurrectionHealthFactor; }
    float GetHeroResurrectionActionPointFactor() const { return m_HeroResurrectionActionPointFactor; }
    int32_t GetHeroComatoseExploration() const { return m_HeroComatoseExploration; }
    float GetWorkerFlightDistance() const { return m_WorkerFlightDistance; }
    int32_t GetMaxExperiencePoints() const { return m_MaxExperiencePoints; }
    float GetEnergyRequiredForWeatherChange() const { return m_EnergyRequiredForWeatherChange; }
    float GetDefaultDurationOfWeatherChange() const { return m_DefaultDurationOfWeatherChange; }
    float GetEnergyDeductedFromOtherPlayers() const { return m_EnergyDeductedFromOtherPlayers; }
    float GetConstructionSiteHealthFactor() const { return m_ConstructionSiteHealthFactor; }
    float GetGuardMaxDistanceBuilding() const { return m_GuardMaxDistanceBuilding; }
    float GetGuardMoveDistanceBuilding() const { return m_GuardMoveDistanceBuilding; }
    float GetGuardMoveDistanceBuildingSecond() const { return m_GuardMoveDistanceBuildingSecond; }
    float GetGuardMoveDistanceOther() const { return m_GuardMoveDistanceOther; }
    float GetNPCInteractionDistance() const { return m_NPCInteractionDistance; }
    float GetObjectInteractionDistance() const { return m_ObjectInteractionDistance; }
    uint32_t GetWeatherTowerAnim() const { return m_WeatherTowerAnim; }
    float GetRoadMinimumLength() const { return m_RoadMinimumLength; }
    float GetRoadMetersPerRoadUnit() const { return m_RoadMetersPerRoadUnit; }
    uint32_t GetFireHealthDecreasePerSecond() const { return m_FireHealthDecreasePerSecond; }
    float GetFireSpreadConstant() const { return m_FireSpreadConstant; }
    float GetFireAlarmRadius() const { return m_FireAlarmRadius; }
    float GetEffectOfPercipitationOnFireModifier() const { return m_EffectOfPercipitationOnFireModifier; }
    float GetFireProjectileDecreasePerSecond() const { return m_FireProjectileDecreasePerSecond; }
    // Seconds and points are both integers, so a rate formed from them needs a floating-point
    // division. With the defaults of 5 seconds and 1 point, 1 / 5 in integers is 0, while 1.0f / 5
    // is 0.2 points per second.
    int32_t GetSettlerHealingSeconds() const { return m_SettlerHealingSeconds; }
    int32_t GetSettlerHealingPoints() const { return m_SettlerHealingPoints; }
    uint32_t GetRepairHealthIncreasePerSecond() const { return m_RepairHealthIncreasePerSecond; }
    int32_t GetMaxDeltaForCityTerrain() const { return m_MaxDeltaForCityTerrain; }
    int32_t GetMaxDeltaForOuterRimTerrain() const { return m_MaxDeltaForOuterRimTerrain; }
    // At least 30 once the object has been read: 45 stays 45, while 20 and a value that is not a
    // number both become 30. A value written straight to the field afterwards skips this limit.
    float GetMinDegreesBetweenWallSegments() const { return m_MinDegreesBetweenWallSegments; }
    float GetIllSpeedModifier() const { return m_IllSpeedModifier; }
    float GetFireAlarmSpeedModifier() const { return m_FireAlarmSpeedModifier; }
    float GetSpeedFactorRoad() const { return m_SpeedFactorRoad; }
    float GetHygieneLossWork() const { return m_HygieneLossWork; }
    float GetHygieneLossIdle() const { return m_HygieneLossIdle; }
    float GetNutritionLossWork() const { return m_NutritionLossWork; }
    float GetClothingLossWork() const { return m_ClothingLossWork; }
    float GetNutritionLossIdle() const { return m_NutritionLossIdle; }
    float GetClothingLossIdle() const { return m_ClothingLossIdle; }
    float GetEntertainmentLossWork() const { return m_EntertainmentLossWork; }
    float GetEntertainmentLossIdle() const { return m_EntertainmentLossIdle; }
    float GetMedicineLossWork() const { return m_MedicineLossWork; }
    float GetMedicineLossIdle() const { return m_MedicineLossIdle; }
    // A plain number from the file, not the size of the cost list, so the two can disagree. With 5
    // here and 3 costs in the list, GetCityStatusCost answers an empty goods list for status 4 and
    // 5; with 2 here it does so for status 3 although a cost exists.
    uint32_t GetNumberOfCityStatus() const { return m_NumberOfCityStatus; }
    float GetFertileSoilYieldModifier() const { return m_FertileSoilYieldModifier; }
    float GetSemiFertileSoilYieldModifier() const { return m_SemiFertileSoilYieldModifier; }
    float GetFertileSoilGrowSpeedModifier() const { return m_FertileSoilGrowSpeedModifier; }
    float GetSemiFertileSoilGrowSpeedModifier() const { return m_SemiFertileSoilGrowSpeedModifier; }
    int32_t GetWorkerMourningDuration() const { return m_WorkerMourningDuration; }
    uint32_t GetCollectAmount() const { return m_CollectAmount; }
    float GetProviderSearchNumGoodsFactor() const { return m_ProviderSearchNumGoodsFactor; }
    float GetProviderSearchDistanceFactor() const { return m_ProviderSearchDistanceFactor; }
    uint32_t GetWellWaterAmountWarning() const { return m_WellWaterAmountWarning; }
    float GetFleeSpeedModifier() const { return m_FleeSpeedModifier; }
    float GetRepairAlarmRadius() const { return m_RepairAlarmRadius; }
    // The good, the task list and the provider category of the fire alarm are three separate IDs,
    // each 0 by default; the repair alarm has its own set. Setting one of them does not set the
    // others.
    uint32_t GetFireAlarmGood() const { return m_FireAlarmGood; }
    uint32_t GetFireAlarmTL() const { return m_FireAlarmTL; }
    uint32_t GetFireAlarmGoodProviderCategory() const { return m_FireAlarmGoodProviderCategory; }
    uint32_t GetRepairAlarmGood() const { return m_RepairAlarmGood; }
    uint32_t GetRepairAlarmTL() const { return m_RepairAlarmTL; }
    uint32_t GetRepairAlarmGoodProviderCategory() const { return m_RepairAlarmGoodProviderCategory; }
    float GetWaterDepthBlockingThreshold() const { return m_WaterDepthBlockingThreshold; }
    // Never 0 after reading, because 0 is raised to 1, so it can serve as a starting health or a
    // divisor. The repair tests for 0 only; this unsigned type cannot hold a negative value.
    uint32_t GetConstructionSiteHealth() const { return m_ConstructionSiteHealth; }
    float GetKnockDownTimeFactor() const { return m_KnockDownTimeFactor; }
    int32_t GetFireSizeModificationAmountPerFireAlarmGood() const {
        return m_FireSizeModificationAmountPerFireAlarmGood;
    }
    int32_t GetDamageModificationAmountPerRepairAlarmGoodBuilding() const {
        return m_DamageModificationAmountPerRepairAlarmGoodBuilding;
    }
    int32_t GetDamageModificationAmountPerRepairAlarmGoodWall() const {
        return m_DamageModificationAmountPerRepairAlarmGoodWall;
    }
    // The amounts per turn are floats, while the amounts per repair good above are whole numbers.
    // Adding a per-turn amount to an integer in each turn drops its fraction every time, so 0.5
    // would never add up to anything.
    float GetDamageModificationAmountPerTurnBuilding() const { return m_DamageModificationAmountPerTurnBuilding; }
    float GetDamageModificationAmountPerTurnWall() const { return m_DamageModificationAmountPerTurnWall; }
    float GetWallMetersPerWallUnit() const { return m_WallMetersPerWallUnit; }
    float GetWealthGoodDecayPerSecond() const { return m_WealthGoodDecayPerSecond; }
    float GetTrailSpeedModifier() const { return m_TrailSpeedModifier; }
    int32_t GetMaxSmoothHeight() const { return m_MaxSmoothHeight; }
    int32_t GetSmoothBorder() const { return m_SmoothBorder; }
    float GetBuildingHeightChoiceRange() const { return m_BuildingHeightChoiceRange; }
    float GetMarketHeightChoiceRange() const { return m_MarketHeightChoiceRange; }
    // Returns a reference into this object, so the goods list lives only as long as the object
    // does. Copy it if the cost has to outlast that.
    const CGoodAmounts& GetRoadCostPerRoadUnit() const { return m_RoadCostPerRoadUnit; }
    float GetFindBuildingDelta() const { return m_FindBuildingDelta; }
    bool GetDisableReservationPriorities() const { return m_DisableReservationPriorities; }
    bool GetLogResourceReservations() const { return m_LogResourceReservations; }
    uint32_t GetWealthGoodUsedForBuildingLights() const { return m_WealthGoodUsedForBuildingLights; }
    int32_t GetMaxSpecialUpgradeResourceCarried() const { return m_MaxSpecialUpgradeResourceCarried; }
    float GetSpecialUpgradeMaxRadius() const { return m_SpecialUpgradeMaxRadius; }
    float GetSecurityIncreasePerSecond() const { return m_SecurityIncreasePerSecond; }
    float GetTerritoryBonus() const { return m_TerritoryBonus; }
    uint32_t GetShallowWaterResourceType() const { return m_ShallowWaterResourceType; }
    float GetFoWWasSeenFactor() const { return m_FoWWasSeenFactor; }
    float GetFoWVisibilityThreshold() const { return m_FoWVisibilityThreshold; }
    uint32_t GetMaxBuildingEarnings() const { return m_MaxBuildingEarnings; }
    // An index into the tax levels, not an amount. After reading it lies inside the list, except
    // when the list is empty: then it is 0 and GetTaxLevel(0) answers the record of zeros.
    uint32_t GetDefaultTaxLevel() const { return m_DefaultTaxLevel; }
    int32_t GetCarnivoreHealingSeconds() const { return m_CarnivoreHealingSeconds; }
    int32_t GetCarnivoreHealingPoints() const { return m_CarnivoreHealingPoints; }
    uint32_t GetTerritoryPriceLow() const { return m_TerritoryPriceLow; }
    uint32_t GetTerritoryPriceNormal() const { return m_TerritoryPriceNormal; }
    uint32_t GetTerritoryPriceHigh() const { return m_TerritoryPriceHigh; }
    uint32_t GetTerritoryPriceExpensive() const { return m_TerritoryPriceExpensive; }
    uint32_t GetTerritoryPriceVeryExpensive() const { return m_TerritoryPriceVeryExpensive; }
    float GetMetaFormationDefaultRowDistance() const { return m_MetaFormationDefaultRowDistance; }
    float GetMetaFormationDefaultColDistance() const { return m_MetaFormationDefaultColDistance; }
    float GetMetaFormationCartRowDistance() const { return m_MetaFormationCartRowDistance; }
    float GetMetaFormationCartColDistance() const { return m_MetaFormationCartColDistance; }
    float GetMetaFormationEngineRowDistance() const { return m_MetaFormationEngineRowDistance; }
    float GetMetaFormationEngineColDistance() const { return m_MetaFormationEngineColDistance; }
    float GetInitialIllnessProbability() const { return m_InitialIllnessProbability; }
    int32_t GetInitialIllnessNumSettlers() const { return m_InitialIllnessNumSettlers; }
    float GetIllnessProbabilityBySettlersAmount() const { return m_IllnessProbabilityBySettlersAmount; }
    int32_t GetIllnessProbabilityBySettlersNumSettlers() const { return m_IllnessProbabilityBySettlersNumSettlers; }
    float GetIllnessProbabilityPerDirtyBuilding() const { return m_IllnessProbabilityPerDirtyBuilding; }
    uint32_t GetStorehouseFullWarningLimit() const { return m_StorehouseFullWarningLimit; }
    uint32_t GetStorehouseAlmostFullWarningLimit() const { return m_StorehouseAlmostFullWarningLimit; }
    // Can be as large as FLT_MAX when the file gives no value. Multiplying that by more than 1
    // overflows to infinity, so limit the result to the remaining difference before storing it.
    float GetCityReputationAdjustPerSecond() const { return m_CityReputationAdjustPerSecond; }
    float GetDistanceToMarketplaceToCountStrikingWorker() const { return m_DistanceToMarketplaceToCountStrikingWorker; }
    uint32_t GetNumberOfBuildingsPerTaxCollector() const { return m_NumberOfBuildingsPerTaxCollector; }
    uint32_t GetMaxNumberOfTaxCollectorsPerTaxCollection() const { return m_MaxNumberOfTaxCollectorsPerTaxCollection; }

    // ---- the plain members (the member table, in its order)
    int32_t m_CompensationOnBuildingSale = 100;
    // The 135 fields of this block match the 135 entries of the member table one to one and in the
    // same order. A new plain field needs a default here, a table entry at the same position and
    // usually a getter; without the entry it keeps its default whatever the file says.
    float m_BuildingUnderConstructionExplorationFactor = 1.0f;
    float m_BuildingPlacementSnapDistance = 100.0f;
    float m_WallTurretPlacementSnapDistance = 100.0f;
    float m_BuildingPlacementRoadSnapDistance = 100.0f;
    float m_RoadPlacementSnapDistance = 100.0f;
    float m_WeatherExplorationBuildingRainFactor = 1.0f;
    float m_WeatherExplorationSettlerRainFactor = 1.0f;
    float m_WeatherMoveSpeedRainFactor = 1.0f;
    float m_WeatherExplorationBuildingSnowFactor = 1.0f;
    float m_WeatherExplorationSettlerSnowFactor = 1.0f;
    float m_WeatherMoveSpeedSnowFactor = 1.0f;
    int32_t m_WeatherMissChanceChangeRain = 0;
    int32_t m_WeatherMissChanceChangeSnow = 0;
    float m_AttackMoveRange = 1.0f;
    int32_t m_ResourceDoodadWarnAmount = 0;
    int32_t m_FeedbackHandlerUpdateFrequency = 15;
    int32_t m_FeedbackHandlerTimeStaysInSystem = 60;
    int32_t m_HeroResurrectionTime = 1;
    int32_t m_HeroResurrectionSlippage = 0;
    float m_HeroResurrectionRadius = 0.0f;
    float m_HeroResurrectionHealthFactor = 0.0f;
    float m_HeroResurrectionActionPointFactor = 0.0f;
    int32_t m_HeroComatoseExploration = 0;
    float m_WorkerFlightDistance = 0.0f;
    int32_t m_MaxExperiencePoints = 0;
    float m_EnergyRequiredForWeatherChange = 0.0f;
    float m_DefaultDurationOfWeatherChange = 0.0f;
    float m_EnergyDeductedFromOtherPlayers = 0.0f;
    float m_ConstructionSiteHealthFactor = 1.0f;
    float m_GuardMaxDistanceBuilding = 0.0f;
    float m_GuardMoveDistanceBuilding = 0.0f;
    float m_GuardMoveDistanceBuildingSecond = 0.0f;
    float m_GuardMoveDistanceOther = 0.0f;
    float m_NPCInteractionDistance = 300.0f;
    float m_ObjectInteractionDistance = 300.0f;
    // ID fields start at 0, which stands for no ID set. For the tax collector that value even has
    // a rule of its own, as GetTaxCollectorType replaces it with a named entity type.
    uint32_t m_WeatherTowerAnim = 0u;
    float m_RoadMinimumLength = 100.0f;
    float m_RoadMetersPerRoadUnit = 1.0f;
    uint32_t m_FireHealthDecreasePerSecond = 10u;
    float m_FireSpreadConstant = 0.0f;
    float m_FireAlarmRadius = 0.0f;
    float m_EffectOfPercipitationOnFireModifier = 0.2f;
    float m_FireProjectileDecreasePerSecond = 0.0f;
    int32_t m_SettlerHealingSeconds = 5;
    int32_t m_SettlerHealingPoints = 1;
    uint32_t m_RepairHealthIncreasePerSecond = 10u;
    int32_t m_MaxDeltaForCityTerrain = 100;
    int32_t m_MaxDeltaForOuterRimTerrain = 300;
    // The default lies above the lower limit of 30, so a file that leaves the value out keeps 60
    // and is not touched by the repair.
    float m_MinDegreesBetweenWallSegments = 60.0f;
    float m_IllSpeedModifier = 1.0f;
    float m_FireAlarmSpeedModifier = 1.0f;
    float m_SpeedFactorRoad = 1.0f;
    float m_HygieneLossWork = 0.0f;
    float m_HygieneLossIdle = 0.0f;
    float m_NutritionLossWork = 0.0f;
    float m_ClothingLossWork = 0.0f;
    float m_NutritionLossIdle = 0.0f;
    float m_ClothingLossIdle = 0.0f;
    float m_EntertainmentLossWork = 0.0f;
    float m_EntertainmentLossIdle = 0.0f;
    float m_MedicineLossWork = 0.0f;
    float m_MedicineLossIdle = 0.0f;
    // With this default GetCityStatusCost finds no valid n, since 1 <= n <= 0 cannot hold, and
    // answers the empty goods list even if costs are present.
    uint32_t m_NumberOfCityStatus = 0u;
    float m_FertileSoilYieldModifier = 1.0f;
    float m_SemiFertileSoilYieldModifier = 0.8f;
    float m_FertileSoilGrowSpeedModifier = 1.0f;
    float m_SemiFertileSoilGrowSpeedModifier = 1.0f;
    int32_t m_WorkerMourningDuration = 0;
    uint32_t m_CollectAmount = 1u;
    float m_ProviderSearchNumGoodsFactor = 0.0f;
    float m_ProviderSearchDistanceFactor = 1.0f;
    uint32_t m_WellWaterAmountWarning = 0u;
    float m_FleeSpeedModifier = 1.0f;
    float m_RepairAlarmRadius = 0.0f;
    uint32_t m_FireAlarmGood = 0u;
    uint32_t m_FireAlarmTL = 0u;
    uint32_t m_FireAlarmGoodProviderCategory = 0u;
    uint32_t m_RepairAlarmGood = 0u;
    uint32_t m_RepairAlarmTL = 0u;
    uint32_t m_RepairAlarmGoodProviderCategory = 0u;
    float m_WaterDepthBlockingThreshold = 50.0f;
    uint32_t m_ConstructionSiteHealth = 10u;
    float m_KnockDownTimeFactor = 1.0f;
    int32_t m_FireSizeModificationAmountPerFireAlarmGood = 0;
    int32_t m_DamageModificationAmountPerRepairAlarmGoodBuilding = 0;
    int32_t m_DamageModificationAmountPerRepairAlarmGoodWall = 0;
    float m_DamageModificationAmountPerTurnBuilding = 1.0f;
    float m_DamageModificationAmountPerTurnWall = 1.0f;
    float m_WallMetersPerWallUnit = 10.0f;
    float m_WealthGoodDecayPerSecond = 0.0f;
    float m_TrailSpeedModifier = 1.0f;
    int32_t m_MaxSmoothHeight = 100;
    int32_t m_SmoothBorder = 3;
    float m_BuildingHeightChoiceRange = 0.0f;
    float m_MarketHeightChoiceRange = 0.0f;
    // The one plain field that is not a number or a bool. It has no initialiser and so depends on
    // the default constructor of CGoodAmounts for its starting state.
    CGoodAmounts m_RoadCostPerRoadUnit;
    float m_FindBuildingDelta = 0.0f;
    bool m_DisableReservationPriorities = false;
    bool m_LogResourceReservations = false;
    uint32_t m_WealthGoodUsedForBuildingLights = 0u;
    int32_t m_MaxSpecialUpgradeResourceCarried = 5;
    float m_SpecialUpgradeMaxRadius = 3200.0f;
    float m_SecurityIncreasePerSecond = 0.0f;
    float m_TerritoryBonus = 1.0f;
    uint32_t m_ShallowWaterResourceType = 0u;
    float m_FoWWasSeenFactor = 0.25f;
    float m_FoWVisibilityThreshold = 0.75f;
    uint32_t m_MaxBuildingEarnings = 1000u;
    // Index 0 is also what the repair falls back to, so a file without this value and a file with
    // one beyond the list end up with the same tax level.
    uint32_t m_DefaultTaxLevel = 0u;
    int32_t m_CarnivoreHealingSeconds = 1;
    int32_t m_CarnivoreHealingPoints = 0;
    // The five price steps start out equal, and nothing in the class forces them to rise from low
    // to very expensive. Code that assumes an order depends on the file.
    uint32_t m_TerritoryPriceLow = 10u;
    uint32_t m_TerritoryPriceNormal = 10u;
    uint32_t m_TerritoryPriceHigh = 10u;
    uint32_t m_TerritoryPriceExpensive = 10u;
    uint32_t m_TerritoryPriceVeryExpensive = 10u;
    float m_MetaFormationDefaultRowDistance = 450.0f;
    float m_MetaFormationDefaultColDistance = 650.0f;
    float m_MetaFormationCartRowDistance = 400.0f;
    float m_MetaFormationCartColDistance = 700.0f;
    float m_MetaFormationEngineRowDistance = 1000.0f;
    float m_MetaFormationEngineColDistance = 1000.0f;
    float m_InitialIllnessProbability = 0.01f;
    int32_t m_InitialIllnessNumSettlers = 60;
    float m_IllnessProbabilityBySettlersAmount = 0.0f;
    int32_t m_IllnessProbabilityBySettlersNumSettlers = 10;
    float m_IllnessProbabilityPerDirtyBuilding = 0.0f;
    uint32_t m_StorehouseFullWarningLimit = 10u;
    uint32_t m_StorehouseAlmostFullWarningLimit = 50u;
    // FLT_MAX from <cfloat> is the largest finite float, about 3.4e38. As a rate it amounts to no
    // practical limit, so an unset value lets an adjustment happen in full rather than not at all.
    float m_CityReputationAdjustPerSecond = FLT_MAX;
    float m_DistanceToMarketplaceToCountStrikingWorker = 1500.0f;
    // Read it through GetTaxCollectorType instead of directly. That getter replaces 0 by the
    // entity type "U_TaxCollector", while the field still shows the 0.
    uint32_t m_TaxCollectorType = 0u;
    uint32_t m_NumberOfBuildingsPerTaxCollector = 1u;
    uint32_t m_MaxNumberOfTaxCollectorsPerTaxCollection = 10u;

    // ---- the lists
    std::vector<SBuildingUpgradeCategory> m_BuildingUpgradeCategories;
    std::vector<SSettlerUpgradeCategory> m_SettlerUpgradeCategories;
    std::vector<STradeResource> m_TradeResources;
    std::vector<SLuxuryGood> m_LuxuryGoods;
    std::vector<uint32_t> m_SpouseTypes;
    std::vector<CGoodAmounts> m_CityStatusCosts;  // index 0: city status 1
    // The index getter repeats the last entry instead of falling back to 0. With the limits 50,
    // 100 and 150, index 1 gives 100, index 7 gives 150, and an empty list gives 0.
    std::vector<uint32_t> m_SettlerLimits;
    std::vector<uint32_t> m_WealthGoodTypes;
    std::vector<uint32_t> m_NeedSatisfactionPriorities;
    std::vector<uint32_t> m_ResourceReservationPriorities;
    std::vector<STaxLevel> m_TaxLevels;
    std::vector<float> m_BuildingProsperityFactors;
    // Holds the numbers behind GetPrestigePointsRequired, one threshold per title, and not IDs of
    // titles as the name might suggest.
    std::vector<uint32_t> m_KnightTitles;
    std::vector<float> m_CityReputationThresholds;  // ascending
    std::vector<uint32_t> m_EntityTypesToPreload;

    // 25 tenths are 2.5 seconds. Code that counts in seconds has to divide by 10, and in floating
    // point, or the half second is lost.
    int32_t m_FoWTransitionDuration = 25;  // tenths of a second
    // Starts at 1 so that the promised minimum already holds for an object that has not been read.
    int32_t m_TaxCollectionFrequency = 1;  // turns
    // GetExtraValue guards the index: 3 gives 424242, while 4 and above give 0. Its index is
    // unsigned, so a negative argument turns into a huge number and gives 0 as well.
    int32_t m_ExtraValues[4] = {0, 100, 100, 424242};

    // The file system in which Serialize looks for the building-upgrade
    // extension file while reading (null: the file-system manager).
    void SetFileSystem(Tw::IFileSystem* fileSystem) { m_FileSystem = fileSystem; }

private:
    // Covers the vectors, which the member table of plain members does not contain. A new list
    // needs its own handling here.
    void SerializeLists(Tw::ISerializer* serializer);
    // Has to run after both the plain members and the lists are filled: the default tax level can
    // only be checked against a complete list of tax levels, and sorting the thresholds earlier
    // would leave later entries out of order.
    void RepairAfterReading(Tw::ISerializer* serializer);
    void ReadUpgradeExtension();

    // Borrowed, not owned: the class declares no destructor that would delete it, so the caller
    // keeps the file system alive while the object reads. Copying the object copies just the
    // pointer, and both copies then refer to the same file system.
    Tw::IFileSystem* m_FileSystem = nullptr;
};

// Creates the object with its defaults and reads "Config\Logic.xml" through
// the file-system manager (fileSystem null) or the given file system.  A
// missing file or required element throws Tw::CException.  The caller owns
// the result.
CLogicProperties* LoadLogicProperties(Tw::IFileSystem* fileSystem = nullptr);

}  // namespace EGL
