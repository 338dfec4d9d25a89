// The "Logic" functions over effects and the map-wide precipitation, on a
// running logic over the sample data and its effect types.

#include <gtest/gtest.h>

#include <string>

#include "EGameLogic/Effects/Effect.h"
#include "EGameLogic/Effects/EffectManager.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/ScriptFunctions/ScriptSwitches.h"
#include "GGlue/SampleData/tests/ScriptFunctionsTestSupport.h"
#include "TwLib/IDManager/IDManager.h"

namespace GGlue::SampleData {
namespace {

class EffectScriptTest : public CScriptFunctionsTest {
protected:
    static uint32_t EffectType(const char* name) {
        return Tw::GetIDManagerByKey(EGL::kEffectTypesIDManagerKey)->GetIDByName(name);
    }
    static EGL::CEffect* Effect(uint32_t id) { return EGL::GetEffectManager()->LookupEntityByID(id); }
    // The live effects of the type.
    static int CountEffects(uint32_t type) {
        const EGL::CEffectManager& effects = *EGL::GetEffectManager();
        int count = 0;
        for (int32_t slot = 1; slot <= effects.GetHighestUsedSlot(); ++slot) {
            const EGL::CEffect* effect = effects.GetSlot(slot).Item;
            if (effect != nullptr && !effect->IsRemovedFromLogic() && effect->EffectType == type) ++count;
        }
        return count;
    }
    static uint32_t Precipitation() { return EGL::GetPrecipitationEffectID(); }
};

TEST_F(EffectScriptTest, FunctionsAreRegisteredInTheirStates) {
    ExpectStates({{"CreateEffect", false},
                  {"CreateEffectWithOrientation", false},
                  {"DestroyEffect", false},
                  {"IsEffectRegistered", true},
                  {"StartRain", false},
                  {"StartSnow", false},
                  {"StopPrecipitation", false},
                  {"Lightning", false}});
}

TEST_F(EffectScriptTest, EffectsAreMadeAndDestroyedAtOnce) {
    const std::string fire = std::to_string(EffectType("FXLightning"));
    ASSERT_NE(fire, "0");
    const std::string made = Eval("Logic.CreateEffect(" + fire + ", 1000, 2000, 3)");
    const std::string turned = Eval("Logic.CreateEffectWithOrientation(" + fire + ", 10, 20, 1.5707964, 2)");
    ASSERT_NE(made, "0");
    ASSERT_NE(turned, "0");
    const EGL::CEffect* effect = Effect(static_cast<uint32_t>(std::stoul(made)));
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->Position.X, 1000.0f);
    EXPECT_EQ(effect->Position.Y, 2000.0f);
    EXPECT_EQ(effect->PlayerID, 3u);
    EXPECT_EQ(Effect(static_cast<uint32_t>(std::stoul(turned)))->Orientation, 1.5707964f);
    ExpectCases({
        {"Logic.IsEffectRegistered(" + made + ")", "true"},
        {"Logic.DestroyEffect(" + made + ")", ""},
        {"Logic.IsEffectRegistered(" + made + ")", "false"},
        {"Logic.DestroyEffect(" + made + ")", "", true},
        {"Logic.IsEffectRegistered(-3)", "false"},
        {"Logic.CreateEffect(0, 1000, 2000, 1)", "0", true},
        {"Logic.CreateEffect(65535, 1000, 2000, 1)", "0", true},
        {"Logic.CreateEffect(" + fire + ", 0/0, 2000, 1)", "0", true},
        {"Logic.CreateEffect(" + fire + ", 1000, 2000, 9)", "0", true},
        {"Logic.CreateEffectWithOrientation(" + fire + ", 1000, 2000, 1/0, 1)", "0", true},
    });
    EXPECT_EQ(Effect(static_cast<uint32_t>(std::stoul(made))), nullptr);
}

TEST_F(EffectScriptTest, OnePrecipitationRunsAndRestartsWhileFading) {
    const uint32_t rain = EffectType("FXRain");
    const uint32_t snow = EffectType("FXSnow");
    ASSERT_NE(rain, 0u);
    Run("Logic.StartRain() Logic.StartRain()");
    const uint32_t first = Precipitation();
    EXPECT_NE(first, 0u);
    EXPECT_EQ(CountEffects(rain), 1);
    Run("Logic.StartSnow()");
    const uint32_t second = Precipitation();
    EXPECT_NE(second, first);
    EXPECT_EQ(CountEffects(rain), 0);
    EXPECT_EQ(CountEffects(snow), 1);

    Turns(30);
    Run("Logic.StopPrecipitation()");
    EXPECT_EQ(EGL::GetPrecipitationStopValue(), 30);
    Run("Logic.StopPrecipitation()");
    EXPECT_EQ(EGL::GetPrecipitationStopValue(), 30);
    Turns(5);
    // Still fading: the same effect starts again from the current turn.
    Run("Logic.StartSnow()");
    EXPECT_EQ(Precipitation(), second);
    EXPECT_LT(EGL::GetPrecipitationStopValue(), 0);
    EXPECT_EQ(Effect(second)->StartTurn, 35);
    EXPECT_EQ(CountEffects(snow), 1);

    // A new logic has no precipitation of its own.
    Reload();
    EXPECT_EQ(Precipitation(), 0u);
    Run("Logic.StopPrecipitation()");
    EXPECT_EQ(Precipitation(), 0u);
}

TEST_F(EffectScriptTest, LightningStrikesInsideTheWorldOnly) {
    const uint32_t lightning = EffectType("FXLightning");
    ExpectCases({
        {"Logic.Lightning(3000, 3000)", ""},
        {"Logic.Lightning(-1, 3000)", "", true},
        {"Logic.Lightning(3000, 0/0)", "", true},
    });
    EXPECT_EQ(CountEffects(lightning), 1);
}

}  // namespace
}  // namespace GGlue::SampleData
