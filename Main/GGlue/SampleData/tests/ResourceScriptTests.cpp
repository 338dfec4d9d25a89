// The "Logic" functions over resource doodads and respawning resources, on
// a running logic over the sample data; the respawn behaviors are fakes
// behind their interfaces.

#include <gtest/gtest.h>

#include <string>

#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Props/ModelSet.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Resources/ResourceDoodad.h"
#include "EGameLogic/Territory/TerritoryManager.h"
#include "TwLib/IDManager/IDManager.h"
#include "GGlue/SampleData/tests/ScriptFunctionsTestFakes.h"
#include "GGlue/SampleData/tests/ScriptFunctionsTestSupport.h"

namespace GGlue::SampleData {
namespace {

class ResourceScriptTest : public CScriptFunctionsTest {
protected:
    // Entity ids are spliced into the script text as decimal numbers.
    static std::string Id(uint32_t id) { return std::to_string(id); }
};

TEST_F(ResourceScriptTest, FunctionsAreRegisteredInTheirStates) {
    // The flag does not simply part getters from setters: RespawnResourceIncreaseAmount changes an
    // amount and is listed with true, while RespawnResourceEntity_Spawn is listed with false.
    ExpectStates({{"GetResourceDoodadGoodType", true},
                  {"GetResourceDoodadGoodAmount", true},
                  {"SetResourceDoodadGoodAmount", false},
                  {"ResourceDoodad_SetAmount", false},
                  {"EntityIsRespawnResource", true},
                  {"RespawnResourceGetCurrentAmount", true},
                  {"RespawnResourceIncreaseAmount", true},
                  {"RespawnResourceGetMaxCapacity", true},
                  {"RespawnResourceSetMaxCapacity", false},
                  {"RespawnResourceGetMinSpawn", true},
                  {"RespawnResourceSetMinSpawn", false},
                  {"RespawnResourceGetMaxSpawn", true},
                  {"RespawnResourceSetMaxSpawn", false},
                  {"RespawnResourceGetMaxSpawnCapacity", true},
                  {"RespawnResourceSetMaxSpawnCapacity", false},
                  {"RespawnResourceEntity_Spawn", false}});
}

TEST_F(ResourceScriptTest, DoodadsKeepCapacityAndAmountApart) {
    const uint32_t herbs = Make("R_Herbs", 2000, 2000, 0);
    // A living entity that is no doodad, for the calls that must be refused although the id is
    // valid.
    const uint32_t settler = Make("U_Woodcutter", 3000, 3000, 1);
    auto* doodad = EntityAs<EGL::CResourceDoodad>(herbs);
    ASSERT_NE(doodad, nullptr);
    // A good type of 0 is what the refused call answers, so the first case below would prove
    // little if the herbs had none.
    ASSERT_NE(doodad->GetResourceGoodType(), 0u);
    const std::string h = Id(herbs);
    // The rows share one doodad and build on each other, so their order matters: 50 is set and
    // read, then 20 is set and read. The rows ending in true are the refused calls: a negative
    // amount, a text for a number, id 0, or an entity that is no doodad.
    ExpectCases({
        {"Logic.GetResourceDoodadGoodType(" + h + ")", Number(doodad->GetResourceGoodType())},
        {"Logic.SetResourceDoodadGoodAmount(" + h + ", 50)", ""},
        {"Logic.GetResourceDoodadGoodAmount(" + h + ")", "50"},
        {"Logic.ResourceDoodad_SetAmount(" + h + ", 20)", ""},
        {"Logic.GetResourceDoodadGoodAmount(" + h + ")", "20"},
        {"Logic.ResourceDoodad_SetAmount(" + h + ", -5)", "", true},
        {"Logic.SetResourceDoodadGoodAmount(" + h + ", 'x')", "", true},
        {"Logic.GetResourceDoodadGoodAmount(" + Id(settler) + ")", "0", true},
        {"Logic.GetResourceDoodadGoodType(0)", "0", true},
        {"Logic.SetResourceDoodadGoodAmount(" + Id(settler) + ", 9)", "", true},
    });
    // The script reads back only the amount, so the capacity is checked on the object. The first
    // setter wrote 50 to both, the second lowered the amount alone to 20, and the refused calls
    // changed neither.
    EXPECT_EQ(doodad->Capacity, 50u);
    EXPECT_EQ(doodad->Amount, 20u);
}

// The sample deer spawn point through the script: its amount is the deer it
// spawned; the setters keep its rate valid.
TEST_F(ResourceScriptTest, RespawnSettersTakeValuesInRangeOnly) {
    const uint32_t point = Make("R_DeerSpawnPoint", 4800, 4800, 0);
    const uint32_t settler = Make("U_Woodcutter", 3000, 3000, 1);
    ASSERT_NE(point, 0u);
    // With a name set, the cases can address the point both by name and by number.
    Run("Logic.SetEntityName(" + Id(point) + ", 'spring')");
    const std::string r = Id(point);
    const std::string s = Id(settler);
    // The rows change one spawn point in turn, so moving one can break those after it. The spawn
    // capacity goes from 4 to 3, which is why a capacity of 2 is then refused and 8 taken. The
    // amount rises by 2 from 0, and one spawn makes it 3. In Lua 0/0 is not a number and compares
    // false with everything, so a plain test for negative values would let it through. The maximum
    // spawn may be 0 even while the minimum is 1.25: the two are not held against each other.
    ExpectCases({
        {"Logic.EntityIsRespawnResource('spring')", "true"},
        {"Logic.EntityIsRespawnResource(" + s + ")", "false"},
        {"Logic.EntityIsRespawnResource(0)", "", true},
        {"Logic.RespawnResourceGetCurrentAmount('spring')", "0"},
        {"Logic.RespawnResourceIncreaseAmount('spring', 2)", ""},
        {"Logic.RespawnResourceIncreaseAmount('spring', 0)", "", true},
        {"Logic.RespawnResourceIncreaseAmount('spring', -3)", "", true},
        {"Logic.RespawnResourceGetCurrentAmount(" + r + ")", "2"},
        {"Logic.RespawnResourceGetMinSpawn(" + s + ")", "-1", true},
        {"Logic.RespawnResourceGetMaxCapacity(0)", "-1", true},
        // Not above the capacity (4), and not 0: the rate divides by it.
        {"Logic.RespawnResourceSetMaxSpawnCapacity(" + r + ", 5)", "", true},
        {"Logic.RespawnResourceSetMaxSpawnCapacity(" + r + ", 0)", "", true},
        {"Logic.RespawnResourceSetMaxSpawnCapacity(" + r + ", 3)", ""},
        {"Logic.RespawnResourceGetMaxSpawnCapacity(" + r + ")", "3"},
        {"Logic.RespawnResourceSetMaxCapacity(" + r + ", -1)", "", true},
        // Not below the spawn capacity, and not 0.
        {"Logic.RespawnResourceSetMaxCapacity(" + r + ", 2)", "", true},
        {"Logic.RespawnResourceSetMaxCapacity(" + r + ", 0)", "", true},
        {"Logic.RespawnResourceSetMaxCapacity(" + r + ", 8)", ""},
        {"Logic.RespawnResourceGetMaxCapacity(" + r + ")", "8"},
        {"Logic.RespawnResourceSetMinSpawn(" + r + ", 1.25)", ""},
        {"Logic.RespawnResourceSetMinSpawn(" + r + ", -0.5)", "", true},
        {"Logic.RespawnResourceSetMinSpawn(" + r + ", 0/0)", "", true},
        {"Logic.RespawnResourceGetMinSpawn(" + r + ")", "1.25"},
        {"Logic.RespawnResourceSetMaxSpawn(" + r + ", 0)", ""},
        {"Logic.RespawnResourceGetMaxSpawn(" + r + ")", "0"},
        {"Logic.RespawnResourceEntity_Spawn(" + r + ")", ""},
        {"Logic.RespawnResourceGetCurrentAmount(" + r + ")", "3"},
        {"Logic.RespawnResourceEntity_Spawn('spring')", "", true},
        {"Logic.RespawnResourceEntity_Spawn(" + s + ")", "", true},
    });
}


// A discovered resource tells the map script at once and by its feedback;
// an iron mine that loses amount tells where it lies, down to its depleted
// model; herbs tell nothing.
TEST_F(ResourceScriptTest, DiscoveriesAndFallingMineAmountsReachTheScript) {
    // All three callbacks append to one string, so the checks cover the order of the calls as well
    // as their arguments. Each entry ends in a space, which the expected texts must repeat. The
    // functions have to exist before the first event is sent.
    Run("Told = '' "
        "function GameCallback_ResourceDiscovered(p, e, g) Told = Told .. 'found:' .. p .. ',' .. e .. ',' .. g .. ' ' end "
        "function GameCallback_Feedback_ResourceDiscovered(p, e, g) Told = Told .. 'fed:' .. p .. ',' .. e .. ' ' end "
        "function GameCallback_Feedback_MineAmountChanged(e, g, t, p, a) "
        "Told = Told .. 'mine:' .. e .. ',' .. g .. ',' .. t .. ',' .. p .. ',' .. a .. ' ' end");
    const uint32_t mine = Make("R_IronMine", 2000, 2000, 0);
    const uint32_t herbs = Make("R_Herbs", 3000, 2000, 0);
    auto* doodad = EntityAs<EGL::CResourceDoodad>(mine);
    ASSERT_NE(doodad, nullptr);
    ASSERT_NE(EntityAs<EGL::CResourceDoodad>(herbs), nullptr);
    const std::string m = Id(mine);
    const std::string iron = Number(doodad->GetResourceGoodType());

    // The 2 is the discovering player and comes back as the first argument of both callbacks; the
    // mine itself was made for player 0.
    EGL::CEventPlayerID discovered(EGL::CDiscoverableResource::kEventDiscovered, 2);
    doodad->HandleEvent(discovered);
    // Only the direct callback has run by now. The feedback one arrives with the next turn, so
    // checking before and after Turns(1) tells the two paths apart.
    EXPECT_EQ(Eval("Told"), "'found:2," + m + "," + iron + " '");
    Turns(1);
    EXPECT_EQ(Eval("Told"), "'found:2," + m + "," + iron + " fed:2," + m + " '");

    // The territory under the mine and its (no) player.
    const EGL::CTerritoryManager* territories = Logic().GetTerritories();
    ASSERT_NE(territories, nullptr);
    // The mine stands at 2000, 2000, which is square 20, 20 at 100 units a square.
    const uint32_t territory = territories->GetTerritoryIDAt(20, 20);
    // The middle of each expected mine entry: good, territory and the territory's player. The
    // mine's id goes before it and the amount after it.
    const std::string where = "," + iron + "," + std::to_string(territory) + "," +
                              std::to_string(territories->GetTerritoryPlayerID(territory)) + ",";
    // Drops the discovery entries, so the next comparison holds the mine entries alone.
    Run("Told = ''");
    // This has to be a fall to be told, so the mine must start with more than 140.
    doodad->SetAmount(140);
    doodad->SetAmount(145);  // rising tells nothing
    doodad->SetAmount(0);
    EntityAs<EGL::CResourceDoodad>(herbs)->SetAmount(1);
    Turns(1);
    // Both falls come out after the single turn, each with the amount it had then: 140 is still
    // told although the mine was at 0 by the time the turn ran.
    EXPECT_EQ(Eval("Told"), "'mine:" + m + where + "140 mine:" + m + where + "0 '");
    // Its depleted model keeps the empty mine.
    ASSERT_EQ(Entity(mine), doodad);
    // The pointer may still be used because the check above found the same object under the mine's
    // id; an emptied mine changes its model and stays the same entity.
    EXPECT_EQ(doodad->ModelID, Tw::GetIDManagerByKey(EGL::kModelsIDManagerKey)->GetIDByName("R_IronMine_Empty"));
}

}  // namespace
}  // namespace GGlue::SampleData
