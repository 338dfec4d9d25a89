/*
 * Saves the names of the live registered managers under their keys, and loads such a file back as
 * tables that translate the stored numbers to current ones. LoadAllIDManagers only looks names up,
 * so the managers must be registered and filled before it runs; a name added later still
 * translates to 0 until the next load. The two loaders for a single manager do register what they
 * read, by way of CIDManager::Serialize.
 */
#include "TwLib/IDManager/IDManagerFiles.h"

#include <memory>

#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/Stream.h"

namespace Tw {

void SaveAllIDManagers(IStream& stream, bool binary) {
    std::unique_ptr<ISerializationWriter> writer(
        CreateSerializationWriter(binary ? SerializationModeBinary : SerializationModeXml, &stream, false));
    const uint32_t tableCount = GetIDManagerTableCount();
    // The collection states its size before its items, so the live managers are counted first,
    // with the same null test as the writing loop.
    uint32_t live = 0;
    for (uint32_t i = 1; i < tableCount; ++i) {
        if (GetIDManagerByIndex(i) != nullptr) ++live;
    }
    writer->BeginOfBlock("IDManagers", 1, 1, 0);
    writer->BeginOfCollection("AllIDManagers", live, 0);
    for (uint32_t i = 1; i < tableCount; ++i) {
        CIDManager* manager = GetIDManagerByIndex(i);
        if (manager == nullptr) continue;
        uint32_t key = GetIDManagerKeyByIndex(i);
        writer->BeginOfBlock("Manager", 1, 1, 0);
        writer->SerializeUInt32(key, "ManagerID", 0);
        manager->Serialize(writer.get(), "IDs", "ID");
        writer->EndOfBlock();
    }
    writer->EndOfCollection();
    writer->EndOfBlock();
    writer->Finish();
}

void LoadAllIDManagers(IStream& stream) {
    const uint32_t tableCount = GetIDManagerTableCount();
    // Clearing every table up front means a manager absent from the file translates all stored
    // numbers to 0 instead of keeping results of an earlier load.
    for (uint32_t i = 1; i < tableCount; ++i) {
        if (CIDManager* manager = GetIDManagerByIndex(i)) manager->GetRemapTable().clear();
    }
    std::unique_ptr<ISerializationReader> reader(CreateSerializationReaderFromStream(stream, false));
    reader->BeginOfBlock("IDManagers", 1, 1, 0);
    const uint32_t managerCount = reader->BeginOfCollection("AllIDManagers", 0, 0);
    for (uint32_t m = 0; m < managerCount; ++m) {
        uint32_t key = 0;
        reader->BeginOfBlock("Manager", 1, 1, 0);
        reader->SerializeUInt32(key, "ManagerID", 0);
        const uint32_t index = key != 0 ? FindIDManagerIndex(key) : 0;
        CIDManager* manager = index != 0 ? GetIDManagerByIndex(index) : nullptr;
        std::vector<uint32_t>* remap = nullptr;
        if (manager != nullptr) {
            remap = &manager->GetRemapTable();
            remap->assign(manager->GetNumberOfIDs(), 0);
        }
        // The names of an unknown or destroyed manager are still read, so that the reader moves
        // past them to the next block.
        const uint32_t idCount = reader->BeginOfCollection("IDs", 0, 0);
        for (uint32_t i = 0; i < idCount; ++i) {
            uint32_t stored = 0;
            CStr name;
            reader->BeginOfBlock("ID", 1, 1, 0);
            reader->SerializeAttributeUInt32(stored, "Value", SerializationFlagOptional);
            reader->SerializeText(name);
            reader->EndOfBlock();
            // Skipping is possible only here, after EndOfBlock has closed the item.
            if (remap == nullptr || stored == 0) continue;
            // A stored number sizes the table: refuse one no manager can hold.
            if (stored > kMaxIDNumber) {
                ThrowFormattedError("Invalid ID number %u for \"%s\" in the saved ID managers!", stored, name.c_str());
            }
            // Stored number 12 in a table of 10 cells grows it to 13; the cells between stay 0,
            // meaning unknown.
            if (stored >= remap->size()) remap->resize(size_t{stored} + 1, 0);
            (*remap)[stored] = manager->GetIDByName(name);
        }
        reader->EndOfCollection();
        reader->EndOfBlock();
    }
    reader->EndOfCollection();
    reader->EndOfBlock();
}

void LoadIDManagerStream(CIDManager* manager, IStream& stream, const char* itemName) {
    if (manager == nullptr) return;
    std::unique_ptr<ISerializationReader> reader(CreateSerializationReaderFromStream(stream, false));
    manager->Serialize(reader.get(), "root", itemName);
}

void LoadIDManagerFile(CIDManager* manager, IFileSystem& fileSystem, const CStr& path, const char* itemName) {
    if (manager == nullptr || path.IsEmpty()) return;
    std::unique_ptr<ISerializationReader> reader(CreateSerializationReaderFromFile(fileSystem, path, false, false));
    manager->Serialize(reader.get(), "root", itemName);
}

}  // namespace Tw
