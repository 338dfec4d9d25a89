/*
 * Reads and writes the terrain grids and the water flow as named binary blocks, with optional gzip
 * compression. A terrain file holds the hi-res block and then the low-res block, and the reader
 * asks for them in that order, checking sizes along the way. The water flow is a single block,
 * loaded from a map folder or saved for a script below the folder given to SetScriptMapFolder,
 * which must be set first. The script save logs its refusals and write errors and returns false,
 * while the stream functions let exceptions through.
 */
#include "EGameLogic/Landscape/TerrainDataFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "EGameLogic/Landscape/Landscape.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/FileSystem/DiskPath.h"
#include "TwLib/FileSystem/FileSystem.h"
#include "TwLib/Log/LogWriter.h"
#include "TwLib/Serialization/GzipSerializationWriters.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace EGL {
namespace {

// A static inside a function is constructed on first use, so it does not depend on the order in
// which other files' globals are set up.
Tw::CStr& ScriptMapFolderSlot() {
    static Tw::CStr folder;
    return folder;
}

// A reader over the whole stream; a memory stream is read in place.
std::unique_ptr<Tw::ISerializationReader> TerrainFileReader(Tw::IStream& source) {
    if (auto* memory = dynamic_cast<Tw::CMemoryStream*>(&source)) {
        return std::unique_ptr<Tw::ISerializationReader>(Tw::CreateSerializationReader(memory, false, false));
    }
    return std::unique_ptr<Tw::ISerializationReader>(Tw::CreateSerializationReaderFromStream(source, false));
}

void ReadWaterFlowBlock(Tw::ISerializationReader& reader, CTerrainWaterFlow& flow) {
    reader.BeginOfBlock(kWaterFlowBlockName, 1, 1, 0);
    flow.Serialize(&reader);
    reader.EndOfBlock();
}

// True when the folder, with every link in its path followed, is the map
// folder or lies below it: a link inside the map folder must not lead a
// script's write elsewhere.
bool IsFolderInsideMapFolder(const std::string& folder, const std::string& mapFolder) {
    std::error_code error;
    // Canonical resolves links and needs an existing path; a path it cannot resolve counts as
    // outside.
    const std::filesystem::path real = std::filesystem::canonical(folder, error);
    if (error) return false;
    const std::filesystem::path realRoot = std::filesystem::canonical(mapFolder, error);
    if (error) return false;
    auto inRoot = realRoot.begin();
    auto inFolder = real.begin();
    // Compares whole path components, not text: /maps/a2 begins with the text /maps/a but is not
    // inside it. Running out of root components first, or at the same time, means inside.
    for (; inRoot != realRoot.end(); ++inRoot, ++inFolder) {
        if (inFolder == real.end() || *inFolder != *inRoot) return false;
    }
    return true;
}

// Writes the bytes into a new file of that name; an existing file or link
// of the name is removed first and never followed.
void WriteNewFile(const std::string& path, const Tw::CMemoryStream& bytes) {
    ::unlink(path.c_str());
    // O_EXCL makes the open fail if something has taken the name again since the unlink, so the
    // bytes go only into a file created here.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) Tw::ThrowFormattedError("cannot write %s", path.c_str());
    const char* data = reinterpret_cast<const char*>(bytes.GetData());
    size_t left = bytes.GetSize();
    bool ok = true;
    while (ok && left > 0) {
        // A write may take only part of the data: if 4096 of 10000 bytes go out, the pointer moves
        // on and the loop continues with 5904.
        const ssize_t written = ::write(fd, data, left);
        ok = written > 0;
        if (ok) {
            data += written;
            left -= static_cast<size_t>(written);
        }
    }
    // Close stands first in the condition so that the descriptor is released even after a failed
    // write; an error on closing also counts as a failed write.
    ok = ::close(fd) == 0 && ok;
    if (!ok) Tw::ThrowFormattedError("cannot write %s", path.c_str());
}

}  // namespace

void WriteTerrainDataFile(Tw::IStream& target, CTerrainHiRes& hiRes, CTerrainLowRes& lowRes, bool gzip) {
    // The plain form goes into a buffer of the size it will have (grids of
    // megabytes would otherwise be copied as the buffer grows), then is
    // compressed into the target as a whole.
    Tw::CMemoryStream buffer;
    // Without gzip the writer works directly on the target and the buffer stays unused.
    Tw::IStream& plain = gzip ? static_cast<Tw::IStream&>(buffer) : target;
    if (gzip) {
        // Computed in 64 bits so that large grids cannot wrap before the comparison with the
        // 32-bit limit. 1000 hi-res and 100 low-res nodes give 3000 + 400 + 256 = 3656 bytes.
        // Above the limit nothing is reserved in advance.
        const uint64_t bytes = uint64_t{hiRes.GetNodes().size()} * 3 + uint64_t{lowRes.GetNodes().size()} * 4 + 256;
        if (bytes < 0xFFFFFFFFu) buffer.SetCapacity(static_cast<uint32_t>(bytes));
    }
    {
        // The inner scope finishes and destroys the writer before the buffer is compressed, so
        // that no output is still pending in it.
        std::unique_ptr<Tw::ISerializationWriter> writer(
            Tw::CreateSerializationWriter(Tw::SerializationModeBinary, &plain, false));
        writer->BeginOfBlock("TerrainHiRes", 1, 1, 0);
        hiRes.Serialize(writer.get(), 1);
        writer->EndOfBlock();
        writer->BeginOfBlock("TerrainLowRes", 1, 1, 0);
        lowRes.Serialize(writer.get(), 1);
        writer->EndOfBlock();
        writer->Finish();
    }
    if (gzip) Tw::WriteGzipCompressed(target, buffer);
}

STerrainData ReadTerrainDataFile(Tw::IStream& source) {
    // The result owns both grids from the start, so an exception further down frees them.
    STerrainData data{std::make_unique<CTerrainHiRes>(), std::make_unique<CTerrainLowRes>()};
    std::unique_ptr<Tw::ISerializationReader> reader = TerrainFileReader(source);
    uint32_t version = reader->BeginOfBlock("TerrainHiRes", 1, 1, 0);
    // The version that BeginOfBlock returned is passed on, so the grid is read by the version of
    // its block.
    data.HiRes->Serialize(reader.get(), version);
    reader->EndOfBlock();
    // The map limits before the low-res grid allocates anything.
    if (data.HiRes->GetSizeX() < 1 || data.HiRes->GetSizeX() > CLandscape::kMaxMapSize ||
        data.HiRes->GetSizeY() != data.HiRes->GetSizeX()) {
        Tw::ThrowFormattedError("Terrain: unsupported map size %d x %d", data.HiRes->GetSizeX(),
                                data.HiRes->GetSizeY());
    }
    version = reader->BeginOfBlock("TerrainLowRes", 1, 1, 0);
    data.LowRes->Serialize(reader.get(), version);
    reader->EndOfBlock();
    // Only now are both grids present, so their sizes can be checked against each other.
    CLandscape::CheckTerrainSizes(*data.HiRes, *data.LowRes);
    return data;
}

void WriteWaterFlowFile(Tw::IStream& target, CTerrainWaterFlow& flow, const char* blockName, bool gzip) {
    // Unlike the terrain writer, this one keeps no buffer of its own: the gzip writer is created
    // on the target itself.
    std::unique_ptr<Tw::ISerializationWriter> writer(
        gzip ? Tw::CreateGzipSerializationWriter(true, &target, false)
             : Tw::CreateSerializationWriter(Tw::SerializationModeBinary, &target, false));
    writer->BeginOfBlock(blockName, 1, 1, 0);
    flow.Serialize(writer.get());
    writer->EndOfBlock();
    writer->Finish();
}

void ReadWaterFlowFile(Tw::IStream& source, CTerrainWaterFlow& flow) {
    std::unique_ptr<Tw::ISerializationReader> reader = TerrainFileReader(source);
    ReadWaterFlowBlock(*reader, flow);
}

bool LoadMapWaterFlow(Tw::IFileSystem& fileSystem, const Tw::CStr& mapFolder, CTerrainWaterFlow& flow) {
    Tw::CStr path = mapFolder;
    // An empty folder leaves the bare file name, without a leading separator.
    if (!path.IsEmpty()) path += "\\";
    path += kWaterFlowFileName;
    std::unique_ptr<Tw::ISerializationReader> reader(
        Tw::CreateSerializationReaderFromFile(fileSystem, path, true, false));
    // No reader means no water flow for this map: false, with the flow untouched. Errors while
    // reading the block are not caught here.
    if (!reader) return false;
    ReadWaterFlowBlock(*reader, flow);
    return true;
}

// Stays in force until the next call; an empty folder makes SaveWaterFlowToMapFolder refuse to
// write.
void SetScriptMapFolder(const Tw::CStr& diskFolder) { ScriptMapFolderSlot() = diskFolder; }

const Tw::CStr& GetScriptMapFolder() { return ScriptMapFolderSlot(); }

bool SaveWaterFlowToMapFolder(CTerrainWaterFlow& flow, const char* relativeFolder) {
    const Tw::CStr& root = GetScriptMapFolder();
    const std::string relative = relativeFolder != nullptr ? relativeFolder : "";
    if (root.IsEmpty()) {
        Tw::LogPrintf("SaveWaterFlow: no map folder to write into\n");
        return false;
    }
    // Judges the path as text, before the disk is touched; links are followed further down, once
    // the folder is known to exist.
    if (!Tw::IsContainedRelativePath(relative)) {
        Tw::LogPrintf("SaveWaterFlow: refused the folder \"%s\" (it must lie inside the map folder)\n",
                      relative.c_str());
        return false;
    }
    std::string folder;
    std::string mapFolder;
    if (!Tw::ToDiskPath(std::string(root.c_str()) + "/" + relative, folder) || !std::filesystem::is_directory(folder)) {
        Tw::LogPrintf("SaveWaterFlow: the folder \"%s\" does not exist\n", relative.c_str());
        return false;
    }
    // Has to follow the existence check: a missing folder cannot be resolved and would be reported
    // as leading out of the map folder.
    if (!Tw::ToDiskPath(std::string(root.c_str()), mapFolder) || !IsFolderInsideMapFolder(folder, mapFolder)) {
        Tw::LogPrintf("SaveWaterFlow: refused the folder \"%s\" (it leads out of the map folder)\n",
                      relative.c_str());
        return false;
    }
    const std::string target = folder + "/" + kWaterFlowFileName;
    // The temporary file lies in the same folder, so the rename stays within one directory and
    // replaces the target in one step; a failure before that leaves the old file as it was.
    const std::string temporary = target + ".part";
    try {
        // The flow is serialized into memory first, so an error in that step occurs before a file
        // is created.
        Tw::CMemoryStream buffer;
        WriteWaterFlowFile(buffer, flow, kScriptWaterFlowBlockName, true);
        WriteNewFile(temporary, buffer);
        std::error_code error;
        std::filesystem::rename(temporary, target, error);
        if (error) Tw::ThrowFormattedError("cannot replace %s", target.c_str());
    } catch (const Tw::CException& e) {
        std::error_code ignored;
        // The temporary file may not exist yet, so an error here is ignored and the original
        // message is the one logged.
        std::filesystem::remove(temporary, ignored);
        Tw::LogPrintf("SaveWaterFlow: %s\n", e.GetMessage().c_str());
        return false;
    }
    return true;
}

}  // namespace EGL
