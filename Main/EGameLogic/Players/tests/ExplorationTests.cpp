// The fog of war: the handlers' maps and territory states, the update's
// cycle, sharing between players and the saved form, on a map of 32 x 32
// squares with three territories side by side (1: columns 0 to 9, 2: 10 to
// 19, 3: 20 to 31; territory 0 holds no square).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EGameLogic/Core/TypedObjectReader.h"
#include "EGameLogic/Players/tests/PlayersTestSupport.h"
#include "EGameLogic/Territory/TerritoryManager.h"
#include "TwLib/Errors/Exception.h"

namespace {

using EGL::CPlayerExplorationHandler;
using EGL::CTerritoryVisibilityState;
using PlayersTest::CPlayersTest;
using TLines = std::vector<std::string>;

// The landscape and the territory map both take this side, so the last valid square is 31 and
// column 32 is the first one outside.
constexpr int32_t kMapSide = 32;

// Two kinds of input matter to a handler here: exploring entities, whose circles fill its bit
// maps, and entity presence in a territory, which drives the territory's state and with it
// GetFoWState. The helpers below supply both, and the tests advance time through m_Services.Turn.
class ExplorationTest : public CPlayersTest {
protected:
    void SetUp() override {
        CPlayersTest::SetUp();
        // Fade over 20 turns, visible above 0.5, seen before at 0.25.
        SetRules(
            "<FoWTransitionDurationInSeconds>2</FoWTransitionDurationInSeconds>"
            "<FoWVisibilityThreshold>0.5</FoWVisibilityThreshold><FoWWasSeenFactor>0.25</FoWWasSeenFactor>");
        // A handler takes the size of its maps from the landscape when it is constructed, so these
        // must be set before a test adds a player.
        m_Services.LandscapeSizeX = kMapSide;
        m_Services.LandscapeSizeY = kMapSide;
        m_Territories.Reset(kMapSide, kMapSide);
        for (uint32_t id = 1; id <= 3; ++id) {
            // The IDs must come out as 1, 2 and 3, because the stripes painted below and the
            // expectations in the tests name them as plain numbers.
            ASSERT_EQ(m_Territories.CreateTerritory(0, Tw::CStr(("T" + std::to_string(id)).c_str()), 0xFF000000u), id);
        }
        for (int32_t row = 0; row < kMapSide; ++row) {
            for (int32_t column = 0; column < kMapSide; ++column) {
                // Column 9 is the last of territory 1, columns 10 and 19 bound territory 2, and
                // column 20 starts territory 3.
                m_Territories.SetTerritoryIDAt(column < 10 ? 1 : column < 20 ? 2 : 3, column, row);
            }
        }
        m_Services.Territories = &m_Territories;
    }

    // A visible exploring entity of the player at square (column, row).
    void AddExplorer(int32_t player, uint32_t id, int32_t column, int32_t row, float range) {
        // A square is 100 units wide, so square (5, 5) becomes position (500, 500).
        AddEntity(player, id, 1, EGL::C2DVector(column * 100.0f, row * 100.0f));
        m_Services.Entities[id].ExplorationRange = range;
        Status(player).AddExploringEntity(id);
        // The exploring entity alone would only give a circle. The presence is what brings the
        // territory of the square into view.
        m_Territories.AddEntityPresence(player, column, row);
    }
    // Keeps the presence and the entity's position in step. The ID must be that of an explorer
    // added before.
    void MoveExplorer(int32_t player, uint32_t id, int32_t column, int32_t row) {
        EGL::C2DVector& position = m_Services.Entities[id].Position;
        // The old square is worked out from the stored position (500 / 100 = 5), so the presence
        // has to move before the position is overwritten.
        m_Territories.MoveEntityPresence(player, static_cast<int32_t>(position.X / 100), static_cast<int32_t>(position.Y / 100),
                                         column, row);
        position = EGL::C2DVector(column * 100.0f, row * 100.0f);
    }

    // The table is indexed by player ID, so slot 0 stays empty and players 1 to 8 fill the rest.
    EGL::TExplorationHandlerTable Handlers() const {
        EGL::TExplorationHandlerTable handlers{};
        for (int32_t player = 1; player <= 8; ++player) {
            handlers[static_cast<size_t>(player)] = m_Manager->GetExplorationHandler(player);
        }
        return handlers;
    }
    // One exploration turn at the next logic turn.
    void Turn() {
        // The turn goes up first, since state changes are stamped with the current turn: with Turn
        // at 99, the update runs at turn 100.
        ++m_Services.Turn;
        m_Manager->GetExplorationUpdate().ExecuteTurn(Handlers());
    }
    // Dereferences without a check, so the player must have been added first.
    CPlayerExplorationHandler& Handler(int32_t player) { return *m_Manager->GetExplorationHandler(player); }
    // Each square holds 0 or 1, so the sum of the values is the number of set squares.
    static int32_t CountSet(const EGL::C2DArray1Bit& map) {
        int32_t count = 0;
        for (int32_t row = 0; row < map.GetSizeY(); ++row) {
            for (int32_t column = 0; column < map.GetSizeX(); ++column) count += static_cast<int32_t>(map.Get(column, row));
        }
        return count;
    }

    EGL::CTerritoryManager m_Territories;
};

TEST_F(ExplorationTest, NewHandlersAndTheirMaps) {
    CPlayerExplorationHandler handler(3);
    // A player's bit is 1 shifted by the player ID, so a new handler of player 3 shares with
    // itself only: 1 << 3 = 0x8.
    EXPECT_EQ(handler.ShareExplorationWithPlayersMask, 0x8);
    // 0xC000001 is 3 times 0x4000000 plus 1, so handlers of different players start at different
    // counters. The default player 0 gives the plain 1 below.
    EXPECT_EQ(handler.UpdateCounter, 0xC000001u);
    EXPECT_EQ(handler.GetExplorationMapCurrent().GetSizeX(), kMapSide);
    EXPECT_EQ(handler.GetExplorationMapSeen().GetSizeY(), kMapSide);
    EXPECT_EQ(CPlayerExplorationHandler().UpdateCounter, 1u);  // the factory's
    // Nothing is known before the first update.
    EXPECT_EQ(handler.GetFoWState(5, 5), 0);
    EXPECT_FALSE(handler.IsPositionVisible(5, 5));
    EXPECT_EQ(handler.GetTerritoryVisibilityFactor(1), 0.0f);

    // Bit 9 would add 0x200 to the mask. The call leaves it alone, as does the attempt to clear
    // the handler's own bit.
    handler.SetShareExplorationWithPlayerFlag(9, true);   // no such player
    handler.SetShareExplorationWithPlayerFlag(3, false);  // its own bit stays
    handler.SetShareExplorationWithPlayerFlag(5, true);
    // Own bit 0x8 plus 0x20 for player 5.
    EXPECT_EQ(handler.ShareExplorationWithPlayersMask, 0x28);
}

TEST_F(ExplorationTest, WithTheStatusOffEverySquareIsInView) {
    // Switched off before the first turn, so no entity or presence is needed for the territories
    // to come into view.
    m_Services.SetExplorationStatus(0);
    m_Manager->AddPlayer(1);
    Turn();
    CPlayerExplorationHandler& handler = Handler(1);
    EXPECT_EQ(handler.GetVisibleTerrainIDs(), (std::vector<uint32_t>{1, 2, 3}));  // every ID but 0
    // The columns fall into territories 1, 1, 2 and 3, so each stripe is probed, first on the
    // antidiagonal and then on the diagonal.
    for (int32_t square : {0, 9, 15, 31}) {
        EXPECT_EQ(handler.GetFoWState(square, 31 - square), 2) << square;
        EXPECT_TRUE(handler.IsPositionVisible(square, square)) << square;
    }
    // Even with the status off the bounds still count: column 32 and column -1 lie just outside.
    EXPECT_EQ(handler.GetFoWState(kMapSide, 0), 0);  // outside the maps
    EXPECT_FALSE(handler.IsPositionVisible(-1, 0));
    m_Services.SetExplorationStatus(-1);  // toggled on again
    EXPECT_TRUE(m_Services.GetExplorationStatus());
    m_Services.SetExplorationStatus(7);  // ignored
    EXPECT_TRUE(m_Services.GetExplorationStatus());
}

TEST_F(ExplorationTest, TerritoriesFadeFromTheFactorReachedAndCallBackAtTheChange) {
    m_Manager->AddPlayer(1);
    // Starting at 99 puts the first update on turn 100, which keeps the fade sums below simple:
    // the factor after n turns is n / 20.
    m_Services.Turn = 99;
    Turn();  // turn 100: the entries, all unseen
    CPlayerExplorationHandler& handler = Handler(1);
    // The entries are indexed by territory ID, so three territories need four entries, with entry
    // 0 for the ID that holds no square.
    ASSERT_EQ(handler.GetTerritoryVisibilityInfos().size(), 4u);
    EXPECT_TRUE(m_Services.LogOf("call GameCallback_TerritoryVisible").empty());

    // The change stamp moves with every state or seen mark that changes.
    uint32_t stamp = handler.GetChangeStamp();
    m_Territories.AddEntityPresence(1, 15, 5);  // territory 2
    // Called directly rather than through Turn, so that the change is stamped with turn 100 and
    // not 101.
    handler.UpdateTerritoryVisibility();        // still turn 100
    EXPECT_NE(handler.GetChangeStamp(), stamp);
    stamp = handler.GetChangeStamp();
    // The callback comes with the change of state, while the factor is still 0, and not when the
    // territory becomes bright enough to count as visible.
    EXPECT_EQ(m_Services.LogOf("call GameCallback_TerritoryVisible"), TLines{"call GameCallback_TerritoryVisible(1,2)"});
    // This reference is read again after every later update in the test, so it relies on the
    // updates leaving the entries where they are.
    const CTerritoryVisibilityState& effective = handler.GetTerritoryVisibilityInfos()[2].EffectiveState;
    EXPECT_EQ(effective.State, CTerritoryVisibilityState::StateInView);
    EXPECT_EQ(effective.TurnWhenStateLastChanged, 100);
    EXPECT_FLOAT_EQ(handler.GetTerritoryVisibilityFactor(2), 0.0f);
    m_Services.Turn = 110;
    // 10 of the 20 turns have passed: 10 / 20 = 0.5. The factor follows the turn without another
    // update.
    EXPECT_FLOAT_EQ(handler.GetTerritoryVisibilityFactor(2), 0.5f);
    // The threshold is strict: a factor of exactly 0.5 is not above 0.5, so the territory is in
    // view by state but not yet visible.
    EXPECT_FALSE(effective.IsVisible());
    EXPECT_EQ(handler.GetFoWState(15, 5), 0);
    handler.UpdateTerritoryVisibility();
    EXPECT_FALSE(effective.HasBeenSeen);
    EXPECT_EQ(handler.GetChangeStamp(), stamp);  // nothing changed
    // One more turn gives 11 / 20 = 0.55, the first factor above the threshold.
    m_Services.Turn = 111;
    EXPECT_TRUE(effective.IsVisible());
    EXPECT_EQ(handler.GetFoWState(15, 5), 2);
    // Visibility follows from the turn alone, but the seen mark is only set by an update, which
    // also moves the stamp.
    handler.UpdateTerritoryVisibility();
    EXPECT_TRUE(effective.HasBeenSeen);
    EXPECT_NE(handler.GetChangeStamp(), stamp);
    stamp = handler.GetChangeStamp();
    m_Services.SetExplorationStatus(0);
    // The stamp depends on the exploration status as well. Switching back restores the old value,
    // so the status is not simply counted as one more change.
    EXPECT_NE(handler.GetChangeStamp(), stamp);
    m_Services.SetExplorationStatus(1);
    EXPECT_EQ(handler.GetChangeStamp(), stamp);
    EXPECT_EQ(m_Services.LogOf("call GameCallback_TerritoryVisible").size(), 1u);  // not again

    // Leaving at turn 115 (factor 0.75) fades from there to the seen-before
    // factor 0.25.
    m_Services.Turn = 115;
    // Removing the last presence sends the state to seen before, not to unseen, because the seen
    // mark was set at turn 111.
    m_Territories.RemoveEntityPresence(1, 15, 5);
    handler.UpdateTerritoryVisibility();
    EXPECT_EQ(effective.State, CTerritoryVisibilityState::StateSeenBefore);
    EXPECT_FLOAT_EQ(effective.VisibilityFactorWhenStateLastChanged, 0.75f);
    m_Services.Turn = 125;
    // Half-way from 0.75 down to 0.25: 0.75 - 0.5 * 10 / 20 = 0.5.
    EXPECT_FLOAT_EQ(handler.GetTerritoryVisibilityFactor(2), 0.5f);
    m_Services.Turn = 200;
    // Long after the 20 turns the factor rests at the seen-before value and does not fall on to 0.
    EXPECT_FLOAT_EQ(handler.GetTerritoryVisibilityFactor(2), 0.25f);
    EXPECT_EQ(handler.GetFoWState(15, 5), 1);  // explored before
    EXPECT_EQ(handler.GetFoWState(25, 5), 0);

    // A territory made after the first update has no entry and stays unknown.
    const uint32_t late = m_Territories.CreateTerritory(0, "late", 0);
    // The new ID is 4, one past the last entry. Square (0, 0) is taken from territory 1, so that a
    // lookup by square meets an ID without an entry.
    m_Territories.SetTerritoryIDAt(late, 0, 0);
    m_Territories.AddEntityPresence(1, 0, 0);
    handler.UpdateTerritoryVisibility();
    EXPECT_EQ(handler.GetTerritoryVisibilityFactor(late), 0.0f);
    EXPECT_EQ(handler.GetFoWState(0, 0), 0);
}

TEST_F(ExplorationTest, OnlyPlayerOneIsUpdatedUntilAllAreActivated) {
    m_Manager->AddPlayer(1);
    m_Manager->AddPlayer(2);
    AddExplorer(1, 10, 5, 5, 3.0f);
    AddExplorer(2, 20, 25, 25, 3.0f);
    // Several turns rather than one, to show that player 2 is left out of the cycle and not merely
    // waiting for its place in it.
    for (int32_t turn = 0; turn < 3; ++turn) Turn();
    EXPECT_EQ(Handler(1).GetVisibleTerrainIDs(), std::vector<uint32_t>{1});
    EXPECT_TRUE(Handler(2).GetVisibleTerrainIDs().empty());
    EXPECT_EQ(Handler(1).GetFoWState(5, 5), 2);
    EXPECT_EQ(Handler(2).GetFoWState(25, 25), 0);  // no entries yet
    EXPECT_EQ(CountSet(Handler(2).GetExplorationMapCurrent()), 0);

    // The activation brings a full update on the next turn, so player 2 has a map at once instead
    // of at the end of a nine-turn cycle.
    m_Manager->ActivateUpdateOfExplorationForAllPlayers();
    Turn();  // the full update
    EXPECT_EQ(Handler(2).GetVisibleTerrainIDs(), std::vector<uint32_t>{3});
    EXPECT_EQ(Handler(2).GetExplorationMapCurrent().Get(25, 25), 1u);
    // Activation does not share anything: player 1's circle at (5, 5) stays out of player 2's map.
    EXPECT_EQ(Handler(2).GetExplorationMapCurrent().Get(5, 5), 0u);
}

TEST_F(ExplorationTest, TheCurrentMapChangesOnceInANineTurnCycle) {
    m_Manager->AddPlayer(1);
    AddExplorer(1, 10, 5, 5, 2.0f);
    Turn();  // the full update
    // A full update leaves the cycle at its first step, so the next published map is nine turns
    // away.
    EXPECT_EQ(m_Manager->GetExplorationUpdate().State, 1);
    CPlayerExplorationHandler& handler = Handler(1);
    const uint32_t counter = handler.UpdateCounter;
    EXPECT_EQ(handler.GetExplorationMapCurrent().Get(5, 5), 1u);
    // The radius is inclusive: with radius 2, column 7 at distance 2 is set and column 8 at
    // distance 3 is not.
    EXPECT_EQ(handler.GetExplorationMapCurrent().Get(7, 5), 1u);
    EXPECT_EQ(handler.GetExplorationMapCurrent().Get(8, 5), 0u);

    MoveExplorer(1, 10, 15, 15);
    // For eight turns the current map must stay as it was, with the explorer already moved.
    // Drawing goes to the work map, and only the ninth turn publishes it.
    for (int32_t turn = 1; turn < 9; ++turn) {
        Turn();
        EXPECT_EQ(handler.UpdateCounter, counter) << turn;
        EXPECT_EQ(handler.GetExplorationMapCurrent().Get(15, 15), 0u) << turn;
    }
    // Taken right before the ninth turn, so that the difference below can only come from the
    // publishing.
    const uint32_t stamp = handler.GetChangeStamp();
    Turn();
    EXPECT_EQ(handler.UpdateCounter, counter + 1);
    EXPECT_NE(handler.GetChangeStamp(), stamp);
    EXPECT_EQ(m_Manager->GetExplorationUpdate().State, 1);
    EXPECT_EQ(handler.GetExplorationMapCurrent().Get(15, 15), 1u);
    EXPECT_EQ(handler.GetExplorationMapCurrent().Get(5, 5), 0u);
    EXPECT_EQ(handler.GetExplorationMapSeen().Get(5, 5), 1u);  // seen stays
    EXPECT_EQ(handler.GetExplorationMapSeen().Get(15, 15), 1u);
    // The work map is left empty after publishing. Otherwise circles of this cycle would show up
    // in the next one.
    EXPECT_EQ(CountSet(handler.GetExplorationMapWork()), 0);

    // Stored positions outside the cycle end in a published map or a full
    // update, never past the handlers or the counters.
    EGL::CPlayerExplorationUpdate& update = m_Manager->GetExplorationUpdate();
    // A counter at its maximum must not keep the step from ending: the state still moves on to 6.
    update.State = 5;
    update.DrawCirclesTurnCounter = INT32_MAX;
    Turn();
    EXPECT_EQ(update.State, 6);
    // Each stored position is out of range here, below or above, and the step still ends by moving
    // to state 5.
    update.State = 4;
    update.DrawCirclesTurnCounter = 0;
    update.DrawCirclesCurrentPlayerToUpdate = -3;
    update.DrawCirclesCurrentPlayerDrawCircles = 40;
    update.DrawCirclesCurrentIndex = -7;
    update.LastPlayerToUpdate = 99;
    Turn();
    EXPECT_EQ(update.State, 5);
    // An unknown state falls back to 0, and the turn after that does the full update and lands on
    // 1.
    update.State = 42;
    Turn();
    EXPECT_EQ(update.State, 0);
    Turn();
    EXPECT_EQ(update.State, 1);
}

TEST_F(ExplorationTest, SharingTakesOverTheBrighterStatesAndTheCircles) {
    m_Manager->AddPlayer(1);
    m_Manager->AddPlayer(2);
    // Without this player 2 would not be updated at all, and there would be nothing to share.
    m_Manager->ActivateUpdateOfExplorationForAllPlayers();
    AddExplorer(1, 10, 5, 5, 2.0f);
    AddExplorer(2, 20, 25, 25, 2.0f);
    // One direction only: player 1 takes in what player 2 sees, and player 2's view is untouched.
    m_Manager->SetShareExplorationWithPlayer(1, 2, true);
    Turn();
    CPlayerExplorationHandler& one = Handler(1);
    CPlayerExplorationHandler& two = Handler(2);
    EXPECT_EQ(one.GetExplorationMapCurrent().Get(25, 25), 1u);  // player 2's circle
    EXPECT_EQ(one.GetExplorationMapCurrent().Get(5, 5), 1u);
    EXPECT_EQ(two.GetExplorationMapCurrent().Get(5, 5), 0u);  // not the other way
    // Player 2's own view of territory 3 is player 1's too; player 1's own
    // state stays unseen.
    EXPECT_FLOAT_EQ(one.GetTerritoryVisibilityFactor(3), 1.0f);
    EXPECT_TRUE(one.GetTerritoryVisibilityInfos()[3].EffectiveState.HasBeenSeen);
    // Shared views go into the effective state only. Keeping the own state apart lets a handler
    // pass on just what its own player sees.
    EXPECT_EQ(one.GetTerritoryVisibilityInfos()[3].OwnState.State, CTerritoryVisibilityState::StateUnseen);
    EXPECT_EQ(two.GetTerritoryVisibilityFactor(1), 0.0f);
    // The factor must not drop in the following turns, as it would if each update took the shared
    // state for a new change and restarted its fade.
    for (int32_t turn = 0; turn < 5; ++turn) {
        Turn();
        EXPECT_GT(one.GetTerritoryVisibilityFactor(3), 0.95f) << turn;
    }

    // More than the 20 turns of a fade, so any fade still running is over.
    m_Services.Turn += 30;  // both faded in
    EXPECT_EQ(one.GetFoWState(25, 25), 2);
    EXPECT_EQ(two.GetFoWState(5, 5), 0);
}

TEST_F(ExplorationTest, CirclesComeFromVisibleExplorersWithAWholeRadius) {
    m_Manager->AddPlayer(1);
    // The range is cut to a whole radius: 0.9 becomes 0 and gives no circle, 1.5 becomes 1.
    AddExplorer(1, 10, 5, 5, 0.9f);     // radius 0
    AddExplorer(1, 11, 15, 15, 1.5f);   // radius 1
    AddExplorer(1, 12, 25, 25, 4.0f);
    m_Services.Entities[12].Visible = false;
    Status(1).AddExploringEntity(99);   // no such entity
    CPlayerExplorationHandler& handler = Handler(1);
    handler.CollectCircles();
    // Of the four only entity 11 is left; the others drop out for radius 0, for being invisible
    // and for not existing.
    ASSERT_EQ(handler.GetCurrentCircles().size(), 1u);
    EXPECT_EQ(handler.GetCurrentCircles()[0].CenterV, 15);
    EXPECT_EQ(handler.GetCurrentCircles()[0].Radius, 1);

    // A circle repeated from the previous cycle marks the earlier one.
    handler.ResetCircleList();
    handler.CollectCircles();
    EXPECT_TRUE(handler.GetPreviousCircles()[0].Duplicated);
    EXPECT_FALSE(handler.GetCurrentCircles()[0].Duplicated);

    // Drawing honours the first index and the budget.
    const std::vector<EGL::SExplorationCircle> circles{{1, 1, 0, false}, {3, 3, 0, false}, {5, 5, 0, false}};
    // Starts at index 1 with a budget of one circle, so only (3, 3) is drawn. The result is the
    // number drawn.
    EXPECT_EQ(handler.DrawCircleRange(circles, 1, 1), 1u);
    // A first index equal to the list's size draws nothing, whatever the budget.
    EXPECT_EQ(handler.DrawCircleRange(circles, 3, 5), 0u);
    EXPECT_EQ(CountSet(handler.GetExplorationMapWork()), 1);
    EXPECT_EQ(handler.GetExplorationMapWork().Get(3, 3), 1u);

    m_Services.SetExplorationStatus(0);  // no circles while the fog is off
    handler.CollectCircles();
    EXPECT_TRUE(handler.GetCurrentCircles().empty());
}

// A circle repeated from the previous cycle marks the first earlier one like
// it that is not marked yet, as a walk of the earlier list in order does:
// lists with many repeats (and circles differing in one value only) over
// several cycles, repeats within a cycle, a list emptied half-way and an
// empty cycle.
TEST_F(ExplorationTest, RepeatedCirclesMarkTheEarlierOnesInListOrder) {
    m_Manager->AddPlayer(1);
    CPlayerExplorationHandler& handler = Handler(1);
    // A fixed seed gives the same lists on every run, so a failure can be repeated.
    uint32_t seed = 7;
    // Gives a value from 0 to range - 1. The unsigned product wraps, and the upper 16 bits are
    // used.
    const auto next = [&seed](uint32_t range) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int32_t>((seed >> 16) % range);
    };
    // These two lists are a plain model of the handler's previous and current lists, kept by a
    // linear walk and compared with the handler after each cycle.
    std::vector<EGL::SExplorationCircle> previous;
    std::vector<EGL::SExplorationCircle> current;
    // Feeds the handler and the model alike. The return after the first match matters: one new
    // circle marks at most one earlier circle, so two equal earlier ones need two repeats.
    const auto add = [&](const EGL::SExplorationCircle& circle) {
        handler.AddCircle(circle.CenterV, circle.CenterW, circle.Radius);
        current.push_back(circle);
        for (EGL::SExplorationCircle& earlier : previous) {
            if (earlier.CenterV == circle.CenterV && earlier.CenterW == circle.CenterW &&
                earlier.Radius == circle.Radius && !earlier.Duplicated) {
                earlier.Duplicated = true;
                return;
            }
        }
    };
    for (int32_t cycle = 0; cycle < 12; ++cycle) {
        // Must come before any circle of the cycle is added: the handler's last list becomes its
        // previous one here, matching the copy at the end of the loop.
        handler.ResetCircleList();
        current.clear();
        const int32_t count = cycle == 7 ? 0 : 40 + next(200);
        for (int32_t i = 0; i < count; ++i) {
            // There are only 6 * 4 * 3 = 72 different circles for lists of 40 or more, so repeats
            // are frequent. The braces fix the order of the three calls.
            const EGL::SExplorationCircle circle{next(6), next(4), 1 + next(3), false};
            add(circle);
            if (i % 10 == 0) add(circle);
            // Empties only the current list. Marks already set on the previous list stay, and the
            // next cycle sees just the circles added after this point.
            if (cycle == 5 && i == count / 2) {
                handler.EmptyCurrentCircleList();
                current.clear();
            }
        }
        const std::vector<EGL::SExplorationCircle>& marked = handler.GetPreviousCircles();
        ASSERT_EQ(marked.size(), previous.size()) << "cycle " << cycle;
        int32_t duplicated = 0;
        for (size_t i = 0; i < previous.size(); ++i) {
            EXPECT_EQ(marked[i].Duplicated, previous[i].Duplicated) << "cycle " << cycle << ", circle " << i;
            duplicated += previous[i].Duplicated ? 1 : 0;
        }
        // Cycle 0 has no previous list, cycle 7 adds no circles and cycle 8 follows the empty one,
        // so none of them can mark anything.
        if (cycle > 0 && cycle != 7 && cycle != 8) EXPECT_GT(duplicated, 0) << "cycle " << cycle;
        ASSERT_EQ(handler.GetCurrentCircles().size(), current.size());
        for (const EGL::SExplorationCircle& circle : handler.GetCurrentCircles()) EXPECT_FALSE(circle.Duplicated);
        previous = current;
    }
}

TEST_F(ExplorationTest, SavedHandlersReadBackAndBadMapsAreRebuilt) {
    m_Manager->AddPlayer(2);
    m_Manager->SetShareExplorationWithPlayer(2, 4, true);
    // Needed for player 2 to be updated, or the saved maps and territory entries would be empty
    // and the comparison would prove little.
    m_Manager->ActivateUpdateOfExplorationForAllPlayers();
    AddExplorer(2, 20, 25, 25, 2.0f);
    Turn();
    CPlayerExplorationHandler& saved = Handler(2);
    const auto write = [&](Tw::ISerializer* s) { s->WriteObject(&saved, "ExplorationHandler", 0); };
    const auto read = [](const std::string& xml) {
        std::unique_ptr<CPlayerExplorationHandler> handler;
        PlayersTest::ReadXml(xml, "Exploration", [&](Tw::ISerializer* s) {
            handler = EGL::ReadObjectOfClass<CPlayerExplorationHandler>(s, "ExplorationHandler", 0);
        });
        return handler;
    };
    const std::string xml = PlayersTest::WriteXml("Exploration", write);
    std::unique_ptr<CPlayerExplorationHandler> loaded = read(xml);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->PlayerID, 2);
    // The bits of player 2 and player 4: 0x4 + 0x10.
    EXPECT_EQ(loaded->ShareExplorationWithPlayersMask, 0x14);
    EXPECT_EQ(loaded->UpdateCounter, saved.UpdateCounter);
    EXPECT_EQ(loaded->GetExplorationMapCurrent().GetArray(), saved.GetExplorationMapCurrent().GetArray());
    EXPECT_EQ(loaded->GetExplorationMapSeen().GetArray(), saved.GetExplorationMapSeen().GetArray());
    EXPECT_EQ(loaded->GetVisibleTerrainIDs(), std::vector<uint32_t>{3});
    EXPECT_TRUE(loaded->IsTerritoryInView(3));
    ASSERT_EQ(loaded->GetTerritoryVisibilityInfos().size(), 4u);
    for (size_t id = 0; id < 4; ++id) {
        // Runs the same checks on both states of an entry through member pointers, so a state left
        // out of the saved form shows up.
        for (auto part : {&EGL::STerritoryVisibilityInfo::EffectiveState, &EGL::STerritoryVisibilityInfo::OwnState}) {
            const CTerritoryVisibilityState& before = saved.GetTerritoryVisibilityInfos()[id].*part;
            const CTerritoryVisibilityState& after = loaded->GetTerritoryVisibilityInfos()[id].*part;
            EXPECT_EQ(after.State, before.State) << id;
            EXPECT_EQ(after.TurnWhenStateLastChanged, before.TurnWhenStateLastChanged) << id;
            // Compared exactly, so the text form has to bring back the same float.
            EXPECT_EQ(after.VisibilityFactorWhenStateLastChanged, before.VisibilityFactorWhenStateLastChanged) << id;
            EXPECT_EQ(after.HasBeenSeen, before.HasBeenSeen) << id;
            EXPECT_FLOAT_EQ(after.FadeDuration, 20.0f);  // from the rules, not the file
        }
    }
    EXPECT_EQ(loaded->GetTerritoryVisibilityInfos()[3].EffectiveState.State, CTerritoryVisibilityState::StateInView);
    EXPECT_TRUE(loaded->GetCurrentCircles().empty());

    // Maps of another size than the landscape come back empty, of its size.
    m_Services.LandscapeSizeX = 40;
    loaded = read(xml);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->ExplorationMapSizeX, 40);
    EXPECT_EQ(loaded->GetExplorationMapCurrent().GetSizeX(), 40);
    EXPECT_EQ(CountSet(loaded->GetExplorationMapSeen()), 0);
    // The last square of the new size. It lies beyond the 32 columns of the territory map and must
    // still give 0.
    EXPECT_EQ(loaded->GetFoWState(39, 31), 0);

    // More territory entries than territory IDs are refused.
    std::string many = "<TerritoryVisibilityInfos>";
    // There are 256 territory IDs, so 257 entries are one too many even before the saved ones that
    // follow them.
    for (int i = 0; i < 257; ++i) many += "<TerritoryVisibility/>";
    EXPECT_THROW(read(PlayersTest::ReplaceFirst(xml, "<TerritoryVisibilityInfos>", many)), Tw::CException);
}

}  // namespace
