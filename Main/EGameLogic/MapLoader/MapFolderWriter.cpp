/*
 * Writes the map held by the game logic as a folder on disk, in two stages. First each part is
 * serialised in memory and stored in a ".part" folder beside the target; an exception there
 * removes that folder and leaves the target untouched. Then the target is renamed to ".old", the
 * new folder takes its name, and the ".old" folder is deleted. The order matters: the former
 * folder is given up only after the new one is in place.
 */
#include "EGameLogic/MapLoader/MapFolderWriter.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <system_error>

#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/GameLogicLandscape.h"
#include "EGameLogic/Landscape/TerrainDataFile.h"
#include "EGameLogic/MapLoader/Loader.h"
#include "EGameLogic/MapInfo/MapInfo.h"
#include "EGameLogic/Quests/QuestLoader.h"
#include "EGameLogic/Territory/TerritoryFile.h"
#include "EGameLogic/Territory/TerritoryManager.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/FileSystem/DiskPath.h"
#include "TwLib/Streams/MemoryStream.h"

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
            // Letters outside A to Z keep their form, as do digits and dots: "Info.xml" becomes
            // "info.xml".
            for (char& c : fileName) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        }
        const fs::path path = m_Folder / fileName;
        FILE* file = fopen(path.c_str(), "wb");
        bool written = file != nullptr;
        if (file != nullptr) {
            // Nothing to write is a success too; the open alone has already made the empty file.
            written = bytes.GetSize() == 0 || fwrite(bytes.GetData(), 1, bytes.GetSize(), file) == bytes.GetSize();
            // The close must happen whatever fwrite returned, hence its place before the &&. Its
            // result counts because buffered bytes may reach the disk only at this point.
            written = fclose(file) == 0 && written;
        }
        if (!written) Tw::ThrowFormattedError("The map file %s cannot be written", path.c_str());
    }
    // Lambdas land in this overload and finished streams in the one above. Serialising ends before
    // the file is created, so an exception from the callback leaves no file of that name.
    void Write(const char* name, const std::function<void(Tw::CMemoryStream&)>& write) const {
        Tw::CMemoryStream bytes;
        write(bytes);
        Write(name, bytes);
    }

private:
    fs::path m_Folder;
    bool m_LowerCase;
};

// Failures go into an error code that is dropped. This is used to tidy up, where an exception
// would hide the real one.
void RemoveMapFolderQuietly(const fs::path& folder) {
    std::error_code error;
    fs::remove_all(folder, error);
}

}  // namespace

void WriteMapFolder(CGameLogic& logic, const Tw::CStr& diskFolder, const CMapInfo& info,
                    const SMapFolderScripts& scripts) {
    CGameLogicLandscape* map = logic.GetMapLandscape();
    if (map == nullptr || map->Get().GetTerrainHiRes() == nullptr) {
        Tw::ThrowFormattedError("The game logic holds no map to write to %s", diskFolder.c_str());
    }
    std::string disk;
    if (!Tw::ToDiskPath(diskFolder.View(), disk) || disk.empty()) {
        Tw::ThrowFormattedError("The map folder %s is no disk path", diskFolder.c_str());
    }
    const fs::path target = fs::path(disk).lexically_normal();
    // With a trailing separator filename() is empty, so both parts come from the path one level
    // up. "maps/one/" gives "maps" and "one", and from these "maps/one.part" and "maps/one.old".
    const fs::path parent = target.has_filename() ? target.parent_path() : target.parent_path().parent_path();
    const fs::path name = target.has_filename() ? target.filename() : target.parent_path().filename();
    const fs::path final = parent / name;
    const fs::path fresh = parent / (name.string() + ".part");
    const fs::path old = parent / (name.string() + ".old");

    // Clears what an interrupted save may have left; otherwise its files would end up in the new
    // map.
    RemoveMapFolderQuietly(fresh);
    std::error_code error;
    // This makes missing parents as well. A false result also means that the folder exists
    // already, so is_directory tells that case from a failure.
    if (!fs::create_directories(fresh, error) && !fs::is_directory(fresh)) {
        Tw::ThrowFormattedError("The map folder %s cannot be made", fresh.c_str());
    }
    const CMapFolderFiles files(fresh, scripts.LowerCaseNames);
    try {
        files.Write(kMapInfoFileName, [&info](Tw::CMemoryStream& s) { const_cast<CMapInfo&>(info).Save(s); });
        files.Write(kMapDataFileName, [&](Tw::CMemoryStream& s) {
            CLoader loader(info.Version);
            loader.SetMapProps(logic.GetMapProps());
            WriteMapData(loader, s);
        });
        // Parts that are null in the logic are skipped. The whole folder is replaced, so a file
        // from an earlier save does not stay behind for them.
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
        if (CQuestLoader* quests = logic.GetQuestLoader()) {
            files.Write(kQuestsFileName, [quests](Tw::CMemoryStream& s) { quests->Save(s); });
        }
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

    // The new folder takes the old one's place.
    RemoveMapFolderQuietly(old);
    // A first save has no folder to move aside, and then nothing to put back if the second rename
    // fails.
    const bool hadFolder = fs::exists(final);
    if (hadFolder) {
        // Both names share one parent, so this is a rename and copies no files.
        fs::rename(final, old, error);
        if (error) {
            RemoveMapFolderQuietly(fresh);
            Tw::ThrowFormattedError("The map folder %s cannot be replaced", final.c_str());
        }
    }
    fs::rename(fresh, final, error);
    if (error) {
        // Try to give the former folder its name back before the new one is dropped and the error
        // is raised.
        if (hadFolder) fs::rename(old, final, error);
        RemoveMapFolderQuietly(fresh);
        Tw::ThrowFormattedError("The map folder %s cannot be replaced", final.c_str());
    }
    RemoveMapFolderQuietly(old);
}

}  // namespace EGL
