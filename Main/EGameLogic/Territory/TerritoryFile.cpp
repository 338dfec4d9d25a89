/*
 * Writes the territory manager as one named, versioned block and reads it back. The writer opens
 * the block, lets the manager serialize itself at its current version, closes the block and
 * finishes the output. The two public readers differ only in how they build a serialization
 * reader, from a stream or from a file in a map folder; both then hand it to one routine that
 * checks the block's version before the manager loads.
 */
#include "EGameLogic/Territory/TerritoryFile.h"

#include <memory>

#include "EGameLogic/Territory/TerritoryManager.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace EGL {

const char* const kTerritoryFileName = "Territory.bin.gz";
const char* const kTerritoryBlockName = "Territories";

namespace {

void ReadTerritoryBlock(CTerritoryManager& manager, Tw::ISerializationReader& reader) {
    const uint32_t version =
        reader.BeginOfBlock(kTerritoryBlockName, 1, CTerritoryManager::kSerializationVersion, 0);
    // Version 0 means the block is absent. Throwing here, before Serialize runs, leaves the
    // manager untouched.
    if (version == 0) Tw::ThrowFormattedError("Territories: the file holds no block \"%s\"", kTerritoryBlockName);
    manager.Serialize(&reader, version);
    reader.EndOfBlock();
}

}  // namespace

void WriteTerritoryFile(CTerritoryManager& manager, Tw::IStream& target) {
    std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateGzipSerializationWriter(false, &target, false));
    writer->BeginOfBlock(kTerritoryBlockName, 1, CTerritoryManager::kSerializationVersion, 0);
    manager.Serialize(writer.get(), CTerritoryManager::kSerializationVersion);
    writer->EndOfBlock();
    writer->Finish();
}

void ReadTerritoryFile(CTerritoryManager& manager, Tw::IStream& source) {
    std::unique_ptr<Tw::ISerializationReader> reader;
    if (auto* memory = dynamic_cast<Tw::CMemoryStream*>(&source)) {
        reader.reset(Tw::CreateSerializationReader(memory, false, false));
    } else {
        reader.reset(Tw::CreateSerializationReaderFromStream(source, false));
    }
    ReadTerritoryBlock(manager, *reader);
}

void ReadTerritoryFile(CTerritoryManager& manager, Tw::IFileSystem& fileSystem, const Tw::CStr& mapFolder) {
    Tw::CStr path(mapFolder);
    path += "\\";
    path += kTerritoryFileName;
    std::unique_ptr<Tw::ISerializationReader> reader(
        Tw::CreateSerializationReaderFromFile(fileSystem, path, false, false));
    ReadTerritoryBlock(manager, *reader);
}

}  // namespace EGL
