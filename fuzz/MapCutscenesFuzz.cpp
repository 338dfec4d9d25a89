// Feeds arbitrary cutscene files to the editor's reader of a map folder's
// cutscenes: the input is split into files (a byte choosing the name, a
// 16-bit length, the bytes) that are written into a map folder of the run's
// own; the cutscene manager lists the folder and loads each cutscene file,
// and every cutscene read plays to its end over a logic with a small map,
// where its logic events find a deer ("hero"), a worker ("worker") and a
// rock ("rock") by their script names.  Every input starts from the same
// entities (a logic turn costs too much to run one per input; the orders
// the events give stay queued).  Bad files must end in a refused file
// (logged), never in a crash, a hang or unbounded memory, and nothing is
// written.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Camera/Cutscene/Cutscene.h"
#include "Camera/Cutscene/CutsceneManager.h"
#include "Camera/Cutscene/LogicCutsceneEvents.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "FuzzSupport.h"
#include "GGlue/PropsMgr/GluePropsMgr.h"
#include "MapEditor/Document/MapCutscenes.h"
#include "SampleTypeData.h"
#include "Script/Lua/LuaState.h"
#include "TwLib/Errors/UserNotify.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/SerializerFactory.h"

namespace {

namespace fs = std::filesystem;

// The names a file may get: cutscenes in any case, the auto-record
// cutscene, and names the listing must pass over.
const char* const kMapCutscenesFuzzNames[] = {"Intro.cs", "outro.CS",   "AutoSaveCutsceneName.cs", "Siege.cs",
                                              "notes.txt", "old.cs.bak", ".cs",                     "Intro.cs.cs"};
constexpr size_t kMapCutscenesFuzzMaxFiles = 8;
// The ID managers the logic events name their values in.
constexpr uint32_t kMapCutscenesFuzzTaskLists = 0x044356DDu;
constexpr uint32_t kMapCutscenesFuzzCategories = 0xE2E1812Du;
constexpr uint32_t kMapCutscenesFuzzAnimations = 0xA0773D5Du;
constexpr uint32_t kMapCutscenesFuzzSounds = 0xDBC9684Du;

struct SMapCutscenesFuzzWorld {
    TwFuzz::CSilentNotify Notify;
    GGlue::CGluePropsMgr TypeData;
    EGL::SGameLogicInit Init{};
    EScr::CLuaState* Lua = nullptr;
    EGL::CGameLogic* Logic = nullptr;
    fs::path Folder;
};

SMapCutscenesFuzzWorld* g_MapCutscenesFuzz = nullptr;

using TMapCutscenesFuzzFiles = std::vector<std::pair<std::string, std::string>>;

TMapCutscenesFuzzFiles MapCutscenesFuzzSplit(const uint8_t* data, size_t size) {
    TMapCutscenesFuzzFiles files;
    size_t at = 0;
    while (at + 3 <= size && files.size() < kMapCutscenesFuzzMaxFiles) {
        const char* name = kMapCutscenesFuzzNames[data[at] % std::size(kMapCutscenesFuzzNames)];
        const size_t length = std::min<size_t>(data[at + 1] | (size_t{data[at + 2]} << 8), size - at - 3);
        files.emplace_back(name, std::string(reinterpret_cast<const char*>(data + at + 3), length));
        at += 3 + length;
    }
    return files;
}

std::string MapCutscenesFuzzJoin(const TMapCutscenesFuzzFiles& files) {
    std::string input;
    for (const auto& file : files) {
        const std::string& name = file.first;
        const std::string& bytes = file.second;
        const auto* found = std::find_if(std::begin(kMapCutscenesFuzzNames), std::end(kMapCutscenesFuzzNames),
                                         [&name](const char* known) { return name == known; });
        const size_t length = std::min<size_t>(bytes.size(), 0xFFFF);
        input += static_cast<char>(found - std::begin(kMapCutscenesFuzzNames));
        input += static_cast<char>(length & 0xFF);
        input += static_cast<char>(length >> 8);
        input.append(bytes, 0, length);
    }
    return input;
}

// The name of the first value of an ID manager (0 when it has none).
uint32_t MapCutscenesFuzzFirstID(uint32_t key) {
    const Tw::CIDManager* ids = Tw::GetIDManagerByKey(key);
    if (ids == nullptr) return 0;
    for (uint32_t id = 1; id < 100000; ++id) {
        if (ids->IsValidID(id)) return id;
    }
    return 0;
}

template <class T>
T* MapCutscenesFuzzEvent(ECam::CCutscene& cutscene, const char* name, int32_t turn) {
    auto* event = new T();
    event->SetName(name);
    event->SetTurn(turn);
    event->SetPosition({1600, 1700, 0});
    cutscene.AddEvent(event);
    return event;
}

// A cutscene with an event of every class, each naming values the sample
// data has.
void MapCutscenesFuzzFill(ECam::CCutscene& cutscene) {
    const uint32_t transitions[] = {ECam::TransitionNewFly, ECam::TransitionNewFly, ECam::TransitionNewFly,
                                    ECam::TransitionLinear, ECam::TransitionCubic,  ECam::TransitionJump,
                                    ECam::TransitionFly};
    int32_t turn = 0;
    for (uint32_t transition : transitions) {
        auto* key = MapCutscenesFuzzEvent<ECam::CCutsceneEventCamera>(cutscene, "CAMERA_EVENT", turn);
        key->Transition = transition;
        key->SetLookAt({static_cast<float>(turn) * 20.0f, 900, 0});
        turn += 5;
    }
    MapCutscenesFuzzEvent<ECam::CCutsceneEventText>(cutscene, "TEXT_EVENT", 2)->Text = "Once upon a time";
    MapCutscenesFuzzEvent<ECam::CCutsceneEventScript>(cutscene, "SCRIPT_EVENT", 3)->Script = "x = 1";
    MapCutscenesFuzzEvent<EGL::CCutsceneEventEntityStartTL>(cutscene, "worker", 4)->TaskListID =
        MapCutscenesFuzzFirstID(kMapCutscenesFuzzTaskLists);
    MapCutscenesFuzzEvent<EGL::CCutsceneEventEntitySetCategory>(cutscene, "hero", 5)->CategoryID =
        MapCutscenesFuzzFirstID(kMapCutscenesFuzzCategories);
    MapCutscenesFuzzEvent<EGL::CCutsceneEventEntitySetAnimation>(cutscene, "hero", 6)->AnimationID =
        MapCutscenesFuzzFirstID(kMapCutscenesFuzzAnimations);
    const uint32_t sound = MapCutscenesFuzzFirstID(kMapCutscenesFuzzSounds);
    MapCutscenesFuzzEvent<EGL::CCutsceneEventPlayVoice>(cutscene, "hero", 7)->SoundID = sound;
    MapCutscenesFuzzEvent<EGL::CCutsceneEventPlaySound3d>(cutscene, "hero", 8)->SoundID = sound;
    MapCutscenesFuzzEvent<EGL::CCutsceneEventPlaySound2d>(cutscene, "hero", 9)->SoundID = sound;
    MapCutscenesFuzzEvent<EGL::CCutsceneEventEntityGoToPos>(cutscene, "hero", 10)->UsePathing = true;
    MapCutscenesFuzzEvent<EGL::CCutsceneEventEntityGoToPos>(cutscene, "worker", 11);
    auto* create = MapCutscenesFuzzEvent<EGL::CCutsceneEventEntityCreate>(cutscene, "newcomer", 12);
    create->PlayerID = 1;
    create->Health = 50;
    MapCutscenesFuzzEvent<EGL::CCutsceneEventEntityDelete>(cutscene, "rock", 13);
}

std::string MapCutscenesFuzzBytes(const ECam::CCutscene& cutscene, uint32_t mode) {
    Tw::CMemoryStream stream;
    {
        std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(mode, &stream, false));
        cutscene.WriteTo(*writer);
        writer->Finish();
    }
    return std::string(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize());
}

void MapCutscenesFuzzWriteSeeds(const char* folder) {
    ECam::CCutscene everything;
    MapCutscenesFuzzFill(everything);
    for (uint32_t mode : TwFuzz::kSerializationModes) {
        const std::string bytes = MapCutscenesFuzzBytes(everything, mode);
        TwFuzz::WriteSeed(folder, "cutscenes-" + std::to_string(mode),
                          MapCutscenesFuzzJoin({{"Intro.cs", bytes}, {"outro.CS", bytes}, {"notes.txt", bytes}}));
    }
    // The form the editor writes, under every name, and an empty folder.
    TMapCutscenesFuzzFiles named;
    const std::string xml = MapCutscenesFuzzBytes(everything, Tw::SerializationModeXml);
    for (const char* name : kMapCutscenesFuzzNames) named.emplace_back(name, xml);
    TwFuzz::WriteSeed(folder, "cutscenes-names", MapCutscenesFuzzJoin(named));
    TwFuzz::WriteSeed(folder, "cutscenes-none", "");
}

uint32_t MapCutscenesFuzzPlace(EGL::CGameLogic& logic, const char* type, const char* name, float x, float y) {
    const Tw::CIDManager* types = g_MapCutscenesFuzz->Init.EntitiesProps->GetEntityTypeIDManager();
    EGL::CEntityCreator creator;
    creator.EntityType = types->GetIDByName(type);
    if (creator.EntityType == 0) return 0;
    creator.Position = EGL::C2DVector(x, y);
    creator.PlayerID = 1;
    const uint32_t id = logic.CreateEntity(creator, true);
    if (id != 0) EGL::GetEntityManager()->RegisterScriptName(name, id);
    return id;
}

// The logic's entities are the three named ones, as they were placed.
void MapCutscenesFuzzResetEntities(EGL::CGameLogic& logic) {
    EGL::CEntityManager* entities = EGL::GetEntityManager();
    std::vector<uint32_t> ids(4096);
    const uint32_t count = entities->GetEntitiesInArea(ids.data(), EGL::C2DVector(1600, 1600), 0.0f, 0,
                                                       static_cast<uint32_t>(ids.size()), nullptr, true);
    for (uint32_t i = 0; i < count; ++i) {
        if (EGL::CEntity* entity = entities->LookupEntityByID(ids[i])) entity->Delete(false);
    }
    logic.DeleteQueuedObjects();
    MapCutscenesFuzzPlace(logic, "A_Deer", "hero", 1200, 1300);
    MapCutscenesFuzzPlace(logic, "U_Baker", "worker", 1500, 900);
    MapCutscenesFuzzPlace(logic, "D_Rock", "rock", 2000, 2100);
}

// Every cutscene read plays: a step for a few turns spread over its length.
void MapCutscenesFuzzPlay(ECam::CCutscene& cutscene) {
    const int32_t last = std::clamp(cutscene.GetLastTurn(), 0, 1 << 20);
    cutscene.Start();
    for (int32_t step = 0; step <= 17; ++step) {
        const int32_t turn = static_cast<int32_t>(static_cast<int64_t>(last + 1) * step / 16);
        cutscene.Advance(static_cast<float>(turn) * 0.1f + 0.05f, turn, 0.1f);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_MapCutscenesFuzz = new SMapCutscenesFuzzWorld();
    Tw::SetUserNotifySink(&g_MapCutscenesFuzz->Notify);
    TwFuzz::LoadSampleTypeData(g_MapCutscenesFuzz->TypeData, g_MapCutscenesFuzz->Init);
    if (const char* folder = TwFuzz::SeedFolder()) {
        MapCutscenesFuzzWriteSeeds(folder);
        exit(0);
    }
    g_MapCutscenesFuzz->Folder = TwFuzz::TempFolder() / "map";
    fs::create_directories(g_MapCutscenesFuzz->Folder);
    // One logic for the run (the process ends without destroying it).
    g_MapCutscenesFuzz->Lua = EScr::CreateLuaState(nullptr, 0);
    EGL::SGameLogicInit init = g_MapCutscenesFuzz->Init;
    init.GlobalScriptState = g_MapCutscenesFuzz->Lua;
    init.LocalScriptState = g_MapCutscenesFuzz->Lua;
    g_MapCutscenesFuzz->Logic = EGL::CreateGameLogic(init);
    g_MapCutscenesFuzz->Logic->CreateNewMap(EGL::SNewMapSize{33, 33});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    const fs::path& folder = g_MapCutscenesFuzz->Folder;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored)) fs::remove_all(entry.path(), ignored);
    for (const auto& [name, bytes] : MapCutscenesFuzzSplit(data, size)) {
        TwFuzz::ReplaceDiskFile((folder / name).string(), bytes);
    }
    const std::vector<std::string> written = [&folder] {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folder, error)) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }();

    ECam::CCutsceneManager& cutscenes = *ECam::GetCutsceneManager();
    MapCutscenesFuzzResetEntities(*g_MapCutscenesFuzz->Logic);
    cutscenes.Clear();
    Editor::LoadMapCutscenes(cutscenes, Tw::CStr(folder.c_str()));
    for (const auto& [name, cutscene] : cutscenes.GetCutscenes()) MapCutscenesFuzzPlay(*cutscene);
    cutscenes.Clear();

    // Reading wrote nothing into the folder.
    std::vector<std::string> after;
    for (const auto& entry : fs::directory_iterator(folder, ignored)) after.push_back(entry.path().filename());
    std::sort(after.begin(), after.end());
    if (after != written) abort();
    return 0;
}
