// Feeds arbitrary files to the editor's map reader (MapEditor/Files): the
// first byte chooses the file, the rest replaces it in a map the writer
// made from the sample map: 0 "SoundPoints.xml", 1
// "WaterFlowCalculator.xml", 2 "Info.xml", 3 "QuestSystemBehavior.lua" of a
// map folder, 4 a whole map archive.  Each input gets a fresh logic.  Maps
// are outside input: bad files must end in a refused map (or a map read
// without the bad part), never in a crash, a hang or unbounded memory, and
// an archive must never stay mounted.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "EGameLogic/Core/GameLogicInit.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/MapInfo/MapInfo.h"
#include "FuzzSupport.h"
#include "SampleTypeData.h"
#include "GGlue/PropsMgr/GluePropsMgr.h"
#include "MapEditor/Files/MapFileSink.h"
#include "MapEditor/Files/MapFiles.h"
#include "Script/Lua/LuaState.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Errors/UserNotify.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kMapDocumentFuzzMap = "maps\\fuzz";
const char* const kMapDocumentFuzzFiles[] = {"SoundPoints.xml", "WaterFlowCalculator.xml", "Info.xml",
                                             "QuestSystemBehavior.lua"};

// Keeps every stored file.
class CMapDocumentFuzzSink final : public IMapFileSink {
public:
    void Store(const char* name, Tw::CMemoryStream& bytes) override {
        Files[name] = std::string(reinterpret_cast<const char*>(bytes.GetData()), bytes.GetSize());
    }
    void Commit() override {}
    std::map<std::string, std::string> Files;
};

struct SMapDocumentFuzzWorld {
    TwFuzz::CSilentNotify Notify;
    GGlue::CGluePropsMgr TypeData;
    EGL::SGameLogicInit Init{};
    std::map<std::string, std::string> MapFiles;
    std::string Archive;
    std::string ArchivePath;  // where an archive input is put
    TwFuzz::CFuzzFileSystem Files;
};

SMapDocumentFuzzWorld* g_MapDocumentFuzz = nullptr;

std::string MapDocumentFuzzPath(const std::string& name) { return std::string(kMapDocumentFuzzMap) + "\\" + name; }

// The sample type data; the sample map read and written by the editor's
// writer, as a folder in memory and as an archive.
void MapDocumentFuzzSetUp() {
    g_MapDocumentFuzz = new SMapDocumentFuzzWorld();
    Tw::SetUserNotifySink(&g_MapDocumentFuzz->Notify);
    TwFuzz::LoadSampleTypeData(g_MapDocumentFuzz->TypeData, g_MapDocumentFuzz->Init);

    const fs::path temp = TwFuzz::TempFolder();
    g_MapDocumentFuzz->ArchivePath = TwFuzz::WriteTempFile("fuzz.kmmap", "");
    const std::string sample = (TwFuzz::SampleSharedFolder() / "maps" / "sample").string();
    TwFuzz::WithFreshLogic(g_MapDocumentFuzz->Init, [&](EGL::CGameLogic& logic) {
        EGL::CMapInfo info;
        SMapScripts scripts;
        if (ReadMap(logic, sample.c_str(), 0, {}, info, scripts) == EMapReadResult::Refused) {
            fprintf(stderr, "MapDocumentFuzz: the sample map cannot be read\n");
            return;
        }
        CMapDocumentFuzzSink sink;
        scripts.Quest = "QuestSeed = 1";
        WriteMapFiles(logic, sink, info, {}, &scripts, nullptr, {});
        g_MapDocumentFuzz->MapFiles = sink.Files;
        // Served as written; an input takes the place of one of them.
        for (const auto& [name, bytes] : sink.Files) {
            g_MapDocumentFuzz->Files.Set(MapDocumentFuzzPath(name).c_str(), bytes);
        }
        const Tw::CStr archive =
            WriteMap(logic, (temp / "seed").c_str(), 0, true, info, {}, scripts, nullptr, {});
        g_MapDocumentFuzz->Archive = TwFuzz::ReadDiskFile(archive.c_str());
    });
}

void MapDocumentFuzzWriteSeeds(const char* folder) {
    for (uint8_t selector = 0; selector < std::size(kMapDocumentFuzzFiles); ++selector) {
        const std::string& bytes = g_MapDocumentFuzz->MapFiles[kMapDocumentFuzzFiles[selector]];
        TwFuzz::WriteSeed(folder, std::string("map-") + kMapDocumentFuzzFiles[selector],
                          std::string(1, static_cast<char>(selector)) + bytes);
    }
    // Sound points of a known type and of an unknown one.
    TwFuzz::WriteSeed(folder, "map-soundpoints-records",
                      std::string(1, '\0') +
                          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<root>\r\n <SoundPoints>\r\n"
                          "  <SoundPoint><Name>XS_Ambient</Name><Tag></Tag><X>1200.0999755859375</X><Y>800</Y>"
                          "<Z>0</Z></SoundPoint>\r\n"
                          "  <SoundPoint><Name>XS_Unknown</Name><Tag></Tag><X>1</X><Y>2</Y><Z>3</Z></SoundPoint>\r\n"
                          " </SoundPoints>\r\n</root>\r\n");
    TwFuzz::WriteSeed(folder, "archive", std::string(1, '\4') + g_MapDocumentFuzz->Archive);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    MapDocumentFuzzSetUp();
    if (const char* folder = TwFuzz::SeedFolder()) {
        MapDocumentFuzzWriteSeeds(folder);
        exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20) || g_MapDocumentFuzz->MapFiles.empty()) return 0;
    const uint8_t selector = data[0] % 5;
    std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    Tw::CFileSystemMgr* files = Tw::GetFileSystemMgr();
    const uint32_t mounts = files->GetMountCount();
    TwFuzz::WithFreshLogic(g_MapDocumentFuzz->Init, [&](EGL::CGameLogic& logic) {
        EGL::CMapInfo info;
        SMapScripts scripts;
        if (selector < std::size(kMapDocumentFuzzFiles)) {
            const std::string path = MapDocumentFuzzPath(kMapDocumentFuzzFiles[selector]);
            TwFuzz::CSwappedBytes swap(g_MapDocumentFuzz->Files.At(path.c_str()), bytes);
            Tw::SetLogicFileSystems(&g_MapDocumentFuzz->Files, &g_MapDocumentFuzz->Files);
            ReadMap(logic, kMapDocumentFuzzMap, 0, {}, info, scripts);
        } else {
            TwFuzz::ReplaceDiskFile(g_MapDocumentFuzz->ArchivePath, bytes);
            Tw::SetLogicFileSystems(files, files);
            ReadMap(logic, g_MapDocumentFuzz->ArchivePath.c_str(), 0, {}, info, scripts);
        }
    });
    if (files->GetMountCount() != mounts) abort();
    return 0;
}
