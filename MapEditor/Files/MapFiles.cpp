/*
 * Saves the map held by a game logic through a sink, and loads one back from a map folder or a
 * mounted archive. On saving, WriteMap picks the sink; WriteMapFiles then fills one shared memory
 * stream for each file, hands it to the sink and commits after the last, so an exception on the
 * way skips the commit. On loading, ReadMap settles where the files lie, reads the map
 * information, checks its keys and only then lets the logic load. The archive has to stay mounted
 * until the last script is read.
 */
#include "MapEditor/Files/MapFiles.h"

#include <algorithm>
#include <memory>
#include <string>

#include "EGameLogic/Editing/AnimalTerritoryMarkers.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/GameLogicLandscape.h"
#include "EGameLogic/GameLogic/LogicNeighbours.h"
#include "EGameLogic/Landscape/ClutterRegions.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/TerrainDataFile.h"
#include "EGameLogic/Landscape/WaterFlowCalculator.h"
#include "EGameLogic/MapInfo/MapInfo.h"
#include "EGameLogic/MapLoader/Loader.h"
#include "EGameLogic/MapLoader/MapFolder.h"
#include "EGameLogic/Quests/QuestLoader.h"
#include "EGameLogic/Territory/TerritoryFile.h"
#include "EGameLogic/Territory/TerritoryManager.h"
#include "MapEditor/Files/MapFileLocation.h"
#include "MapEditor/Files/MapFileSink.h"
#include "MapEditor/Files/MapPreviewImage.h"
#include "MapEditor/Files/SoundPoints.h"
#include "Platform/Gfx/Image/Image.h"
#include "TwLib/Archive/ArchiveFile.h"
#include "TwLib/FileSystem/DiskPath.h"
#include "TwLib/FileSystem/ReplaceFolder.h"
#include "TwLib/DataFolders/Mount.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Errors/UserNotify.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/Log/LogWriter.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/FileException.h"
#include "TwLib/Streams/MemoryStream.h"
#include "TwLib/Streams/OpenFlags.h"
#include "TwLib/System/Fpu.h"
#include "TwLib/System/Uuid.h"

namespace {

// A map script larger than this is no map script.
constexpr uint32_t kMaxMapScriptFileBytes = 64u << 20;

// Calling an empty std::function throws std::bad_function_call, so this test is what lets a caller
// pass no progress callback.
void ReportProgress(const MapWriteProgress& progress, int32_t step) {
    if (progress) progress(step);
}

// Joins with a backslash: "Maps\ExternalMap\Foo" and "Info.xml" give
// "Maps\ExternalMap\Foo\Info.xml". The folder is expected without a trailing backslash, as none is
// looked for.
Tw::CStr MapFilePathIn(const Tw::CStr& folder, const char* name) {
    Tw::CStr path(folder);
    path += "\\";
    path += name;
    return path;
}

// No file of a map comes near this; an archive entry that claims more is
// refused before it is unpacked.
constexpr uint32_t kMaxMapArchiveEntryBytes = 64u << 20;

// Mounts an archive first in the file-system manager for the life of the
// object, its entries held to kMaxMapArchiveEntryBytes.
class CMountedMapArchive {
public:
    // An archive without entries is refused before anything is mounted. The entry limit has to be
    // set before Mount, because ownership moves into that call. The pointer found at position 0
    // afterwards is kept so that the destructor can recognise this mount.
    explicit CMountedMapArchive(const Tw::CStr& path) {
        std::unique_ptr<Tw::CTwArchiveFileV4> archive = Tw::OpenArchive(path, 0);
        if (archive->GetEntryCount() == 0) throw Tw::CFileException(Tw::FileErrorInvalid, path);
        archive->SetMaxEntrySize(kMaxMapArchiveEntryBytes);
        Tw::CFileSystemMgr* files = Tw::GetFileSystemMgr();
        files->Mount(std::move(archive), true);
        m_Mounted = files->GetMount(0);
    }
    CMountedMapArchive(const CMountedMapArchive&) = delete;
    CMountedMapArchive& operator=(const CMountedMapArchive&) = delete;
    ~CMountedMapArchive() {
        Tw::CFileSystemMgr* files = Tw::GetFileSystemMgr();
        // UnmountFirst removes whatever stands at position 0, so the pointer is compared first;
        // without that, a file system mounted in front later would be taken out instead. Nested
        // mounts therefore have to be undone in reverse order.
        if (files->GetMountCount() > 0 && files->GetMount(0) == m_Mounted) files->UnmountFirst();
    }

private:
    Tw::IFileSystem* m_Mounted = nullptr;
};

// The logic's own map file system wins when one is set; otherwise the manager answers, which is
// where CMountedMapArchive puts an archive. It is looked up anew on each call, so the choice
// follows the state at that moment.
Tw::IFileSystem& MapFiles() {
    Tw::IFileSystem* files = Tw::GetLogicMapFileSystem();
    return files != nullptr ? *files : *Tw::GetFileSystemMgr();
}

// The text of a script file; false when there is none.
bool ReadScriptFile(const Tw::CStr& path, Tw::CStr& text) {
    // The size is checked twice: the reported size before reading, to avoid loading a huge file,
    // and the real byte count afterwards. A file of exactly 64 MiB still passes. The text is
    // assigned only on success, so a missing or unreadable file leaves the caller's text as it
    // was, while an oversized one throws.
    Tw::IFileSystem& files = MapFiles();
    const Tw::SFileInfo info = files.GetFileInfo(path, 0, nullptr);
    if (!info.Exists || info.IsDirectory) return false;
    if (info.Size > kMaxMapScriptFileBytes) Tw::ThrowFormattedError("The map script %s is too large", path.c_str());
    Tw::CMemoryStream bytes;
    if (!files.ReadWholeFile(bytes, path, Tw::kOpenFlagsReadQuiet)) return false;
    if (bytes.GetSize() > kMaxMapScriptFileBytes) Tw::ThrowFormattedError("The map script %s is too large", path.c_str());
    text = Tw::CStr(reinterpret_cast<const char*>(bytes.GetData()), bytes.GetSize());
    return true;
}

}  // namespace

void WriteMapFiles(EGL::CGameLogic& logic, IMapFileSink& sink, EGL::CMapInfo& info, const std::vector<uint32_t>& keys,
                   const SMapScripts* scripts, const Platform::Gfx::Image* preview, const MapWriteProgress& progress) {
    // Both terrain grids are dereferenced further down, so a map lacking either one is turned away
    // before the caller's information is changed or a file is stored.
    EGL::CGameLogicLandscape* map = logic.GetMapLandscape();
    if (map == nullptr || map->Get().GetTerrainHiRes() == nullptr || map->Get().GetTerrainLowRes() == nullptr) {
        Tw::ThrowFormattedError("The game logic holds no map to write");
    }
    EGL::CLandscape& landscape = map->Get();
    // The animal territories as the markers show them now.
    EGL::StoreAnimalTerritoriesFromMarkers(logic);

    // 1. The information as written: form 2, a new identity, the keys.
    ReportProgress(progress, 0);
    Tw::SetFpuSinglePrecision();
    // This changes the caller's object, and the changes stay even when a later step throws. The
    // version has to be set before the loader below is constructed from it, and the GUID and keys
    // before the information is saved.
    info.Version = 2;
    Tw::CreateUuidString(info.GUID.GUID);
    info.Keys.assign(keys.begin(), keys.end());

    // 3. One stream, filled and stored for each file in turn.
    Tw::CMemoryStream bytes;
    // The write function runs at once, inside this call, which is why the lambdas below may
    // capture locals by reference or pointer. The stream is cleared for the next file, so its
    // content can be counted on only until Store returns.
    const auto store = [&sink, &bytes](const char* name, const std::function<void(Tw::CMemoryStream&)>& write) {
        bytes.Clear();
        write(bytes);
        sink.Store(name, bytes);
    };

    store(EGL::kMapDataFileName, [&](Tw::CMemoryStream& s) {
        EGL::CLoader loader(info.Version);
        loader.SetMapProps(logic.GetMapProps());
        EGL::WriteMapData(loader, s);
    });
    ReportProgress(progress, 1);
    EGL::CTerritoryManager* territories = logic.GetTerritories();
    // By now the map data has already gone to the sink. Throwing here is still harmless to the
    // target, since Commit is not reached; the same holds for the water-flow and quest checks
    // below.
    if (territories == nullptr) Tw::ThrowFormattedError("The game logic holds no territories to write");
    store(EGL::kTerritoryFileName, [territories](Tw::CMemoryStream& s) { EGL::WriteTerritoryFile(*territories, s); });
    ReportProgress(progress, 2);
    store(EGL::kMapInfoFileName, [&info](Tw::CMemoryStream& s) { info.Save(s); });
    ReportProgress(progress, 3);
    store(EGL::kTerrainDataFileName, [&landscape](Tw::CMemoryStream& s) {
        EGL::WriteTerrainDataFile(s, *landscape.GetTerrainHiRes(), *landscape.GetTerrainLowRes(), true);
    });
    {
        // The clutter regions of the logic; a logic without them writes
        // empty regions of the map's size.
        EGL::IClutterRegionArray* part = logic.GetClutterRegionArray();
        EGL::CClutterRegionArray* regions = part != nullptr ? part->GetRegions() : nullptr;
        EGL::CClutterRegionArray empty;
        if (regions == nullptr) {
            empty.SetMapSize(landscape.GetSizeX(), landscape.GetSizeY());
            regions = &empty;
        }
        const std::string name = std::string(EGL::kClutterFileName) + ".gz";
        store(name.c_str(), [regions](Tw::CMemoryStream& s) { regions->WriteToStream(s, true); });
    }
    ReportProgress(progress, 4);
    EGL::CTerrainWaterFlow* flow = landscape.GetWaterFlow();
    if (flow == nullptr) Tw::ThrowFormattedError("The game logic's map holds no water flow to write");
    store(EGL::kWaterFlowFileName,
          [flow](Tw::CMemoryStream& s) { EGL::WriteWaterFlowFile(s, *flow, EGL::kWaterFlowBlockName, true); });
    store(kWaterFlowCalculatorFileName, [&landscape](Tw::CMemoryStream& s) {
        std::unique_ptr<Tw::ISerializationWriter> writer(
            Tw::CreateSerializationWriter(Tw::SerializationModeXml, &s, false));
        if (EGL::CWaterFlowCalculator* calculator = landscape.GetWaterFlowCalculator()) {
            calculator->Serialize(writer.get());
        } else {
            // A landscape without a calculator still gets the file: a temporary calculator for the
            // same landscape is serialized in its place.
            EGL::CWaterFlowCalculator none(landscape);
            none.Serialize(writer.get());
        }
        // The writer has to finish before the lambda returns, because the stream goes to the sink
        // straight afterwards.
        writer->Finish();
    });
    EGL::CQuestLoader* quests = logic.GetQuestLoader();
    if (quests == nullptr) Tw::ThrowFormattedError("The game logic holds no quests to write");
    store(EGL::kQuestsFileName, [quests](Tw::CMemoryStream& s) { quests->Save(s); });
    ReportProgress(progress, 5);

    if (preview != nullptr) {
        // A preview that cannot be encoded throws, which fails the whole save and not just the
        // picture.
        const std::vector<uint8_t> png = EncodeMapPreviewPng(*preview);
        store(kMapPreviewFileName, [&png](Tw::CMemoryStream& s) { s.Write(png.data(), static_cast<uint32_t>(png.size())); });
    }
    store(kSoundPointsFileName, [](Tw::CMemoryStream& s) {
        SoundPointList list;
        list.WriteXml(s);
    });
    if (scripts != nullptr) {
        for (const auto& [name, text] : {std::pair<const char*, const Tw::CStr*>{kMapScriptFileName, &scripts->Map},
                                         std::pair<const char*, const Tw::CStr*>{kLocalMapScriptFileName, &scripts->LocalMap},
                                         std::pair<const char*, const Tw::CStr*>{kQuestScriptFileName, &scripts->Quest}}) {
            // A lambda cannot capture a structured binding before C++20, so the pointer is copied
            // into an ordinary local first.
            const Tw::CStr* script = text;
            if (script->IsEmpty()) continue;
            store(name, [script](Tw::CMemoryStream& s) { s.Write(script->c_str(), script->GetLength()); });
        }
    }
    // Commit has to follow the last store, since it puts the map in place as it then stands. Step
    // 6 is reported only when it succeeds, so a caller that never sees step 6 has no finished
    // save.
    sink.Commit();
    ReportProgress(progress, 6);
}

Tw::CStr WriteMap(EGL::CGameLogic& logic, const Tw::CStr& path, uint32_t addOn, bool asArchive, EGL::CMapInfo& info,
                  const std::vector<uint32_t>& keys, const SMapScripts& scripts, const Platform::Gfx::Image* preview,
                  const MapWriteProgress& progress) {
    // The scripts are passed as null for a folder, so the texts given by the caller are not
    // written in that form.
    if (!asArchive) {
        CMapFolderSink sink(path);
        WriteMapFiles(logic, sink, info, keys, nullptr, preview, progress);
        return path;
    }
    const Tw::CStr archive = GetMapArchivePath(path, addOn);
    // The inner folder is worked out before the sink's constructor runs, so a path without a file
    // title throws before any archive is begun. With add-on 0, "Foo" gives the file "Foo.kmmap"
    // and the inner folder "Maps\ExternalMap\Foo".
    CMapArchiveSink sink(archive, GetArchiveMapFolder(path));
    WriteMapFiles(logic, sink, info, keys, &scripts, preview, progress);
    return archive;
}

bool AreMapKeysAccepted(const std::vector<int32_t>& mapKeys, const std::vector<uint32_t>& worldKeys) {
    // With world keys {1, 3}, a map with {3} is accepted and one with {3, 7} is refused. The empty
    // list needs its own line because all_of is true for an empty range. Negative keys are
    // rejected before the cast, which would turn -1 into 4294967295 and might match a world key.
    if (mapKeys.empty()) return worldKeys.empty();
    return std::all_of(mapKeys.begin(), mapKeys.end(), [&worldKeys](int32_t key) {
        return key >= 0 && std::find(worldKeys.begin(), worldKeys.end(), static_cast<uint32_t>(key)) != worldKeys.end();
    });
}

EMapReadResult ReadMap(EGL::CGameLogic& logic, const Tw::CStr& path, uint32_t addOn,
                       const std::vector<uint32_t>& worldKeys, EGL::CMapInfo& info, SMapScripts& scripts,
                       const MapMountedCallback& onMounted) {
    try {
        // 2. Where the files are.
        const bool archive = IsMapArchivePath(path, addOn);
        // Declared inside the try block, so the archive is unmounted on each return and also
        // before the handler runs when something throws. It must outlive all reads below,
        // including those made by the callback.
        std::unique_ptr<CMountedMapArchive> mounted;
        Tw::CStr location(path);
        if (archive) {
            mounted = std::make_unique<CMountedMapArchive>(path);
            // The folder is derived from the archive's file name, so the two have to agree: an
            // archive renamed on disk is searched under its new title.
            location = GetArchiveMapFolder(path);
        } else {
            // A save killed between its two renames left the old map beside its path.
            std::string disk;
            // Trailing slashes are cut so that the last part of the path is the folder's name:
            // "/maps/Foo/" becomes "/maps/Foo". The size test keeps a lone "/" from becoming
            // empty.
            if (Tw::ToDiskPath(path.View(), disk) && !disk.empty()) {
                while (disk.size() > 1 && disk.back() == '/') disk.pop_back();
                Tw::RecoverFolderLeftBeside(disk);
            }
        }

        // From here on the map and the data are only read: each folder on
        // the way is checked once (after the recovery above, which renames).
        Tw::CFileLookupBurst burst;
        // 3. The information; 4. the keys.
        info.Keys.clear();
        {
            // The keys were cleared above, so the check below sees only what Load supplies. The
            // block closes the stream before the logic starts loading.
            const Tw::CStr infoPath = MapFilePathIn(location, EGL::kMapInfoFileName);
            std::unique_ptr<Tw::IStream> stream = MapFiles().OpenFile(infoPath, Tw::kOpenFlagsReadQuiet);
            if (stream == nullptr) throw Tw::CFileException(Tw::FileErrorNotFound, infoPath);
            info.Load(*stream);
        }
        // The check stands before LoadMap, so a map with unfitting keys leaves the logic
        // untouched, though the caller's information already holds that map's data.
        if (!AreMapKeysAccepted(info.Keys, worldKeys)) {
            Tw::LogPrintf("The map %s is not for this game (its keys do not fit).\n", path.c_str());
            return EMapReadResult::Refused;
        }
        if (onMounted) onMounted(location, info);

        // 5. The logic's map.
        const bool complete = logic.LoadMap(location, info);
        // Missing objects do not stop the load: the user is warned, the remaining steps still run,
        // and the result becomes ReadWithMissing.
        if (!complete) {
            Tw::GetUserNotifySink().ShowMessageBox(
                "Warning", "At least one object couldn't be build!\nCheck out the log for more information.", Tw::MessageBoxOk);
        }
        // Makes the markers that WriteMapFiles later turns back into territories, so it has to
        // follow the load and come before any save.
        EGL::CreateAnimalTerritoryMarkers(logic);

        // 6. The water-flow arrows (a missing or bad file is passed over).
        EGL::CGameLogicLandscape* map = logic.GetMapLandscape();
        if (EGL::CWaterFlowCalculator* calculator = map != nullptr ? map->Get().GetWaterFlowCalculator() : nullptr) {
            // The inner handler keeps a bad arrow file from reaching the outer one, which would
            // refuse the whole map. Reset then drops whatever was read before the failure.
            try {
                const Tw::CStr flowPath = MapFilePathIn(location, kWaterFlowCalculatorFileName);
                if (std::unique_ptr<Tw::IStream> stream = MapFiles().OpenFile(flowPath, Tw::kOpenFlagsReadQuiet)) {
                    std::unique_ptr<Tw::ISerializationReader> reader(
                        Tw::CreateSerializationReaderFromStream(*stream, false));
                    calculator->Serialize(reader.get());
                }
            } catch (const Tw::CException& e) {
                Tw::LogPrintf("The water-flow arrows of %s are left out: %s\n", path.c_str(), e.GetMessage().c_str());
                calculator->Reset();
            }
        }

        // 7. Sound points.
        ReadSoundPoints(location);

        // 8., 9. Scripts.
        if (archive) {
            // The results are ignored on purpose of the contract: a script that does not exist
            // leaves the caller's text alone. One that is too large throws and refuses the map.
            ReadScriptFile(MapFilePathIn(location, kMapScriptFileName), scripts.Map);
            ReadScriptFile(MapFilePathIn(location, kLocalMapScriptFileName), scripts.LocalMap);
        }
        ReadScriptFile(MapFilePathIn(location, kQuestScriptFileName), scripts.Quest);
        return complete ? EMapReadResult::Read : EMapReadResult::ReadWithMissing;
    } catch (const Tw::CException& e) {
        // Refused does not mean that nothing changed: a failure after LoadMap has begun can leave
        // data in the logic, the information and the scripts. Exceptions of other types pass
        // through to the caller.
        Tw::LogPrintf("The map %s cannot be read: %s\n", path.c_str(), e.GetMessage().c_str());
        return EMapReadResult::Refused;
    }
}
