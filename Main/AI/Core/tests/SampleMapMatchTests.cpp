// The sample map's two players as computer players, activated as a map
// script activates them, left to play against each other for a while.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "AI/Core/tests/AICoreWorld.h"
#include "AI/Players/AIPlayer.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/MapInfo/MapInfo.h"
#include "EGameLogic/Testing/MemoryFileSystem.h"
#include "Script/Lua/LuaState.h"
#include "TwLib/DataFolders/Mount.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/IDManager/IDManagerFiles.h"
#include "TwLib/Streams/MemoryStream.h"
#include "TwLib/Streams/OpenFlags.h"

namespace EAI::Testing {
namespace {

class SampleMapMatchTest : public CAICoreWorld {
protected:
    bool WithScriptState() const override { return true; }
    void MakeMap() override {
        EGL::CMapInfo info;
        std::unique_ptr<Tw::IStream> stream =
            Tw::GetFileSystemMgr()->OpenFile("maps\\sample\\Info.xml", Tw::kOpenFlagsReadQuiet);
        ASSERT_NE(stream, nullptr);
        info.Load(*stream);
        ASSERT_TRUE(Logic().LoadMap("maps\\sample", info));
    }

    // The players made computer players by the map's script, the core told
    // the map has started.
    void StartMatch() {
        Core().OnMapStarted();
        ASSERT_TRUE(Lua()->RunString("AICore.CreateAIPlayer(1) AICore.CreateAIPlayer(2)"));
    }

    std::string SaveAI() {
        CMemoryAISave stored;
        Core().SaveAI(stored, true);
        return stored.Files.Has("GlobalAI.bin") ? stored.Files.Get("GlobalAI.bin") : std::string();
    }
    uint32_t Checksum() {
        uint32_t crc = 0;
        Logic().ComputeStateChecksum(&crc);
        return crc;
    }
};

// Where a match stands: the stored AI and the logic's state checksum.
struct SMatchState {
    std::string AI;
    uint32_t Checksum = 0;
    uint32_t Turn = 0;
};

class SampleMapReplayTest : public SampleMapMatchTest {
protected:
    void MakeMap() override {
        if (!m_Fresh) SampleMapMatchTest::MakeMap();
    }
    void TearDown() override {
        SampleMapMatchTest::TearDown();
        Tw::SetLogicFileSystems(nullptr, nullptr);
    }
    SMatchState State() { return {SaveAI(), Checksum(), Logic().GetCurrentTurn()}; }
    // A new logic and AI core over the sample data (with the map unless
    // fresh).
    void Restart(bool fresh) {
        SampleMapMatchTest::TearDown();
        m_Fresh = fresh;
        SampleMapMatchTest::SetUp();
        m_Fresh = false;
    }

    bool m_Fresh = false;
};

class CMatchSaveSink final : public EGL::ISaveSink {
public:
    bool Store(const char* name, Tw::CMemoryStream& stream) override {
        Files.Set(name, std::string(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize()));
        return true;
    }
    EGL::Testing::CMemoryFileSystem Files;
};

// As many turns as three runs of the match fit into a test's minute under
// the sanitizers.
constexpr int32_t kMatchTurns = 8000;

TEST_F(SampleMapReplayTest, TheMatchIsTheSameOnEveryRunAndAfterASaveAndLoadHalfway) {
    StartMatch();
    Turns(kMatchTurns);
    const SMatchState first = State();
    ASSERT_FALSE(first.AI.empty());
    for (int32_t player : {1, 2}) {
        CAIPlayerHandler& handler = Core().GetPlayerHandler();
        SCOPED_TRACE(player);
        CAIPlayer* ai = handler.GetAIPlayer(player, true);
        ASSERT_NE(ai, nullptr) << "the player stays active";
        EXPECT_NE(Entity(static_cast<uint32_t>(ai->AIHomePositionEntityID)), nullptr) << "its home stands";
        EXPECT_TRUE(handler.IsAIPlayerAlive(player));
        EXPECT_TRUE(ai->CEO.GetTasks().HasTask("CTaskProcessBuildPhases"));
        EXPECT_TRUE(ai->Director.GetTasks().HasTask("CTaskClaim"));
        EXPECT_TRUE(ai->General.GetTasks().HasTask("CTaskIdleTroops"));
        EXPECT_GT(ai->General.GetForces().GetUnitManager().GetUnitCount(), 0u) << "its knight is on its records";
    }

    // A second run, saved halfway and played on to the end.
    Restart(false);
    StartMatch();
    Turns(kMatchTurns / 2);
    CMatchSaveSink logic;
    ASSERT_TRUE(Logic().Save(logic, true, false));
    // The names of the identifiers beside the state, as a saved game keeps
    // them.
    Tw::CMemoryStream names;
    Tw::SaveAllIDManagers(names, true);
    CMemoryAISave ai;
    Core().SaveAI(ai, true);
    Turns(kMatchTurns - kMatchTurns / 2);
    const SMatchState second = State();
    EXPECT_EQ(second.Turn, first.Turn);
    EXPECT_EQ(second.Checksum, first.Checksum) << "the logic went the same way";
    EXPECT_TRUE(second.AI == first.AI) << "the AI went the same way";

    // The halfway save read into a new logic and AI core: the AI reads back
    // to what was stored, and the logic and the AI play on to the same end.
    Restart(true);
    names.SetPosition(0);
    Tw::LoadAllIDManagers(names);
    Tw::SetLogicFileSystems(nullptr, &logic.Files);
    ASSERT_TRUE(Logic().Load("ignored", false));
    Core().LoadAIFrom(ai.Files);
    EXPECT_TRUE(SaveAI() == ai.Files.Get("GlobalAI.bin")) << "the stored AI reads back to itself";
    CAIPlayerHandler& handler = Core().GetPlayerHandler();
    ASSERT_NE(handler.GetAIPlayer(1, true), nullptr);
    ASSERT_NE(handler.GetAIPlayer(2, true), nullptr);
    Turns(kMatchTurns - kMatchTurns / 2);
    const SMatchState loaded = State();
    EXPECT_EQ(loaded.Turn, first.Turn);
    EXPECT_EQ(loaded.Checksum, first.Checksum) << "the loaded logic went the same way";
    EXPECT_TRUE(loaded.AI == first.AI) << "the loaded AI went the same way";
    EXPECT_NE(handler.GetAIPlayer(1, true), nullptr);
    EXPECT_NE(handler.GetAIPlayer(2, true), nullptr);
}

}  // namespace
}  // namespace EAI::Testing
