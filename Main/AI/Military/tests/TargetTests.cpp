// Target classes, the target searches and pairing of the military section,
// on the real logic over the sample data: player 1 is the computer player,
// player 2 its enemy with buildings of each category, walls, a gate and
// units; player 3 is neutral.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AI/Military/AreaDefinition.h"
#include "AI/Military/MilitaryUnitManager.h"
#include "AI/Military/TargetClassification.h"
#include "AI/Military/TargetSearch.h"
#include "AI/Military/UnitKinds.h"
#include "AI/Military/tests/MilitarySampleWorld.h"
#include "AI/Players/Sections.h"
#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Military/SiegeTowerBehavior.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Players/DiplomacyState.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/Territory/TerritoryManager.h"
#include "EGameLogic/Walls/WallGate.h"
#include "EGameLogic/Walls/WallManager.h"
#include "EGameLogic/Walls/WallGatePlan.h"
#include "EGameLogic/Walls/WallPlan.h"

namespace {

using namespace EAI;

// These tests put buildings, battalions and walls at chosen positions on a running logic world,
// then compare what the target code returns with exact class bits, ID lists and pairs. They follow
// a target's path: an entity gets a class, a battle's masks say which classes count, candidates
// are collected and ranked, and targets are paired with units. The last group asks whether a unit
// of an army may attack a given target. The fixtures build on each other: the first sets up
// diplomacy and exploration, the army fixture adds unit records and a replaceable mask source.
// Class and mask values are written as plain hex, so changing a class bit means changing these
// tables too.
constexpr int32_t kAI = 1;
constexpr int32_t kEnemy = 2;
constexpr int32_t kNeutral = 3;

// Keeps the list's order, so a single comparison checks both which targets were found and how they
// rank.
std::vector<uint32_t> IDsOf(const CTargetList& list) {
    std::vector<uint32_t> ids;
    for (const STargetCandidate& candidate : list) ids.push_back(candidate.EntityID);
    return ids;
}

class TargetWorld : public EAI::Testing::CMilitarySampleWorld {
protected:
    // The base world has to be set up first, because the calls after it already use the logic. A
    // failed assertion here makes gtest skip the test body, so tests can rely on the diplomacy
    // being in place.
    void SetUp() override {
        CMilitarySampleWorld::SetUp();
        MakeHostile(kAI, kEnemy);
        auto* players = dynamic_cast<EGL::CPlayerManager*>(Logic().GetPlayerManager());
        ASSERT_NE(players, nullptr);
        players->SetDiplomacyState(kAI, kNeutral, EGL::DiplomacyStateNeutral);
        // Most searches here are about classes and order, not exploration.
        Logic().IsFoWActive = false;
    }

    // A battalion of the player stands on the segment.
    void Block(uint32_t segment, uint32_t leader) {
        // The attachment runs from the leader to the segment, not the other way round. The leader
        // must be a living entity, since the pointer is used unchecked.
        Entity(leader)->AttachEntity(EGL::ATTACHMENT_ENTITY_BLOCKING_WALLSEGMENT, segment, 0, 0);
    }
    // Writes the member directly, so a test can pick exact health values for ranking without any
    // fight. The entity must exist.
    static void SetHealth(uint32_t id, int32_t health) { Entity(id)->Health = health; }
    static EGL::C2DVector At(uint32_t id) { return Entity(id)->GetPosition(); }
};

// --- classes -------------------------------------------------------------------------------

TEST_F(TargetWorld, ClassifyTargetAnswersTheFirstWantedGroup) {
    const uint32_t bakery = Unit("B_Bakery", 2000.0f, 2000.0f, kEnemy);
    const uint32_t storehouse = Unit("B_StoreHouse", 4000.0f, 2000.0f, kEnemy);
    const uint32_t castle = Unit("B_Castle", 7000.0f, 2500.0f, kEnemy);
    const uint32_t beehive = Unit("B_Beehive", 2000.0f, 4000.0f, kEnemy);
    const uint32_t outpost = Unit("B_Outpost_ME", 4000.0f, 4000.0f, kEnemy);
    const uint32_t cistern = Unit("B_Cistern", 6000.0f, 4000.0f, kEnemy);
    const uint32_t sword = Battalion("U_MilitarySword", 5000.0f, 6500.0f, kEnemy);
    const uint32_t catapult = Unit("U_MilitaryCatapult", 7000.0f, 7000.0f, kEnemy);
    const uint32_t gate = Gate(8000.0f, 5000.0f);
    // The default player of the wall helper is the enemy. From 5500 to 8300 is exactly the 2800
    // the helper needs as a minimum; one segment stands for the whole wall.
    const uint32_t wall = Wall(1000.0f, 5500.0f, 8300.0f).front();
    const uint32_t blocked = Wall(3500.0f, 5500.0f, 8300.0f).front();
    // Turns the plain segment into a blocked one. The other wall stays free, so the two differ in
    // this attachment.
    Block(blocked, sword);
    const uint32_t gone = Unit("B_Bakery", 6000.0f, 8500.0f, kEnemy);
    // The ID is kept after the entity is deleted, to show that a stale ID gets class 0 even when
    // every class is wanted.
    Remove(gone);

    struct SCase {
        const char* Name;
        uint32_t Entity;
        uint32_t Wanted;
        uint32_t Expected;
    };
    // The answer is the whole bit group of the class, not its overlap with the wanted bits: a gate
    // wanted with 0x8000 gives 0x18000. Units likewise carry 0x4000 on top of their kind, so the
    // sword battalion wanted with 0xFFF gives 0x4001. When several groups fit, the first in the
    // classifier's order wins: 0x600000 holds both 0x200000 and 0x400000, and the storehouse
    // answers 0x200000. It gives 0x400000 once 0x200000 is not wanted.
    const SCase cases[] = {
        {"a gate wanted by half its bits", gate, 0x8000, 0x18000},
        {"a gate is no wall segment", gate, 0xE0000, 0},
        {"a wall segment", wall, 0x60000, 0x60000},
        {"a wall segment wanted by half its bits", wall, 0x20000, 0x60000},
        {"an unblocked segment is no blocked one", wall, 0x80000, 0},
        {"a blocked segment not wanted as blocked", blocked, 0x60000, 0x60000},
        {"a blocked segment", blocked, 0x80000, 0x80000},
        {"blocked comes before plain", blocked, 0xE0000, 0x80000},
        {"a storehouse is a city building first", storehouse, 0x600000, 0x200000},
        {"a storehouse", storehouse, 0xC00000, 0x400000},
        {"a castle is special", castle, 0x800000, 0x800000},
        {"a bakery is not special", bakery, 0x800000, 0},
        {"a bakery", bakery, 0xFFFFFFFF, 0x200000},
        {"a beehive is outer rim", beehive, 0x100000, 0x100000},
        {"a cistern without the add-on is no outer-rim building", cistern, 0x100000, 0},
        {"an outpost", outpost, 0x1000000, 0x1000000},
        {"a melee battalion", sword, 0xFFF, 0x4001},
        {"a melee battalion not wanted", sword, 0x2, 0},
        {"a catapult", catapult, 0x4 | 0x200000, 0x4004},
        {"a building is no unit", bakery, 0xFFF, 0},
        {"a removed entity", gone, 0xFFFFFFFF, 0},
        {"no entity", 0, 0xFFFFFFFF, 0},
    };
    for (const SCase& c : cases) EXPECT_EQ(ClassifyTarget(c.Entity, c.Wanted), c.Expected) << c.Name;
}

// Same world and diplomacy as the parent fixture, but with the add-on switched on through the
// virtual query.
class AddOnTargetWorld : public TargetWorld {
protected:
    bool WithAddOn() const override { return true; }
};

TEST_F(AddOnTargetWorld, TheAddOnsCisternIsAnOuterRimTarget) {
    const uint32_t cistern = Unit("B_Cistern", 6000.0f, 4000.0f, kEnemy);
    // Without the add-on the same building gives 0 for 0x100000. Here it fits both groups,
    // depending on which one is asked for.
    EXPECT_EQ(ClassifyTarget(cistern, 0x100000), 0x100000u);
    EXPECT_EQ(ClassifyTarget(cistern, 0x200000), 0x200000u);
}

// --- the masks of the battles --------------------------------------------------------------

TEST(TargetMasks, TheBattleKindsSearchWithTheirMasks) {
    // No world is needed: the masks follow from the battle, the unit kind, the blocked classes and
    // the state alone.
    struct SCase {
        const char* Name;
        int32_t Battle;
        uint32_t Kind;
        SBattleTargetState State;
        uint32_t Blocked;
        STargetMasks Expected;
    };
    SBattleTargetState clear;
    clear.WayClearForSiegeEngines = true;
    clear.WayClearForAnyone = true;
    SBattleTargetState closed;  // no way for anyone
    SBattleTargetState closedSoldiersOnly;
    closedSoldiersOnly.SoldiersOnly = true;
    SBattleTargetState clearSoldiersOnly = clear;
    clearSoldiersOnly.SoldiersOnly = true;
    SBattleTargetState raid;
    // The raid brings its own classes. Taking 0x400000 out of 0x1CE0000 leaves 0x18E0000, the
    // preferred mask expected in the raid rows.
    raid.PreferedTargets = 0x1CE0000;
    raid.BlockedTargetTypes = 0x400000;

    // Blocked classes are removed bit by bit from both masks: 0x200001 turns the soldiers' 0xFFF
    // into 0xFFE and their 0x1200000 into 0x1000000. Blocking 0x8000 in the raid therefore leaves
    // 0x10000, half of the gate group. Once the rams have found targets, the catapults lose
    // 0x78000 from their other mask, so 0x1078000 becomes 0x1000000. For soldiers only, a closed
    // way widens the other mask from 0x1200000 to 0x1E50000, while a clear way does not.
    const SCase cases[] = {
        {"rams, way clear", 0, 0x40, clear, 0, {0xE18000, 0x18000}},
        {"rams, way closed", 0, 0x40, closed, 0, {0x18000, 0}},
        {"towers, way clear", 0, 0x10, clear, 0, {0, 0}},
        {"towers, way closed", 0, 0x10, closed, 0, {0x60000, 0}},
        {"catapults, way clear", 0, 0x4, clear, 0, {0, 0x80400}},
        {"catapults, way closed", 0, 0x4, closed, 0, {0x80400, 0x1078000}},
        {"catapults once the rams found targets", 0, 0x4, closed, CatapultBlockedTargets(0, true), {0x80400, 0x1000000}},
        {"catapults while the rams found nothing", 0, 0x4, closed, CatapultBlockedTargets(0, false),
         {0x80400, 0x1078000}},
        {"soldiers", 0, 0x3, closed, 0, {0xFFF, 0x1200000}},
        {"ranged soldiers only, no way", 0, 0x2, closedSoldiersOnly, 0, {0xFFF, 0x1E50000}},
        {"soldiers only, way clear", 0, 0x1, clearSoldiersOnly, 0, {0xFFF, 0x1200000}},
        {"soldiers asked with every unit kind", 0, 0xFFF, closedSoldiersOnly, 0, {0xFFF, 0x1E50000}},
        {"soldiers, blocked classes", 0, 0x3, closed, 0x200001, {0xFFE, 0x1000000}},
        {"a hero", 0, 0x100, closed, 0, {0, 0}},
        {"raid: its classes without the plan's blocked ones", 2, 0x3, raid, 0, {0x18E0000, 0x18000}},
        {"raid: the caller's blocked classes", 2, 0x3, raid, 0x18000, {0x18E0000, 0}},
        {"raid: half a gate blocked", 2, 0x3, raid, 0x8000, {0x18E0000, 0x10000}},
    };
    for (const SCase& c : cases) {
        // The odd start values show that both masks are really written: without them, a row
        // expecting {0, 0} would pass even if the call did nothing.
        STargetMasks masks{0xDEAD, 0xBEEF};
        EXPECT_TRUE(GetTargetMasks(masks, c.Battle, c.Kind, c.Blocked, c.State)) << c.Name;
        EXPECT_EQ(masks.Preferred, c.Expected.Preferred) << c.Name;
        EXPECT_EQ(masks.Other, c.Expected.Other) << c.Name;
    }
    // For these battles the call returns false and must leave the caller's masks as they were, so
    // a caller has to look at the result before using them.
    for (int32_t battle : {1, 3, -1}) {
        STargetMasks masks{0xDEAD, 0xBEEF};
        EXPECT_FALSE(GetTargetMasks(masks, battle, 0x3, 0, clear)) << battle;
        EXPECT_EQ(masks, (STargetMasks{0xDEAD, 0xBEEF})) << "a hunt sets no masks";
    }
}

// --- candidates ----------------------------------------------------------------------------

TEST_F(TargetWorld, CandidatesRankByPriorityThenHealthThenDistanceAndKeepTheirOrder) {
    const EGL::C2DVector centre(1000.0f, 1000.0f);
    const uint32_t nearWeak = Unit("B_Bakery", 2000.0f, 2000.0f, kEnemy);
    const uint32_t farWeaker = Unit("B_Bakery", 7000.0f, 2000.0f, kEnemy);
    const uint32_t outpost = Unit("B_Outpost_ME", 4000.0f, 4000.0f, kEnemy);
    // From the centre the twins lie at offsets (2000, 5000) and (5000, 2000), both about 5385
    // away. With equal health as well, nothing but the order they were offered in can separate
    // them.
    const uint32_t twinA = Unit("B_Beehive", 3000.0f, 6000.0f, kEnemy);
    const uint32_t twinB = Unit("B_Beehive", 6000.0f, 3000.0f, kEnemy);
    const uint32_t neutral = Unit("B_Bakery", 3000.0f, 2000.0f, kNeutral);
    const uint32_t own = Unit("B_Bakery", 5000.0f, 2000.0f, kAI);
    SetHealth(nearWeak, 50);
    SetHealth(farWeaker, 40);
    SetHealth(twinA, 70);
    SetHealth(twinB, 70);

    // City buildings preferred, outer rim and outposts wanted too.
    CTargetList list;
    // The neutral and the own bakery are of the preferred class, so their absence from the result
    // is due to their owner. twinB is offered before twinA, against the order of creation, so a
    // sort that fell back to IDs would show.
    const std::vector<uint32_t> found = {twinB, twinA, outpost, neutral, own, nearWeak, farWeaker};
    // The arguments after the player are the capability filter (null for none), the primary target
    // (0 for none), the preferred classes and the other classes. 0x1100000 is 0x100000 for the
    // beehives plus 0x1000000 for the outpost.
    CollectTargetCandidates(found, centre, kAI, nullptr, 0, 0x200000, 0x1100000, list);
    // Preferred first, the weaker one first whatever the distance; the twins
    // (same health, same distance) in the order they were offered.
    EXPECT_EQ(IDsOf(list), (std::vector<uint32_t>{farWeaker, nearWeak, twinB, twinA, outpost}));
    // Fatal on purpose, since the checks below index into the list.
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[0].Priority, 1);
    EXPECT_EQ(list[0].TargetClass, 0x200000u);
    EXPECT_EQ(list[0].Health, 40);
    EXPECT_EQ(list[0].EntityType, TypeOf("B_Bakery"));
    // The stored distance is the plain length from the search centre to the target's position, not
    // its square.
    EXPECT_FLOAT_EQ(list[0].Distance, (At(farWeaker) - centre).GetLength());
    EXPECT_EQ(list[2].Priority, 2);
    EXPECT_EQ(list[4].Priority, 2);
    EXPECT_GT(list[4].Health, list[3].Health) << "the outpost is healthier than the beehives";

    // The primary target ranks 0 only when it is of no preferred class; it
    // is taken whatever its class.
    list.clear();
    // The outpost's class is in neither mask, yet it is listed, and with priority 0 it comes
    // before the preferred bakery.
    CollectTargetCandidates({nearWeak, outpost}, centre, kAI, nullptr, outpost, 0x200000, 0, list);
    EXPECT_EQ(IDsOf(list), (std::vector<uint32_t>{outpost, nearWeak}));
    EXPECT_EQ(list[0].Priority, 0);
    list.clear();
    CollectTargetCandidates({nearWeak, outpost}, centre, kAI, nullptr, nearWeak, 0x200000, 0, list);
    ASSERT_EQ(list.size(), 1u) << "an outpost that is neither wanted nor the primary target is left out";
    EXPECT_EQ(list[0].Priority, 1) << "a preferred primary target ranks as preferred";

    // Appending sorts the whole list again.
    CollectTargetCandidates({outpost}, centre, kAI, nullptr, outpost, 0x200000, 0, list);
    EXPECT_EQ(IDsOf(list), (std::vector<uint32_t>{outpost, nearWeak}));
}

TEST_F(TargetWorld, CapabilitiesAndExplorationFilterCandidates) {
    const EGL::C2DVector centre(1000.0f, 1000.0f);
    const uint32_t bakery = Unit("B_Bakery", 2000.0f, 2000.0f, kEnemy);
    const uint32_t sword = Battalion("U_MilitarySword", 3000.0f, 1000.0f, kEnemy);
    ASSERT_NE(sword, 0u);

    CAttackCapabilities capabilities;
    // Type 0 has no capability record, so callers have to expect a null pointer.
    EXPECT_EQ(capabilities.Get(0), nullptr);
    const CAttackCapability* catapult = capabilities.Get(TypeOf("U_MilitaryCatapult"));
    const CAttackCapability* soldier = capabilities.Get(TypeOf("U_MilitarySword"));
    const CAttackCapability* leader = capabilities.Get(TypeOf("U_MilitaryLeader"));
    ASSERT_NE(catapult, nullptr);
    ASSERT_NE(soldier, nullptr);
    ASSERT_NE(leader, nullptr) << "a leader's record exists, though his soldiers do the fighting";
    // The same pointer comes back after other types were looked up in between, so a record may be
    // held while more are made.
    EXPECT_EQ(capabilities.Get(TypeOf("U_MilitaryCatapult")), catapult) << "made once and kept";
    EXPECT_TRUE(catapult->CanAttack(TypeOf("B_Bakery")));
    EXPECT_TRUE(catapult->CanAttack(TypeOf("U_MilitaryLeader")));
    EXPECT_TRUE(catapult->CanAttack(TypeOf("B_WallSegment_ME")));
    EXPECT_TRUE(catapult->CanAttack(TypeOf("B_WallGate_ME")));
    EXPECT_TRUE(soldier->CanAttack(TypeOf("U_MilitaryLeader")));
    EXPECT_FALSE(soldier->CanAttack(TypeOf("B_Bakery")));
    EXPECT_TRUE(leader->GetCategories().empty());

    CTargetList list;
    // The mask 0x200FFF wants both the bakery and the battalion, so it is the soldier's capability
    // that drops the bakery.
    CollectTargetCandidates({bakery, sword}, centre, kAI, soldier, 0, 0x200FFF, 0, list);
    EXPECT_EQ(IDsOf(list), (std::vector<uint32_t>{sword}));

    // With exploration on, player 1 has seen nothing yet.
    Logic().IsFoWActive = true;
    list.clear();
    CollectTargetCandidates({bakery, sword}, centre, kAI, nullptr, 0, 0x200FFF, 0, list);
    EXPECT_TRUE(list.empty());
    // The castle stands about 707 from the bakery and gives player 1 sight there. The turns let
    // the logic work out the exploration before the search is repeated.
    Unit("B_Castle", 1500.0f, 1500.0f, kAI);
    Turns(20);
    CollectTargetCandidates({bakery, sword}, centre, kAI, nullptr, 0, 0x200FFF, 0, list);
    EXPECT_FALSE(list.empty()) << "seen from the own castle";
}

TEST_F(TargetWorld, UnitSearchesReachFactorTimes2500ButNeverBeyond6400) {
    // All three battalions stand on one line with the centre, so their distances can be read from
    // x: 1500, 6300 and 6600.
    const EGL::C2DVector centre(1500.0f, 4800.0f);
    const uint32_t near = Battalion("U_MilitarySword", 3000.0f, 4800.0f, kEnemy);
    const uint32_t at6300 = Battalion("U_MilitaryBow", 7800.0f, 4800.0f, kEnemy);
    const uint32_t at6600 = Battalion("U_MilitarySword", 8100.0f, 4800.0f, kEnemy);
    const uint32_t building = Unit("B_Bakery", 2000.0f, 3500.0f, kEnemy);
    ASSERT_NE(building, 0u);

    // The general searches on behalf of a player, so the player has to be set before the first
    // search.
    CGeneral general;
    general.SetPlayerID(kAI);
    CTargetList list;
    // The list is not cleared between the searches, yet each result holds just the latest finds: a
    // search starts the list anew.
    ASSERT_TRUE(general.FindUnitTargets(centre, 1.0f, 0, list, 0xFFF, 0));
    EXPECT_EQ(IDsOf(list), (std::vector<uint32_t>{near}));
    ASSERT_TRUE(general.FindUnitTargets(centre, 2.5f, 0, list, 0xFFF, 0));
    EXPECT_EQ(IDsOf(list), (std::vector<uint32_t>{near})) << "6250 does not reach 6300";
    // Factor 3 would give 7500, and the cap makes it 6400. The battalion at 6600 is a sword of the
    // preferred class 0x1, so distance alone keeps it out.
    ASSERT_TRUE(general.FindUnitTargets(centre, 3.0f, 0, list, 0x1, 0x2));
    std::vector<uint32_t> ids = IDsOf(list);
    EXPECT_EQ(ids, (std::vector<uint32_t>{near, at6300})) << "6400, not 7500: the sword at 6600 stays out";
    EXPECT_EQ(list[0].Priority, 1);
    EXPECT_EQ(list[1].Priority, 2) << "the bow leader is only an other class";
    EXPECT_EQ(std::count(ids.begin(), ids.end(), at6600), 0);

    // The building search of the same general: buildings the unit type can
    // attack, units only when the access mask asks for them.
    ASSERT_TRUE(general.FindBuildingTargets(list, centre, 3000.0f, TypeOf("U_MilitaryCatapult"), kAccessMaskBuilding, 0,
                                            0x200000, 0xFFF));
    EXPECT_EQ(IDsOf(list), (std::vector<uint32_t>{building}));
    EXPECT_FALSE(general.FindBuildingTargets(list, centre, 3000.0f, TypeOf("U_MilitaryLeader"), kAccessMaskBuilding, 0,
                                             0x200000, 0xFFF))
        << "leaders do not attack buildings";
    // With no unit type and the wider access mask the battalion joins the result. It comes second,
    // because 0xFFF is the other mask and the bakery's class is preferred.
    ASSERT_TRUE(general.FindBuildingTargets(list, centre, 3000.0f, 0, kAccessMaskBuildingAndSoldier, 0, 0x200000, 0xFFF));
    EXPECT_EQ(IDsOf(list), (std::vector<uint32_t>{building, near}));
}

TEST_F(TargetWorld, AnAreaCollectsItsTerritoryAndItsEntityCirclesIntoOneRankedList) {
    EGL::CTerritoryManager& territories = *Logic().GetTerritories();
    const uint32_t territory = territories.CreateTerritory(kEnemy, "EnemyLand", 0xFFFF0000u);
    // Paints a square of 30 by 30 cells from the map's origin. It covers the bakery at x 1500 and
    // the battalion at y 2500, but not the bakery at x 5000.
    for (int32_t y = 0; y < 30; ++y) {
        for (int32_t x = 0; x < 30; ++x) territories.SetTerritoryIDAt(territory, x, y);
    }
    // The cells were written one by one, so the territory is recomputed afterwards and before
    // anything is collected from it.
    territories.RecomputeTerritory(territory, true);
    const uint32_t inLand = Unit("B_Bakery", 1500.0f, 1500.0f, kEnemy);
    const uint32_t landSword = Battalion("U_MilitarySword", 2000.0f, 2500.0f, kEnemy);
    const uint32_t outside = Unit("B_Bakery", 5000.0f, 1500.0f, kEnemy);
    const uint32_t marker = Unit("B_Castle", 7000.0f, 7000.0f, kEnemy);
    const uint32_t nearMarker = Unit("B_Beehive", 7000.0f, 5500.0f, kEnemy);
    SetHealth(inLand, 30);

    CAreaDefinition area;
    area.AddTerritory(static_cast<int32_t>(territory));
    // The radius is not in the units of the positions: 20 reaches the beehive, which stands 1500
    // from the castle.
    area.AddEntity(static_cast<int32_t>(marker), 20.0f);
    CTargetList list;
    ASSERT_TRUE(area.CollectTargets(kAI, EGL::C2DVector(0.0f, 0.0f), list, 0x100000, 0x200FFF));
    // The preferred beehive first, then the city buildings and the battalion
    // by health.
    const std::vector<uint32_t> ids = IDsOf(list);
    ASSERT_FALSE(ids.empty());
    EXPECT_EQ(ids.front(), nearMarker);
    // Counting exactly one also guards against a target being listed twice. The marker itself
    // counts as a target of its own circle.
    EXPECT_EQ(std::count(ids.begin(), ids.end(), inLand), 1);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), landSword), 1);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), marker), 1);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), outside), 0);
    // Checks priority and health but not distance, so it holds for whatever else the area may
    // contain.
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end(), [](const STargetCandidate& a, const STargetCandidate& b) {
        return a.Priority != b.Priority ? a.Priority < b.Priority : a.Health < b.Health;
    }));

    // The area keeps the ID of the deleted castle. The search still succeeds, because the
    // territory goes on supplying targets.
    Remove(marker);
    ASSERT_TRUE(area.CollectTargets(kAI, EGL::C2DVector(0.0f, 0.0f), list, 0x100000, 0x200FFF));
    EXPECT_EQ(std::count_if(list.begin(), list.end(), [&](const STargetCandidate& c) { return c.EntityID == nearMarker; }),
              0)
        << "a gone entity's circle collects nothing";
    // An area with nothing in it reports false and also empties the list, which was still filled
    // from the search before.
    EXPECT_FALSE(CAreaDefinition{}.CollectTargets(kAI, EGL::C2DVector(0.0f, 0.0f), list, 0x100000, 0x200FFF));
    EXPECT_TRUE(list.empty());
}

// --- pairing -------------------------------------------------------------------------------

TEST_F(TargetWorld, PairingServesTargetsInIDOrderWithTheirNearestFreeUnits) {
    const uint32_t t1 = Unit("B_Bakery", 2000.0f, 2000.0f, kEnemy);
    const uint32_t t2 = Unit("B_Bakery", 5000.0f, 2000.0f, kEnemy);
    const uint32_t t3 = Unit("B_Bakery", 8000.0f, 2000.0f, kEnemy);
    // The units are placed relative to the entrance of the first bakery, not its centre. Their
    // distances from it are 5000 for far, about 2022 for near and about 2828 for middle.
    const EGL::C2DVector entrance = EGL::CEntity::CastEntityToBuilding(Entity(t1))->GetEntrancePosition();
    const uint32_t far = Unit("U_MilitaryCatapult", entrance.X + 3000.0f, entrance.Y + 4000.0f, kAI);
    const uint32_t near = Unit("U_MilitaryCatapult", entrance.X + 300.0f, entrance.Y + 2000.0f, kAI);
    const uint32_t middle = Unit("U_MilitaryCatapult", entrance.X + 2000.0f, entrance.Y + 2000.0f, kAI);
    using P = std::vector<std::pair<uint32_t, uint32_t>>;
    // Copies the pairs in the table's own order, so the comparisons also check the order of units
    // under one target.
    auto pairs = [](const CPairingTable& table) { return P(table.begin(), table.end()); };

    CPairingTable table;
    // The last argument picks the side: 0 enters a target, 1 a unit.
    AddToPairing(table, t1, 0);
    for (uint32_t unit : {far, near, middle}) AddToPairing(table, unit, 1);
    AddToPairing(table, 0, 1);  // never entered
    PairEntities(table, true);
    EXPECT_EQ(pairs(table), (P{{t1, near}, {t1, middle}, {t1, far}})) << "one target, three units";

    table.clear();
    // Entered out of order, but the targets were created as t1, t2, t3 and are served by ID. The
    // single unit therefore goes to t1, and the others keep partner 0.
    for (uint32_t target : {t3, t1, t2}) AddToPairing(table, target, 0);
    AddToPairing(table, far, 1);
    PairEntities(table, true);
    EXPECT_EQ(pairs(table), (P{{t1, far}, {t2, 0}, {t3, 0}})) << "three targets, one unit";

    table.clear();
    // Targets take turns by ID while units come in the order added: t1 gets far, t2 gets near,
    // then t1 gets middle. By distance, t1 would have got near first.
    for (uint32_t target : {t2, t1}) AddToPairing(table, target, 0);
    for (uint32_t unit : {far, near, middle}) AddToPairing(table, unit, 1);
    PairEntities(table, false);
    EXPECT_EQ(pairs(table), (P{{t1, far}, {t1, middle}, {t2, near}})) << "without nearest: in the order added";

    table.clear();
    AddToPairing(table, t1, 0);
    PairEntities(table, true);
    EXPECT_EQ(pairs(table), (P{{t1, 0}})) << "no units: unchanged";

    Remove(near);
    table.clear();
    AddToPairing(table, t1, 0);
    // The deleted unit is still entered by its ID. It leaves a pair with partner 0 behind, so
    // whoever reads the table has to skip zeros even when there were enough units.
    for (uint32_t unit : {near, middle}) AddToPairing(table, unit, 1);
    PairEntities(table, true);
    EXPECT_EQ(pairs(table), (P{{t1, middle}, {t1, 0}})) << "a gone unit is passed over";

    CMilitaryUnitManager units;
    units.AddUnit(static_cast<int32_t>(middle));
    units.AddUnit(static_cast<int32_t>(far));
    table.clear();
    // Newly added units are in army 0 until they are assigned, so this list holds both. The units
    // go in before the target here, which makes no difference to the pairing.
    AddUnitsToPairing(table, units.GetArmyList(0), 1);
    AddToPairing(table, t3, 0);
    PairEntities(table, true);
    EXPECT_EQ(pairs(table), (P{{t3, middle}, {t3, far}}));
}

// --- which units may attack what ----------------------------------------------------------

class ArmyTargetWorld : public TargetWorld {
protected:
    static constexpr int32_t kArmy = 5;
    void SetUp() override {
        TargetWorld::SetUp();
        m_Army.Player = kAI;
        m_Army.ArmyID = kArmy;
        m_Army.Units = &m_Units;
        // Stands in for the battle's masks. It notes each kind it is asked for and reads the mask
        // member at the time of the call, so a test can change the masks without building the
        // context again.
        m_Army.Masks = [this](uint32_t kind) {
            m_Asked.push_back(kind);
            return m_Masks;
        };
    }
    // Creates the record and moves it from army 0 to the test army. Tests keep the returned
    // reference while enlisting further units, so the manager must not move its records.
    CMilitaryUnitInfo& Enlist(uint32_t id) {
        m_Units.AddUnit(static_cast<int32_t>(id));
        EXPECT_TRUE(m_Units.SetArmy(static_cast<int32_t>(id), kArmy));
        return *m_Units.GetUnit(static_cast<int32_t>(id));
    }
    // Sets nothing but the entity ID, which is enough for filtering. Ranking fields keep their
    // defaults, so such a list says nothing about order.
    static CTargetList Candidates(std::initializer_list<uint32_t> ids) {
        CTargetList list;
        for (uint32_t id : ids) {
            STargetCandidate candidate;
            candidate.EntityID = id;
            list.push_back(candidate);
        }
        return list;
    }

    CMilitaryUnitManager m_Units;
    SArmyTargetContext m_Army;
    STargetMasks m_Masks{0xFFF, 0};
    std::vector<uint32_t> m_Asked;
};

TEST_F(ArmyTargetWorld, ThePrimaryTargetSkipsTheClassTestOthersNeedTheirMasks) {
    const uint32_t enemy = Battalion("U_MilitaryBow", 3000.0f, 2000.0f, kEnemy);
    const uint32_t other = Battalion("U_MilitaryBow", 3000.0f, 3000.0f, kEnemy);
    CMilitaryUnitInfo& sword = Enlist(Battalion("U_MilitarySword", 2000.0f, 2000.0f, kAI));
    m_Masks = STargetMasks{0, 0};  // every class blocked
    m_Army.PrimaryTarget = enemy;

    EXPECT_TRUE(IsValidTargetForUnit(m_Army, UNIT_KIND_MELEE, enemy, sword));
    // Also proves the order of the checks: the primary target is accepted before the masks are
    // asked for at all.
    EXPECT_TRUE(m_Asked.empty()) << "the primary target needs no masks";
    EXPECT_FALSE(IsValidTargetForUnit(m_Army, UNIT_KIND_MELEE, other, sword));
    EXPECT_EQ(m_Asked, (std::vector<uint32_t>{UNIT_KIND_MELEE}));
    m_Masks = STargetMasks{0, 0x2};
    EXPECT_TRUE(IsValidTargetForUnit(m_Army, UNIT_KIND_MELEE, other, sword)) << "an other class counts too";

    Remove(other);
    EXPECT_FALSE(IsValidTargetForUnit(m_Army, UNIT_KIND_MELEE, other, sword)) << "a gone target";
    CMilitaryUnitInfo& cart = Enlist(Unit("U_AmmunitionCart", 2500.0f, 2500.0f, kAI));
    // The enemy is still the primary target here. That spares it the class test, but not the
    // question whether the unit can fight.
    EXPECT_FALSE(IsValidTargetForUnit(m_Army, UNIT_KIND_AMMUNITION_CART, enemy, cart)) << "no fight behavior";
    const uint32_t friendOfNone = Battalion("U_MilitaryBow", 3000.0f, 4000.0f, kAI);
    // The masks allow every unit kind again, so the refusal below cannot come from the class test.
    m_Masks = STargetMasks{0xFFF, 0};
    EXPECT_FALSE(IsValidTargetForUnit(m_Army, UNIT_KIND_MELEE, friendOfNone, sword)) << "the logic refuses an own unit";
}

TEST_F(ArmyTargetWorld, FilteringKeepsWhatSomeUnitOfTheKindsMayAttack) {
    const uint32_t bow = Battalion("U_MilitaryBow", 3000.0f, 2000.0f, kEnemy);
    const uint32_t bakery = Unit("B_Bakery", 4000.0f, 3000.0f, kEnemy);
    CTargetList list = Candidates({bakery, bow});

    FilterTargetsForClass(m_Army, list, UNIT_KIND_MELEE);
    EXPECT_TRUE(list.empty()) << "an army without units of the kinds keeps nothing";

    // The catapult is enlisted before the battalion, which makes the battalion the last entry of
    // the army list. The step that hides a unit further down relies on this.
    Enlist(Unit("U_MilitaryCatapult", 2500.0f, 4000.0f, kAI));
    Enlist(Battalion("U_MilitarySword", 2000.0f, 2000.0f, kAI));
    // Filtering changes the list in place, so it has to be filled anew before each call.
    list = Candidates({bakery, bow});
    FilterTargetsForClass(m_Army, list, UNIT_KIND_MELEE);
    EXPECT_EQ(IDsOf(list), (std::vector<uint32_t>{bow})) << "soldiers' masks ask for units only";
    list = Candidates({bakery, bow});
    m_Masks = STargetMasks{0x200000, 0};
    FilterTargetsForClass(m_Army, list, UNIT_KIND_CATAPULT);
    EXPECT_EQ(IDsOf(list), (std::vector<uint32_t>{bakery}));

    // Hides the sword battalion, the last one enlisted. The catapult stays visible but is not of
    // the kind asked for, so no unit is left to justify a target.
    m_Units.GetUnit(static_cast<int32_t>(m_Units.GetArmyList(kArmy).back()->GetUnitID()))->SetVisible(false);
    list = Candidates({bakery, bow});
    m_Masks = STargetMasks{0xFFF, 0};
    FilterTargetsForClass(m_Army, list, UNIT_KIND_MELEE);
    EXPECT_TRUE(list.empty()) << "hidden units do not count";
}

TEST_F(ArmyTargetWorld, WallsMustBeApproachableAndFreeOfThePlayersOwnUnits) {
    const uint32_t wall = Wall(5000.0f, 1000.0f, 3800.0f).front();
    const uint32_t enemyBlocked = Wall(8000.0f, 1000.0f, 3800.0f).front();
    const uint32_t ownBlocked = Wall(2000.0f, 5500.0f, 8300.0f).front();
    const uint32_t towerAt = Wall(5000.0f, 5500.0f, 8300.0f).front();
    const uint32_t gate = Gate(8000.0f, 7000.0f);
    const uint32_t bakery = Unit("B_Bakery", 3000.0f, 4500.0f, kEnemy);
    const uint32_t gone = Unit("B_Bakery", 6500.0f, 4500.0f, kEnemy);
    Block(enemyBlocked, Battalion("U_MilitarySword", 7500.0f, 3200.0f, kEnemy));
    Block(ownBlocked, Battalion("U_MilitarySword", 1500.0f, 6000.0f, kAI));
    const uint32_t tower = Unit("U_MilitarySiegeTower", 4500.0f, 6000.0f, kAI);
    // Sets the tower against the segment by the attachment alone. The record of where it docks is
    // a separate member, used further down.
    Entity(tower)->AttachEntity(EGL::ATTACHMENT_SIEGETOWER_WALL, towerAt, 0, 0);
    auto* gateEntity = EntityAs<EGL::CWallGate>(gate);
    ASSERT_NE(gateEntity, nullptr);
    // A gate's state decides whether it bars the way, so it is closed explicitly; the second
    // argument passes the state it had.
    gateEntity->SetGateState(EGL::CWallGate::GateClosed, gateEntity->GetGateState());
    Remove(gone);

    const std::vector<uint32_t> sectors = WallApproachSectors(kAI, wall, 1);
    EXPECT_FALSE(sectors.empty()) << "open land on both sides";
    // Sector 0 must not appear among the results, so callers can use each entry as a real sector.
    EXPECT_EQ(std::count(sectors.begin(), sectors.end(), 0u), 0);
    EXPECT_TRUE(WallApproachSectors(kAI, 0, 1).empty());

    struct SCase {
        const char* Name;
        uint32_t Entity;
        bool Open;
    };
    // The answer depends on whose units are at the wall: an enemy battalion leaves it open, an own
    // battalion or siege tower closes it. An entity that is no wall passes, since this check has
    // nothing to say about it, while a gone one fails.
    const SCase cases[] = {
        {"a free wall", wall, true},
        {"an enemy battalion does not protect its wall", enemyBlocked, true},
        {"the own battalion stands on it", ownBlocked, false},
        {"the own siege tower is set against it", towerAt, false},
        {"a closed gate that can be reached", gate, true},
        {"no wall at all", bakery, true},
        {"a gone entity", gone, false},
    };
    for (const SCase& c : cases) EXPECT_EQ(IsWallPieceOpenToAttack(kAI, c.Entity), c.Open) << c.Name;
    EXPECT_TRUE(IsWallPieceOpenToAttack(kEnemy, ownBlocked)) << "for the other player it is an enemy's battalion";

    // Catapults and siege towers go for the walls in their reach as long as
    // the wall is open to the player.
    m_Masks = STargetMasks{kTargetClassGatesAndWalls, 0};
    CMilitaryUnitInfo& catapult = Enlist(Unit("U_MilitaryCatapult", 3500.0f, 2500.0f, kAI));
    CMilitaryUnitInfo& towerRecord = Enlist(tower);
    EXPECT_TRUE(IsValidTargetForUnit(m_Army, UNIT_KIND_CATAPULT, wall, catapult));
    EXPECT_FALSE(IsValidTargetForUnit(m_Army, UNIT_KIND_CATAPULT, ownBlocked, catapult));
    EXPECT_TRUE(IsValidTargetForUnit(m_Army, UNIT_KIND_SIEGE_TOWER, wall, towerRecord));
    EXPECT_TRUE(IsValidTargetForUnit(m_Army, UNIT_KIND_SIEGE_TOWER, enemyBlocked, towerRecord));
    EXPECT_FALSE(IsValidTargetForUnit(m_Army, UNIT_KIND_SIEGE_TOWER, ownBlocked, towerRecord));
    // The wall a tower docks at stays its target, whoever stands on it.
    auto* towerFight = BehaviorOf<EGL::CSiegeTowerBehavior>(tower);
    ASSERT_NE(towerFight, nullptr);
    // Writes the docked segment directly instead of moving the tower there. The same wall was
    // refused just above because of the own battalion on it.
    towerFight->SegmentID = static_cast<int32_t>(ownBlocked);
    EXPECT_TRUE(IsValidTargetForUnit(m_Army, UNIT_KIND_SIEGE_TOWER, ownBlocked, towerRecord));
    // Passes the tower's own record but asks for the catapult kind, so the exception hangs on the
    // kind asked for, not on the unit.
    EXPECT_FALSE(IsValidTargetForUnit(m_Army, UNIT_KIND_CATAPULT, ownBlocked, towerRecord)) << "only asked as a tower";
    // Undocks the tower again, so that the last check is decided by the masks.
    towerFight->SegmentID = 0;
    m_Masks = STargetMasks{0x200000, 0};
    EXPECT_FALSE(IsValidTargetForUnit(m_Army, UNIT_KIND_SIEGE_TOWER, wall, towerRecord)) << "walls not wanted";
}

}  // namespace
