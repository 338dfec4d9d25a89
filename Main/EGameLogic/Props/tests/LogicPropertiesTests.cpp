/*
 * Checks how CLogicProperties is filled from config/logic.xml, with kMembers as the reference for
 * names, kinds, flags and defaults. The fixture registers the ID managers and mounts a temporary
 * folder; WriteLogic then puts a document there and Load parses it, so a test changes its input by
 * writing again before the next Load. Plain members are compared in bulk as text: ValueText reads
 * a field through the offset in the class's own member table, DefaultText formats the row of
 * kMembers with the same index, and so both tables must keep the same order. Lists, unit
 * conversions, repaired values, the extension file, errors and the binary and written forms have
 * tests of their own.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/FileSystem/tests/TempFolder.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

using EGL::CLogicProperties;

// The values index the kinds array in MemberTableMatchesTheListOfMembers, so a new kind needs its
// entry there at the same position, and a case in ValueText.
enum EKind { I32, U32, F32, Bool, ID, Goods };
// Compared as a number with the flags of the member descriptors, so Req has to stay 0 and Opt 1.
enum EFlag { Req = 0, Opt = 1 };

// The default text has two uses: RequiredMembers writes it into the file, and DefaultText turns it
// into the expected value. Rows that are not IDs carry the manager key 0, which no test compares.
struct SMemberRow {
    const char* name;
    EKind kind;
    EFlag flag;
    const char* defaultText;
    uint32_t idManagerKey;
};

// The members of Logic.xml in file order with their kinds, flags and
// defaults.
const SMemberRow kMembers[] = {
    {"CompensationOnBuildingSale", I32, Opt, "100", 0},
    {"BuildingUnderConstructionExplorationFactor", F32, Opt, "1.0", 0},
    {"BuildingPlacementSnapDistance", F32, Opt, "100.0", 0},
    {"WallTurretPlacementSnapDistance", F32, Opt, "100.0", 0},
    {"BuildingPlacementRoadSnapDistance", F32, Opt, "100.0", 0},
    {"RoadPlacementSnapDistance", F32, Opt, "100.0", 0},
    {"WeatherExplorationBuildingRainFactor", F32, Opt, "1.0", 0},
    {"WeatherExplorationSettlerRainFactor", F32, Opt, "1.0", 0},
    {"WeatherMoveSpeedRainFactor", F32, Opt, "1.0", 0},
    {"WeatherExplorationBuildingSnowFactor", F32, Opt, "1.0", 0},
    {"WeatherExplorationSettlerSnowFactor", F32, Opt, "1.0", 0},
    {"WeatherMoveSpeedSnowFactor", F32, Opt, "1.0", 0},
    {"WeatherMissChanceChangeRain", I32, Opt, "0", 0},
    {"WeatherMissChanceChangeSnow", I32, Opt, "0", 0},
    {"AttackMoveRange", F32, Opt, "1.0", 0},
    {"ResourceDoodadWarnAmount", I32, Opt, "0", 0},
    {"FeedbackHandlerUpdateFrequency", I32, Opt, "15", 0},
    {"FeedbackHandlerTimeStaysInSystem", I32, Opt, "60", 0},
    {"HeroResurrectionTime", I32, Opt, "1", 0},
    {"HeroResurrectionSlippage", I32, Opt, "0", 0},
    {"HeroResurrectionRadius", F32, Opt, "0.0", 0},
    {"HeroResurrectionHealthFactor", F32, Opt, "0.0", 0},
    {"HeroResurrectionActionPointFactor", F32, Opt, "0.0", 0},
    {"HeroComatoseExploration", I32, Opt, "0", 0},
    {"WorkerFlightDistance", F32, Opt, "0.0", 0},
    {"MaxExperiencePoints", I32, Opt, "0", 0},
    {"EnergyRequiredForWeatherChange", F32, Opt, "0.0", 0},
    {"DefaultDurationOfWeatherChange", F32, Opt, "0.0", 0},
    {"EnergyDeductedFromOtherPlayers", F32, Opt, "0.0", 0},
    {"ConstructionSiteHealthFactor", F32, Opt, "1.0", 0},
    {"GuardMaxDistanceBuilding", F32, Opt, "0.0", 0},
    {"GuardMoveDistanceBuilding", F32, Opt, "0.0", 0},
    {"GuardMoveDistanceBuilding", F32, Opt, "0.0", 0},
    {"GuardMoveDistanceOther", F32, Opt, "0.0", 0},
    {"NPCInteractionDistance", F32, Opt, "300.0", 0},
    {"ObjectInteractionDistance", F32, Opt, "300.0", 0},
    {"WeatherTowerAnim", ID, Opt, "0", 0xA0773D5D},
    {"RoadMinimumLength", F32, Opt, "100.0", 0},
    {"RoadMetersPerRoadUnit", F32, Opt, "1.0", 0},
    {"FireHealthDecreasePerSecond", U32, Opt, "10", 0},
    {"FireSpreadConstant", F32, Opt, "0.0", 0},
    {"FireAlarmRadius", F32, Opt, "0.0", 0},
    {"EffectOfPercipitationOnFireModifier", F32, Req, "0.2", 0},
    {"FireProjectileDecreasePerSecond", F32, Req, "0.0", 0},
    {"SettlerHealingSeconds", I32, Opt, "5", 0},
    {"SettlerHealingPoints", I32, Opt, "1", 0},
    {"RepairHealthIncreasePerSecond", U32, Opt, "10", 0},
    {"MaxDeltaForCityTerrain", I32, Req, "100", 0},
    {"MaxDeltaForOuterRimTerrain", I32, Req, "300", 0},
    {"MinDegreesBetweenWallSegments", F32, Req, "60.0", 0},
    {"IllSpeedModifier", F32, Req, "1.0", 0},
    {"FireAlarmSpeedModifier", F32, Req, "1.0", 0},
    {"SpeedFactorRoad", F32, Req, "1.0", 0},
    {"HygieneLossWork", F32, Req, "0.0", 0},
    {"HygieneLossIdle", F32, Req, "0.0", 0},
    {"NutritionLossWork", F32, Req, "0.0", 0},
    {"ClothingLossWork", F32, Req, "0.0", 0},
    {"NutritionLossIdle", F32, Req, "0.0", 0},
    {"ClothingLossIdle", F32, Req, "0.0", 0},
    {"EntertainmentLossWork", F32, Req, "0.0", 0},
    {"EntertainmentLossIdle", F32, Req, "0.0", 0},
    {"MedicineLossWork", F32, Req, "0.0", 0},
    {"MedicineLossIdle", F32, Req, "0.0", 0},
    {"NumberOfCityStatus", U32, Req, "0", 0},
    {"FertileSoilYieldModifier", F32, Req, "1.0", 0},
    {"SemiFertileSoilYieldModifier", F32, Req, "0.8", 0},
    {"FertileSoilGrowSpeedModifier", F32, Opt, "1.0", 0},
    {"SemiFertileSoilGrowSpeedModifier", F32, Opt, "1.0", 0},
    {"WorkerMourningDuration", I32, Opt, "0", 0},
    {"CollectAmount", U32, Opt, "1", 0},
    {"ProviderSearchNumGoodsFactor", F32, Opt, "0.0", 0},
    {"ProviderSearchDistanceFactor", F32, Opt, "1.0", 0},
    {"WellWaterAmountWarning", U32, Opt, "0", 0},
    {"FleeSpeedModifier", F32, Opt, "1.0", 0},
    {"RepairAlarmRadius", F32, Opt, "0.0", 0},
    {"FireAlarmGood", ID, Opt, "0", 0xD9EDD2FD},
    {"FireAlarmTL", ID, Opt, "0", 0x044356DD},
    {"FireAlarmGoodProviderCategory", ID, Opt, "0", 0x6C908ECD},
    {"RepairAlarmGood", ID, Opt, "0", 0xD9EDD2FD},
    {"RepairAlarmTL", ID, Opt, "0", 0x044356DD},
    {"RepairAlarmGoodProviderCategory", ID, Opt, "0", 0x6C908ECD},
    {"WaterDepthBlockingThreshold", F32, Opt, "50.0", 0},
    {"ConstructionSiteHealth", U32, Opt, "10", 0},
    {"KnockDownTimeFactor", F32, Opt, "1.0", 0},
    {"FireSizeModificationAmountPerFireAlarmGood", I32, Opt, "0", 0},
    {"DamageModificationAmountPerRepairAlarmGoodBuilding", I32, Opt, "0", 0},
    {"DamageModificationAmountPerRepairAlarmGoodWall", I32, Opt, "0", 0},
    {"DamageModificationAmountPerTurnBuilding", F32, Opt, "1.0", 0},
    {"DamageModificationAmountPerTurnWall", F32, Opt, "1.0", 0},
    {"WallMetersPerWallUnit", F32, Opt, "10.0", 0},
    {"WealthGoodDecayPerSecond", F32, Opt, "0.0", 0},
    {"TrailSpeedModifier", F32, Opt, "1.0", 0},
    {"MaxSmoothHeight", I32, Opt, "100", 0},
    {"SmoothBorder", I32, Req, "3", 0},
    {"BuildingHeightChoiceRange", F32, Req, "0.0", 0},
    {"MarketHeightChoiceRange", F32, Req, "0.0", 0},
    {"RoadCostPerRoadUnit", Goods, Opt, "empty", 0},
    {"FindBuildingDelta", F32, Req, "0.0", 0},
    {"DisableReservationPriorities", Bool, Opt, "false", 0},
    {"LogResourceReservations", Bool, Opt, "false", 0},
    {"WealthGoodUsedForBuildingLights", ID, Opt, "0", 0xD9EDD2FD},
    {"MaxSpecialUpgradeResourceCarried", I32, Opt, "5", 0},
    {"SpecialUpgradeMaxRadius", F32, Req, "3200.0", 0},
    {"SecurityIncreasePerSecond", F32, Opt, "0.0", 0},
    {"TerritoryBonus", F32, Opt, "1.0", 0},
    {"ShallowWaterResourceType", ID, Req, "0", 0x68D5322D},
    {"FoWWasSeenFactor", F32, Opt, "0.25", 0},
    {"FoWVisibilityThreshold", F32, Opt, "0.75", 0},
    {"MaxBuildingEarnings", U32, Opt, "1000", 0},
    {"DefaultTaxLevel", U32, Opt, "0", 0},
    {"CarnivoreHealingSeconds", I32, Opt, "1", 0},
    {"CarnivoreHealingPoints", I32, Opt, "0", 0},
    {"TerritoryPriceLow", U32, Opt, "10", 0},
    {"TerritoryPriceNormal", U32, Opt, "10", 0},
    {"TerritoryPriceHigh", U32, Opt, "10", 0},
    {"TerritoryPriceExpensive", U32, Opt, "10", 0},
    {"TerritoryPriceVeryExpensive", U32, Opt, "10", 0},
    {"MetaFormationDefaultRowDistance", F32, Opt, "450.0", 0},
    {"MetaFormationDefaultColDistance", F32, Opt, "650.0", 0},
    {"MetaFormationCartRowDistance", F32, Opt, "400.0", 0},
    {"MetaFormationCartColDistance", F32, Opt, "700.0", 0},
    {"MetaFormationEngineRowDistance", F32, Opt, "1000.0", 0},
    {"MetaFormationEngineColDistance", F32, Opt, "1000.0", 0},
    {"InitialIllnessProbability", F32, Opt, "0.01", 0},
    {"InitialIllnessNumSettlers", I32, Opt, "60", 0},
    {"IllnessProbabilityBySettlersAmount", F32, Opt, "0.0", 0},
    {"IllnessProbabilityBySettlersNumSettlers", I32, Opt, "10", 0},
    {"IllnessProbabilityPerDirtyBuilding", F32, Opt, "0.0", 0},
    {"StorehouseFullWarningLimit", U32, Opt, "10", 0},
    {"StorehouseAlmostFullWarningLimit", U32, Opt, "50", 0},
    {"CityReputationAdjustPerSecond", F32, Opt, "3.4028235e38", 0},
    {"DistanceToMarketplaceToCountStrikingWorker", F32, Opt, "1500.0", 0},
    {"TaxCollectorType", ID, Opt, "0", 0x68D5322D},
    {"NumberOfBuildingsPerTaxCollector", U32, Opt, "1", 0},
    {"MaxNumberOfTaxCollectorsPerTaxCollection", U32, Opt, "10", 0},
};

// Counts rows, not different names: GuardMoveDistanceBuilding stands in two neighbouring rows and
// counts twice, as it fills two fields.
constexpr size_t kMemberCount = sizeof kMembers / sizeof kMembers[0];

// The table starts with one entry that is not a member of the list. Skipping it makes Entries()[i]
// the descriptor of kMembers[i], which the index-based helpers below depend on.
Tw::SMemberDescriptor* Entries() { return CLogicProperties::GetMemberTable().GetTable() + 1; }

// Adds the descriptor's byte offset to the address of the object, which reaches private fields
// without a getter. The result has no type; the caller must cast it to the type that belongs to
// the row's kind.
void* FieldOf(CLogicProperties& props, size_t index) {
    return reinterpret_cast<uint8_t*>(&props) + Entries()[index].offset;
}

// The value of a member as text ("empty"/"n goods" for the goods list).
std::string ValueText(CLogicProperties& props, size_t index) {
    // The cast below trusts the kind in kMembers, not the one in the class's table. That both
    // agree is checked by MemberTableMatchesTheListOfMembers, so when that test fails, the values
    // printed by the others may be read with the wrong type.
    void* p = FieldOf(props, index);
    char buffer[64];
    switch (kMembers[index].kind) {
        case I32:
            snprintf(buffer, sizeof buffer, "%d", *static_cast<int32_t*>(p));
            break;
        case U32:
        case ID:
            snprintf(buffer, sizeof buffer, "%u", *static_cast<uint32_t*>(p));
            break;
        case F32:
            // Nine significant digits are enough to tell any two different floats apart, so
            // comparing the texts is as strict as comparing the values.
            snprintf(buffer, sizeof buffer, "%.9g", *static_cast<float*>(p));
            break;
        case Bool:
            return *static_cast<bool*>(p) ? "true" : "false";
        case Goods: {
            const auto* goods = static_cast<EGL::CGoodAmounts*>(p);
            if (goods->IsEmpty()) return "empty";
            snprintf(buffer, sizeof buffer, "%u goods", goods->GetCount());
            break;
        }
    }
    // The return type is std::string, so the text is copied out before the local buffer goes away.
    return buffer;
}

// The default text of the table in the same form.
std::string DefaultText(size_t index) {
    const SMemberRow& row = kMembers[index];
    char buffer[64];
    switch (row.kind) {
        case F32:
            // The text goes through a float and the same format as in ValueText, because the
            // spelling in the table differs from the printed form: "1.0" becomes "1", and
            // "3.4028235e38" becomes "3.40282347e+38".
            snprintf(buffer, sizeof buffer, "%.9g", strtof(row.defaultText, nullptr));
            return buffer;
        default:
            // The other kinds are already spelled the way ValueText prints them, such as "100",
            // "false" or "empty".
            return row.defaultText;
    }
}

// Every required member with its default value, in file form.
std::string RequiredMembers(const std::map<std::string, std::string>& overrides = {}, const char* left_out = nullptr) {
    std::string xml;
    for (const SMemberRow& row : kMembers) {
        // Optional rows are left out, which gives the smallest member list that loads. With
        // left_out set, one required row is missing too, and the document must then be refused.
        if (row.flag != Req || (left_out != nullptr && strcmp(left_out, row.name) == 0)) continue;
        auto found = overrides.find(row.name);
        // An override wins over the default. ID elements hold names and not numbers, so the
        // default text "0" is not written for them and the element stays empty. Overrides that
        // name an optional member have no effect here; ConversionsAndRepairs appends those itself.
        const std::string value = found != overrides.end() ? found->second : row.kind == ID ? "" : row.defaultText;
        xml += "<" + std::string(row.name) + ">" + value + "</" + row.name + ">";
    }
    return xml;
}

// Owns the ID managers that Logic.xml refers to (reusing one that is already
// registered under its key) and a mounted temporary folder.
class LogicPropertiesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // One key for each ID manager that the members and lists of Logic.xml resolve their names
        // in. A new list with names from another manager needs its key added here, or loading it
        // throws.
        for (uint32_t key :
             {CLogicProperties::kEntityTypesKey, EGL::kGoodsIDManagerKey, CLogicProperties::kEntityCategoriesKey,
              CLogicProperties::kUpgradeCategoriesKey, CLogicProperties::kTaskListsKey,
              CLogicProperties::kAnimationsKey, CLogicProperties::kNeedsKey}) {
            // Constructing a manager is what registers it under its key, as the check on the next
            // line finds it by that key. Only managers made here go into m_Owned, so one that
            // existed before is left alone when the fixture ends.
            if (Manager(key) == nullptr) m_Owned.push_back(std::make_unique<Tw::CIDManager>(key, "LogicTest"));
            ASSERT_NE(Manager(key), nullptr) << std::hex << key;
        }
        ASSERT_TRUE(m_Files.MountDirectory(m_Disk.Path().c_str(), false, {}));
    }

    // Goes from key to index to manager. Null means that no manager is registered under the key,
    // which SetUp uses to decide whether to create one.
    static Tw::CIDManager* Manager(uint32_t key) { return Tw::GetIDManagerByIndex(Tw::FindIDManagerIndex(key)); }

    // Replaces the whole file on each call. The two durations are not in the member table, so they
    // are added here; null leaves the element out, which EachMissingRequiredElementFails needs.
    // The standard values 2.5 seconds and 1.0 minute load as 25 tenths and 600 turns.
    void WriteLogic(const std::string& body, const char* fow = "2.5", const char* taxMinutes = "1.0") {
        std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<root>" + body;
        if (fow != nullptr)
            xml += "<FoWTransitionDurationInSeconds>" + std::string(fow) + "</FoWTransitionDurationInSeconds>";
        if (taxMinutes != nullptr) {
            xml += "<TaxCollectionFrequencyInMinutes>" + std::string(taxMinutes) + "</TaxCollectionFrequencyInMinutes>";
        }
        m_Disk.Write("config/logic.xml", xml + "</root>");
    }

    // Takes ownership of the object that LoadLogicProperties returns. The file is parsed anew on
    // each call, and errors come out as Tw::CException, so a test may rewrite the file and load
    // again in the same body.
    std::unique_ptr<CLogicProperties> Load() {
        return std::unique_ptr<CLogicProperties>(EGL::LoadLogicProperties(&m_Files));
    }

    std::vector<std::unique_ptr<Tw::CIDManager>> m_Owned;
    Tw::Testing::CTempFolder m_Disk;
    // Declared after m_Disk and m_Owned and therefore destroyed first, so the mount is gone before
    // the folder beneath it is.
    Tw::CFileSystemMgr m_Files;
};

// Guards the assumption behind the bulk comparisons, that entry i of the class's table and row i
// of kMembers describe the same member. The count is asserted first, since the loop would
// otherwise run past the end of a shorter table.
TEST_F(LogicPropertiesTest, MemberTableMatchesTheListOfMembers) {
    ASSERT_EQ(Tw::CountMemberEntries(CLogicProperties::GetMemberTable().GetTable()), kMemberCount);
    // Listed in the order of EKind, which is the index used below. The goods list is a member
    // object to the table.
    const Tw::EMemberKind kinds[] = {Tw::MemberKindInt32, Tw::MemberKindUInt32, Tw::MemberKindFloat,
                                     Tw::MemberKindBool,  Tw::MemberKindID,     Tw::MemberKindMemberObject};
    std::map<uint32_t, int> offsets;
    for (size_t i = 0; i < kMemberCount; ++i) {
        const Tw::SMemberDescriptor& e = Entries()[i];
        EXPECT_STREQ(e.name, kMembers[i].name) << i;
        EXPECT_EQ(e.kind, kinds[kMembers[i].kind]) << kMembers[i].name;
        EXPECT_EQ(e.flags, static_cast<uint32_t>(kMembers[i].flag)) << kMembers[i].name;
        // The manager key has a meaning for ID entries alone, so other kinds are not compared.
        if (kMembers[i].kind == ID) {
            EXPECT_EQ(e.idManagerKey, kMembers[i].idManagerKey) << kMembers[i].name;
        }
        // Entries that share an offset fall on one key and leave the map smaller than the list.
        // This also covers the two GuardMoveDistanceBuilding entries: they have the same name but
        // must fill different fields.
        ++offsets[e.offset];
    }
    EXPECT_EQ(offsets.size(), kMemberCount);  // every entry has a field of its own
}

// Checks the defaults twice, on a freshly constructed object and on one loaded from a file with
// just the required elements. The constructor and the defaults in kMembers therefore have to
// change together, and an absent optional element must leave its field as constructed.
TEST_F(LogicPropertiesTest, RequiredMembersOnlyGiveEveryDefault) {
    CLogicProperties constructed;
    for (size_t i = 0; i < kMemberCount; ++i) EXPECT_EQ(ValueText(constructed, i), DefaultText(i)) << kMembers[i].name;

    WriteLogic(RequiredMembers());
    std::unique_ptr<CLogicProperties> props = Load();
    for (size_t i = 0; i < kMemberCount; ++i) EXPECT_EQ(ValueText(*props, i), DefaultText(i)) << kMembers[i].name;
    // The file holds seconds and minutes while the object keeps whole numbers: 2.5 seconds are 25
    // tenths, and 1.0 minute is 600 turns, which makes ten turns a second.
    EXPECT_EQ(props->GetFoWTransitionDuration(), 25);
    EXPECT_EQ(props->GetTaxCollectionFrequency(), 600);
    // The file has none of the list elements, so each list is optional and stays empty without an
    // error.
    EXPECT_TRUE(props->GetBuildingUpgradeCategories().empty());
    EXPECT_TRUE(props->GetSettlerUpgradeCategories().empty());
    EXPECT_TRUE(props->GetTradeResources().empty());
    EXPECT_TRUE(props->GetLuxuryGoods().empty());
    EXPECT_TRUE(props->GetSpouseTypes().empty());
    EXPECT_TRUE(props->GetCityStatusCosts().empty());
    EXPECT_TRUE(props->GetSettlerLimits().empty());
    EXPECT_TRUE(props->GetWealthGoodTypes().empty());
    EXPECT_TRUE(props->GetNeedSatisfactionPriorities().empty());
    EXPECT_TRUE(props->GetResourceReservationPriorities().empty());
    EXPECT_TRUE(props->GetTaxLevels().empty());
    EXPECT_TRUE(props->GetBuildingProsperityFactors().empty());
    EXPECT_TRUE(props->GetKnightTitles().empty());
    EXPECT_TRUE(props->GetCityReputationThresholds().empty());
    EXPECT_TRUE(props->GetEntityTypesToPreload().empty());
    EXPECT_EQ(props->GetExtraValue(0), 0);
    EXPECT_EQ(props->GetExtraValue(1), 100);
    EXPECT_EQ(props->GetExtraValue(2), 100);
    EXPECT_EQ(props->GetExtraValue(3), 424242);
    EXPECT_EQ(props->GetExtraValue(4), 0);
}

// Gives the members values that depend on their index, so that a value landing in the wrong field
// is noticed. Row 0 is an integer and gets 1000, row 1 is a float and gets 1.5, and unsigned rows
// get 2000 plus their index.
TEST_F(LogicPropertiesTest, EveryMemberIsReadFromItsElement) {
    std::string body;
    std::vector<std::string> expected(kMemberCount);
    for (size_t i = 0; i < kMemberCount; ++i) {
        const SMemberRow& row = kMembers[i];
        std::string value;
        switch (row.kind) {
            case I32:
                value = std::to_string(1000 + static_cast<int>(i));
                expected[i] = value;
                break;
            case U32:
                value = std::to_string(2000 + i);
                expected[i] = value;
                break;
            case F32: {
                // Half steps such as 1.5 or 49.5 are exact in a float, so reading the text loses
                // nothing. MinDegreesBetweenWallSegments is row 49 and gets 49.5, above the lower
                // limit of 30 to which smaller values are raised; moving it to a row before 30
                // would make this test fail.
                value = std::to_string(i) + ".5";
                char buffer[64];
                snprintf(buffer, sizeof buffer, "%.9g", i + 0.5f);
                expected[i] = buffer;
                break;
            }
            case Bool:
                value = "true";
                expected[i] = value;
                break;
            case ID:
                // A name of its own for each row. The expected number is still unknown here,
                // because the name gets its ID while the file is loaded; it is filled in after
                // Load.
                value = std::string("Logic_") + row.name;
                break;
            case Goods:
                value = "<GoodAmount><GoodType>G_Stone</GoodType><Amount>3</Amount></GoodAmount>";
                expected[i] = "1 goods";
                break;
        }
        // A number above 2000 would name a tax level that does not exist and be reset to 0 on
        // loading. So this row gets 1, which is valid with the two levels added after the loop.
        if (strcmp(row.name, "DefaultTaxLevel") == 0) {
            value = "1";
            expected[i] = value;
        }
        // The second field of a repeated name reads the same element.
        if (i > 0 && strcmp(row.name, kMembers[i - 1].name) == 0) {
            // Writes no second element and expects the value of the row before: row 32 would have
            // been 32.5 but has to read 31.5 like row 31. This compares with the previous row
            // alone, so rows of one name must stay next to each other.
            expected[i] = expected[i - 1];
            continue;
        }
        body += "<" + std::string(row.name) + ">" + value + "</" + row.name + ">";
    }
    // Two levels are the fewest for which DefaultTaxLevel 1 is a valid index.
    body += "<TaxLevels><TaxLevel/><TaxLevel/></TaxLevels>";
    WriteLogic(body);
    std::unique_ptr<CLogicProperties> props = Load();
    for (size_t i = 0; i < kMemberCount; ++i) {
        const SMemberRow& row = kMembers[i];
        // The test does not register these names itself, so a nonzero ID shows that the manager
        // under the row's key knows the name from loading. A member that resolved its name in
        // another manager would fail here.
        if (row.kind == ID) {
            const uint32_t id = Manager(row.idManagerKey)->GetIDByName((std::string("Logic_") + row.name).c_str());
            EXPECT_NE(id, 0u) << row.name;
            expected[i] = std::to_string(id);
        }
        EXPECT_EQ(ValueText(*props, i), expected[i]) << row.name;
    }
    EXPECT_EQ(props->GetGuardMoveDistanceBuildingSecond(), props->GetGuardMoveDistanceBuilding());
    EXPECT_EQ(props->GetRoadCostPerRoadUnit().GetAt(0).GoodType,
              Manager(EGL::kGoodsIDManagerKey)->GetIDByName("G_Stone"));
    // With the type given in the file the getter returns it; the fallback for a missing one has a
    // test of its own near the end.
    EXPECT_EQ(props->GetTaxCollectorType(),
              Manager(CLogicProperties::kEntityTypesKey)->GetIDByName("Logic_TaxCollectorType"));
}

// Writes the document once for each required row with just that row missing. The exception alone
// is not enough: its text must contain the element's name, so that whoever edits the file can tell
// what is lacking.
TEST_F(LogicPropertiesTest, EachMissingRequiredElementFails) {
    for (const SMemberRow& row : kMembers) {
        if (row.flag != Req) continue;
        WriteLogic(RequiredMembers({}, row.name));
        try {
            Load();
            // Reached when Load did not throw. The failure is recorded without leaving the loop,
            // so the remaining rows are still tried.
            ADD_FAILURE() << "loaded without " << row.name;
        } catch (const Tw::CException& e) {
            EXPECT_NE(std::string(e.what()).find(row.name), std::string::npos) << e.what();
        }
    }
    // The two durations are read outside the member table, so the loop above does not cover them.
    // Each is left out once while the other is present.
    WriteLogic(RequiredMembers(), nullptr, "1.0");
    EXPECT_THROW(Load(), Tw::CException);
    WriteLogic(RequiredMembers(), "2.5", nullptr);
    EXPECT_THROW(Load(), Tw::CException);
}

TEST_F(LogicPropertiesTest, ConversionsAndRepairs) {
    // One input document and the values expected from it. members replaces or adds plain members,
    // extra is raw XML put after them, and fow and minutes are the texts of the two durations. The
    // remaining fields are results: tenths of a second, turns, and the three members that loading
    // may correct.
    struct SCase {
        std::map<std::string, std::string> members;
        const char* fow;
        const char* minutes;
        std::string extra;
        int32_t fowTenths;
        int32_t turns;
        uint32_t siteHealth;
        float minDegrees;
        uint32_t taxLevel;
    };
    // The first five rows vary the durations. 2.55 seconds give 25 tenths, the fraction being
    // dropped, and -1 second stays negative as -10. 0.0001 minutes would be 0.06 turns and are
    // raised to 1, as are -3 minutes; 0.5 minutes are 300 turns. 1e30 stops at INT32_MAX instead
    // of overflowing, and nan gives 0 tenths but 1 turn, since a collection period must be at
    // least one turn.
    const SCase cases[] = {
        {{}, "2.55", "0.0001", "", 25, 1, 10, 60.0f, 0},
        {{}, "-1", "0.5", "", -10, 300, 10, 60.0f, 0},
        {{}, "1e30", "1e30", "", INT32_MAX, INT32_MAX, 10, 60.0f, 0},
        {{}, "nan", "nan", "", 0, 1, 10, 60.0f, 0},
        {{}, "0", "-3", "", 0, 1, 10, 60.0f, 0},
        {{{"ConstructionSiteHealth", "0"}, {"MinDegreesBetweenWallSegments", "29.9"}},
         "2.5",
         "1",
         "",
         25,
         600,
         1,
         30.0f,
         0},
        {{{"ConstructionSiteHealth", "7"}, {"MinDegreesBetweenWallSegments", "30"}},
         "2.5",
         "1",
         "",
         25,
         600,
         7,
         30.0f,
         0},
        {{{"MinDegreesBetweenWallSegments", "nan"}}, "2.5", "1", "", 25, 600, 10, 30.0f, 0},
        {{{"MinDegreesBetweenWallSegments", "-inf"}}, "2.5", "1", "", 25, 600, 10, 30.0f, 0},
        {{{"DefaultTaxLevel", "2"}},
         "2.5",
         "1",
         "<TaxLevels><TaxLevel/><TaxLevel/></TaxLevels>",
         25,
         600,
         10,
         60.0f,
         0},
        {{{"DefaultTaxLevel", "1"}},
         "2.5",
         "1",
         "<TaxLevels><TaxLevel/><TaxLevel/></TaxLevels>",
         25,
         600,
         10,
         60.0f,
         1},
        {{{"DefaultTaxLevel", "1"}}, "2.5", "1", "", 25, 600, 10, 60.0f, 0},
    };
    for (const SCase& c : cases) {
        std::string body = RequiredMembers(c.members) + c.extra;
        for (const auto& [name, value] : c.members) {
            bool required = false;
            // RequiredMembers has already written the overrides of required members, so these are
            // looked up and left out here. ConstructionSiteHealth is optional and is added by this
            // loop, whereas MinDegreesBetweenWallSegments is required and would otherwise stand in
            // the file twice.
            for (const SMemberRow& row : kMembers) required |= row.flag == Req && name == row.name;
            if (!required) body += "<" + name + ">" + value + "</" + name + ">";
        }
        WriteLogic(body, c.fow, c.minutes);
        std::unique_ptr<CLogicProperties> props = Load();
        // Names the input in each failure below. Without it the message would not tell which of
        // the cases went wrong, as they share the same checks.
        SCOPED_TRACE(std::string("FoW ") + c.fow + ", minutes " + c.minutes + ", " +
                     (c.members.empty() ? "" : c.members.begin()->first + " " + c.members.begin()->second));
        EXPECT_EQ(props->GetFoWTransitionDuration(), c.fowTenths);
        EXPECT_EQ(props->GetTaxCollectionFrequency(), c.turns);
        // A site health of 0 is raised to 1, while 7 and the default 10 pass unchanged.
        EXPECT_EQ(props->GetConstructionSiteHealth(), c.siteHealth);
        // The lower limit is 30 degrees: 29.9 and -inf are raised to it, and 30 itself stays. nan
        // also ends at 30, although every ordered comparison with nan is false, so a plain "less
        // than 30" test would let it through.
        EXPECT_EQ(props->GetMinDegreesBetweenWallSegments(), c.minDegrees);
        // The default level has to be an index into TaxLevels. With two levels, 1 is kept and 2
        // becomes 0; with no levels at all, 1 becomes 0 as well. The check depends on the list, so
        // it cannot be made before TaxLevels has been read.
        EXPECT_EQ(props->GetDefaultTaxLevel(), c.taxLevel);
    }
}

TEST_F(LogicPropertiesTest, ListsAndTheirGetters) {
    // One document that fills every list. Several records are left incomplete on purpose, such as
    // the second building upgrade and the second trade resource, to show what a missing field
    // reads as. Some orders matter too: the thresholds are written unsorted, and the entities to
    // preload are not in alphabetical order.
    WriteLogic(
        RequiredMembers({{"NumberOfCityStatus", "2"}}) +
        "<BuildingUpgrades>"
        " <BuildingUpgrade><FirstBuilding>B_Farm</FirstBuilding><Category>Farm</Category>"
        "  <NumScholars>4</NumScholars></BuildingUpgrade>"
        " <BuildingUpgrade><Category>Bakery</Category></BuildingUpgrade>"
        "</BuildingUpgrades>"
        "<SettlerUpgrades><SettlerUpgrade><FirstSettler>Worker</FirstSettler><Category>Worker</Category>"
        "</SettlerUpgrade></SettlerUpgrades>"
        "<TradeResources>"
        " <TradeResource><GoodType>G_Wood</GoodType><BasePrice>10</BasePrice><MinPrice>5</MinPrice>"
        "  <MaxPrice>20</MaxPrice><Inflation>0.5</Inflation><Deflation>0.25</Deflation>"
        "  <WorkAmount>2</WorkAmount></TradeResource>"
        " <TradeResource><BasePrice>99</BasePrice></TradeResource>"
        "</TradeResources>"
        "<LuxuryGoods><LuxuryGood><GoodType>G_Jewels</GoodType><SpouseOnly>true</SpouseOnly>"
        "<DurationInSeconds>120</DurationInSeconds></LuxuryGood></LuxuryGoods>"
        "<SpouseTypes><SpouseType>U_Wife</SpouseType><SpouseType>U_Husband</SpouseType></SpouseTypes>"
        "<CityStatusCosts>"
        " <CityStatusCost><GoodAmount><GoodType>G_Gold</GoodType><Amount>100</Amount></GoodAmount></CityStatusCost>"
        " <CityStatusCost><GoodAmount><GoodType>G_Gold</GoodType><Amount>200</Amount></GoodAmount>"
        "  <GoodAmount><GoodType>G_Stone</GoodType><Amount>50</Amount></GoodAmount></CityStatusCost>"
        " <CityStatusCost/>"
        "</CityStatusCosts>"
        "<SettlerLimits><SettlerLimit>10</SettlerLimit><SettlerLimit>25</SettlerLimit></SettlerLimits>"
        "<WealthGoodTypes><GoodType>G_Gold</GoodType></WealthGoodTypes>"
        "<NeedSatisfactionPriorities><Need>Nutrition</Need><Need>Clothes</Need></NeedSatisfactionPriorities>"
        "<ResourceReservationPriorities><Category>Storehouse</Category></ResourceReservationPriorities>"
        "<TaxLevels><TaxLevel><Factor>0.5</Factor><Amount>3</Amount></TaxLevel><TaxLevel/></TaxLevels>"
        "<BuildingProsperityFactors><Factor>1.5</Factor></BuildingProsperityFactors>"
        "<KnightTitles><PrestigePointsRequired>0</PrestigePointsRequired>"
        "<PrestigePointsRequired>500</PrestigePointsRequired></KnightTitles>"
        "<CityReputationThresholds><Threshold>0.5</Threshold><Threshold>-1</Threshold>"
        "<Threshold>3</Threshold><Threshold>0.25</Threshold></CityReputationThresholds>"
        "<EntityTypesToPreload><Entity>U_Wife</Entity><Entity>B_Farm</Entity></EntityTypesToPreload>");
    std::unique_ptr<CLogicProperties> props = Load();
    // The same name may exist in several managers with different IDs, so each expectation below
    // asks the manager that the list in question uses.
    Tw::CIDManager* types = Manager(CLogicProperties::kEntityTypesKey);
    Tw::CIDManager* goods = Manager(EGL::kGoodsIDManagerKey);
    Tw::CIDManager* upgrades = Manager(CLogicProperties::kUpgradeCategoriesKey);

    ASSERT_EQ(props->GetNumberOfBuildingUpgradeCategories(), 2u);
    EXPECT_EQ(props->GetBuildingUpgradeFirstBuilding(0), types->GetIDByName("B_Farm"));
    EXPECT_EQ(props->GetBuildingUpgradeCategory(0), upgrades->GetIDByName("Farm"));
    EXPECT_EQ(props->GetBuildingUpgradeNumScholars(0), 4);
    // The second record has no first building. That is allowed and reads as ID 0, which stands for
    // no type.
    EXPECT_EQ(props->GetBuildingUpgradeFirstBuilding(1), 0u);
    EXPECT_EQ(props->GetBuildingUpgradeNumScholars(1), 1);  // record default
    // Index 2 is one past the end. The getters answer with zeros instead of failing, and for the
    // scholars this differs from a record that merely lacks the element: 0 here against the record
    // default 1 above.
    EXPECT_EQ(props->GetBuildingUpgradeCategory(2), 0u);
    EXPECT_EQ(props->GetBuildingUpgradeFirstBuilding(2), 0u);
    EXPECT_EQ(props->GetBuildingUpgradeNumScholars(2), 0);
    EXPECT_EQ(props->GetBuildingUpgradeCategories()[0].GetIdentifier(), 0x9498E0E7u);

    ASSERT_EQ(props->GetSettlerUpgradeCategories().size(), 1u);
    // A settler upgrade names an entity category, unlike a building upgrade, whose first building
    // is an entity type. "Worker" is therefore looked up in two managers, here as a category of
    // entities and below as a category of upgrades.
    EXPECT_EQ(props->GetSettlerUpgradeCategories()[0].m_FirstSettler,
              Manager(CLogicProperties::kEntityCategoriesKey)->GetIDByName("Worker"));
    EXPECT_EQ(props->GetSettlerUpgradeCategories()[0].m_Category, upgrades->GetIDByName("Worker"));

    const uint32_t wood = goods->GetIDByName("G_Wood");
    // Trade resources are found by the ID of their good and not by position. The pointer refers to
    // an object held by props and must not outlive it.
    const CLogicProperties::STradeResource* trade = props->FindTradeResource(wood);
    ASSERT_NE(trade, nullptr);
    EXPECT_EQ(trade->m_MinPrice, 5.0f);
    EXPECT_EQ(trade->m_MaxPrice, 20.0f);
    EXPECT_EQ(trade->m_WorkAmount, 2.0f);
    EXPECT_EQ(props->GetTradeResourceBasePrice(wood), 10.0f);
    EXPECT_EQ(props->GetTradeResourceInflation(wood), 0.5f);
    EXPECT_EQ(props->GetTradeResourceDeflation(wood), 0.25f);
    // A good that is not traded gives null from the lookup, but 0 from the price getter, so
    // callers of the getter need no check of their own.
    EXPECT_EQ(props->FindTradeResource(goods->GetIDByName("G_Jewels")), nullptr);
    EXPECT_EQ(props->GetTradeResourceBasePrice(goods->GetIDByName("G_Jewels")), 0.0f);
    EXPECT_EQ(props->GetTradeResourceBasePrice(0), 99.0f);  // the record without a good type

    ASSERT_EQ(props->GetNumberOfLuxuryGoods(), 1u);
    EXPECT_EQ(props->GetLuxuryGood(0).m_GoodType, goods->GetIDByName("G_Jewels"));
    EXPECT_TRUE(props->GetLuxuryGood(0).m_SpouseOnly);
    EXPECT_EQ(props->GetLuxuryGood(0).m_DurationInSeconds, 120);
    EXPECT_EQ(props->GetLuxuryGood(1).m_GoodType, 0u);  // outside the list: a record of defaults
    // The largest unsigned index, as a caller gets from -1, is also taken as outside the list; an
    // index computed with an addition could wrap around to a valid one here.
    EXPECT_EQ(props->GetLuxuryGood(0xFFFFFFFFu).m_DurationInSeconds, 0);

    ASSERT_EQ(props->GetSpouseTypes().size(), 2u);
    EXPECT_EQ(props->GetSpouseTypes()[1], types->GetIDByName("U_Husband"));

    // NumberOfCityStatus 2 while the file lists three: status 3 is not asked for.
    EXPECT_TRUE(props->GetCityStatusCost(0).IsEmpty());
    // Status numbers start at 1 for costs: status n uses entry n - 1 of the list, so status 1
    // costs 100 gold and status 2 costs 200 gold and 50 stone. Status 0 is the starting point and
    // costs nothing.
    EXPECT_EQ(props->GetCityStatusCost(1).GetCount(), 1u);
    EXPECT_EQ(props->GetCityStatusCost(1).GetAt(0).Amount, 100u);
    ASSERT_EQ(props->GetCityStatusCost(2).GetCount(), 2u);
    EXPECT_EQ(props->GetCityStatusCost(2).GetAt(1).GoodType, goods->GetIDByName("G_Stone"));
    // NumberOfCityStatus limits the getter and not the list, which keeps all three entries of the
    // file.
    EXPECT_EQ(props->GetCityStatusCosts().size(), 3u);
    EXPECT_TRUE(props->GetCityStatusCost(3).IsEmpty());

    EXPECT_EQ(props->GetSettlerLimit(0), 10u);
    EXPECT_EQ(props->GetSettlerLimit(1), 25u);
    EXPECT_EQ(props->GetSettlerLimit(7), 25u);  // beyond the list: the last limit

    EXPECT_EQ(props->GetWealthGoodTypes(), std::vector<uint32_t>{goods->GetIDByName("G_Gold")});
    Tw::CIDManager* needs = Manager(CLogicProperties::kNeedsKey);
    // The order in the file is the priority, so the list must come back unsorted and the vectors
    // are compared as a whole.
    EXPECT_EQ(props->GetNeedSatisfactionPriorities(),
              (std::vector<uint32_t>{needs->GetIDByName("Nutrition"), needs->GetIDByName("Clothes")}));
    EXPECT_EQ(props->GetResourceReservationPriorities(),
              std::vector<uint32_t>{Manager(CLogicProperties::kEntityCategoriesKey)->GetIDByName("Storehouse")});

    EXPECT_EQ(props->GetTaxLevel(0).m_Factor, 0.5f);
    EXPECT_EQ(props->GetTaxLevel(0).m_Amount, 3u);
    // An empty TaxLevel element still makes a record, so it counts as level 1 and has the amount
    // 0.
    EXPECT_EQ(props->GetTaxLevel(1).m_Amount, 0u);
    // Past the end of each of these three lists the getters give zeros. Settler limits differ, as
    // they repeat the last entry.
    EXPECT_EQ(props->GetTaxLevel(2).m_Factor, 0.0f);
    EXPECT_EQ(props->GetBuildingProsperityFactor(0), 1.5f);
    EXPECT_EQ(props->GetBuildingProsperityFactor(1), 0.0f);
    EXPECT_EQ(props->GetPrestigePointsRequired(1), 500u);
    EXPECT_EQ(props->GetPrestigePointsRequired(2), 0u);
    // The file gives 0.5, -1, 3 and 0.25; loading sorts them in ascending order. A search through
    // the thresholds may rely on that order.
    EXPECT_EQ(props->GetCityReputationThresholds(), (std::vector<float>{-1.0f, 0.25f, 0.5f, 3.0f}));
    // The preload list keeps the order of the file, in contrast to the thresholds.
    EXPECT_EQ(props->GetEntityTypesToPreload(),
              (std::vector<uint32_t>{types->GetIDByName("U_Wife"), types->GetIDByName("B_Farm")}));
}

TEST_F(LogicPropertiesTest, EmptySettlerLimitsAndThresholdsThatAreNotNumbers) {
    // nan has no place in an order made with "less than", and sorting with such a comparison has
    // undefined results. The loaded list must therefore place the numbers first and both nan
    // values after them: 2, nan, 1, nan, -5 becomes -5, 1, 2, nan, nan.
    WriteLogic(
        RequiredMembers() +
        "<CityReputationThresholds><Threshold>2</Threshold><Threshold>nan</Threshold>"
        "<Threshold>1</Threshold><Threshold>nan</Threshold><Threshold>-5</Threshold></CityReputationThresholds>");
    std::unique_ptr<CLogicProperties> props = Load();
    // Without any limits there is no last one to repeat, so the answer is 0.
    EXPECT_EQ(props->GetSettlerLimit(0), 0u);
    const std::vector<float>& thresholds = props->GetCityReputationThresholds();
    ASSERT_EQ(thresholds.size(), 5u);
    EXPECT_EQ(thresholds[0], -5.0f);
    EXPECT_EQ(thresholds[1], 1.0f);
    EXPECT_EQ(thresholds[2], 2.0f);
    // nan is not equal to itself, which is why the entries are checked one by one and not as a
    // whole vector.
    EXPECT_TRUE(std::isnan(thresholds[3]));
    EXPECT_TRUE(std::isnan(thresholds[4]));
}

TEST_F(LogicPropertiesTest, UpgradeExtensionIsAppended) {
    WriteLogic(RequiredMembers() +
               "<BuildingUpgrades><BuildingUpgrade><Category>Farm</Category></BuildingUpgrade></BuildingUpgrades>");
    // The extension is optional: without it the list holds just the record from Logic.xml.
    EXPECT_EQ(Load()->GetNumberOfBuildingUpgradeCategories(), 1u);  // no extension file

    // Here BuildingUpgrades is the root element itself, with no root block around it as in
    // Logic.xml.
    m_Disk.Write("config/buildingupgradecategoriesex1.xml",
                 "<?xml version=\"1.0\"?><BuildingUpgrades>"
                 "<BuildingUpgrade><FirstBuilding>B_Tavern</FirstBuilding><Category>Tavern</Category>"
                 "<NumScholars>2</NumScholars></BuildingUpgrade>"
                 "<BuildingUpgrade><Category>Farm</Category></BuildingUpgrade>"
                 "</BuildingUpgrades>");
    std::unique_ptr<CLogicProperties> props = Load();
    Tw::CIDManager* upgrades = Manager(CLogicProperties::kUpgradeCategoriesKey);
    // One record from Logic.xml and two from the extension. The extension's records come after, so
    // indexes into the list of Logic.xml keep their meaning.
    ASSERT_EQ(props->GetNumberOfBuildingUpgradeCategories(), 3u);
    EXPECT_EQ(props->GetBuildingUpgradeCategory(0), upgrades->GetIDByName("Farm"));
    EXPECT_EQ(props->GetBuildingUpgradeCategory(1), upgrades->GetIDByName("Tavern"));
    EXPECT_EQ(props->GetBuildingUpgradeFirstBuilding(1),
              Manager(CLogicProperties::kEntityTypesKey)->GetIDByName("B_Tavern"));
    EXPECT_EQ(props->GetBuildingUpgradeNumScholars(1), 2);
    // Farm occurs in both files and is kept twice: records are appended without merging, so a
    // category may have more than one index.
    EXPECT_EQ(props->GetBuildingUpgradeCategory(2), upgrades->GetIDByName("Farm"));

    // A file with another root element holds no building upgrades.
    m_Disk.Write("config/buildingupgradecategoriesex1.xml",
                 "<?xml version=\"1.0\"?><root><BuildingUpgrades><BuildingUpgrade/></BuildingUpgrades></root>");
    EXPECT_EQ(Load()->GetNumberOfBuildingUpgradeCategories(), 1u);

    // Malformed: an error like one in Logic.xml.
    m_Disk.Write("config/buildingupgradecategoriesex1.xml", "<?xml version=\"1.0\"?><BuildingUpgrades><Build");
    EXPECT_THROW(Load(), Tw::CException);
}

TEST_F(LogicPropertiesTest, LoadingErrors) {
    EXPECT_THROW(Load(), Tw::CException);  // no file

    // A luxury good must name its good. Compare the trade resource without a good type in
    // ListsAndTheirGetters, which loads and is stored under ID 0.
    WriteLogic(RequiredMembers() +
               "<LuxuryGoods><LuxuryGood><DurationInSeconds>5</DurationInSeconds></LuxuryGood>"
               "</LuxuryGoods>");
    EXPECT_THROW(Load(), Tw::CException);  // a luxury good without its good

    // Text that is no number is an error and does not quietly become 0.
    WriteLogic(RequiredMembers() +
               "<KnightTitles><PrestigePointsRequired>many</PrestigePointsRequired></KnightTitles>");
    EXPECT_THROW(Load(), Tw::CException);

    // A locked manager refuses names it does not know.
    Tw::CIDManager* types = Manager(CLogicProperties::kEntityTypesKey);
    // The name has to be registered before Lock, since a locked manager takes no new ones. In the
    // other tests the managers are open and learn names while loading, so U_Unknown fails just
    // because of the lock. A manager made by SetUp is destroyed with the fixture, and the lock
    // goes with it.
    types->RegisterID("U_Known");
    types->Lock();
    WriteLogic(RequiredMembers() + "<SpouseTypes><SpouseType>U_Known</SpouseType></SpouseTypes>");
    EXPECT_NO_THROW(Load());
    WriteLogic(RequiredMembers() + "<SpouseTypes><SpouseType>U_Unknown</SpouseType></SpouseTypes>");
    EXPECT_THROW(Load(), Tw::CException);
}

// Does without the fixture, whose SetUp would register the needs manager that has to be absent. If
// something else has registered one already, the condition cannot be produced and the test is
// skipped.
TEST(LogicPropertiesWithoutManagers, AListNeedsItsIDManagerRegistered) {
    if (Tw::GetIDManagerByIndex(Tw::FindIDManagerIndex(CLogicProperties::kNeedsKey)) != nullptr) {
        GTEST_SKIP() << "a needs manager is registered";
    }
    // All the managers that SetUp provides except the one for needs. They register themselves for
    // the length of this test, so a failure to load comes from the missing one and not from
    // another.
    Tw::CIDManager types(CLogicProperties::kEntityTypesKey), goods(EGL::kGoodsIDManagerKey),
        categories(CLogicProperties::kEntityCategoriesKey), upgrades(CLogicProperties::kUpgradeCategoriesKey),
        lists(CLogicProperties::kTaskListsKey), anims(CLogicProperties::kAnimationsKey);
    const std::string xml = "<?xml version=\"1.0\"?><root>" + RequiredMembers() +
                            "<FoWTransitionDurationInSeconds>1</FoWTransitionDurationInSeconds>"
                            "<NeedSatisfactionPriorities><Need>Nutrition</Need></NeedSatisfactionPriorities>"
                            "<TaxCollectionFrequencyInMinutes>1</TaxCollectionFrequencyInMinutes></root>";
    Tw::CMemoryStream stream;
    stream.Write(xml.data(), static_cast<uint32_t>(xml.size()));
    CLogicProperties props;
    try {
        Tw::LoadObjectFromStream(&props, stream, "root");
        ADD_FAILURE() << "read a need without the needs manager";
    } catch (const Tw::CException& e) {
        // The message must contain the key of the missing manager in hexadecimal, as there is no
        // registered manager whose name could be given.
        EXPECT_NE(std::string(e.what()).find("0x2ec2ac65"), std::string::npos) << e.what();
    }
}

// The document has no TaxCollectorType, so the member stays 0 and the getter has to return the
// static entity type instead. The static IDs are resolved after Load, which shows that the getter
// looks the type up when asked and does not fix it while loading.
TEST_F(LogicPropertiesTest, TaxCollectorFallsBackToTheStaticEntityType) {
    WriteLogic(RequiredMembers());
    std::unique_ptr<CLogicProperties> props = Load();
    Tw::CIDManager* types = Manager(CLogicProperties::kEntityTypesKey);
    const uint32_t collector = types->RegisterID("U_TaxCollector");
    // The manager must be set before ResolveAll, which looks the names up in it, and
    // U_TaxCollector must have been registered by then.
    EGL::CStaticEntityTypeID::SetIDManager(types);
    EGL::CStaticEntityTypeID::GetList().ResolveAll();
    EXPECT_EQ(props->GetTaxCollectorType(), collector);
    // The setting is static and would outlive the fixture's manager, leaving a dangling pointer
    // for later tests.
    EGL::CStaticEntityTypeID::SetIDManager(nullptr);
}

// A binary file of an older layout: only three members, two of them the
// repeated GuardMoveDistanceBuilding.  Its members are mapped by name.
struct SOlderLogicLayout {
    // The fields lie in another order than the table below lists them, and in another than in
    // CLogicProperties. Matching by position or offset would mix up the values, so the test passes
    // just when the names are used. Both guard distances are equal, as they stand for one element.
    float m_GuardA = 12.5f;
    int32_t m_Compensation = 7;
    float m_GuardB = 12.5f;

    void Serialize(Tw::ISerializer* serializer) {
        // Built once, on the first call, and shared by later ones. The two guard entries have the
        // same name but different offsets, like the pair in CLogicProperties. The last argument,
        // 1, marks each entry as optional.
        static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
            Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(SOlderLogicLayout, m_Compensation),
                                    "CompensationOnBuildingSale", 1);
            Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(SOlderLogicLayout, m_GuardA),
                                    "GuardMoveDistanceBuilding", 1);
            Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(SOlderLogicLayout, m_GuardB),
                                    "GuardMoveDistanceBuilding", 1);
        });
        table.Serialize(serializer, this);
        float fow = 3.0f;
        // What follows the table is written piece by piece: the seconds, then each list, then the
        // minutes. A list or value added to the hand-written part of CLogicProperties has to be
        // considered here too.
        serializer->SerializeFloat(fow, "FoWTransitionDurationInSeconds", 0);
        for (const char* list : {"BuildingUpgrades", "SettlerUpgrades", "TradeResources", "LuxuryGoods", "SpouseTypes",
                                 "CityStatusCosts", "SettlerLimits", "WealthGoodTypes", "NeedSatisfactionPriorities",
                                 "ResourceReservationPriorities", "TaxLevels", "BuildingProsperityFactors",
                                 "KnightTitles", "CityReputationThresholds", "EntityTypesToPreload"}) {
            // Each list is opened and closed with no items, so it is present in the binary data
            // but empty.
            serializer->BeginOfCollection(list, 0, 1);
            serializer->EndOfCollection();
        }
        float minutes = 2.0f;
        serializer->SerializeFloat(minutes, "TaxCollectionFrequencyInMinutes", 0);
    }
};

TEST_F(LogicPropertiesTest, BothGuardMoveFieldsComeFromTheOneElementAlsoWhenMapped) {
    Tw::CMemoryStream stream;
    {
        // The writer lives in a scope of its own, so it is finished and destroyed before the
        // stream is read.
        std::unique_ptr<Tw::ISerializationWriter> writer(
            Tw::CreateSerializationWriter(Tw::SerializationModeBinary, &stream, true));
        SOlderLogicLayout older;
        writer->BeginOfBlock("root", 1, 1, 0);
        older.Serialize(writer.get());
        writer->EndOfBlock();
        writer->Finish();
    }
    // Writing leaves the position at the end of the data; reading has to start at the beginning.
    stream.SetPosition(0);
    CLogicProperties props;
    // The object is read straight from the stream here, so it does not get the file system from
    // LoadLogicProperties and has to be given it by hand.
    props.SetFileSystem(&m_Files);
    Tw::LoadObjectFromStream(&props, stream, "root");
    EXPECT_EQ(props.GetCompensationOnBuildingSale(), 7);
    EXPECT_EQ(props.GetGuardMoveDistanceBuilding(), 12.5f);
    // The second field must be filled as well. A mapping that stops at the first entry of a name,
    // or uses each name once, would leave it at its default 0.
    EXPECT_EQ(props.GetGuardMoveDistanceBuildingSecond(), 12.5f);
    // The units are converted for binary data as for XML: 3 seconds become 30 tenths, and 2
    // minutes become 1200 turns.
    EXPECT_EQ(props.GetFoWTransitionDuration(), 30);
    EXPECT_EQ(props.GetTaxCollectionFrequency(), 1200);
    EXPECT_EQ(props.GetMaxDeltaForCityTerrain(), 100);  // not in the older file: its default
}

TEST_F(LogicPropertiesTest, ClassFactoryAndWrittenForm) {
    // The factory hands over a new object that the caller owns; it is deleted below through the
    // IObject interface.
    Tw::IObject* object = Tw::GetClassFactory()->CreateObject(CLogicProperties::kClassId);
    ASSERT_NE(object, nullptr);
    EXPECT_STREQ(Tw::GetClassFactory()->GetClassName(CLogicProperties::kClassId), "EGL::CLogicProperties");
    // The same version number is passed to Serialize below.
    EXPECT_EQ(object->GetSerializationVersion(), 1u);
    delete object;

    WriteLogic(RequiredMembers() + "<SettlerLimits><SettlerLimit>4</SettlerLimit></SettlerLimits>", "2.5");
    std::unique_ptr<CLogicProperties> props = Load();
    Tw::CMemoryStream stream;
    {
        std::unique_ptr<Tw::ISerializationWriter> writer(
            Tw::CreateSerializationWriter(Tw::SerializationModeXml, &stream, false));
        // The block has to be opened by the caller, because Serialize writes just the contents of
        // the object. The name root matches the element that loading expects.
        writer->BeginOfBlock("root", 1, 1, 0);
        props->Serialize(writer.get(), 1);
        writer->EndOfBlock();
        writer->Finish();
    }
    // The size is passed along because the data of the stream need not end with a zero byte.
    const std::string xml(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize());
    // The object holds 25 tenths, but the file must again contain seconds, so writing reverses the
    // conversion. The closing tag is left out of the search, so further zeros after 2.5 do not
    // matter.
    EXPECT_NE(xml.find("<FoWTransitionDurationInSeconds>2.5"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<SettlerLimit>4</SettlerLimit>"), std::string::npos);
    // An optional member that has its default value, and was not in the file that was loaded, is
    // still written out.
    EXPECT_NE(xml.find("<CompensationOnBuildingSale>100</CompensationOnBuildingSale>"), std::string::npos);
}

}  // namespace
