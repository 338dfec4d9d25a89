// Claiming a territory on the running logic over the sample data: the claim
// goal's batch (gather at the site, build the outpost, gather at home) and
// its end by the territory's owner, and the claim task that forms the army,
// starts the goal and tells the script how the claim ended.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AI/BuildOrders/BuildOrder.h"
#include "AI/Goals/ArmyGather.h"
#include "AI/Goals/BuildingGoals.h"
#include "AI/Goals/ClaimTerritoryGoal.h"
#include "AI/Military/UnitKinds.h"
#include "AI/Tasks/ClaimTask.h"
#include "AI/Tasks/tests/SaveRoundTrip.h"
#include "AI/Tasks/tests/TaskWorld.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "EGameLogic/Territory/TerritoryManager.h"
#include "Script/Lua/LuaApi.h"
#include "Script/Lua/LuaState.h"

namespace EAI::Testing {
namespace {

const EGL::C2DVector kOutpostSite(4400, 2000);
constexpr int32_t kEmptyArmy = 5;

// The script notes every claim callback and every goal trace.
class ClaimTest : public CTaskWorld {
protected:
    bool WithScriptState() const override { return true; }
    void SetUp() override {
        CTaskWorld::SetUp();
        ASSERT_TRUE(Lua()->RunString(
            "Claims = '' Traces = '' "
            "function GameCallback_AIOnClaimCompleted(p, t) Claims = Claims .. 'completed ' .. p .. ':' .. t .. ' ' end "
            "function GameCallback_AIOnClaimFailed(p, t) Claims = Claims .. 'failed ' .. p .. ':' .. t .. ' ' end "
            "function GameCallback_AITraceGoal(p, text) Traces = Traces .. text .. '|' end"));
        CTerritory& node = GetAITerritoryManager().GetOrCreateTerritory(m_Near);
        node.HasFoundValidOutpost = true;
        node.DefaultOutpostCreator.Pos = kOutpostSite;
        node.GoodsMap[TaskTestGood("G_Stone")] = 10;
    }
    std::string Global(const char* name) const {
        lua_State* L = Lua()->GetLua();
        lua_getglobal(L, name);
        std::string text = lua_tostring(L, -1);
        lua_pop(L, 1);
        return text;
    }
    std::string Claims() const { return Global("Claims"); }
    void GiveOutpostCosts() {
        Give("G_Wood", 100);
        Give("G_Stone", 100);
        Give("G_Gold", 10000);
    }
    SClaimData ClaimOfNear() const {
        SClaimData claim;
        claim.TerritoryID = m_Near;
        claim.OutpostPosition = kOutpostSite;
        return claim;
    }
    void SetOwner(int32_t territory, int32_t player) {
        Logic().GetTerritories()->SetTerritoryOwnerAndAcquirer(static_cast<uint32_t>(territory), player, 0);
    }
    // Updates until the predicate holds (at most 40 updates); the kinds of
    // sub-goal met, each once in a row: "gather", "build", "none".
    template <class Step, class Done, class Held>
    std::vector<std::string> UpdateUntil(Step step, Done done, Held held) {
        std::vector<std::string> met;
        for (int32_t i = 0; i < 40 && !done(); ++i) {
            const CGoal* goal = held();
            const CGoal* sub = goal != nullptr ? goal->GetCurrentSubGoal() : nullptr;
            const char* kind = dynamic_cast<const CGoalArmyGather*>(sub)     ? "gather"
                               : dynamic_cast<const CGoalBuildBuilding*>(sub) ? "build"
                                                                             : "none";
            if (met.empty() || met.back() != kind) met.emplace_back(kind);
            step();
        }
        EXPECT_TRUE(done());
        return met;
    }
    std::vector<std::string> UpdateGoalUntil(CGoal& goal, const std::function<bool()>& done) {
        int32_t turn = 1000;
        return UpdateUntil([&goal, &turn] { goal.Update(++turn); }, done, [&goal] { return &goal; });
    }
    // The outpost site the build goal placed, once it has.
    static EGL::CBuilding* PlacedOutpost(CGoal& goal) {
        auto* build = dynamic_cast<CGoalBuildBuilding*>(goal.GetCurrentSubGoal());
        return build != nullptr ? Building(build->GetBuildingID()) : nullptr;
    }
};

// Without the outpost's costs the build goal fails its sixth try: the army
// still goes home, then the claim fails; terminating releases the army.
TEST_F(ClaimTest, AnOutpostThatCannotBeBuiltFailsTheClaimAfterTheWayHome) {
    CMilitaryForces& forces = m_AI->General.GetForces();
    ASSERT_TRUE(forces.MarkArmy(kEmptyArmy, true));
    CGoalClaimTerritory goal(kPlayer, kEmptyArmy, ClaimOfNear());
    ASSERT_EQ(goal.Activate(), GOAL_STATUS_ACTIVE);
    const std::vector<std::string> met =
        UpdateGoalUntil(goal, [&goal] { return goal.GetGoalStatus() != GOAL_STATUS_ACTIVE; });
    EXPECT_EQ(met, (std::vector<std::string>{"gather", "build", "gather", "none"}));
    EXPECT_EQ(goal.GetGoalStatus(), GOAL_STATUS_FAILED);
    EXPECT_EQ(goal.GetClaimFlags(), uint32_t(CGoalClaimTerritory::CLAIM_FLAG_BUILD_FAILED));
    EXPECT_EQ(goal.GetOutpostID(), 0);

    EXPECT_NE(forces.GetArmyData(kEmptyArmy)->Flags & CArmyData::kFlagInUse, 0u);
    goal.Terminate();
    EXPECT_EQ(forces.GetArmyData(kEmptyArmy)->Flags & CArmyData::kFlagInUse, 0u);
    // The claim traces its end with what it claimed.
    EXPECT_NE(Global("Traces").find("OnTerminate EAI::CGoalClaimTerritory Player: 1 -- Claim territory: " +
                                    std::to_string(m_Near)),
              std::string::npos)
        << Global("Traces");
}

// Once the outpost stands, the claim waits for the territory's owner:
// nobody keeps it active, the player completes it, and another player
// taking the land on the army's way home fails it.
TEST_F(ClaimTest, ABuiltOutpostEndsTheClaimByTheTerritorysOwner) {
    GiveOutpostCosts();
    for (const int32_t taker : {kPlayer, 2}) {
        SCOPED_TRACE(taker);
        SetOwner(m_Near, 0);
        CGoalClaimTerritory goal(kPlayer, kEmptyArmy, ClaimOfNear());
        ASSERT_EQ(goal.Activate(), GOAL_STATUS_ACTIVE);
        UpdateGoalUntil(goal, [&goal] { return PlacedOutpost(goal) != nullptr; });
        EGL::CBuilding* outpost = PlacedOutpost(goal);
        ASSERT_NE(outpost, nullptr);
        outpost->IncreaseConstructionProgress(1.0f);
        const int32_t outpostId = static_cast<int32_t>(outpost->GetID());
        if (taker != kPlayer) SetOwner(m_Near, taker);
        const std::vector<std::string> met = UpdateGoalUntil(goal, [&goal, taker] {
            return goal.GetCurrentSubGoal() == nullptr || (taker != kPlayer && goal.GetGoalStatus() != 1);
        });
        EXPECT_EQ(goal.GetClaimFlags(), uint32_t(CGoalClaimTerritory::CLAIM_FLAG_OUTPOST_BUILT));
        EXPECT_EQ(goal.GetOutpostID(), outpostId);
        if (taker == kPlayer) {
            SetOwner(m_Near, 0);
            EXPECT_EQ(goal.Update(2000), GOAL_STATUS_ACTIVE) << "nobody owns the land yet";
            SetOwner(m_Near, kPlayer);
            EXPECT_EQ(goal.Update(2001), GOAL_STATUS_COMPLETED);
        } else {
            EXPECT_EQ(goal.Update(2000), GOAL_STATUS_FAILED);
        }
        goal.Terminate();
        outpost->Delete(false);
        Turns(1);
    }
}

// A stored claim goal keeps its claim, army, flags and outpost.
TEST_F(ClaimTest, AStoredClaimGoalReadsBack) {
    SClaimData claim = ClaimOfNear();
    claim.OutpostOrientation = 1.25f;
    claim.Flags = 7;
    CGoalClaimTerritory goal(kPlayer, 9, claim);
    for (const uint32_t mode : kAllModes) {
        SCOPED_TRACE(mode);
        auto stream = WritePart(mode, [&goal](Tw::ISerializer& s) { s.WriteObject(&goal, "Goal", 0); });
        std::unique_ptr<CGoal> read;
        ReadPart(*stream, [&read](Tw::ISerializer& s) { read = ReadGoalObject(&s, "Goal", 0); });
        auto* claimGoal = dynamic_cast<CGoalClaimTerritory*>(read.get());
        ASSERT_NE(claimGoal, nullptr);
        EXPECT_EQ(claimGoal->GetOwnerID(), kPlayer);
        EXPECT_EQ(claimGoal->GetArmyID(), 9);
        EXPECT_EQ(claimGoal->GetClaimData().TerritoryID, m_Near);
        EXPECT_EQ(claimGoal->GetClaimData().OutpostPosition, kOutpostSite);
        EXPECT_FLOAT_EQ(claimGoal->GetClaimData().OutpostOrientation, 1.25f);
        EXPECT_EQ(claimGoal->GetClaimData().Flags, 7u);
    }
}

// Saves of the first version named the army and the flags both
// "ClaimFlags"; the text form keeps no version, so either names read.  Of
// two children of one name a text block hands out the first only: the army
// is read, the flags start at 0 instead of repeating the army.
TEST_F(ClaimTest, AClaimGoalOfTheFirstVersionReadsFromText) {
    CGoalClaimTerritory goal(kPlayer, 9, ClaimOfNear());
    auto stream = WritePart(Tw::SerializationModeXml, [&goal](Tw::ISerializer& s) { s.WriteObject(&goal, "Goal", 0); });
    std::string text(reinterpret_cast<const char*>(stream->GetData()), stream->GetSize());
    // The goal's own "Flags" is the last one, after the claim's.
    const auto rename = [&text](const std::string& from, size_t at) {
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), "ClaimFlags");
    };
    rename("Flags", text.rfind("</Flags>") + 2);
    rename("Flags", text.rfind("<Flags>") + 1);
    rename("ArmyID", text.find("</ArmyID>") + 2);
    rename("ArmyID", text.find("<ArmyID>") + 1);
    Tw::CMemoryStream old;
    old.Write(text.data(), static_cast<uint32_t>(text.size()));
    old.SetPosition(0);
    std::unique_ptr<CGoal> read;
    ReadPart(old, [&read](Tw::ISerializer& s) { read = ReadGoalObject(&s, "Goal", 0); });
    auto* claimGoal = dynamic_cast<CGoalClaimTerritory*>(read.get());
    ASSERT_NE(claimGoal, nullptr);
    EXPECT_EQ(claimGoal->GetArmyID(), 9);
    EXPECT_EQ(claimGoal->GetClaimFlags(), 0u);
    EXPECT_EQ(claimGoal->GetClaimData().TerritoryID, m_Near);
}

// The claim's outpost follows the climate zone's name whatever its case.
TEST(ClaimOutpostTest, TheClimateZoneIsComparedWithoutLetterCase) {
    EXPECT_STREQ(GetOutpostTypeNameOfClimateZone("northEUROPE", true), "B_Outpost_NE");
    EXPECT_STREQ(GetOutpostTypeNameOfClimateZone("NorthEurope", true), "B_Outpost_NE");
    EXPECT_STREQ(GetOutpostTypeNameOfClimateZone("northEUROPE", false), "B_Outpost_ME");
    EXPECT_STREQ(GetOutpostTypeNameOfClimateZone(nullptr, true), "B_Outpost_ME");
}

// The task reports the end of its claim to the script once: failed (no
// money for the outpost), then completed (the land becomes the player's).
TEST_F(ClaimTest, TheClaimTaskTellsTheScriptOnceHowTheClaimEnded) {
    CTaskClaim task(kPlayer);
    int32_t turn = 100;
    const auto held = [&task] { return task.GetGoalSlot().GetGoal(); };
    const auto runUntilEmpty = [this, &task, &turn, &held] {
        UpdateUntil([&task, &turn] { Run(task, ++turn); }, [&held] { return held() == nullptr; }, held);
    };
    ASSERT_EQ(task.GetGoalSlot().SetGoal(std::make_unique<CGoalClaimTerritory>(kPlayer, kEmptyArmy, ClaimOfNear())),
              GOAL_STATUS_ACTIVE);
    runUntilEmpty();
    const std::string failed = "failed 1:" + std::to_string(m_Near) + " ";
    EXPECT_EQ(Claims(), failed);

    GiveOutpostCosts();
    task.GetGoalSlot().SetGoal(std::make_unique<CGoalClaimTerritory>(kPlayer, kEmptyArmy, ClaimOfNear()));
    CGoal& goal = *task.GetGoalSlot().GetGoal();
    UpdateUntil([&task, &turn] { Run(task, ++turn); }, [&goal] { return PlacedOutpost(goal) != nullptr; }, held);
    ASSERT_NE(PlacedOutpost(goal), nullptr);
    PlacedOutpost(goal)->IncreaseConstructionProgress(1.0f);
    SetOwner(m_Near, kPlayer);
    runUntilEmpty();
    EXPECT_EQ(Claims(), failed + "completed 1:" + std::to_string(m_Near) + " ");
    for (int32_t i = 0; i < 3; ++i) Run(task, ++turn);
    EXPECT_EQ(Claims(), failed + "completed 1:" + std::to_string(m_Near) + " ") << "nothing is told twice";
}

// With no goal the task takes the next claimable request into the first
// free army with the knight and starts its claim; with no army free the
// request waits, and a request no army can be formed for is reported.
TEST_F(ClaimTest, TheClaimTaskFormsAnArmyWithTheKnight) {
    GiveOutpostCosts();
    CMilitaryForces& forces = m_AI->General.GetForces();
    CTaskClaim task(kPlayer);
    SClaimData claim = ClaimOfNear();
    const auto queue = [this, &claim] {
        Fact<FS::CFact>("CTER").Invalidate();
        ASSERT_TRUE(m_AI->Director.Claim(*m_AI, claim));
    };

    queue();
    Run(task, 1);
    EXPECT_EQ(task.GetGoalSlot().GetGoal(), nullptr) << "no knight";
    EXPECT_EQ(Claims(), "failed 1:" + std::to_string(m_Near) + " ");
    EXPECT_TRUE(m_AI->Director.GetClaims().empty());

    const uint32_t knight = Make("H_Knight_Wisdom", 3500, 2000, kPlayer);
    ASSERT_NE(knight, 0u);
    auto* players = dynamic_cast<EGL::CPlayerManager*>(Logic().GetPlayerManager());
    players->GetPlayerStatus(kPlayer)->SetPrimaryKnightID(static_cast<int32_t>(knight));
    forces.RegisterUnit(static_cast<int32_t>(knight), UNIT_KIND_HERO, false);
    for (int32_t army = kFirstFreeArmy; army < kArmyCount; ++army) forces.MarkArmy(army, true);
    queue();
    Run(task, 2);
    EXPECT_EQ(task.GetGoalSlot().GetGoal(), nullptr) << "no army is free";
    EXPECT_EQ(m_AI->Director.GetClaims().size(), 1u);

    forces.MarkArmy(6, false);
    Run(task, 3);
    auto* goal = dynamic_cast<CGoalClaimTerritory*>(task.GetGoalSlot().GetGoal());
    ASSERT_NE(goal, nullptr);
    EXPECT_EQ(goal->GetArmyID(), 6);
    EXPECT_EQ(goal->GetClaimData().TerritoryID, m_Near);
    EXPECT_EQ(goal->GetGoalStatus(), GOAL_STATUS_ACTIVE);
    EXPECT_EQ(forces.GetUnitManager().GetUnit(static_cast<int32_t>(knight))->GetArmyID(), 6);
    EXPECT_NE(forces.GetArmyData(6)->Flags & CArmyData::kFlagInUse, 0u);
    EXPECT_TRUE(m_AI->Director.GetClaims().empty());
    task.OnRemoved();
    EXPECT_EQ(forces.GetArmyData(6)->Flags & CArmyData::kFlagInUse, 0u) << "the ended claim releases its army";
}

}  // namespace
}  // namespace EAI::Testing
