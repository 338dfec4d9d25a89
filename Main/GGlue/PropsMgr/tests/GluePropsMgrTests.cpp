// The master loader over the complete sample game data.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "EDisplay/Core/DisplayInit.h"
#include "EGameLogic/Core/GameLogicInit.h"
#include "EGameLogic/Props/BuffProperties.h"
#include "EGameLogic/Props/EntityCategories.h"
#include "EGameLogic/Props/Technologies.h"
#include "GGlue/Effects/EffectsPropsMgr.h"
#include "GGlue/Entities/EntitiesPropsMgr.h"
#include "GGlue/Goods/GoodsPropsMgr.h"
#include "GGlue/Loading/tests/TypeDataTestSupport.h"
#include "GGlue/OnScreenIcons/OnScreenIconManager.h"
#include "GGlue/PropsMgr/GluePropsMgr.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/System/InitCheckpoint.h"
#include "TwLib/Testing/TestSupport.h"

namespace {

// The hook is a plain function pointer and can hold no state, so the steps are kept in a global,
// which SetUp clears for each test.
std::vector<int32_t> g_Checkpoints;
void RecordCheckpoint(const char* source, int32_t line, int32_t) {
    // The hook is process-wide and may hear from other sources; only the loader's own steps are
    // recorded.
    if (strcmp(source, GGlue::g_GluePropsMgrCheckpointSource) == 0) g_Checkpoints.push_back(line);
}

// Stands for the display, which the animation properties only need to exist.
ED::IDisplay* const kSomeDisplay = reinterpret_cast<ED::IDisplay*>(uintptr_t{16});

class GluePropsMgrTest : public ::testing::Test {
protected:
    void SetUp() override {
        // LoadAll takes no file system and reads through the process-wide one, so mounts left by
        // other tests are removed first and only the sample data can be found.
        Tw::GetFileSystemMgr()->UnmountAll();
        ASSERT_TRUE(Tw::GetFileSystemMgr()->MountDirectory(GGlue::Testing::SampleSharedDataFolder().c_str(), false, {}));
        g_Checkpoints.clear();
        // The hook set before this one is kept and put back in TearDown, so that later tests find
        // it unchanged.
        m_PreviousHook = Tw::SetInitCheckpointHook(&RecordCheckpoint);
    }
    void TearDown() override {
        Tw::SetInitCheckpointHook(m_PreviousHook);
        Tw::GetFileSystemMgr()->UnmountAll();
    }
    Tw::InitCheckpointHook m_PreviousHook = nullptr;
};

TEST_F(GluePropsMgrTest, LoadsEverythingInItsOrderAndFillsTheInitRecords) {
    GGlue::CGluePropsMgr loader;
    // Even with a display the answer is false, as the animation manager is still null.
    EXPECT_FALSE(loader.LoadAnimationProperties(kSomeDisplay));  // nothing exists yet
    loader.LoadAll(false);
    // All fourteen steps, each once and in this order, so a checkpoint that is moved or left out
    // shows up here.
    EXPECT_EQ(g_Checkpoints,
              (std::vector<int32_t>{126, 153, 158, 163, 168, 173, 178, 183, 188, 193, 199, 204, 209, 214}));

    // Names landed in their own managers.
    GGlue::IEntitiesPropsMgr* entities = loader.GetEntitiesPropsMgr();
    ASSERT_NE(entities, nullptr);
    EXPECT_NE(entities->GetEntityTypeIDManager()->GetIDByName("U_Baker"), 0u);
    EXPECT_TRUE(entities->GetEntityTypeIDManager()->IsLocked());
    EXPECT_NE(loader.GetGoodsPropsMgr()->GetGoodTypeIDManager()->GetIDByName("G_Wood"), 0u);
    // An entity name must be unknown to the goods manager, which shows that the two kinds of name
    // are kept apart.
    EXPECT_EQ(loader.GetGoodsPropsMgr()->GetGoodTypeIDManager()->GetIDByName("U_Baker"), 0u);
    EXPECT_NE(loader.GetEffectsPropsMgr()->GetEffectTypeIDManager()->GetIDByName("FX_CastleFlag"), 0u);
    EXPECT_NE(GGlue::GetOnScreenIconIDManager()->GetIDByName("Status_Hungry"), 0u);
    EXPECT_NE(EGL::GetTechnologyIDManager(), nullptr);
    ASSERT_NE(GGlue::GetHeroAbilityIDManager(), nullptr);
    EXPECT_TRUE(GGlue::GetHeroAbilityIDManager()->IsLocked());
    EXPECT_STREQ(GGlue::GetHeroAbilityIDManager()->GetManagerName().c_str(), "HeroAbility");
    for (Tw::CIDManager* owned : {GGlue::GetTerritoryIDManager(), GGlue::GetFormationTypeIDManager(),
                                  GGlue::GetFormationOrientationStyleIDManager(), GGlue::GetLootIDManager()}) {
        ASSERT_NE(owned, nullptr);
        EXPECT_NE(owned->GetGlobalIndex(), 0u);
    }
    EXPECT_NE(GGlue::GetLootIDManager()->GetIDByName("None"), 0u);

    EGL::SGameLogicInit logic;
    // Filled with garbage, so the null checks further down prove that FillLogicInitRecord clears
    // the record itself.
    memset(&logic, 0xAB, sizeof logic);
    loader.FillLogicInitRecord(logic);
    EXPECT_NE(logic.TerrainProps, nullptr);
    EXPECT_NE(logic.SeasonsProps, nullptr);
    EXPECT_EQ(logic.EntitiesProps, entities->GetLogicEntitiesProps());
    EXPECT_NE(logic.EffectsProps, nullptr);
    EXPECT_NE(logic.AnimsProps, nullptr);
    EXPECT_NE(logic.WaterProps, nullptr);
    EXPECT_EQ(logic.AnimSetIDManager, entities->GetAnimSetIDManager());
    EXPECT_EQ(logic.ModelIDManager, entities->GetModelIDManager());
    EXPECT_EQ(logic.IconIDManager, GGlue::GetOnScreenIconIDManager());
    EXPECT_EQ(logic.GoodsProps, loader.GetGoodsPropsMgr()->GetLogicGoodsProps());
    EXPECT_NE(logic.TaskCategoriesProps, nullptr);
    EXPECT_NE(logic.DamageClassesProps, nullptr);
    EXPECT_NE(logic.FestivalsProps, nullptr);
    // Zeroed first: what the document sets is left empty.
    EXPECT_EQ(logic.LocalScriptState, nullptr);
    EXPECT_EQ(logic.Sound, nullptr);
    EXPECT_EQ(logic.Reserved, 0u);
    EXPECT_EQ(logic.ExtraNumber, 0u);

    // This record starts zeroed because FillDisplayInitRecord does not clear it; the null
    // CallerEntry below depends on that.
    ED::SDisplayInit display{};
    loader.FillDisplayInitRecord(display);
    EXPECT_EQ(display.AnimationIDManager, entities->GetAnimationIDManager());
    EXPECT_EQ(display.DisplayEntitiesIDManager->GetGlobalIndex(),
              Tw::FindIDManagerIndex(GGlue::kDisplayEntitiesIDManagerKey));
    EXPECT_NE(display.EffectTextureIDManager, nullptr);
    EXPECT_NE(display.EffectsProps, nullptr);
    EXPECT_NE(display.EntitiesProps, nullptr);
    EXPECT_EQ(display.CallerEntry, nullptr);
    EXPECT_NE(display.TerrainProps, nullptr);
    EXPECT_NE(display.WaterProps, nullptr);
    EXPECT_NE(display.GoodsProps, nullptr);
    EXPECT_NE(display.BuildingBannerGroups, nullptr);

    EXPECT_FALSE(loader.LoadAnimationProperties(nullptr));
    // The made-up pointer will do, since LoadAnimationProperties only compares it with null. It
    // must not be used as an object.
    EXPECT_TRUE(loader.LoadAnimationProperties(kSomeDisplay));
}

TEST_F(GluePropsMgrTest, SecondLoadAllReusesTheOnceOnlyManagersAndRemakesTheHeroAbilities) {
    GGlue::CGluePropsMgr loader;
    loader.LoadAll(false);
    Tw::CIDManager* territory = GGlue::GetTerritoryIDManager();
    Tw::CIDManager* icons = GGlue::GetOnScreenIconIDManager();
    Tw::CIDManager* loot = GGlue::GetLootIDManager();
    const uint32_t iconCount = icons->GetNameCount();
    // The index is noted and not the pointer, because the second LoadAll deletes this manager and
    // its address says nothing afterwards.
    const uint32_t heroIndex = GGlue::GetHeroAbilityIDManager()->GetGlobalIndex();
    loader.LoadAll(false);
    EXPECT_EQ(GGlue::GetTerritoryIDManager(), territory);
    EXPECT_EQ(GGlue::GetOnScreenIconIDManager(), icons);
    EXPECT_EQ(GGlue::GetLootIDManager(), loot);
    EXPECT_EQ(icons->GetNameCount(), iconCount);  // the same names again
    ASSERT_NE(GGlue::GetHeroAbilityIDManager(), nullptr);
    EXPECT_EQ(GGlue::GetHeroAbilityIDManager()->GetGlobalIndex(), heroIndex);  // the key's slot again
    // The managers were made afresh and found their keys' slots.
    EXPECT_NE(loader.GetEntitiesPropsMgr()->GetEntityTypeIDManager()->GetGlobalIndex(), 0u);
    EXPECT_EQ(g_Checkpoints.size(), 28u);
}

TEST_F(GluePropsMgrTest, DestructionClearsEveryAccessor) {
    {
        // The block ends the loader's life before the accessors are checked. It is the only
        // loader, so each user count falls from 1 to 0.
        GGlue::CGluePropsMgr loader;
        loader.LoadAll(true);
        EXPECT_FALSE(loader.GetEntitiesPropsMgr()->GetEntityTypeIDManager()->IsLocked());
    }
    EXPECT_EQ(GGlue::GetTerritoryIDManager(), nullptr);
    EXPECT_EQ(GGlue::GetOnScreenIconIDManager(), nullptr);
    EXPECT_EQ(GGlue::GetFormationTypeIDManager(), nullptr);
    EXPECT_EQ(GGlue::GetFormationOrientationStyleIDManager(), nullptr);
    EXPECT_EQ(GGlue::GetLootIDManager(), nullptr);
    EXPECT_EQ(GGlue::GetHeroAbilityIDManager(), nullptr);
    EXPECT_EQ(EGL::GetTechnologyIDManager(), nullptr);
    // These two do not come from the shared table, so null here shows that the props managers were
    // deleted as well.
    EXPECT_EQ(GGlue::GetEffectTextureIDManager(), nullptr);
    EXPECT_EQ(GGlue::GetAnimationIDManager(), nullptr);
    // Every key's slot in the global table is empty again, but for the
    // process-wide buff table's, which lives as long as the process.
    for (uint32_t index = 1; index < Tw::GetIDManagerTableCount(); ++index) {
        const uint32_t key = Tw::GetIDManagerKeyByIndex(index);
        if (key == EGL::kBuffCategoryIDManagerKey || key == EGL::kBuffTypeIDManagerKey) continue;
        EXPECT_EQ(Tw::GetIDManagerByIndex(index), nullptr) << std::hex << key;
    }
}

// What a loaded document uses of the process-wide managers.
void ExpectProcessWideManagersUsable() {
    Tw::CIDManager* const managers[] = {GGlue::GetTerritoryIDManager(),
                                        GGlue::GetOnScreenIconIDManager(),
                                        GGlue::GetFormationTypeIDManager(),
                                        GGlue::GetFormationOrientationStyleIDManager(),
                                        GGlue::GetLootIDManager(),
                                        GGlue::GetHeroAbilityIDManager(),
                                        EGL::GetTechnologyIDManager()};
    for (Tw::CIDManager* manager : managers) {
        // A failed ASSERT_NE leaves only this function; the calling test goes on.
        ASSERT_NE(manager, nullptr);
        EXPECT_EQ(manager->GetIDByName("NoSuchName"), 0u);
        // The global table must lead back to the same object that the accessor answers.
        EXPECT_EQ(Tw::GetIDManagerByIndex(manager->GetGlobalIndex()), manager);
    }
    EXPECT_NE(GGlue::GetLootIDManager()->GetIDByName("Gold"), 0u);
    EXPECT_NE(GGlue::GetOnScreenIconIDManager()->GetNameCount(), 0u);
    // GetOnScreenIconManager would make a new, empty manager if the old one were gone, so the icon
    // count below is what tells the difference.
    ASSERT_NE(GGUI::GetOnScreenIconManager(), nullptr);
    EXPECT_NE(GGUI::GetOnScreenIconManager()->GetIconCount(), 0u);
}

TEST_F(GluePropsMgrTest, TwoLoadersNeverPullManagersFromUnderEachOther) {
    // Both orders matter: the second LoadAll shares the five once-only managers but remakes the
    // hero abilities, so the survivor may be the loader that made the present hero-ability manager
    // or the one whose manager was replaced.
    for (const bool oldGoesFirst : {true, false}) {
        SCOPED_TRACE(oldGoesFirst ? "the old document goes first" : "the new document goes first");
        auto oldDocument = std::make_unique<GGlue::CGluePropsMgr>();
        oldDocument->LoadAll(false);
        auto newDocument = std::make_unique<GGlue::CGluePropsMgr>();
        newDocument->LoadAll(false);
        // Taken before the reset below, while both pointers are still set; resetting the other one
        // leaves the survivor's object alone.
        GGlue::CGluePropsMgr* const survivor = oldGoesFirst ? newDocument.get() : oldDocument.get();
        (oldGoesFirst ? oldDocument : newDocument).reset();
        ExpectProcessWideManagersUsable();
        EXPECT_EQ(survivor->GetOnScreenIconManager(), GGUI::GetOnScreenIconManager());
        EXPECT_NE(survivor->GetOnScreenIconManager()->GetIconCount(), 0u);
        EGL::SGameLogicInit logic;
        survivor->FillLogicInitRecord(logic);
        EXPECT_EQ(logic.IconIDManager, GGlue::GetOnScreenIconIDManager());
        // One of the two is already empty and its reset does nothing; the other lets the last user
        // go, and only then may the accessors answer null.
        oldDocument.reset();
        newDocument.reset();
        EXPECT_EQ(GGlue::GetTerritoryIDManager(), nullptr);
        EXPECT_EQ(GGlue::GetOnScreenIconIDManager(), nullptr);
        EXPECT_EQ(GGlue::GetHeroAbilityIDManager(), nullptr);
        EXPECT_EQ(EGL::GetTechnologyIDManager(), nullptr);
    }
}

// Fails by answering null, as SPropsMgrFactories allows, and leaves the exception to LoadAll.
GGlue::IGoodsPropsMgr* FailToAllocateGoods() { return nullptr; }
GGlue::IFestivalsPropsMgr* FailToAllocateFestivals() { return nullptr; }

TEST_F(GluePropsMgrTest, AManagerThatCannotBeAllocatedIsAClearError) {
    struct SCase {
        const char* Message;
        std::function<void(GGlue::SPropsMgrFactories&)> Break;
    };
    // Goods is the fourth manager made and festivals the last of ten, so the failure comes once
    // with three managers in hand and once with nine.
    const SCase cases[] = {
        {"Out of memory: the goods props manager could not be created!",
         [](GGlue::SPropsMgrFactories& f) { f.Goods = &FailToAllocateGoods; }},
        {"Out of memory: the festivals props manager could not be created!",
         [](GGlue::SPropsMgrFactories& f) { f.Festivals = &FailToAllocateFestivals; }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.Message);
        // A copy, since the default table is const and shared by later loaders.
        GGlue::SPropsMgrFactories factories = GGlue::GetDefaultPropsMgrFactories();
        c.Break(factories);
        {
            GGlue::CGluePropsMgr loader(factories);
            EXPECT_EQ(Tw::Testing::MessageOf([&] { loader.LoadAll(false); }), c.Message);
            EGL::SGameLogicInit logic;
            loader.FillLogicInitRecord(logic);
            // The festivals manager is null in both cases, so the record is cleared and then left
            // empty, although the entities manager exists.
            EXPECT_EQ(logic.EntitiesProps, nullptr);
            EXPECT_FALSE(loader.LoadAnimationProperties(nullptr));
        }
        // The five once-only managers were made before the failure, so the destructor had counts
        // to give back although LoadAll never finished.
        EXPECT_EQ(GGlue::GetTerritoryIDManager(), nullptr);
    }
}

TEST_F(GluePropsMgrTest, AMissingBaseFileStopsLoadingAndTheLoaderStillCleansUp) {
    // Removes the sample data that SetUp mounted, so the first type file to be read is missing.
    Tw::GetFileSystemMgr()->UnmountAll();
    {
        GGlue::CGluePropsMgr loader;
        EXPECT_THROW(loader.LoadAll(false), Tw::CException);
        // Step 1 needs no type file and reports 126; loading stops before the next report, 153.
        EXPECT_EQ(g_Checkpoints, std::vector<int32_t>{126});
        EGL::SGameLogicInit logic;
        loader.FillLogicInitRecord(logic);
        EXPECT_EQ(logic.EntitiesProps, nullptr);
    }
    EXPECT_EQ(GGlue::GetTerritoryIDManager(), nullptr);
}

}  // namespace
