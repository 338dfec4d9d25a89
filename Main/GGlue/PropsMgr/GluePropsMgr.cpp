/*
 * Builds the type data in one pass and keeps count of who still uses its process-wide parts.
 * LoadAll makes the once-only ID managers, creates the props managers through the factory table
 * and then reads the type files into them; the Fill functions hand the results to the game logic
 * and the display. What belongs to one loader sits in members that DestroyManagers clears, while
 * shared objects sit behind g_PropsShared with a user count. UseShared raises that count once for
 * a loader and the destructor gives it back, also when LoadAll was stopped by an exception.
 */
#include "GGlue/PropsMgr/GluePropsMgr.h"

#include <utility>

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
#include "TwLib/Errors/Exception.h"
#include "TwLib/FileSystem/DiskPath.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/System/InitCheckpoint.h"

namespace GGlue {

const char* const g_GluePropsMgrCheckpointSource = "Main/GGlue/Src/GGlue_GluePropsMgr";

namespace {

// The process-wide objects LoadAll makes, shared by the loaders that used
// them (each a bit of CGluePropsMgr::m_SharedInUse) and deleted with the last
// of those: the five once-only ID managers, the hero-ability and technology
// ID managers (made anew by every LoadAll) and the on-screen icon manager.
enum EPropsShared : uint32_t {
    PropsSharedTerritory,
    PropsSharedIcons,
    PropsSharedFormationTypes,
    PropsSharedOrientationStyles,
    PropsSharedLoot,
    PropsSharedHeroAbilities,
    PropsSharedTechnologies,
    PropsSharedIconManager,
    PropsSharedCount
};

struct SPropsSharedObject {
    Tw::CIDManager* Manager = nullptr;  // null for the last two, which have accessors of their own
    uint32_t Users = 0;
};

SPropsSharedObject g_PropsShared[PropsSharedCount];

// An existing manager is kept with its names, so a second loader or a second LoadAll finds the
// same IDs as before. The key matters only when the manager is made.
void CreateSharedIfAbsent(uint32_t shared, uint32_t key) {
    if (g_PropsShared[shared].Manager == nullptr) g_PropsShared[shared].Manager = new Tw::CIDManager(key);
}

void ReleaseShared(uint32_t shared) {
    SPropsSharedObject& object = g_PropsShared[shared];
    // With two loaders Users goes from 2 to 1 and the object stays; the next release takes it to 0
    // and deletes it. The test for 0 comes first because the unsigned count would wrap round.
    if (object.Users == 0 || --object.Users != 0) return;
    if (shared == PropsSharedIconManager) {
        GGUI::DestroyOnScreenIconManager();
    } else if (shared == PropsSharedTechnologies) {
        EGL::DestroyTechnologyIDManager();
    } else {
        delete object.Manager;
        object.Manager = nullptr;
    }
}

void Checkpoint(int32_t step) { Tw::InitCheckpoint(g_GluePropsMgrCheckpointSource, step, 0); }

// Takes the pointer by reference and clears it, so DestroyManagers can run on members that were
// never made, and twice in a row.
template <class T>
void DeleteManager(T*& manager) {
    if (manager != nullptr) manager->Delete();
    manager = nullptr;
}

// The creation functions answer null when they cannot allocate.
template <class T>
T* RequireCreatedManager(T* manager, const char* what) {
    if (manager == nullptr) Tw::ThrowFormattedError("Out of memory: the %s could not be created!", what);
    return manager;
}

}  // namespace

const SPropsMgrFactories& GetDefaultPropsMgrFactories() {
    // The entries are matched to the members of SPropsMgrFactories by position. All ten have
    // different return types, so two swapped entries do not compile.
    static const SPropsMgrFactories factories = {
        &CreateAnimsPropsMgr,         &CreateEffectsPropsMgr, &CreateEntitiesPropsMgr,      &CreateGoodsPropsMgr,
        &CreateTaskCategoryMgr,       &CreateDamageClassPropsMgr, &CreateTerrainPropsMgr, &CreateGlueWaterPropsMgr,
        &CreateSeasonsHandlerPropsMgr, &CreateFestivalsPropsMgr};
    return factories;
}

Tw::CIDManager* GetTerritoryIDManager() { return g_PropsShared[PropsSharedTerritory].Manager; }
Tw::CIDManager* GetOnScreenIconIDManager() { return g_PropsShared[PropsSharedIcons].Manager; }
Tw::CIDManager* GetFormationTypeIDManager() { return g_PropsShared[PropsSharedFormationTypes].Manager; }
Tw::CIDManager* GetFormationOrientationStyleIDManager() { return g_PropsShared[PropsSharedOrientationStyles].Manager; }
Tw::CIDManager* GetLootIDManager() { return g_PropsShared[PropsSharedLoot].Manager; }
Tw::CIDManager* GetHeroAbilityIDManager() { return g_PropsShared[PropsSharedHeroAbilities].Manager; }

CGluePropsMgr::~CGluePropsMgr() {
    // The ID managers, then the technologies, the managers, the icon manager.
    for (uint32_t shared = 0; shared < PropsSharedIconManager; ++shared) {
        if ((m_SharedInUse & (1u << shared)) != 0) ReleaseShared(shared);
    }
    DestroyManagers();
    if ((m_SharedInUse & (1u << PropsSharedIconManager)) != 0) ReleaseShared(PropsSharedIconManager);
    m_SharedInUse = 0;
    m_Icons = nullptr;
}

void CGluePropsMgr::UseShared(uint32_t shared) {
    // A second LoadAll on the same loader must not count again: the destructor releases once, and
    // a count of 2 would keep the object alive for good.
    if ((m_SharedInUse & (1u << shared)) != 0) return;
    m_SharedInUse |= 1u << shared;
    ++g_PropsShared[shared].Users;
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
    // Hundreds of files are looked up in every mounted folder: each folder's
    // listing is checked against the disk once for all of them.
    Tw::CFileLookupBurst lookupBurst;
    // Step 1: the once-only ID managers and their static lists.
    const std::pair<uint32_t, uint32_t> onceOnly[] = {
        {PropsSharedTerritory, kTerritoryIDManagerKey},
        {PropsSharedIcons, GGUI::kOnScreenIconIDManagerKey},
        {PropsSharedFormationTypes, EGL::CStaticFormationTypeID::kIDManagerKey},
        {PropsSharedOrientationStyles, EGL::CStaticFormationOrientationStyleID::kIDManagerKey},
        {PropsSharedLoot, EGL::CStaticLootID::kIDManagerKey}};
    for (const auto& [shared, key] : onceOnly) {
        // Made before it is counted, so that a failed allocation leaves no user of a null manager.
        CreateSharedIfAbsent(shared, key);
        UseShared(shared);
    }
    EGL::CStaticFormationTypeID::GetList().ResolveAll();
    EGL::CStaticFormationOrientationStyleID::GetList().ResolveAll();
    EGL::CStaticLootID::GetList().ResolveAll();
    // The steps reported from here to 214 are compared by the tests as an exact sequence.
    Checkpoint(126);

    // Step 3: the managers.  A second LoadAll starts them afresh, so that
    // their ID managers find their keys' slots free again.
    DestroyManagers();
    // If a factory answers null, the exception leaves that member and those after it null, since
    // DestroyManagers has just cleared them all. Festivals comes last, which lets the Fill
    // functions test that one pointer for the whole set. Keep it last.
    m_Anims = RequireCreatedManager(m_Factories.Anims(), "animation props manager");
    m_Effects = RequireCreatedManager(m_Factories.Effects(), "effects props manager");
    m_Entities = RequireCreatedManager(m_Factories.Entities(), "entities props manager");  // reads Config\EntityCategories.xml
    m_Goods = RequireCreatedManager(m_Factories.Goods(), "goods props manager");
    m_TaskCategories = RequireCreatedManager(m_Factories.TaskCategories(), "task category manager");
    m_DamageClasses = RequireCreatedManager(m_Factories.DamageClasses(), "damage class manager");
    m_Terrain = RequireCreatedManager(m_Factories.Terrain(), "terrain props manager");
    m_Water = RequireCreatedManager(m_Factories.Water(), "water props manager");
    m_Seasons = RequireCreatedManager(m_Factories.Seasons(), "seasons props manager");  // reads Config\Climates.xml
    m_Festivals = RequireCreatedManager(m_Factories.Festivals(), "festivals props manager");
    m_AnimCache = std::make_unique<CAnimCache>();
    // The icon manager is process-wide: m_Icons is a borrowed pointer and must not be deleted
    // through this member, as the user count decides its end.
    m_Icons = GGUI::GetOnScreenIconManager();
    UseShared(PropsSharedIconManager);

    // Step 4: technologies.
    UseShared(PropsSharedTechnologies);
    EGL::LoadTechnologies();

    // Step 5: the hero abilities, made anew by every LoadAll.
    UseShared(PropsSharedHeroAbilities);
    // A reference to the table entry, so the steps below also change what GetHeroAbilityIDManager
    // answers. Pointers taken from it before this call dangle afterwards, even those held for
    // another loader.
    Tw::CIDManager*& heroAbilities = g_PropsShared[PropsSharedHeroAbilities].Manager;
    // The old manager has to go first, to free its key's slot for the new one. The null in between
    // keeps a failed allocation from leaving a deleted pointer to be deleted again.
    delete heroAbilities;
    heroAbilities = nullptr;
    heroAbilities = new Tw::CIDManager(kHeroAbilityIDManagerKey, "HeroAbility");
    EGL::CStaticHeroAbilityID::GetList().ResolveAll();
    heroAbilities->Lock();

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
    // Both managers are process-wide, so a second load works on the same table and ID manager;
    // names it reads again get no second number.
    GGUI::LoadOnScreenIcons(m_Icons, GetOnScreenIconIDManager(), GGUI::g_OnScreenIconsFileName, GGUI::g_OnScreenIconsExFileName);
    Checkpoint(214);
}

void CGluePropsMgr::FillLogicInitRecord(EGL::SGameLogicInit& record) const {
    // Everything is cleared first, even when nothing is loaded, so a caller must set its own
    // fields after this call and not before.
    record = EGL::SGameLogicInit{};
    // A non-null pointer shows that the managers exist, not that their files were read to the end.
    if (m_Festivals == nullptr) return;  // the managers are made together; the last tells
    record.TerrainProps = m_Terrain->GetLogicTerrainProps();
    record.SeasonsProps = m_Seasons->GetSeasonsProps();
    record.EntitiesProps = m_Entities->GetLogicEntitiesProps();
    record.EffectsProps = m_Effects->GetLogicEffectsProps();
    record.AnimsProps = m_Anims->GetAnimsProps();
    record.WaterProps = m_Water->GetLogicWaterProps();
    record.AnimSetIDManager = m_Entities->GetAnimSetIDManager();
    record.ModelIDManager = m_Entities->GetModelIDManager();
    record.IconIDManager = GetOnScreenIconIDManager();
    record.GoodsProps = m_Goods->GetLogicGoodsProps();
    record.TaskCategoriesProps = m_TaskCategories->GetTaskCategoriesProps();
    record.DamageClassesProps = m_DamageClasses->GetDamageClassesProps();
    record.FestivalsProps = m_Festivals->GetFestivalsProps();
}

// Unlike the logic record this one is not cleared: with nothing loaded it stays as the caller
// passed it, and fields not named here keep the caller's values.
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
    // The display only has to exist; nothing is called on it. The animation IDs come from the
    // entities manager, so LoadAll has to run first.
    if (display == nullptr || m_Anims == nullptr || m_Entities == nullptr) return false;
    m_Anims->LoadAnimProps(g_AnimPropsFileName, m_AnimCache.get(), m_Entities->GetAnimationIDManager());
    return true;
}

}  // namespace GGlue
