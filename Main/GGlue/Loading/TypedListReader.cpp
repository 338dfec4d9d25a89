/*
 * Reads typed lists, in which each item carries a name, an optional number and parts that the
 * caller reads through callbacks. ReadTypedListFile opens the file and enters the optional top
 * block, ReadTypedListCollection loops over the items, and RegisterTypeName turns each name into
 * the ID under which the caller stores its parts. ID 0 stands for an item without a name. Errors
 * are thrown, and items handled before one stay registered and stored.
 */
#include "GGlue/Loading/TypedListReader.h"

#include "TwLib/FileSystem/FileSystem.h"
#include "TwLib/FileSystem/PathUtils.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/SerializerFactory.h"

namespace GGlue {

bool TypeFileExists(Tw::IFileSystem& fileSystem, const Tw::CStr& path) {
    if (path.IsEmpty()) return false;
    return Tw::Exists(fileSystem, path, Tw::ExistsNoDirectories);
}

std::unique_ptr<Tw::ISerializationReader> OpenTypeFileReader(Tw::IFileSystem& fileSystem, const Tw::CStr& path,
                                                             uint64_t maxSize) {
    return std::unique_ptr<Tw::ISerializationReader>(
        Tw::CreateSerializationReaderFromFile(fileSystem, path, false, false, maxSize));
}

void CheckTypeNumber(uint32_t id, const char* what) {
    // The limit itself is accepted, and so is 0.
    if (id > kMaxTypeNumber) {
        Tw::ThrowFormattedError("Type number %u is out of range for the %s (at most %u)!", id,
                                what != nullptr ? what : "table", kMaxTypeNumber);
    }
}

uint32_t RegisterTypeName(Tw::CIDManager& ids, const Tw::CStr& name, uint32_t requested, const char* fileName) {
    if (name.IsEmpty()) return 0;
    const char* file = fileName != nullptr ? fileName : "";
    if (requested > kMaxTypeNumber) {
        Tw::ThrowFormattedError("Requested number %u for \"%s\" in \"%s\" is out of range (at most %u)!", requested,
                                name.c_str(), file, kMaxTypeNumber);
    }
    const uint32_t id = ids.RegisterID(name, requested);
    // Checked again after registering, because the manager picks the number when none was
    // requested. By now the name is registered, even if this throws.
    if (id > kMaxTypeNumber) {
        Tw::ThrowFormattedError("Number %u of \"%s\" in \"%s\" is out of range (at most %u)!", id, name.c_str(),
                                file, kMaxTypeNumber);
    }
    return id;
}

void ReadTypedListCollection(Tw::ISerializer& reader, Tw::CIDManager& ids, const char* collection, const char* item,
                             const STypedListCallbacks& callbacks, const char* fileName) {
    const uint32_t count = reader.BeginOfCollection(collection, 0, 0);
    for (uint32_t i = 0; i < count; ++i) {
        Tw::CStr name;
        uint32_t requested = 0;
        reader.BeginOfBlock(item, 1, 1, 0);
        reader.SerializeAttributeStr(name, "id", 0);
        reader.SerializeAttributeUInt32(requested, "value", Tw::SerializationFlagOptional);
        // The parts are read before the item has an ID, so readParts has to park them until store
        // or discard is called for the same item. TSingleTableMgr, for one, parks them in a local
        // pointer that its store callback moves into the table.
        if (callbacks.readParts) callbacks.readParts(reader);
        reader.EndOfBlock();
        const uint32_t id = RegisterTypeName(ids, name, requested, fileName);
        if (id != 0) {
            if (callbacks.store) callbacks.store(id);
        } else if (callbacks.discard) {
            // Lets the caller drop the parked parts of a nameless item, which gets no ID.
            callbacks.discard();
        }
    }
    reader.EndOfCollection();
}

void ReadTypedListFile(Tw::IFileSystem& fileSystem, const Tw::CStr& path, Tw::CIDManager& ids,
                       const STypedListLayout& layout, const STypedListCallbacks& callbacks) {
    std::unique_ptr<Tw::ISerializationReader> reader = OpenTypeFileReader(fileSystem, path);
    if (layout.topBlock != nullptr) {
        reader->BeginOfBlock(layout.topBlock, 1, 1, 0);
        // Called only when the layout has a top block, and before the collection is read.
        if (callbacks.managerMembers) callbacks.managerMembers(*reader);
    }
    ReadTypedListCollection(*reader, ids, layout.collection, layout.item, callbacks, path.c_str());
    if (layout.topBlock != nullptr) reader->EndOfBlock();
}

bool ReadTypedListFileIfExists(Tw::IFileSystem& fileSystem, const Tw::CStr& path, Tw::CIDManager& ids,
                               const STypedListLayout& layout, const STypedListCallbacks& callbacks) {
    // False means only that there is no such file; errors in an existing one are still thrown.
    if (!TypeFileExists(fileSystem, path)) return false;
    ReadTypedListFile(fileSystem, path, ids, layout, callbacks);
    return true;
}

}  // namespace GGlue
