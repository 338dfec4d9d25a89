// Discovery and capture on the running logic: the sample stone mine tells
// each existing player's scripts once when that player has explored its
// square (checked once a second, on the turns of its ID's last digit), and
// the sample entertainer cart may be captured by another player's soldier.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "EGameLogic/Civil/CapturableBehavior.h"
#include "EGameLogic/Civil/DiscoveredInFogOfWarBehavior.h"
#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "GGlue/SampleData/tests/SampleLogicWorld.h"

namespace GGlue::SampleData {
namespace {

using EGL::CDiscoveredInFogOfWarBehavior;

// The players an entity heard it was discovered by, in order.
struct SHeardDiscoveries {
    void Hear(Tw::CEvent& event) {
        const auto* player = dynamic_cast<const EGL::CEventPlayerID*>(&event);
        if (player == nullptr) return;
        Players.push_back(player->PlayerID);
        Turns.push_back(EGL::GetLogicTurn());
    }
    std::vector<int32_t> Players;
    std::vector<int32_t> Turns;
};

class DiscoveryOnSampleDataTest : public CSampleLogicWorld {
protected:
    // A stone mine far from everybody, whose discoveries are heard.
    uint32_t MakeMine() {
        const uint32_t id = Make("R_StoneMine", 9000.0f, 9000.0f, 0);
        if (id == 0) return 0;
        Entity(id)->AddEventHandler(CDiscoveredInFogOfWarBehavior::kEventDiscovered,
                                    EGL::NewHandler<Tw::CEvent>(&m_Heard, &SHeardDiscoveries::Hear));
        return id;
    }
    static CDiscoveredInFogOfWarBehavior* Discovery(uint32_t id) {
        return Entity(id)->GetBehavior<CDiscoveredInFogOfWarBehavior>();
    }
    std::vector<int32_t> ExistingPlayers() {
        std::vector<int32_t> players;
        for (int32_t p = 1; p <= 8; ++p) {
            if (Logic().GetPlayers()->DoesPlayerExist(p)) players.push_back(p);
        }
        return players;
    }
    SHeardDiscoveries m_Heard;
};

TEST_F(DiscoveryOnSampleDataTest, ChecksRunOnlyOnTheTurnsOfTheEntitysSecond) {
    const uint32_t mine = MakeMine();
    ASSERT_NE(mine, 0u);
    CDiscoveredInFogOfWarBehavior* discovery = Discovery(mine);
    ASSERT_NE(discovery, nullptr);
    const int32_t digit = static_cast<int32_t>(mine % 10);
    // The next turn of its second after a turn.
    for (const int32_t turn : {0, 5, 9, 10, 1234, 99999}) {
        const int32_t next = discovery->GetIdleUntil(turn);
        EXPECT_GT(next, turn);
        EXPECT_LE(next, turn + 10);
        EXPECT_EQ(next % 10, digit) << turn;
    }
    // A player's soldier comes near: the player is told once, on a turn of
    // the mine's second, however long the soldier stays.
    ASSERT_NE(Make("U_MilitarySword", 9300.0f, 9000.0f, 1), 0u);
    Turns(100);
    EXPECT_EQ(m_Heard.Players, std::vector<int32_t>{1});
    ASSERT_EQ(m_Heard.Turns.size(), 1u);
    EXPECT_EQ(m_Heard.Turns[0] % 10, digit) << m_Heard.Turns[0];
    // Others have not found it yet: it keeps looking.
    EXPECT_FALSE(discovery->DiscoveredByAllPlayers);
    EXPECT_LT(discovery->GetIdleUntil(5000), INT32_MAX);
}

TEST_F(DiscoveryOnSampleDataTest, APlayerDiscoversWhatItsSoldierExplores) {
    const uint32_t mine = MakeMine();
    ASSERT_NE(mine, 0u);
    ASSERT_GE(ExistingPlayers().size(), 2u);
    Turns(30);
    EXPECT_TRUE(m_Heard.Players.empty());
    ASSERT_NE(Make("U_MilitarySword", 9300.0f, 9000.0f, 1), 0u);
    Turns(40);
    EXPECT_EQ(m_Heard.Players, std::vector<int32_t>{1});
    EXPECT_TRUE(Discovery(mine)->IsDiscoveredBy(1));
    EXPECT_FALSE(Discovery(mine)->IsDiscoveredBy(2));
    EXPECT_FALSE(Discovery(mine)->DiscoveredByAllPlayers);
    // What is found stays found across a save and load.
    Reload();
    ASSERT_NE(Entity(mine), nullptr);
    EXPECT_TRUE(Discovery(mine)->IsDiscoveredBy(1));
    EXPECT_FALSE(Discovery(mine)->IsDiscoveredBy(2));
}

TEST_F(DiscoveryOnSampleDataTest, TheEntertainerCartIsCapturedAndTheJugglerIsNot) {
    const uint32_t cart = Make("U_EntertainerCart", 3000.0f, 3000.0f, 1);
    const uint32_t juggler = Make("U_Juggler", 3400.0f, 3000.0f, 1);
    const uint32_t soldier = Make("U_MilitarySword", 3000.0f, 3400.0f, 2);
    ASSERT_NE(cart, 0u);
    ASSERT_NE(juggler, 0u);
    ASSERT_NE(soldier, 0u);
    EXPECT_NE(Entity(cart)->GetBehavior<EGL::CCapturableBehavior>(), nullptr);
    EXPECT_EQ(Logic().CaptureEntity(*Entity(soldier), *Entity(juggler)), 0u);
    EXPECT_EQ(Entity(juggler)->PlayerID, 1);
    const uint32_t captured = Logic().CaptureEntity(*Entity(soldier), *Entity(cart));
    ASSERT_NE(captured, 0u);
    // The cart was made anew for the captor.
    EXPECT_NE(captured, cart);
    EXPECT_EQ(Entity(cart), nullptr);
}

}  // namespace
}  // namespace GGlue::SampleData
