// Feeds arbitrary files to a whole map load and to a whole saved-state load
// of the game logic over the sample type data.  The first byte chooses the
// file: below 16 one of the sample map's files (the rest of the map is the
// sample map), from 16 to 127 one of the sixteen files of a saved state of
// the sample map (the rest of the set as saved), from 128 on the editor's
// snapshot archive of the logic (a disk file: the saved state and the ID
// managers in one archive).  Each input gets a fresh logic.
// Maps and saved states are outside input: bad files must end in
// Tw::CException (or a load answering false), never in a crash, a hang or
// unbounded memory.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "EGameLogic/Core/GameLogicInit.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/LogicSnapshot.h"
#include "EGameLogic/MapInfo/MapInfo.h"
#include "EGameLogic/MapLoader/MapFolder.h"
#include "FuzzSupport.h"
#include "SampleTypeData.h"
#include "GGlue/PropsMgr/GluePropsMgr.h"
#include "Script/Lua/LuaState.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Errors/UserNotify.h"
#include "TwLib/IDManager/IDManagerFiles.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

namespace fs = std::filesystem;

// The map's files that are read by the logic (its scripts run in the script
// host, which has a fuzz target of its own).
const char* const kMapStateFuzzMapFiles[] = {"Info.xml", "MapData.xml", "Territory.bin.gz", "TerrainData.bin.gz",
                                             "WaterFlow.bin.gz", "Clutter.bin.gz", "Quests.xml"};
constexpr const char* kMapStateFuzzMap = "maps\\fuzz";

// Keeps every stored file.
class CMapStateFuzzSink final : public EGL::ISaveSink {
public:
    bool Store(const char* name, Tw::CMemoryStream& stream) override {
        Names.emplace_back(name);
        Files[name] = std::string(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize());
        return true;
    }
    std::vector<std::string> Names;
    std::map<std::string, std::string> Files;
};

struct SMapStateFuzzWorld {
    TwFuzz::CSilentNotify Notify;
    GGlue::CGluePropsMgr TypeData;
    EGL::SGameLogicInit Init{};
    std::map<std::string, std::string> MapFiles;  // by name
    std::vector<std::string> StateNames;          // in save order
    std::map<std::string, std::string> StateFiles;
    std::string IDManagers;
    std::string Snapshot;  // the snapshot archive's bytes
    // The map's files and the saved state's, served as they are but for the
    // one an input replaces; none for the snapshot archive.
    TwFuzz::CFuzzFileSystem MapFileSystem;
    TwFuzz::CFuzzFileSystem StateFileSystem;
    TwFuzz::CFuzzFileSystem NoFiles;
};

SMapStateFuzzWorld* g_MapStateFuzz = nullptr;

std::string MapStateFuzzMapPath(const char* name) { return std::string(kMapStateFuzzMap) + "\\" + name; }

void MapStateFuzzServe(TwFuzz::CFuzzFileSystem& files) { Tw::SetLogicFileSystems(&files, &files); }

// The sample type data mounted; the sample map read from the data and saved
// once, as the seeds and the files around a fuzzed one.
void MapStateFuzzSetUp() {
    g_MapStateFuzz = new SMapStateFuzzWorld();
    Tw::SetUserNotifySink(&g_MapStateFuzz->Notify);
    TwFuzz::LoadSampleTypeData(g_MapStateFuzz->TypeData, g_MapStateFuzz->Init);

    const fs::path sample = TwFuzz::SampleSharedFolder() / "maps" / "sample";
    for (const char* name : kMapStateFuzzMapFiles) g_MapStateFuzz->MapFiles[name] = TwFuzz::ReadDiskFile(sample / name);
    for (const auto& [name, bytes] : g_MapStateFuzz->MapFiles) {
        g_MapStateFuzz->MapFileSystem.Set(MapStateFuzzMapPath(name.c_str()).c_str(), bytes);
    }
    MapStateFuzzServe(g_MapStateFuzz->MapFileSystem);
    try {
        TwFuzz::WithFreshLogic(g_MapStateFuzz->Init, [](EGL::CGameLogic& logic) {
            EGL::CMapInfo info;
            EGL::ReadMapFolder(logic, kMapStateFuzzMap, info);
            CMapStateFuzzSink sink;
            logic.Save(sink, true, false);
            g_MapStateFuzz->StateNames = sink.Names;
            g_MapStateFuzz->StateFiles = sink.Files;
            for (const auto& [name, bytes] : sink.Files) g_MapStateFuzz->StateFileSystem.Set(name.c_str(), bytes);
            const std::string snapshot = (TwFuzz::TempFolder() / "seed-snapshot.twa").string();
            if (EGL::WriteLogicSnapshot(logic, Tw::CStr(snapshot.c_str()))) {
                g_MapStateFuzz->Snapshot = TwFuzz::ReadDiskFile(snapshot);
            }
        });
    } catch (const Tw::CException& e) {
        fprintf(stderr, "MapStateFuzz: the sample map cannot be loaded: %s\n", e.GetMessage().c_str());
    }
    Tw::CMemoryStream ids;
    Tw::SaveAllIDManagers(ids, true);
    g_MapStateFuzz->IDManagers.assign(reinterpret_cast<const char*>(ids.GetData()), ids.GetSize());
}

void MapStateFuzzWriteSeeds(const char* folder) {
    uint8_t selector = 0;
    for (const char* name : kMapStateFuzzMapFiles) {
        const std::string& bytes = g_MapStateFuzz->MapFiles[name];
        if (!bytes.empty()) TwFuzz::WriteSeed(folder, std::string("map-") + name, std::string(1, static_cast<char>(selector)) + bytes);
        ++selector;
    }
    for (size_t i = 0; i < g_MapStateFuzz->StateNames.size(); ++i) {
        const std::string& name = g_MapStateFuzz->StateNames[i];
        TwFuzz::WriteSeed(folder, "state-" + name,
                          std::string(1, static_cast<char>(16 + i)) + g_MapStateFuzz->StateFiles[name]);
        // The saved pathing data with a largest unit size of 5 (their range
        // is 0 to 4): the unit sizes are the first 4,096 bytes of the map's
        // 64 x 64 grid that all lie in that range, most of them 4.
        if (name.find("Landscape") == std::string::npos) continue;
        std::string spoilt = g_MapStateFuzz->StateFiles[name];
        constexpr size_t kCells = 64 * 64;
        size_t found = std::string::npos;
        for (size_t start = 0; start + kCells <= spoilt.size() && found == std::string::npos; ++start) {
            size_t fours = 0;
            size_t k = start;
            for (; k < start + kCells && static_cast<uint8_t>(spoilt[k]) <= 4; ++k) fours += spoilt[k] == 4 ? 1 : 0;
            if (k == start + kCells && fours > kCells * 3 / 4) found = start;
            if (k < start + kCells) start = k;  // no window can hold the byte that ended this one
        }
        if (found == std::string::npos) continue;
        spoilt[found + kCells / 2] = 5;
        TwFuzz::WriteSeed(folder, "state-unit-size-5", std::string(1, static_cast<char>(16 + i)) + spoilt);
    }
    if (!g_MapStateFuzz->Snapshot.empty()) {
        TwFuzz::WriteSeed(folder, "snapshot.twa", std::string(1, static_cast<char>(128)) + g_MapStateFuzz->Snapshot);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    MapStateFuzzSetUp();
    if (const char* folder = TwFuzz::SeedFolder()) {
        MapStateFuzzWriteSeeds(folder);
        exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // (the saved entity and effect tables are a little over 1 MiB)
    if (size < 1 || size > (2u << 20)) return 0;
    const uint8_t selector = data[0];
    std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    try {
        if (selector < 16) {
            const char* name = kMapStateFuzzMapFiles[selector % std::size(kMapStateFuzzMapFiles)];
            TwFuzz::CSwappedBytes swap(g_MapStateFuzz->MapFileSystem.At(MapStateFuzzMapPath(name).c_str()), bytes);
            MapStateFuzzServe(g_MapStateFuzz->MapFileSystem);
            TwFuzz::WithFreshLogic(g_MapStateFuzz->Init, [](EGL::CGameLogic& logic) {
                EGL::CMapInfo info;
                EGL::ReadMapFolder(logic, kMapStateFuzzMap, info);
            });
        } else if (selector >= 128) {
            static const std::string path = TwFuzz::WriteTempFile("snapshot.twa", "");
            TwFuzz::ReplaceDiskFile(path, bytes);
            MapStateFuzzServe(g_MapStateFuzz->NoFiles);
            TwFuzz::WithFreshLogic(g_MapStateFuzz->Init, [](EGL::CGameLogic& logic) {
                EGL::ReadLogicSnapshot(logic, Tw::CStr(path.c_str()));
            });
        } else if (!g_MapStateFuzz->StateNames.empty()) {
            const std::string& name = g_MapStateFuzz->StateNames[(selector - 16u) % g_MapStateFuzz->StateNames.size()];
            TwFuzz::CSwappedBytes swap(g_MapStateFuzz->StateFileSystem.At(name.c_str()), bytes);
            MapStateFuzzServe(g_MapStateFuzz->StateFileSystem);
            Tw::CMemoryStream ids;
            ids.Write(g_MapStateFuzz->IDManagers.data(), static_cast<uint32_t>(g_MapStateFuzz->IDManagers.size()));
            ids.SetPosition(0);
            Tw::LoadAllIDManagers(ids);
            TwFuzz::WithFreshLogic(g_MapStateFuzz->Init, [](EGL::CGameLogic& logic) { logic.Load("fuzz", false); });
        }
    } catch (const Tw::CException&) {
    }
    return 0;
}
