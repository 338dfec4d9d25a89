/*
 * Loads the entity types and owns the ID managers that their names are resolved in. The
 * constructor creates, registers and publishes those managers, LoadIDLists fills the name lists,
 * and LoadEntityTypes then reads one file for each valid type ID. ReadTypeFile parses a file into
 * a local record, lets Attach link its behaviors to the logic and display props, and moves the
 * parts into m_Types, whose pointers the two props tables share. Single types can be loaded or
 * replaced later by the same route. Replaced parts are kept until destruction.
 */
#include "GGlue/Entities/EntitiesPropsMgr.h"

#include <new>
#include <utility>

#include "EDisplay/Props/BehaviorProps.h"
#include "EDisplay/Props/BuildingBannerStates.h"
#include "EDisplay/Props/FaceFXBehaviorProps.h"
#include "EGameLogic/Props/BehaviorProps.h"
#include "EGameLogic/Props/EntityCategories.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "GGlue/Loading/IDListFile.h"
#include "GGlue/Loading/TypeFileReadAhead.h"
#include "GGlue/Loading/TypedListReader.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/IDManager/IDGroups.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Log/LogWriter.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"
#include "TwLib/System/InitCheckpoint.h"
#include "TwLib/Xml/XmlSerializationReader.h"

namespace GGlue {

const char* const g_EntitiesPropsMgrCheckpointSource = "Main/GGlue/Src/GGlue_EntitiesPropsMgr";
const char* const g_EntitiesFileName = "Config\\Entities.xml";
const char* const g_BuildingBannersFileName = "Config\\BuildingBanners.xml";
const char* const g_EntityTypeFolder = "Config\\Entities\\";

namespace {

// The published ID managers, in the order of their accessors below.
enum EPublished : uint32_t {
    // These values index g_Published, and the own array in the destructor repeats their order by
    // position. A value added or moved here needs the same change there.
    PublishedAnimCategories,
    PublishedAnimSets,
    PublishedEntityTypes,
    PublishedAnimations,
    PublishedModels,
    PublishedDisplayEntities,
    PublishedTaskLists,
    PublishedUpgradeCategories,
    PublishedLogicFurther,
    PublishedStaticIDList,
    PublishedArmorClasses,
    PublishedTreeModels,
    PublishedLogicSounds,
    PublishedSoundImpactTypes,
    PublishedSoundProjectileTypes,
    // Stays last, since it gives the size of both arrays.
    PublishedCount
};

// Plain pointers that own nothing. The manager constructed last fills them, and they are null
// while no manager exists.
Tw::CIDManager* g_Published[PublishedCount] = {};

// The type's name is its file name: a type called Foo is read from Config\Entities\Foo.xml.
Tw::CStr TypeFilePath(const Tw::CStr& name) {
    Tw::CStr path(g_EntityTypeFolder);
    path.Append(name);
    path.Append(".xml");
    return path;
}

// The priority the display behavior class answers, or -1 when the factory
// cannot make a display behavior of that class.
int32_t AskDisplayBehaviorPriority(uint32_t classId) {
    // The priority can be asked of an instance only, so one is made and thrown away. If the
    // factory returns null, or an object that is no display behavior, the cast gives null and the
    // answer is -1. The delete covers both cases, as deleting null does nothing.
    Tw::IObject* object = Tw::GetClassFactory()->CreateObject(classId);
    const ED::IBehavior* behavior = dynamic_cast<ED::IBehavior*>(object);
    const int32_t priority = behavior != nullptr ? behavior->GetPriority() : -1;
    delete object;
    return priority;
}

// One warning for each element of a type file that no member asked for
// (a misspelt or misplaced element is otherwise silently left out), the
// first kMaxListed of them.
void LogUnknownElements(const Tw::CXmlSerializationReader& reader, const Tw::CStr& path) {
    constexpr uint32_t kMaxListed = 16;
    uint32_t count = 0;
    reader.ForEachUnreadElement([&](const Tw::SXmlNode& element) {
        // Counting goes on past the limit so that the closing line can tell the rest: with 20
        // unknown elements, 16 are listed and the last line says 4 more.
        if (++count > kMaxListed) return;
        Tw::LogPrintf("Warning: unknown element <%s> in line %u of \"%s\" is ignored.\n", element.name, element.line,
                      path.c_str());
    });
    if (count > kMaxListed) {
        Tw::LogPrintf("Warning: %u more unknown elements in \"%s\" are ignored.\n", count - kMaxListed, path.c_str());
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction and destruction

CEntitiesPropsMgr::CEntitiesPropsMgr() {
    // The ID managers in the order of the fields (the entity categories and
    // the static-ID list are registered by their makers), then registered
    // under their keys in a fixed order, which sets their places in the
    // global table and so in saved ID-manager files.  The armour classes are
    // made at their place in that order: resolving their static list needs
    // the manager registered.
    m_AnimCategories = std::make_unique<Tw::CIDManager>();
    m_AnimSets = std::make_unique<Tw::CIDManager>();
    // Owned by the EGL side and held here as a plain pointer, so it needs explicit destruction,
    // unlike the other managers.
    m_EntityCategories = EGL::CreateEntityCategoriesManager();
    // The destructor does not run when a constructor throws. The unique_ptr members clean up after
    // themselves even then, but the entity categories would remain, so the handler destroys them
    // and passes the exception on.
    try {
        m_EntityTypes = std::make_unique<Tw::CIDManager>();
        m_Animations = std::make_unique<Tw::CIDManager>();
        m_Models = std::make_unique<Tw::CIDManager>();
        m_DisplayEntities = std::make_unique<Tw::CIDManager>();
        m_TaskLists = std::make_unique<Tw::CIDManager>();
        m_UpgradeCategories = std::make_unique<Tw::CIDManager>();
        m_LogicFurther = std::make_unique<Tw::CIDManager>();
        m_TreeModels = std::make_unique<Tw::CIDManager>();
        m_LogicSounds = std::make_unique<Tw::CIDManager>();
        m_SoundImpactTypes = std::make_unique<Tw::CIDManager>();
        m_SoundProjectileTypes = std::make_unique<Tw::CIDManager>();
        m_BannerStates.reset(ED::CreateBuildingBannerStates());
        m_StaticIDList.reset(EGL::CreateEmptyStaticIDListManager());

        // The position in this list is the order of registration. Sorting it or inserting an entry
        // would shift the places of all that follow.
        const std::pair<Tw::CIDManager*, uint32_t> beforeArmorClasses[] = {
            {m_AnimCategories.get(), kAnimationCategoriesIDManagerKey},
            {m_AnimSets.get(), kAnimationSetsIDManagerKey},
            {m_EntityTypes.get(), kEntityTypesIDManagerKey},
            {m_Animations.get(), kAnimationsIDManagerKey},
            {m_Models.get(), kModelsIDManagerKey},
            {m_DisplayEntities.get(), kDisplayEntitiesIDManagerKey},
            {m_TaskLists.get(), kTaskListsIDManagerKey},
            {m_UpgradeCategories.get(), kUpgradeCategoriesIDManagerKey}};
        for (const auto& [manager, key] : beforeArmorClasses) manager->RegisterGlobally(key);
        // Must stay between the two loops: its maker does the registration itself, so the place of
        // this call decides its place in the table.
        m_ArmorClasses.reset(EGL::CreateArmorClassIDManager());
        const std::pair<Tw::CIDManager*, uint32_t> afterArmorClasses[] = {
            {m_TreeModels.get(), kTreeModelsIDManagerKey},
            {m_LogicSounds.get(), kLogicSoundsIDManagerKey},
            {m_SoundImpactTypes.get(), kSoundImpactTypesIDManagerKey},
            {m_SoundProjectileTypes.get(), kSoundProjectileTypesIDManagerKey}};
        for (const auto& [manager, key] : afterArmorClasses) manager->RegisterGlobally(key);
        // The talking heads' behaviours name their actors (in the display's
        // names when a display made them first).
        if (Tw::GetIDManagerByKey(ED::kFacialActorsIDManagerKey) == nullptr) {
            // Left null when another owner has already registered the actors. The destructor then
            // has nothing to free and the other's manager stays.
            m_FacialActors = std::make_unique<Tw::CIDManager>();
            m_FacialActors->RegisterGlobally(ED::kFacialActorsIDManagerKey);
        }
    } catch (...) {
        EGL::DestroyEntityCategoriesManager();
        throw;
    }
    // Published after everything that can throw, so a failed construction leaves no pointers to
    // freed managers behind.
    g_Published[PublishedAnimCategories] = m_AnimCategories.get();
    g_Published[PublishedAnimSets] = m_AnimSets.get();
    g_Published[PublishedEntityTypes] = m_EntityTypes.get();
    g_Published[PublishedAnimations] = m_Animations.get();
    g_Published[PublishedModels] = m_Models.get();
    g_Published[PublishedDisplayEntities] = m_DisplayEntities.get();
    g_Published[PublishedTaskLists] = m_TaskLists.get();
    g_Published[PublishedUpgradeCategories] = m_UpgradeCategories.get();
    g_Published[PublishedLogicFurther] = m_LogicFurther.get();
    g_Published[PublishedStaticIDList] = m_StaticIDList.get();
    g_Published[PublishedArmorClasses] = m_ArmorClasses.get();
    g_Published[PublishedTreeModels] = m_TreeModels.get();
    g_Published[PublishedLogicSounds] = m_LogicSounds.get();
    g_Published[PublishedSoundImpactTypes] = m_SoundImpactTypes.get();
    g_Published[PublishedSoundProjectileTypes] = m_SoundProjectileTypes.get();
}

CEntitiesPropsMgr::~CEntitiesPropsMgr() {
    // Clear only what this manager published (another may have replaced it).
    Tw::CIDManager* const own[PublishedCount] = {
        m_AnimCategories.get(), m_AnimSets.get(),        m_EntityTypes.get(),       m_Animations.get(),
        m_Models.get(),         m_DisplayEntities.get(), m_TaskLists.get(),         m_UpgradeCategories.get(),
        m_LogicFurther.get(),   m_StaticIDList.get(),    m_ArmorClasses.get(),      m_TreeModels.get(),
        m_LogicSounds.get(),    m_SoundImpactTypes.get(), m_SoundProjectileTypes.get()};
    for (uint32_t i = 0; i < PublishedCount; ++i) {
        // Compared slot by slot, as a second manager constructed meanwhile has overwritten the
        // slots with its own pointers.
        if (g_Published[i] == own[i]) g_Published[i] = nullptr;
    }
    // The groups were loaded against the banner states and the models, so they go while both
    // managers still exist.
    if (m_BannerGroups != nullptr) m_BannerGroups->Destroy();
    m_BannerGroups = nullptr;
    m_BannerStates.reset();
    m_StaticIDList.reset();
    m_ArmorClasses.reset();
    m_AnimCategories.reset();
    m_AnimSets.reset();
    // Destroyed through the global function, and just when the current global manager is still the
    // one this object created.
    if (EGL::GetEntityCategoriesManager() == m_EntityCategories) EGL::DestroyEntityCategoriesManager();
    m_EntityCategories = nullptr;
    m_EntityTypes.reset();
    m_Animations.reset();
    m_Models.reset();
    m_DisplayEntities.reset();
    m_TaskLists.reset();
    m_UpgradeCategories.reset();
    m_LogicFurther.reset();
    m_FacialActors.reset();
    m_TreeModels.reset();
    m_LogicSounds.reset();
    m_SoundImpactTypes.reset();
    m_SoundProjectileTypes.reset();
    // The records hold plain pointers and clearing the vectors would not free them, so the parts
    // are deleted explicitly, those of replaced types included.
    for (CGlueEntityProps& record : m_Types) record.DeleteParts();
    for (CGlueEntityProps& record : m_Retired) record.DeleteParts();
    m_Types.clear();
    m_Retired.clear();
    m_LogicProps.Clear();
    m_DisplayProps.Clear();
}

IEntitiesPropsMgr* CreateEntitiesPropsMgr() { return new (std::nothrow) CEntitiesPropsMgr(); }

// ---------------------------------------------------------------------------
// Name lists

void CEntitiesPropsMgr::LoadIDLists(bool keepEntityIDsOpen) {
    // Each list has a required base file and an optional Ex file that adds its names to the same
    // manager. The base file comes first, so extension names are added after the base names.
    Tw::IFileSystem& files = *Tw::GetFileSystemMgr();
    LoadIDListFile(m_LogicSounds.get(), files, "Config\\Sound\\LogicSounds.xml", "SoundID");
    LoadIDListFileIfExists(m_LogicSounds.get(), files, "Config\\Sound\\LogicSoundsEx.xml", "SoundID");
    LoadIDListFile(m_EntityTypes.get(), files, g_EntitiesFileName, "Entity");
    LoadIDListFileIfExists(m_EntityTypes.get(), files, "Config\\EntitiesEx.xml", "Entity");
    // Locking waits until both entity files are in, because the Ex file still adds names. With
    // keepEntityIDsOpen the list stays open for types registered later, as LoadEntityTypeFile
    // does.
    if (!keepEntityIDsOpen) m_EntityTypes->Lock();
    LoadIDListFile(m_TaskLists.get(), files, "Config\\TLList.xml", "TaskList");
    LoadIDListFileIfExists(m_TaskLists.get(), files, "Config\\TLListEx.xml", "TaskList");
    LoadIDListFile(m_AnimSets.get(), files, "Config\\AnimSets.xml", "AnimSet");
    LoadIDListFileIfExists(m_AnimSets.get(), files, "Config\\AnimSetsEx.xml", "AnimSet");
}

// ---------------------------------------------------------------------------
// Entity types

void CEntitiesPropsMgr::GrowTables(uint32_t count) {
    // The highest ID is checked, which is one less than the count. Without the test for 0 the
    // unsigned subtraction would wrap to 4294967295.
    CheckTypeNumber(count > 0 ? count - 1 : 0, "entity type");
    if (count > m_Types.size()) {
        const uint32_t first = static_cast<uint32_t>(m_Types.size());
        m_Types.resize(count);
        // Just the new entries get their number: growing from 100 to 103 sets TypeID on 100, 101
        // and 102 and leaves the loaded records alone.
        for (uint32_t id = first; id < count; ++id) m_Types[id].TypeID = id;
    }
    // All three tables are grown together, and none is ever shrunk here, so an ID below count is a
    // valid index in each of them.
    if (count > m_LogicProps.GetCount()) m_LogicProps.Resize(count);
    if (count > m_DisplayProps.GetCount()) m_DisplayProps.Resize(count);
}

bool CEntitiesPropsMgr::LoadEntityTypes() {
    Tw::IFileSystem& files = *Tw::GetFileSystemMgr();
    // On a repeated load the old groups must go first, because their group manager holds the
    // global key that the new one registers below.
    if (m_BannerGroups != nullptr) m_BannerGroups->Destroy();
    // Set to null before the load, so that an exception from it does not leave the destructor a
    // pointer to destroyed groups.
    m_BannerGroups = nullptr;
    m_BannerGroups = Tw::LoadIDGroups(m_BannerStates.get(), m_Models.get(), files, g_BuildingBannersFileName);
    // A missing file gives no groups: report it as the file system does.
    if (m_BannerGroups == nullptr) OpenTypeFileReader(files, g_BuildingBannersFileName);
    // The groups' own names are found globally; the slot leaves with them.
    m_BannerGroups->GetGroupManager().RegisterGlobally(kBuildingBannerGroupsIDManagerKey);

    m_LogicProps.Reset(m_EntityTypes.get());
    m_LogicProps.SetEntityCategoryIDManager(m_EntityCategories);
    m_LogicProps.SetUpgradeCategoryIDManager(m_UpgradeCategories.get());
    m_LogicProps.SetFurtherIDManager(m_LogicFurther.get());
    m_DisplayProps.SetEntityTypeIDManager(m_EntityTypes.get());

    // One past the highest ID, with unused numbers counted in. It therefore serves as a table size
    // as well as a loop limit.
    const uint32_t count = m_EntityTypes->GetNumberOfIDs();
    GrowTables(count);
    // A number between requested ones names no type: there is no file to
    // read for it.
    std::vector<Tw::CStr> paths;
    paths.reserve(count);
    for (uint32_t id = 1; id < count; ++id) {
        // Skipping unused numbers makes this list shorter than the ID range: with types 1 and 3 it
        // holds two paths, at index 0 and 1.
        if (m_EntityTypes->IsValidID(id)) paths.push_back(TypeFilePath(m_EntityTypes->GetName(id)));
    }
    // The files are read ahead on a second thread while the types before
    // them are read into their props.
    CTypeFileReadAhead readAhead(*Tw::GetFileSystemMgr(), paths, kMaxEntityTypeFileSize);
    // Counts files, not IDs. It moves on just for valid IDs, by the same test that filled paths,
    // so path and read-ahead result belong to the same type.
    uint32_t file = 0;
    for (uint32_t id = 1; id < count; ++id) {
        // Reports progress at IDs 1, 51, 101 and so on. It stands before the validity test so that
        // an unused number does not swallow a checkpoint.
        if ((id - 1) % 50 == 0) Tw::InitCheckpoint(g_EntitiesPropsMgrCheckpointSource, kCheckpointBeforeTypes, 0);
        if (!m_EntityTypes->IsValidID(id)) continue;
        const Tw::CStr& path = paths[file++];
        // TakeNext must be called once for each path and in the same order. An exception from a
        // type file is not caught here and ends the whole load.
        ReadTypeFile(id, path, [&readAhead] { return readAhead.TakeNext(); });
    }
    Tw::InitCheckpoint(g_EntitiesPropsMgrCheckpointSource, kCheckpointAfterTypes, 0);

    {
        // The entity file is read a second time: LoadIDLists took the names from it, and this pass
        // takes the Logic and Display blocks that apply to all types.
        std::unique_ptr<Tw::ISerializationReader> reader = OpenTypeFileReader(files, g_EntitiesFileName);
        reader->BeginOfBlock("root", 1, 1, 0);
        SerializeMembers(reader.get());
        reader->EndOfBlock();
    }
    // Comes after the types and the shared blocks, so that derived values can draw on both.
    m_LogicProps.ComputeAllDerivedValues();
    return CheckData();
}

void CEntitiesPropsMgr::SerializeMembers(Tw::ISerializer* serializer) {
    // Made once, on the first call. Offsets instead of addresses let the same table serve any
    // instance.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescMemberObject<EGL::CEntitiesProps>(b.Next(), TW_MEMBER_OFFSET(CEntitiesPropsMgr, m_LogicProps),
                                                            "Logic", Tw::SerializationFlagOptional);
        Tw::InitMemberDescMemberObject<ED::CEntitiesProps>(
            b.Next(), TW_MEMBER_OFFSET(CEntitiesPropsMgr, m_DisplayProps), "Display", Tw::SerializationFlagOptional);
    });
    table.Serialize(serializer, this);
}

// For single loads: opens the file directly, under the same size limit that the read-ahead is
// given.
void CEntitiesPropsMgr::ReadTypeFile(uint32_t typeId, const Tw::CStr& path) {
    ReadTypeFile(typeId, path,
                 [&path] { return OpenTypeFileReader(*Tw::GetFileSystemMgr(), path, kMaxEntityTypeFileSize); });
}

void CEntitiesPropsMgr::ReadTypeFile(uint32_t typeId, const Tw::CStr& path,
                                     const std::function<std::unique_ptr<Tw::ISerializationReader>()>& open) {
    // Everything is read into a local record first. If opening, parsing or attaching throws, its
    // parts are deleted and the slot keeps what it had.
    CGlueEntityProps record(typeId);
    try {
        std::unique_ptr<Tw::ISerializationReader> reader = open();
        // Entry 0 stays empty: no type without a name is read.
        if (typeId == 0) Tw::ThrowFormattedError("%s names no entity type!", path.c_str());
        auto* xml = dynamic_cast<Tw::CXmlSerializationReader*>(reader.get());
        // Has to be switched on before the first block is opened, so that the unknown elements can
        // be listed once the file has been read. Other kinds of reader go without these warnings.
        if (xml != nullptr) xml->TrackReadElements();
        const uint32_t version = reader->BeginOfBlock("root", 1, record.GetSerializationVersion(), 0);
        record.Serialize(reader.get(), version);
        reader->EndOfBlock();
        if (xml != nullptr) LogUnknownElements(*xml, path);
        Attach(record);
    } catch (...) {
        record.DeleteParts();
        throw;
    }
    // The index is not checked, so callers must have run GrowTables for this ID.
    CGlueEntityProps& slot = m_Types[typeId];
    // The former parts are set aside and not deleted, because pointers to them may have been
    // handed out, for example by GetLogicProps. They stay valid until this manager is destroyed.
    if (slot.Logic != nullptr || slot.Display != nullptr || !slot.Behaviors.empty()) m_Retired.push_back(slot);
    // The record's parts go over to the slot as they are (its behaviors'
    // list too, not a copy of it); the slot's former list leaves with the
    // record.
    slot.TypeID = record.TypeID;
    slot.Logic = record.Logic;
    slot.Display = record.Display;
    slot.Behaviors.swap(record.Behaviors);
    // The tables receive the same pointers without owning them. Setting them last means that a
    // lookup by ID finds the new props once the record is complete.
    m_LogicProps.SetProps(typeId, slot.Logic);
    m_DisplayProps.SetProps(typeId, slot.Display);
}

void CEntitiesPropsMgr::Attach(CGlueEntityProps& record) {
    // Stored in the record at once, so that the caller's DeleteParts frees them if a later step
    // throws.
    if (record.Logic == nullptr) record.Logic = new EGL::CEntityProps();
    if (record.Display == nullptr) record.Display = new ED::CEntityProps();
    // Both lists are rebuilt from record.Behaviors, which is the full list of entries.
    record.Logic->Behaviors.clear();
    record.Display->Behaviors.clear();
    for (size_t j = 0; j < record.Behaviors.size(); ++j) {
        SBehaviorPropsPair& pair = record.Behaviors[j];
        if (pair.Logic != nullptr) {
            // The index is the place in the record, not in the logic list. If entry 0 has just a
            // Display part and entry 1 has both, the logic list holds one behavior, with index 1.
            pair.Logic->BehaviorIndex = static_cast<int32_t>(j);
            record.Logic->Behaviors.push_back(pair.Logic);
        }
        if (pair.Display != nullptr) {
            pair.Display->BehaviorIndex = static_cast<int32_t>(j);
            // Class 0 means that no class was named, so the factory is not asked.
            const int32_t priority = pair.Display->Class != 0 ? AskDisplayBehaviorPriority(pair.Display->Class) : -1;
            if (priority < 0) {
                // No class, or one the factory cannot make: no priority to ask.
                record.Display->AppendBehavior(pair.Display);
            } else {
                // The priority of the class overrides the one in the props, and it must be set
                // before the insertion that sorts by it. Behaviors without a known priority are
                // appended and keep their value.
                pair.Display->Priority = priority;
                record.Display->InsertBehaviorByPriority(pair.Display);
            }
        }
    }
    // Counts all entries, even those without a logic part: 2 in a record whose logic list holds
    // just one of two. BehaviorIndex therefore stays below this count.
    record.Logic->BehaviorCount = static_cast<int32_t>(record.Behaviors.size());
    // One display slot an entry.
    record.Logic->TypeSlotCount = static_cast<uint32_t>(record.Behaviors.size());
}

uint32_t CEntitiesPropsMgr::LoadEntityTypeFile(const Tw::CStr& path, const Tw::CStr& name) {
    // Registering may add an ID past the end of the tables, so they are grown before the file is
    // read into the slot.
    const uint32_t typeId = RegisterTypeName(*m_EntityTypes, name, 0, path.c_str());
    GrowTables(m_EntityTypes->GetNumberOfIDs());
    ReadTypeFile(typeId, path);
    return typeId;
}

// The qualification is needed: a plain LoadAnimations would find this member first and never reach
// the function of the namespace.
void CEntitiesPropsMgr::LoadAnimations(CAnimCache& cache) { ::GGlue::LoadAnimations(cache, *m_Animations); }

uint32_t CEntitiesPropsMgr::LoadEntityType(const Tw::CStr& name) {
    // The name decides the ID, and the path is then built from the name registered for that ID. An
    // ID of 0 cannot fill entry 0, as ReadTypeFile throws for it.
    const uint32_t typeId = m_EntityTypes->GetIDByName(name);
    GrowTables(m_EntityTypes->GetNumberOfIDs());
    ReadTypeFile(typeId, TypeFilePath(m_EntityTypes->GetName(typeId)));
    return typeId;
}

// ---------------------------------------------------------------------------
// Queries

bool CEntitiesPropsMgr::CheckData(const char* /*context*/) {
    m_LogicProps.CheckData(nullptr);
    return true;
}

// Tells whether a type has props of its own, which GetLogicProps cannot show, since it answers
// defaults instead of null.
bool CEntitiesPropsMgr::HasLogicProps(uint32_t typeId) const { return m_LogicProps.GetProps(typeId) != nullptr; }

const EGL::CEntityProps* CEntitiesPropsMgr::GetLogicProps(uint32_t typeId) const {
    // Completed as the loader completes every type.
    struct SDefaultEntityProps {
        EGL::CEntityProps Props;
        SDefaultEntityProps() { Props.ComputeDerivedValues(); }
    };
    // One shared object for all types without props, made on the first call. The wrapper exists so
    // that the derived values are computed during construction, before the object becomes const.
    static const SDefaultEntityProps s_Default;
    const EGL::CEntityProps* props = m_LogicProps.GetProps(typeId);
    return props != nullptr ? props : &s_Default.Props;
}

const CGlueEntityProps& CEntitiesPropsMgr::GetTypeRecord(uint32_t typeId) const {
    static const CGlueEntityProps s_Empty;
    // An ID past the end gets a shared empty record. A reference into m_Types lasts until
    // GrowTables enlarges the vector, so it should not be kept across a load.
    return typeId < m_Types.size() ? m_Types[typeId] : s_Empty;
}

// ---------------------------------------------------------------------------
// Accessors

Tw::CIDManager* GetAnimationCategoryIDManager() { return g_Published[PublishedAnimCategories]; }
// Like the other accessors here, this answers null before a manager is constructed and after the
// publishing one is destroyed.
Tw::CIDManager* GetAnimSetIDManager() { return g_Published[PublishedAnimSets]; }
Tw::CIDManager* GetEntityTypeIDManager() { return g_Published[PublishedEntityTypes]; }
Tw::CIDManager* GetAnimationIDManager() { return g_Published[PublishedAnimations]; }
Tw::CIDManager* GetModelIDManager() { return g_Published[PublishedModels]; }
Tw::CIDManager* GetDisplayEntitiesIDManager() { return g_Published[PublishedDisplayEntities]; }
Tw::CIDManager* GetTaskListIDManager() { return g_Published[PublishedTaskLists]; }
Tw::CIDManager* GetUpgradeCategoryIDManager() { return g_Published[PublishedUpgradeCategories]; }
Tw::CIDManager* GetLogicEntitiesFurtherIDManager() { return g_Published[PublishedLogicFurther]; }
Tw::CIDManager* GetStaticIDListManager() { return g_Published[PublishedStaticIDList]; }
Tw::CIDManager* GetArmorClassIDManager() { return g_Published[PublishedArmorClasses]; }
Tw::CIDManager* GetTreeModelIDManager() { return g_Published[PublishedTreeModels]; }
Tw::CIDManager* GetLogicSoundIDManager() { return g_Published[PublishedLogicSounds]; }
Tw::CIDManager* GetSoundImpactTypeIDManager() { return g_Published[PublishedSoundImpactTypes]; }
Tw::CIDManager* GetSoundProjectileTypeIDManager() { return g_Published[PublishedSoundProjectileTypes]; }

}  // namespace GGlue
