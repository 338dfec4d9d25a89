// The "Logic" functions over the fog of war, on a running logic over the
// sample data.

#include <gtest/gtest.h>

#include <string>

#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Players/Exploration.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/Players/PlayerServices.h"
#include "GGlue/SampleData/tests/ScriptFunctionsTestSupport.h"

namespace GGlue::SampleData {
namespace {

// Checks the script functions that switch, read and share the fog of war. Scripts make the
// changes, and the results are read back either by script or straight from the player manager's
// exploration handler and update objects. The tests build on their own earlier steps: the status
// set by one case holds for the cases after it, and the update state is set by hand before a call
// that should reset it.
class ExplorationScriptTest : public CScriptFunctionsTest {
protected:
    EGL::CPlayerManager& Players() { return *Logic().GetPlayers(); }
    // Dereferences the handler without a check, so it may be called only for a player that exists.
    EGL::CPlayerExplorationHandler& Handler(int32_t player) { return *Players().GetExplorationHandler(player); }
};

TEST_F(ExplorationScriptTest, FunctionsAreRegisteredInTheirStates) {
    ExpectStates({{"SetExplorationStatus", false},
                  {"GetExplorationStatus", true},
                  {"SetShareExplorationWithPlayerFlag", false},
                  {"ActivateUpdateOfExplorationForAllPlayers", false},
                  {"ForceFullExplorationUpdate", false},
                  {"IsMapPositionExplored", true},
                  {"GetFoWState", true}});
}

TEST_F(ExplorationScriptTest, StatusTogglesAndOpensTheWholeGrid) {
    Turns(12);
    // The cases run in order on one shared status. -1 toggles it, 1 to 0 and later 0 to 1, while 2
    // and 'on' leave it at 1. At status 0 every position asked for inside the grid reads as state
    // 2 and explored.
    ExpectCases({
        {"Logic.GetExplorationStatus()", "1"},
        {"Logic.GetFoWState(1, 4000, 4000)", "0"},
        {"Logic.IsMapPositionExplored(1, 4000, 4000)", "0"},
        {"Logic.SetExplorationStatus(-1)", ""},
        {"Logic.GetExplorationStatus()", "0"},
        {"Logic.GetFoWState(1, 4000, 4000)", "2"},
        {"Logic.IsMapPositionExplored(1, 4000, 4000)", "1"},
        {"Logic.GetFoWState(1, 0, 0)", "2"},
        // Outside the grid, whatever the status.
        {"Logic.GetFoWState(1, -500, 4000)", "0"},
        {"Logic.IsMapPositionExplored(1, 4000, 1e7)", "0"},
        {"Logic.SetExplorationStatus(-1)", ""},
        {"Logic.GetExplorationStatus()", "1"},
        {"Logic.SetExplorationStatus(2)", "", true},
        {"Logic.SetExplorationStatus('on')", "", true},
        {"Logic.GetExplorationStatus()", "1"},
        {"Logic.SetExplorationStatus(0)", ""},
        {"Logic.GetExplorationStatus()", "0"},
        // Players that do not exist: nothing or 0.
        {"Logic.GetFoWState(9, 4000, 4000)", "", true},
        {"Logic.IsMapPositionExplored(0, 4000, 4000)", "0", true},
        {"Logic.GetFoWState(1, 0/0, 4000)", "", true},
    });
}

TEST_F(ExplorationScriptTest, SharingReachesPlayerEightAndForcesAFullUpdate) {
    // Handler(1) below needs this player, so the test stops here without it.
    ASSERT_TRUE(Players().DoesPlayerExist(1));
    EGL::CPlayerExplorationUpdate& update = Players().GetExplorationUpdate();
    const int32_t mask = Handler(1).ShareExplorationWithPlayersMask;
    // Any value other than 0 would do: it makes the reset to 0 visible.
    update.State = 3;
    // Sharing with oneself leaves the mask as it was but still resets the update state.
    Run("Logic.SetShareExplorationWithPlayerFlag(1, 1, 1)");
    EXPECT_EQ(Handler(1).ShareExplorationWithPlayersMask, mask);
    EXPECT_EQ(update.State, 0);

    Run("Logic.SetShareExplorationWithPlayerFlag(1, 8, 1)");
    EXPECT_TRUE(Handler(1).SharesExplorationWithPlayer(8));
    // The flag may be a number or a boolean. 0 has to clear it, although Lua itself treats 0 as
    // true.
    Run("Logic.SetShareExplorationWithPlayerFlag(1, 8, 0) Logic.SetShareExplorationWithPlayerFlag(1, 2, true)");
    EXPECT_FALSE(Handler(1).SharesExplorationWithPlayer(8));
    EXPECT_TRUE(Handler(1).SharesExplorationWithPlayer(2));
    ExpectCases({
        {"Logic.SetShareExplorationWithPlayerFlag(1, 9, 1)", ""},
        {"Logic.SetShareExplorationWithPlayerFlag(9, 1, 1)", "", true},
    });
    EXPECT_FALSE(Handler(1).SharesExplorationWithPlayer(9));

    // The sharing calls have already reset the state, so without this line the next check would
    // pass even if the forced update did nothing.
    update.State = 3;
    Run("Logic.ForceFullExplorationUpdate()");
    EXPECT_EQ(update.State, 0);
    Run("Logic.ActivateUpdateOfExplorationForAllPlayers()");
    EXPECT_EQ(update.GetFirstPlayer(), 1);
    EXPECT_EQ(update.GetLastPlayer(), 8);
}

}  // namespace
}  // namespace GGlue::SampleData
