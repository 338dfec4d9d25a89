#include "GGlue/PropsMgr/GluePropsMgr.h"

#include "EDisplay/Core/DisplayInit.h"
#include "EGameLogic/Core/GameLogicInit.h"
#include "EGameLogic/Props/Technologies.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "GGlue/Anims/GlueAnimsPropsMgr.h"
#include "GGlue/Buffs/LoadBuffs.h"
#include "GGlue/DamageClasses/DamageClassesPropsMgr.h"
#include "GGlue/Effects/EffectsPropsMgr.h"
#include "GGlue/Entities/EntitiesPropsMgr.h"
#include "GGlue/Festivals/FestivalsPropsMgr.h"
#include "GGlue/Goods/GoodsPropsMgr.h"
#include "GGlue/OnScreenIcons/OnScreenIconManager.h"
#include "GGlue/Seasons/SeasonsHandlerPropsMgr.h"
#include "GGlue/TaskCategories/TaskCategoryMgr.h"
#include "GGlue/Terrain/TerrainMapEditorProps.h"
#include "GGlue/Terrain/TerrainPropsMgr.h"
#include "GGlue/Water/GlueWaterPropsMgr.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/System/InitCheckpoint.h"

namespace GGlue {

const char* const g_GluePropsMgrCheckpointSource = "Main/GGlue/Src/GGlue_GluePropsMgr";

namespace {

// The six process-wide ID managers LoadAll owns.
struct SOwnedIDManagers {
    Tw::CIDManager* territory = nullptr;
    Tw::CIDManager* icons = nullptr;
    Tw::CIDManager* formationTypes = nullptr;
    Tw::CIDManager* orientationStyles = nullptr;
    Tw::CIDManager* loot = nullptr;
    Tw::CIDManager* heroAbilities = nullptr;
};

SOwnedIDManagers g_Owned;

Tw::CIDManager* CreateIfAbsent(Tw::CIDManager*& slot, uint32_t key, const char* name = nullptr) {
    if (slot == nullptr) slot = new Tw::CIDManager(key, name);
    return slot;
}

void Delete(Tw::CIDManager*& slot) {
    delete slot;
    slot = nullptr;
}

void Checkpoint(int32_t step) { Tw::InitCheckpoint(g_GluePropsMgrCheckpointSource, step, 0); }

template <class T>
void DeleteManager(T*& manager) {
    if (manager != nullptr) manager->Delete();
    manager = nullptr;
}

}  // namespace

Tw::CIDManager* GetTerritoryIDManager() { return g_Owned.territory; }
Tw::CIDManager* GetOnScreenIconIDManager() { return g_Owned.icons; }
Tw::CIDManager* GetFormationTypeIDManager() { return g_Owned.formationTypes; }
Tw::CIDManager* GetFormationOrientationStyleIDManager() { return g_Owned.orientationStyles; }
Tw::CIDManager* GetLootIDManager() { return g_Owned.loot; }
Tw::CIDManager* GetHeroAbilityIDManager() { return g_Owned.heroAbilities; }

CGluePropsMgr::~CGluePropsMgr() {
    Delete(g_Owned.territory);
    Delete(g_Owned.icons);
    Delete(g_Owned.formationTypes);
    Delete(g_Owned.orientationStyles);
    Delete(g_Owned.loot);
    Delete(g_Owned.heroAbilities);
    EGL::DestroyTechnologyIDManager();
    DestroyManagers();
    GGUI::DestroyOnScreenIconManager();
    m_Icons = nullptr;
}

void CGluePropsMgr::DestroyManagers() {
    DeleteManager(m_Anims);
    DeleteManager(m_Effects);
    DeleteManager(m_Entities);
    DeleteManager(m_Goods);
    DeleteManager(m_TaskCategories);
    DeleteManager(m_DamageClasses);
    DeleteManager(m_Terrain);
    DeleteManager(m_Water);
    DeleteManager(m_Seasons);
    DeleteManager(m_Festivals);
    m_AnimCache.reset();
}

void CGluePropsMgr::LoadAll(bool keepEntityIDsOpen) {
    // Step 1: the once-only ID managers and their static lists.
    CreateIfAbsent(g_Owned.territory, kTerritoryIDManagerKey);
    CreateIfAbsent(g_Owned.icons, GGUI::kOnScreenIconIDManagerKey);
    CreateIfAbsent(g_Owned.formationTypes, EGL::CStaticFormationTypeID::kIDManagerKey);
    CreateIfAbsent(g_Owned.orientationStyles, EGL::CStaticFormationOrientationStyleID::kIDManagerKey);
    CreateIfAbsent(g_Owned.loot, EGL::CStaticLootID::kIDManagerKey);
    EGL::CStaticFormationTypeID::GetList().ResolveAll();
    EGL::CStaticFormationOrientationStyleID::GetList().ResolveAll();
    EGL::CStaticLootID::GetList().ResolveAll();
    Checkpoint(126);

    // Step 3: the managers.  A second LoadAll starts them afresh, so that
    // their ID managers find their keys' slots free again.
    DestroyManagers();
    m_Anims = CreateAnimsPropsMgr();
    m_Effects = CreateEffectsPropsMgr();
    m_Entities = CreateEntitiesPropsMgr();  // reads Config\EntityCategories.xml
    m_Goods = CreateGoodsPropsMgr();
    m_TaskCategories = CreateTaskCategoryMgr();
    m_DamageClasses = CreateDamageClassPropsMgr();
    m_Terrain = CreateTerrainPropsMgr();
    m_Water = CreateGlueWaterPropsMgr();
    m_Seasons = CreateSeasonsHandlerPropsMgr();  // reads Config\Climates.xml
    m_Festivals = CreateFestivalsPropsMgr();
    m_AnimCache = std::make_unique<CAnimCache>();
    m_Icons = GGUI::GetOnScreenIconManager();

    // Step 4: technologies.
    EGL::LoadTechnologies();

    // Step 5: the hero abilities, made anew by every LoadAll.
    Delete(g_Owned.heroAbilities);
    g_Owned.heroAbilities = new Tw::CIDManager(kHeroAbilityIDManagerKey, "HeroAbility");
    EGL::CStaticHeroAbilityID::GetList().ResolveAll();
    g_Owned.heroAbilities->Lock();

    m_Terrain->LoadTerrain(g_TerrainFileName, g_TerrainExFileName);
    Checkpoint(153);
    m_Water->LoadWater(g_WaterFileName);
    Checkpoint(158);
    m_Seasons->LoadSeasons(g_SeasonsFileName);
    Checkpoint(163);
    m_DamageClasses->LoadDamageClasses(g_DamageClassesFileName);
    Checkpoint(168);
    m_Entities->LoadIDLists(keepEntityIDsOpen);
    Checkpoint(173);
    m_Entities->LoadAnimations(*m_AnimCache);
    Checkpoint(178);
    m_Effects->LoadEffects(g_EffectsFileName);
    Checkpoint(183);
    m_Goods->LoadGoods(g_GoodsFileName, g_GoodsExFileName);
    Checkpoint(188);
    m_TaskCategories->LoadTaskCategories(g_TaskCategoriesFileName);
    Checkpoint(193);
    m_Entities->LoadEntityTypes();
    Checkpoint(199);
    m_Festivals->LoadFestivals(g_FestivalsFileName);
    Checkpoint(204);
    LoadBuffs(g_BuffCategoriesFileName, g_BuffsFileName, g_BuffCategoriesExFileName, g_BuffsExFileName);
    Checkpoint(209);
    GGUI::LoadOnScreenIcons(m_Icons, g_Owned.icons, GGUI::g_OnScreenIconsFileName, GGUI::g_OnScreenIconsExFileName);
    Checkpoint(214);
}

void CGluePropsMgr::FillLogicInitRecord(EGL::SGameLogicInit& record) const {
    record = EGL::SGameLogicInit{};
    if (m_Festivals == nullptr) return;  // the managers are made together; the last tells
    record.TerrainProps = m_Terrain->GetLogicTerrainProps();
    record.SeasonsProps = m_Seasons->GetSeasonsProps();
    record.EntitiesProps = m_Entities->GetLogicEntitiesProps();
    record.EffectsProps = m_Effects->GetLogicEffectsProps();
    record.AnimsProps = m_Anims->GetAnimsProps();
    record.WaterProps = m_Water->GetLogicWaterProps();
    record.AnimSetIDManager = m_Entities->GetAnimSetIDManager();
    record.ModelIDManager = m_Entities->GetModelIDManager();
    record.IconIDManager = g_Owned.icons;
    record.GoodsProps = m_Goods->GetLogicGoodsProps();
    record.TaskCategoriesProps = m_TaskCategories->GetTaskCategoriesProps();
    record.DamageClassesProps = m_DamageClasses->GetDamageClassesProps();
    record.FestivalsProps = m_Festivals->GetFestivalsProps();
}

void CGluePropsMgr::FillDisplayInitRecord(ED::SDisplayInit& record) const {
    if (m_Festivals == nullptr) return;  // the managers are made together; the last tells
    record.AnimationIDManager = m_Entities->GetAnimationIDManager();
    record.ModelIDManager = m_Entities->GetModelIDManager();
    record.EffectTextureIDManager = m_Effects->GetEffectTextureIDManager();
    record.DisplayEntitiesIDManager = m_Entities->GetDisplayEntitiesIDManager();
    record.EffectsProps = m_Effects->GetDisplayEffectsProps();
    record.EntitiesProps = m_Entities->GetDisplayEntitiesProps();
    record.TerrainProps = m_Terrain->GetDisplayTerrainProps();
    record.WaterProps = m_Water->GetDisplayWaterProps();
    record.GoodsProps = m_Goods->GetDisplayGoodsProps();
    record.BuildingBannerGroups = m_Entities->GetBuildingBannerGroups();
}

bool CGluePropsMgr::LoadAnimationProperties(ED::IDisplay* display) {
    if (display == nullptr || m_Anims == nullptr || m_Entities == nullptr) return false;
    m_Anims->LoadAnimProps(g_AnimPropsFileName, m_AnimCache.get(), m_Entities->GetAnimationIDManager());
    return true;
}

}  // namespace GGlue
