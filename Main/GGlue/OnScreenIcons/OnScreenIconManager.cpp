/*
 * Loads on-screen icons from a base file and an optional extension file into a table indexed by
 * icon number, and looks them up by number or name. Each icon's name is registered in a borrowed
 * ID manager, and the number that comes back picks the table slot. Lookups by name go through the
 * same ID manager, so it must outlive them. A lookup that misses answers a shared default icon.
 */
#include "GGlue/OnScreenIcons/OnScreenIconManager.h"

#include <memory>

#include "GGlue/Loading/TypedListReader.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/Serializer.h"

namespace GGUI {

const char* const g_OnScreenIconsFileName = "Config\\OnScreenIcons.xml";
const char* const g_OnScreenIconsExFileName = "Config\\OnScreenIconsEx.xml";

namespace {

// Returns the pointer by reference so that creating and destroying the manager change the same
// variable.
COnScreenIconManager*& ManagerAccessor() {
    static COnScreenIconManager* s_Manager = nullptr;
    return s_Manager;
}

const COnScreenIconProps& DefaultIcon() {
    static const COnScreenIconProps s_Default;
    return s_Default;
}

// Reads the collection's icons into the table and answers their number.
// The base file sizes the table to its number of icons; an extension file
// grows it to at least the base count plus its own (it never shrinks).
uint32_t ReadIcons(Tw::ISerializer& reader, Tw::CIDManager& ids, std::vector<COnScreenIconProps>& icons,
                   const uint32_t* baseCount, const char* fileName) {
    const uint32_t count = reader.BeginOfCollection("OnScreenIcons", 0, 0);
    // Added in 64 bits so that a huge count cannot wrap past the limit check, which comes before
    // the table is resized.
    const uint64_t wanted = baseCount != nullptr ? uint64_t{*baseCount} + count : count;
    if (wanted > GGlue::kMaxTypeNumber) {
        Tw::ThrowFormattedError("Too many on-screen icons in \"%s\" (at most %u)!", fileName, GGlue::kMaxTypeNumber);
    }
    // With three base icons the table starts with entries 0 to 2; the third icon gets number 3,
    // and TableSlot then grows the table to four.
    if (baseCount == nullptr || wanted > icons.size()) icons.resize(static_cast<size_t>(wanted));
    for (uint32_t i = 0; i < count; ++i) {
        COnScreenIconProps icon;
        reader.ReadIntoObject(&icon, "Icon", 0);
        // A known name answers its existing number, so an extension's icon overwrites the earlier
        // one.
        const uint32_t id = GGlue::RegisterTypeName(ids, icon.m_IconName, 0, fileName);
        GGlue::TableSlot(icons, id) = icon;
    }
    reader.EndOfCollection();
    return count;
}

}  // namespace

const COnScreenIconProps& COnScreenIconManager::GetIcon(uint32_t id) const {
    return id < m_Icons.size() ? m_Icons[id] : DefaultIcon();
}

const COnScreenIconProps& COnScreenIconManager::GetIcon(const char* name) const {
    // 0 stands for an unknown name and must not reach the table, where entry 0 may hold a nameless
    // icon.
    const uint32_t id = m_IconIDs != nullptr ? m_IconIDs->GetIDByName(name) : 0;
    return id != 0 ? GetIcon(id) : DefaultIcon();
}

COnScreenIconManager* GetOnScreenIconManager() {
    COnScreenIconManager*& manager = ManagerAccessor();
    if (manager == nullptr) manager = new COnScreenIconManager();
    return manager;
}

void DestroyOnScreenIconManager() {
    COnScreenIconManager*& manager = ManagerAccessor();
    delete manager;
    // Cleared so that the next request creates a new, empty manager; pointers handed out earlier
    // are no longer valid.
    manager = nullptr;
}

void LoadOnScreenIcons(COnScreenIconManager* manager, Tw::CIDManager* iconIDs, const Tw::CStr& path,
                       const Tw::CStr& extensionPath, Tw::IFileSystem* fileSystem) {
    if (manager == nullptr) Tw::ThrowFormattedError("No on-screen icon manager to load \"%s\" into!", path.c_str());
    if (iconIDs == nullptr) Tw::ThrowFormattedError("No on-screen icon ID manager to load \"%s\" with!", path.c_str());
    Tw::IFileSystem& files = fileSystem != nullptr ? *fileSystem : *Tw::GetFileSystemMgr();
    manager->m_IconIDs = iconIDs;
    uint32_t baseCount = 0;
    {
        // The block frees the base file's reader before the extension file is opened.
        std::unique_ptr<Tw::ISerializationReader> reader = GGlue::OpenTypeFileReader(files, path);
        baseCount = ReadIcons(*reader, *iconIDs, manager->m_Icons, nullptr, path.c_str());
    }
    if (GGlue::TypeFileExists(files, extensionPath)) {
        std::unique_ptr<Tw::ISerializationReader> reader = GGlue::OpenTypeFileReader(files, extensionPath);
        ReadIcons(*reader, *iconIDs, manager->m_Icons, &baseCount, extensionPath.c_str());
    }
}

}  // namespace GGUI
