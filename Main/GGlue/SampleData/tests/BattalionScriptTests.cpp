// The "Logic" functions over battalions on a running logic over the sample
// data: swordsmen's battalions made by the logic, their soldiers, and the
// orders they receive (a recorder behavior writes down the queued events a
// unit gets, as the fight behaviors would receive them; the battalion's own
// fight behaviors carry out the move and attack orders).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Military/LeaderFightBehavior.h"
#include "EGameLogic/Military/MilitaryLeader.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "GGlue/SampleData/tests/ScriptFunctionsTestFakes.h"
#include "GGlue/SampleData/tests/ScriptFunctionsTestSupport.h"

namespace GGlue::SampleData {
namespace {

// Calls the "Logic" functions as script text and compares the answers, also as text, with the
// state of the running world. IDs therefore travel both ways: made into decimal text for the calls
// and parsed back where a test needs the entity itself. Some tests let a recorder note the events
// a unit is sent, others let the battalion's own behaviors act on them over many turns. Rows of a
// table marked with a third value of true give the function something it cannot use, such as an
// unknown ID or a place outside the world.
class BattalionScriptTest : public CScriptFunctionsTest {
protected:
    static std::string Id(uint32_t id) { return std::to_string(id); }
    // Ends each line with a semicolon, the last one included, so the expected texts must end with
    // one too. A single comparison then covers the content, the number and the order of the
    // recorded events.
    static std::string Lines(const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& line : lines) text += line + ";";
        return text;
    }
};

TEST_F(BattalionScriptTest, FunctionsAreRegisteredInTheirStates) {
    // The flag does not follow from the name alone: the orders and changes have false, but so has
    // GetGlobalInvulnerability, which only reads. A new function needs its row with the flag it is
    // registered with.
    ExpectStates({{"CreateBattalion", false},
                  {"CreateBattalionOnUnblockedLand", false},
                  {"DestroyGroupByLeader", false},
                  {"LeaderGetNumberOfSoldiers", true},
                  {"GetSoldiersAttachedToLeader", true},
                  {"SoldierGetLeaderEntityID", true},
                  {"LeaderGetMaxNumberOfSoldiers", true},
                  {"LeaderGetSoldiersType", true},
                  {"LeaderChangeFormationType", false},
                  {"LeaderSetTerritory", false},
                  {"LeaderGetBarrack", true},
                  {"GetLeaderTrainingAtBuilding", true},
                  {"GroupAttackMove", false},
                  {"GroupAttack", false},
                  {"GroupDefend", false},
                  {"GroupGuard", false},
                  {"StopGuardEntity", false},
                  {"GroupOperate", false},
                  {"CommandEntityToMountWall", false},
                  {"CommandEntityToDismountWall", false},
                  {"CommandEntityToMountBuilding", false},
                  {"CommandEntityToDismountBuilding", false},
                  {"CommandEntityToAttachToWarMachine", false},
                  {"GetBattalionOnBuilding", true},
                  {"GetGuardianEntityID", true},
                  {"GetGuardedEntityID", true},
                  {"WillAcceptStationaryDefendCommand", true},
                  {"IsFighting", true},
                  {"IsStationaryDefending", true},
                  {"IsAttacking", true},
                  {"GetRangedEffectDuration", true},
                  {"GetRangedEffectTimeLeft", true},
                  {"GetGlobalInvulnerability", false},
                  {"SetGlobalInvulnerability", false},
                  {"DEBUG_IsPotentialTarget", true},
                  {"GetTerritoryBonus", true},
                  {"GetHeightDamageModifier", true},
                  {"GetShieldFactor", true}});
}

TEST_F(BattalionScriptTest, BattalionsAreMadeInTheWorldWithTheirSoldiers) {
    // The arguments are player, x, y, orientation in degrees, soldier type and count. The 90 is
    // read back unchanged by GetEntityOrientation below.
    const std::string leader = Eval("Logic.CreateBattalion(1, 3000, 3000, 90, Entities.U_MilitarySword, 3)");
    ASSERT_NE(leader, "");
    const uint32_t leaderId = static_cast<uint32_t>(std::stoul(leader));
    auto* battalion = EntityAs<EGL::CMilitaryLeader>(leaderId);
    ASSERT_NE(battalion, nullptr);
    ASSERT_EQ(battalion->GetSoldierCount(), 3);
    const std::string soldier = Id(battalion->GetSoldierID(0));
    // Kept as text for the check on how the answer begins. The function returns the count first
    // and then the soldiers' IDs, which is why three soldiers give four values in the table.
    const std::string soldiers = Eval("Logic.GetSoldiersAttachedToLeader(" + leader + ")");
    // Without a count the logic gets -1: the leader's full battalion.
    const std::string full = Eval("Logic.CreateBattalion(1, 5000, 3000, 0, Entities.U_MilitarySword)");
    ASSERT_NE(full, "");
    auto* fullBattalion = EntityAs<EGL::CMilitaryLeader>(static_cast<uint32_t>(std::stoul(full)));
    // A unit that is neither a leader nor a soldier of a battalion, used to see what the functions
    // answer for an existing entity of the wrong kind.
    const std::string woodcutter = Id(Make("U_Woodcutter", 2000, 2000));
    // A leader asked for its leader names itself, while an existing unit without one gives 0. The
    // bad places cover a negative coordinate, one far too large and 0/0, which is not a number and
    // so slips through plain comparisons with the world's borders.
    ExpectCases({
        {"Logic.LeaderGetNumberOfSoldiers(" + leader + ")", "3"},
        {"select('#', Logic.GetSoldiersAttachedToLeader(" + leader + "))", "4"},
        {"Logic.SoldierGetLeaderEntityID(" + leader + ")", leader},
        {"Logic.SoldierGetLeaderEntityID(" + soldier + ")", leader},
        {"Logic.SoldierGetLeaderEntityID(" + woodcutter + ")", "0"},
        {"Logic.SoldierGetLeaderEntityID(99999)", "0", true},
        {"Logic.LeaderGetNumberOfSoldiers(" + woodcutter + ")", "0"},
        {"Logic.GetSoldiersAttachedToLeader(" + woodcutter + ")", ""},
        {"Logic.LeaderGetNumberOfSoldiers(" + full + ")", Number(fullBattalion->GetSoldierCount())},
        {"Logic.GetEntityOrientation(" + leader + ")", "90"},
        // Outside the world, of a bad type or count, or for a bad player:
        // nothing is made.
        {"Logic.CreateBattalion(1, -5, 3000, 0, Entities.U_MilitarySword, 3)", "", true},
        {"Logic.CreateBattalion(1, 1e9, 3000, 0, Entities.U_MilitarySword, 3)", "", true},
        {"Logic.CreateBattalion(1, 3000, 3000, 0/0, Entities.U_MilitarySword, 3)", "", true},
        {"Logic.CreateBattalion(1, 3000, 3000, 0, -1, 3)", "", true},
        {"Logic.CreateBattalion(1, 3000, 3000, 0, Entities.U_MilitarySword, -2)", "", true},
        {"Logic.CreateBattalion(9, 3000, 3000, 0, Entities.U_MilitarySword, 3)", "", true},
        {"Logic.CreateBattalionOnUnblockedLand(1, 1e9, 3000, 0, Entities.U_MilitarySword, 3)", "", true},
    });
    // The row for the full battalion compares two readings of the same count and would also hold
    // if both were 0, so this check rules that out.
    EXPECT_GT(fullBattalion->GetSoldierCount(), 0);
    EXPECT_EQ(soldiers.substr(0, 2), "3,");
    const std::string onLand = Eval("Logic.CreateBattalionOnUnblockedLand(1, 7000, 7000, 0, Entities.U_MilitarySword, 2)");
    EXPECT_EQ(Eval("Logic.LeaderGetNumberOfSoldiers(" + onLand + ")"), "2");
    // Destroying by a woodcutter's ID is accepted without complaint but must do nothing, as the
    // last check shows. The leader's ID takes the battalion away.
    ExpectCases({{"Logic.DestroyGroupByLeader(" + woodcutter + ")", ""}, {"Logic.DestroyGroupByLeader(" + leader + ")", ""}});
    // The removal is given turns to take place. After it the leader may only be looked up by ID;
    // the pointer to the battalion from above must not be used.
    Turns(30);
    EXPECT_EQ(Entity(leaderId), nullptr);
    EXPECT_NE(Entity(std::stoul(woodcutter)), nullptr);
}

TEST_F(BattalionScriptTest, OrdersReachTheUnitAsQueuedEvents) {
    // A single swordsman and not a battalion: this test is about which events the functions send,
    // not about how they are carried out.
    const uint32_t unitId = Make("U_MilitarySword", 3000, 3000);
    const uint32_t targetId = Make("U_MilitarySword", 6000, 3000, 2);
    const uint32_t buildingId = Make("B_Bakery", 8000, 8000);
    // Lists the event IDs to write down. 0x3000B is among them but in no expected line, so its
    // arrival would make the comparison fail. The test goes on reading through this pointer after
    // handing the recorder to the unit, so the unit has to stay alive until the last check.
    auto* orders = new CFakeOrderRecorder({0x30003, 0x30004, 0x30008, 0x3000A, 0x3000B, 0x3000C, 0x3000D, 0x3000E,
                                           0x11002, 0x11003, 0x200B4});
    Entity(unitId)->AddBehavior(orders);
    const std::string u = Id(unitId);
    const std::string t = Id(targetId);
    // Several calls are expected to send nothing: the two dismounts with a coordinate of 0, the
    // territory with 0/0, the operate order on an unknown target, and the attack moves by a
    // building or to a place outside the world. The rows' order counts, since the recorded lines
    // are compared as one text.
    ExpectCases({
        {"Logic.GroupAttack(" + u + ", " + t + ")", ""},
        {"Logic.GroupAttack(" + u + ", " + t + ", true)", ""},
        {"Logic.GroupDefend(" + u + ")", ""},
        {"Logic.GroupDefend(" + u + ", true)", ""},
        {"Logic.GroupGuard(" + u + ", " + t + ")", ""},
        {"Logic.GroupOperate(" + u + ", " + t + ")", ""},
        {"Logic.GroupOperate(" + u + ", 99999)", "", true},
        {"Logic.CommandEntityToDismountWall(" + u + ", 0, 500)", ""},
        {"Logic.CommandEntityToDismountWall(" + u + ", 400, 500)", ""},
        {"Logic.CommandEntityToDismountBuilding(" + u + ", 400, 0)", ""},
        {"Logic.CommandEntityToDismountBuilding(" + u + ", 400.7, 500)", ""},
        {"Logic.LeaderSetTerritory(" + u + ", 100, 200, 300)", ""},
        {"Logic.LeaderSetTerritory(" + u + ", 100, 0/0, 300)", "", true},
        {"Logic.GroupAttackMove(" + u + ", 4000, 5000, -1)", ""},
        {"Logic.GroupAttackMove(" + u + ", 4000, 5000, 180)", ""},
        {"Logic.GroupAttackMove(" + Id(buildingId) + ", 4000, 5000, 180)", "", true},
        {"Logic.GroupAttackMove(" + u + ", -1e9, 5000, 180)", "", true},
        // The bakery does not take the unit: no mount order.
        {"Logic.CommandEntityToMountBuilding(" + u + ", " + Id(buildingId) + ")", ""},
        {"Logic.CommandEntityToMountBuilding(" + u + ", " + t + ")", ""},
    });
    const std::string pi = "3.14159";  // 180 degrees, as the recorder writes it
    // An optional third argument of true becomes flag 1. The place 400.7 arrives as 400, so
    // fractions are cut off and not rounded up. Setting a territory sends two events, first the
    // place and then the value 300. An attack move with the angle -1 arrives as turned 0, without
    // an angle to take, and one with 180 as turned 1 with the angle in radians.
    EXPECT_EQ(Lines(orders->Orders),
              "30003 flag 0 target " + t + ";30003 flag 1 target " + t + ";30004 flag 0;30004 flag 1;" +
                  "3000d flag 0 entity " + t + ";3000e flag 0 entity " + t + ";3000a flag 0 at 400,500;" +
                  "3000c flag 0 at 400,500;11002 at 100,200;11003 value 300;" +
                  "30008 flag 0 at 4000,5000 turned 0 0;30008 flag 0 at 4000,5000 turned 1 " + pi + ";");

    // The guard of the target is told to stop guarding it.
    Entity(unitId)->AttachEntity(EGL::ATTACHMENT_LEADER_GUARDTARGET, targetId, 0, 0);
    // Drops what was recorded so far, so the next comparison sees only the events sent from here
    // on.
    orders->Orders.clear();
    // The two stop calls yield one event: the function takes the guarded entity, finds its
    // guardian and sends the event there. The swordsman himself is guarded by nobody, so naming
    // him sends nothing.
    ExpectCases({
        {"Logic.GetGuardianEntityID(" + t + ")", u},
        {"Logic.GetGuardedEntityID(" + u + ")", t},
        {"Logic.GetGuardedEntityID(" + t + ")", "0"},
        {"Logic.GetGuardedEntityID(99999)", "", true},
        {"Logic.StopGuardEntity(" + t + ")", ""},
        {"Logic.StopGuardEntity(" + u + ")", ""},
    });
    EXPECT_EQ(Lines(orders->Orders), "200b4 entity " + t + ";");
}

// The orders reach the fight behaviors of a battalion the logic made: it
// answers for its soldiers, walks where it is sent and faces as told, and
// engages the enemy battalion it is set against, which it leaves alone
// while it has no order.
TEST_F(BattalionScriptTest, ScriptOrdersDriveTheBattalionsOwnFightBehaviors) {
    // Hostility is set before the battalions meet, so the quiet spell before the attack order
    // cannot be put down to peace.
    MakeHostile(1, 2);
    // Two battalions of the same type: one with a chosen count of 2, and one without a count,
    // whose size gives the limit that the first is compared with.
    const std::string leader = Eval("Logic.CreateBattalion(1, 3000, 4000, 0, Entities.U_MilitarySword, 2)");
    const std::string full = Eval("Logic.CreateBattalion(1, 3000, 6000, 0, Entities.U_MilitarySword)");
    ASSERT_NE(leader, "");
    ASSERT_NE(full, "");
    const uint32_t leaderId = static_cast<uint32_t>(std::stoul(leader));
    const auto* fight = Entity(leaderId)->GetBehavior<EGL::CLeaderFightBehavior>();
    ASSERT_NE(fight, nullptr);
    Turns(5);
    // The attack move is the last row, so the answers above it describe a battalion that has not
    // been ordered anywhere yet.
    ExpectCases({
        {"Logic.LeaderGetSoldiersType(" + leader + ")", Number(fight->SoldierType)},
        // The limit is the size of a battalion made without a count.
        {"Logic.LeaderGetMaxNumberOfSoldiers(" + leader + ")", Eval("Logic.LeaderGetNumberOfSoldiers(" + full + ")")},
        {"Logic.IsFighting(" + leader + ")", "false"},
        {"Logic.IsAttachedToWarMachine(" + leader + ")", "false"},
        {"Logic.GroupAttackMove(" + leader + ", 6000, 4000, 90)", ""},
    });
    // The table compared the script's answer with this same field, which would also agree if both
    // were 0.
    EXPECT_NE(fight->SoldierType, 0u);
    EXPECT_NE(Eval("Logic.LeaderGetMaxNumberOfSoldiers(" + leader + ")"), "0");
    // Time for the walk of 3000 along x and for the turn into the ordered direction at its end.
    Turns(300);
    const EGL::CEntity* entity = Entity(leaderId);
    EXPECT_NEAR(entity->Position.X, 6000.0f, 1.0f);
    EXPECT_NEAR(entity->Position.Y, 4000.0f, 1.0f);
    // The battalion was made facing 0, so the 90 comes from the last argument of the attack move.
    EXPECT_EQ(Eval("Logic.GetEntityOrientation(" + leader + ")"), "90");

    // The formation command reaches the logic (no fight behavior takes
    // its formation event 0x14008 yet); a bad leader is refused here.
    ExpectCases({{"Logic.LeaderChangeFormationType(99999, 4)", "", true}});

    const std::string enemy = Eval("Logic.CreateBattalion(2, 6000, 8000, 270, Entities.U_MilitarySword, 2)");
    ASSERT_NE(enemy, "");
    // The enemy stands 4000 away. These turns give the battalion the chance to engage on its own,
    // which the next check says it must not do.
    Turns(20);
    EXPECT_EQ(Eval("Logic.IsFighting(" + leader + ")"), "false");
    ExpectCases({{"Logic.GroupAttack(" + leader + ", " + enemy + ")", ""}});
    int32_t turns = 0;
    // Asks after each turn, so the test goes on as soon as the fight begins. The limit keeps a
    // battalion that never engages from running forever.
    while (Eval("Logic.IsFighting(" + leader + ")") != "true" && turns < 600) {
        Turns(1);
        ++turns;
    }
    // The count reaches 600 only when no fight was seen within the limit.
    EXPECT_LT(turns, 600);
    // The battalion set out 4000 from the place where the enemy was made, so less than 3000 shows
    // that it went there and did not merely report a fight from where it stood.
    EXPECT_LT(Entity(leaderId)->Position.GetDistance(EGL::C2DVector(6000.0f, 8000.0f)), 3000.0f);
}

TEST_F(BattalionScriptTest, UnitsTellTheirPlaceShieldAndBonus) {
    const uint32_t leaderId = Logic().CreateBattalion(TypeOf("U_MilitarySword"), EGL::C2DVector(3000, 3000), 0.0f, 1, 2, false);
    auto* leader = EntityAs<EGL::CMilitaryLeader>(leaderId);
    ASSERT_NE(leader, nullptr);
    const std::string l = Id(leaderId);
    const std::string s = Id(leader->GetSoldierID(0));
    const uint32_t buildingId = Make("B_Bakery", 8000, 8000);
    const std::string b = Id(buildingId);
    // Attached by hand instead of climbing, and to the soldier rather than the leader, so the
    // answer for the building has to be worked out from the soldier.
    Entity(leader->GetSoldierID(0))->AttachEntity(EGL::ATTACHMENT_ENTITY_BLOCKING_MOUNTABLE_BUILDING, buildingId, 0, 0);
    Entity(leaderId)->AttachEntity(EGL::ATTACHMENT_FIGHTER_BARRACKS, buildingId, 0, 0);
    // The field is in percent and the script answers with a factor: 150 becomes 1.5.
    Entity(leaderId)->ShieldFactor = 150;
    // The rows on global invulnerability depend on their order: read 0, set 1, read 1, set back to
    // 0 and read again. The last set keeps the switch from staying on for what follows. The
    // building serves as the unit without the asked property, giving a neutral 1 for the shield
    // and 0 or false elsewhere.
    ExpectCases({
        // The soldier on the building stands for its leader.
        {"Logic.GetBattalionOnBuilding(" + b + ")", l},
        {"Logic.GetBattalionOnBuilding(" + l + ")", "0"},
        {"Logic.LeaderGetBarrack(" + l + ")", b},
        {"Logic.GetLeaderTrainingAtBuilding(" + b + ")", l},
        {"Logic.LeaderGetBarrack(" + s + ")", "0"},
        {"Logic.GetShieldFactor(" + l + ")", "1.5"},
        {"Logic.GetShieldFactor(" + b + ")", "1"},
        {"Logic.GetShieldFactor('nobody')", "", true},
        {"Logic.GetHeightDamageModifier(" + s + ")", "1"},
        {"Logic.GetGlobalInvulnerability()", "0"},
        {"Logic.SetGlobalInvulnerability(1)", ""},
        {"Logic.GetGlobalInvulnerability()", "1"},
        {"Logic.SetGlobalInvulnerability(0)", ""},
        {"Logic.GetGlobalInvulnerability()", "0"},
        {"Logic.IsFighting(" + l + ")", "false"},
        {"Logic.IsFighting(99999)", "", true},
        {"Logic.IsStationaryDefending(" + l + ")", "false"},
        {"Logic.IsAttacking(" + l + ")", "false"},
        {"Logic.IsAttacking(" + b + ")", "false"},
        {"Logic.GetRangedEffectDuration(" + b + ")", "0"},
        {"Logic.GetRangedEffectTimeLeft(99999)", "", true},
        {"Logic.LeaderGetSoldiersType(" + b + ")", "0"},
        {"Logic.LeaderGetMaxNumberOfSoldiers(" + b + ")", "0"},
        {"Logic.WillAcceptStationaryDefendCommand(" + b + ")", "false"},
        // By the types: the ballista attacks the military, not bakeries; a
        // bakery, and a swordsman (whose fight is a soldier's, not one that
        // holds its place), attack nobody; a number naming no type is
        // refused.
        {"Logic.DEBUG_IsPotentialTarget(Entities.U_MilitaryBallista, Entities.U_MilitarySword)", "true"},
        {"Logic.DEBUG_IsPotentialTarget(Entities.U_MilitaryBallista, Entities.B_Bakery)", "false"},
        {"Logic.DEBUG_IsPotentialTarget(Entities.B_Bakery, Entities.U_MilitarySword)", "false"},
        {"Logic.DEBUG_IsPotentialTarget(Entities.U_MilitarySword, Entities.U_MilitaryBallista)", "false"},
        {"Logic.DEBUG_IsPotentialTarget(Entities.U_MilitaryBallista, 99999)", "false", true},
        {"Logic.DEBUG_IsPotentialTarget(-3, Entities.U_MilitarySword)", "false", true},
    });
    // A factor of 0 is answered as 1, like an entity without a shield, and not as 0.
    Entity(leaderId)->ShieldFactor = 0;
    ExpectCases({{"Logic.GetShieldFactor(" + l + ")", "1"}});
    // The soldier answers with its leader's bonus; a building without a
    // fight behavior with the logic's bonus.
    EXPECT_EQ(Eval("Logic.GetTerritoryBonus(" + s + ")"), Eval("Logic.GetTerritoryBonus(" + l + ")"));
    // Two outcomes are allowed because the leader's bonus may be absent: it is either 0 or the
    // same one the logic gives for the building. The value is printed on failure to tell which was
    // missed.
    const std::string leaderBonus = Eval("Logic.GetTerritoryBonus(" + l + ")");
    EXPECT_TRUE(leaderBonus == "0" || leaderBonus == Eval("Logic.GetTerritoryBonus(" + b + ")")) << leaderBonus;
}

}  // namespace
}  // namespace GGlue::SampleData
