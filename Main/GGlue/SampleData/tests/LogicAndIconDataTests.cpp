// The logic properties and on-screen icons of the sample game data in Data/.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "EGameLogic/Props/EntityCategories.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "GGlue/Anims/AnimationCache.h"
#include "GGlue/Loading/IDListFile.h"
#include "GGlue/Loading/TypedListReader.h"
#include "GGlue/Loading/tests/TypeDataTestSupport.h"
#include "GGlue/OnScreenIcons/OnScreenIconManager.h"
#include "GGlue/SampleData/tests/SampleDataSupport.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/Serializer.h"

namespace {

using EGL::CLogicProperties;

// Loads the logic properties and the on-screen icons from the sample files and checks that their
// values agree with each other and with the names in other type files. The fixture mounts the
// shared data folder and sees to it that an ID manager is registered under each of seven keys,
// through which names in the logic data become numbers. The first test loads the logic data with
// managers that are still open to new names. The second fills them from their own files and locks
// them before loading, so that an unknown name becomes an error. The icon test needs none of them
// and uses a manager of its own.
class SampleData : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_Files.MountDirectory(GGlue::Testing::SampleSharedDataFolder().c_str(), false, {}));
        for (uint32_t key :
             {CLogicProperties::kEntityTypesKey, EGL::kGoodsIDManagerKey, CLogicProperties::kEntityCategoriesKey,
              CLogicProperties::kUpgradeCategoriesKey, CLogicProperties::kTaskListsKey,
              CLogicProperties::kAnimationsKey, CLogicProperties::kNeedsKey}) {
            // A manager is created only where none is registered under the key. m_Owned therefore
            // holds just the fixture's own managers, which are destroyed with it, and its size
            // tells whether all seven were missing.
            if (Manager(key) == nullptr) m_Owned.push_back(std::make_unique<Tw::CIDManager>(key, "SampleData"));
            ASSERT_NE(Manager(key), nullptr);
        }
    }

    // Goes from key to index to manager, and gives null for a key without a manager, which SetUp
    // relies on.
    static Tw::CIDManager* Manager(uint32_t key) { return Tw::GetIDManagerByIndex(Tw::FindIDManagerIndex(key)); }

    std::vector<std::unique_ptr<Tw::CIDManager>> m_Owned;
    Tw::CFileSystemMgr m_Files;
};

TEST_F(SampleData, LogicPropertiesAreCoherent) {
    std::unique_ptr<CLogicProperties> props(EGL::LoadLogicProperties(&m_Files));
    EXPECT_EQ(props->GetFoWTransitionDuration(), 25);
    EXPECT_EQ(props->GetTaxCollectionFrequency(), 1200);

    // Logic.xml's categories, then the extension's.
    Tw::CIDManager* upgrades = Manager(CLogicProperties::kUpgradeCategoriesKey);
    ASSERT_EQ(props->GetNumberOfBuildingUpgradeCategories(), 3u);
    EXPECT_EQ(props->GetBuildingUpgradeCategory(0), upgrades->GetIDByName("Farm"));
    EXPECT_EQ(props->GetBuildingUpgradeCategory(2), upgrades->GetIDByName("Tavern"));
    EXPECT_NE(props->GetBuildingUpgradeFirstBuilding(2), 0u);

    // Every city status has its costs, the default tax level exists, the
    // thresholds and titles ascend, every trade resource names its good.
    EXPECT_EQ(props->GetCityStatusCosts().size(), props->GetNumberOfCityStatus());
    // City status numbers run from 1 up to and including the count, unlike the luxury goods below,
    // which are indexed from 0.
    for (uint32_t n = 1; n <= props->GetNumberOfCityStatus(); ++n) EXPECT_FALSE(props->GetCityStatusCost(n).IsEmpty());
    // Tax levels count from 0, so the default has to lie below their number.
    EXPECT_LT(props->GetDefaultTaxLevel(), props->GetNumberOfTaxLevels());
    EXPECT_EQ(props->GetDefaultTaxLevel(), 1u);
    EXPECT_TRUE(
        std::is_sorted(props->GetCityReputationThresholds().begin(), props->GetCityReputationThresholds().end()));
    EXPECT_TRUE(std::is_sorted(props->GetKnightTitles().begin(), props->GetKnightTitles().end()));
    EXPECT_FALSE(props->GetTradeResources().empty());
    for (const CLogicProperties::STradeResource& trade : props->GetTradeResources()) {
        EXPECT_NE(trade.m_GoodType, 0u);
        // Compares addresses, so the search must return this very element. Two entries for the
        // same good would fail here, as the search can return only one of them.
        EXPECT_EQ(props->FindTradeResource(trade.m_GoodType), &trade);
        EXPECT_LE(trade.m_MinPrice, trade.m_BasePrice);
        EXPECT_LE(trade.m_BasePrice, trade.m_MaxPrice);
    }
    for (uint32_t i = 0; i < props->GetNumberOfLuxuryGoods(); ++i) {
        EXPECT_NE(props->GetLuxuryGood(i).m_GoodType, 0u);
        EXPECT_GT(props->GetLuxuryGood(i).m_DurationInSeconds, 0);
    }
    EXPECT_EQ(props->GetTaxCollectorType(), Manager(CLogicProperties::kEntityTypesKey)->GetIDByName("U_TaxCollector"));
    EXPECT_NE(props->GetShallowWaterResourceType(), 0u);
    EXPECT_EQ(props->GetNeedSatisfactionPriorities().size(), 5u);
}

// Every name that Logic.xml gives entity types, task lists, entity
// categories, goods, animations and needs is one the other type files define:
// with those managers filled from their files and locked, Logic.xml loads.
TEST_F(SampleData, LogicNamesExistInTheOtherTypeFiles) {
    // A manager that was there before SetUp may already hold names or be locked, and the result
    // would then depend on which tests ran earlier.
    if (m_Owned.size() != 7) GTEST_SKIP() << "another test left an ID manager registered";

    Tw::CIDManager* types = Manager(CLogicProperties::kEntityTypesKey);
    // The base file is required, while the extension may be missing; goods are read in the same
    // way.
    GGlue::LoadIDListFile(types, m_Files, "Config\\Entities.xml", "Entity");
    GGlue::LoadIDListFileIfExists(types, m_Files, "Config\\EntitiesEx.xml", "Entity");

    GGlue::LoadIDListFile(Manager(CLogicProperties::kTaskListsKey), m_Files, "Config\\TLList.xml", "TaskList");

    Tw::CIDManager* categories = Manager(CLogicProperties::kEntityCategoriesKey);
    // The category names the program registers itself and those read from the file go into the
    // same manager.
    EGL::RegisterEntityCategoryNames(categories);
    std::unique_ptr<Tw::ISerializationReader> reader =
        GGlue::OpenTypeFileReader(m_Files, EGL::g_EntityCategoriesFileName);
    categories->Serialize(reader.get(), "EntityCategories", "ID");

    Tw::CIDManager* goods = Manager(EGL::kGoodsIDManagerKey);
    const GGlue::STypedListLayout layout = {"root", "Goods", "Good"};
    GGlue::ReadTypedListFile(m_Files, "Config\\Goods.xml", *goods, layout, {});
    GGlue::ReadTypedListFileIfExists(m_Files, "Config\\GoodsEx.xml", *goods, layout, {});

    // The cache is needed for the call only; what counts here are the animation names that loading
    // registers.
    GGlue::CAnimCache cache;
    GGlue::LoadAnimations(cache, *Manager(CLogicProperties::kAnimationsKey), &m_Files);

    // The needs are the logic's own names, with their numbers.
    Tw::CIDManager* needs = Manager(CLogicProperties::kNeedsKey);
    for (const GGlue::SampleData::SLookedUpName& entry : GGlue::SampleData::ReadLookedUpNames()) {
        // The number comes as text in the entry's detail and is registered as it stands, not
        // handed out in sequence. Text that is no number makes std::stoul throw and fails the
        // test.
        if (entry.kind == "need") needs->RegisterID(entry.name.c_str(), std::stoul(entry.detail));
    }
    EXPECT_EQ(needs->GetIDByName("NeedNutrition"), 1u);
    EXPECT_EQ(needs->GetIDByName("NeedProsperity"), 8u);

    // Six of the seven keys: the upgrade categories stay open because Logic.xml defines those
    // names itself, and a locked manager would refuse them.
    for (uint32_t key :
         {CLogicProperties::kEntityTypesKey, CLogicProperties::kTaskListsKey, CLogicProperties::kEntityCategoriesKey,
          EGL::kGoodsIDManagerKey, CLogicProperties::kAnimationsKey, CLogicProperties::kNeedsKey}) {
        // Requiring more than one name catches a manager that its file left unfilled, before the
        // lock turns that into a less telling error.
        EXPECT_GT(Manager(key)->GetNameCount(), 1u) << std::hex << key;
        Manager(key)->Lock();
    }
    EXPECT_NO_THROW(std::unique_ptr<CLogicProperties>(EGL::LoadLogicProperties(&m_Files)));
}

TEST_F(SampleData, OnScreenIconsWithTheirExtension) {
    Tw::CIDManager ids;
    GGUI::COnScreenIconManager icons;
    GGUI::LoadOnScreenIcons(&icons, &ids, GGUI::g_OnScreenIconsFileName, GGUI::g_OnScreenIconsExFileName, &m_Files);
    // The total includes the ID 0, which stands for no icon. The real ones run from 1 to count,
    // which is also the range of the loop below.
    const uint32_t count = ids.GetNumberOfIDs() - 1;
    EXPECT_GE(count, 10u);
    // The icons are indexed by ID with slot 0 included, so 10 named icons need at least 11 slots.
    EXPECT_GT(icons.GetIconCount(), count);
    for (uint32_t id = 1; id <= count; ++id) {
        const GGUI::COnScreenIconProps& icon = icons.GetIcon(id);
        EXPECT_EQ(ids.GetIDByName(icon.m_IconName), id);
        EXPECT_FALSE(icon.m_TextureName.IsEmpty()) << icon.m_IconName.c_str();
        // Both texture ranges must run forwards, so that the icon covers an area that is neither
        // empty nor mirrored.
        EXPECT_LT(icon.m_U, icon.m_U2) << icon.m_IconName.c_str();
        EXPECT_LT(icon.m_V, icon.m_V2) << icon.m_IconName.c_str();
    }
    // The extension replaces one icon and adds new ones after the base file's.
    EXPECT_STREQ(icons.GetIcon("Status_Ill").m_TextureName.c_str(), "icons\\status2");
    // A higher ID shows that the new icon was appended, leaving the IDs of the base file's icons
    // as they were.
    EXPECT_GT(ids.GetIDByName("Marker_Quest"), ids.GetIDByName("Status_Striking"));
    EXPECT_EQ(icons.GetIcon("Marker_Quest").m_U2, 1.0f);
}

}  // namespace
