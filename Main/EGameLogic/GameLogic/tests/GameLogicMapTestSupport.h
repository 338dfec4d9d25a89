#pragma once
// A game logic with its real parts (but a recording stand-in for the clutter
// regions) over the sample data's logic files, for the tests of map loads,
// new maps and saved states: a few entity types, one Lua state for both
// script states, a recording net-event queue, the log in a file of the
// test, map folders written from fixture texts, and an in-memory file
// system for saved states.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "EGameLogic/Core/GameLogicInit.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/LogicNeighbours.h"
#include "EGameLogic/MapInfo/MapInfo.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Props/SeasonsHandlerProps.h"
#include "EGameLogic/Testing/MemoryFileSystem.h"
#include "Script/Lua/LuaState.h"
#include "TwLib/Errors/UserNotify.h"
#include "TwLib/FileSystem/FileSystem.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Streams/MemoryStream.h"

namespace MapTest {

// The clutter regions as a recording stand-in: the data folder it read
// from and a count that the saved state keeps.  A data folder without
// "Clutter.bin.gz" is refused, as a missing grid file is.
class CClutterFake final : public EGL::IClutterRegionArray, public EGL::ISavedState {
public:
    void LoadFromDataFolder(Tw::IFileSystem& fileSystem, const Tw::CStr& dataFolder) override;
    void Reset() override {
        Count = 0;
        Resets++;
    }
    void SerializeState(Tw::ISerializer* serializer) override;

    std::string Folder;
    uint32_t Count = 0;
    int Resets = 0;
};

// The default parts with the clutter stand-in.
class CMapTestParts final : public EGL::CGameLogicParts {
public:
    std::unique_ptr<EGL::IClutterRegionArray> CreateClutterRegionArray() override {
        return std::make_unique<CClutterFake>();
    }
};

// The events posted to the net event queue, by id.
class CRecordingQueue final : public Tw::IPostEvent {
public:
    void PostEvent(Tw::CEvent& event) override { Posted.push_back(event.GetEventId()); }
    std::vector<uint32_t> Posted;
};

using CMemoryFileSystem = EGL::Testing::CMemoryFileSystem;

// A sink that keeps every file in order, and can refuse one.
class CRecordingSink final : public EGL::ISaveSink {
public:
    bool Store(const char* name, Tw::CMemoryStream& stream) override;
    std::vector<std::string> Names;
    std::map<std::string, std::string> Files;
    std::string Refuse;  // a file name the sink does not take
};

class CMapTest : public ::testing::Test {
protected:
    // Entity types of the fixture.
    static constexpr uint32_t kRockType = 1;    // "D_Rock", an ornament
    static constexpr uint32_t kFishType = 2;    // "R_Fish", the shallow-water resource
    static constexpr uint32_t kBrokenType = 3;  // "D_Broken", of a class nobody registered
    static constexpr uint32_t kTowerType = 4;   // "B_Tower", a building with terrain blocking

    void SetUp() override;
    void TearDown() override;

    // A logic with its real parts over the fixture's type data and Lua state;
    // the recording queue is the net event queue.
    EGL::CGameLogic* Create();
    void Destroy();
    // Runs a chunk in the Lua state; a global's text ("nil" when unset).
    void Run(const std::string& code);
    std::string Global(const char* name);
    CClutterFake* Clutter() const;

    // The log written since the last call.
    std::string TakeLog();

    // A folder of this test on the disk (made empty), and a path below it.
    std::string TestFolder();
    // A map folder of fixture files at the disk folder: Info.xml (version
    // 2), MapData.xml with the entities given as "E" elements (none by
    // default) and MapProps, Territory.bin.gz (a 64 x 64 grid: territory 1
    // of player 1 in the west half, 2 of player 2 in the north-east),
    // TerrainData.bin.gz (65 x 65 nodes), Clutter.bin.gz, Quests.xml and
    // the two scripts setting globals, named in lower case.  Files can be
    // left out (by these names).
    void WriteMapFolder(const std::string& folder, const std::string& entities = "",
                        const std::vector<std::string>& leaveOut = {});
    static std::string InfoXml(int32_t version);
    static std::string MapDataXml(const std::string& entities, int32_t numberOfPlayer = 2);
    static std::string QuestsXml();
    // Only the sample data's shared folder (the logic's files).
    void MountSampleData();
    // Mounts the disk folder after the mounted ones.
    void MountFolder(const std::string& folder);
    EGL::CMapInfo MapInfo(int32_t version = 2) const;

    // Saves the logic into a recording sink (and the ID managers' names
    // beside it); the files then serve the saved game file system and the ID
    // managers take their remap tables from the names.
    bool SaveToMemory(CRecordingSink& sink, bool form = true);
    void ServeSavedState(const CRecordingSink& sink);
    uint32_t Checksum() const;

    CMapTestParts m_Parts;
    CRecordingQueue m_Queue;
    CMemoryFileSystem m_SavedState;
    // A month of two minutes, an update every ten seconds.
    EGL::CSeasonsHandlerProps m_SeasonsProps{120, 0.5f, 10, 3};
    EGL::CEntitiesProps m_EntitiesProps;
    std::vector<std::unique_ptr<EGL::CEntityProps>> m_Props;
    std::vector<std::unique_ptr<Tw::CIDManager>> m_IDManagers;
    EGL::CGameLogic* m_Logic = nullptr;
    EScr::CLuaState* m_Lua = nullptr;
    Tw::IUserNotifySink* m_PreviousSink = nullptr;
    std::string m_LogPath;
    std::string m_SavedIDManagers;
};

}  // namespace MapTest
