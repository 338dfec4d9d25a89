// The "Logic" functions over resource doodads and respawning resources, on
// a running logic over the sample data; the respawn behaviors are fakes
// behind their interfaces.

#include <gtest/gtest.h>

#include <string>

#include "EGameLogic/Resources/ResourceDoodad.h"
#include "GGlue/SampleData/tests/ScriptFunctionsTestFakes.h"
#include "GGlue/SampleData/tests/ScriptFunctionsTestSupport.h"

namespace GGlue::SampleData {
namespace {

class ResourceScriptTest : public CScriptFunctionsTest {
protected:
    static std::string Id(uint32_t id) { return std::to_string(id); }
};

TEST_F(ResourceScriptTest, FunctionsAreRegisteredInTheirStates) {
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
    const uint32_t settler = Make("U_Woodcutter", 3000, 3000, 1);
    auto* doodad = EntityAs<EGL::CResourceDoodad>(herbs);
    ASSERT_NE(doodad, nullptr);
    ASSERT_NE(doodad->GetResourceGoodType(), 0u);
    const std::string h = Id(herbs);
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
    EXPECT_EQ(doodad->Capacity, 50u);
    EXPECT_EQ(doodad->Amount, 20u);
}

TEST_F(ResourceScriptTest, RespawnSettersTakeValuesInRangeOnly) {
    const uint32_t rock = Make("D_Rock", 2000, 2000, 0);
    const uint32_t settler = Make("U_Woodcutter", 3000, 3000, 1);
    auto* respawn = new CFakeRespawnResource;
    Entity(rock)->AddBehavior(respawn);
    Run("Logic.SetEntityName(" + Id(rock) + ", 'spring')");
    const std::string r = Id(rock);
    const std::string s = Id(settler);
    ExpectCases({
        {"Logic.EntityIsRespawnResource('spring')", "true"},
        {"Logic.EntityIsRespawnResource(" + s + ")", "false"},
        {"Logic.EntityIsRespawnResource(0)", "", true},
        {"Logic.RespawnResourceGetCurrentAmount('spring')", "5"},
        {"Logic.RespawnResourceIncreaseAmount('spring', 7)", ""},
        {"Logic.RespawnResourceIncreaseAmount('spring', 0)", "", true},
        {"Logic.RespawnResourceIncreaseAmount('spring', -3)", "", true},
        {"Logic.RespawnResourceGetCurrentAmount(" + r + ")", "12"},
        {"Logic.RespawnResourceGetMinSpawn(" + s + ")", "-1", true},
        {"Logic.RespawnResourceGetMaxCapacity(0)", "-1", true},
        {"Logic.RespawnResourceSetMaxSpawnCapacity(" + r + ", 101)", "", true},
        {"Logic.RespawnResourceSetMaxSpawnCapacity(" + r + ", 100)", ""},
        {"Logic.RespawnResourceGetMaxSpawnCapacity(" + r + ")", "100"},
        {"Logic.RespawnResourceSetMaxCapacity(" + r + ", -1)", "", true},
        {"Logic.RespawnResourceSetMaxCapacity(" + r + ", 80)", ""},
        {"Logic.RespawnResourceGetMaxCapacity(" + r + ")", "80"},
        {"Logic.RespawnResourceSetMinSpawn(" + r + ", 1.25)", ""},
        {"Logic.RespawnResourceSetMinSpawn(" + r + ", -0.5)", "", true},
        {"Logic.RespawnResourceSetMinSpawn(" + r + ", 0/0)", "", true},
        {"Logic.RespawnResourceGetMinSpawn(" + r + ")", "1.25"},
        {"Logic.RespawnResourceSetMaxSpawn(" + r + ", 0)", ""},
        {"Logic.RespawnResourceGetMaxSpawn(" + r + ")", "0"},
        {"Logic.RespawnResourceEntity_Spawn(" + r + ")", ""},
        {"Logic.RespawnResourceEntity_Spawn('spring')", "", true},
        {"Logic.RespawnResourceEntity_Spawn(" + s + ")", "", true},
    });
    EXPECT_EQ(respawn->Spawned, 1);
    EXPECT_EQ(respawn->Amount, 12);
}

}  // namespace
}  // namespace GGlue::SampleData
