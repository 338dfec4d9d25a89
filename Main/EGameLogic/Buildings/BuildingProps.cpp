/*
 * Reads and writes the property data of buildings and derives further values from it. The
 * Serialize methods run in both directions: most keep a static member table for plain fields and
 * nested objects, and vectors follow through two local helpers, one for blocks and one for IDs.
 * Later steps depend on what was read earlier: the flatten switch decides the height lock at the
 * end of CBuildingProps::Serialize, and the blocked areas must be loaded before
 * ComputeDerivedValues can widen the blocking radius from their bounds.
 */
#include "EGameLogic/Buildings/BuildingProps.h"

#include <cfloat>
#include <cmath>

#include "EGameLogic/Core/AngleSerializer.h"
#include "EGameLogic/Props/EntityCategories.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {

namespace {

constexpr uint32_t kBuildingPropsOptional = Tw::SerializationFlagOptional;

// A collection of blocks of T (cleared first when reading).
template <class T>
void SerializeBlocks(Tw::ISerializer* serializer, std::vector<T>& items, const char* collection, const char* item) {
    if (serializer->IsReading()) {
        // Clearing makes a second read into the same object replace the old items instead of
        // appending to them.
        items.clear();
        // When reading, the size argument is only a placeholder 0; the returned count drives the
        // loop. When writing it is the other way round: the real size goes in and the return value
        // is ignored.
        const uint32_t count = serializer->BeginOfCollection(collection, 0, kBuildingPropsOptional);
        for (uint32_t i = 0; i < count; ++i) {
            // A fresh value per round starts from the defaults of T, so nothing carries over from
            // the item before.
            T value;
            // The version returned by the block goes straight to the item's own Serialize. Begin
            // and end have to stay paired around that call, in this branch and in the writing one,
            // because both describe the same layout.
            const uint32_t version = serializer->BeginOfBlock(item, 1, 1, 0);
            value.Serialize(serializer, version);
            serializer->EndOfBlock();
            items.push_back(value);
        }
    } else {
        serializer->BeginOfCollection(collection, static_cast<uint32_t>(items.size()), kBuildingPropsOptional);
        for (T& value : items) {
            const uint32_t version = serializer->BeginOfBlock(item, 1, 1, 0);
            value.Serialize(serializer, version);
            serializer->EndOfBlock();
        }
    }
    // Closes the collection for both branches, so an early return added above would leave it open.
    serializer->EndOfCollection();
}

// A collection of IDs written by name (cleared first when reading).
void SerializeIDs(Tw::ISerializer* serializer, std::vector<uint32_t>& ids, uint32_t managerKey, const char* collection,
                  const char* item) {
    // The manager is looked up once and used for the whole list, so one call can only handle IDs
    // of a single kind. The key must be the one of the manager that issued the IDs.
    Tw::CIDManager* manager = Tw::GetIDManagerByIndex(Tw::FindIDManagerIndex(managerKey));
    if (serializer->IsReading()) {
        ids.clear();
        const uint32_t count = serializer->BeginOfCollection(collection, 0, kBuildingPropsOptional);
        for (uint32_t i = 0; i < count; ++i) {
            // Starts at 0, the value the ID fields of the props mostly use as their default,
            // before the serializer fills it in.
            uint32_t id = 0;
            serializer->SerializeID(id, manager, item, 0);
            ids.push_back(id);
        }
    } else {
        serializer->BeginOfCollection(collection, static_cast<uint32_t>(ids.size()), kBuildingPropsOptional);
        for (uint32_t& id : ids) serializer->SerializeID(id, manager, item, 0);
    }
    serializer->EndOfCollection();
}

// Whichever of the two has the larger absolute value (b when equal).
float FartherOf(float a, float b) { return std::fabs(a) > std::fabs(b) ? a : b; }

}  // namespace

void CBuildBlockProperties::Serialize(Tw::ISerializer* serializer, uint32_t version) {
    // Function-local static: the table is constructed on the first call and then shared by all
    // objects of the class. It therefore may hold only offsets and other facts about the class,
    // never values of one object; the object comes in with table.Serialize.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CBuildBlockProperties, CEntityProps>(b.Next(), nullptr, 0);
    });
    (void)version;
    table.Serialize(serializer, this);
    // The areas are a vector of variable length and are not in the table, so they need this call
    // of their own. Reading and writing share it, which keeps their order the same.
    SerializeBlocks(serializer, BuildBlockingAreas, "BuildBlockingAreas", "BuildBlockingArea");
}

void CBuildBlockProperties::GetBlockedAreaBounds(C2DVector& lower, C2DVector& upper) const {
    // Without this exit the extreme start values below would be returned as bounds, and
    // ComputeDerivedValues would turn them into a gigantic radius.
    if (BuildBlockingAreas.empty()) {
        lower = C2DVector();
        upper = C2DVector();
        return;
    }
    // Inverted start values, so that the first rectangle replaces both. The upper bound needs
    // -FLT_MAX, since FLT_MIN is the smallest positive normal float and would hide negative
    // coordinates.
    lower = C2DVector(FLT_MAX, FLT_MAX);
    upper = C2DVector(-FLT_MAX, -FLT_MAX);
    for (const CBlockingRect& rect : BuildBlockingAreas) {
        // Both corners go into both bounds, so a rectangle may list Blocked1 and Blocked2 in any
        // order.
        lower = C2DVector::ComponentMin(lower, C2DVector::ComponentMin(rect.Blocked1, rect.Blocked2));
        upper = C2DVector::ComponentMax(upper, C2DVector::ComponentMax(rect.Blocked1, rect.Blocked2));
    }
}

void CBuildBlockProperties::ComputeDerivedValues() {
    // The base goes first, so that the comparison at the end sees the radius it leaves behind and
    // can only raise it.
    CEntityProps::ComputeDerivedValues();
    C2DVector lower;
    C2DVector upper;
    GetBlockedAreaBounds(lower, upper);
    // Takes the farther side on each axis, which gives the corner of the bounding box most distant
    // from the origin. Bounds (-300, -400) to (200, 100) give (-300, -400) and a length of 500.
    // The box covers all areas together, so its corner may belong to none of them: one area
    // reaching (400, 0) and another reaching (0, 300) also give 500.
    const float length = C2DVector(FartherOf(lower.X, upper.X), FartherOf(lower.Y, upper.Y)).GetLength();
    // Without areas the length is 0, so a radius that is zero or more stays as it was.
    if (length > BlockingRadius) BlockingRadius = length;
}

void SBuilderSlot::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    SerializeC2DVector(serializer, Position, "Position", kBuildingPropsOptional);
    // The angle serializer converts between the radians kept in memory and the degrees in the
    // files; a plain float call would store the wrong unit.
    serializer->SerializeFormatted(&Orientation, GetAngleSerializer(), "Orientation", kBuildingPropsOptional);
}

void CBuildingConstructionProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        // A descriptor finds its member by offset alone, so the Init function has to match the
        // declared type. Time is an int32_t here but a float in CUpgradeProperties, hence the
        // different calls for the same name.
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CBuildingConstructionProps, Time), "Time", kBuildingPropsOptional);
        // An ID member also names its manager by key: the site is an entity type, while the
        // construction task list comes from the task list manager.
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CBuildingConstructionProps, ConstructionSite),
                                   kEntityTypesIDManagerKey, "ConstructionSite", kBuildingPropsOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CBuildingConstructionProps, TaskListConstruction),
                                   kTaskListsIDManagerKey, "TaskListConstruction", kBuildingPropsOptional);
    });
    table.Serialize(serializer, this);
    SerializeBlocks(serializer, BuilderSlots, "BuilderSlots", "BuilderSlot");
}

void CUpgradeProperties::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CUpgradeProperties, Time), "Time", kBuildingPropsOptional);
        // The cost is a nested object with a layout of its own, so it is described by its type and
        // not as a number.
        Tw::InitMemberDescMemberObject<CGoodAmounts>(b.Next(), TW_MEMBER_OFFSET(CUpgradeProperties, Cost), "Cost",
                                                     kBuildingPropsOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CUpgradeProperties, Type), kEntityTypesIDManagerKey,
                                   "Type", kBuildingPropsOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CUpgradeProperties, Category),
                                   kUpgradeCategoriesIDManagerKey, "Category", kBuildingPropsOptional);
    });
    table.Serialize(serializer, this);
}

void CBuildingMilitaryProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CBuildingMilitaryProps, LeaderLimit), "LeaderLimit",
                                kBuildingPropsOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CBuildingMilitaryProps, SoldierLimit), "SoldierLimit",
                                kBuildingPropsOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CBuildingMilitaryProps, DamageClass),
                                   kDamageClassesIDManagerKey, "DamageClass", kBuildingPropsOptional);
    });
    table.Serialize(serializer, this);
}

void SLoot::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(SLoot, Type), kLootTypesIDManagerKey, "Type",
                                   kBuildingPropsOptional);
    });
    table.Serialize(serializer, this);
}

void CBuildingProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    using P = CBuildingProps;
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        // These helpers only shorten the list below. They capture the builder by reference and
        // take a new descriptor with b.Next() on each call, so a new member needs exactly one call
        // and must not call Next() itself as well.
        auto Bool = [&b](uint32_t offset, const char* name) { Tw::InitMemberDescBool(b.Next(), offset, name, kBuildingPropsOptional); };
        auto Float = [&b](uint32_t offset, const char* name) {
            Tw::InitMemberDescFloat(b.Next(), offset, name, kBuildingPropsOptional);
        };
        auto ID = [&b](uint32_t offset, uint32_t key, const char* name) {
            Tw::InitIDMemberDescriptor(b.Next(), offset, key, name, kBuildingPropsOptional);
        };
        auto Vector = [&b](uint32_t offset, const char* name) {
            Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), offset, name, kBuildingPropsOptional);
        };
        // The direct base is CBuildBlockProperties, not CEntityProps; naming the wrong class here
        // would skip a level of the hierarchy.
        Tw::InitMemberDescBaseClass<CBuildingProps, CBuildBlockProperties>(b.Next(), nullptr, 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(P, MaxWorkers), "MaxWorkers", kBuildingPropsOptional);
        ID(TW_MEMBER_OFFSET(P, Worker), kEntityTypesIDManagerKey, "Worker");
        Bool(TW_MEMBER_OFFSET(P, HideBase), "HideBase");
        Bool(TW_MEMBER_OFFSET(P, CanBeKnockedDown), "CanBeKnockedDown");
        Bool(TW_MEMBER_OFFSET(P, CannotBePlacedOnMilitaryUnits), "CannotBePlacedOnMilitaryUnits");
        Bool(TW_MEMBER_OFFSET(P, CanBeBuildOnOuterRim), "CanBeBuildOnOuterRim");
        Bool(TW_MEMBER_OFFSET(P, FlattenOnBuild), "FlattenOnBuild");
        ID(TW_MEMBER_OFFSET(P, ArmorClass), kArmorClassIDManagerKey, "ArmorClass");
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(P, ArmorAmount), "ArmorAmount", kBuildingPropsOptional);
        Float(TW_MEMBER_OFFSET(P, CollapseTime), "CollapseTime");
        ID(TW_MEMBER_OFFSET(P, RepairBuildingTL), kTaskListsIDManagerKey, "RepairBuildingTL");
        Float(TW_MEMBER_OFFSET(P, MinFloorFireSize), "MinFloorFireSize");
        Float(TW_MEMBER_OFFSET(P, MaxFloorFireSize), "MaxFloorFireSize");
        Float(TW_MEMBER_OFFSET(P, FireProjectileDecreasePerSecond), "FireProjectileDecreasePerSecond");
        Bool(TW_MEMBER_OFFSET(P, CanLeaveImmediately), "CanLeaveImmediately");
        Bool(TW_MEMBER_OFFSET(P, RequiresFertileSoilToBuild), "RequiresFertileSoilToBuild");
        Bool(TW_MEMBER_OFFSET(P, AffectsAnimalFleePath), "AffectsAnimalFleePath");
        // Satisfaction has a critical threshold only. The seven needs from nutrition to medicine
        // each have three values: critical, attention and initial state. A new need has to be
        // added to all three groups here and in the header.
        Float(TW_MEMBER_OFFSET(P, CriticalThresholdSatisfaction), "CriticalThresholdSatisfaction");
        Float(TW_MEMBER_OFFSET(P, CriticalThresholdNutrition), "CriticalThresholdNutrition");
        Float(TW_MEMBER_OFFSET(P, CriticalThresholdHygiene), "CriticalThresholdHygiene");
        Float(TW_MEMBER_OFFSET(P, CriticalThresholdEntertainment), "CriticalThresholdEntertainment");
        Float(TW_MEMBER_OFFSET(P, CriticalThresholdWealth), "CriticalThresholdWealth");
        Float(TW_MEMBER_OFFSET(P, CriticalThresholdClothing), "CriticalThresholdClothing");
        Float(TW_MEMBER_OFFSET(P, CriticalThresholdSecurity), "CriticalThresholdSecurity");
        Float(TW_MEMBER_OFFSET(P, CriticalThresholdMedicine), "CriticalThresholdMedicine");
        Float(TW_MEMBER_OFFSET(P, AttentionThresholdNutrition), "AttentionThresholdNutrition");
        Float(TW_MEMBER_OFFSET(P, AttentionThresholdHygiene), "AttentionThresholdHygiene");
        Float(TW_MEMBER_OFFSET(P, AttentionThresholdEntertainment), "AttentionThresholdEntertainment");
        Float(TW_MEMBER_OFFSET(P, AttentionThresholdWealth), "AttentionThresholdWealth");
        Float(TW_MEMBER_OFFSET(P, AttentionThresholdClothing), "AttentionThresholdClothing");
        Float(TW_MEMBER_OFFSET(P, AttentionThresholdSecurity), "AttentionThresholdSecurity");
        Float(TW_MEMBER_OFFSET(P, AttentionThresholdMedicine), "AttentionThresholdMedicine");
        Float(TW_MEMBER_OFFSET(P, InitialNutritionState), "InitialNutritionState");
        Float(TW_MEMBER_OFFSET(P, InitialHygieneState), "InitialHygieneState");
        Float(TW_MEMBER_OFFSET(P, InitialEntertainmentState), "InitialEntertainmentState");
        Float(TW_MEMBER_OFFSET(P, InitialWealthState), "InitialWealthState");
        Float(TW_MEMBER_OFFSET(P, InitialClothingState), "InitialClothingState");
        Float(TW_MEMBER_OFFSET(P, InitialSecurityState), "InitialSecurityState");
        Float(TW_MEMBER_OFFSET(P, InitialMedicineState), "InitialMedicineState");
        ID(TW_MEMBER_OFFSET(P, FarmType), kEntityTypesIDManagerKey, "FarmType");
        Bool(TW_MEMBER_OFFSET(P, IsAutomaticallyUpgradable), "IsAutomaticallyUpgradable");
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(P, NrOfMonthsToLogInProductionStatistic),
                                 "NrOfMonthsToLogInProductionStatistic", kBuildingPropsOptional);
        ID(TW_MEMBER_OFFSET(P, AlarmRepairBuildingTL), kTaskListsIDManagerKey, "AlarmRepairBuildingTL");
        ID(TW_MEMBER_OFFSET(P, AlarmRepairMaterial), kGoodsIDManagerKey, "AlarmRepairMaterial");
        ID(TW_MEMBER_OFFSET(P, AlarmRepairProvider), kEntityCategoriesIDManagerKey, "AlarmRepairProvider");
        Bool(TW_MEMBER_OFFSET(P, CanTakeFireDamage), "CanTakeFireDamage");
        Bool(TW_MEMBER_OFFSET(P, PlacementAcquiresTerritoryOwnership), "PlacementAcquiresTerritoryOwnership");
        ID(TW_MEMBER_OFFSET(P, HygieneCriticalSwarmEffect), kEffectTypesIDManagerKey, "HygieneCriticalSwarmEffect");
        ID(TW_MEMBER_OFFSET(P, HygieneCriticalSmokeEffect), kEffectTypesIDManagerKey, "HygieneCriticalSmokeEffect");
        Bool(TW_MEMBER_OFFSET(P, NoAutoRepair), "NoAutoRepair");
        Bool(TW_MEMBER_OFFSET(P, ChangesClutterVisibility), "ChangesClutterVisibility");
        Float(TW_MEMBER_OFFSET(P, SpouseProbabilityFactor), "SpouseProbabilityFactor");
        Vector(TW_MEMBER_OFFSET(P, DoorPos), "DoorPos");
        Vector(TW_MEMBER_OFFSET(P, LeavePos), "LeavePos");
        Vector(TW_MEMBER_OFFSET(P, IdlePos), "IdlePos");
        Vector(TW_MEMBER_OFFSET(P, OutstockPos), "OutstockPos");
        // The nested objects are members held by value, so each is described by its offset inside
        // the building props and never needs a null check.
        Tw::InitMemberDescMemberObject<CBuildingConstructionProps>(b.Next(), TW_MEMBER_OFFSET(P, ConstructionInfo),
                                                                   "ConstructionInfo", kBuildingPropsOptional);
        Tw::InitMemberDescMemberObject<CUpgradeProperties>(b.Next(), TW_MEMBER_OFFSET(P, Upgrade), "Upgrade",
                                                           kBuildingPropsOptional);
        Tw::InitMemberDescMemberObject<CBuildingMilitaryProps>(b.Next(), TW_MEMBER_OFFSET(P, MilitaryInfo),
                                                               "MilitaryInfo", kBuildingPropsOptional);
        Tw::InitMemberDescMemberObject<CGoodAmount>(b.Next(), TW_MEMBER_OFFSET(P, ProducedGood), "ProducedGood",
                                                    kBuildingPropsOptional);
        Bool(TW_MEMBER_OFFSET(P, InertToTerritoryOwnerChange), "InertToTerritoryOwnerChange");
        ID(TW_MEMBER_OFFSET(P, RubbleDoodad), kEntityTypesIDManagerKey, "RubbleDoodad");
        Float(TW_MEMBER_OFFSET(P, IllnessProbabilityModifier), "IllnessProbabilityModifier");
        Tw::InitMemberDescMemberObject<SLoot>(b.Next(), TW_MEMBER_OFFSET(P, Loot), "Loot", kBuildingPropsOptional);
    });
    table.Serialize(serializer, this);
    // The ID lists are vectors and stand outside the table. BuildOns holds entity types, the two
    // work lists hold task lists, and the keys must follow that split.
    SerializeIDs(serializer, BuildOns, kEntityTypesIDManagerKey, "BuildOns", "BuildOn");
    SerializeIDs(serializer, WorkTaskLists, kTaskListsIDManagerKey, "WorkTaskLists", "WorkTaskList");
    SerializeIDs(serializer, SpouseWorkTaskLists, kTaskListsIDManagerKey, "SpouseWorkTaskLists", "SpouseWorkTaskList");
    // Flattened ground is held at its height.
    if (FlattenOnBuild) IsHeightLocking = true;
}

// The registered ids are the constants that GetClassIdentifier returns, so the two cannot drift
// apart.
TW_REGISTER_CLASS(EGL::CBuildBlockProperties, CBuildBlockProperties::kClassId);
TW_REGISTER_CLASS(EGL::CBuildingProps, CBuildingProps::kClassId);

}  // namespace EGL
