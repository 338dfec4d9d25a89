/*
 * Reads and writes the type data of upgradable buildings and answers the per-level questions asked
 * of it. Each Serialize first runs a static member table, which covers the base class and the
 * single fields, and then handles its lists in a fixed order, so one piece of code serves both
 * loading and saving. The lists pass through SerializeList, which replaces old contents on reading
 * and limits the count. The getters then look a level up through EntryOr or LevelValue, and both
 * answer a fallback when the list has no entry for it.
 */
#include "EGameLogic/Buildings/UpgradableBuildingProps.h"

#include <algorithm>

#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {

namespace {

// Used for the single fields as well as for the lists; the numbers inside a list pass 0 instead.
constexpr uint32_t kLevelListOptional = Tw::SerializationFlagOptional;
// A per-level list of a type file holds no more entries than this.
constexpr uint32_t kMaxListEntries = 4096;

// A collection of items, each read or written by item (cleared first when
// reading; a list beyond the limit is refused).
template <class T, class F>
void SerializeList(Tw::ISerializer* serializer, std::vector<T>& items, const char* collection, F item) {
    // The same item callback serves both directions, so an entry is laid out alike on loading and
    // on saving. Clearing first means that reading into an object that already holds entries
    // replaces them instead of appending.
    if (serializer->IsReading()) {
        items.clear();
        const uint32_t count = serializer->BeginOfCollection(collection, 0, kLevelListOptional);
        // Tested before the first entry is stored, so a bad count cannot make the list grow: 4096
        // still passes, while 4097 throws and leaves the list empty.
        if (count > kMaxListEntries) {
            Tw::ThrowFormattedError("%u entries in %s, at most %u are allowed", count, collection, kMaxListEntries);
        }
        for (uint32_t i = 0; i < count; ++i) {
            // Value-initialized, so a number starts at 0 before the callback fills it in.
            T value{};
            item(value);
            items.push_back(value);
        }
    } else {
        serializer->BeginOfCollection(collection, static_cast<uint32_t>(items.size()), kLevelListOptional);
        // Taken by non-const reference because the callback also has to be able to fill an entry
        // when reading.
        for (T& value : items) item(value);
    }
    serializer->EndOfCollection();
}

void SerializeUInt32s(Tw::ISerializer* serializer, std::vector<uint32_t>& items, const char* collection,
                      const char* name) {
    SerializeList(serializer, items, collection, [&](uint32_t& v) { serializer->SerializeUInt32(v, name, 0); });
}

void SerializeVectors(Tw::ISerializer* serializer, std::vector<C2DVector>& items, const char* collection) {
    SerializeList(serializer, items, collection, [&](C2DVector& v) { SerializeC2DVector(serializer, v, "WayPoint"); });
}

// Strict lookup: an index outside the list gets the fallback, never a neighbouring entry. With
// three entries, 0 to 2 hit the list, while -1 and 3 give the fallback. The sign is tested before
// the cast to size_t, which would turn -1 into a huge number.
template <class T>
T EntryOr(const std::vector<T>& list, int32_t index, T fallback) {
    return index >= 0 && static_cast<size_t>(index) < list.size() ? list[static_cast<size_t>(index)] : fallback;
}

// Leaves the choice of the entry to LevelEntry and uses the fallback only when that returns null.
// It is therefore not interchangeable with EntryOr, which does its own range test.
template <class T>
T LevelValue(const std::vector<T>& list, int32_t level, T fallback) {
    const T* entry = LevelEntry(list, level);
    return entry != nullptr ? *entry : fallback;
}

}  // namespace

// ---- upgradable buildings --------------------------------------------------------------

void CUpgradableBuildingProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // Built once, on the first call, and shared by all objects of the class: it describes members
    // by offset, and the object itself is handed over in table.Serialize.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CUpgradableBuildingProps;
        Tw::InitMemberDescBaseClass<P, CBuildingProps>(b.Next(), nullptr, 0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(P, MaxNumberOfUpgrades), "MaxNumberOfUpgrades", kLevelListOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, SecondsToUpgrade), "SecondsToUpgrade", kLevelListOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(P, DowngradeOnDamage), "DowngradeOnDamage", kLevelListOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(P, OutpostRepairMechanics), "OutpostRepairMechanics",
                               kLevelListOptional);
    });
    table.Serialize(serializer, this);
    // A cost entry is a structure, not a number, so each one gets its own block. The version that
    // the block returns is passed on to the goods, which keeps their format independent of the
    // version of the props class.
    SerializeList(serializer, UpgradeCosts, "UpgradeCosts", [&](CGoodAmounts& costs) {
        const uint32_t version = serializer->BeginOfBlock("UpgradeCost", 1, 1, 0);
        costs.Serialize(serializer, version);
        serializer->EndOfBlock();
    });
    SerializeUInt32s(serializer, OutStockCapacities, "OutStockCapacities", "OutStockCapacity");
}

// Answers a reference, so the empty result has to be a static object; a local one would be gone on
// return. A reference to a real entry points into UpgradeCosts and must not be kept across another
// load, which clears that list.
const CGoodAmounts& CUpgradableBuildingProps::GetUpgradeCost(int32_t level) const {
    static const CGoodAmounts none;
    const CGoodAmounts* entry = LevelEntry(UpgradeCosts, level);
    return entry != nullptr ? *entry : none;
}

// A type without an entry for the level gets a capacity of 3, not 0.
uint32_t CUpgradableBuildingProps::GetOutStockCapacity(int32_t level) const {
    return LevelValue(OutStockCapacities, level, 3u);
}

// ---- special upgradable buildings ----------------------------------------------------------

void CSpecialUpgradableBuildingProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CSpecialUpgradableBuildingProps, CUpgradableBuildingProps>(b.Next(), nullptr, 0);
    });
    table.Serialize(serializer, this);
    SerializeList(serializer, SecondsToUpgradeByLevel, "SecondsToUpgradeByLevel",
                  [&](float& v) { serializer->SerializeFloat(v, "Seconds", 0); });
    SerializeList(serializer, MaxSettlersForUpgradeByLevel, "MaxSettlersForUpgradeByLevel",
                  [&](int32_t& v) { serializer->SerializeInt32(v, "MaxSettlers", 0); });
    SerializeUInt32s(serializer, PrestigePointsForUpgrade, "PrestigePointsForUpgrade", "PrestigePoints");
}

// The list takes precedence over the single SecondsToUpgrade, which fills in for levels beyond it.
// With the list 30, 60 and a single value of 45, level 1 takes 60 seconds and level 2 takes 45.
float CSpecialUpgradableBuildingProps::GetSecondsToUpgrade(int32_t level) const {
    return EntryOr(SecondsToUpgradeByLevel, level, SecondsToUpgrade);
}

// The fallback is 1, so a missing entry does not read as a limit of zero settlers.
int32_t CSpecialUpgradableBuildingProps::GetMaxSettlersForUpgrade(int32_t index) const {
    return EntryOr(MaxSettlersForUpgradeByLevel, index, 1);
}

uint32_t CSpecialUpgradableBuildingProps::GetPrestigePointsForUpgrade(int32_t index) const {
    return EntryOr(PrestigePointsForUpgrade, index, 0u);
}

// The list is indexed by upgrade, and upgrade 0 leads to level 1, hence the shift by one. With the
// list 10, 25, level 1 gives 10, level 2 gives 25, and levels 0 and 3 give 0. The result is the
// entry of that one upgrade, not a sum over the lower levels.
uint32_t CSpecialUpgradableBuildingProps::GetPrestigeOfLevel(int32_t level) const {
    return level > 0 ? GetPrestigePointsForUpgrade(level - 1) : 0;
}

// ---- cathedral, castle, storehouse ---------------------------------------------------------------

void CCathedralProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CCathedralProps, CSpecialUpgradableBuildingProps>(b.Next(), nullptr, 0);
        // Registered with the key of an ID manager, unlike the plain numbers in the other tables.
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CCathedralProps, FireDuringSermonTL),
                                   kTaskListsIDManagerKey, "FireDuringSermonTL", kLevelListOptional);
    });
    table.Serialize(serializer, this);
    SerializeUInt32s(serializer, SermonSettlerLimits, "SermonSettlerLimits", "SermonSettlerLimit");
}

void CCastleProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CCastleProps;
        Tw::InitMemberDescBaseClass<P, CSpecialUpgradableBuildingProps>(b.Next(), nullptr, 0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(P, MaxNumberOfUpgradesKeep), "MaxNumberOfUpgradesKeep",
                                 kLevelListOptional);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(P, MaxNumberOfUpgradesDepot), "MaxNumberOfUpgradesDepot",
                                 kLevelListOptional);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(P, MaxNumberOfUpgradesTreasury),
                                 "MaxNumberOfUpgradesTreasury", kLevelListOptional);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(P, TreasuryWaypointForTaxCollectorSpawn),
                                 "TreasuryWaypointForTaxCollectorSpawn", kLevelListOptional);
    });
    table.Serialize(serializer, this);
    SerializeUInt32s(serializer, DepotStorageCapacities, "DepotStorageCapacities", "DepotStorageCapacity");
    SerializeUInt32s(serializer, TreasuryStorageCapacities, "TreasuryStorageCapacities", "TreasuryStorageCapacity");
    SerializeUInt32s(serializer, SoldierLimits, "SoldierLimits", "Limit");
    SerializeUInt32s(serializer, MaxHitpoints, "MaxHitpoints", "MaxHitpoint");
    SerializeVectors(serializer, DepotWayPoints, "DepotWayPoints");
    SerializeVectors(serializer, TreasuryWayPoints, "TreasuryWayPoints");
    SerializeVectors(serializer, KeepWayPoints, "KeepWayPoints");
    // Keeps the index inside the list, and has to come after both are read: the index comes with
    // the table, the waypoints later. With four waypoints an index of 7 becomes 3. An empty list
    // is left out because size() - 1 would wrap around, so the index then stays as loaded and
    // callers must check the list before using it.
    if (serializer->IsReading() && !TreasuryWayPoints.empty() &&
        TreasuryWaypointForTaxCollectorSpawn >= TreasuryWayPoints.size()) {
        TreasuryWaypointForTaxCollectorSpawn = static_cast<uint32_t>(TreasuryWayPoints.size() - 1);
    }
}

// Empty lists answer 0: the type names no value for any level.
uint32_t CCastleProps::GetDepotCapacity(int32_t level) const { return LevelValue(DepotStorageCapacities, level, 0u); }
uint32_t CCastleProps::GetTreasuryCapacity(int32_t level) const {
    return LevelValue(TreasuryStorageCapacities, level, 0u);
}
uint32_t CCastleProps::GetMaxHitpoints(int32_t level) const { return LevelValue(MaxHitpoints, level, 0u); }
uint32_t CCastleProps::GetSoldierLimitForLevel(int32_t level) const { return LevelValue(SoldierLimits, level, 0u); }

void CStoreHouseProperties::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CStoreHouseProperties, CSpecialUpgradableBuildingProps>(b.Next(), nullptr, 0);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CStoreHouseProperties, TradingGoodsGathererType),
                                   kEntityTypesIDManagerKey, "TradingGoodsGathererType", kLevelListOptional);
    });
    table.Serialize(serializer, this);
    SerializeVectors(serializer, WayPoints, "WayPoints");
}

// Ties each props class to its kClassId; a further class of this family needs its own line here
// and an ID of its own.
TW_REGISTER_CLASS(EGL::CUpgradableBuildingProps, CUpgradableBuildingProps::kClassId);
TW_REGISTER_CLASS(EGL::CSpecialUpgradableBuildingProps, CSpecialUpgradableBuildingProps::kClassId);
TW_REGISTER_CLASS(EGL::CCathedralProps, CCathedralProps::kClassId);
TW_REGISTER_CLASS(EGL::CCastleProps, CCastleProps::kClassId);
TW_REGISTER_CLASS(EGL::CStoreHouseProperties, CStoreHouseProperties::kClassId);

}  // namespace EGL
