// The files the game logic reads besides the type files (animation sets,
// climate calendars, task lists) exist for every name their lists give, and
// the sample data's values make a game: units and buildings explore, what
// stands in the way blocks, decoration is saved with the map, animations
// last and move.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "EDisplay/Props/AnimCacheItem.h"
#include "EGameLogic/Props/AnimProps.h"
#include "EGameLogic/Props/EntityCategories.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Props/Festivals.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "GGlue/Anims/GlueAnimsPropsMgr.h"
#include "GGlue/Entities/EntitiesPropsMgr.h"
#include "GGlue/Festivals/FestivalsPropsMgr.h"
#include "GGlue/Loading/tests/TypeDataTestSupport.h"
#include "GGlue/SampleData/tests/SampleDataSupport.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Xml/XmlDocument.h"

namespace {

using namespace GGlue::SampleData;
using GGlue::Testing::SampleSharedDataFolder;

// Loads the sample data and walks it by its own name lists: every animation set, climate zone,
// task list, entity type and animation is checked against rules the game needs. The fixture owns
// the load, so each test starts from a fresh one, and SetUp stops a test whose load failed. ID,
// Name and Type translate between names, ids and loaded props for the tests. Most loops run over
// loaded entries or ids, so counts are checked too, since an empty list would otherwise pass
// unseen. The last test pins exact values of a few well-known types.
class GameFiles : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test reads half-loaded data.
    void SetUp() override { ASSERT_TRUE(LoadsWithLockedManagers(m_Data)); }
    uint32_t ID(const char* kind, const char* name) { return m_Data.Manager(kind)->GetIDByName(name); }
    // The result refers to one static string that the next call overwrites. Use or copy it before
    // calling again; two calls in one expression would both show the same name.
    const std::string& Name(const char* kind, uint32_t id) {
        static std::string s_Name;
        s_Name = m_Data.Manager(kind)->GetName(id).c_str();
        return s_Name;
    }
    const EGL::CEntityProps& Type(const char* name) { return m_Data.LogicPart(ID("entity-type", name)); }

    // Built with the fixture, before SetUp runs, so the load is only checked there.
    CLockedDataLoad m_Data{SampleSharedDataFolder()};
};

TEST_F(GameFiles, EveryAnimationSetHasItsFileWithCategories) {
    Tw::CIDManager* sets = m_Data.Manager("animation-set");
    // The loop below sees only the sets that were loaded; equal counts are what reveals a name
    // without a file. It is fatal because the rest would judge an incomplete list.
    ASSERT_EQ(m_Data.AnimSets().size(), sets->GetNameCount());
    EXPECT_GE(m_Data.AnimSets().size(), 8u);
    const EGL::CAnimsProps& anims = *m_Data.Anims().GetAnimsProps();
    Tw::CIDManager& categories = *m_Data.Entities().GetAnimCategoryIDManager();
    for (const auto& [set, entries] : m_Data.AnimSets()) {
        SCOPED_TRACE(set);
        EXPECT_GE(entries.size(), 2u);
        // Collects the category ids of this set, first to catch a category given twice, then to
        // look for Idle after the loop.
        std::set<uint32_t> seen;
        for (const SAnimSetCategory& category : entries) {
            EXPECT_TRUE(seen.insert(category.name).second) << categories.GetName(category.name).c_str() << " twice";
            EXPECT_NE(category.animation, 0u);
            uint32_t rank = 0;
            for (const SAnimSetCategory::SRandom& random : category.randoms) {
                EXPECT_NE(random.animation, 0u);
                // Only entries open from reputation index 0 count, as those are the ones every
                // player can get. Ranks 3 at index 0 and 5 at index 2 sum to 3 and pass; the rank
                // 5 entry alone would leave 0 and fail.
                if (random.minCityReputationIndex == 0) rank += random.rank;
            }
            if (!category.randoms.empty()) {
                EXPECT_GT(rank, 0u) << "no random animation for every player";
            }
            // Walking and running animations move, at a speed.
            const std::string name = categories.GetName(category.name).c_str();
            if (name == "Walk" || name == "Run" || name == "WalkCarry") {
                const EGL::CAnimProps* props = anims.GetAnimProps(category.animation);
                ASSERT_NE(props, nullptr);
                EXPECT_TRUE(props->IsMovement) << name;
                EXPECT_GT(props->WalkSpeed, 0) << name;
            }
        }
        EXPECT_EQ(seen.count(categories.GetIDByName("Idle")), 1u) << "no Idle category";
    }
    // A set with animations for the better-off players only.
    bool reputation = false;
    // One entry with an index above 0 is enough. A missing AS_Worker makes at() throw, which fails
    // the test as well.
    for (const SAnimSetCategory& category : m_Data.AnimSets().at("AS_Worker")) {
        for (const SAnimSetCategory::SRandom& random : category.randoms) {
            reputation = reputation || random.minCityReputationIndex > 0;
        }
    }
    EXPECT_TRUE(reputation);
}

TEST_F(GameFiles, EveryClimateZoneHasTwelvePlausibleMonths) {
    Tw::CIDManager* zones = m_Data.Manager("climate-zone");
    ASSERT_EQ(m_Data.Climates().size(), zones->GetNameCount());
    const uint32_t winter = ID("season", "Winter");
    const uint32_t summer = ID("season", "Summer");
    const uint32_t grain = ID("good", "G_Grain");
    for (const auto& [zone, months] : m_Data.Climates()) {
        SCOPED_TRACE(zone);
        ASSERT_EQ(months.size(), 12u);
        // A set, so that twelve months must come down to exactly four different seasons.
        std::set<uint32_t> seasons;
        int32_t winterSum = 0, winterCount = 0, summerSum = 0, summerCount = 0;
        for (const SClimateMonth& month : months) {
            seasons.insert(month.season);
            EXPECT_GE(month.temperature, -30);
            EXPECT_LE(month.temperature, 45);
            EXPECT_GE(month.precipitationProbability, 0.0f);
            EXPECT_LE(month.precipitationProbability, 1.0f);
            EXPECT_GT(month.waterRegenerationFactor, 0.0f);
            EXPECT_GT(month.precipitationHeaviness, 0.0f);
            // Snow and ice only in the cold, floods only in the wet months.
            if (month.precipitationSnow) {
                // The weather rules run one way only: snow demands at most 2 degrees and ice at
                // most 0, but a cold month may have neither.
                EXPECT_LE(month.temperature, 2);
            }
            if (month.waterFreeze) {
                EXPECT_LE(month.temperature, 0);
            }
            if (month.shallowWaterFloods) {
                EXPECT_GE(month.precipitationProbability, 0.5f);
            }
            // Nothing grows in frost.
            if (month.temperature <= 0) {
                // Frost starts at exactly 0 degrees here, so a month at 0 must already list grain
                // as not growing.
                EXPECT_NE(std::count(month.goodTypesNotGrowing.begin(), month.goodTypesNotGrowing.end(), grain), 0);
            }
            if (month.season == winter) {
                winterSum += month.temperature;
                ++winterCount;
            }
            if (month.season == summer) {
                summerSum += month.temperature;
                ++summerCount;
            }
        }
        EXPECT_EQ(seasons.size(), 4u);
        // Both counts are divisors below, so a zone without winter or summer months has to stop
        // here.
        ASSERT_GT(winterCount, 0);
        ASSERT_GT(summerCount, 0);
        // Integer division drops the fraction, so the means must differ after truncation: sums of
        // 4 and 5 over three months each both give 1 and fail.
        EXPECT_LT(winterSum / winterCount, summerSum / summerCount);
    }
    // The zones differ: the Asian summer floods the shallow water, the north freezes.
    bool floods = false;
    for (const SClimateMonth& month : m_Data.Climates().at("Asia")) floods = floods || month.shallowWaterFloods;
    EXPECT_TRUE(floods);
    // Index 0 is the first month in the zone's calendar.
    EXPECT_TRUE(m_Data.Climates().at("Nordic")[0].waterFreeze);
}

TEST_F(GameFiles, EveryTaskListHasItsFileAndEveryFileItsList) {
    namespace fs = std::filesystem;
    Tw::CIDManager* lists = m_Data.Manager("task-list");
    std::set<std::string> expected;
    // Ids start at 1; 0 stands for no entry, as the checks for a nonzero animation id also assume.
    for (uint32_t id = 1; id < lists->GetNumberOfIDs(); ++id) {
        std::string file = lists->GetName(id).c_str();
        // File paths are compared in lower case, so a list named TL_Example expects
        // config/tasklists/tl_example.xml. The cast to unsigned char is needed because tolower is
        // undefined for negative values.
        for (char& c : file) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        expected.insert("config/tasklists/" + file + ".xml");
    }
    EXPECT_GE(expected.size(), 40u);
    std::set<std::string> files;
    ForEachXmlFile(SampleSharedDataFolder(), [&](const std::string& file, const Tw::SXmlNode& root) {
        // Searching backwards from position 0 can match only at the start, so this skips every
        // file outside the task list folder.
        if (file.rfind("config/tasklists/", 0) != 0) return;
        // Recorded before the content checks, so a malformed file still counts as present in the
        // comparison at the end.
        files.insert(file);
        EXPECT_STREQ(root.name, "root") << file;
        // A fatal check inside the lambda leaves only this call, which protects the lines below
        // from a null node.
        ASSERT_NE(root.FindChild("Category"), nullptr) << file;
        const Tw::SXmlNode* tasks = root.FindChild("Tasks");
        ASSERT_NE(tasks, nullptr) << file;
        EXPECT_GE(tasks->childCount, 2u) << file;
        // The abort branch is optional, but when given it holds exactly one child, and that child
        // is a Task.
        if (const Tw::SXmlNode* abort = root.FindChild("OnAbort")) {
            EXPECT_EQ(abort->childCount, 1u) << file;
            EXPECT_NE(abort->FindChild("Task"), nullptr) << file;
        }
    });
    // Comparing whole sets catches both directions: a list without a file and a file without a
    // list.
    EXPECT_EQ(files, expected);
}

TEST_F(GameFiles, ValuesMakeAGame) {
    Tw::CIDManager* types = m_Data.Manager("entity-type");
    const uint32_t decoration = EGL::GetEntityCategoriesManager()->GetIDByName("Decoration");
    const uint32_t animal = EGL::GetEntityCategoriesManager()->GetIDByName("Animal");
    const uint32_t tree = EGL::GetEntityCategoriesManager()->GetIDByName("Tree");
    uint32_t buildings = 0;
    for (uint32_t id = 1; id < types->GetNumberOfIDs(); ++id) {
        const std::string name = types->GetName(id).c_str();
        const EGL::CEntityProps& type = m_Data.LogicPart(id);
        SCOPED_TRACE(name);
        // Units and buildings explore.
        const uint32_t access = type.AccessCategory;
        const bool unitOrBuilding = access == EGL::AccessCategorySettler ||
                                    access == EGL::AccessCategoryAttackableSettler ||
                                    access == EGL::AccessCategorySoldier || access == EGL::AccessCategoryBuilding;
        // Types that cannot be attacked are exempt from the exploration rule.
        if (unitOrBuilding && type.IsAttackable) {
            EXPECT_GT(type.Exploration, 0.0f);
        }
        // What stands in the way blocks.
        if (access == EGL::AccessCategoryBuilding) {
            ++buildings;
            EXPECT_TRUE(type.HasBlocking());
            EXPECT_GT(type.BlockingRadius, 0.0f);
        }
        if (type.HasCategory(tree)) {
            EXPECT_TRUE(type.HasBlocking());
        }
        if (type.HasCategory(animal)) {
            // This is BlockRadius, a different field from the BlockingRadius asked of buildings
            // above.
            EXPECT_GT(type.BlockRadius, 0.0f);
        }
        // Decoration placed on a map is saved with it.
        if (type.HasCategory(decoration)) {
            EXPECT_FALSE(type.MapFileDontSave);
        }
    }
    // Shows that the building rules in the loop really met buildings, at least 51 of them.
    EXPECT_GT(buildings, 50u);
    // Checked by name because the loop has no rule for rocks.
    for (const char* rock : {"D_Rock", "D_AS_RockBarrier_Full", "D_AS_RockBarrier_Final"}) {
        EXPECT_TRUE(Type(rock).HasBlocking()) << rock;
    }
    EXPECT_FALSE(Type("D_Flowers").HasBlocking());  // one walks over flowers

    // A festival's table is a building that offers goods.
    const EGL::CFestivalsProperties& festivals = *m_Data.Festivals().GetFestivalsProps();
    // Without a festival, or without a table in one, the loops below would pass having checked
    // nothing.
    ASSERT_GE(festivals.GetFestivalCount(), 1u);
    for (uint32_t f = 0; f < festivals.GetFestivalCount(); ++f) {
        const EGL::CFestivalProperties& festival = festivals.GetFestival(f);
        ASSERT_GE(festival.Tables.size(), 1u);
        for (const EGL::CFestivalTable& table : festival.Tables) {
            EXPECT_EQ(m_Data.LogicPart(table.EntityType).AccessCategory, EGL::AccessCategoryBuilding)
                << Name("entity-type", table.EntityType);
            EXPECT_GT(table.OfferedGoods.GetCount(), 0u);
        }
    }

    // Animations last; the catapult's move animation moves.
    const EGL::CAnimsProps& anims = *m_Data.Anims().GetAnimsProps();
    Tw::CIDManager* animations = m_Data.Manager("animation");
    ASSERT_GE(animations->GetNameCount(), 40u);
    std::set<float> durations;
    for (uint32_t id = 1; id < animations->GetNumberOfIDs(); ++id) {
        const ED::CAnimCacheItem& item = m_Data.AnimationCacheItem(id);
        // The item found by id must carry the name of that id, which ties the animation files to
        // the name list.
        EXPECT_STREQ(item.FileName.c_str(), animations->GetName(id).c_str()) << "no entry in the animation files";
        EXPECT_GT(item.AnimationDuration, 0.0f) << animations->GetName(id).c_str();
        // Equal durations collapse in the set, so its size counts distinct lengths and one value
        // shared by all animations would fail.
        durations.insert(item.AnimationDuration);
    }
    EXPECT_GE(durations.size(), 5u);  // idling, walking, working, dying and attacking take their own times
    const EGL::CAnimProps* catapult = anims.GetAnimProps(ID("animation", "U_MilitaryCatapult_Walk"));
    ASSERT_NE(catapult, nullptr);
    EXPECT_TRUE(catapult->IsMovement);
    EXPECT_GT(catapult->WalkSpeed, 0);
}

// The logic part of types whose props classes are not built yet, as the
// data gives it.
TEST_F(GameFiles, TypesCarryTheirLogicPart) {
    Tw::CIDManager* categories = EGL::GetEntityCategoriesManager();
    const EGL::CEntityProps& castle = Type("B_Castle");
    EXPECT_TRUE(castle.HasCategory(categories->GetIDByName("Headquarters")));
    EXPECT_EQ(castle.PlayerSectorType, EGL::PlayerSectorTypeCivil);
    // The radius is half the footprint's diagonal: the square root of 300 squared plus 300 squared
    // is about 424.264.
    EXPECT_NEAR(castle.BlockingRadius, 424.26407f, 1e-3f);  // 600 x 600 footprint
    EXPECT_EQ(castle.Cost.GetCount(), 2u);
    EXPECT_EQ(castle.DecorationalEffect.Type, ID("effect-type", "FX_CastleFlag"));

    const EGL::CEntityProps& leader = Type("U_MilitaryLeader");
    EXPECT_EQ(leader.MilMetaFormationMemberType, EGL::MilMetaFormationMemberTypeMelee);
    EXPECT_EQ(leader.AttackPoints.size(), 2u);
    EXPECT_TRUE(leader.HasCategory(categories->GetIDByName("Leader")));

    // The static zone ids are resolved before GetID() is read from CLIMATE_ZONE_GENERIC below;
    // Asia is looked up by name in the loaded list instead.
    EGL::CStaticClimateZoneID::GetList().ResolveAll();
    const EGL::CEntityProps& oak = Type("T_Oak");
    EXPECT_TRUE(oak.HasModelsForClimateZone(EGL::CLIMATE_ZONE_GENERIC.GetID()));
    EXPECT_TRUE(oak.HasModelsForClimateZone(ID("climate-zone", "Asia")));
    EXPECT_NE(oak.ModelSet.SpeedTree, 0u);

    // Each wall kind's segments belong to their category; gates are gates.
    EXPECT_TRUE(Type("B_WallSegment_ME").HasCategory(categories->GetIDByName("CityWallSegment")));
    EXPECT_TRUE(Type("B_PalisadeSegment_ME").HasCategory(categories->GetIDByName("PalisadeSegment")));
    EXPECT_TRUE(Type("B_WallGate_ME").HasCategory(categories->GetIDByName("CityWallGate")));
    EXPECT_TRUE(Type("A_Deer").HasCategory(categories->GetIDByName("HuntableMeat")));
    EXPECT_EQ(Type("U_Thief").PlayerSectorType, EGL::PlayerSectorTypeThief);
}

}  // namespace
