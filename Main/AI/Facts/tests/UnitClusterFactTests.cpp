// The own unit clusters and the ominous armies, on a running logic with the
// sample data's units: clustering by distance, army numbers kept by the
// units' votes, ranking by strength and diplomacy, the threat flag, the age
// protocol and the stored forms.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "AI/Core/tests/AICoreWorld.h"
#include "AI/Facts/FactKinds.h"
#include "AI/Facts/UnitClusterFacts.h"
#include "AI/Military/UnitKinds.h"
#include "AI/Players/AIPlayer.h"
#include "AI/Tasks/tests/SaveRoundTrip.h"
#include "AI/Territory/AITerritory.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Military/StationaryFightBehavior.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/Players/DiplomacyState.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "TwLib/IDManager/IDManager.h"

namespace EAI::Testing {
namespace {

using FS::MakeFactCode;

// Runs a computer player's cluster and army facts, FLUC and OARM, on a live logic and checks what
// they derive from placed units. A unit is made in the logic and added to the unit manager of its
// player's AI; that AI's cluster fact groups it, and player 1's army fact turns the clusters into
// numbered, ranked armies. Both facts keep their results, so a test changes the world first, then
// invalidates, then reads; ArmiesNow does the last two for armies. The territory manager is
// emptied around each test so that no map carries over.
class UnitClusterFactTest : public CAICoreWorld {
protected:
    void SetUp() override {
        CAICoreWorld::SetUp();
        GetAITerritoryManager().Clear();
    }
    void TearDown() override {
        GetAITerritoryManager().Clear();
        CAICoreWorld::TearDown();
    }

    // An AI player with a home at the southern edge, so that it lives
    // through its turns.
    CAIPlayer& AIOf(int32_t player) {
        // An existing AI is returned as it is, so Register can come here for each unit without
        // making a second home or player.
        if (CAIPlayer* ai = Core().GetPlayerHandler().GetAIPlayer(player, false)) return *ai;
        const uint32_t home = MakeHome(player);
        Core().CreateAIPlayer(player);
        CAIPlayer& ai = *Core().GetPlayerHandler().GetAIPlayer(player, false);
        ai.AIHomePositionEntityID = static_cast<int32_t>(home);
        // EXPECT and not ASSERT: gtest's ASSERT macros return without a value, which a function
        // returning a reference can't do.
        EXPECT_TRUE(Core().GetPlayerHandler().IsAIPlayerAlive(player)) << player;
        return ai;
    }
    // Player 1's active AI, which reads the armies.
    CAIPlayer& Owner() {
        // Each call makes another home, so a test calls this once and keeps the reference.
        const uint32_t home = MakeHome(1);
        CAIPlayer& ai = ActivePlayer(1);
        ai.AIHomePositionEntityID = static_cast<int32_t>(home);
        EXPECT_TRUE(Core().GetPlayerHandler().IsAIPlayerAlive(1));
        return ai;
    }
    uint32_t MakeHome(int32_t player) {
        // Homes stand 50 apart in x by player number: 9050 for player 1, 9400 for player 8, all at
        // y 9500.
        const uint32_t home = Make("S_AIHomePosition", 9000.0f + 50.0f * float(player), 9500.0f, player);
        EXPECT_NE(home, 0u);
        return home;
    }
    uint32_t Leader(const char* soldier, float x, float y, int32_t player) {
        const Tw::CIDManager* types = Tw::GetIDManagerByKey(EGL::kEntityTypesIDManagerKey);
        const uint32_t id =
            Logic().CreateBattalion(types->GetIDByName(soldier), EGL::C2DVector(x, y), 0.0f, player, 6, false);
        EXPECT_NE(Entity(id), nullptr) << soldier;
        Register(id, player);
        return id;
    }
    // A unit of a kind that adds nothing to an army's ranking.
    uint32_t Cart(float x, float y, int32_t player) {
        // Place repeats the coordinates after creation and checks them, because cases such as 4999
        // against 5000 need exact distances.
        const uint32_t id = Make("U_AmmunitionCart", x, y, player);
        Register(id, player);
        Place(id, x, y);
        return id;
    }
    // A failed ASSERT in here ends only this helper, and the calling test runs on. A unit type
    // other than 0 shows that the record recognised the entity, which clustering and ranking build
    // on.
    void Register(uint32_t id, int32_t player) {
        CMilitaryUnitManager& units = AIOf(player).General.GetForces().GetUnitManager();
        units.AddUnit(static_cast<int32_t>(id));
        ASSERT_NE(units.GetUnit(static_cast<int32_t>(id))->GetUnitType(), 0u);
    }
    static void Place(uint32_t id, float x, float y) {
        // A cast of a null pointer gives null, so a missing entity and one that can't move are
        // both caught by the same assertion.
        auto* moving = dynamic_cast<EGL::CMovingEntity*>(Entity(id));
        ASSERT_NE(moving, nullptr);
        moving->SetPositionKeepTarget(EGL::C2DVector(x, y));
        ASSERT_EQ(moving->Position, EGL::C2DVector(x, y));
    }
    static CFactListOfOwnUnitCluster& Clusters(CAIPlayer& ai) {
        auto* fact = ai.GetFactAs<CFactListOfOwnUnitCluster>(MakeFactCode("FLUC"));
        EXPECT_NE(fact, nullptr);
        return *fact;
    }
    static CFactListOfOminousArmies& Armies(CAIPlayer& ai) {
        auto* fact = ai.GetFactAs<CFactListOfOminousArmies>(MakeFactCode("OARM"));
        EXPECT_NE(fact, nullptr);
        return *fact;
    }
    // The armies as they are now: every cluster fact and the army fact
    // evaluated anew.
    std::vector<SOminousArmy> ArmiesNow(CAIPlayer& owner) {
        // Goes up to player 8, the highest number the tests use, and skips players without an AI
        // instead of creating one. Cluster facts have to be invalidated along with the army fact:
        // they keep their lists for twelve turns, and armies would otherwise be built from old
        // positions.
        for (int32_t player = 1; player <= 8; ++player) {
            if (CAIPlayer* ai = Core().GetPlayerHandler().GetAIPlayer(player, false)) Clusters(*ai).Invalidate();
        }
        Armies(owner).Invalidate();
        std::vector<SOminousArmy> armies;
        Armies(owner).GetAllArmies(armies);
        return armies;
    }
    // The array reference accepts exactly four letters and the terminator, so a code of another
    // length doesn't compile.
    static void SetFloat(CAIPlayer& ai, const char (&code)[5], float value) {
        auto* fact = ai.GetFactAs<CFactSimpleNumericFloat>(MakeFactCode(code));
        ASSERT_NE(fact, nullptr) << code;
        fact->SetValue(value);
        // Passes the turn of the fact's own last evaluation, at which its age is 0 turns.
        fact->CheckAge(fact->LastEvalTurn);
    }
    void SetDiplomacy(int32_t a, int32_t b, int32_t state) {
        auto* players = dynamic_cast<EGL::CPlayerManager*>(Logic().GetPlayerManager());
        ASSERT_NE(players, nullptr);
        // Written for both orders of the pair, so the state is the same whichever side is asked.
        players->SetDiplomacyState(a, b, state);
        players->SetDiplomacyState(b, a, state);
    }
    // The logic hands out unsigned IDs while the facts store signed ones; converting here lets
    // whole lists be compared.
    static std::vector<int32_t> Ids(std::initializer_list<uint32_t> ids) {
        std::vector<int32_t> out;
        for (uint32_t id : ids) out.push_back(static_cast<int32_t>(id));
        return out;
    }
};

// Membership passes from unit to unit: in the first case the outer two are 8000 apart, yet each is
// 4000 from the middle one, so all three join. The limit itself is excluded: 5000 separates, 4999
// joins.
TEST_F(UnitClusterFactTest, UnitsCloserThan5000ChainIntoOneCluster) {
    struct SCase {
        const char* Name;
        std::vector<EGL::C2DVector> Units;
        std::vector<std::vector<int>> Clusters;  // indices into Units
    };
    // In the last case unit 2 is 3500 from unit 0 and joins it, while unit 1 is 5500 from unit 0
    // and about 6500 from unit 2. Unit 0 seeds the first cluster and unit 1, the lowest one left
    // over, the second: {0, 2}, {1}.
    const SCase cases[] = {
        {"three in a row 4000 apart", {{500, 1000}, {4500, 1000}, {8500, 1000}}, {{0, 1, 2}}},
        {"two exactly 5000 apart", {{500, 1000}, {5500, 1000}}, {{0}, {1}}},
        {"two 4999 apart", {{500, 1000}, {5499, 1000}}, {{0, 1}}},
        {"clusters in the order of their seeds", {{500, 500}, {6000, 500}, {500, 4000}}, {{0, 2}, {1}}},
    };
    CAIPlayer& ai = AIOf(2);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The units of earlier cases stay in the logic, unrecorded, so
        // that new units get ascending IDs: the seeds' order.
        ai.General.GetForces().GetUnitManager().Clear();
        std::vector<uint32_t> units;
        for (const EGL::C2DVector& at : c.Units) {
            units.push_back(Cart(at.X, at.Y, 2));
        }
        // Without this the list kept from the previous case would be read again.
        Clusters(ai).Invalidate();
        const std::vector<SUnitCluster>& clusters = Clusters(ai).GetClusters();
        // Has to stop the test on a mismatch, since the loop uses the same index for both lists.
        ASSERT_EQ(clusters.size(), c.Clusters.size());
        for (size_t i = 0; i < clusters.size(); ++i) {
            std::vector<int32_t> expected;
            // Turns the case's indices into the IDs of this round, so {0, 2} becomes the first and
            // the third unit made.
            for (int unit : c.Clusters[i]) expected.push_back(static_cast<int32_t>(units[size_t(unit)]));
            EXPECT_EQ(clusters[i].NeighbourIDList, expected) << i;
            EXPECT_EQ(clusters[i].EntityID, expected.front()) << "the seed names the cluster";
            EXPECT_EQ(clusters[i].Position, c.Units[size_t(c.Clusters[i].front())]) << "the seed's position";
        }
        // Confirms what the expected orders rest on: IDs rise in the order of creation.
        ASSERT_TRUE(std::is_sorted(units.begin(), units.end()));
    }
}

// A cluster takes its position from its seed, but its target from the guarded entity once the seed
// guards one.
TEST_F(UnitClusterFactTest, TheTargetIsWhereTheSeedOrWhatItGuardsIsHeading) {
    CAIPlayer& ai = AIOf(2);
    const uint32_t leader = Leader("U_MilitarySword", 2000.0f, 2000.0f, 2);
    // Made with Make and not with Cart, so the player's AI has no record of it. Though only 300
    // away, it is no member, and the leader stays the seed of the only cluster.
    const uint32_t cart = Make("U_AmmunitionCart", 2300.0f, 2000.0f, 2);
    ASSERT_NE(cart, 0u);
    auto* moving = dynamic_cast<EGL::CMovingEntity*>(Entity(cart));
    ASSERT_NE(moving, nullptr);
    // The two targets differ, so the value read back tells whose target was used.
    moving->TargetPos = EGL::C2DVector(7000.0f, 3000.0f);
    dynamic_cast<EGL::CMovingEntity*>(Entity(leader))->TargetPos = EGL::C2DVector(100.0f, 200.0f);

    Clusters(ai).Invalidate();
    ASSERT_EQ(Clusters(ai).GetClusters().size(), 1u);
    EXPECT_EQ(Clusters(ai).GetClusters()[0].TargetPosition, EGL::C2DVector(100.0f, 200.0f));

    Entity(leader)->AttachEntity(EGL::ATTACHMENT_LEADER_GUARDTARGET, cart, 0, 0);
    // The attachment alone doesn't refresh the kept list; it has to be invalidated before the new
    // target shows.
    Clusters(ai).Invalidate();
    EXPECT_EQ(Clusters(ai).GetClusters()[0].TargetPosition, EGL::C2DVector(7000.0f, 3000.0f))
        << "a guarding leader heads where the guarded entity goes";
    // Guarding changes the target only; the position is still the leader's own.
    EXPECT_EQ(Clusters(ai).GetClusters()[0].Position, Entity(leader)->Position);
}

TEST_F(UnitClusterFactTest, ClustersAreKeptUntilTheyAreTwelveTurnsOld) {
    CAIPlayer& ai = AIOf(2);
    Cart(1000.0f, 1000.0f, 2);
    CFactListOfOwnUnitCluster& fact = Clusters(ai);
    // This first read evaluates the fact, so it has to come before LastEvalTurn is taken as the
    // base of the ages below.
    ASSERT_EQ(fact.GetClusters().size(), 1u);
    const int32_t evaluated = fact.LastEvalTurn;
    // About 9900 from the first cart, so it forms a second cluster as soon as the list is read
    // anew.
    Cart(8000.0f, 8000.0f, 2);
    ai.UpdateFacts(evaluated + 11);
    EXPECT_EQ(fact.GetClusters().size(), 1u) << "not read anew before it expires";
    // The list expires on reaching the limit, not after it: evaluated on turn 5, it would still be
    // kept on turn 16 and renewed on turn 17.
    ai.UpdateFacts(evaluated + 12);
    EXPECT_EQ(fact.GetClusters().size(), 2u);

    // A player without AI keeps the list it has.
    CFactListOfOwnUnitCluster orphan;
    // No AI is made for player 7 in this test, so Recompute finds none and has to leave the three
    // placeholder clusters alone.
    orphan.PlayerID = 7;
    orphan.Clusters.resize(3);
    orphan.Recompute();
    EXPECT_EQ(orphan.Clusters.size(), 3u);
}

// Units vote for the army number they held at the last evaluation. A cluster keeps the number with
// the most votes if these are at least half of that army's former units and no earlier cluster has
// taken it; otherwise it gets the next number never used.
TEST_F(UnitClusterFactTest, ArmyNumbersFollowTheVotesOfTheirUnits) {
    CAIPlayer& owner = Owner();
    std::vector<uint32_t> units;
    // The carts stand at x 1000, 2000, 3000 and 4000, so they chain into one cluster.
    for (int i = 0; i < 4; ++i) units.push_back(Cart(1000.0f + 1000.0f * float(i), 1000.0f, 2));
    // Finds an army by exact position, which works because an army stands where its seed stands;
    // -1 means no army there.
    const auto armyOf = [](const std::vector<SOminousArmy>& armies, const EGL::C2DVector& at) {
        const auto found = std::find_if(armies.begin(), armies.end(),
                                        [&](const SOminousArmy& army) { return army.Position == at; });
        return found != armies.end() ? found->ArmyID : -1;
    };
    // Reads the position when called, so it follows units moved by Place.
    const auto at = [&](size_t unit) { return Entity(units[unit])->Position; };

    std::vector<SOminousArmy> armies = ArmiesNow(owner);
    ASSERT_EQ(armies.size(), 1u);
    EXPECT_EQ(armies[0].ArmyID, 1);
    EXPECT_EQ(armies[0].PlayerID, 2);
    EXPECT_EQ(ArmiesNow(owner)[0].ArmyID, 1) << "the same units keep their number";

    // Two clusters of two: both vote for army 1; the first keeps it.
    Place(units[2], 1000.0f, 8000.0f);
    Place(units[3], 2000.0f, 8000.0f);
    // The pairs are 7000 apart. Each brings 2 votes of the 4 units of army 1, exactly half, so
    // either could keep the number; the one with the lower seed is handled first, and the other
    // gets 2.
    armies = ArmiesNow(owner);
    ASSERT_EQ(armies.size(), 2u);
    EXPECT_EQ(armyOf(armies, at(0)), 1);
    EXPECT_EQ(armyOf(armies, at(2)), 2);

    // Each unit on its own: the first of each army keeps the number (one
    // vote of two is half, not fewer), the second finds it taken.
    Place(units[1], 7000.0f, 1000.0f);
    Place(units[3], 8000.0f, 8000.0f);
    // The nearest two are now 6000 apart. In seed order, unit 0 keeps 1, unit 1 gets 3 as the next
    // unused number, unit 2 keeps 2 with 1 vote of 2, and unit 3 finds 2 taken and gets 4.
    armies = ArmiesNow(owner);
    ASSERT_EQ(armies.size(), 4u);
    EXPECT_EQ(armyOf(armies, at(0)), 1);
    EXPECT_EQ(armyOf(armies, at(1)), 3) << "1 vote of the 2 units of army 1 is half, but 1 is taken";
    EXPECT_EQ(armyOf(armies, at(2)), 2);
    EXPECT_EQ(armyOf(armies, at(3)), 4);

    // Back together: one vote each for 1 to 4, the lowest number wins.
    Place(units[1], 1500.0f, 1000.0f);
    Place(units[2], 2500.0f, 1000.0f);
    Place(units[3], 3500.0f, 1000.0f);
    armies = ArmiesNow(owner);
    ASSERT_EQ(armies.size(), 1u);
    EXPECT_EQ(armies[0].ArmyID, 1) << "4 units, 1 vote each for armies 1 to 4: the lowest wins, 1 unit of 1";

    // Units that died are forgotten; numbers are never given again.
    for (uint32_t unit : units) Entity(unit)->Delete(false);
    Turns(1);
    const uint32_t fresh = Cart(5000.0f, 5000.0f, 2);
    // No army is left to vote for, and 4 was the highest number given, so the new army is 5 and
    // not 1.
    armies = ArmiesNow(owner);
    ASSERT_EQ(armies.size(), 1u);
    EXPECT_EQ(armies[0].ArmyID, 5);
    // The army fact has unit records of its own, apart from those Register fills in the General.
    // The count of 1 shows that the four dead carts were dropped from them.
    EXPECT_EQ(Armies(owner).UnitManager.GetUnitCount(), 1u);
    EXPECT_NE(Armies(owner).UnitManager.GetUnit(static_cast<int32_t>(fresh)), nullptr);
}

// The lone cart has the lowest ID and is handled first, but 1 vote of 3 is under half, so it
// leaves number 1 free. The other two bring 2 of 3 and keep it.
TEST_F(UnitClusterFactTest, FewerThanHalfOfAnArmyTogetherTakeANewNumber) {
    CAIPlayer& owner = Owner();
    std::vector<uint32_t> units;
    for (int i = 0; i < 3; ++i) units.push_back(Cart(1000.0f + 1000.0f * float(i), 1000.0f, 3));
    ASSERT_EQ(ArmiesNow(owner)[0].ArmyID, 1);
    // The first unit (the seed) leaves: its one vote of three is too few.
    Place(units[0], 8000.0f, 8000.0f);
    const std::vector<SOminousArmy> armies = ArmiesNow(owner);
    ASSERT_EQ(armies.size(), 2u);
    EXPECT_EQ(armies[0].ArmyID, 1);
    EXPECT_EQ(armies[0].Position, Entity(units[1])->Position) << "the two that stayed keep the number";
    EXPECT_EQ(armies[1].ArmyID, 2);
    EXPECT_EQ(armies[1].Position, Entity(units[0])->Position);
}

// Ranking is strength times a factor by diplomacy: FEAR for hostile armies, 1 for neutral ones, 1
// minus FTIA for friendly ones. An army without counted units enters with 0.01 in place of its
// strength.
TEST_F(UnitClusterFactTest, ArmiesRankByStrengthAndDiplomacy) {
    CAIPlayer& owner = Owner();
    SetFloat(owner, "FEAR", 2.0f);
    SetFloat(owner, "FTIA", 1.0f);
    SetDiplomacy(1, 2, EGL::DiplomacyStateFriendly);
    SetDiplomacy(1, 3, EGL::DiplomacyStateHostile);
    SetDiplomacy(1, 4, EGL::DiplomacyStateNeutral);
    SetDiplomacy(1, 5, EGL::DiplomacyStateHostile);
    SetDiplomacy(1, 6, EGL::DiplomacyStateFriendly);
    // The carts are only 2000 apart but belong to different players, and clusters are built per
    // player, so each is an army of its own.
    Cart(1000.0f, 6000.0f, 2);
    Cart(3000.0f, 6000.0f, 3);
    Cart(5000.0f, 6000.0f, 4);
    const uint32_t hostile = Leader("U_MilitarySword", 7000.0f, 6000.0f, 5);
    Leader("U_MilitaryBow", 7000.0f, 3000.0f, 6);

    const std::vector<SOminousArmy> armies = ArmiesNow(owner);
    ASSERT_EQ(armies.size(), 5u);
    // Indexed by player number, which works because players 2 to 6 have one army each. A slot
    // without an army stays at -1, which no expected ranking equals.
    std::vector<float> rankings(9, -1.0f);
    for (const SOminousArmy& army : armies) rankings[size_t(army.PlayerID)] = army.Ranking;
    EXPECT_FLOAT_EQ(rankings[2], 0.0f) << "no counted units, friendly, full trust";
    EXPECT_FLOAT_EQ(rankings[3], 0.02f) << "no counted units: 0.01, times fear";
    EXPECT_FLOAT_EQ(rankings[4], 0.01f) << "neutral: as it is";
    CMilitaryUnitInfo* record = Armies(owner).UnitManager.GetUnit(static_cast<int32_t>(hostile));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetUnitType(), UNIT_KIND_MELEE);
    // A strength above 0.01 ensures that the next check measures the unit's strength and not the
    // value for armies without counted units.
    ASSERT_GT(record->GetStrength(), 0.01f);
    EXPECT_FLOAT_EQ(rankings[5], 2.0f * record->GetStrength());
    EXPECT_FLOAT_EQ(rankings[6], 0.0f) << "full trust: a friendly army of any strength ranks 0";

    SetFloat(owner, "FTIA", 0.25f);
    const std::vector<SOminousArmy> trusted = ArmiesNow(owner);
    const auto friendly = std::find_if(trusted.begin(), trusted.end(),
                                       [](const SOminousArmy& army) { return army.PlayerID == 2; });
    ASSERT_NE(friendly, trusted.end());
    // 0.01 times (1 - 0.25) is 0.0075.
    EXPECT_FLOAT_EQ(friendly->Ranking, 0.0075f) << "a quarter of the trust";
}

// A hostile army threatens when it stands in player 1's land, or in a bordering territory while
// its target stands in player 1's land. Distance, peace or a target elsewhere each rule it out.
TEST_F(UnitClusterFactTest, HostileArmiesInOrAttackingFromNextDoorThreaten) {
    // Player 1 owns squares 0..29 x 0..29; east of it lies free land, far
    // in the south more.
    MakeTerritory(1, 0, 29, 0, 29);
    MakeTerritory(0, 30, 59, 0, 29);
    // (It ends before the map does: the last cell of the row scan would
    // link it to the first of the column scan, player 1's.)
    MakeTerritory(0, 60, 90, 60, 90);
    // Reads the logic's territories, so it has to follow the MakeTerritory calls.
    GetAITerritoryManager().BuildTerritoryMap(*Logic().GetTerritories());
    CAIPlayer& owner = Owner();
    SetFloat(owner, "FEAR", 1.0f);
    // Both targets belong to player 1 and differ in the land they stand on, so the cases show that
    // the target's place decides and not its owner.
    const uint32_t victim = Leader("U_MilitarySword", 2500.0f, 500.0f, 1);
    const uint32_t outsider = Leader("U_MilitarySword", 4000.0f, 2500.0f, 1);  // player 1's, in free land
    struct SCase {
        const char* Name;
        int32_t Player;
        int32_t Diplomacy;
        EGL::C2DVector At;
        uint32_t Target;
        bool Threatening;
    };
    // Each row has a player of its own from 2 to 8, so no two rows share a cluster and an army can
    // be found by its player. By the row names, 2500 still lies in squares 0..29, and 3200 already
    // in 30..59.
    const SCase cases[] = {
        {"hostile in own land", 2, EGL::DiplomacyStateHostile, {1500, 1500}, 0, true},
        {"hostile next door, attacking nothing", 3, EGL::DiplomacyStateHostile, {4500, 1500}, 0, false},
        {"hostile next door attacking in own land", 4, EGL::DiplomacyStateHostile, {3200, 500}, victim, true},
        {"hostile next door attacking outside own land", 8, EGL::DiplomacyStateHostile, {4500, 2500}, outsider,
         false},
        {"hostile far off attacking in own land", 5, EGL::DiplomacyStateHostile, {7000, 7000}, victim, false},
        {"friendly in own land", 6, EGL::DiplomacyStateFriendly, {1500, 2500}, 0, false},
        {"neutral in own land", 7, EGL::DiplomacyStateNeutral, {2500, 2500}, 0, false},
    };
    for (const SCase& c : cases) {
        SetDiplomacy(1, c.Player, c.Diplomacy);
        const uint32_t leader = Leader("U_MilitaryBow", c.At.X, c.At.Y, c.Player);
        Place(leader, c.At.X, c.At.Y);
        if (c.Target == 0) continue;
        // A record made just to reach the leader's fight behavior; the AI keeps its own.
        CMilitaryUnitInfo record(static_cast<int32_t>(leader));
        ASSERT_NE(record.GetFightBehavior(), nullptr);
        // The battle is scheduled, then taken up.
        record.GetFightBehavior()->StartBattle(c.Target, 0, 0, 0);
        record.GetFightBehavior()->ExecuteCommands(1);
        // Without this check, the rows that expect no threat could pass merely because no attack
        // had begun.
        ASSERT_EQ(record.GetFightBehavior()->GetCurrentTarget(), c.Target) << c.Name;
    }
    const std::vector<SOminousArmy> armies = ArmiesNow(owner);
    // One army for each row: player 1's own two leaders are not among them.
    ASSERT_EQ(armies.size(), std::size(cases));
    std::vector<SOminousArmy> threatening;
    // Read without invalidating, so this list comes from the same evaluation as the armies above
    // and must agree with their flags.
    Armies(owner).GetThreateningArmies(threatening);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto army = std::find_if(armies.begin(), armies.end(),
                                       [&](const SOminousArmy& a) { return a.PlayerID == c.Player; });
        ASSERT_NE(army, armies.end());
        EXPECT_EQ((army->Flags & SOminousArmy::FlagThreatening) != 0, c.Threatening);
        EXPECT_EQ(std::count_if(threatening.begin(), threatening.end(),
                                [&](const SOminousArmy& a) { return a.PlayerID == c.Player; }),
                  c.Threatening ? 1 : 0);
    }
}

TEST_F(UnitClusterFactTest, StoredFormsKeepClustersArmiesAndNumbers) {
    CAIPlayer& owner = Owner();
    CAIPlayer& other = AIOf(2);
    // The first two are 1000 apart and form one cluster; the third is alone, which gives two
    // armies.
    const uint32_t a = Cart(1000.0f, 1000.0f, 2);
    const uint32_t b = Cart(2000.0f, 1000.0f, 2);
    const uint32_t c = Cart(8000.0f, 8000.0f, 2);
    Armies(owner).LastArmyID = 40;  // numbers beyond the General's 32 armies
    // Numbers go on from the last one given, so these armies get 41 and 42.
    const std::vector<SOminousArmy> armies = ArmiesNow(owner);
    ASSERT_EQ(armies.size(), 2u);
    ASSERT_EQ(armies[1].ArmyID, 42);
    CFactListOfOwnUnitCluster& clusters = Clusters(other);
    ASSERT_EQ(clusters.Clusters[0].NeighbourIDList, Ids({a, b}));

    for (uint32_t mode : kAllModes) {
        SCOPED_TRACE(mode);
        // A new object in each mode, so nothing read in an earlier mode can hide a member that was
        // not stored.
        CFactListOfOwnUnitCluster clustersBack;
        auto stream = WritePart(mode, [&](Tw::ISerializer& s) { clusters.Serialize(&s, 1); });
        ReadPart(*stream, [&](Tw::ISerializer& s) { clustersBack.Serialize(&s, 1); });
        EXPECT_EQ(clustersBack.Clusters, clusters.Clusters);
        EXPECT_EQ(clustersBack.MaxValueAge, 12);

        CFactListOfOminousArmies armiesBack;
        stream = WritePart(mode, [&](Tw::ISerializer& s) { Armies(owner).Serialize(&s, 1); });
        ReadPart(*stream, [&](Tw::ISerializer& s) { armiesBack.Serialize(&s, 1); });
        EXPECT_EQ(armiesBack.RankedArmyList, armies);
        EXPECT_EQ(armiesBack.LastArmyID, 42u);
        ASSERT_NE(armiesBack.UnitManager.GetUnit(static_cast<int32_t>(c)), nullptr);
        // The number in the unit's record is its vote at the next evaluation, so it has to be
        // stored along with the army list.
        EXPECT_EQ(armiesBack.UnitManager.GetUnit(static_cast<int32_t>(c))->GetArmyID(), 42);

        // The loaded fact goes on with the numbers it had.
        clusters.Invalidate();
        // With the votes restored, the clusters get 41 and 42 again and LastArmyID stays at 42.
        // Had the records lost their numbers, the same clusters would have become 43 and 44.
        armiesBack.Recompute();
        EXPECT_EQ(armiesBack.RankedArmyList, armies);
        EXPECT_EQ(armiesBack.LastArmyID, 42u);
    }
}

}  // namespace
}  // namespace EAI::Testing
