// The "Logic" functions over the needs of the buildings' inhabitants, the
// workers' needs, striking workers and luxury goods, on a running logic over
// the sample data; the worker-needs and wealth-need behaviors are fakes.

#include <gtest/gtest.h>

#include <string>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/InhabitantAspect.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "GGlue/SampleData/tests/ScriptFunctionsTestFakes.h"
#include "GGlue/SampleData/tests/ScriptFunctionsTestSupport.h"

namespace GGlue::SampleData {
namespace {

// Runs script calls as text against a live game logic and compares what each call gives back,
// covering building needs, illness, strikes and luxury goods. Each test places its own entities,
// splices their ids into the call strings and hands the rows to ExpectCases. The rows work on the
// same entities and build on one another, so a setter has to stay ahead of the getter that reads
// it back. Some outcomes are checked straight on the C++ objects instead, past the script layer.
class NeedsScriptTest : public CScriptFunctionsTest {
protected:
    static std::string Id(uint32_t id) { return std::to_string(id); }
    // Dereferences without a check, so the id must belong to a building that has an inhabitant
    // aspect. The reference points into the live building, so a write through it is what the next
    // script call sees.
    EGL::CBuildingInhabitantAspect& Aspect(uint32_t building) {
        return *EntityAs<EGL::CBuilding>(building)->GetInhabitantAspect();
    }
};

TEST_F(NeedsScriptTest, FunctionsAreRegisteredInTheirStates) {
    // The readers all carry true and the writers false, except SetLuxuryGoodState, which changes
    // state and still carries true.
    ExpectStates({{"IsNeedActive", true},
                  {"SetNeedActive", false},
                  {"SetNeedActiveForAllBuildings", false},
                  {"GetNeedState", true},
                  {"SetNeedState", false},
                  {"GetNeedAttentionThreshold", true},
                  {"GetNeedCriticalThreshold", true},
                  {"SetNeedAttentionThreshold", false},
                  {"SetNeedCriticalThreshold", false},
                  {"IsNeedCritical", true},
                  {"IsNeedAttention", true},
                  {"GetFoundNoGoodForNeed", true},
                  {"MakeBuildingIll", false},
                  {"MakeSettlerIll", false},
                  {"IsStarving", true},
                  {"IsIll", true},
                  {"IsBored", true},
                  {"GetNumberOfStrikingWorkersPerNeed", true},
                  {"GetNumberOfStrikingWorkersPerNeedAtMarketplace", true},
                  {"GetLuxuryGoodIndex", true},
                  {"SetLuxuryGoodState", true},
                  {"GetLuxuryGoodEndTurn", true}});
}

TEST_F(NeedsScriptTest, BuildingNeedsTakeNeedsOneToEight) {
    const uint32_t bakery = Make("B_Bakery", 3000, 3000, 1);
    // A target that is no inhabited building: the rows that pass its id expect 0 or nothing and
    // carry the extra true.
    const uint32_t rock = Make("D_Rock", 6000, 6000, 0);
    // Stops the test here if the bakery can't hold needs, before the rows and the Aspect call
    // below rely on it.
    ASSERT_NE(EntityAs<EGL::CBuilding>(bakery), nullptr);
    ASSERT_NE(EntityAs<EGL::CBuilding>(bakery)->GetInhabitantAspect(), nullptr);
    const std::string b = Id(bakery);
    // Out-of-range values are clamped to 0..1, while a need outside 1 to 8 or a 0/0 state is
    // refused. State 7 reads back as 1, threshold 1.5 as 1 and -2 as 0. With the state at 1 the
    // need is critical at threshold 1, so equality counts, but it wants no attention at threshold
    // 0. The last true in a row marks the calls with a refused argument.
    ExpectCases({
        {"Logic.SetNeedActive(" + b + ", 1, true)", ""},
        {"Logic.IsNeedActive(" + b + ", 1)", "true"},
        {"Logic.SetNeedState(" + b + ", 1, 0.25)", ""},
        {"Logic.GetNeedState(" + b + ", 1)", "0.25"},
        {"Logic.SetNeedState(" + b + ", 1, 7)", ""},
        {"Logic.GetNeedState(" + b + ", 1)", "1"},
        {"Logic.SetNeedState(" + b + ", 0, 0.5)", "", true},
        {"Logic.GetNeedState(" + b + ", 9)", "0", true},
        {"Logic.IsNeedActive(" + b + ", 0)", "false", true},
        {"Logic.SetNeedState(" + b + ", 1, 0/0)", "", true},
        {"Logic.SetNeedCriticalThreshold(" + b + ", 1, 1.5)", ""},
        {"Logic.GetNeedCriticalThreshold(" + b + ", 1)", "1"},
        {"Logic.SetNeedAttentionThreshold(" + b + ", 1, -2)", ""},
        {"Logic.GetNeedAttentionThreshold(" + b + ", 1)", "0"},
        {"Logic.IsNeedCritical(" + b + ", 1)", "true"},
        {"Logic.IsNeedAttention(" + b + ", 1)", "false"},
        {"Logic.GetFoundNoGoodForNeed(" + b + ", 1)", "false"},
        {"Logic.GetNeedState(" + Id(rock) + ", 1)", "0", true},
        {"Logic.GetNeedState(0, 1)", "0", true},
        // Illness: need 7 at 0 is critical while the need is active.
        {"Logic.SetNeedActive(" + b + ", 7, true)", ""},
        {"Logic.MakeBuildingIll(" + b + ")", ""},
        {"Logic.GetNeedState(" + b + ", 7)", "0"},
        {"Logic.IsNeedCritical(" + b + ", 7)", "true"},
        {"Logic.SetNeedActive(" + b + ", 7, false)", ""},
        {"Logic.IsNeedCritical(" + b + ", 7)", "false"},
        {"Logic.MakeBuildingIll(" + Id(rock) + ")", "", true},
    });
    // Asked on the aspect itself, since the script call already answers false for need 0 by
    // refusing it.
    EXPECT_FALSE(Aspect(bakery).IsNeedActive(0));
}

TEST_F(NeedsScriptTest, SettlersFallIllInTheirWorkplaceAndPlayersSetNeedsEverywhere) {
    const uint32_t bakery = Make("B_Bakery", 3000, 3000, 1);
    const uint32_t second = Make("B_Bakery", 5000, 3000, 1);
    // Same building type but player 2, to show that the call for player 1 stops at that player's
    // own buildings.
    const uint32_t foreign = Make("B_Bakery", 5000, 6000, 2);
    const uint32_t baker = Make("U_Woodcutter", 2000, 2000, 1);
    const uint32_t idle = Make("U_Woodcutter", 2200, 2000, 1);
    // MakeSettlerIll reaches the building through this attachment: need 7 of the bakery drops, not
    // a value on the settler. The idle settler has no workplace, so his row is a refused one.
    Entity(baker)->AttachEntity(EGL::ATTACHMENT_WORKER_WORKPLACE, bakery, 0, 0);
    // Starts need 7 at full, so that the 0 read back below can only come from the script call.
    Aspect(bakery).SetNeedState(7, 1.0f);
    ExpectCases({
        {"Logic.MakeSettlerIll(" + Id(baker) + ")", ""},
        {"Logic.GetNeedState(" + Id(bakery) + ", 7)", "0"},
        {"Logic.MakeSettlerIll(" + Id(idle) + ")", "", true},
        {"Logic.SetNeedActiveForAllBuildings(1, 3, true)", ""},
        {"Logic.SetNeedActiveForAllBuildings(9, 3, false)", "", true},
        {"Logic.SetNeedActiveForAllBuildings(1, 9, false)", "", true},
    });
    EXPECT_TRUE(Aspect(bakery).IsNeedActive(3));
    EXPECT_TRUE(Aspect(second).IsNeedActive(3));
    // Holds only while need 3 starts out inactive in a new bakery.
    EXPECT_FALSE(Aspect(foreign).IsNeedActive(3));
}

TEST_F(NeedsScriptTest, WorkersStrikersAndLuxuryGoods) {
    const uint32_t worker = Make("U_Woodcutter", 2000, 2000, 1);
    // Gets neither fake behavior, so it shows what the functions answer for a valid settler
    // without them: false and 0, not a refusal as for entity 0.
    const uint32_t plain = Make("U_Woodcutter", 2400, 2000, 1);
    auto* needs = new CFakeWorkerNeeds;
    // Only hunger and illness are switched on; boredom keeps the fake's default, which the IsBored
    // row expects to be false.
    needs->Starving = true;
    needs->Ill = true;
    Entity(worker)->AddBehavior(needs);
    Entity(worker)->AddBehavior(new CFakeWealthNeed);
    Logic().GetPlayers()->GetPlayerStatus(1)->AddStrikingWorker(2, static_cast<int32_t>(worker));
    // The plain settler counts as a striker too, so the total of 2 comes from the player's status
    // and not from the needs behavior.
    Logic().GetPlayers()->GetPlayerStatus(1)->AddStrikingWorker(2, static_cast<int32_t>(plain));
    const std::string w = Id(worker);
    // A valid need with no strikers gives a plain 0, while need 0, need 12 or player 9 gives 0 as
    // a refusal. GetLuxuryGoodIndex takes the good's id: wood and the name as a string both yield
    // nothing, without being marked as refused. Index 1, the candle's, is the one used for the end
    // turn, which goes from 0 to 1010 once the state is set, so the order of those three rows
    // matters.
    ExpectCases({
        {"Logic.IsStarving(" + w + ")", "true"},
        {"Logic.IsIll(" + w + ")", "true"},
        {"Logic.IsBored(" + w + ")", "false"},
        {"Logic.IsStarving(" + Id(plain) + ")", "false"},
        {"Logic.IsIll(0)", "false", true},
        {"Logic.GetNumberOfStrikingWorkersPerNeed(1, 2)", "2"},
        {"Logic.GetNumberOfStrikingWorkersPerNeed(1, 3)", "0"},
        {"Logic.GetNumberOfStrikingWorkersPerNeed(1, 0)", "0", true},
        {"Logic.GetNumberOfStrikingWorkersPerNeed(9, 2)", "0", true},
        {"Logic.GetNumberOfStrikingWorkersPerNeedAtMarketplace(1, 2)", "0"},
        {"Logic.GetNumberOfStrikingWorkersPerNeedAtMarketplace(1, 12)", "0", true},
        {"Logic.GetLuxuryGoodIndex(Goods.G_Jewelry)", "0"},
        {"Logic.GetLuxuryGoodIndex(Goods.G_Candle)", "1"},
        {"Logic.GetLuxuryGoodIndex(Goods.G_Wood)", ""},
        {"Logic.GetLuxuryGoodIndex('G_Candle')", ""},
        {"Logic.GetLuxuryGoodEndTurn(" + w + ", 1)", "0"},
        {"Logic.SetLuxuryGoodState(" + w + ", 1, 2)", ""},
        {"Logic.GetLuxuryGoodEndTurn(" + w + ", 1)", "1010"},
        {"Logic.GetLuxuryGoodEndTurn(" + Id(plain) + ", 1)", "0"},
        {"Logic.SetLuxuryGoodState(0, 1, 2)", "", true},
        {"Logic.GetLuxuryGoodEndTurn(0, 1)", "0", true},
    });
}

}  // namespace
}  // namespace GGlue::SampleData
