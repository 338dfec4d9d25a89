/*
 * Runs Lua calls against the display's rain and snow tables and checks what they leave in the
 * effects object. One script state outlives the display, so the same bindings run before a display
 * exists, while it exists and after it is gone.
 */
#include <gtest/gtest.h>

#include "EDisplay/Services/Display/tests/DisplayTestSupport.h"
#include "EDisplay/Services/Effects/GlobalEffects.h"
#include "EDisplay/Services/Script/DisplayScriptBindings.h"
#include "Script/Lua/LuaState.h"

namespace {

class GlobalEffectsScriptTest : public EDTest::DisplayTest {};

TEST_F(GlobalEffectsScriptTest, TheDisplayOwnsRainAndSnowAndScriptsWriteTheirTables) {
    EScr::CLuaState* state = EScr::CreateLuaState(nullptr, 0);
    // Bound once, ahead of any display: the later calls reach the display through this same
    // registration, so the functions must look it up when they are called.
    EScr::RegisterScriptBindings(ED::GetDisplayScriptBindingList(), state, ED::kDisplayScriptTable);
    // Without a display the functions do nothing.
    EXPECT_TRUE(state->RunString("Display.GfxSetSetRainEffectStatus(1, 0.5, 0.25, 1)"));
    MakeDisplay();
    ED::CGlobalEffects* effects = Display->GetGlobalEffects();
    ASSERT_NE(effects, nullptr);
    ASSERT_TRUE(state->RunString("Display.GfxSetSetRainEffectStatus(2, 0.5, 0.25, 1)"));
    // Target first, source second: set 4 takes the 0.5 and 0.25 of set 2, and the table grows to
    // five entries.
    ASSERT_TRUE(state->RunString("Display.GfxSetCloneRainEffectStatus(4, 2)"));
    ASSERT_TRUE(state->RunString("Display.GfxSetSetSnowEffectStatus(1, 0.75, 0, 1)"));
    ASSERT_TRUE(state->RunString("Display.GfxSetCloneSnowEffectStatus(3, 99)"));
    ASSERT_TRUE(state->RunString("Display.GfxSetSetSnowEffectStatus(-1, 1, 1, 1)"));
    // Neither -1 nor 2000000000 may add an entry; the size of 4 checked below comes from set 3
    // alone.
    ASSERT_TRUE(state->RunString("Display.GfxSetSetSnowEffectStatus(2000000000, 1, 1, 1)"));
    EXPECT_EQ(effects->Rain().Status().GetSize(), 5u);
    EXPECT_EQ(effects->Rain().Status().Get(4).StartFraction, 0.5f);
    EXPECT_EQ(effects->Rain().Status().Get(4).EndFraction, 0.25f);
    EXPECT_EQ(effects->Snow().Status().GetSize(), 4u);
    EXPECT_EQ(effects->Snow().Status().Get(1).StartFraction, 0.75f);
    EXPECT_EQ(effects->Snow().Status().Get(3).On, 0.0f);  // set 0 copied
    // The display's notification starts both again.
    Display->EmitNotification(false);
    EXPECT_EQ(Display->GetGlobalEffects()->Rain().Status().GetSize(), 1u);
    Display.reset();
    EXPECT_TRUE(state->RunString("Display.GfxSetCloneRainEffectStatus(4, 2)"));
    EScr::CloseLuaState(state);
}

}  // namespace
