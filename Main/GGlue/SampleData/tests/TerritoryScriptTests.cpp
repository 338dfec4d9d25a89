// The "Logic" functions over territories, herds and technologies, on a
// running logic over the sample data; the herds' territories are fakes
// behind their interfaces.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Players/PlayerServices.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/Territory/TerritoryManager.h"
#include "GGlue/SampleData/tests/ScriptFunctionsTestFakes.h"
#include "GGlue/SampleData/tests/ScriptFunctionsTestSupport.h"

namespace GGlue::SampleData {
namespace {

// Checks the script functions for territories, herds and technologies by evaluating script text on
// a running logic and comparing the text that comes back. MakeTerritory paints a rectangle of
// squares into the territory manager, so that later calls can find it by position or by the
// entities standing on it, and Id turns entity, type and territory numbers into text for the calls
// and the expected results. The cases of one list build on each other: a setter's case changes
// what the getters after it answer, so their order matters. The herd test also reads its fakes
// directly, to see what the calls did behind the interfaces.
class TerritoryScriptTest : public CScriptFunctionsTest {
protected:
    static std::string Id(uint32_t id) { return std::to_string(id); }
    EGL::CTerritoryManager& Territories() { return *Logic().GetTerritories(); }
    // A territory of the player over the squares [x0, x1] x [y0, y1].
    uint32_t MakeTerritory(int32_t player, const char* name, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        const uint32_t id = Territories().CreateTerritory(player, name, 0xFF00FF00u);
        // Both bounds are inclusive: 10 to 29 each way gives 20 x 20 = 400 squares, at 100 world
        // units a square. With x1 below x0 or y1 below y0 nothing is painted and the territory
        // stays empty.
        for (int32_t y = y0; y <= y1; ++y) {
            for (int32_t x = x0; x <= x1; ++x) Territories().SetTerritoryIDAt(id, x, y);
        }
        // Comes after the painting, so that the recompute sees all the squares.
        Territories().RecomputeTerritory(id, true);
        return id;
    }
};

TEST_F(TerritoryScriptTest, FunctionsAreRegisteredInTheirStates) {
    // Functions that change something carry false, queries true; CalculateTerritoryBorderPins
    // counts among the latter although it returns nothing.
    ExpectStates({{"IsValidTerritoryID", true},
                  {"GetTerritoryAtPosition", true},
                  {"GetTerritoryName", true},
                  {"GetTerritoryPlayerID", true},
                  {"SetTerritoryPlayerID", false},
                  {"GetTerritoryAcquiringBuildingID", true},
                  {"GetTerritoryPrice", true},
                  {"GetTerritoryGoldPrice", true},
                  {"SetTerritoryPrice", false},
                  {"CalculateTerritoryBorderPins", true},
                  {"GetEntitiesOfTypeInTerritory", true},
                  {"GetEntitiesOfCategoryInTerritory", true},
                  {"GetAnimalSpawner", true},
                  {"DoesAnimalMigrate", true},
                  {"SetAnimalMigration", false},
                  {"MakeCarnivoresHungry", false},
                  {"MakeCarnivoresContented", false},
                  {"TechnologyGetState", true},
                  {"TechnologyIsResearched", true},
                  {"TechnologySetState", false},
                  {"TechnologyGetResearchCostByGoodType", true}});
}

TEST_F(TerritoryScriptTest, TerritoriesAnswerForValidIDsAndOwners) {
    const uint32_t west = MakeTerritory(2, "West", 10, 10, 29, 29);
    const std::string w = Id(west);
    // The gold prices are read from the properties instead of written as numbers, so the test
    // holds when the data change.
    const EGL::CLogicProperties& rules = EGL::GetPlayerServices().GetLogicProperties();
    // Position 2000 falls on square 20, inside the territory; 5000 falls on square 50, outside,
    // and 0 stands for no territory. The refused owner 9 must leave owner 2 in place, while 0 is
    // accepted. An unknown territory still answers with price 1 and the normal gold price. The
    // setter takes price 7 too, but the gold price is then 0.
    ExpectCases({
        {"Logic.IsValidTerritoryID(" + w + ")", "true"},
        {"Logic.IsValidTerritoryID(200)", "false"},
        {"Logic.IsValidTerritoryID(-1)", "false"},
        {"Logic.GetTerritoryAtPosition(2000, 2000)", w},
        {"Logic.GetTerritoryAtPosition(5000, 5000)", "0"},
        {"Logic.GetTerritoryAtPosition(-1, 2000)", "", true},
        {"Logic.GetTerritoryName(" + w + ")", "'West'"},
        {"Logic.GetTerritoryName(200)", "", true},
        {"Logic.GetTerritoryPlayerID(" + w + ")", "2"},
        {"Logic.SetTerritoryPlayerID(" + w + ", 9)", "", true},
        {"Logic.GetTerritoryPlayerID(" + w + ")", "2"},
        {"Logic.SetTerritoryPlayerID(" + w + ", 0)", ""},
        {"Logic.GetTerritoryPlayerID(" + w + ")", "0"},
        {"Logic.SetTerritoryPlayerID(300, 1)", "", true},
        {"Logic.GetTerritoryAcquiringBuildingID(200)", "0", true},
        {"Logic.GetTerritoryPrice(300)", "1"},
        {"Logic.GetTerritoryGoldPrice(300)", Number(rules.GetTerritoryPriceNormal())},
        {"Logic.SetTerritoryPrice(" + w + ", 3)", ""},
        {"Logic.GetTerritoryPrice(" + w + ")", "3"},
        {"Logic.GetTerritoryGoldPrice(" + w + ")", Number(rules.GetTerritoryPriceExpensive())},
        {"Logic.SetTerritoryPrice(" + w + ", 7)", ""},
        {"Logic.GetTerritoryGoldPrice(" + w + ")", "0"},
        {"Logic.SetTerritoryPrice(0, 2)", "", true},
        {"Logic.CalculateTerritoryBorderPins()", ""},
    });
}

TEST_F(TerritoryScriptTest, TerritorySearchPagesByStartIndex) {
    const uint32_t west = MakeTerritory(1, "West", 10, 10, 29, 29);
    // Two rows of ten: i = 13 stands at x = 1200 + 3 * 80 = 1440, y = 1200 + 300 = 1500. The last
    // column is at x = 1920, so all twenty are inside the territory.
    for (int i = 0; i < 20; ++i) Make("U_Woodcutter", 1200.0f + 80.0f * static_cast<float>(i % 10), 1200.0f + 300.0f * static_cast<float>(i / 10), 1);
    for (int i = 0; i < 3; ++i) Make("U_Woodcutter", 2500.0f, 1200.0f + 200.0f * static_cast<float>(i), 2);
    Make("U_Woodcutter", 6000, 6000, 1);  // outside the territory
    const std::string w = Id(west);
    const std::string type = Id(TypeOf("U_Woodcutter"));
    const auto count = [&](const std::string& call) {
        // The ids come back separated by commas, so n commas mean n + 1 ids; an empty result has
        // to be told apart, or it would count as one.
        const std::string results = Eval(call);
        return results.empty() ? 0 : static_cast<int>(std::count(results.begin(), results.end(), ',')) + 1;
    };
    // A page holds at most 16 ids: of the player's 20, start index 0 gives 16, 16 gives the last 4
    // and 20 gives none.
    EXPECT_EQ(count("Logic.GetEntitiesOfTypeInTerritory(" + w + ", 1, " + type + ", 0)"), 16);
    EXPECT_EQ(count("Logic.GetEntitiesOfTypeInTerritory(" + w + ", 1, " + type + ", 16)"), 4);
    EXPECT_EQ(count("Logic.GetEntitiesOfTypeInTerritory(" + w + ", 1, " + type + ", 20)"), 0);
    EXPECT_EQ(count("Logic.GetEntitiesOfTypeInTerritory(" + w + ", 2, " + type + ", 0)"), 3);
    // Any other player than 0 to 8 counts every player.
    EXPECT_EQ(count("Logic.GetEntitiesOfTypeInTerritory(" + w + ", 9, " + type + ", 16)"), 7);
    EXPECT_EQ(count("Logic.GetEntitiesOfCategoryInTerritory(" + w + ", 2, EntityCategories.Worker, 0)"), 3);
    // The first and the second page do not overlap.
    const std::string first = Eval("Logic.GetEntitiesOfTypeInTerritory(" + w + ", 1, " + type + ", 0)");
    const std::string second = Eval("Logic.GetEntitiesOfTypeInTerritory(" + w + ", 1, " + type + ", 16)");
    for (size_t at = 0; at < second.size();) {
        // No comma follows the last id, so find returns npos and min cuts it to the end; the next
        // start is then past the size and the loop ends.
        const size_t end = std::min(second.find(',', at), second.size());
        // The commas around both sides make whole ids match: without them 12 would be found in
        // 112.
        EXPECT_EQ(("," + first + ",").find("," + second.substr(at, end - at) + ","), std::string::npos);
        at = end + 1;
    }
    // A negative start index is refused, but one far past the end is just an empty page. At 2^31 -
    // 1, adding a page size in 32 bits would overflow.
    ExpectCases({
        {"Logic.GetEntitiesOfTypeInTerritory(" + w + ", 1, " + type + ", -1)", "", true},
        {"Logic.GetEntitiesOfTypeInTerritory(" + w + ", 1, " + type + ", 2^31 - 1)", ""},
        {"Logic.GetEntitiesOfTypeInTerritory(" + w + ", 1, " + type + ", 1e300)", ""},
        {"Logic.GetEntitiesOfTypeInTerritory(" + w + ", 1, 0, 0)", "", true},
        {"Logic.GetEntitiesOfTypeInTerritory(200, 1, " + type + ", 0)", "", true},
        {"Logic.GetEntitiesOfCategoryInTerritory(" + w + ", 1, 9999, 0)", "", true},
    });
}

TEST_F(TerritoryScriptTest, HerdsMigrateAndHungerThroughTheirSpawners) {
    const uint32_t meadow = Make("D_Rock", 2000, 2000, 0);
    const uint32_t den = Make("D_Rock", 5000, 5000, 0);
    const uint32_t deer = Make("A_Deer", 2100, 2000, 0);
    const uint32_t wolf = Make("A_Wolf", 5100, 5000, 0);
    // The link runs from the spawner to its animal; GetAnimalSpawner finds the rock from the deer,
    // and gives nothing for the rock itself, which nobody spawned.
    Entity(meadow)->AttachEntity(EGL::ATTACHMENT_SPAWNER_SPAWNED, deer, 0, 0);
    Entity(den)->AttachEntity(EGL::ATTACHMENT_SPAWNER_SPAWNED, wolf, 0, 0);
    // The raw pointers are kept only to read the fakes' fields later; the test does not delete
    // them after handing them to the entities.
    auto* herd = new CFakeHerbivoreTerritory;
    auto* pack = new CFakeCarnivoreTerritory;
    Entity(meadow)->AddBehavior(herd);
    Entity(den)->AddBehavior(pack);
    // Migration is switched on the spawner and read through the animal: set on the meadow, it
    // changes the deer's answer.
    ExpectCases({
        {"Logic.GetAnimalSpawner(" + Id(deer) + ")", Id(meadow)},
        {"Logic.GetAnimalSpawner(" + Id(meadow) + ")", ""},
        {"Logic.GetAnimalSpawner(0)", "", true},
        {"Logic.DoesAnimalMigrate(" + Id(deer) + ")", "true"},
        {"Logic.SetAnimalMigration(" + Id(meadow) + ", false)", ""},
        {"Logic.DoesAnimalMigrate(" + Id(deer) + ")", "false"},
        {"Logic.DoesAnimalMigrate(" + Id(wolf) + ")", "false"},
        {"Logic.DoesAnimalMigrate(" + Id(den) + ")", "false"},
        {"Logic.DoesAnimalMigrate(0)", "", true},
        {"Logic.MakeCarnivoresHungry(" + Id(den) + ")", ""},
    });
    // Without the second argument the hunger ends at 40, with true at 75.
    EXPECT_EQ(pack->Hunger, 40.0f);
    Run("Logic.MakeCarnivoresHungry(" + Id(den) + ", true)");
    EXPECT_EQ(pack->Hunger, 75.0f);
    ExpectCases({
        {"Logic.MakeCarnivoresContented(" + Id(den) + ")", ""},
        {"Logic.MakeCarnivoresContented(" + Id(meadow) + ")", "", true},
        {"Logic.MakeCarnivoresHungry(" + Id(wolf) + ")", "", true},
    });
    // Read after the two refused calls, so it also shows that they left the pack's hunger alone.
    EXPECT_EQ(pack->Hunger, 0.0f);
    EXPECT_FALSE(herd->Migrate);
}

TEST_F(TerritoryScriptTest, TechnologiesTellListenersOnceWhenResearched) {
    // Defined before any state changes, so that each call of the callback leaves a
    // "player:technology," entry in told.
    Run("told = '' function GameCallback_Feedback_OnTechnologyResearched(p, t) told = told .. p .. ':' .. t .. ',' end");
    const std::string baking = Eval("Technologies.T_Baking");
    // State 2 is not yet researched, 3 is. Setting 3 twice must leave a single entry in told, and
    // setting 2 none. A good that is not part of the cost, such as stone, answers 0.
    ExpectCases({
        {"Logic.TechnologySetState(1, Technologies.T_Baking, 2)", ""},
        {"Logic.TechnologyGetState(1, Technologies.T_Baking)", "2"},
        {"Logic.TechnologyIsResearched(1, Technologies.T_Baking)", "false"},
        {"Logic.TechnologySetState(1, Technologies.T_Baking, 3)", ""},
        {"Logic.TechnologySetState(1, Technologies.T_Baking, 3)", ""},
        {"Logic.TechnologyIsResearched(1, Technologies.T_Baking)", "true"},
        {"told", "'1:" + baking + ",'"},
        {"Logic.TechnologySetState(1, Technologies.T_Baking, 4)", "", true},
        {"Logic.TechnologySetState(1, 0, 3)", "", true},
        {"Logic.TechnologySetState(1, 9999, 3)", "", true},
        {"Logic.TechnologySetState(9, Technologies.T_Baking, 3)", "", true},
        {"Logic.TechnologyGetState(9, Technologies.T_Baking)", "0", true},
        {"Logic.TechnologyIsResearched(1, 9999)", "false", true},
        {"Logic.TechnologyGetResearchCostByGoodType(Technologies.T_Baking, Goods.G_Grain)", "10"},
        {"Logic.TechnologyGetResearchCostByGoodType(Technologies.T_Baking, Goods.G_Stone)", "0"},
        {"Logic.TechnologyGetResearchCostByGoodType(9999, Goods.G_Gold)", "0", true},
    });
}

}  // namespace
}  // namespace GGlue::SampleData
