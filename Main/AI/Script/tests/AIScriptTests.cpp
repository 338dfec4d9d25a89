// The AI's script tables on a running logic over the sample data, called
// through the logic's own script state: player 1 is an active AI player
// whose castle stands in its land (squares 0..39 x 0..39); east of it lie a
// free territory (40..59) and, behind that, another (60..79); player 2 owns
// the squares 0..39 x 50..89 and has no AI player.

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AI/Goals/AttackPlanGoal.h"
#include "AI/Tasks/AttackTask.h"
#include "EGameLogic/Players/DiplomacyState.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "AI/Core/tests/AICoreWorld.h"
#include "AI/Core/tests/AIPlayerWorld.h"
#include "AI/Facts/FactKinds.h"
#include "AI/Goals/SiegeUnitGoals.h"
#include "AI/Military/UnitKinds.h"
#include "AI/Players/AIPlayer.h"
#include "AI/Script/AIScriptTables.h"
#include "AI/Tasks/TaskPool.h"
#include "AI/Territory/AITerritory.h"
#include "EGameLogic/Civil/StockBehavior.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/Territory/TerritoryManager.h"
#include "Script/Lua/LuaApi.h"
#include "Script/Lua/LuaState.h"
#include "TwLib/IDManager/IDManager.h"

namespace EAI::Testing {
namespace {

using FS::MakeFactCode;

using AIScriptTest = CAIPlayerWorld;

// The core registers the three tables into the state it is given.
TEST_F(AIScriptTest, TheCoreRegistersTheThreeTables) {
    // Each row names a table, the Lua type every value in it must have, and how many entries it
    // holds. A function left unregistered or registered under a name already used changes the
    // count.
    struct SCase {
        const char* Table;
        const char* Type;
        int Count;
    } cases[] = {{"AICore", "function", 42}, {"AITerritory", "function", 4}, {"EndConditions", "number", 9}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.Table);
        // The count happens inside Lua: an anonymous function walks the table with pairs, asserts
        // the type of each value and returns the number of keys. Eval gives results back as text,
        // so the expected count is turned into a string too.
        EXPECT_EQ(Eval(std::string("(function() local n = 0 for _, v in pairs(") + c.Table +
                       ") do assert(type(v) == '" + c.Type + "') n = n + 1 end return n end)()"),
                  std::to_string(c.Count));
    }
    // Several results come back joined by commas, so one string covers four of the nine constants.
    EXPECT_EQ(Eval("EndConditions.PrimaryTarget, EndConditions.TooWeak, EndConditions.VIPdead, "
                   "EndConditions.CantReach"),
              "1,5,7,9");
    // The lists walk in the tables' order.
    std::vector<std::string> names;
    // BuildBindingList pushes its nodes from the last function to the first, which gives a walk in
    // table order when each push goes to the front of the list. Reversing that loop would turn
    // these names around.
    for (auto* node = GetAITerritoryScriptBindingList(); node != nullptr; node = node->m_Next)
        names.push_back(node->m_FunctionName);
    EXPECT_EQ(names, (std::vector<std::string>{"GetTerritories", "GetHostileEntitiesInTerritory",
                                               "IsNeighborOfPlayer", "IsNeighbor"}));
    // The vector is reused for the second list; without the clear the four territory names would
    // stay in front and the size would be 46.
    names.clear();
    for (auto* node = GetAICoreScriptBindingList(); node != nullptr; node = node->m_Next)
        names.push_back(node->m_FunctionName);
    // A fatal check, because front() and back() on an empty vector are undefined. It also counts
    // nodes where the loop above counted keys, so a name listed twice would make 43 nodes but
    // still 42 keys.
    ASSERT_EQ(names.size(), 42u);
    EXPECT_EQ(names.front(), "Pause");
    EXPECT_EQ(names.back(), "CheckFreeUnits");
}

// One map script that calls every function with good and bad arguments.
// Players 0, 2 (no AI), 9 and -1 name no AI player; armies outside 0..31
// and territories outside 0..255 are refused.
constexpr const char* kEveryFunction = R"lua(
Failed = ''
local function check(condition, what) if not condition then Failed = Failed .. what .. '; ' end end
local function size(t) local n = 0 for _ in pairs(t) do n = n + 1 end return n end
local function has(t, id) for _, v in pairs(t) do if v == id then return true end end return false end

for _, p in ipairs({0, 2, 9, -1, 'x'}) do
  check(AICore.Claim(p, Near) == false, 'Claim ' .. p)
  check(AICore.IsClaimable(p, 0) == false, 'IsClaimable ' .. p)
  check(AICore.CreateArmy(p) == -1, 'CreateArmy ' .. p)
  check(AICore.DisbandUnusedArmy(p, 4) == true, 'DisbandUnusedArmy ' .. p)
  check(AICore.AddEntityToArmy(p, 4, Sword1) == false, 'AddEntityToArmy ' .. p)
  check(AICore.ArmyGetEntities(p, 0, true) == nil, 'ArmyGetEntities ' .. p)
  check(AICore.HideEntityFromAI(p, Sword1, true) == false, 'HideEntityFromAI ' .. p)
  check(AICore.AddSwordsmenToArmy(p, 4, 0, 1, 0) == false, 'AddSwordsmenToArmy ' .. p)
  check(size(AICore.GetArmyMembers(p, 0, true)) == 0, 'GetArmyMembers ' .. p)
  check(AICore.GetNumberOfLeaders(p, 0) == 0, 'GetNumberOfLeaders ' .. p)
  check(AICore.MountOutpost(p, OutpostNear) == false, 'MountOutpost ' .. p)
  check(AICore.StartAttackWithPlanDestroyHomebase(p, 0, OutpostNear) == false, 'plan ' .. p)
  check(AICore.FindClosestOutpost(p, 2) == nil, 'FindClosestOutpost ' .. p)
  check(AICore.GetHomeEntityID(p) == 0, 'GetHomeEntityID ' .. p)
  check(AICore.GetPlayerTroopWalkDistance(p, Sword1, Bow1) == nil, 'GetPlayerTroopWalkDistance ' .. p)
  check(AICore.CheckFreeUnits(p, 99, 99, 99, 99, 99) == true, 'CheckFreeUnits ' .. p)
  check(select('#', AITerritory.GetTerritories(p)) == 0, 'GetTerritories ' .. p)
  check(select('#', AITerritory.GetHostileEntitiesInTerritory(p, Own)) == 0, 'GetHostileEntities ' .. p)
  check(AITerritory.IsNeighborOfPlayer(p, Near) == false, 'IsNeighborOfPlayer ' .. p)
  AICore.SetHomeEntityID(p, Sword1)
  AICore.SetNumericalFact(p, 'FEAR', 3)
  AICore.DisbandDefendArmy(p)
  AICore.UnmountOutpost(p, OutpostNear)
  AICore.CancelAllAttacks(p)
  AICore.CancelAttack(p, 4)
  AICore.DisableAbilityAllMilitaryActions(p)
end
for _, p in ipairs({0, 9, -1}) do AICore.CreateAIPlayer(p) end

-- home
check(AICore.GetHomeEntityID(1) == Castle, 'home')
AICore.SetHomeEntityID(1, 999999)
AICore.SetHomeEntityID(1, 0)
check(AICore.GetHomeEntityID(1) == Castle, 'a missing entity is no home')

-- armies and their units
local army = AICore.CreateArmy(1)
check(army == 4, 'first free army ' .. army)
check(AICore.AddEntityToArmy(1, army, Sword1) == true, 'AddEntityToArmy')
check(AICore.AddEntityToArmy(1, 32, Sword2) == false, 'army 32')
check(AICore.AddEntityToArmy(1, -1, Sword2) == false, 'army -1')
check(AICore.AddEntityToArmy(1, army, Castle) == false, 'no unit record')
local members = AICore.ArmyGetEntities(1, army, false)
check(size(members) == 1 and members[1] == Sword1, 'ArmyGetEntities')
check(AICore.ArmyGetEntities(1, 40, true) ~= nil and size(AICore.ArmyGetEntities(1, 40, true)) == 0, 'army 40')
check(AICore.GetNumberOfLeaders(1, army) == 1, 'one leader')
check(AICore.AddBowmenToArmy(1, army, 1, 5, 2) == true, 'AddBowmenToArmy')
check(AICore.AddBowmenToArmy(1, army, 1, 5, 0) == false, 'no bowmen left')
check(AICore.AddCatapultToArmy(1, army, 1, 1, 0) == true, 'AddCatapultToArmy')
check(AICore.AddAmmunitionCartToArmy(1, army, 1, 1, 0) == true, 'AddAmmunitionCartToArmy')
check(AICore.AddRamToArmy(1, army, 1, 1, 0) == false, 'no ram')
check(AICore.AddTowerToArmy(1, army, 0, 1, 0) == true, 'no tower asked for')
check(AICore.AddSwordsmenToArmy(1, 33, 0, 1, 0) == false, 'army 33')
check(AICore.GetNumberOfLeaders(1, army) == 2, 'two leaders')
members = AICore.GetArmyMembers(1, army, true)
check(size(members) == 4 and has(members, Bow1) and has(members, Cart) and has(members, Ammo), 'GetArmyMembers')
check(AICore.CheckFreeUnits(1, 2, 0, 0, 0, 0) == true, 'two free swordsmen')
check(AICore.CheckFreeUnits(1, 3, 0, 0, 0, 0) == false, 'not three')
check(AICore.CheckFreeUnits(1, 0, 1, 0, 0, 0) == false, 'no free bowmen')
check(AICore.HideEntityFromAI(1, Sword2, true) == true, 'hide')
check(has(AICore.GetArmyMembers(1, 3, true), Sword2), 'hidden in army 3')
check(AICore.CheckFreeUnits(1, 2, 0, 0, 0, 0) == false, 'a hidden unit is not free')
check(AICore.HideEntityFromAI(1, Sword2, false) == true, 'unhide')
check(has(AICore.ArmyGetEntities(1, 0, false), Sword2), 'back in army 0')
check(AICore.HideEntityFromAI(1, Castle, true) == false, 'no record to hide')

-- attack plans
check(AICore.StartAttackWithPlanDestroyOutpost(1, army, OutpostNear) == true, 'DestroyOutpost')
check(AICore.StartAttackWithPlanDestroyOutpost(1, army, Enemy) == false, 'a unit is no outpost')
check(AICore.StartAttackWithPlanCaptureOutpost(1, army, OutpostFar) == true, 'CaptureOutpost')
check(AICore.StartAttackWithPlanCaptureOutpost(1, army, 0) == false, 'no target')
check(AICore.StartAttackWithPlanDestroyHomebase(1, army, OutpostFar) == true, 'DestroyHomebase')
check(AICore.StartAttackWithPlanRaidOuterrimBuilding(1, army, OutpostNear) == true, 'RaidOuterrim')
check(AICore.StartAttackWithPlanRaidTradeCart(1, army, Enemy) == true, 'RaidTradeCart')
check(AICore.StartAttackWithPlanDestroyHomebase(1, 5, OutpostFar) == false, 'an army without leaders')
check(AICore.StartAttackWithPlanDestroyHomebase(1, 32, OutpostFar) == false, 'army 32')
check(AICore.StartAttackWithPlanDestroyHomebase(1, -1, OutpostFar) == false, 'army -1')
local area = AICore.CreateAD()
AICore.AD_AddEntity(area, OutpostNear, 10)
AICore.AD_AddEntity(area, 999999, 10)
check(AICore.StartAttackWithPlanProtectArea(1, army, area, 100, true) == true, 'ProtectArea')
check(AICore.StartAttackWithPlanProtectArea(1, army, area, 100, true) == false, 'the area was taken')
local land = AICore.CreateAD()
AICore.AD_AddTerritory(land, Foreign)
check(AICore.StartAttackWithPlanRaidSettlement(1, army, land, 19) == true, 'RaidSettlement')
local empty = AICore.CreateAD()
AICore.AD_AddEntity(empty, 0, 5)
check(AICore.StartAttackWithPlanRaidSettlement(1, army, empty, 1) == false, 'an empty area')
check(AICore.StartAttackWithPlanProtectArea(1, army, -3, 0, false) == false, 'no such area')
check(AICore.DisbandUnusedArmy(1, army) == true, 'DisbandUnusedArmy')
check(AICore.GetNumberOfLeaders(1, army) == 2, 'an army in use stays')
AICore.CancelAttack(1, army)
AICore.CancelAllAttacks(1)
check(AICore.MountOutpost(1, OutpostNear) == false, 'MountOutpost')
AICore.UnmountOutpost(1, OutpostNear)
AICore.UnmountOutpost(1, 0)

-- outposts and walking
check(AICore.FindClosestOutpost(1, 2) == OutpostNear, 'closest outpost')
check(AICore.FindClosestOutpost(1, 7) == nil, 'player 7 has none')
local walk = AICore.GetPlayerTroopWalkDistance(1, Sword1, Sword3)
check(type(walk) == 'number' and walk >= 790 and walk < 1200, 'walk ' .. tostring(walk))
check(AICore.GetPlayerTroopWalkDistance(1, Sword3, Sword1) == walk, 'the same both ways')
check(AICore.GetPlayerTroopWalkDistance(1, Sword1, 0) == nil, 'no second entity')
check(AICore.GetPlayerTroopWalkDistance(1, 999999, Sword1) == nil, 'no first entity')

-- territories
local territories = {AITerritory.GetTerritories(1)}
check(#territories == 1 and territories[1] == Own, 'GetTerritories')
local hostile = {AITerritory.GetHostileEntitiesInTerritory(1, Own)}
check(has(hostile, Enemy) and not has(hostile, Sword1), 'GetHostileEntitiesInTerritory')
check(select('#', AITerritory.GetHostileEntitiesInTerritory(1, 300)) == 0, 'territory 300')
check(AITerritory.IsNeighborOfPlayer(1, Near) == true, 'near')
check(AITerritory.IsNeighborOfPlayer(1, Far) == false, 'far')
check(AITerritory.IsNeighborOfPlayer(1, 256) == false, 'territory 256')
check(AITerritory.IsNeighborOfPlayer(1, -1) == false, 'territory -1')
check(AITerritory.IsNeighbor(Own, Near) == true, 'Own next to Near')
check(AITerritory.IsNeighbor(Own, Far) == false, 'Own not next to Far')
check(AITerritory.IsNeighbor(Own, 256) == false and AITerritory.IsNeighbor(-1, Own) == false, 'out of range')

-- facts, abilities, players
AICore.SetNumericalFact(1, 'FEAR', 2.5)
AICore.SetNumericalFact(1, 'FMDSxx', 1)
AICore.SetNumericalFact(1, 'BLDP', 7)
AICore.SetNumericalFact(1, 'DFMI', 1)
AICore.SetNumericalFact(1, 'BPM', 1)
AICore.SetNumericalFact(1, 1234, 1)
AICore.StartKnightAbility(1, Sword1, 1)
AICore.StartKnightAbility(1, 0, -5)
AICore.DisableAbilityAttack(1)
AICore.CreateAIPlayer(3)
AICore.Pause()
Done = true
)lua";

// The script judges the return values itself and gathers failures in a global. The C++ part then
// checks what a return value can't show: the queued plans, the armies the units ended up in, the
// facts and the created players.
TEST_F(AIScriptTest, AMapScriptCallsEveryFunction) {
    // Three battalions on one line, 400 apart, so Sword1 and Sword3 are 800 apart. The script
    // accepts a walk from 790 up to 1200, so moving either of them means changing that range.
    const uint32_t sword1 = Battalion("U_MilitarySword", 2000.0f, 2000.0f, 1);
    const uint32_t sword2 = Battalion("U_MilitarySword", 2400.0f, 2000.0f, 1);
    const uint32_t sword3 = Battalion("U_MilitarySword", 2800.0f, 2000.0f, 1);
    const uint32_t bow = Battalion("U_MilitaryBow", 2000.0f, 2600.0f, 1);
    const uint32_t cart = Make("U_CatapultCart", 2600.0f, 2600.0f, 1);
    const uint32_t ammo = Make("U_AmmunitionCart", 3000.0f, 2600.0f, 1);
    // This battalion of player 2 stands in player 1's land, so it is the entity that
    // GetHostileEntitiesInTerritory(1, Own) has to find. It also serves as a target that is no
    // outpost.
    const uint32_t enemy = Battalion("U_MilitarySword", 3200.0f, 3200.0f, 2);
    // Both outposts belong to player 2 and differ in their distance from player 1's castle.
    // FindClosestOutpost(1, 2) must choose this one, not the one at y 8200.
    const uint32_t outpostNear = Make("B_Outpost_ME", 2000.0f, 5600.0f, 2);
    const uint32_t outpostFar = Make("B_Outpost_ME", 3000.0f, 8200.0f, 2);
    for (uint32_t id : {cart, ammo, outpostNear, outpostFar}) ASSERT_NE(id, 0u);
    AI();
    // Four battalions and two carts of player 1. Player 2's battalion and the buildings must have
    // no unit record here, which is why the script expects AddEntityToArmy to refuse the castle.
    ASSERT_EQ(Units().GetUnitCount(), 6u);
    // These are the names the script uses as globals. A name missing here would be nil in Lua and
    // would quietly turn a good argument into a bad one. Lua numbers are doubles, which hold any
    // 32-bit ID exactly.
    const std::pair<const char*, double> globals[] = {
        {"Sword1", sword1}, {"Sword2", sword2}, {"Sword3", sword3}, {"Bow1", bow},
        {"Cart", cart},     {"Ammo", ammo},     {"Enemy", enemy},   {"OutpostNear", outpostNear},
        {"OutpostFar", outpostFar}, {"Castle", m_Castle}, {"Own", m_Own}, {"Near", m_Near},
        {"Far", m_Far},     {"Foreign", m_Foreign}};
    for (const auto& [name, value] : globals) SetGlobal(name, value);

    // An empty result means that no Lua error stopped the script. A failed check doesn't raise
    // one; it only adds its text to Failed.
    ASSERT_EQ(Run(kEveryFunction), "");
    // Failed must be the empty string, hence nothing before the comma. Done is set on the script's
    // last line, so true shows that it ran to the end.
    EXPECT_EQ(Eval("Failed, Done"), ",true");

    // The plans, in the order the script made them.
    struct SPlan {
        // The fields of a queued plan that differ from call to call. The army is left out because
        // every accepted plan uses army 4.
        uint32_t Flags;
        int32_t Target;
        int32_t Timer;
        int32_t PreferedTargets;
        size_t Spots;
    };
    // One row for each call that returned true: DestroyOutpost, CaptureOutpost, DestroyHomebase,
    // RaidOuterrimBuilding, RaidTradeCart, ProtectArea and RaidSettlement. The timer of 100 is the
    // number given to ProtectArea. Its area has one spot although two entities were added, since
    // 999999 doesn't exist. The last flags add up to 0x1902.
    const SPlan expected[] = {
        {0x8, static_cast<int32_t>(outpostNear), 0, SAttackPlan::kDefaultPreferedTargets, 0},
        {0x18, static_cast<int32_t>(outpostFar), 0, SAttackPlan::kDefaultPreferedTargets, 0},
        {0x9, static_cast<int32_t>(outpostFar), 0, SAttackPlan::kDefaultPreferedTargets, 0},
        {0x100, static_cast<int32_t>(outpostNear), 0, 0x300000, 0},
        {0x80, static_cast<int32_t>(enemy), 0, 4095, 0},
        {0x106, 0, 100, 0x2FFF, 1},
        {0x100 | 0x2 | (3u << 11), 0, 0, 0x300000, 1},
    };
    // Player 1 starts fifteen attacks in the script, and the eight refused ones must leave nothing
    // behind. The cancel calls come after the plans were made and still leave all seven queued. No
    // turn has run yet, so nothing has taken a plan off the queue.
    ASSERT_EQ(Forces().GetAttackPlanCount(), std::size(expected));
    for (const SPlan& want : expected) {
        SAttackPlan plan;
        // Each call takes the oldest plan off the queue and copies it out, so the order of the
        // rows matters and the queue is empty after the loop.
        ASSERT_TRUE(Forces().PopAttackPlan(plan));
        SCOPED_TRACE(plan.Flags);
        EXPECT_EQ(plan.Flags, want.Flags);
        // Army 4 is the number CreateArmy returned to the script, the first one it hands out in a
        // fresh world.
        EXPECT_EQ(plan.ArmyID, 4);
        EXPECT_EQ(plan.PrimaryTarget, want.Target);
        EXPECT_EQ(plan.AttackTimer, want.Timer);
        EXPECT_EQ(plan.PreferedTargets, want.PreferedTargets);
        EXPECT_EQ(plan.AD.GetSpots().size(), want.Spots);
    }
    // The army is still marked as in use after the script. This goes with the script's own check
    // that DisbandUnusedArmy returns true and yet leaves both leaders in place.
    EXPECT_NE(Forces().GetArmyData(4)->Flags & CArmyData::kFlagInUse, 0u);
    // The first AddBowmenToArmy call passes 2 as its last argument and the second, refused one
    // passes 0, so the minimum ends at 2.
    EXPECT_EQ(Forces().GetArmyData(4)->GetMinimum(UNIT_KIND_RANGED), 2u) << "keep adds to the minimum";
    EXPECT_EQ(ArmyOf(sword1), 4);
    // Sword2 went to army 3 when the script hid it and must be back among the free units after it
    // was shown again.
    EXPECT_EQ(ArmyOf(sword2), 0);
    EXPECT_EQ(ArmyOf(sword3), 0);

    // Facts: FEAR is settable, the rest is not or names no fact.
    AI().UpdateFacts(Logic().GetCurrentTurn() + 1);
    // The script set FEAR to 3 for numbers without an AI player and to 2.5 for player 1. The
    // fraction must survive, so the value can't pass through an integer on the way.
    EXPECT_FLOAT_EQ(FactOf<CFactSimpleNumericFloat>("FEAR")->GetValue(), 2.5f);
    EXPECT_EQ(FactOf<CFactSimpleNumericInt>("FMDS")->GetValue(), 1) << "the first four bytes name the fact";
    // The script also tried to write 1 into DFMI directly. The 6 shows that this write was refused
    // and that DisableAbilityAttack set the factor instead.
    EXPECT_EQ(FactOf<CFactDecisionFactor>("DFMI")->GetValue(), 6) << "the attack ability is off";

    EXPECT_TRUE(Core().IsPaused());
    // The second argument false also finds players that aren't active, so the next line tests
    // IsActive separately. The check is fatal because that line dereferences the result.
    ASSERT_NE(Core().GetPlayerHandler().GetAIPlayer(3, false), nullptr);
    EXPECT_TRUE(Core().GetPlayerHandler().GetAIPlayer(3, false)->IsActive());
    // The script passed 0, 9 and -1 to CreateAIPlayer, and none of them may create a player.
    // Player 2 was only used in other calls, which must not create one as a side effect.
    for (int32_t player : {0, 2, 9, -1})
        EXPECT_EQ(Core().GetPlayerHandler().GetAIPlayer(player, false), nullptr) << player;
}

// An area definition lives until the AI's next turn empties the registry.
TEST_F(AIScriptTest, AnAreaDefinitionServesOnlyWithinTheTurn) {
    const uint32_t sword = Battalion("U_MilitarySword", 2000.0f, 2000.0f, 1);
    AI();
    // With a unit record the swordsman counts as a leader in army 0. Otherwise both plans below
    // could be refused for want of a leader, and the first check would prove nothing about the
    // area.
    ASSERT_NE(Units().GetUnit(static_cast<int32_t>(sword)), nullptr);
    SetGlobal("Castle", m_Castle);
    // Old is a Lua global, so the number outlives this piece of script and can be tried again
    // after the area itself is gone.
    ASSERT_EQ(Run("Old = AICore.CreateAD() AICore.AD_AddEntity(Old, Castle, 5)"), "");
    Turns(2);
    // Army 0 holds the free swordsman, so only the area decides.
    EXPECT_EQ(Eval("AICore.StartAttackWithPlanProtectArea(1, 0, Old, 0, false)"), "false");
    // The new number must be greater than the old one although the registry was emptied in
    // between. Numbers that began again would let a stale handle point at someone else's area. The
    // second result shows that the same call works with a fresh area.
    EXPECT_EQ(Eval("(function() local ad = AICore.CreateAD() AICore.AD_AddEntity(ad, Castle, 5) "
                   "return ad > Old, AICore.StartAttackWithPlanProtectArea(1, 0, ad, 0, false) end)()"),
              "true,true");
    // Only the plan with the fresh area was queued; the refused one left nothing.
    EXPECT_EQ(Forces().GetAttackPlanCount(), 1u);
}

// The reserve of swordsmen (FMDS) is kept back: with three free and three
// reserved none moves, and the threat level rises to 8 at once.
TEST_F(AIScriptTest, ReservedSwordsmenStayAndTooFewRaiseTheThreatLevel) {
    const uint32_t swords[] = {Battalion("U_MilitarySword", 2000.0f, 2000.0f, 1),
                               Battalion("U_MilitarySword", 2400.0f, 2000.0f, 1),
                               Battalion("U_MilitarySword", 2800.0f, 2000.0f, 1)};
    AI();
    // Reserve goes into FMDS, Result is what the call returns, Moved counts the battalions that
    // end up in army 4, and ThreatLevel is the DFTL value afterwards. With three free battalions,
    // a reserve of 3 leaves 3 - 3 = 0 to move and a reserve of 2 leaves 3 - 2 = 1.
    struct SCase {
        int Reserve;
        const char* Result;
        int Moved;
        int ThreatLevel;
    } cases[] = {{3, "false", 0, 8}, {2, "true", 1, 0}};
    // The order of the cases matters, because nothing returns the units to army 0 between them.
    // The first case moves none, so the second still starts with three free battalions.
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.Reserve);
        // The first case leaves the level at 8. Without this reset the second would read that old
        // 8 instead of 0.
        FactOf<CFactDecisionFactor>("DFTL")->SetValue(0);
        ASSERT_EQ(Run("AICore.SetNumericalFact(1, 'FMDS', " + std::to_string(c.Reserve) + ")"), "");
        AI().UpdateFacts(Logic().GetCurrentTurn() + 1);
        // Stops the test here if the reserve didn't arrive, since the results below would then say
        // nothing about it.
        ASSERT_EQ(FactOf<CFactSimpleNumericInt>("FMDS")->GetValue(), c.Reserve);
        // Asks for at least one battalion and names five as the other bound. One is therefore
        // enough for true, while none gives false.
        EXPECT_EQ(Eval("AICore.AddSwordsmenToArmy(1, 4, 1, 5, 0)"), c.Result);
        int moved = 0;
        for (uint32_t sword : swords) moved += ArmyOf(sword) == 4 ? 1 : 0;
        EXPECT_EQ(moved, c.Moved);
        // Read without another UpdateFacts, so the call itself must raise the level to 8.
        EXPECT_EQ(FactOf<CFactDecisionFactor>("DFTL")->GetValue(), c.ThreatLevel);
    }
}

// The knight's ability is ordered in the player's name through the logic's
// command, whether or not the player has an AI.
TEST_F(AIScriptTest, StartKnightAbilityOrdersTheAbilityThroughTheLogic) {
    // The knight belongs to player 2, who has no AI player, so the function can't depend on
    // finding one.
    const uint32_t knight = Make("H_Knight_Wisdom", 3000.0f, 3000.0f, 2);
    ASSERT_NE(knight, 0u);
    SetGlobal("Knight", knight);
    // The callback is defined before the orders, so that it can't miss one. Of the three orders,
    // the first comes from a player who doesn't own the knight, the second names no entity, and
    // only the third is valid.
    ASSERT_EQ(Run("Calls = '' function GameCallback_KnightAbilityUsed(p, t) Calls = Calls .. p .. ' ' end "
                  "AICore.StartKnightAbility(1, Knight, 1) AICore.StartKnightAbility(2, 0, 1) "
                  "AICore.StartKnightAbility(2, Knight, 1)"),
              "");
    // The order travels as a logic command, so the turn has to run before the callback can have
    // recorded anything.
    Turns(1);
    EXPECT_EQ(Eval("Calls"), "2 ") << "only the owner's order is carried out";
}

// An army a script takes for itself goes back at the General's next turn
// unless a plan uses it.
TEST_F(AIScriptTest, AScriptArmyWithoutAPlanIsDisbandedByTheGeneral) {
    // Two battalions that are treated alike up to one difference: only the army of the second gets
    // an attack plan.
    const uint32_t idle = Battalion("U_MilitarySword", 2000.0f, 2000.0f, 1);
    const uint32_t busy = Battalion("U_MilitarySword", 2400.0f, 2000.0f, 1);
    AI();
    SetGlobal("Idle", idle);
    SetGlobal("Busy", busy);
    SetGlobal("Target", m_Castle);
    // Lua evaluates the returned values from left to right, so both units have joined before the
    // plan is made. The second CreateArmy must return 5 although army 4 is still empty at that
    // moment: a number counts as taken once it is handed out.
    EXPECT_EQ(Eval("(function() local a, b = AICore.CreateArmy(1), AICore.CreateArmy(1) "
                   "return a, b, AICore.AddEntityToArmy(1, a, Idle), AICore.AddEntityToArmy(1, b, Busy), "
                   "AICore.StartAttackWithPlanDestroyHomebase(1, b, Target) end)()"),
              "4,5,true,true,true");
    // Enough turns for the General to have its own turn; a single logic turn need not include one.
    Turns(12);
    EXPECT_EQ(ArmyOf(idle), kArmyUnassigned);
    // Army 5 is the one with the plan, so its unit must stay where the script put it.
    EXPECT_EQ(ArmyOf(busy), 5);
}

// Both units are in the defending army when it is disbanded, and only the visible one may return
// to the free units. A hidden unit is under the script's control, so the AI must not get it back
// this way.
TEST_F(AIScriptTest, DisbandingTheDefendArmyKeepsItsHiddenUnits) {
    const uint32_t shown = Battalion("U_MilitarySword", 2000.0f, 2000.0f, 1);
    const uint32_t hidden = Battalion("U_MilitaryBow", 2400.0f, 2000.0f, 1);
    AI();
    ASSERT_TRUE(Units().SetArmy(static_cast<int32_t>(shown), kArmyDefend));
    ASSERT_TRUE(Units().SetArmy(static_cast<int32_t>(hidden), kArmyDefend));
    // Hides the unit directly and leaves its army alone. HideEntityFromAI would do more, since it
    // also moves the unit to army 3.
    Units().GetUnit(static_cast<int32_t>(hidden))->SetVisible(false);
    ASSERT_EQ(Run("AICore.DisbandDefendArmy(1)"), "");
    EXPECT_EQ(ArmyOf(shown), kArmyUnassigned);
    EXPECT_EQ(ArmyOf(hidden), kArmyDefend);
}

// Only facts the map script may set change, named by a string's first four
// bytes; the build-order list BLDP and decision factors stay out of reach.
TEST_F(AIScriptTest, SetNumericalFactReachesOnlyScriptSettableFacts) {
    AI();
    // Phase is the value BPMX must have after the call, so a refused call repeats the number of
    // the row before it. 'BPMX' sets 2, 'BPM' is a byte too short and keeps 2, 'BPMXYZ' is cut to
    // BPMX and sets 4, and the remaining five rows must leave that 4 alone.
    struct SCase {
        const char* Call;
        int Phase;
    } cases[] = {
        {"AICore.SetNumericalFact(1, 'BPMX', 2)", 2},   {"AICore.SetNumericalFact(1, 'BPM', 5)", 2},
        {"AICore.SetNumericalFact(1, 'BPMXYZ', 4)", 4}, {"AICore.SetNumericalFact(1, 'BLDP', 3)", 4},
        {"AICore.SetNumericalFact(1, 'DFMI', 3)", 4},   {"AICore.SetNumericalFact(1, '', 3)", 4},
        {"AICore.SetNumericalFact(1, nil, 3)", 4},      {"AICore.SetNumericalFact(9, 'BPMX', 3)", 4},
    };
    // The rows build on each other within one world, so they can't be reordered or run singly
    // without changing the expected values.
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.Call);
        // A refused name must not raise a Lua error either, not even nil in place of the string.
        ASSERT_EQ(Run(c.Call), "");
        AI().UpdateFacts(Logic().GetCurrentTurn() + 1);
        EXPECT_EQ(FactOf<CFactSimpleNumericInt>("BPMX")->GetValue(), c.Phase);
        // Checked after every row, not only the one that names DFMI, so a write that lands on the
        // wrong fact shows up as well.
        EXPECT_EQ(FactOf<CFactDecisionFactor>("DFMI")->GetValue(), 0);
    }
}

// Territory 0 stands for the best claimable territory the knight can reach.
TEST_F(AIScriptTest, ClaimOfTerritoryZeroQueuesTheFirstReachableTerritory) {
    AI();
    // A second building that takes the wood and stone, while the castle takes the gold.
    const uint32_t keep = Make("B_StoreHouse", 1500.0f, 3000.0f, 1);
    ASSERT_NE(keep, 0u);
    EGL::CTerritoryManager& territories = *Logic().GetTerritories();
    territories.SetTerritoryPriceCategory(static_cast<uint32_t>(m_Near), 4);
    // The price is read after the category is set, so the gold given below matches what the
    // territory costs now.
    const uint32_t price = territories.GetTerritoryPrice(static_cast<uint32_t>(m_Near));
    // Puts goods straight into a building's out stock. An ASSERT in a lambda leaves only the
    // lambda, so a failure here is reported but the test goes on.
    const auto give = [](uint32_t building, const char* good, uint32_t amount) {
        EGL::CStockBehavior* stock = EGL::GetOutStockBehavior(*Entity(building));
        ASSERT_NE(stock, nullptr);
        const uint32_t id = Tw::GetIDManagerByKey(EGL::kGoodsIDManagerKey)->GetIDByName(good);
        ASSERT_TRUE(stock->AddGood(EGL::CGoodAmount(id, amount), true, true, false));
    };
    give(m_Castle, "G_Gold", price);
    give(keep, "G_Wood", 10);
    give(keep, "G_Stone", 5);
    // The AI keeps its own record of a territory, created here on first request. The test fills in
    // the outpost place by hand, so no search has to run first.
    CTerritory& near = GetAITerritoryManager().GetOrCreateTerritory(m_Near);
    near.HasFoundValidOutpost = true;
    near.DefaultOutpostCreator.Pos = EGL::C2DVector(4400.0f, 2000.0f);

    // Price, goods and outpost place are ready by now, so the missing knight is the one thing left
    // that can make both calls fail.
    EXPECT_EQ(Eval("AICore.IsClaimable(1, 0), AICore.Claim(1, 0)"), "false,false") << "no knight";
    EXPECT_TRUE(AI().Director.GetClaims().empty());
    const uint32_t knight = Make("H_Knight_Wisdom", 3500.0f, 2000.0f, 1);
    ASSERT_NE(knight, 0u);
    // The logic hands out the player manager by a more general type, and the cast reaches the
    // class that has GetPlayerStatus.
    auto* players = dynamic_cast<EGL::CPlayerManager*>(Logic().GetPlayerManager());
    ASSERT_NE(players, nullptr);
    // The knight has to be entered as the player's primary knight; this is the entry the status
    // keeps, apart from the entity itself.
    players->GetPlayerStatus(1)->SetPrimaryKnightID(static_cast<int32_t>(knight));
    // Two calls but one claim in the check below, so IsClaimable must only ask and not queue
    // anything itself.
    EXPECT_EQ(Eval("AICore.IsClaimable(1, 0), AICore.Claim(1, 0)"), "true,true");
    ASSERT_EQ(AI().Director.GetClaims().size(), 1u);
    // The claim must carry the real territory in place of the 0 the script passed, along with the
    // outpost place set above.
    EXPECT_EQ(AI().Director.GetClaims().front().TerritoryID, m_Near);
    EXPECT_EQ(AI().Director.GetClaims().front().OutpostPosition, EGL::C2DVector(4400.0f, 2000.0f));
}

// A task that only has a name, standing in for the military tasks.
class CNamedTask final : public TS::CTask {
public:
    // Keeps the pointer and doesn't copy the text, so the name must outlive the task. The string
    // literals used below do.
    explicit CNamedTask(const char* name) : m_Name(name) {}
    const char* GetName() const override { return m_Name; }
    // Does nothing, so a task can sit in a pool without acting on the world.
    void Execute(int32_t) override {}

private:
    const char* m_Name;
};

// The abilities are found by the names of their tasks, which lie in two pools: attack, defence and
// threat analysis with the General, buying troops with the CEO. Each case refills both pools, runs
// one call and compares what is left.
TEST_F(AIScriptTest, DisablingAbilitiesRemovesTheirTasksAndSetsTheMilitaryFactor) {
    // Left lists the task names that must remain in the two pools together, and Factor is the
    // value of DFMI after the next fact update.
    struct SCase {
        const char* Call;
        std::vector<std::string> Left;
        int Factor;
    } cases[] = {
        {"AICore.DisableAbilityAttack(1)", {"CTaskDefend", "CTaskBuyTroups", "CTaskThreatAnalysis"}, 6},
        {"AICore.DisableAbilityDefend(1)", {"CTaskAttackFSM", "CTaskBuyTroups", "CTaskThreatAnalysis"}, 6},
        {"AICore.DisableAbilityAllMilitaryActions(1)", {"CTaskThreatAnalysis"}, 0},
    };
    CFactDecisionFactor* factor = FactOf<CFactDecisionFactor>("DFMI");
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.Call);
        // Empties the pools of the tasks the AI came with and of those the previous case left, so
        // that only the four named ones are compared.
        AI().General.GetTasks().Clear();
        AI().CEO.GetTasks().Clear();
        for (const char* name : {"CTaskAttackFSM", "CTaskDefend", "CTaskThreatAnalysis"})
            ASSERT_TRUE(AI().General.GetTasks().AddTask(std::make_unique<CNamedTask>(name)));
        ASSERT_TRUE(AI().CEO.GetTasks().AddTask(std::make_unique<CNamedTask>("CTaskBuyTroups")));
        // Starts from 3, which no case expects, so a call that leaves the factor untouched fails
        // whether 6 or 0 is wanted.
        factor->SetValue(3);
        ASSERT_EQ(Run(c.Call), "");
        std::vector<std::string> left;
        for (TS::CTaskPool* pool : {&AI().General.GetTasks(), &AI().CEO.GetTasks()}) {
            for (uint32_t i = 0; i < pool->GetCount(); ++i) left.emplace_back(pool->GetTaskAt(i)->GetName());
        }
        // Both lists are sorted because only the set of names counts, not the pool or the position
        // a task had.
        std::sort(left.begin(), left.end());
        std::vector<std::string> expected = c.Left;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(left, expected);
        AI().UpdateFacts(Logic().GetCurrentTurn() + 1);
        EXPECT_EQ(factor->GetValue(), c.Factor);
    }
}

// The nearest free bow battalion joins army 1 and mounts the outpost; a
// sword battalion is never sent, and without a free bowman nothing is.
TEST_F(AIScriptTest, MountingAnOutpostSendsTheNearestFreeBowmen) {
    // Seen from the outpost, the sword battalion is 400 away, the near bowmen 800 and the far ones
    // about 2828. Choosing by distance alone would send the swordsmen.
    const uint32_t outpost = Make("B_Outpost_ME", 3000.0f, 3000.0f, 1);
    const uint32_t farBow = Battalion("U_MilitaryBow", 1000.0f, 1000.0f, 1);
    const uint32_t nearBow = Battalion("U_MilitaryBow", 3000.0f, 2200.0f, 1);
    const uint32_t sword = Battalion("U_MilitarySword", 3000.0f, 2600.0f, 1);
    ASSERT_NE(outpost, 0u);
    AI();
    SetGlobal("Outpost", outpost);
    SetGlobal("Castle", m_Castle);
    // The first call sends the near bowmen. The second names no building and the third a player
    // without an AI, and both are refused while the far bowmen are still free.
    EXPECT_EQ(Eval("AICore.MountOutpost(1, Outpost), AICore.MountOutpost(1, 0), AICore.MountOutpost(2, Outpost)"),
              "true,false,false");
    EXPECT_EQ(ArmyOf(nearBow), kArmyStationary);
    EXPECT_EQ(ArmyOf(farBow), kArmyUnassigned);
    EXPECT_EQ(ArmyOf(sword), kArmyUnassigned);
    // Joining the army isn't enough; the unit also needs the goal that makes it walk to the
    // building and mount it.
    EXPECT_TRUE(Units().GetUnit(static_cast<int32_t>(nearBow))->HasGoalOfClass(CGoalUnitMountBuilding::kClassId));
    // Takes the last free bowmen out of the free units, so that only the swordsmen are left to
    // choose from.
    ASSERT_TRUE(Units().SetArmy(static_cast<int32_t>(farBow), 5));
    EXPECT_EQ(Eval("AICore.MountOutpost(1, Outpost)"), "false");
    EXPECT_EQ(ArmyOf(sword), kArmyUnassigned);
}

// The unit standing on an outpost is the one attached to it as blocking
// the building; it drops its goal and becomes a free unit again.
TEST_F(AIScriptTest, UnmountingAnOutpostFreesTheUnitOnIt) {
    // Two bow battalions in the same army, of which only one is attached to the outpost. Army 1
    // alone must therefore not decide which unit is freed.
    const uint32_t outpost = Make("B_Outpost_ME", 3000.0f, 3000.0f, 1);
    const uint32_t mounted = Battalion("U_MilitaryBow", 2000.0f, 2000.0f, 1);
    const uint32_t other = Battalion("U_MilitaryBow", 2400.0f, 2000.0f, 1);
    ASSERT_NE(outpost, 0u);
    AI();
    for (uint32_t unit : {mounted, other}) ASSERT_TRUE(Units().SetArmy(static_cast<int32_t>(unit), kArmyStationary));
    // Makes the attachment directly instead of letting the unit walk there and climb up, so no
    // turns are needed.
    Entity(mounted)->AttachEntity(EGL::ATTACHMENT_ENTITY_BLOCKING_MOUNTABLE_BUILDING, outpost, 0, 0);
    SetGlobal("Outpost", outpost);
    SetGlobal("Mounted", mounted);
    // Neither call may raise an error: the first passes a unit where an outpost belongs, the
    // second a player without an AI.
    ASSERT_EQ(Run("AICore.UnmountOutpost(1, Mounted) AICore.UnmountOutpost(2, Outpost)"), "");
    EXPECT_EQ(ArmyOf(mounted), kArmyStationary) << "no outpost, or not the player's AI";
    ASSERT_EQ(Run("AICore.UnmountOutpost(1, Outpost)"), "");
    EXPECT_EQ(ArmyOf(mounted), kArmyUnassigned);
    // The other battalion shares the army but isn't attached, so it must keep its place.
    EXPECT_EQ(ArmyOf(other), kArmyStationary);
}


// The script cancels a running attack: the army turns home with "SignalAbort"
// and the script hears that end condition once the attack is over.
TEST_F(AIScriptTest, CancelAttackEndsTheArmysRunningAttackWithSignalAbort) {
    auto* players = dynamic_cast<EGL::CPlayerManager*>(Logic().GetPlayerManager());
    ASSERT_NE(players, nullptr);
    // Hostility is set in both directions, one call for each, before the attack is planned.
    players->SetDiplomacyState(1, 2, EGL::DiplomacyStateHostile);
    players->SetDiplomacyState(2, 1, EGL::DiplomacyStateHostile);
    const uint32_t sword = Battalion("U_MilitarySword", 2000.0f, 2000.0f, 1);
    const uint32_t target = Make("B_Bakery", 4000.0f, 2000.0f, 2);
    // The pool takes ownership of the task below. The raw pointer is kept to look up the running
    // attack and is valid only until the task is removed at the end of the test.
    auto owned = std::make_unique<CTaskAttackFSM>(1);
    CTaskAttackFSM* task = owned.get();
    ASSERT_TRUE(AI().CEO.GetTasks().AddTask(std::move(owned)));
    // Adds one group of player, army and end condition for each report, closed by a semicolon, so
    // a second report would show up in the final comparison.
    ASSERT_EQ(Run("Ends = '' function GameCallback_ReportAttackEndCondition(p, a, c) "
                  "Ends = Ends .. p .. ',' .. a .. ',' .. c .. ';' end"),
              "");
    SetGlobal("Sword", sword);
    SetGlobal("Target", target);
    EXPECT_EQ(Eval("(function() local a = AICore.CreateArmy(1) "
                   "return a, AICore.AddEntityToArmy(1, a, Sword), "
                   "AICore.StartAttackWithPlanDestroyHomebase(1, a, Target) end)()"),
              "4,true,true");
    CGoalArmyProcessAttackPlan* attack = nullptr;
    // The plan becomes a goal of the task some turns after it is queued. Going one turn at a time
    // stops the wait as soon as the goal exists, with 12 turns as the limit.
    for (int i = 0; i < 12 && attack == nullptr; ++i) {
        Turns(1);
        attack = task->FindAttackPlanGoal(4);
    }
    ASSERT_NE(attack, nullptr);
    // The attack must have no end condition yet, or the checks around the cancel calls would prove
    // nothing.
    ASSERT_EQ(attack->GetEndCondition(), 0);
    // Another army's cancel leaves it alone.
    ASSERT_EQ(Run("AICore.CancelAttack(1, 5) AICore.CancelAttack(2, 4)"), "");
    // The first call named army 5, the second a player without an AI, and neither may touch the
    // attack of player 1's army 4.
    EXPECT_EQ(attack->GetEndCondition(), 0);
    ASSERT_EQ(Run("AICore.CancelAttack(1, 4)"), "");
    // No turn has run since the call, so the cancel marks the goal at once. The script hears of it
    // only later, when the army has finished.
    EXPECT_EQ(attack->GetEndCondition(), ATTACK_END_SIGNAL_ABORT);
    // Runs at most 200 rounds of 10 turns and stops once the callback has written something. If it
    // never does, the comparison below fails instead of the test hanging.
    for (int i = 0; i < 2000 && Eval("Ends") == ""; i += 10) Turns(10);
    // Player 1, army 4 and end condition 3, reported exactly once.
    EXPECT_EQ(Eval("Ends"), "1,4,3;");
    // Without the task the cancel functions do nothing.
    ASSERT_TRUE(AI().CEO.GetTasks().RemoveTask(CTaskAttackFSM::kName));
    // With the task gone the cancel functions have no attack to look up, and the empty result
    // shows that they raise no Lua error.
    EXPECT_EQ(Run("AICore.CancelAllAttacks(1) AICore.CancelAttack(1, 4)"), "");
}

}  // namespace
}  // namespace EAI::Testing
