/*
 * Fills an ID manager from a list of names: the path is opened as a reader, ReadIDList walks its
 * items, and RegisterTypeName checks and registers each name with its number.
 */
#include "GGlue/Loading/IDListFile.h"

#include <memory>

#include "GGlue/Loading/TypedListReader.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/Serializer.h"

namespace GGlue {

void ReadIDList(Tw::CIDManager& manager, Tw::ISerializer& reader, const char* collection, const char* itemName,
                const char* fileName) {
    const uint32_t count = reader.BeginOfCollection(collection, 0, 0);
    for (uint32_t i = 0; i < count; ++i) {
        // Starts at 0 for each item, so one without the attribute asks for no particular number
        // instead of inheriting its predecessor's.
        uint32_t requested = 0;
        Tw::CStr name;
        reader.BeginOfBlock(itemName, 1, 1, 0);
        reader.SerializeAttributeUInt32(requested, "Value", Tw::SerializationFlagOptional);
        reader.SerializeText(name);
        reader.EndOfBlock();
        // An empty name is skipped here. A number out of range throws, and the names before it
        // stay registered.
        RegisterTypeName(manager, name, requested, fileName);
    }
    reader.EndOfCollection();
}

void LoadIDListFile(Tw::CIDManager* manager, Tw::IFileSystem& fileSystem, const Tw::CStr& path, const char* itemName) {
    if (manager == nullptr || path.IsEmpty()) return;
    std::unique_ptr<Tw::ISerializationReader> reader = OpenTypeFileReader(fileSystem, path);
    ReadIDList(*manager, *reader, "root", itemName, path.c_str());
}

bool LoadIDListFileIfExists(Tw::CIDManager* manager, Tw::IFileSystem& fileSystem, const Tw::CStr& path,
                            const char* itemName) {
    if (!TypeFileExists(fileSystem, path)) return false;
    LoadIDListFile(manager, fileSystem, path, itemName);
    return true;
}

}  // namespace GGlue
