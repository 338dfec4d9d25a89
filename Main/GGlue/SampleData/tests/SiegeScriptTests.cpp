// The "Logic" functions over siege engines, barracks, refills, traps and
// thieves on a running logic over the sample data: the sword barracks and
// the castle answer themselves; fakes stand in for what no sample behavior
// answers (a thief's loot, a trap's mode, a cart's siege behavior), and a
// recorder writes down the orders a unit receives.

#include <gtest/gtest.h>

#include <string>

#include "EGameLogic/Buildings/BarracksBuilding.h"
#include "EGameLogic/Buildings/Castle.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Military/SiegeCartBehavior.h"
#include "EGameLogic/Military/ThiefBehavior.h"
#include "GGlue/SampleData/tests/ScriptFunctionsTestFakes.h"
#include "GGlue/SampleData/tests/ScriptFunctionsTestSupport.h"

namespace GGlue::SampleData {
namespace {

// Runs the "Logic" script functions as text against a live sample world and compares the text they
// return with what is expected. Each test makes its entities, writes their ids into the script
// calls, and passes the calls to ExpectCases, or to Eval and Run where a step depends on an
// earlier answer. Where the right answer depends on the sample data, it is read from the C++
// object instead of being written as a number. State builds up within a test, so the calls are
// order-dependent: an attachment, an event or a written field changes what the next calls must
// answer.
class SiegeScriptTest : public CScriptFunctionsTest {
protected:
    static std::string Id(uint32_t id) { return std::to_string(id); }
    // Flattens the amounts into the form in which a script call with several results is compared:
    // type, amount, type, amount. Types 3 and 7 with amounts 10 and 2 become "3,10,7,2". An empty
    // list becomes "", the same text as a call that returns nothing.
    static std::string Pairs(const EGL::CGoodAmounts& amounts) {
        std::string text;
        for (const EGL::CGoodAmount& amount : amounts.Amounts) {
            // The separator goes in front of a pair and depends on the text so far, so there is
            // none before the first pair or after the last.
            text += (text.empty() ? "" : ",") + Number(amount.GoodType) + "," + Number(amount.Amount);
        }
        return text;
    }
};

// The flag is false for exactly the functions that act on the game, such as buying, producing,
// refilling, setting the rally point and sending a thief; every query has true. A function that
// moves from asking to acting would have to change its flag here.
TEST_F(SiegeScriptTest, FunctionsAreRegisteredInTheirStates) {
    ExpectStates({{"CanCreateSiegeEngineFromCart", true},    {"CanCreateCartFromSiegeEngine", true},
                  {"IsSiegeEngineUnderConstruction", true},  {"IsCartUnderConstruction", true},
                  {"GetAvailableSiegeEngineTypes", true},    {"GetAvailableSiegeCartType", true},
                  {"IsAttachedToWarMachine", true},          {"GetMinSoldiersAttachedToWarMachine", true},
                  {"GetNumSoldiersAttachedToWarMachine", true}, {"GetBattalionMountedOnWarMachine", true},
                  {"GetCannonProgress", true},               {"BuyCannon", false},
                  {"GetWeaponHolder", true},
                  {"IsTrapInAutomaticMode", true},           {"GetRallyPoint", true},
                  {"SetRallyPoint", false},                  {"IsAutoProductionPossible", true},
                  {"EnableAutoProduction", false},           {"IsAutoProductionEnabled", true},
                  {"CanProduceUnits", true},                 {"ProduceUnits", false},
                  {"GetUnitCost", true},                     {"GetBattalionSize", true},
                  {"GetCurrentSoldierCount", true},          {"GetCurrentSoldierLimit", true},
                  {"CanRefillBattalion", true},              {"GetRefillCost", true},
                  {"GetEntityTypeRefillCost", true},         {"GetRefillerID", true},
                  {"RefillAmmunitions", false},              {"GetAmmunitionAmount", true},
                  {"CanThiefDeliverToCastle", true},         {"SendThiefDeliverToCastle", false},
                  {"CanThiefStealBuilding", true},           {"SendThiefStealBuilding", false},
                  {"GetThiefGoldAmount", true},              {"GetThiefMaxGoldAmount", true},
                  {"GetThiefInfoSource", true},              {"CanKidnapSpouse", true},
                  {"KidnapSpouse", false},                   {"IsKidnapingSpouse", true}});
}

// Sets a real barracks beside a woodcutter, so that each question is also put to a building that
// is no barracks. Most of those answers are empty, but hiring a thief and asking for a type's cost
// still work there.
TEST_F(SiegeScriptTest, BarracksAnswerForTheirProductionAndCosts) {
    const uint32_t barracksId = Make("B_Barracks", 3000, 3000);
    auto* barracks = EntityAs<EGL::CBarracksBuilding>(barracksId);
    ASSERT_NE(barracks, nullptr);
    const std::string b = Id(barracksId);
    const std::string w = Id(Make("B_Woodcutter", 8000, 3000));
    const uint32_t sword = TypeOf("U_MilitarySword");
    EGL::CGoodAmounts price;
    // The last argument matches the script's optional one: GetUnitCost without it must equal the
    // price taken with false, and with 1 the price taken with true.
    barracks->GetCosts(sword, price, false);
    EGL::CGoodAmounts knightPrice;
    barracks->GetCosts(sword, knightPrice, true);
    // Read before any script call runs, as the list below also tries to set a rally point. That
    // attempt passes 0/0, which is not a number in Lua, and belongs to the entries whose third
    // value is true; those pass an unusable argument, such as an unknown name or a type of -1.
    const EGL::C2DVector rally = barracks->GetRallyPoint();
    const std::string swordType = "Entities.U_MilitarySword";
    ExpectCases({
        {"Logic.GetRallyPoint(" + b + ")", Number(rally.X) + "," + Number(rally.Y)},
        {"Logic.GetRallyPoint(" + w + ")", ""},
        {"Logic.GetRallyPoint('nobody')", "", true},
        {"Logic.SetRallyPoint(" + b + ", 0/0, 100)", "", true},
        {"Logic.GetBattalionSize(" + b + ")", Number(barracks->GetBarracksProps()->BattalionSize)},
        {"Logic.GetBattalionSize(" + w + ")", ""},
        // A thief can always be hired, barracks or not.
        {"Logic.CanProduceUnits(" + w + ", Entities.U_Thief)", "true"},
        {"Logic.CanProduceUnits(99999, Entities.U_Thief)", "true"},
        {"Logic.CanProduceUnits(" + w + ", " + swordType + ")", ""},
        {"Logic.ProduceUnits(" + b + ", -1)", "", true},
        {"Logic.ProduceUnits(" + w + ", 1)", ""},
        {"Logic.GetUnitCost(" + b + ", " + swordType + ")", Pairs(price)},
        {"Logic.GetUnitCost(" + b + ", " + swordType + ", 1)", Pairs(knightPrice)},
        // A type the barracks does not make has no price there; anything but
        // a barracks gives the type's own costs.
        {"Logic.GetUnitCost(" + b + ", Entities.U_Thief)", ""},
        {"Logic.GetUnitCost(" + w + ", Entities.B_Bakery)", Eval("Logic.GetWallFullConstructionCost(Entities.B_Bakery)")},
        {"Logic.GetUnitCost(" + b + ", -1)", "", true},
        {"Logic.IsAutoProductionEnabled(" + b + ")", "false"},
        {"Logic.IsAutoProductionEnabled(" + w + ")", ""},
    });
    // Asked before switching on, because the switch takes hold only where auto production is
    // possible. The test doesn't fix which case the sample barracks is in; an empty answer would
    // count as not possible.
    const std::string possible = Eval("Logic.IsAutoProductionPossible(" + b + ")");
    Run("Logic.EnableAutoProduction(" + b + ", true)");
    // Two separate checks: the script must report the building's real state, and that state must
    // follow the answer taken before the switch.
    EXPECT_EQ(Eval("Logic.IsAutoProductionEnabled(" + b + ")"), barracks->IsAutoProductionOn() ? "true" : "false");
    EXPECT_EQ(barracks->IsAutoProductionOn(), possible == "true");
    // Switching off must end in off whether or not the switch above took hold.
    Run("Logic.EnableAutoProduction(" + b + ", false)");
    EXPECT_FALSE(barracks->IsAutoProductionOn());
    // Script and building are asked in the same turn with nothing changed in between, so they must
    // agree whichever answer the world gives.
    EXPECT_EQ(Eval("Logic.CanProduceUnits(" + b + ", " + swordType + ")"),
              barracks->CanProduce(sword, false) ? "true" : "false");
}

// The first cases must run before the castle is made: without it the count is 0 and the limit 1.
// Afterwards both numbers have to come from the castle.
TEST_F(SiegeScriptTest, SoldierCountAndLimitComeFromTheCastle) {
    ExpectCases({
        {"Logic.GetCurrentSoldierCount(1)", "0"},
        {"Logic.GetCurrentSoldierLimit(1)", "1"},
        {"Logic.GetCurrentSoldierLimit(0)", "1", true},
    });
    auto* castle = EntityAs<EGL::CCastle>(Make("B_Castle", 3000, 3000));
    ASSERT_NE(castle, nullptr);
    // Written straight into the castle with no soldier created, so an answer of 7 shows that the
    // script reads this field and does not count units.
    castle->SoldierCount = 7;
    ExpectCases({
        {"Logic.GetCurrentSoldierCount(1)", "7"},
        {"Logic.GetCurrentSoldierLimit(1)", Number(castle->GetSoldierLimit())},
    });
}

// Goes in two stages. First the thief has no loot, and the orders sent to it are recorded; then
// loot is written into its own behavior and the same questions are asked again.
TEST_F(SiegeScriptTest, ThievesTrapsAndKidnappersAnswerThroughTheirBehaviors) {
    const uint32_t thiefId = Make("U_Thief", 3000, 3000);
    const uint32_t buildingId = Make("B_Bakery", 6000, 6000);
    const uint32_t spouseId = Make("U_Spouse", 4000, 4000);
    const uint32_t trapId = Make("U_MilitaryTrap", 8000, 3000);
    // The three events to record are stealing from a building, delivering to the castle and
    // kidnapping, as the expected lines further down show. The test reads through this pointer
    // later, so the thief and the behavior must still exist then.
    auto* orders = new CFakeOrderRecorder({0x200EF, 0x200F1, 0x200FB});
    Entity(thiefId)->AddBehavior(orders);
    const std::string t = Id(thiefId);
    const std::string b = Id(buildingId);
    const std::string trap = Id(trapId);
    // The sending functions return nothing, so their effect shows only in the recorder. They don't
    // repeat the matching query: stealing, delivering and kidnapping are all answered "false"
    // here, yet each order still reaches the thief.
    ExpectCases({
        {"Logic.GetThiefGoldAmount(" + t + ")", "0"},
        {"Logic.GetThiefGoldAmount('nobody')", "", true},
        {"Logic.CanThiefDeliverToCastle(" + t + ")", "false"},
        {"Logic.CanThiefDeliverToCastle(99999)", "", true},
        {"Logic.CanThiefStealBuilding(" + t + ", " + b + ")", "false"},
        {"Logic.CanThiefStealBuilding(" + t + ", 99999)", "", true},
        {"Logic.SendThiefStealBuilding(" + t + ", " + b + ")", ""},
        {"Logic.SendThiefStealBuilding(" + t + ", 99999)", "", true},
        {"Logic.SendThiefDeliverToCastle(" + t + ")", ""},
        {"Logic.KidnapSpouse(" + t + ", " + Id(spouseId) + ", 500, 600)", ""},
        {"Logic.KidnapSpouse(" + t + ", " + Id(spouseId) + ", -1e9, 600)", "", true},
        {"Logic.CanKidnapSpouse(" + t + ", " + Id(spouseId) + ")", "false"},
        {"Logic.CanKidnapSpouse(99999, 1)", "false", true},
        {"Logic.IsKidnapingSpouse(" + t + ")", "false"},
        {"Logic.IsTrapInAutomaticMode(" + b + ")", ""},
        {"Logic.GetWeaponHolder(" + trap + ")", ""},
        {"Logic.IsSiegeEngineUnderConstruction(99999)", "false", true},
        {"Logic.IsCartUnderConstruction(" + b + ")", "false"},
        {"Logic.GetCannonProgress(99999)", "0", true},
        {"Logic.GetMinSoldiersAttachedToWarMachine(99999)", "", true},
        {"Logic.GetNumSoldiersAttachedToWarMachine(" + b + ")", "0"},
        {"Logic.GetBattalionMountedOnWarMachine(" + b + ")", "0"},
        {"Logic.IsAttachedToWarMachine(" + t + ")", "false"},
        {"Logic.GetRefillerID(" + b + ")", "0"},
        {"Logic.CanRefillBattalion(" + t + ")", "false"},
        {"Logic.GetRefillCost(Entities.B_Barracks, Entities.U_MilitarySword)", ""},
        {"Logic.GetEntityTypeRefillCost(" + b + ", -1)", "", true},
        {"Logic.GetAmmunitionAmount(" + b + ")", ""},
        {"Logic.RefillAmmunitions(" + b + ")", ""},
    });
    // Joins the recorded orders in the sequence they arrived. Exactly three are expected, so the
    // calls with entity 99999 or the coordinate -1e9 must have sent nothing; an order from either
    // would add a line and fail the comparison.
    std::string lines;
    for (const std::string& line : orders->Orders) lines += line + ";";
    EXPECT_EQ(lines, "200ef entity " + b + ";200f1;200fb at 500,600 entity " + Id(spouseId) + ";");

    Turns(1);
    EGL::CThiefBehavior* loot = Entity(thiefId)->GetBehavior<EGL::CThiefBehavior>();
    ASSERT_NE(loot, nullptr);
    // Set directly rather than by a theft, so the answer changes from "0" to "40" with nothing
    // else happening in the world.
    loot->GoldAmount = 40;
    loot->LootType.Type = EGL::CThiefBehavior::kLootInfoCathedral;
    ExpectCases({
        {"Logic.GetThiefGoldAmount(" + t + ")", "40"},
        {"Logic.GetThiefMaxGoldAmount(" + t + ")", std::to_string(loot->GetMaxGoldAmount())},
        {"Logic.GetThiefInfoSource(" + t + ")", "2"},
        // The sample trap starts in automatic mode.
        {"Logic.IsTrapInAutomaticMode(" + trap + ")", "true"},
    });
    // Sent to the trap itself, this event ends automatic mode. Asking before and after shows that
    // the script reads the trap's current state and not a fixed value of its type.
    Tw::CEvent disarm(0x200E4);
    Entity(trapId)->HandleEvent(disarm);
    ExpectCases({{"Logic.IsTrapInAutomaticMode(" + trap + ")", "false"}});
}

// Starts from a cart that is refused, adds the guard to make it pass, then starts the assembly to
// have it refused again. Each change of answer therefore belongs to one condition.
TEST_F(SiegeScriptTest, ACartBecomesAnEngineOnlyWhenBuiltGuardedAndAble) {
    const uint32_t cartId = Make("U_CatapultCart", 3000, 3000);
    const uint32_t guardId = Make("U_MilitarySword", 3500, 3000);
    const std::string c = Id(cartId);
    // Left without its closing bracket on purpose: the cases append either ", true)" or ")", which
    // tries the call with and without its last argument.
    const std::string can = "Logic.CanCreateSiegeEngineFromCart(1, " + c + ", Entities.U_MilitaryCatapult";
    ExpectCases({
        {can + ", true)", "false"},  // nobody guards the cart
        {"Logic.CanCreateSiegeEngineFromCart(2, " + c + ", Entities.U_MilitaryCatapult, true)", "false"},
        {"Logic.CanCreateSiegeEngineFromCart(1, 99999, Entities.U_MilitaryCatapult, true)", "false", true},
        {"Logic.CanCreateSiegeEngineFromCart(1, " + c + ", -1, true)", "false", true},
        {"Logic.CanCreateCartFromSiegeEngine(1, " + c + ", Entities.U_CatapultCart)", "false"},
    });
    // The attachment is made on the guard and points at the cart, not the other way round. It is
    // the only change between the refusal above and the "true" below.
    Entity(guardId)->AttachEntity(EGL::ATTACHMENT_LEADER_GUARDTARGET, cartId, 0, 0);
    // The cart's own behavior lists the catapult, and it fits where the
    // cart stands.
    ExpectCases({{can + ", true)", "true"}, {can + ")", "true"}});
    Turns(1);
    // The check must follow with no turn in between, since this cart type's assembly lasts a
    // single turn and the cart would be free again.
    EGL::CEventValueInt assemble(EGL::CSiegeCartBehavior::kEventStartAssembly, 1);
    Entity(cartId)->HandleEvent(assemble);
    ExpectCases({{can + ", true)", "false"}});  // under construction
}

// Puts the conditions on in turn: no crew, then a crew with varied cart types, players and ids,
// and last an engine that is busy.
TEST_F(SiegeScriptTest, AnEngineBecomesACartWhoseTypeListsItOnlyWhenOwnedCrewedAndIdle) {
    const uint32_t engineId = Make("U_MilitaryCatapult", 3000, 3000);
    ASSERT_NE(engineId, 0u);
    const std::string e = Id(engineId);
    // Builds the whole call for one player and cart type, always about the same engine, so the
    // cases differ only in these two.
    const auto can = [&](int player, const std::string& cartType) {
        return "Logic.CanCreateCartFromSiegeEngine(" + std::to_string(player) + ", " + e + ", Entities." + cartType +
               ")";
    };
    // Without its crew the catapult is not ready to be packed.
    ExpectCases({{can(1, "U_CatapultCart"), "false"}});
    // The crew is attached directly instead of walking to the engine, so the catapult counts as
    // crewed at once and no turns have to pass.
    const uint32_t crew =
        Logic().CreateBattalion(TypeOf("U_MilitarySword"), EGL::C2DVector(3000, 3600), 0.0f, 1, -1, false);
    ASSERT_NE(crew, 0u);
    Entity(crew)->AttachEntity(EGL::ATTACHMENT_LEADER_ATTACHED_TO_WAR_MACHINE, engineId, 0, 0);
    ExpectCases({
        {can(1, "U_CatapultCart"), "true"},
        {can(1, "U_SiegeEngineCart"), "true"},  // lists the catapult beside the ballista
        {can(1, "U_SiegeTowerCart"), "false"},
        {can(1, "U_BatteringRamCart"), "false"},
        {can(1, "U_AmmunitionCart"), "false"},  // no siege-cart props at all
        {can(2, "U_CatapultCart"), "false"},
        {"Logic.CanCreateCartFromSiegeEngine(1, " + Id(crew) + ", Entities.U_CatapultCart)", "false"},
        {"Logic.CanCreateCartFromSiegeEngine(1, 99999, Entities.U_CatapultCart)", "false", true},
        {"Logic.CanCreateCartFromSiegeEngine(1, " + e + ", -1)", "false", true},
        {"Logic.GetAvailableSiegeEngineTypes(" + Id(Make("U_SiegeEngineCart", 5000, 3000)) + ")",
         Number(TypeOf("U_MilitaryCatapult")) + "," + Number(TypeOf("U_MilitaryBallista"))},
        {"Logic.GetAvailableSiegeEngineTypes(" + e + ")", ""},
    });
    // Unfolding: busy, so not packed.
    Turns(1);
    // The assertion that follows proves the engine is really busy. Without it, the final "false"
    // could not be put down to the unfolding, as the same call answered "true" a turn earlier.
    EGL::CEventValueInt unfold(0x200FF, 1);
    Entity(engineId)->HandleEvent(unfold);
    ASSERT_EQ(Eval("Logic.IsSiegeEngineUnderConstruction(" + e + ")"), "true");
    ExpectCases({{can(1, "U_CatapultCart"), "false"}});
}

}  // namespace
}  // namespace GGlue::SampleData
