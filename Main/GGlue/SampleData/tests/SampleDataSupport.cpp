/*
 * Gives the sample data tests their tables, a walk over XML files, and a full load of the data in
 * which ID managers are locked once their defining lists are read. CLockedDataLoad mounts a folder
 * in its constructor; Load then fills its managers in order of dependency, and Manager, Names,
 * LogicPart and AnimationCacheItem answer from the result. LoadsWithLockedManagers turns a load
 * that throws into a test failure. CreateSampleDataLogic is a separate path that builds a running
 * game logic through CGluePropsMgr. Both paths first unmount everything in the one global file
 * system, so the later mount replaces the earlier.
 */
#include "GGlue/SampleData/tests/SampleDataSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "EGameLogic/Core/GameLogicInit.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Props/BuffProperties.h"
#include "EGameLogic/Props/EffectProps.h"
#include "EGameLogic/Props/EntityCategories.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "GGlue/Anims/GlueAnimsPropsMgr.h"
#include "GGlue/Buffs/LoadBuffs.h"
#include "GGlue/DamageClasses/DamageClassesPropsMgr.h"
#include "GGlue/Effects/EffectsPropsMgr.h"
#include "GGlue/Entities/EntitiesPropsMgr.h"
#include "GGlue/Festivals/FestivalsPropsMgr.h"
#include "GGlue/Goods/GoodsPropsMgr.h"
#include "GGlue/Loading/TypedListReader.h"
#include "GGlue/PropsMgr/GluePropsMgr.h"
#include "GGlue/Loading/tests/TypeDataTestSupport.h"
#include "GGlue/Seasons/SeasonsHandlerPropsMgr.h"
#include "GGlue/TaskCategories/TaskCategoryMgr.h"
#include "GGlue/Terrain/TerrainMapEditorProps.h"
#include "GGlue/Terrain/TerrainPropsMgr.h"
#include "GGlue/Water/GlueWaterPropsMgr.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/Serializer.h"
#include "TwLib/Xml/XmlDocument.h"

namespace GGlue::SampleData {

namespace {

// Binary mode keeps the bytes as they are on disk, so the size handed to the XML parser matches
// the file. A file that cannot be opened throws; an empty one gives an empty string.
std::string ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path.string());
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The lines of a table beside the tests, without comments and the header,
// split at commas (fields in double quotes may hold commas).
std::vector<std::vector<std::string>> ReadTable(const char* fileName) {
    const std::string text =
        ReadWholeFile(std::filesystem::path(TW_SOURCE_DIR) / "Main/GGlue/SampleData/tests" / fileName);
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    std::string line;
    bool header = true;
    while (std::getline(lines, line)) {
        // A # marks a comment only as the very first character. The first line left after blank
        // lines and comments is taken as the header, so comments may stand above it.
        if (line.empty() || line[0] == '#') continue;
        if (header) {
            header = false;
            continue;
        }
        // Starting with one empty field keeps back() valid before the first comma. A row therefore
        // has at least one field, and a trailing comma adds an empty last one.
        std::vector<std::string> fields(1);
        bool quoted = false;
        for (char c : line) {
            // A quote only switches the mode and is not stored: a,"b,c",d gives the three fields
            // a, then b,c, then d. A doubled quote switches twice and leaves no character in the
            // field.
            if (c == '"') {
                quoted = !quoted;
            } else if (c == ',' && !quoted) {
                fields.emplace_back();
            } else {
                fields.back() += c;
            }
        }
        rows.push_back(std::move(fields));
    }
    return rows;
}

// Throws for a missing manager, so a loader that created none ends Load with a message instead of
// a null access.
void LockIDManager(Tw::CIDManager* manager) {
    if (manager == nullptr) throw std::runtime_error("an ID manager to lock is missing");
    manager->Lock();
}

// Goes from key to index to manager in the global registry, for a manager that this code does not
// reach through an owner, such as the one for the logic sounds.
Tw::CIDManager* RegisteredIDManager(uint32_t key) { return Tw::GetIDManagerByIndex(Tw::FindIDManagerIndex(key)); }

// The texts of every element called name in the XML files of a folder.
std::set<std::string> TextsOf(const std::string& folder, const char* parent, const char* name) {
    std::set<std::string> texts;
    // The walk is a std::function so that it can call itself. It looks only at children, so the
    // root's own name is never matched against the wanted one.
    std::function<void(const Tw::SXmlNode&)> walk = [&](const Tw::SXmlNode& element) {
        for (const Tw::SXmlNode* child = element.firstChild; child != nullptr; child = child->nextSibling) {
            // The direct parent must match as well: a FormationType counts inside a Formation but
            // not under any other element. The set merges texts that occur in several places.
            if (strcmp(child->name, name) == 0 && strcmp(element.name, parent) == 0) {
                texts.insert(LeafText(*child));
            }
            walk(*child);
        }
    };
    ForEachXmlFile(folder, [&](const std::string&, const Tw::SXmlNode& root) { walk(root); });
    return texts;
}

// "Config\AnimSets\<set>.xml": the block "AnimSet" with the collection
// "Categories" of "Category" blocks (Name, Animation, RandomAnims).
std::vector<SAnimSetCategory> ReadAnimSet(Tw::ISerializer& reader, Tw::CIDManager* categories,
                                          Tw::CIDManager* animations) {
    std::vector<SAnimSetCategory> set;
    // Each Begin call needs its End call in the same nesting, and BeginOfCollection returns the
    // number of entries the loop has to read. Changing one without the other would leave the
    // reader at the wrong place for the following entries.
    reader.BeginOfBlock("AnimSet", 1, 1, 0);
    const uint32_t count = reader.BeginOfCollection("Categories", 0, 0);
    for (uint32_t i = 0; i < count; ++i) {
        SAnimSetCategory category;
        reader.BeginOfBlock("Category", 1, 1, 0);
        reader.SerializeIDOrRegister(category.name, categories, "Name", 0);
        reader.SerializeIDOrRegister(category.animation, animations, "Animation", 0);
        const uint32_t randoms = reader.BeginOfCollection("RandomAnims", 0, 0);
        for (uint32_t r = 0; r < randoms; ++r) {
            SAnimSetCategory::SRandom random;
            reader.BeginOfBlock("RandomAnim", 1, 1, 0);
            reader.SerializeIDOrRegister(random.animation, animations, "Animation", 0);
            // Rank and MinCityReputationIndex may be absent from an entry; its animation name is
            // read without the optional flag.
            reader.SerializeUInt32(random.rank, "Rank", Tw::SerializationFlagOptional);
            reader.SerializeUInt32(random.minCityReputationIndex, "MinCityReputationIndex",
                                   Tw::SerializationFlagOptional);
            reader.EndOfBlock();
            category.randoms.push_back(random);
        }
        reader.EndOfCollection();
        reader.EndOfBlock();
        set.push_back(std::move(category));
    }
    reader.EndOfCollection();
    reader.EndOfBlock();
    return set;
}

// "Config\Climate\<zone>_Logic.xml": the block "Months" with a nameless
// collection of "Month" blocks.
std::vector<SClimateMonth> ReadClimate(Tw::ISerializer& reader, Tw::CIDManager* seasons,
                                       Tw::CIDManager* goodTypes) {
    std::vector<SClimateMonth> months;
    reader.BeginOfBlock("Months", 1, 1, 0);
    const uint32_t count = reader.BeginOfCollection("Month", 0, Tw::SerializationFlagNamelessCollection);
    for (uint32_t i = 0; i < count; ++i) {
        SClimateMonth month;
        reader.BeginOfBlock("Month", 1, 2, 0);
        reader.SerializeIDOrRegister(month.season, seasons, "Season", 0);
        reader.SerializeInt32(month.temperature, "Temperature", 0);
        reader.SerializeFloat(month.precipitationProbability, "PrecipitationProbability", 0);
        reader.SerializeBool(month.precipitationSnow, "PrecipitationSnow", 0);
        reader.SerializeBool(month.waterFreeze, "WaterFreeze", 0);
        reader.SerializeFloat(month.waterRegenerationFactor, "WaterRegenerationFactor", 0);
        reader.SerializeFloat(month.precipitationHeaviness, "PrecipitationHeaviness", 0);
        const uint32_t goods = reader.BeginOfCollection("GoodTypesNotGrowing", 0, 0);
        for (uint32_t g = 0; g < goods; ++g) {
            // Declared inside the loop, so each entry starts from 0 and cannot carry over the id
            // of the one before it.
            uint32_t good = 0;
            reader.SerializeIDOrRegister(good, goodTypes, "GoodType", 0);
            month.goodTypesNotGrowing.push_back(good);
        }
        reader.EndOfCollection();
        reader.SerializeBool(month.shallowWaterFloods, "ShallowWaterFloods", 0);
        reader.EndOfBlock();
        months.push_back(std::move(month));
    }
    reader.EndOfCollection();
    reader.EndOfBlock();
    return months;
}

}  // namespace

std::vector<SLookedUpName> ReadLookedUpNames() {
    std::vector<SLookedUpName> names;
    for (std::vector<std::string>& row : ReadTable("LookedUpNames.csv")) {
        // Pads a short row with empty strings and cuts a long one, so that the five accesses below
        // stay in range when trailing columns are left out.
        row.resize(5);
        names.push_back({row[0], row[1], row[2], row[3], row[4]});
    }
    return names;
}

std::map<std::string, SDataClass> ReadDataClasses() {
    std::map<std::string, SDataClass> classes;
    for (std::vector<std::string>& row : ReadTable("DataClasses.csv")) {
        row.resize(5);
        // The second column is hexadecimal, with or without 0x: 1f becomes 31. An empty or
        // non-numeric column makes stoul throw, which ends the whole read.
        SDataClass entry{row[0], static_cast<uint32_t>(std::stoul(row[1], nullptr, 16)), row[2], row[3], row[4]};
        // The class name is the key, and emplace keeps the first row when a name occurs twice.
        classes.emplace(row[0], std::move(entry));
    }
    return classes;
}

void ForEachXmlFile(const std::string& folder,
                    const std::function<void(const std::string& path, const Tw::SXmlNode& root)>& visit) {
    // An empty file name selects the whole folder in the overload below.
    ForEachXmlFile(folder, "", visit);
}

void ForEachXmlFile(const std::string& folder, const std::string& onlyFile,
                    const std::function<void(const std::string& path, const Tw::SXmlNode& root)>& visit) {
    std::vector<std::filesystem::path> files;
    if (!onlyFile.empty()) {
        // The single file is not looked for first; if it is missing, ReadWholeFile throws.
        files.push_back(std::filesystem::path(folder) / onlyFile);
    } else {
        const std::filesystem::path maps = std::filesystem::path(folder) / "maps";
        for (auto entry = std::filesystem::recursive_directory_iterator(folder);
             entry != std::filesystem::recursive_directory_iterator(); ++entry) {
            // Only the maps folder directly under the given folder is skipped, since the full path
            // is compared; a folder of that name further down is still walked. Disabling the
            // pending recursion keeps the iterator from entering it.
            if (entry->is_directory() && entry->path() == maps) {
                entry.disable_recursion_pending();
                continue;
            }
            if (entry->is_regular_file() && entry->path().extension() == ".xml") files.push_back(entry->path());
        }
    }
    // Directory iteration has no fixed order, so sorting makes the visits, and messages that
    // depend on them, repeatable.
    std::sort(files.begin(), files.end());
    for (const std::filesystem::path& file : files) {
        const std::string text = ReadWholeFile(file);
        const std::string relative = std::filesystem::relative(file, folder).generic_string();
        // The document and its text live for one round of the loop. A visitor must copy what it
        // wants to keep, as TextsOf does with strings, and must not hold on to nodes.
        Tw::CXmlDocument document;
        document.Parse(text.data(), static_cast<uint32_t>(text.size()), relative.c_str());
        // A file that yields no root element is passed over without a visit. The path given to the
        // visitor is relative to the folder and uses forward slashes.
        if (document.GetRoot() != nullptr) visit(relative, *document.GetRoot());
    }
}

std::string LeafText(const Tw::SXmlNode& element) {
    // An element with children gives an empty string even if it has text of its own, and so does
    // one without text. The caller cannot tell these cases apart.
    return element.firstChild == nullptr && element.text != nullptr ? element.text : "";
}

// Mounting replaces whatever was mounted before, so two loads cannot read different folders side
// by side. If the mount fails, the exception leaves the file system with nothing mounted, since
// the destructor does not run for an object whose constructor threw.
CLockedDataLoad::CLockedDataLoad(const std::string& folder) : m_Folder(folder) {
    Tw::GetFileSystemMgr()->UnmountAll();
    if (!Tw::GetFileSystemMgr()->MountDirectory(folder.c_str(), false, {})) {
        throw std::runtime_error("cannot mount " + folder);
    }
}

// Releases what Load built, with the entities manager last of the loaders because Load created it
// first. Resetting a pointer that is still null does nothing, so members that a failed Load never
// reached need no test here. The ID managers held as members, such as the needs and icons, are not
// reset here and so outlive the loaders.
CLockedDataLoad::~CLockedDataLoad() {
    EGL::DestroyLogicConstantsEx1();
    m_Technologies.reset();
    m_TechnologyCategories.reset();
    m_Logic.reset();
    m_LogicParts.clear();
    m_Anims.reset();
    m_Festivals.reset();
    m_Water.reset();
    m_Terrain.reset();
    m_DamageClasses.reset();
    m_TaskCategories.reset();
    m_Goods.reset();
    m_Effects.reset();
    m_Seasons.reset();
    m_Entities.reset();
    EGL::GetBuffTable().Reset();
    EGL::DestroyTechnologyIDManager();
    Tw::GetFileSystemMgr()->UnmountAll();
}

// The order of the steps is the point of this method: a manager is locked after the step that
// defines its names and before later data uses them. Moving a lock earlier would reject valid
// names, and moving it later would let a misspelt name register itself unnoticed.
void CLockedDataLoad::Load() {
    const std::vector<SLookedUpName> table = ReadLookedUpNames();
    // Names that code registers with their numbers; the data may only use them.
    auto fixed = [&](std::unique_ptr<Tw::CIDManager>& manager, uint32_t key, const char* name, const char* kind) {
        manager = std::make_unique<Tw::CIDManager>(key, name);
        for (const SLookedUpName& entry : table) {
            // The detail column holds the number in decimal: a need with detail 7 is registered
            // under id 7. Text that is not a number throws.
            if (entry.kind == kind) manager->RegisterID(entry.name.c_str(), std::stoul(entry.detail));
        }
        manager->Lock();
    };
    m_Territories = std::make_unique<Tw::CIDManager>(kTerritoryIDManagerKey);
    fixed(m_Needs, EGL::CStaticNeedID::kIDManagerKey, nullptr, "need");
    fixed(m_HeroAbilities, kHeroAbilityIDManagerKey, "HeroAbility", "hero-ability");
    m_Loot = std::make_unique<Tw::CIDManager>(EGL::CStaticLootID::kIDManagerKey);
    m_FormationTypes = std::make_unique<Tw::CIDManager>(EGL::CStaticFormationTypeID::kIDManagerKey);
    m_OrientationStyles = std::make_unique<Tw::CIDManager>(EGL::CStaticFormationOrientationStyleID::kIDManagerKey);
    EGL::CStaticLootID::GetList().ResolveAll();
    EGL::CStaticFormationTypeID::GetList().ResolveAll();
    EGL::CStaticFormationOrientationStyleID::GetList().ResolveAll();
    // The leaders' formation lists define the formation names the leaders
    // and their soldiers choose from.
    for (const std::string& formation : TextsOf(m_Folder, "Formation", "FormationType")) {
        // Must come before the lock below. The names arrive from a sorted set, so each is
        // registered once and in the same order on every run over the same data.
        m_FormationTypes->RegisterID(formation.c_str());
    }
    for (Tw::CIDManager* manager : {m_Loot.get(), m_FormationTypes.get(), m_OrientationStyles.get()}) manager->Lock();

    m_IconIDs = std::make_unique<Tw::CIDManager>(GGUI::kOnScreenIconIDManagerKey);
    GGUI::LoadOnScreenIcons(&m_Icons, m_IconIDs.get(), GGUI::g_OnScreenIconsFileName, GGUI::g_OnScreenIconsExFileName);
    m_IconIDs->Lock();

    m_Entities.reset(CreateEntitiesPropsMgr());  // entity categories, locked; armour classes
    LockIDManager(m_Entities->GetArmorClassIDManager());
    m_Seasons.reset(CreateSeasonsHandlerPropsMgr());  // seasons, climates (locked)
    // The season names have to exist once the props manager is created. LoadSeasons, much further
    // down, can then only refer to them.
    LockIDManager(GetSeasonIDManager());
    m_Effects.reset(CreateEffectsPropsMgr());
    m_Goods.reset(CreateGoodsPropsMgr());
    m_TaskCategories.reset(CreateTaskCategoryMgr());
    m_DamageClasses.reset(CreateDamageClassPropsMgr());
    m_Terrain.reset(CreateTerrainPropsMgr());
    m_Water.reset(CreateGlueWaterPropsMgr());
    m_Festivals.reset(CreateFestivalsPropsMgr());
    m_Anims.reset(CreateAnimsPropsMgr());

    Tw::IFileSystem& files = *Tw::GetFileSystemMgr();
    m_Entities->LoadIDLists(false);  // sounds, entity types (locked), task lists, animation sets
    LockIDManager(RegisteredIDManager(kLogicSoundsIDManagerKey));
    LockIDManager(m_Entities->GetTaskListIDManager());
    LockIDManager(m_Entities->GetAnimSetIDManager());
    // The animation names are locked only after this call, and the cache it fills is used again
    // for the animation props and by AnimationCacheItem.
    m_Entities->LoadAnimations(m_Cache);
    LockIDManager(m_Entities->GetAnimationIDManager());
    m_Effects->LoadEffects(g_EffectsFileName);
    LockIDManager(m_Effects->GetEffectTypeIDManager());
    // The logic part of every effect once more, as its EGL::CEffectProps part.
    STypedListCallbacks effectParts;
    // The part is a local that is dropped after reading. This pass serves to run the part's own
    // Serialize over each effect against the managers as they stand, not to keep a result.
    effectParts.readParts = [](Tw::ISerializer& reader) {
        EGL::CEffectProps part;
        // Zero means that the optional Logic block is absent, in which case the part is not read.
        // EndOfBlock is called either way to pair with this call.
        if (reader.BeginOfBlock("Logic", 1, 1, Tw::SerializationFlagOptional) != 0) {
            part.Serialize(&reader, part.GetSerializationVersion());
        }
        reader.EndOfBlock();
    };
    const STypedListLayout effectsLayout = {"root", "Effects", "Effect"};
    ReadTypedListFile(files, g_EffectsFileName, *m_Effects->GetEffectTypeIDManager(), effectsLayout, effectParts);
    ReadTypedListFileIfExists(files, g_EffectsExFileName, *m_Effects->GetEffectTypeIDManager(), effectsLayout,
                              effectParts);
    // The goods' ids define their names; lock them before the goods' parts,
    // which refer to other goods, are read.
    const STypedListLayout goodsLayout = {"root", "Goods", "Good"};
    // Read with empty callbacks, so this pass looks at the ids alone. A good can then refer to one
    // that stands further down the list or in the extra file.
    ReadTypedListFile(files, g_GoodsFileName, *m_Goods->GetGoodTypeIDManager(), goodsLayout, {});
    ReadTypedListFileIfExists(files, g_GoodsExFileName, *m_Goods->GetGoodTypeIDManager(), goodsLayout, {});
    LockIDManager(m_Goods->GetGoodTypeIDManager());
    m_Goods->LoadGoods(g_GoodsFileName, g_GoodsExFileName);
    // The categories can be locked only now, because the goods just read bring them in.
    LockIDManager(m_Goods->GetGoodCategoryIDManager());
    m_TaskCategories->LoadTaskCategories(g_TaskCategoriesFileName);
    LockIDManager(m_TaskCategories->GetTaskCategoryIDManager());
    m_DamageClasses->LoadDamageClasses(g_DamageClassesFileName);
    LockIDManager(m_DamageClasses->GetDamageClassIDManager());
    EGL::LoadTechnologies();
    LockIDManager(EGL::GetTechnologyIDManager());
    m_Terrain->LoadTerrain(g_TerrainFileName, g_TerrainExFileName);
    LockIDManager(m_Terrain->GetTerrainTypeIDManager());
    m_Water->LoadWater(g_WaterFileName);
    LockIDManager(m_Water->GetWaterTypeIDManager());
    m_Seasons->LoadSeasons(g_SeasonsFileName);
    LoadBuffs(g_BuffCategoriesFileName, g_BuffsFileName, g_BuffCategoriesExFileName, g_BuffsExFileName);
    LockIDManager(EGL::GetBuffTable().GetBuffCategoryIDManager());
    LockIDManager(EGL::GetBuffTable().GetBuffTypeIDManager());

    // Entity types come after goods, effects, technologies, terrain and buffs, so the names of
    // those are already complete and locked. A false result becomes an exception, as for the other
    // steps that fail.
    if (!m_Entities->LoadEntityTypes()) throw std::runtime_error("the entity types' data check failed");
    // The logic part of every type once more, as its EGL::CEntityProps part:
    // the loader leaves the part of a props class it does not know unread.
    Tw::CIDManager* types = m_Entities->GetEntityTypeIDManager();
    // The vector is indexed by type id. Ids start at 1, so slot 0 stays null and LogicPart answers
    // it with its default part. With three types the count is 4 and the loop runs over 1, 2 and 3.
    m_LogicParts.resize(types->GetNumberOfIDs());
    for (uint32_t type = 1; type < types->GetNumberOfIDs(); ++type) {
        const Tw::CStr path((std::string(g_EntityTypeFolder) + types->GetName(type).c_str() + ".xml").c_str());
        std::unique_ptr<Tw::ISerializationReader> reader = OpenTypeFileReader(files, path);
        auto part = std::make_unique<EGL::CEntityProps>();
        reader->BeginOfBlock("root", 1, 1, 0);
        reader->BeginOfBlock("Logic", 1, 1, 0);
        part->Serialize(reader.get(), part->GetSerializationVersion());
        reader->EndOfBlock();
        reader->EndOfBlock();
        // Derived values are computed from the fields just read, so this has to follow Serialize
        // and precede any use of the part.
        part->ComputeDerivedValues();
        m_LogicParts[type] = std::move(part);
    }

    m_Festivals->LoadFestivals(g_FestivalsFileName);
    // Takes the animation cache and the animation ids, so it relies on LoadAnimations having run
    // above.
    m_Anims->LoadAnimProps(g_AnimPropsFileName, &m_Cache, m_Entities->GetAnimationIDManager());

    // What the game logic reads when it is created: the animation sets, the
    // climate zones' calendars, the logic properties and constants, the
    // technologies.
    Tw::CIDManager* sets = m_Entities->GetAnimSetIDManager();
    for (uint32_t set = 1; set < sets->GetNumberOfIDs(); ++set) {
        const std::string name = sets->GetName(set).c_str();
        std::unique_ptr<Tw::ISerializationReader> reader =
            OpenTypeFileReader(files, ("Config\\AnimSets\\" + name + ".xml").c_str());
        // The animation names are locked by now, while Load itself places no lock on the category
        // manager, whose names come from these sets.
        m_AnimSets[name] =
            ReadAnimSet(*reader, m_Entities->GetAnimCategoryIDManager(), m_Entities->GetAnimationIDManager());
    }
    Tw::CIDManager* zones = GetClimateIDManager();
    for (uint32_t zone = 1; zone < zones->GetNumberOfIDs(); ++zone) {
        const std::string name = zones->GetName(zone).c_str();
        std::unique_ptr<Tw::ISerializationReader> reader =
            OpenTypeFileReader(files, ("config\\Climate\\" + name + "_Logic.xml").c_str());
        m_Climates[name] = ReadClimate(*reader, GetSeasonIDManager(), m_Goods->GetGoodTypeIDManager());
    }
    // What the game logic reads when it is created.
    m_Logic.reset(EGL::LoadLogicProperties());
    // This object is global and held by no member; the destructor frees it through
    // DestroyLogicConstantsEx1.
    EGL::CreateLogicConstantsEx1()->InitLogicConstants();
    m_TechnologyCategories = std::make_unique<EGL::CTechnologyCategories>();
    m_TechnologyCategories->LoadTechnologyCategories();
    // Locked between the two loads so that the technology table can use only categories that the
    // category file defines.
    m_TechnologyCategories->GetIDManager()->Lock();
    m_Technologies = std::make_unique<EGL::CTechnologyTable>();
    m_Technologies->LoadTechnologyTable();
}

Tw::CIDManager* CLockedDataLoad::Manager(const std::string& kind) const {
    // Load creates the entities manager before the other loaders, so null here means that Load has
    // not got that far. Most kinds need Load to have finished.
    if (m_Entities == nullptr) return nullptr;
    if (kind == "entity-type") return m_Entities->GetEntityTypeIDManager();
    if (kind == "entity-category") return m_Entities->GetEntityCategoryIDManager();
    if (kind == "task-list") return m_Entities->GetTaskListIDManager();
    if (kind == "animation") return m_Entities->GetAnimationIDManager();
    if (kind == "animation-set") return m_Entities->GetAnimSetIDManager();
    if (kind == "armor-class") return m_Entities->GetArmorClassIDManager();
    if (kind == "sound") return RegisteredIDManager(kLogicSoundsIDManagerKey);
    if (kind == "good") return m_Goods->GetGoodTypeIDManager();
    if (kind == "good-category") return m_Goods->GetGoodCategoryIDManager();
    if (kind == "effect-type") return m_Effects->GetEffectTypeIDManager();
    if (kind == "task-category") return m_TaskCategories->GetTaskCategoryIDManager();
    if (kind == "damage-class") return m_DamageClasses->GetDamageClassIDManager();
    if (kind == "season") return GetSeasonIDManager();
    if (kind == "climate-zone") return GetClimateIDManager();
    if (kind == "icon") return m_IconIDs.get();
    if (kind == "buff-category") return EGL::GetBuffTable().GetBuffCategoryIDManager();
    if (kind == "technology") return EGL::GetTechnologyIDManager();
    if (kind == "need") return m_Needs.get();
    if (kind == "loot") return m_Loot.get();
    if (kind == "formation") return m_FormationTypes.get();
    if (kind == "hero-ability") return m_HeroAbilities.get();
    // Null also stands for kinds that have no manager here, such as animation-category and
    // task-type; Names takes those from the XML files or the table instead.
    return nullptr;
}

const std::set<std::string>& CLockedDataLoad::Names(const std::string& kind) {
    // The first answer for a kind is kept, even an empty one, and does not follow names registered
    // later. Call this after Load, not before.
    auto known = m_Names.find(kind);
    if (known != m_Names.end()) return known->second;
    std::set<std::string>& names = m_Names[kind];
    if (Tw::CIDManager* manager = Manager(kind)) {
        for (uint32_t id = 1; id < manager->GetNumberOfIDs(); ++id) {
            // Id 0 is left out by the loop, and ids without a name are skipped, so the set holds
            // real names only.
            if (!manager->GetName(id).IsEmpty()) names.insert(manager->GetName(id).c_str());
        }
    } else if (kind == "animation-category") {
        // The categories the animation sets define; no loader reads the sets yet.
        names = TextsOf(m_Folder, "Category", "Name");
    } else if (kind == "technology-category") {
        names = TextsOf(m_Folder, "TechnologyCategory", "TechnologyCategoryType");
    } else if (kind == "task-type") {
        for (const SLookedUpName& entry : ReadLookedUpNames()) {
            if (entry.kind == kind) names.insert(entry.name);
        }
    } else {
        // An unknown kind fails the running test but does not stop it; the caller gets an empty
        // set.
        ADD_FAILURE() << "no names of the kind " << kind;
    }
    return names;
}

// Never returns null: type 0, an id past the end and a type not loaded yet all give the same
// shared default part. A test that needs a real part must check the id itself.
const EGL::CEntityProps& CLockedDataLoad::LogicPart(uint32_t type) const {
    static const EGL::CEntityProps s_None;
    return type < m_LogicParts.size() && m_LogicParts[type] != nullptr ? *m_LogicParts[type] : s_None;
}

}  // namespace GGlue::SampleData

namespace GGlue::SampleData {

// Falls back to a shared default item for an id past the end of the cache, which includes every id
// before Load has filled it.
const ED::CAnimCacheItem& CLockedDataLoad::AnimationCacheItem(uint32_t animation) const {
    static const ED::CAnimCacheItem s_None;
    return animation < m_Cache.size() ? m_Cache[animation] : s_None;
}

}  // namespace GGlue::SampleData

namespace GGlue::SampleData {

::testing::AssertionResult LoadsWithLockedManagers(CLockedDataLoad& data) {
    try {
        // Load reports its problems by throwing, and the message ends up in the assertion's text.
        // Only exceptions derived from std::exception are turned into a failure.
        data.Load();
    } catch (const std::exception& e) {
        return ::testing::AssertionFailure() << "the data does not load with locked ID managers: " << e.what();
    }
    return ::testing::AssertionSuccess();
}

// Returns null when the sample folder cannot be mounted, where CLockedDataLoad would throw, so
// callers have to test the pointer. The folder stays mounted afterwards.
EGL::CGameLogic* CreateSampleDataLogic(GGlue::CGluePropsMgr& typeData) {
    Tw::GetFileSystemMgr()->UnmountAll();
    if (!Tw::GetFileSystemMgr()->MountDirectory(GGlue::Testing::SampleSharedDataFolder().c_str(), false, {})) {
        return nullptr;
    }
    // The type data must be loaded before the init record is filled from it, and the record filled
    // before the logic is created.
    typeData.LoadAll(false);
    EGL::SGameLogicInit init{};
    typeData.FillLogicInitRecord(init);
    return EGL::CreateGameLogic(init);
}

}  // namespace GGlue::SampleData
