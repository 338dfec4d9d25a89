// Feeds arbitrary bytes as one of the Config type files that the props
// managers read (goods, good categories, terrain, water, damage classes, task
// categories, effects, festivals, seasons, climates, logic, on-screen icons,
// buffs, technologies, animation props, the entity list, the entity
// categories, the banner groups, the animations, the add-on constants, the
// name lists, and every extension file, which is merged into the sample's
// base file), or as the saved ID managers of a saved game.  The first byte
// chooses the file; the rest replaces it in front of the sample game data,
// and a fresh manager reads it.  Bad input must end in Tw::CException, never
// in a crash, a hang or unbounded memory.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "EDisplay/Props/BuildingBannerStates.h"
#include "EGameLogic/Props/EntityCategories.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/Props/Technologies.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "GGlue/Anims/AnimationCache.h"
#include "GGlue/Anims/GlueAnimsPropsMgr.h"
#include "GGlue/Buffs/LoadBuffs.h"
#include "GGlue/DamageClasses/DamageClassesPropsMgr.h"
#include "GGlue/Effects/EffectsPropsMgr.h"
#include "GGlue/Entities/EntitiesPropsMgr.h"
#include "GGlue/Entities/EntitiesPropsMgr.h"
#include "GGlue/Festivals/FestivalsPropsMgr.h"
#include "GGlue/Goods/GoodsPropsMgr.h"
#include "GGlue/Loading/IDListFile.h"
#include "GGlue/OnScreenIcons/OnScreenIconManager.h"
#include "GGlue/PropsMgr/GluePropsMgr.h"
#include "GGlue/Seasons/SeasonsHandlerPropsMgr.h"
#include "GGlue/TaskCategories/TaskCategoryMgr.h"
#include "GGlue/Terrain/TerrainPropsMgr.h"
#include "GGlue/Water/GlueWaterPropsMgr.h"
#include "TwLib/IDManager/IDGroups.h"
#include "TwLib/IDManager/IDManagerFiles.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/IDManager/IDManager.h"
#include "FuzzSupport.h"

namespace {

TwFuzz::CFuzzFileSystem* g_Input = nullptr;

template <class T>
void Run(T* manager, void (*read)(T&)) {
    struct SDeleter {
        void operator()(T* m) const { m->Delete(); }
    };
    std::unique_ptr<T, SDeleter> owned(manager);
    if (owned) read(*owned);
}

struct STypedListCase {
    const char* File;  // the file the input stands for
    void (*Read)();
};

// The saved ID managers stand in a file of the input's own.
const char* const kSavedIDManagersFile = "Fuzz\\IDManagers.xml";

void ReadGoods() {
    Run<GGlue::IGoodsPropsMgr>(GGlue::CreateGoodsPropsMgr(),
                               [](auto& m) { m.LoadGoods(GGlue::g_GoodsFileName, GGlue::g_GoodsExFileName); });
}
void ReadTerrain() {
    Run<GGlue::ITerrainPropsMgr>(GGlue::CreateTerrainPropsMgr(),
                                 [](auto& m) { m.LoadTerrain(GGlue::g_TerrainFileName, GGlue::g_TerrainExFileName); });
}
void ReadWater() {
    Run<GGlue::IGlueWaterPropsMgr>(GGlue::CreateGlueWaterPropsMgr(), [](auto& m) { m.LoadWater(GGlue::g_WaterFileName); });
}
void ReadEffects() {
    Run<GGlue::IEffectsPropsMgr>(GGlue::CreateEffectsPropsMgr(), [](auto& m) { m.LoadEffects(GGlue::g_EffectsFileName); });
}
void ReadIcons() {
    GGUI::COnScreenIconManager icons;
    Tw::CIDManager names;
    GGUI::LoadOnScreenIcons(&icons, &names, GGUI::g_OnScreenIconsFileName, GGUI::g_OnScreenIconsExFileName);
}
void ReadBuffs() {
    GGlue::LoadBuffs(GGlue::g_BuffCategoriesFileName, GGlue::g_BuffsFileName, GGlue::g_BuffCategoriesExFileName,
                     GGlue::g_BuffsExFileName);
}
void ReadLogic() { std::unique_ptr<EGL::CLogicProperties> logic(EGL::LoadLogicProperties()); }
// The technology names, then a logic's technology categories and its
// second pass over the names (the table).
void ReadTechnologies() {
    try {
        EGL::LoadTechnologies();
        EGL::CTechnologyCategories categories;  // (the table refers to them)
        categories.LoadTechnologyCategories();
        EGL::CTechnologyTable table;
        table.LoadTechnologyTable();
    } catch (...) {
        EGL::DestroyTechnologyIDManager();
        throw;
    }
    EGL::DestroyTechnologyIDManager();
}
void ReadAnimations() {
    GGlue::CAnimCache cache;
    Tw::CIDManager animations;
    GGlue::LoadAnimations(cache, animations);
}
// The entity manager's name lists (sounds, entity types, task lists,
// animation sets, each with its extension); its constructor reads the
// entity categories through the ID manager's own serialization.
void ReadEntityNameLists() {
    GGlue::CEntitiesPropsMgr entities;
    entities.LoadIDLists(false);
}
void ReadBannerGroups() {
    std::unique_ptr<Tw::CIDManager> states(ED::CreateBuildingBannerStates());
    Tw::CIDManager models;
    Tw::CIDGroupsEx* groups =
        Tw::LoadIDGroups(states.get(), &models, *Tw::GetFileSystemMgr(), GGlue::g_BuildingBannersFileName);
    if (groups != nullptr) groups->Destroy();
}
void ReadLogicConstants() {
    EGL::CLogicConstantsEx1 constants;
    constants.InitLogicConstants();
}
// The remap tables grow with the stored numbers: they are emptied again
// after every input.
void ReadSavedIDManagers() {
    struct SClearRemaps {
        ~SClearRemaps() {
            for (uint32_t index = 1; index < Tw::GetIDManagerTableCount(); ++index) {
                if (Tw::CIDManager* manager = Tw::GetIDManagerByIndex(index)) {
                    std::vector<uint32_t>().swap(manager->GetRemapTable());
                }
            }
        }
    } clear;
    std::unique_ptr<Tw::IStream> file = Tw::GetFileSystemMgr()->OpenFile(kSavedIDManagersFile, Tw::kOpenFlagsReadExisting);
    Tw::LoadAllIDManagers(*file);
}

const STypedListCase kTypedListCases[] = {
    {GGlue::g_GoodsFileName, ReadGoods},
    {GGlue::g_GoodCategoriesFileName, ReadGoods},
    {GGlue::g_TerrainFileName, ReadTerrain},
    {GGlue::g_WaterFileName, ReadWater},
    {GGlue::g_DamageClassesFileName,
     [] { Run<GGlue::IDamageClassPropsMgr>(GGlue::CreateDamageClassPropsMgr(), [](auto& m) { m.LoadDamageClasses(GGlue::g_DamageClassesFileName); }); }},
    {GGlue::g_TaskCategoriesFileName,
     [] { Run<GGlue::ITaskCategoryMgr>(GGlue::CreateTaskCategoryMgr(), [](auto& m) { m.LoadTaskCategories(GGlue::g_TaskCategoriesFileName); }); }},
    {GGlue::g_EffectsFileName, ReadEffects},
    {GGlue::g_FestivalsFileName,
     [] { Run<GGlue::IFestivalsPropsMgr>(GGlue::CreateFestivalsPropsMgr(), [](auto& m) { m.LoadFestivals(GGlue::g_FestivalsFileName); }); }},
    {GGlue::g_SeasonsFileName,
     [] { Run<GGlue::ISeasonsHandlerPropsMgr>(GGlue::CreateSeasonsHandlerPropsMgr(), [](auto& m) { m.LoadSeasons(GGlue::g_SeasonsFileName); }); }},
    {GGlue::g_ClimatesFileName,  // read by the seasons manager's constructor
     [] { Run<GGlue::ISeasonsHandlerPropsMgr>(GGlue::CreateSeasonsHandlerPropsMgr(), [](auto&) {}); }},
    {"Config\\Logic.xml", ReadLogic},
    {GGUI::g_OnScreenIconsFileName, ReadIcons},
    {GGlue::g_BuffsFileName, ReadBuffs},
    {"Config\\Technologies.xml", ReadTechnologies},
    {GGlue::g_AnimPropsFileName,
     [] {
         Run<GGlue::IAnimsPropsMgr>(GGlue::CreateAnimsPropsMgr(), [](auto& m) {
             GGlue::CAnimCache emptyCache;
             Tw::CIDManager names;
             m.LoadAnimProps(GGlue::g_AnimPropsFileName, &emptyCache, &names);
         });
     }},
    {GGlue::g_EntitiesFileName,
     [] {
         Tw::CIDManager entities;
         GGlue::LoadIDListFile(&entities, *Tw::GetFileSystemMgr(), GGlue::g_EntitiesFileName, "Entity");
     }},
    // Selectors added later keep the numbers of those above.
    {EGL::g_EntityCategoriesFileName, [] {
         EGL::CreateEntityCategoriesManager();
         EGL::DestroyEntityCategoriesManager();
     }},
    {GGlue::g_BuildingBannersFileName, ReadBannerGroups},
    {GGlue::g_AnimationsFileName, ReadAnimations},
    {GGlue::g_AnimationsExFileName, ReadAnimations},
    {EGL::g_LogicEx1FileName, ReadLogicConstants},
    {EGL::CLogicProperties::kUpgradeExtensionName, ReadLogic},
    {EGL::g_TechnologiesExFileName, ReadTechnologies},
    {EGL::g_TechnologyCategoriesFileName, ReadTechnologies},
    {kSavedIDManagersFile, ReadSavedIDManagers},
    {GGlue::g_GoodsExFileName, ReadGoods},
    {GGlue::g_TerrainExFileName, ReadTerrain},
    {GGlue::g_WaterTypesExFileName, ReadWater},
    {GGlue::g_EffectsExFileName, ReadEffects},
    {GGUI::g_OnScreenIconsExFileName, ReadIcons},
    {GGlue::g_BuffCategoriesFileName, ReadBuffs},
    {GGlue::g_BuffCategoriesExFileName, ReadBuffs},
    {GGlue::g_BuffsExFileName, ReadBuffs},
    {"Config\\EntitiesEx.xml", ReadEntityNameLists},
    {"Config\\TLList.xml", ReadEntityNameLists},
    {"Config\\TLListEx.xml", ReadEntityNameLists},
    {"Config\\AnimSets.xml", ReadEntityNameLists},
    {"Config\\AnimSetsEx.xml", ReadEntityNameLists},
    {"Config\\Sound\\LogicSounds.xml", ReadEntityNameLists},
    {"Config\\Sound\\LogicSoundsEx.xml", ReadEntityNameLists},
};
constexpr size_t kTypedListCaseCount = sizeof kTypedListCases / sizeof kTypedListCases[0];

}  // namespace

// With TW_FUZZ_WRITE_SEEDS set, writes each sample file behind its selector
// byte and ends.  Otherwise mounts the sample data behind the input and
// gives every ID manager the type files refer to a registered stand-in.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Tw::GetFileSystemMgr()->UnmountAll();
    if (!Tw::GetFileSystemMgr()->MountDirectory(Tw::CStr(TwFuzz::SampleSharedFolder().c_str()), false, {})) {
        fprintf(stderr, "TypedListFuzz: the sample data cannot be mounted\n");
        exit(1);
    }
    if (const char* folder = TwFuzz::SeedFolder()) {
        for (size_t i = 0; i < kTypedListCaseCount; ++i) {
            Tw::CMemoryStream file;
            if (!Tw::GetFileSystemMgr()->ReadWholeFile(file, kTypedListCases[i].File, Tw::kOpenFlagsReadQuiet)) continue;
            std::string seed(1, static_cast<char>(i));
            seed.append(reinterpret_cast<const char*>(file.GetData()), file.GetSize());
            TwFuzz::WriteSeed(folder, "typed-list-" + std::to_string(i), seed);
        }
        // The saved ID managers of the sample data, in both forms.
        GGlue::CGluePropsMgr loader;
        loader.LoadAll(true);
        for (size_t i = 0; i < kTypedListCaseCount; ++i) {
            if (kTypedListCases[i].File != kSavedIDManagersFile) continue;
            for (const bool binary : {false, true}) {
                Tw::CMemoryStream saved;
                Tw::SaveAllIDManagers(saved, binary);
                std::string seed(1, static_cast<char>(i));
                seed.append(reinterpret_cast<const char*>(saved.GetData()), saved.GetSize());
                TwFuzz::WriteSeed(folder, std::string("saved-id-managers") + (binary ? ".bin" : ".xml"), seed);
            }
        }
        exit(0);
    }
    // The whole type data once; then a stand-in with the same names for
    // every ID manager it registered (and for the needs, which the game logic
    // makes), which stays while the fresh managers of the inputs come and go.
    std::vector<std::pair<uint32_t, std::vector<std::pair<uint32_t, Tw::CStr>>>> names;
    {
        GGlue::CGluePropsMgr loader;
        loader.LoadAll(true);
        for (uint32_t index = 1; index < Tw::GetIDManagerTableCount(); ++index) {
            const Tw::CIDManager* manager = Tw::GetIDManagerByIndex(index);
            if (manager == nullptr) continue;
            names.emplace_back(Tw::GetIDManagerKeyByIndex(index), std::vector<std::pair<uint32_t, Tw::CStr>>());
            for (uint32_t number = 1; number < manager->GetNumberOfIDs(); ++number) {
                if (manager->IsValidID(number)) names.back().second.emplace_back(number, manager->GetName(number));
            }
        }
    }
    static std::vector<std::unique_ptr<Tw::CIDManager>> standIns;
    for (const auto& [key, entries] : names) {
        if (Tw::GetIDManagerByKey(key) != nullptr) continue;
        standIns.push_back(std::make_unique<Tw::CIDManager>(key));
        for (const auto& [number, name] : entries) standIns.back()->RegisterID(name, number);
    }
    if (Tw::GetIDManagerByKey(EGL::CLogicProperties::kNeedsKey) == nullptr) {
        standIns.push_back(std::make_unique<Tw::CIDManager>(EGL::CLogicProperties::kNeedsKey));
        EGL::CStaticNeedID::GetList().ResolveAll();
    }
    auto input = std::make_unique<TwFuzz::CFuzzFileSystem>();
    g_Input = input.get();
    Tw::GetFileSystemMgr()->Mount(std::move(input), true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > (1u << 20)) return 0;
    const STypedListCase& c = kTypedListCases[data[0] % kTypedListCaseCount];
    g_Input->Clear();
    g_Input->Set(c.File, std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    try {
        c.Read();
    } catch (const Tw::CException&) {
    }
    return 0;
}
