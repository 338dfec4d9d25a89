#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "EDisplay/Props/GoodDisplayProps.h"
#include "EGameLogic/Props/GoodProps.h"
#include "EGameLogic/Props/GoodsProps.h"
#include "GGlue/Goods/GoodsPropsMgr.h"
#include "GGlue/Loading/tests/TypeDataTestSupport.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/IDManager/IDManager.h"

namespace {

using namespace GGlue;
using GGlue::Testing::CDataFolder;
using GGlue::Testing::MakeIDManager;
using GGlue::Testing::MessageOf;

constexpr uint32_t kEntityCategoriesKey = 0x6C908ECDu;
constexpr uint32_t kAnimationCategoriesKey = 0xE2E1812Du;
constexpr uint32_t kModelsKey = 0xC861F72Du;

// Builds one complete good with both parts, which the reader requires. The extra text goes
// straight after the id attribute, so it has to start with a space, as in " value=\"5\"".
std::string Good(const char* id, const char* logicBody = "", const char* extra = "") {
    return std::string("<Good id=\"") + id + "\"" + extra + "><Logic classname=\"EGL::CGoodProps\">" + logicBody +
           "</Logic><Display classname=\"ED::CDisplayGoodProps\"/></Good>";
}

// The list may hold several goods joined together, and an empty string gives an empty list.
std::string GoodsFile(const std::string& goods) { return "<root><Goods>" + goods + "</Goods></root>"; }

class GoodsPropsMgrTest : public ::testing::Test {
protected:
    // Each test starts with GC_Resource as category 1 and GC_Food as category 2. A test that needs
    // others writes the file again before it loads.
    void SetUp() override {
        m_Data.WriteXml("Config\\GoodCategories.xml",
                        "<root><GoodCategory>GC_Resource</GoodCategory><GoodCategory>GC_Food</GoodCategory></root>");
    }

    IGoodsPropsMgr& Manager() { return *m_Manager; }
    // Looks up the ID on each call, so it may be used again after another load. The reference
    // belongs to the manager and ends with it.
    const EGL::CGoodProps& Props(const char* name) {
        return Manager().GetLogicGoodsProps()->GetGoodProps(Manager().GetGoodTypeIDManager()->GetIDByName(name));
    }

    CDataFolder m_Data;
    // The second argument is the name that the error for a refused provider category shows.
    std::unique_ptr<Tw::CIDManager> m_EntityCategories = MakeIDManager(kEntityCategoriesKey, "EntityCategories");
    std::unique_ptr<Tw::CIDManager> m_AnimationCategories = MakeIDManager(kAnimationCategoriesKey);
    std::unique_ptr<Tw::CIDManager> m_Models = MakeIDManager(kModelsKey);
    // Comes after the ID managers, so it goes first when the fixture is destroyed. One test also
    // resets it early to make room for a second manager.
    std::unique_ptr<IGoodsPropsMgr> m_Manager{CreateGoodsPropsMgr()};
};

TEST_F(GoodsPropsMgrTest, GoodsAreReadWithTheirPartsAndExtensionGoodsFollowTheBaseGoods) {
    // G_Gold gets many values here so that the later checks can show them gone once the extension
    // has defined it again.
    m_Data.WriteXml("Config\\Goods.xml",
                    GoodsFile(Good("G_Gold",
                                   "<GoodCategory>GC_Resource</GoodCategory><Value>2.5</Value>"
                                   "<HygieneFactor>0.25</HygieneFactor><Worth>3</Worth>"
                                   "<ProductionTime>40</ProductionTime><WealthSlot>2</WealthSlot>"
                                   "<StandCarryAnimationCategory>CarryStand</StandCarryAnimationCategory>"
                                   "<WalkCarryAnimationCategory>CarryWalk</WalkCarryAnimationCategory>") +
                              Good("G_Bread",
                                   "<GoodCategory>GC_Food</GoodCategory><RequiredResources>"
                                   "<Resource><ProviderCategory>Farm</ProviderCategory>"
                                   "<GoodAmount><GoodType>G_Grain</GoodType><Amount>2</Amount></GoodAmount></Resource>"
                                   "<Resource><GoodAmount><GoodType>G_Gold</GoodType><Amount>1</Amount></GoodAmount>"
                                   "</Resource></RequiredResources>")));
    // Holds one new good and one that the base file already has: the first gets the next free
    // number, the second keeps its number 1.
    m_Data.WriteXml("Config\\GoodsEx.xml",
                    GoodsFile(Good("G_Cheese", "<GoodCategory>GC_Food</GoodCategory>") +
                              Good("G_Gold", "<Value>9</Value>")));
    Manager().LoadGoods(g_GoodsFileName, g_GoodsExFileName);

    Tw::CIDManager& goods = *Manager().GetGoodTypeIDManager();
    EXPECT_EQ(goods.GetIDByName("G_Gold"), 1u);
    // A good's parts are read before its name is registered: G_Grain, named
    // by G_Bread's required resource, comes before G_Bread.
    EXPECT_EQ(goods.GetIDByName("G_Grain"), 2u);
    EXPECT_EQ(goods.GetIDByName("G_Bread"), 3u);
    EXPECT_EQ(goods.GetIDByName("G_Cheese"), 4u);
    EXPECT_EQ(GetGoodTypeIDManager(), &goods);

    const EGL::CGoodProps& bread = Props("G_Bread");
    EXPECT_EQ(bread.GoodCategory, Manager().GetGoodCategoryIDManager()->GetIDByName("GC_Food"));
    // The file gives G_Bread no hygiene factor, so this is the default of 1.
    EXPECT_FLOAT_EQ(bread.HygieneFactor, 1.0f);
    ASSERT_EQ(bread.RequiredResources.size(), 2u);
    EXPECT_EQ(bread.RequiredResources[0].ProviderCategory, m_EntityCategories->GetIDByName("Farm"));
    // The first 2 is the ID of G_Grain and the second is the amount.
    EXPECT_EQ(bread.RequiredResources[0].GoodAmount, EGL::CGoodAmount(2, 2));
    // The second resource names no provider, which reads as category 0.
    EXPECT_EQ(bread.RequiredResources[1].ProviderCategory, 0u);
    EXPECT_EQ(bread.RequiredResources[1].GoodAmount, EGL::CGoodAmount(1, 1));

    // The extension's G_Gold replaced the base's parts as a whole.
    const EGL::CGoodProps& gold = Props("G_Gold");
    EXPECT_FLOAT_EQ(gold.Value, 9.0f);
    // The base file gave GC_Resource and a production time of 40. The extension names neither, so
    // both are back at their defaults.
    EXPECT_EQ(gold.GoodCategory, 0u);
    EXPECT_EQ(gold.ProductionTime, 0);

    // Every index from 0 to the highest good has both halves; 0 and the
    // never-defined G_Grain hold defaults.
    EXPECT_EQ(Manager().GetLogicGoodsProps()->GetGoodCount(), 5u);
    EXPECT_EQ(Manager().GetDisplayGoodsProps()->GetGoodCount(), 5u);
    for (uint32_t id = 0; id < 5; ++id) {
        EXPECT_NE(Manager().GetDisplayGoodsProps()->GetGoodProps(id), nullptr) << id;
    }
    EXPECT_FLOAT_EQ(Manager().GetLogicGoodsProps()->GetGoodProps(0).HygieneFactor, 1.0f);
    EXPECT_TRUE(Manager().GetLogicGoodsProps()->GetGoodProps(2).RequiredResources.empty());
    // Numbers past the end share one default object, which the equal addresses show.
    EXPECT_EQ(&Manager().GetLogicGoodsProps()->GetGoodProps(77), &Manager().GetLogicGoodsProps()->GetGoodProps(78));
}

TEST_F(GoodsPropsMgrTest, IndexGoodsFindsTheWellKnownGoodsAndGrowsTheCategoryLists) {
    // Categories 1 and 2 come from the category file; "GC_Seven" is asked
    // for as number 7.
    m_Data.WriteXml("Config\\GoodCategories.xml",
                    "<root><GoodCategory>GC_Resource</GoodCategory><GoodCategory>GC_Food</GoodCategory>"
                    "<GoodCategory Value=\"7\">GC_Seven</GoodCategory></root>");
    // The goods get the IDs 1 to 5 in this order: G_Stone, G_Wood, G_Relic, G_Information,
    // G_Bread. The lists expected below hold these numbers.
    m_Data.WriteXml("Config\\Goods.xml",
                    GoodsFile(Good("G_Stone", "<GoodCategory>GC_Resource</GoodCategory>") +
                              Good("G_Wood", "<GoodCategory>GC_Resource</GoodCategory>") +
                              Good("G_Relic", "<GoodCategory>GC_Seven</GoodCategory>") + Good("G_Information") +
                              Good("G_Bread", "<GoodCategory>GC_Food</GoodCategory>")));
    Manager().LoadGoods(g_GoodsFileName, g_GoodsExFileName);
    EGL::CGoodsProps& props = *Manager().GetLogicGoodsProps();

    EXPECT_EQ(props.GetGoldGoodType(), 0u);  // not defined
    EXPECT_EQ(props.GetStoneGoodType(), 1u);
    EXPECT_EQ(props.GetWoodGoodType(), 2u);
    EXPECT_EQ(props.GetInformationGoodType(), 4u);

    // The highest category in use is 7, so the lists run from 0 to 7.
    EXPECT_EQ(props.GetCategoryListCount(), 8u);
    EXPECT_EQ(props.GetGoodTypesOfCategory(0), (std::vector<uint32_t>{0, 4}));  // index 0 and G_Information
    EXPECT_EQ(props.GetGoodTypesOfCategory(1), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(props.GetGoodTypesOfCategory(2), (std::vector<uint32_t>{5}));
    // The gap between the categories 2 and 7 is filled with empty lists.
    for (uint32_t category = 3; category <= 6; ++category) {
        EXPECT_TRUE(props.GetGoodTypesOfCategory(category).empty()) << category;
    }
    EXPECT_EQ(props.GetGoodTypesOfCategory(7), (std::vector<uint32_t>{3}));
    EXPECT_TRUE(props.GetGoodTypesOfCategory(8).empty());
    // Past the last list, each number gets the same shared empty one.
    EXPECT_EQ(&props.GetGoodTypesOfCategory(8), &props.GetGoodTypesOfCategory(1000));
}

// Building props of the tests: an entity type's logic props that produce a
// good, with a count of how often they were asked.
class CTestBuildingProps : public Tw::IObject, public EGL::IProducedGoodProps {
public:
    // Keeps the ID of the good that this building claims to produce.
    explicit CTestBuildingProps(uint32_t good) : m_Good(good) {}
    uint32_t GetClassIdentifier() const override { return 0x7E5700B1u; }
    uint32_t GetProducedGood() const override {
        ++asked;
        return m_Good;
    }
    // Mutable because the query that counts itself is const.
    mutable uint32_t asked = 0;

private:
    uint32_t m_Good;
};

// Has no IProducedGoodProps, so a search for producers has to pass over it without asking for a
// good.
class CTestSettlerProps : public Tw::IObject {
public:
    uint32_t GetClassIdentifier() const override { return 0x7E5700B2u; }
};

// Stands in for the real entity types. It owns the props but only borrows the ID manager, which
// the test must set before the source is used.
class CTestEntityTypes : public EGL::IEntityTypePropsSource {
public:
    Tw::CIDManager* GetEntityTypeIDManager() const override { return ids; }
    const Tw::IObject* GetEntityTypeLogicProps(uint32_t type) const override {
        auto found = props.find(type);
        // A registered type may have no props, in which case the answer is null and the search has
        // to cope with it.
        return found != props.end() ? found->second.get() : nullptr;
    }
    Tw::CIDManager* ids = nullptr;
    std::map<uint32_t, std::unique_ptr<Tw::IObject>> props;
};

TEST_F(GoodsPropsMgrTest, ProducerTypesAreBuiltOncePerGoodFromBuildingProps) {
    // G_Wood is good 1, G_Bread 2 and G_Milk 3. Nothing below produces milk.
    m_Data.WriteXml("Config\\Goods.xml", GoodsFile(Good("G_Wood") + Good("G_Bread") + Good("G_Milk")));
    Manager().LoadGoods(g_GoodsFileName, g_GoodsExFileName);
    EGL::CGoodsProps& goods = *Manager().GetLogicGoodsProps();

    // Local to the test, so it is gone before the fixture's goods manager is destroyed.
    Tw::CIDManager entityTypes;
    CTestEntityTypes source;
    source.ids = &entityTypes;
    const uint32_t sawmill = entityTypes.RegisterID("B_Sawmill");
    const uint32_t settler = entityTypes.RegisterID("U_Settler");
    const uint32_t bakery = entityTypes.RegisterID("B_Bakery");
    const uint32_t lumberjack = entityTypes.RegisterID("B_Lumberjack");
    // Registered without props, so the search also meets a type whose props are null.
    entityTypes.RegisterID("B_NoProps");
    source.props[sawmill] = std::make_unique<CTestBuildingProps>(1);
    source.props[settler] = std::make_unique<CTestSettlerProps>();
    source.props[bakery] = std::make_unique<CTestBuildingProps>(2);
    // The plain pointer is kept to read the counter later, and the map takes ownership on the next
    // line.
    auto* lumberjackProps = new CTestBuildingProps(1);
    source.props[lumberjack].reset(lumberjackProps);

    // Without entity types there is nothing to search.
    EXPECT_TRUE(goods.GetProducerTypes(1).empty());
    // The empty answer given before the source was set must not stick, as the next check on the
    // same good shows.
    goods.SetEntityTypeSource(&source);

    // The settler between the two buildings is left out, and the producers come in the order of
    // their type IDs.
    EXPECT_EQ(goods.GetProducerTypes(1), (std::vector<uint32_t>{sawmill, lumberjack}));
    EXPECT_EQ(goods.GetProducerTypes(2), (std::vector<uint32_t>{bakery}));
    // One question for the list of good 1 and one for the list of good 2. The lookup made before
    // the source was set asked nothing.
    EXPECT_EQ(lumberjackProps->asked, 2u);

    // Built once: later calls neither search again nor see new types.
    const uint32_t mill = entityTypes.RegisterID("B_SecondSawmill");
    source.props[mill] = std::make_unique<CTestBuildingProps>(1);
    // The new sawmill also produces good 1, but the list already exists and stays as it was.
    EXPECT_EQ(goods.GetProducerTypes(1), (std::vector<uint32_t>{sawmill, lumberjack}));
    EXPECT_TRUE(goods.GetProducerTypes(3).empty());
    // An empty result has to be remembered too: the second lookup for milk must leave this count
    // unchanged, or each call would search all types again.
    const uint32_t askedAfterMilk = lumberjackProps->asked;
    EXPECT_TRUE(goods.GetProducerTypes(3).empty());
    EXPECT_EQ(lumberjackProps->asked, askedAfterMilk);

    // Numbers the goods ID manager never handed out get the shared empty list.
    EXPECT_TRUE(goods.GetProducerTypes(0xFFFFFFF0u).empty());

    // Indexing again forgets the lists.
    goods.IndexGoods();
    // With the lists forgotten, the search runs afresh and now finds the mill, which comes last
    // because it has the highest ID.
    EXPECT_EQ(goods.GetProducerTypes(1), (std::vector<uint32_t>{sawmill, lumberjack, mill}));
    // Detached because the source is a local and the goods props outlive it.
    goods.SetEntityTypeSource(nullptr);
}

TEST_F(GoodsPropsMgrTest, PartsOfUnknownOrWrongClassesGetDefaultsAndMissingPartsAreErrors) {
    // G_A names an unknown logic class and, for the display, a class that exists but is of the
    // wrong kind. G_B follows to show that reading goes on after both.
    m_Data.WriteXml("Config\\Goods.xml",
                    GoodsFile("<Good id=\"G_A\"><Logic classname=\"EGL::CNoSuchProps\"><Value>4</Value></Logic>"
                              "<Display classname=\"EGL::CGoodProps\"/></Good>" +
                              Good("G_B", "<Value>5</Value>")));
    Manager().LoadGoods(g_GoodsFileName, g_GoodsExFileName);
    // The 4 in the file is ignored along with its unknown class, so the value is the default 0.
    EXPECT_FLOAT_EQ(Props("G_A").Value, 0.0f);
    EXPECT_FLOAT_EQ(Props("G_B").Value, 5.0f);
    EXPECT_NE(Manager().GetDisplayGoodsProps()->GetGoodProps(1), nullptr);

    struct SCase {
        const char* body;
        const char* message;
    };
    // Each row breaks one thing in an otherwise complete good: a part is missing, a part has no
    // class name, the good has no id, or its number is too large.
    const SCase cases[] = {
        {"<Good id=\"G_X\"><Display classname=\"ED::CDisplayGoodProps\"/></Good>", "Element not found: Logic"},
        {"<Good id=\"G_X\"><Logic classname=\"EGL::CGoodProps\"/></Good>", "Element not found: Display"},
        {"<Good id=\"G_X\"><Logic/><Display classname=\"ED::CDisplayGoodProps\"/></Good>",
         "Attribute not found: classname"},
        {"<Good><Logic classname=\"EGL::CGoodProps\"/><Display classname=\"ED::CDisplayGoodProps\"/></Good>",
         "Attribute not found: id"},
        {"<Good id=\"G_X\" value=\"70000\"><Logic classname=\"EGL::CGoodProps\"/>"
         "<Display classname=\"ED::CDisplayGoodProps\"/></Good>",
         "out of range"},
    };
    for (const SCase& c : cases) {
        // The broken good goes into the extension while the base file stays valid, so the expected
        // message comes from the extension.
        m_Data.WriteXml("Config\\GoodsEx.xml", GoodsFile(c.body));
        // The same manager is used for each row, so a load that fails must leave it able to load
        // again.
        const std::string message = MessageOf([&] { Manager().LoadGoods(g_GoodsFileName, g_GoodsExFileName); });
        EXPECT_NE(message.find(c.message), std::string::npos) << c.body << "\n" << message;
    }
    m_Data.Write("Config\\GoodsEx.xml", "");
    m_Data.Write("Config\\GoodCategories.xml", "");
    EXPECT_NE(MessageOf([&] { Manager().LoadGoods(g_GoodsFileName, ""); }), "<no exception>");
}

TEST_F(GoodsPropsMgrTest, EntityCategoriesThatAreLockedRefuseNewProviderNames) {
    // Farm is registered before the lock, so the manager is not empty and the refusal concerns
    // Mill alone.
    m_EntityCategories->RegisterID("Farm");
    m_EntityCategories->Lock();
    m_Data.WriteXml("Config\\Goods.xml",
                    GoodsFile(Good("G_Bread", "<RequiredResources><Resource><ProviderCategory>Mill</ProviderCategory>"
                                              "</Resource></RequiredResources>")));
    const std::string message = MessageOf([&] { Manager().LoadGoods(g_GoodsFileName, g_GoodsExFileName); });
    EXPECT_NE(message.find("Unknown name \"Mill\" for ProviderCategory (not among the EntityCategories)"),
              std::string::npos)
        << message;
}

TEST_F(GoodsPropsMgrTest, SaveGoodsWritesEveryGoodSoTheFileReadsBackTheSame) {
    // G_Bread asks for number 5 while G_Gold gets 1, which leaves 2 to 4 without names. The gap
    // shows whether saving keeps the numbers instead of counting the goods again.
    m_Data.WriteXml("Config\\Goods.xml",
                    GoodsFile(Good("G_Gold", "<GoodCategory>GC_Resource</GoodCategory><Value>2</Value>") +
                              Good("G_Bread", "<GoodCategory>GC_Food</GoodCategory><RequiredResources><Resource>"
                                              "<GoodAmount><GoodType>G_Gold</GoodType><Amount>3</Amount></GoodAmount>"
                                              "</Resource></RequiredResources>",
                                   " value=\"5\"")));
    Manager().LoadGoods(g_GoodsFileName, g_GoodsExFileName);
    // Overwrites the file that was just loaded, so the second manager can only see what was saved.
    Manager().SaveGoods(m_Data.DiskPath("config/goods.xml").c_str());

    std::unique_ptr<IGoodsPropsMgr> reread;
    m_Manager.reset();  // the managers' keys are free again
    // Created only after the first manager is gone, because each manager builds its ID managers
    // under the same two fixed keys.
    reread.reset(CreateGoodsPropsMgr());
    reread->LoadGoods(g_GoodsFileName, g_GoodsExFileName);
    Tw::CIDManager& goods = *reread->GetGoodTypeIDManager();
    EXPECT_EQ(goods.GetIDByName("G_Gold"), 1u);
    // Without the written number, G_Bread would come back as 2, the next free one after G_Gold.
    EXPECT_EQ(goods.GetIDByName("G_Bread"), 5u);
    const EGL::CGoodProps& bread = reread->GetLogicGoodsProps()->GetGoodProps(5);
    EXPECT_EQ(bread.GoodCategory, reread->GetGoodCategoryIDManager()->GetIDByName("GC_Food"));
    ASSERT_EQ(bread.RequiredResources.size(), 1u);
    // The required good is again G_Gold, ID 1, with the amount of 3 from the original file.
    EXPECT_EQ(bread.RequiredResources[0].GoodAmount, EGL::CGoodAmount(1, 3));
    EXPECT_FLOAT_EQ(reread->GetLogicGoodsProps()->GetGoodProps(1).Value, 2.0f);
}

}  // namespace
