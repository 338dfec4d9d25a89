/*
 * Sets up what a game logic needs inside a test process and takes it down again: mounted data
 * folders, ID managers, entity properties, a Lua state and a log file. SetUp prepares the
 * surroundings but creates no logic, so a test can still change types before it calls Create;
 * TearDown destroys the logic first, before what it points to. Map folders are collected as pairs
 * of name and bytes, written to disk and read back through a mount. Saved states take another
 * path: a sink gathers the files, and ServeSavedState offers them again from an in-memory file
 * system.
 */
#include "EGameLogic/GameLogic/tests/GameLogicMapTestSupport.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Landscape/TerrainDataFile.h"
#include "EGameLogic/Landscape/TerrainHiRes.h"
#include "EGameLogic/Landscape/TerrainLowRes.h"
#include "EGameLogic/Props/ClimateZoneModels.h"
#include "EGameLogic/Seasons/Climate.h"
#include "EGameLogic/Props/Technologies.h"
#include "EGameLogic/Territory/TerritoryFile.h"
#include "EGameLogic/Territory/TerritoryManager.h"
#include "TwLib/Archive/Codecs/ArchiveCodecs.h"
#include "TwLib/DataFolders/Mount.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/FileSystem/PathUtils.h"
#include "TwLib/IDManager/IDManagerFiles.h"
#include "TwLib/Log/LogWriter.h"
#include "TwLib/Serialization/Serializer.h"
#include "TwLib/Streams/FileException.h"
#include "TwLib/Streams/OpenFlags.h"
#include "TwLib/Testing/TestSupport.h"

namespace MapTest {

namespace {

namespace fs = std::filesystem;

std::string MapTestSharedData() {
    const char* root = std::getenv("TW_DATA_ROOT");
    // An empty variable counts as unset; otherwise the result would be the absolute path
    // "/base/shr".
    const std::string data = root != nullptr && root[0] != '\0' ? root : std::string(TW_SOURCE_DIR) + "/Data";
    return data + "/base/shr";
}

// The ID managers of the type data that the logic's files (and the task
// lists they name) name, and the climate zones.
const uint32_t kMapTestTypeDataKeys[] = {0x68D5322Du, 0xD9EDD2FDu, 0x6C908ECDu, 0x644B28E4u, 0x044356DDu,
                                         0xA0773D5Du, 0xAF65A62Du, 0x94849E7Du, 0xC861F72Du,
                                         EGL::kClimateZonesIDManagerKey, EGL::kSeasonsIDManagerKey,
                                         0x32491EC5u, 0xE2E1812Du, 0xDBC9684Du};

struct SMapTestSilentSink : Tw::IUserNotifySink {
    void ShowMessageBox(const char*, const char*, uint32_t) override {}
    void SetClipboardText(const char*) override {}
    void DebugOutput(const char*) override {}
};
// Lives as long as the process because SetUp hands out its address; TearDown puts the previous
// sink back.
SMapTestSilentSink g_MapTestSink;

// The folders of this process's tests: other processes (other test runs on
// the machine) keep theirs apart.
fs::path MapTestRoot() { return fs::path(::testing::TempDir()) / ("maptest-" + std::to_string(::getpid())); }

// Binary mode keeps "\r\n" and packed bytes as they are. The folder must exist already; an older
// file of that name is replaced.
void WriteDiskFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Takes the size explicitly since the data may hold zero bytes, and copies, so the result outlives
// the stream.
std::string StreamBytes(const Tw::CMemoryStream& stream) {
    return std::string(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize());
}

}  // namespace

// --- stand-ins ----------------------------------------------------------------------------

void CClutterFake::LoadFromDataFolder(Tw::IFileSystem& fileSystem, const Tw::CStr& dataFolder) {
    // Only the size of the file is used and its bytes are not unpacked, so the fixture can store
    // plain text under this name. Folder and Count change only once the file is open; a refused
    // folder leaves the earlier values.
    Tw::CStr path(dataFolder);
    path += "\\Clutter.bin.gz";
    std::unique_ptr<Tw::IStream> file = fileSystem.OpenFile(path, Tw::kOpenFlagsReadExisting);
    if (file == nullptr) throw Tw::CFileException(Tw::FileErrorNotFound, path);
    Folder = dataFolder.c_str();
    Count = file->GetSize();
}

// Only Count goes through the serializer; Folder and Resets are no part of the saved state.
void CClutterFake::SerializeState(Tw::ISerializer* serializer) { serializer->SerializeUInt32(Count, "Count", 0); }

bool CRecordingSink::Store(const char* name, Tw::CMemoryStream& stream) {
    // Refusing comes before recording, so a refused file shows up neither in Names nor in Files.
    if (Refuse == name) return false;
    Names.emplace_back(name);
    Files[name] = StreamBytes(stream);
    return true;
}

// --- the fixture --------------------------------------------------------------------------

void CMapTest::MountSampleData() {
    // Dropping all mounts first lets a test call this again between two maps, so that the folder
    // of the previous map no longer answers.
    Tw::GetFileSystemMgr()->UnmountAll();
    ASSERT_TRUE(Tw::GetFileSystemMgr()->MountDirectory(MapTestSharedData().c_str(), false, {}));
}

void CMapTest::SetUp() {
    Tw::RegisterArchiveCodecs();
    MountSampleData();
    Tw::SetLogicFileSystems(nullptr, nullptr);
    for (uint32_t key : kMapTestTypeDataKeys) {
        // Creates only the managers that are missing. m_IDManagers owns just these, and TearDown
        // leaves those that existed before alone.
        if (Tw::GetIDManagerByKey(key) == nullptr) m_IDManagers.push_back(std::make_unique<Tw::CIDManager>(key));
    }
    Tw::CIDManager* climates = Tw::GetIDManagerByKey(EGL::kClimateZonesIDManagerKey);
    // The lookup gives 0 for an unknown name; a "Generic" that is already registered keeps its id.
    if (climates->GetIDByName("Generic") == 0) climates->RegisterID("Generic", 1);
    EGL::LoadTechnologies();

    Tw::CIDManager* types = Tw::GetIDManagerByKey(0x68D5322Du);
    // The index is the type id. Ids start at 1, so entry 0 is a filler, here and in m_Props.
    const char* names[] = {"", "D_Rock", "R_Fish", "D_Broken", "B_Tower"};
    m_Props.resize(5);
    for (uint32_t type = 1; type < 5; ++type) {
        // The ids must equal kRockType to kTowerType, or names and properties would belong to
        // different types.
        ASSERT_EQ(types->RegisterID(names[type], type), type);
        m_Props[type] = std::make_unique<EGL::CEntityProps>();
        m_Props[type]->ForceNoPlayer = false;
    }
    m_Props[kRockType]->AccessCategory = 10;
    m_Props[kFishType]->AccessCategory = 13;
    // Objects of this type fail to build, which is how the tests get LoadMap to return false.
    m_Props[kBrokenType]->Class = 0x0BADC1A5u;
    m_Props[kTowerType]->AccessCategory = 7;
    m_Props[kTowerType]->UseTerrainBlocking = true;
    m_Props[kTowerType]->BlockSize = 2;
    // The table is given raw pointers while m_Props owns the objects. A test that replaces an
    // entry of m_Props has to call SetProps again for that type.
    m_EntitiesProps.Reset(types);
    for (uint32_t type = 1; type < 5; ++type) m_EntitiesProps.SetProps(type, m_Props[type].get());

    m_Lua = EScr::CreateLuaState(nullptr, 0);
    // Has to be set before Create, so that the logic gets its clutter regions from these parts.
    EGL::SetGameLogicParts(&m_Parts);
    m_PreviousSink = Tw::SetUserNotifySink(&g_MapTestSink);
    // The log lies beside MapTestRoot and not below it, so TearDown removes it separately.
    m_LogPath = (fs::path(::testing::TempDir()) / ("maptest-" + std::to_string(::getpid()) + ".log")).string();
    ASSERT_TRUE(Tw::OpenLogFile(m_LogPath.c_str(), 0));
}

void CMapTest::TearDown() {
    // The logic goes first, while its Lua state, properties and parts still exist.
    Destroy();
    Tw::CloseLog();
    // With an error code the removals do not throw, so a missing file or folder does not disturb
    // the end of a test.
    std::error_code error;
    fs::remove(m_LogPath, error);
    if (m_Lua != nullptr) EScr::CloseLuaState(m_Lua);
    Tw::SetUserNotifySink(m_PreviousSink);
    EGL::SetGameLogicParts(nullptr);
    Tw::SetLogicFileSystems(nullptr, nullptr);
    EGL::DestroyTechnologyIDManager();
    m_IDManagers.clear();
    Tw::GetFileSystemMgr()->UnmountAll();
    fs::remove_all(MapTestRoot(), error);
}

EGL::CGameLogic* CMapTest::Create() {
    EGL::SGameLogicInit init{};
    init.EntitiesProps = &m_EntitiesProps;
    init.SeasonsProps = &m_SeasonsProps;
    init.GlobalScriptState = m_Lua;
    // Both script states are one Lua state, so globals set by the global and the local map script
    // end up together, as in "Order".
    init.LocalScriptState = m_Lua;
    m_Logic = EGL::CreateGameLogic(init);
    // Read after the logic is created and written back with only the queue changed, so the other
    // services stay as they are.
    EGL::SEntityServices services = EGL::GetEntityServices();
    services.CommandQueue = &m_Queue;
    EGL::SetEntityServices(services);
    return m_Logic;
}

void CMapTest::Destroy() {
    if (m_Logic != nullptr) m_Logic->Destroy();
    // Clearing the pointer lets TearDown call this again after a test has already destroyed its
    // logic.
    m_Logic = nullptr;
}

void CMapTest::Run(const std::string& code) { ASSERT_TRUE(m_Lua->RunString(code.c_str())) << code; }

std::string CMapTest::Global(const char* name) {
    lua_State* L = m_Lua->GetLua();
    lua_getglobal(L, name);
    const char* text = lua_tostring(L, -1);
    // lua_tostring gives null for anything but strings and numbers: an unset global becomes "nil",
    // a table "table". The text is copied before the pop, after which Lua may free it.
    std::string value = text != nullptr ? text : lua_isnil(L, -1) ? "nil" : lua_typename(L, lua_type(L, -1));
    lua_pop(L, 1);
    return value;
}

CClutterFake* CMapTest::Clutter() const {
    return m_Logic != nullptr ? dynamic_cast<CClutterFake*>(m_Logic->GetClutterRegionArray()) : nullptr;
}

std::string CMapTest::TakeLog() {
    // Closed before reading so that the file is complete. The reopening is checked with EXPECT
    // because ASSERT cannot be used in a function that returns a value.
    Tw::CloseLog();
    const std::string text = Tw::Testing::ReadFileBytes(m_LogPath);
    EXPECT_TRUE(Tw::OpenLogFile(m_LogPath.c_str(), 0));
    return text;
}

std::string CMapTest::TestFolder() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const fs::path folder = MapTestRoot() / info->name();
    std::error_code error;
    // Each call empties the folder of the running test, so a second call in the same test deletes
    // what the first one wrote there.
    fs::remove_all(folder, error);
    fs::create_directories(folder);
    return folder.string();
}

std::string CMapTest::InfoXml(int32_t version) {
    EGL::CMapInfo info;
    info.Version = version;
    info.Name = "Fixture";
    info.SizeX = 64;
    info.SizeY = 64;
    info.MaxPlayers = 2;
    Tw::CMemoryStream stream;
    info.Save(stream);
    return StreamBytes(stream);
}

std::string CMapTest::MapDataXml(const std::string& entities, int32_t numberOfPlayer) {
    // The entities are inserted as raw XML, so the caller must escape them. Roads and walls stay
    // empty.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<root>\r\n"
           "<MapProps classname=\"EGL::CMapProps\" NumberOfPlayer=\"" +
           std::to_string(numberOfPlayer) +
           "\"><CityLevels/></MapProps>\r\n"
           "<Entities><EntityCollection>" +
           entities +
           "</EntityCollection></Entities>\r\n<Roads><RoadsCollection/></Roads>\r\n"
           "<Walls><WallGateCollection/><WallCollection/></Walls>\r\n</root>\r\n";
}

std::string CMapTest::QuestsXml() {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<root><QuestList><Quest><QuestName>Q_Fixture</QuestName>"
           "<QuestParameter><QuestGiver>2</QuestGiver><BehaviorCollection><Behavior><BehaviorName>Goal_Win"
           "</BehaviorName><Parameters><Parameter>1</Parameter></Parameters></Behavior></BehaviorCollection>"
           "</QuestParameter></Quest></QuestList></root>\r\n";
}

void CMapTest::WriteMapFolder(const std::string& folder, const std::string& entities,
                              const std::vector<std::string>& leaveOut) {
    const fs::path path(folder);
    fs::create_directories(path);
    std::map<std::string, std::string> files;
    files["Info.xml"] = InfoXml(2);
    files["MapData.xml"] = MapDataXml(entities);
    files["Quests.xml"] = QuestsXml();
    // "Order or ''" starts the string if no script ran before; the callbacks append when they are
    // called, so the text shows the order of the load.
    files["MapScript.lua"] = "Order = (Order or '') .. 'global,' "
                             "function GameCallback_SetDefaultValues() Order = Order .. 'defaults,' end "
                             "function GameCallback_NewGame() Order = Order .. 'new game,' end";
    files["LocalMapScript.lua"] = "Order = (Order or '') .. 'local,'";
    files["Clutter.bin.gz"] = "clutter";
    {
        EGL::CTerritoryManager territories;
        territories.Reset(64, 64);
        // West fills columns 0 to 31, north columns 32 to 63 from row 32 on. Cell (40, 5) in the
        // south-east gets no territory.
        const uint32_t west = territories.CreateTerritory(1, "West", 0xFF0000FFu);
        const uint32_t north = territories.CreateTerritory(2, "North", 0xFFFF0000u);
        for (int32_t row = 0; row < 64; ++row) {
            for (int32_t column = 0; column < 64; ++column) {
                if (column < 32) {
                    territories.SetTerritoryIDAt(west, column, row);
                } else if (row >= 32) {
                    territories.SetTerritoryIDAt(north, column, row);
                }
            }
        }
        Tw::CMemoryStream stream;
        EGL::WriteTerritoryFile(territories, stream);
        files["Territory.bin.gz"] = StreamBytes(stream);
    }
    {
        // Nodes border the cells: 65 nodes span 64 cells, and 17 low-resolution nodes span 16
        // steps of 4 cells.
        EGL::CTerrainHiRes hiRes(65, 65);
        EGL::CTerrainLowRes lowRes(17, 17);
        for (int32_t y = 0; y < 65; ++y) {
            // Every node has a height that tells x and y apart in small coordinates: (3, 2) gives
            // 2000 + 30 + 2 = 2032. The highest, 2704 at (64, 64), fits 16 bits.
            for (int32_t x = 0; x < 65; ++x) hiRes.SetHeight(x, y, static_cast<uint16_t>(2000 + x * 10 + y));
        }
        Tw::CMemoryStream stream;
        EGL::WriteTerrainDataFile(stream, hiRes, lowRes, true);
        files["TerrainData.bin.gz"] = StreamBytes(stream);
    }
    for (const auto& [name, bytes] : files) {
        bool left = false;
        // Compared before the name is lowered, so leaveOut needs the spelling used above:
        // "Quests.xml", not "quests.xml".
        for (const std::string& out : leaveOut) left = left || out == name;
        if (left) continue;
        // In lower case, as data folders keep their names.
        std::string diskName = name;
        // tolower is undefined for negative values, hence the cast to unsigned char.
        for (char& c : diskName) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        WriteDiskFile(path / diskName, bytes);
    }
}

void CMapTest::MountFolder(const std::string& folder) {
    ASSERT_TRUE(Tw::GetFileSystemMgr()->MountDirectory(folder.c_str(), false, {}));
}

EGL::CMapInfo CMapTest::MapInfo(int32_t version) const {
    EGL::CMapInfo info;
    info.Version = version;
    return info;
}

bool CMapTest::SaveToMemory(CRecordingSink& sink, bool form) {
    // The ID managers' names beside the set, as the editor keeps them.
    Tw::CMemoryStream ids;
    Tw::SaveAllIDManagers(ids, true);
    // Kept apart from the sink, so sink.Files holds only what the logic stored.
    m_SavedIDManagers = StreamBytes(ids);
    return m_Logic->Save(sink, form, false);
}

void CMapTest::ServeSavedState(const CRecordingSink& sink) {
    // Needs a SaveToMemory before it, which fills m_SavedIDManagers. The files are copied into a
    // member because the file system is used by pointer until TearDown resets it.
    for (const auto& [name, bytes] : sink.Files) m_SavedState.Set(name, bytes);
    Tw::SetLogicFileSystems(nullptr, &m_SavedState);
    Tw::LoadAllIDManagers(*Tw::Testing::StreamWith(m_SavedIDManagers));
}

uint32_t CMapTest::Checksum() const {
    uint32_t crc = 0;
    m_Logic->ComputeStateChecksum(&crc);
    return crc;
}

}  // namespace MapTest
