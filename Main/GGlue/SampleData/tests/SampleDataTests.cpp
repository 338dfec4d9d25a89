// Loads the type files of the sample game data (Data/base/shr) through the
// goods, terrain, water, seasons, damage class, task category, effect,
// festival, buff, technology and animation loaders, in the order of a full
// load.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "EGameLogic/Props/BuffProperties.h"
#include "EGameLogic/Props/EntityCategories.h"
#include "EGameLogic/Props/GoodProps.h"
#include "EGameLogic/Props/Technologies.h"
#include "GGlue/Anims/AnimationCache.h"
#include "GGlue/Anims/GlueAnimsPropsMgr.h"
#include "GGlue/Buffs/LoadBuffs.h"
#include "GGlue/DamageClasses/DamageClassesPropsMgr.h"
#include "GGlue/Effects/EffectsPropsMgr.h"
#include "GGlue/Festivals/FestivalsPropsMgr.h"
#include "GGlue/Goods/GoodsPropsMgr.h"
#include "GGlue/Loading/IDListFile.h"
#include "GGlue/Loading/tests/TypeDataTestSupport.h"
#include "GGlue/Seasons/SeasonsHandlerPropsMgr.h"
#include "GGlue/TaskCategories/TaskCategoryMgr.h"
#include "GGlue/Terrain/TerrainPropsMgr.h"
#include "GGlue/Water/GlueWaterPropsMgr.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/IDManager/IDManager.h"

namespace {

using namespace GGlue;

// The ID managers that other parts of a full load own, and the managers of
// this test, in load order.
class SampleDataTest : public ::testing::Test {
protected:
    // The file system manager is shared by the whole process, so mounts left behind by another
    // test are dropped before the sample folder goes in. A failed assertion here skips the test
    // body, but TearDown still runs and cleans up whatever was set up.
    void SetUp() override {
        Tw::GetFileSystemMgr()->UnmountAll();
        const std::string folder = GGlue::Testing::SampleSharedDataFolder();
        ASSERT_TRUE(Tw::GetFileSystemMgr()->MountDirectory(folder.c_str(), false, {}));
        ASSERT_NE(EGL::CreateEntityCategoriesManager(), nullptr);
    }
    // Resets the state that lives outside the fixture object: the technology and entity category
    // managers, the buff table and the mounts. Without it, names and buffs of this load would
    // still be there for the next test in the process. The loaders made in the test body are gone
    // by now, while the ID managers below go only with the fixture object, after this method.
    void TearDown() override {
        EGL::DestroyTechnologyIDManager();
        EGL::DestroyEntityCategoriesManager();
        EGL::GetBuffTable().Reset();
        Tw::GetFileSystemMgr()->UnmountAll();
    }

    // These managers are built with their keys before SetUp runs, so they exist before the first
    // loader does. Some are never handed to a loader: nothing in the test passes m_Territories on,
    // yet the test later finds "Coast" in it, so the terrain load reaches it by its key. A manager
    // missing here would therefore not show up as a compile error.
    Tw::CIDManager m_Territories{kTerritoryIDManagerKey};
    Tw::CIDManager m_AnimationCategories{0xE2E1812Du};
    Tw::CIDManager m_Models{0xC861F72Du};
    Tw::CIDManager m_UpgradeCategories{0x644B28E4u};
    Tw::CIDManager m_LogicSounds{0xDBC9684Du};
    Tw::CIDManager m_SoundProjectileTypes{0x039528E5u};
    Tw::CIDManager m_EntityTypes{0x68D5322Du};
    Tw::CIDManager m_Animations{0xA0773D5Du};
};

// Runs the loaders one after another on shared ID managers, then samples each result. The order of
// the calls is part of what is tested, because a file can only refer to names that an earlier step
// has defined. The checks look for a few names and minimum counts, so that most of the data can
// grow without touching the test.
TEST_F(SampleDataTest, TypeFilesLoadInTheOrderOfAFullLoad) {
    std::unique_ptr<IEffectsPropsMgr> effects(CreateEffectsPropsMgr());
    std::unique_ptr<IGoodsPropsMgr> goods(CreateGoodsPropsMgr());
    std::unique_ptr<ITaskCategoryMgr> taskCategories(CreateTaskCategoryMgr());
    std::unique_ptr<IDamageClassPropsMgr> damageClasses(CreateDamageClassPropsMgr());
    std::unique_ptr<ITerrainPropsMgr> terrain(CreateTerrainPropsMgr());
    std::unique_ptr<IGlueWaterPropsMgr> water(CreateGlueWaterPropsMgr());
    std::unique_ptr<ISeasonsHandlerPropsMgr> seasons(CreateSeasonsHandlerPropsMgr());
    std::unique_ptr<IFestivalsPropsMgr> festivals(CreateFestivalsPropsMgr());
    // Technologies are read in two steps: this call comes before the other loaders, while the
    // categories and the table with the entries follow at the very end, after goods, entity types
    // and buffs.
    EGL::LoadTechnologies();
    terrain->LoadTerrain(g_TerrainFileName, g_TerrainExFileName);
    water->LoadWater(g_WaterFileName);
    seasons->LoadSeasons(g_SeasonsFileName);
    damageClasses->LoadDamageClasses(g_DamageClassesFileName);
    // What the entities manager reads before the animations: the logic
    // sounds and the entity types (locked).
    LoadIDListFile(&m_LogicSounds, *Tw::GetFileSystemMgr(), "Config\\Sound\\LogicSounds.xml", "SoundID");
    // Both entity files fill the same manager, and the second may be absent. The lock has to wait
    // until both are read, since a locked manager takes no new names. From then on, a later file
    // that refers to an entity type defined in neither file fails instead of quietly adding it.
    LoadIDListFile(&m_EntityTypes, *Tw::GetFileSystemMgr(), "Config\\Entities.xml", "Entity");
    LoadIDListFileIfExists(&m_EntityTypes, *Tw::GetFileSystemMgr(), "Config\\EntitiesEx.xml", "Entity");
    m_EntityTypes.Lock();
    // The cache and m_Animations are filled together here and passed on together to LoadAnimProps
    // below, so both steps speak of the same animation IDs.
    CAnimCache cache;
    LoadAnimations(cache, m_Animations);
    effects->LoadEffects(g_EffectsFileName);
    goods->LoadGoods(g_GoodsFileName, g_GoodsExFileName);
    taskCategories->LoadTaskCategories(g_TaskCategoriesFileName);
    festivals->LoadFestivals(g_FestivalsFileName);
    LoadBuffs(g_BuffCategoriesFileName, g_BuffsFileName, g_BuffCategoriesExFileName, g_BuffsExFileName);
    CGlueAnimsPropsMgr anims;
    anims.LoadAnimProps(g_AnimPropsFileName, &cache, &m_Animations);
    EGL::CTechnologyCategories technologyCategories;
    technologyCategories.LoadTechnologyCategories();
    EGL::CTechnologyTable technologies;
    technologies.LoadTechnologyTable();

    // Climates: at least two zones, locked; terrain types of both files.
    Tw::CIDManager* climates = GetClimateIDManager();
    ASSERT_NE(climates, nullptr);
    EXPECT_NE(climates->GetIDByName("Generic"), 0u);
    EXPECT_NE(climates->GetIDByName("Asia"), 0u);
    EXPECT_TRUE(climates->IsLocked());
    Tw::CIDManager& terrainTypes = *terrain->GetTerrainTypeIDManager();
    EXPECT_GE(terrainTypes.GetNumberOfIDs(), 9u);
    // An ID of 0 means that the name is unknown. The ID serves as an index in the next check, so a
    // missing name must end the test here rather than read entry 0.
    const uint32_t rice = terrainTypes.GetIDByName("RiceField");
    ASSERT_NE(rice, 0u);
    EXPECT_EQ(terrain->GetMapEditorProps()[rice].Clime, climates->GetIDByName("Asia"));
    EXPECT_EQ(terrain->GetLogicTerrainProps()->GetTerrainTypeProps(terrainTypes.GetIDByName("Rock")).Fertility, 0);
    EXPECT_NE(m_Territories.GetIDByName("Coast"), 0u);

    // Water types of both files with derived values.
    EXPECT_NE(water->GetWaterTypeIDManager()->GetIDByName("Swamp"), 0u);
    // Goes through the water types of both files, so a newly added type is covered as well. The
    // transparency is checked only against its upper limit of 255.
    for (const ED::CWaterTypeProps& type : water->GetDisplayWaterProps()->GetWaterTypes()) {
        EXPECT_EQ(type.Color.Alpha, 0);
        EXPECT_LE(type.TransparencyMax255, 255);
    }
    EXPECT_GT(seasons->GetSeasonsProps()->MonthDuration, 0);

    // Goods: the four well-known goods, the add-on good after the base goods.
    const EGL::CGoodsProps& goodsProps = *goods->GetLogicGoodsProps();
    EXPECT_NE(goodsProps.GetGoldGoodType(), 0u);
    EXPECT_NE(goodsProps.GetStoneGoodType(), 0u);
    EXPECT_NE(goodsProps.GetWoodGoodType(), 0u);
    // IDs are given out in the order of reading and the count includes the unused ID 0, so the
    // last good has the ID count minus one. With a count of 12, for instance, the information good
    // must be 11. Reading the add-on file before the base file would break this.
    EXPECT_EQ(goodsProps.GetInformationGoodType(), goods->GetGoodTypeIDManager()->GetNumberOfIDs() - 1);
    EXPECT_FALSE(goodsProps.GetGoodProps(goods->GetGoodTypeIDManager()->GetIDByName("G_Bread")).RequiredResources.empty());
    EXPECT_GE(goodsProps.GetCategoryListCount(), 7u);

    EXPECT_GE(damageClasses->GetDamageClassesProps()->GetDamageClasses().size(), 5u);
    EXPECT_GE(taskCategories->GetTaskCategoriesProps()->GetTaskCategories().size(), 5u);
    EXPECT_NE(effects->GetEffectTypeIDManager()->GetIDByName("FX_Lanterns"), 0u);
    EXPECT_EQ(festivals->GetFestivalsProps()->GetFestivalCount(), 1u);
    EXPECT_NE(festivals->GetFestivalsProps()->GetFestival(0).GetBachlorette(0).EntityType, 0u);
    EXPECT_NE(EGL::GetBuffTable().GetBuffTypeIDManager()->GetIDByName("B_KnightSpeech"), 0u);
    EXPECT_GE(EGL::GetBuffTable().GetBuffCount(), 6u);
    EXPECT_NE(EGL::GetTechnologyIDManager()->GetIDByName("T_Printing"), 0u);
    // A known name alone would not show that the table was read, so this looks at the entry stored
    // under the ID.
    EXPECT_TRUE(technologies.GetEntry(EGL::GetTechnologyIDManager()->GetIDByName("T_Baking")).Defined);
    EXPECT_EQ(technologyCategories.GetCategories().size(), 3u);
    const uint32_t knightWalk = m_Animations.GetIDByName("U_Knight_Walk");
    ASSERT_NE(knightWalk, 0u);
    EXPECT_TRUE(anims.GetAnimsProps()->GetAnimProps(knightWalk)->IsMovement);
    EXPECT_GT(anims.GetAnimsProps()->GetAnimProps(knightWalk)->WalkSpeed, 0);
    EXPECT_EQ(anims.GetAnimsProps()->GetDuration(knightWalk), 10);  // no animation files: one second
}

}  // namespace
