/*
 * Drives the render settings both through Lua calls on the Display table and directly in C++, then
 * compares the stored values. The script tests put a local settings object into the fixture's
 * globals, because the script functions find their target there on each call. The later tests need
 * no script: they connect a recorder to the settings' signals and check what is emitted and how
 * often. Together they fix the clamping rules, the growth of the per-set tables, the timing of a
 * transition and the values that a reset restores.
 */
#include <gtest/gtest.h>

#include <vector>

#include "EDisplay/Services/Settings/RenderSettings.h"
#include "EDisplay/Services/Testing/DisplayScriptTest.h"

namespace {

using RenderSettingsScript = EDTest::CDisplayScriptTest;

// Keeps a copy of each status, so a test can look back at earlier emissions after the settings
// have moved on. It must outlive the emissions it is connected to.
struct SRecorder {
    int ViewingPlayerCalls = 0;
    std::vector<ED::CGfxSetTransitionStatus> Statuses;
    void OnViewingPlayer() { ++ViewingPlayerCalls; }
    void OnTransition(const ED::CGfxSetTransitionStatus& status) { Statuses.push_back(status); }
};

TEST_F(RenderSettingsScript, EverySetterMapsToItsBitAcrossBothWords) {
    ED::CRenderSettingsEx settings;
    // The globals hold a plain pointer to this local, so it is valid only until the test body
    // ends.
    m_Globals.RenderSettings = &settings;
    // Pins the size of the setter table; adding or removing a setter means changing this number
    // too.
    ASSERT_EQ(std::size(ED::kRenderFlagSetters), 31u);
    for (const ED::SRenderFlagSetter& setter : ED::kRenderFlagSetters) {
        const std::string name = setter.FunctionName;
        Run("Display." + name + "(0)");
        const uint32_t bit = setter.Flag;
        EXPECT_TRUE(settings.IsFlagSet(bit)) << name;
        const uint32_t* words = settings.GetFlagWords();
        // Only this bit is set, in the right word.
        EXPECT_EQ(words[bit / 32], 1u << (bit % 32)) << name;
        // With exactly two words, 1 - bit / 32 picks the other one: bit 33 lies in word 1, so word
        // 0 must be zero.
        EXPECT_EQ(words[1 - bit / 32], 0u) << name;
        // Clearing the bit also prepares the next round, whose whole-word comparison would fail if
        // an earlier bit were still set.
        Run("Display." + name + "(1)");
        EXPECT_FALSE(settings.IsFlagSet(bit)) << name;
    }
    // Bits 32 and 33 have setters, 34 none.
    Run("Display.SetRenderUpdateParticles(0)");
    // The value 2 is bit 33: 33 % 32 = 1, and 1 << 1 = 2 in the second word.
    EXPECT_EQ(settings.GetFlagWords()[1], 2u);
    Run("Display.SetRenderUpdateParticles(1)");
    for (const ED::SRenderFlagSetter& setter : ED::kRenderFlagSetters) {
        // This flag can be changed from C++ but must stay out of reach of the script setters.
        EXPECT_NE(setter.Flag, ED::RenderFlagScreenshotView);
    }
}

TEST_F(RenderSettingsScript, SkyFlagSetTogglesAndClears) {
    ED::CRenderSettingsEx settings;
    m_Globals.RenderSettings = &settings;
    Run("Display.SetRenderSky(0)");
    EXPECT_TRUE(settings.IsFlagSet(ED::RenderFlagSky));
    // A negative value toggles, so two such calls in a row clear the bit and then set it again.
    Run("Display.SetRenderSky(-1)");
    EXPECT_FALSE(settings.IsFlagSet(ED::RenderFlagSky));
    Run("Display.SetRenderSky(-1)");
    EXPECT_TRUE(settings.IsFlagSet(ED::RenderFlagSky));
    // Any positive value clears the bit, not just 1. The bit is set beforehand, so the call has
    // something to change.
    Run("Display.SetRenderSky(5)");
    EXPECT_FALSE(settings.IsFlagSet(ED::RenderFlagSky));
}

TEST_F(RenderSettingsScript, FarClipFogAndSkyBox) {
    ED::CRenderSettingsEx settings;
    m_Globals.RenderSettings = &settings;
    // A maximum of 0 gives the default far limit of 1000000, not a range of no depth.
    Run("Display.SetFarClipPlaneMinAndMax(0, 0)");
    EXPECT_EQ(settings.m_FarClipMin, 0.0f);
    EXPECT_EQ(settings.m_FarClipMax, 1000000.0f);
    // A maximum below the minimum is raised to it, so both become 3000.
    Run("Display.SetFarClipPlaneMinAndMax(3000, 2000)");
    EXPECT_EQ(settings.m_FarClipMin, 3000.0f);
    EXPECT_EQ(settings.m_FarClipMax, 3000.0f);
    // A negative minimum is raised to 0 while the valid maximum is kept.
    Run("Display.SetFarClipPlaneMinAndMax(-5, 9000)");
    EXPECT_EQ(settings.m_FarClipMin, 0.0f);
    EXPECT_EQ(settings.m_FarClipMax, 9000.0f);

    // An end that is not beyond the start is moved to start + 1, here 8001, which keeps the fog
    // range from being empty or reversed.
    Run("Display.SetFogStartAndEnd(8000, 4000)");
    EXPECT_EQ(settings.m_FogStart, 8000.0f);
    EXPECT_EQ(settings.m_FogEnd, 8001.0f);
    Run("Display.SetFogStartAndEnd(-10, 300)");
    EXPECT_EQ(settings.m_FogStart, 0.0f);
    EXPECT_EQ(settings.m_FogEnd, 300.0f);

    Run("Display.SetFogColor(300, -5, 128)");
    // Each component is clamped to 0..255 before packing: 300 becomes FF, -5 becomes 00 and 128 is
    // 80. The top byte is a full alpha.
    EXPECT_EQ(settings.m_FogColor, 0xFFFF0080u);
    Run("Display.SetSkyBoxZOffset(123.5)");
    EXPECT_EQ(settings.m_SkyBoxZOffset, 123.5f);
}

TEST_F(RenderSettingsScript, FogAndSnowTablesGrowCloneAndIgnoreBadIndices) {
    ED::CRenderSettingsEx settings;
    m_Globals.RenderSettings = &settings;
    // Writing set 3 grows the table to four records. The skipped sets 1 and 2 must hold the
    // defaults, not zeros.
    Run("Display.GfxSetSetFogParams(3, 1.5, 2.5, 0, 255, 51, 0, 100, 200)");
    ASSERT_EQ(settings.GetFogTable().size(), 4u);
    for (size_t i : {1u, 2u}) {
        const ED::SFogParams& d = settings.GetFogTable()[i];
        EXPECT_EQ(d.Enabled, 1u);
        EXPECT_EQ(d.Alpha, 1.0f);
        EXPECT_EQ(d.FogStart, 5000.0f);
        EXPECT_EQ(d.FogEnd, 15000.0f);
    }
    const ED::SFogParams& set = settings.GetFogTable()[3];
    EXPECT_EQ(set.First, 1.5f);
    EXPECT_EQ(set.Second, 2.5f);
    EXPECT_EQ(set.Enabled, 0u);
    EXPECT_FLOAT_EQ(set.Red, 1.0f);
    // 51 / 255 is 0.2 only up to float rounding, hence the tolerant comparison.
    EXPECT_FLOAT_EQ(set.Green, 0.2f);
    EXPECT_EQ(set.Blue, 0.0f);
    EXPECT_EQ(set.FogStart, 100.0f);
    EXPECT_EQ(set.FogEnd, 200.0f);

    // From beyond the table: set 0's record.
    Run("Display.GfxSetCloneFogParams(2, 40)");
    EXPECT_EQ(settings.GetFogTable()[2].FogStart, settings.GetFogTable()[0].FogStart);
    Run("Display.GfxSetCloneFogParams(1, 3)");
    EXPECT_EQ(settings.GetFogTable()[1].FogEnd, 200.0f);

    // Negative and huge indices change nothing.
    Run("Display.GfxSetSetFogParams(-1, 1, 1, 1, 1, 1, 1, 1, 1)");
    Run("Display.GfxSetSetFogParams(2000000000, 1, 1, 1, 1, 1, 1, 1, 1)");
    Run("Display.GfxSetCloneFogParams(-1, 0)");
    Run("Display.GfxSetCloneFogParams(1, -1)");
    Run("Display.GfxSetCloneFogParams(2000000000, 0)");
    EXPECT_EQ(settings.GetFogTable().size(), 4u);
    EXPECT_EQ(settings.GetFogTable()[1].FogEnd, 200.0f);

    Run("Display.GfxSetSetSnowStatus(2, 0.25, 0.5, 0.75)");
    ASSERT_EQ(settings.GetSnowTable().size(), 3u);
    EXPECT_EQ(settings.GetSnowTable()[1].Values[0], 0.0f);
    EXPECT_EQ(settings.GetSnowTable()[2].Values[2], 0.75f);
    // Cloning to a set beyond the table grows it too: destination 4 gives five records.
    Run("Display.GfxSetCloneSnowStatus(4, 2)");
    ASSERT_EQ(settings.GetSnowTable().size(), 5u);
    EXPECT_EQ(settings.GetSnowTable()[4].Values[1], 0.5f);
    // A source beyond the table does not grow it; the size is still five further down.
    Run("Display.GfxSetCloneSnowStatus(0, 99)");
    EXPECT_EQ(settings.GetSnowTable()[0].Values[1], 0.0f);
    Run("Display.GfxSetSetSnowStatus(-3, 1, 1, 1)");
    // 65 is the first index above the cap and 64 the last one accepted, which gives 65 records
    // counting set 0.
    Run("Display.GfxSetSetSnowStatus(65, 1, 1, 1)");
    EXPECT_EQ(settings.GetSnowTable().size(), 5u);
    Run("Display.GfxSetSetSnowStatus(64, 1, 1, 1)");
    EXPECT_EQ(settings.GetSnowTable().size(), 65u);
}

TEST_F(RenderSettingsScript, WithoutGlobalsEveryFunctionDoesNothingAndReturnsNothing) {
    // The functions fetch the globals on each call, so removing them here takes effect at once,
    // without registering anything again.
    ED::SetDisplayGlobals(nullptr);
    for (const ED::SRenderFlagSetter& setter : ED::kRenderFlagSetters) {
        EXPECT_EQ(CountResults(std::string("Display.") + setter.FunctionName + "(0)"), 0);
    }
    for (const char* call : {"Display.SetFarClipPlaneMinAndMax(1, 2)", "Display.SetFogColor(1, 2, 3)",
                             "Display.SetFogStartAndEnd(1, 2)", "Display.SetSkyBoxZOffset(3)",
                             "Display.GfxSetSetFogParams(1, 1, 1, 1, 1, 1, 1, 1, 1)", "Display.GfxSetCloneFogParams(1, 0)",
                             "Display.GfxSetSetSnowStatus(1, 1, 1, 1)", "Display.GfxSetCloneSnowStatus(1, 0)"}) {
        EXPECT_EQ(CountResults(call), 0) << call;
    }
    // Globals without settings: the same.
    ED::SetDisplayGlobals(&m_Globals);
    // The fixture's globals are back, but this test never gave them a settings object.
    EXPECT_EQ(CountResults("Display.SetRenderSky(0)"), 0);
}

TEST(RenderSettings, TransitionRequestRules) {
    ED::CRenderSettingsEx settings;
    SRecorder recorder;
    Tw::Connect(settings.m_TransitionSignal, &recorder, &SRecorder::OnTransition);

    // With equal source and target there is nothing to blend, so the start and duration given here
    // are dropped and reported as 0.
    settings.SetGfxSetTransition(2, 2, 50, 30);
    settings.UpdateTransition(7.0f, 0.1f);
    ASSERT_EQ(recorder.Statuses.size(), 1u);
    EXPECT_EQ(recorder.Statuses[0].TargetSet, 2);
    EXPECT_EQ(recorder.Statuses[0].SourceSet, 2);
    EXPECT_EQ(recorder.Statuses[0].StartTurn, 0);
    EXPECT_EQ(recorder.Statuses[0].DurationTurns, 0);
    EXPECT_EQ(recorder.Statuses[0].Progress, 0.0f);

    // A duration of 0 is an immediate switch: the source is replaced by the target, so set 1 is
    // never reported.
    settings.SetGfxSetTransition(3, 1, 50, 0);
    settings.UpdateTransition(1.0f, 0.1f);
    EXPECT_EQ(recorder.Statuses[1].TargetSet, 3);
    EXPECT_EQ(recorder.Statuses[1].SourceSet, 3);

    // A negative duration is stored as 0 and follows the same rule as an immediate switch.
    settings.SetGfxSetTransition(3, 1, 50, -7);
    EXPECT_EQ(settings.GetTransitionRequest().DurationTurns, 0);
    EXPECT_EQ(settings.GetTransitionRequest().SourceSet, 3);

    // Start turn 100 (10 s), 50 turns (5 s).
    settings.SetGfxSetTransition(4, 1, 100, 50);
    // A turn lasts 0.1 s, so turn 100 is 10 s. Before that the old set 1 is reported as both
    // source and target.
    settings.UpdateTransition(9.0f, 0.1f);
    EXPECT_EQ(recorder.Statuses.back().TargetSet, 1);
    EXPECT_EQ(recorder.Statuses.back().SourceSet, 1);
    settings.UpdateTransition(10.0f, 0.1f);  // start not below the time: not begun
    EXPECT_EQ(recorder.Statuses.back().TargetSet, 1);
    // Halfway: (12.5 - 10) / 5 = 0.5, and only now do source and target differ.
    settings.UpdateTransition(12.5f, 0.1f);
    EXPECT_EQ(recorder.Statuses.back().TargetSet, 4);
    EXPECT_EQ(recorder.Statuses.back().SourceSet, 1);
    EXPECT_NEAR(recorder.Statuses.back().Progress, 0.5f, 1e-5f);
    // At the end the progress returns to 0 with set 4 on both sides; a listener never sees a
    // finished blend as progress 1 here.
    settings.UpdateTransition(15.0f, 0.1f);
    EXPECT_EQ(recorder.Statuses.back().TargetSet, 4);
    EXPECT_EQ(recorder.Statuses.back().SourceSet, 4);
    EXPECT_EQ(recorder.Statuses.back().Progress, 0.0f);
    // Six updates gave six emissions, so making a request emits nothing by itself.
    EXPECT_EQ(recorder.Statuses.size(), 6u);
}

TEST(RenderSettings, NotificationResetsEveryValueAndEmitsViewingPlayer) {
    ED::CRenderSettingsEx settings;
    SRecorder recorder;
    // Connected after construction, so the reset that the constructor runs is not counted.
    Tw::Connect(settings.m_ViewingPlayerSignal, &recorder, &SRecorder::OnViewingPlayer);
    Tw::CSignal0 notification;
    settings.ListenTo(notification);

    settings.SetFlag(ED::RenderFlagSky, true);
    settings.SetFlag(ED::RenderFlagScreenshotView, true);
    // Written directly to the field, because SetViewingPlayer would emit the signal and spoil the
    // count of one below.
    settings.m_ViewingPlayer = 4;
    settings.SetFarClipPlaneMinAndMax(10, 20);
    settings.SetFogColor(1, 2, 3);
    settings.SetFogStartAndEnd(1, 2);
    settings.m_SkyBoxZOffset = 7;
    settings.SetGfxSetTransition(2, 1, 5, 5);
    // Grows the fog table to six records and the snow table to four, so the reset has to shrink
    // them back to the single record of set 0.
    settings.SetFogParams(5, ED::SFogParams{});
    settings.SetSnowStatus(3, 1, 1, 1);

    Tw::InvokeSlots0(notification);
    EXPECT_EQ(recorder.ViewingPlayerCalls, 1);
    EXPECT_EQ(settings.GetFlagWords()[0], 0u);
    EXPECT_EQ(settings.GetFlagWords()[1], 0u);
    EXPECT_EQ(settings.m_ViewingPlayer, 1u);
    EXPECT_EQ(settings.m_FarClipMin, 0.0f);
    EXPECT_EQ(settings.m_FarClipMax, 1000000.0f);
    EXPECT_EQ(settings.m_FogColor, 0u);
    EXPECT_EQ(settings.m_FogStart, 5000.0f);
    EXPECT_EQ(settings.m_FogEnd, 15000.0f);
    EXPECT_EQ(settings.m_SkyBoxZOffset, 2000.0f);
    EXPECT_EQ(settings.GetTransitionRequest().TargetSet, 0);
    EXPECT_EQ(settings.GetTransitionRequest().DurationTurns, 0);
    EXPECT_EQ(settings.GetFogTable().size(), 1u);
    EXPECT_EQ(settings.GetSnowTable().size(), 1u);
    EXPECT_EQ(settings.GetFogTable()[0].FogEnd, 15000.0f);
}

}  // namespace
