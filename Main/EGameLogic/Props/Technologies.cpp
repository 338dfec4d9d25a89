/*
 * Turns the technology files into IDs and per-ID properties. LoadTechnologies fills one
 * process-wide ID manager with names from the base and extension files; CTechnologyTable then
 * reads the base file again and uses those IDs as indices. The names must therefore be loaded
 * before the table is. Categories are independent of this order, because each
 * CTechnologyCategories owns its own ID manager and registers names while reading.
 */
#include "EGameLogic/Props/Technologies.h"

#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/FileSystem/PathUtils.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/SerializerFactory.h"

namespace EGL {

const char* const g_TechnologiesFileName = "Config\\Technologies.xml";
const char* const g_TechnologiesExFileName = "Config\\TechnologiesEx1.xml";
const char* const g_TechnologyCategoriesFileName = "Config\\TechnologyCategories.xml";

namespace {

// Owned by this pointer: LoadTechnologies creates the manager and DestroyTechnologyIDManager
// deletes it, so pointers from GetTechnologyIDManager do not outlive a reload.
Tw::CIDManager* g_TechnologyIDManager = nullptr;

Tw::IFileSystem& FileSystemOr(Tw::IFileSystem* fileSystem) {
    return fileSystem != nullptr ? *fileSystem : *Tw::GetFileSystemMgr();
}

std::unique_ptr<Tw::ISerializationReader> OpenReader(Tw::IFileSystem& fileSystem, const char* path) {
    return std::unique_ptr<Tw::ISerializationReader>(
        Tw::CreateSerializationReaderFromFile(fileSystem, path, false, false));
}

// First pass over a technology file: only the "id" attribute is read and the child elements are
// left alone, since the properties are read later by LoadTechnologyTable.
void RegisterTechnologies(Tw::CIDManager& manager, Tw::IFileSystem& fileSystem, const char* path) {
    std::unique_ptr<Tw::ISerializationReader> reader = OpenReader(fileSystem, path);
    const uint32_t count = reader->BeginOfCollection("Technologies", 0, 0);
    for (uint32_t i = 0; i < count; ++i) {
        Tw::CStr name;
        reader->BeginOfBlock("Technology", 1, 1, 0);
        reader->SerializeAttributeStr(name, "id", 0);
        reader->EndOfBlock();
        // IDs follow the order of registration, so the order of elements in the file decides the
        // numbers.
        manager.RegisterID(name);
    }
    reader->EndOfCollection();
}

Tw::CMemberTable& TechnologyEntryTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using Tw::SerializationFlagOptional;
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(STechnologyEntry, TecCategoryType),
                                   kTechnologyCategoryIDManagerKey, "TecCategoryType", SerializationFlagOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(STechnologyEntry, UseForStatisticsFlag),
                               "UseForStatisticsFlag", SerializationFlagOptional);
        Tw::InitMemberDescMemberObject<CGoodAmounts>(b.Next(), TW_MEMBER_OFFSET(STechnologyEntry, ResearchCost),
                                                     "ResearchCost", SerializationFlagOptional);
    });
    return table;
}

}  // namespace

void LoadTechnologies(Tw::IFileSystem* fileSystem) {
    Tw::IFileSystem& files = FileSystemOr(fileSystem);
    // The old manager goes before the new one is constructed, because both would use the same key.
    DestroyTechnologyIDManager();
    g_TechnologyIDManager = new Tw::CIDManager(kTechnologyIDManagerKey, nullptr);
    RegisterTechnologies(*g_TechnologyIDManager, files, g_TechnologiesFileName);
    // The extension file comes second, so its new names are numbered after those of the base file
    // and leave the base IDs unchanged. It may be absent; the base file is opened without such a
    // check.
    if (Tw::Exists(files, g_TechnologiesExFileName, Tw::ExistsNoDirectories)) {
        RegisterTechnologies(*g_TechnologyIDManager, files, g_TechnologiesExFileName);
    }
}

Tw::CIDManager* GetTechnologyIDManager() { return g_TechnologyIDManager; }

void DestroyTechnologyIDManager() {
    delete g_TechnologyIDManager;
    g_TechnologyIDManager = nullptr;
}

void STechnologyEntry::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    TechnologyEntryTable().Serialize(serializer, this);
}

void CTechnologyTable::LoadTechnologyTable(Tw::IFileSystem* fileSystem) {
    Tw::CIDManager* technologies = GetTechnologyIDManager();
    // Clearing before resizing resets every entry to its defaults; otherwise optional members
    // missing from the file would keep the values of an earlier load.
    m_Entries.clear();
    // Entry 0 exists even when no technology was registered, so the invalid ID has a default entry
    // too.
    m_Entries.resize(1);
    if (technologies != nullptr && technologies->GetNumberOfIDs() > 1) {
        // The number of IDs counts the invalid ID 0: with three technologies it is 4, and the
        // valid indices are 1 to 3.
        m_Entries.resize(technologies->GetNumberOfIDs());
    }
    std::unique_ptr<Tw::ISerializationReader> reader = OpenReader(FileSystemOr(fileSystem), g_TechnologiesFileName);
    const uint32_t count = reader->BeginOfCollection("Technologies", 0, 0);
    for (uint32_t i = 0; i < count; ++i) {
        Tw::CStr name;
        const uint32_t version = reader->BeginOfBlock("Technology", 1, 1, 0);
        reader->SerializeAttributeStr(name, "id", 0);
        // The name is looked up, not registered, so this pass cannot add IDs that the table has no
        // room for.
        const uint32_t id = technologies != nullptr ? technologies->GetIDByName(name) : 0;
        // An unknown name gives ID 0 and its element is skipped, which keeps entry 0 at its
        // defaults.
        if (id != 0 && id < m_Entries.size()) {
            STechnologyEntry& entry = m_Entries[id];
            entry.Defined = true;
            // The members are children of the technology's own element.
            const uint32_t baseVersion = reader->BeginOfBlock(nullptr, 1, version, Tw::SerializationFlagBaseClass);
            // The entry reads through the nested base-class block, with the version which that
            // block returned.
            entry.Serialize(reader.get(), baseVersion);
            reader->EndOfBlock();
        }
        reader->EndOfBlock();
    }
    reader->EndOfCollection();
}

const STechnologyEntry& CTechnologyTable::GetEntry(uint32_t technology) const {
    // The returned reference points into the vector, so it must not be kept across another
    // LoadTechnologyTable.
    static const STechnologyEntry s_Default;
    return technology < m_Entries.size() ? m_Entries[technology] : s_Default;
}

CTechnologyCategories::CTechnologyCategories()
    : m_IDManager(std::make_unique<Tw::CIDManager>(kTechnologyCategoryIDManagerKey, nullptr)) {}

// Defined here because the header only forward-declares Tw::CIDManager, and the unique_ptr needs
// the complete type to delete it.
CTechnologyCategories::~CTechnologyCategories() = default;

void CTechnologyCategories::LoadTechnologyCategories(Tw::IFileSystem* fileSystem) {
    std::unique_ptr<Tw::ISerializationReader> reader =
        OpenReader(FileSystemOr(fileSystem), g_TechnologyCategoriesFileName);
    reader->BeginOfBlock("root", 1, 1, 0);
    const uint32_t count =
        reader->BeginOfCollection("TechnologyCategoryCollection", 0, Tw::SerializationFlagOptional);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t categoryType = 0;
        uint32_t firstTechnology = 0;
        reader->BeginOfBlock("TechnologyCategory", 1, 1, 0);
        // Reading the category name serves to register it in m_IDManager; the number itself is not
        // stored in the record.
        reader->SerializeIDOrRegister(categoryType, m_IDManager.get(), "TechnologyCategoryType",
                                      Tw::SerializationFlagOptional);
        reader->SerializeIDOrRegister(firstTechnology, m_IDManager.get(), "FirstTechnologyType",
                                      Tw::SerializationFlagOptional);
        reader->EndOfBlock();
        auto category = std::make_unique<SCategory>();
        category->FirstTechnologyType = firstTechnology;
        // Records are allocated singly, so a pointer to one stays valid when the vector grows.
        m_Categories.push_back(std::move(category));
    }
    reader->EndOfCollection();
    reader->EndOfBlock();
}

}  // namespace EGL
