/*
 * Declares plain data holders with public fields, whose initializers give the state before
 * Serialize runs. CBuildingProps extends the blocking props and holds the construction, upgrade,
 * military and loot parts by value, so a building's data is one object and is copied and destroyed
 * as one. Serialize fills the fields first, and only then do ComputeDerivedValues and the small
 * queries give meaningful answers.
 */
#pragma once
// EGL::CBuildBlockProperties: the props of anything that keeps other
// buildings off its ground (its build-blocking areas).  EGL::CBuildingProps:
// the props every building kind shares, read from the `Logic` block of the
// building's type file.

#include <cstdint>
#include <vector>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Props/BlockingRect.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Props/GoodAmounts.h"

namespace EGL {

// Keys that select the ID manager for damage classes, upgrade categories and loot types. The
// member tables pass them on, so a key must agree with the one its manager is known by.
constexpr uint32_t kDamageClassesIDManagerKey = 0xF198A5F4u;
constexpr uint32_t kUpgradeCategoriesIDManagerKey = 0x644B28E4u;
constexpr uint32_t kLootTypesIDManagerKey = 0x4EDA3F05u;

class CBuildBlockProperties : public CEntityProps {
public:
    static constexpr uint32_t kClassId = 0xDE473B17u;

    // Each concrete class has to override this with its own constant; a subclass that forgot would
    // report the id of its parent.
    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }
    // The entity radius, widened to reach the farthest build-blocking corner.
    void ComputeDerivedValues() override;

    // Returns a reference to the member, not a copy, so it must not outlive the props, and
    // iterators from it break when the areas are read again.
    const std::vector<CBlockingRect>& GetBuildBlockingAreas() const { return BuildBlockingAreas; }
    // Component-wise bounds of both corners of every area; (0, 0) and (0, 0)
    // without areas.
    void GetBlockedAreaBounds(C2DVector& lower, C2DVector& upper) const;

    std::vector<CBlockingRect> BuildBlockingAreas;
};

struct SBuilderSlot {
    C2DVector Position;
    float Orientation = 0.0f;  // radians; degrees in [0, 360) in the files

    void Serialize(Tw::ISerializer* serializer, uint32_t version);
};

// Not derived from the entity props and without virtual methods: it exists as a part of
// CBuildingProps and is serialized through it.
class CBuildingConstructionProps {
public:
    int32_t Time = 0;  // seconds with one builder
    uint32_t ConstructionSite = 0;
    uint32_t TaskListConstruction = 0;
    std::vector<SBuilderSlot> BuilderSlots;

    void Serialize(Tw::ISerializer* serializer, uint32_t version);
};

class CUpgradeProperties {
public:
    float Time = 0.0f;
    CGoodAmounts Cost;
    uint32_t Type = 0;
    uint32_t Category = 0;

    void Serialize(Tw::ISerializer* serializer, uint32_t version);
};

class CBuildingMilitaryProps {
public:
    int32_t LeaderLimit = 0;
    int32_t SoldierLimit = 0;
    uint32_t DamageClass = 0;

    void Serialize(Tw::ISerializer* serializer, uint32_t version);
};

struct SLoot {
    // Starts at 4, whereas the other ID fields here start at 0, except ArmorClass, which starts at
    // 1.
    uint32_t Type = 4;

    void Serialize(Tw::ISerializer* serializer, uint32_t version);
};

class CBuildingProps : public CBuildBlockProperties {
public:
    static constexpr uint32_t kClassId = 0x3A4D8B20u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }

    int32_t GetBuilderSlotCount() const { return static_cast<int32_t>(ConstructionInfo.BuilderSlots.size()); }
    // Both conditions count: a worker type with MaxWorkers 0 gives false, and so does a limit of 3
    // with Worker still 0.
    bool HasWorkers() const { return Worker != 0 && MaxWorkers > 0; }

    int32_t MaxWorkers = 0;
    uint32_t Worker = 0;
    bool HideBase = false;
    bool CanBeKnockedDown = false;
    bool CannotBePlacedOnMilitaryUnits = false;
    bool CanBeBuildOnOuterRim = false;
    // True by default, which also makes CBuildingProps::Serialize set IsHeightLocking unless the
    // data says otherwise.
    bool FlattenOnBuild = true;
    uint32_t ArmorClass = 1;
    int32_t ArmorAmount = 0;
    float CollapseTime = 2.0f;
    uint32_t RepairBuildingTL = 0;
    float MinFloorFireSize = 0.0f;
    float MaxFloorFireSize = 0.0f;
    float FireProjectileDecreasePerSecond = -1.0f;  // negative: the logic's value
    bool CanLeaveImmediately = false;
    bool RequiresFertileSoilToBuild = false;
    bool AffectsAnimalFleePath = true;
    float CriticalThresholdSatisfaction = 0.0f;
    float CriticalThresholdNutrition = 0.0f;
    float CriticalThresholdHygiene = 0.0f;
    float CriticalThresholdEntertainment = 0.0f;
    // Wealth and security differ from the other needs: their initial 0.0 lies above the critical
    // -1.0 but below the attention 1.0. Nutrition, for comparison, starts at 0.8, above both its
    // 0.0 and its 0.25.
    float CriticalThresholdWealth = -1.0f;
    float CriticalThresholdClothing = 0.0f;
    float CriticalThresholdSecurity = -1.0f;
    float CriticalThresholdMedicine = 0.0f;
    float AttentionThresholdNutrition = 0.25f;
    float AttentionThresholdHygiene = 0.25f;
    float AttentionThresholdEntertainment = 0.15f;
    float AttentionThresholdWealth = 1.0f;
    float AttentionThresholdClothing = 0.15f;
    float AttentionThresholdSecurity = 1.0f;
    float AttentionThresholdMedicine = 0.0f;
    float InitialNutritionState = 0.8f;
    float InitialHygieneState = 0.6f;
    float InitialEntertainmentState = 0.4f;
    float InitialWealthState = 0.0f;
    float InitialClothingState = 0.8f;
    float InitialSecurityState = 0.0f;
    float InitialMedicineState = 1.0f;
    uint32_t FarmType = 0;
    bool IsAutomaticallyUpgradable = false;
    uint32_t NrOfMonthsToLogInProductionStatistic = 6;
    uint32_t AlarmRepairBuildingTL = 0;
    uint32_t AlarmRepairMaterial = 0;
    uint32_t AlarmRepairProvider = 0;
    bool CanTakeFireDamage = true;
    bool PlacementAcquiresTerritoryOwnership = false;
    uint32_t HygieneCriticalSwarmEffect = 0;
    uint32_t HygieneCriticalSmokeEffect = 0;
    bool NoAutoRepair = false;
    bool ChangesClutterVisibility = true;
    float SpouseProbabilityFactor = 1.0f;
    C2DVector DoorPos;
    C2DVector LeavePos;
    C2DVector IdlePos;
    C2DVector OutstockPos;
    CBuildingConstructionProps ConstructionInfo;
    CUpgradeProperties Upgrade;
    CBuildingMilitaryProps MilitaryInfo;
    CGoodAmount ProducedGood;
    bool InertToTerritoryOwnerChange = false;
    uint32_t RubbleDoodad = 0;
    float IllnessProbabilityModifier = 0.0f;
    SLoot Loot;

    // These lists are not part of the member table. Another vector added here also needs its own
    // call in CBuildingProps::Serialize, or it will be neither read nor written.
    std::vector<uint32_t> BuildOns;
    std::vector<uint32_t> WorkTaskLists;
    std::vector<uint32_t> SpouseWorkTaskLists;
};

}  // namespace EGL
