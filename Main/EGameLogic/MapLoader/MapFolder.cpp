/*
 * Loads a map folder into the game logic and writes one back to disk. Reading opens the info file
 * first, because its content goes along with the folder path when the logic loads the rest.
 * Writing checks for a terrain and a usable disk path, serialises each part into memory and from
 * there into a file of a fresh folder beside the target, and swaps that folder in after the last
 * file. An exception while the files are written or swapped removes the fresh folder and is passed
 * on.
 */
#include "EGameLogic/MapLoader/MapFolder.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <system_error>

#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/GameLogicLandscape.h"
#include "EGameLogic/Landscape/ClutterRegions.h"
#include "EGameLogic/Landscape/TerrainDataFile.h"
#include "EGameLogic/MapLoader/Loader.h"
#include "EGameLogic/MapInfo/MapInfo.h"
#include "EGameLogic/Quests/QuestLoader.h"
#include "EGameLogic/Territory/TerritoryFile.h"
#include "EGameLogic/Territory/TerritoryManager.h"
#include "TwLib/FileSystem/ReplaceFolder.h"
#include "TwLib/DataFolders/Mount.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/FileSystem/DiskPath.h"
#include "TwLib/Streams/MemoryStream.h"
#include "TwLib/Streams/OpenFlags.h"
#include "TwLib/Streams/Stream.h"

namespace EGL {
namespace {

namespace fs = std::filesystem;

// The files of the new folder, named as the caller asked.
class CMapFolderFiles {
public:
    CMapFolderFiles(fs::path folder, bool lowerCase) : m_Folder(std::move(folder)), m_LowerCase(lowerCase) {}

    void Write(const char* name, const Tw::CMemoryStream& bytes) const {
        std::string fileName(name);
        if (m_LowerCase) {
            // Just the ASCII capitals change, whatever the locale: "MapScript.lua" becomes
            // "mapscript.lua".
            for (char& c : fileName) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        }
        const fs::path path = m_Folder / fileName;
        FILE* file = fopen(path.c_str(), "wb");
        bool written = file != nullptr;
        if (file != nullptr) {
            // An empty stream counts as written without a call to fwrite and leaves an empty file.
            written = bytes.GetSize() == 0 || fwrite(bytes.GetData(), 1, bytes.GetSize(), file) == bytes.GetSize();
            // fclose stands first in the condition so that the file is closed even after a short
            // write. It also flushes the buffer, so a full disk may show only here.
            written = fclose(file) == 0 && written;
        }
        if (!written) Tw::ThrowFormattedError("The map file %s cannot be written", path.c_str());
    }
    // The callback fills a memory stream before the file is opened, so a callback that throws
    // leaves no half-written file.
    void Write(const char* name, const std::function<void(Tw::CMemoryStream&)>& write) const {
        Tw::CMemoryStream bytes;
        write(bytes);
        Write(name, bytes);
    }

private:
    fs::path m_Folder;
    bool m_LowerCase;
};

// "Clutter.bin.gz".
void WriteClutter(const CMapFolderFiles& files, CClutterRegionArray& regions) {
    std::string name(kClutterFileName);
    name += ".gz";
    files.Write(name.c_str(), [&regions](Tw::CMemoryStream& s) { regions.WriteToStream(s, true); });
}

// The error code overload keeps a failed removal from throwing, so a catch block can still rethrow
// the exception it caught. A folder that does not exist is no error.
void RemoveMapFolderQuietly(const fs::path& folder) {
    std::error_code error;
    fs::remove_all(folder, error);
}

}  // namespace

bool ReadMapFolder(CGameLogic& logic, const Tw::CStr& path, CMapInfo& info) {
    Tw::IFileSystem* files = Tw::GetLogicMapFileSystem();
    // The general file system is asked only when no file system is set for the logic's map.
    if (files == nullptr) files = Tw::GetFileSystemMgr();
    Tw::CStr infoPath(path);
    infoPath += "\\";
    infoPath += kMapInfoFileName;
    std::unique_ptr<Tw::IStream> stream = files->OpenFile(infoPath, Tw::kOpenFlagsReadExisting);
    if (stream == nullptr) Tw::ThrowFormattedError("File not found: %s", infoPath.c_str());
    info.Load(*stream);
    return logic.LoadMap(path, info);
}

void WriteMapFolder(CGameLogic& logic, const Tw::CStr& diskFolder, const CMapInfo& info,
                    const SMapFolderScripts& scripts) {
    CGameLogicLandscape* map = logic.GetMapLandscape();
    // Checked before the disk is touched; the high resolution terrain is dereferenced further
    // down.
    if (map == nullptr || map->Get().GetTerrainHiRes() == nullptr) {
        Tw::ThrowFormattedError("The game logic holds no map to write to %s", diskFolder.c_str());
    }
    std::string disk;
    if (!Tw::ToDiskPath(diskFolder.View(), disk) || disk.empty()) {
        Tw::ThrowFormattedError("The map folder %s is no disk path", diskFolder.c_str());
    }
    const fs::path target = fs::path(disk).lexically_normal();
    // A normalised path that ends in a separator has no file name, so the name is taken one level
    // up: "maps/one/" and "maps/one" both give the parent "maps" and the name "one".
    const fs::path parent = target.has_filename() ? target.parent_path() : target.parent_path().parent_path();
    const fs::path name = target.has_filename() ? target.filename() : target.parent_path().filename();
    const std::string final = (parent / name).string();

    // The files go into a new folder beside the target, which then takes
    // its place as the editor's map saves do.
    std::error_code error;
    // create_directories also returns false when the folder is already there, so false alone is no
    // failure and is_directory decides.
    if (!fs::create_directories(parent, error) && !fs::is_directory(parent)) {
        Tw::ThrowFormattedError("The map folder %s cannot be made", final.c_str());
    }
    Tw::RecoverFolderLeftBeside(final);
    Tw::RemoveFoldersLeftBeside(final);
    const fs::path fresh = Tw::MakeFolderBeside(final, "saving");
    const CMapFolderFiles files(fresh, scripts.LowerCaseNames);
    try {
        files.Write(kMapInfoFileName, [&info](Tw::CMemoryStream& s) { const_cast<CMapInfo&>(info).Save(s); });
        files.Write(kMapDataFileName, [&](Tw::CMemoryStream& s) {
            // The loader takes its version from the same info object that was just saved, so both
            // files come from one version number.
            CLoader loader(info.Version);
            loader.SetMapProps(logic.GetMapProps());
            WriteMapData(loader, s);
        });
        // Here and below, a part the logic does not hold gets no file in the new folder.
        if (CTerritoryManager* territories = logic.GetTerritories()) {
            files.Write(kTerritoryFileName,
                               [territories](Tw::CMemoryStream& s) { WriteTerritoryFile(*territories, s); });
        }
        CLandscape& landscape = map->Get();
        files.Write(kTerrainDataFileName, [&landscape](Tw::CMemoryStream& s) {
            WriteTerrainDataFile(s, *landscape.GetTerrainHiRes(), *landscape.GetTerrainLowRes(), true);
        });
        if (CTerrainWaterFlow* flow = landscape.GetWaterFlow()) {
            files.Write(kWaterFlowFileName,
                               [flow](Tw::CMemoryStream& s) { WriteWaterFlowFile(s, *flow, kWaterFlowBlockName, true); });
        }
        IClutterRegionArray* clutter = logic.GetClutterRegionArray();
        if (CClutterRegionArray* regions = clutter != nullptr ? clutter->GetRegions() : nullptr) {
            WriteClutter(files, *regions);
        }
        if (CQuestLoader* quests = logic.GetQuestLoader()) {
            files.Write(kQuestsFileName, [quests](Tw::CMemoryStream& s) { quests->Save(s); });
        }
        // The pairs hold pointers to the caller's texts, so no script is copied before its bytes
        // go to the stream.
        for (const auto& [file, text] : {std::pair<const char*, const Tw::CStr*>{"MapScript.lua", &scripts.Global},
                                         std::pair<const char*, const Tw::CStr*>{"LocalMapScript.lua", &scripts.Local}}) {
            if (text->IsEmpty()) continue;
            Tw::CMemoryStream bytes;
            bytes.Write(text->c_str(), text->GetLength());
            files.Write(file, bytes);
        }
    } catch (...) {
        RemoveMapFolderQuietly(fresh);
        throw;
    }

    try {
        // The folder is complete by now. If the swap throws, the fresh folder is still beside the
        // target and has to be removed here, since the handler above no longer covers it.
        Tw::ReplaceFolderWith(final, fresh.string());
    } catch (...) {
        RemoveMapFolderQuietly(fresh);
        throw;
    }
}

}  // namespace EGL
