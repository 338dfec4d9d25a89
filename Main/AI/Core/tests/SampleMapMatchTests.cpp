// The sample map's two players as computer players, activated as a map
// script activates them, left to play against each other for a while.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AI/Core/tests/AICoreWorld.h"
#include "AI/BuildOrders/BuildOrder.h"
#include "AI/Facts/BuildingFacts.h"
#include "AI/Players/AIPlayer.h"
#include "AI/Tasks/AttackTask.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/MapInfo/MapInfo.h"
#include "EGameLogic/Testing/MemoryFileSystem.h"
#include "Script/Lua/LuaApi.h"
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

    // The players made computer players by the map's script (which also
    // sets them against each other), the core told the map has started.
    void StartMatch() {
        Core().OnMapStarted();
        ASSERT_TRUE(Lua()->RunString("SampleMap_StartComputerPlayers()"));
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

// What the logic tells the script while the match runs, kept as the map's
// script would keep it: which player's units hurt which other player's
// units, and which territory each player came to own.
constexpr const char* kMatchRecorder =
    "SampleMatch = { Fought = {}, Claimed = {} } "
    "function GameCallback_EntityHurt(victim, victimPlayer, attacker, attackerPlayer) "
    "    if attackerPlayer ~= 0 and victimPlayer ~= 0 and victimPlayer ~= attackerPlayer "
    "       and Logic.IsEntityInCategory(attacker, EntityCategories.Military) == 1 "
    "       and Logic.IsEntityInCategory(victim, EntityCategories.Military) == 1 then "
    "        SampleMatch.Fought[attackerPlayer] = victimPlayer "
    "    end "
    "end "
    "function GameCallback_TerritoryOwnershipChanged(territory, player) "
    "    if player ~= 0 then SampleMatch.Claimed[player] = territory end "
    "end";

class SampleMapMatchFactsTest : public SampleMapMatchTest {
protected:
    // A number the script computes; -1 for anything else.
    int32_t ScriptNumber(const std::string& expression) {
        if (!Lua()->RunString(("SampleMatchNumber = " + expression).c_str())) return -1;
        lua_State* L = Lua()->GetLua();
        lua_getglobal(L, "SampleMatchNumber");
        const int32_t value = lua_isnumber(L, -1) ? static_cast<int32_t>(lua_tonumber(L, -1)) : -1;
        lua_pop(L, 1);
        return value;
    }
    // Whether a building of the type stands for the player at the place.
    static bool StandsAt(int32_t player, uint32_t type, const EGL::C2DVector& at) {
        const EGL::CEntityManager* entities = EGL::GetEntityManager();
        for (int32_t slot = 0; slot <= entities->GetHighestUsedSlot(); ++slot) {
            const EGL::CEntity* entity = entities->GetSlot(slot).Item;
            if (entity != nullptr && !entity->IsRemoved() && entity->PlayerID == player && entity->EntityType == type &&
                entity->Position.GetDistance(at) < 50.0f) {
                return true;
            }
        }
        return false;
    }
};

// Twenty thousand turns, about five and a half hours of play: one match
// and its checks fit into a minute under the sanitizers.
constexpr int32_t kFactsTurns = 20000;

TEST_F(SampleMapMatchFactsTest, EachComputerPlayerBuildsClaimsAndFights) {
    ASSERT_TRUE(Lua()->RunString(kMatchRecorder));
    StartMatch();
    CAIPlayerHandler& handler = Core().GetPlayerHandler();
    // The buildings each player took off the map to build them again.
    std::vector<std::pair<uint32_t, EGL::C2DVector>> orders[3];
    for (int32_t player : {1, 2}) {
        CAIPlayer* ai = handler.GetAIPlayer(player, true);
        ASSERT_NE(ai, nullptr);
        auto* placed = ai->GetFactAs<CFactListOfOwnDestroyedBuildings>(FS::MakeFactCode("BLDP"));
        ASSERT_NE(placed, nullptr);
        for (size_t i = 0; CBuildOrder* order = placed->PeekOrder(i); ++i) {
            if (auto* building = dynamic_cast<CBuildOrderBuilding*>(order)) {
                EXPECT_FALSE(StandsAt(player, building->BuildingType, building->TargetPosition)) << "taken off the map";
                orders[player].emplace_back(building->BuildingType, building->TargetPosition);
            }
        }
        EXPECT_FALSE(orders[player].empty()) << player;
    }

    bool attacked[3] = {};
    for (int32_t turn = 0; turn < kFactsTurns; turn += 100) {
        Turns(100);
        for (int32_t player : {1, 2}) {
            CAIPlayer* ai = handler.GetAIPlayer(player, true);
            auto* attacks =
                ai != nullptr ? dynamic_cast<CTaskAttackFSM*>(ai->CEO.GetTasks().GetTask("CTaskAttackFSM")) : nullptr;
            for (int32_t slot = 0; attacks != nullptr && slot < CTaskAttackFSM::kSlotCount; ++slot) {
                attacked[player] = attacked[player] || attacks->GetSlotGoal(slot) != nullptr;
            }
        }
    }

    for (int32_t player : {1, 2}) {
        SCOPED_TRACE(player);
        bool built = false;
        for (const auto& [type, at] : orders[player]) built = built || StandsAt(player, type, at);
        EXPECT_TRUE(built) << "a building of its build orders was placed again";
        const std::string index = "[" + std::to_string(player) + "]";
        const int32_t territory = ScriptNumber("SampleMap_ClaimTerritories" + index);
        EXPECT_GT(territory, 0);
        EXPECT_EQ(ScriptNumber("SampleMatch.Claimed" + index), territory) << "it claimed its outpost site's territory";
        EXPECT_TRUE(attacked[player]) << "it ran an attack";
        EXPECT_EQ(ScriptNumber("SampleMatch.Fought" + index), 3 - player) << "its fighters hurt the other player's";
    }
}

}  // namespace
}  // namespace EAI::Testing
