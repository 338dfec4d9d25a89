/*
 * Saves type files in two stages: the callback writes its XML into a memory stream, and only the
 * finished bytes are handed to the disk step. A callback that throws therefore leaves the disk
 * untouched. WriteTypedListCollection is a building block for such callbacks and writes in the
 * form that ReadTypedListCollection reads back.
 */
#include "GGlue/Loading/TypeFileWriter.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>

#include "TwLib/FileSystem/DiskPath.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/FileException.h"
#include "TwLib/Streams/FileStream.h"
#include "TwLib/Streams/MemoryStream.h"

namespace GGlue {

void WriteXmlToMemory(Tw::CMemoryStream& output, const std::function<void(Tw::ISerializer&)>& write) {
    std::unique_ptr<Tw::ISerializationWriter> writer(
        Tw::CreateSerializationWriter(Tw::SerializationModeXml, &output, false));
    write(*writer);
    writer->Finish();
}

void ReplaceDiskFile(const Tw::CStr& path, const Tw::CMemoryStream& bytes) {
    std::string target;
    if (path.IsEmpty() || !Tw::ToDiskPath(path.View(), target)) Tw::ThrowFileError(ENOENT, path);
    const std::string temporary = target + ".tmp";
    const Tw::CStr temporaryName(temporary.c_str());
    try {
        Tw::CFileStream file;
        file.Open(temporaryName, Tw::OpenModeCreateAlways | Tw::OpenWrite | Tw::OpenShareRead);
        file.Write(bytes.GetData(), bytes.GetSize());
        // Closed inside the try block, so that an error thrown on closing also removes the
        // temporary file and the rename is not reached.
        file.Close();
    } catch (...) {
        std::remove(temporary.c_str());
        throw;
    }
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
        // Saved first, because std::remove may overwrite errno.
        const int error = errno;
        std::remove(temporary.c_str());
        Tw::ThrowFileError(error, path);
    }
}

void SaveXmlFile(const Tw::CStr& path, const std::function<void(Tw::ISerializer&)>& write) {
    Tw::CMemoryStream bytes;
    WriteXmlToMemory(bytes, write);
    ReplaceDiskFile(path, bytes);
}

void WriteTypedListCollection(Tw::ISerializer& writer, const Tw::CIDManager& ids, const char* collection,
                              const char* item, uint32_t tableSize,
                              const std::function<void(Tw::ISerializer&, uint32_t id)>& writeParts) {
    uint32_t count = 0;
    // The count goes out ahead of the items, so this loop and the one below must skip the same
    // IDs. With tableSize 5 and ID 3 unknown, the count is 3, for IDs 1, 2 and 4; a tableSize of 0
    // or 1 gives an empty collection.
    for (uint32_t id = 1; id < tableSize; ++id) {
        if (ids.IsValidID(id)) ++count;
    }
    writer.BeginOfCollection(collection, count, 0);
    for (uint32_t id = 1; id < tableSize; ++id) {
        if (!ids.IsValidID(id)) continue;
        Tw::CStr name = ids.GetName(id);
        uint32_t value = id;
        writer.BeginOfBlock(item, 1, 1, 0);
        writer.SerializeAttributeStr(name, "id", 0);
        writer.SerializeAttributeUInt32(value, "value", 0);
        if (writeParts) writeParts(writer, id);
        writer.EndOfBlock();
    }
    writer.EndOfCollection();
}

}  // namespace GGlue
