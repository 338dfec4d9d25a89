/*
 * Checks the quality options at three levels: the records and limits of CRenderQualityOptions, the
 * memory estimates behind them, and the Lua functions that expose them. Hardware is described by
 * hand-filled SQualityHardware records, so expected values follow from arithmetic and not from the
 * machine running the tests. A counter connected to the change signal shows how often Update ran.
 * The script test uses the fixture's globals and Lua state, and reads results back as Lua globals.
 */
#include <gtest/gtest.h>

#include "EDisplay/Services/Quality/RenderQualityOptions.h"
#include "EDisplay/Services/Testing/DisplayScriptTest.h"
#include "TwRwExt/Effects/EffectOptions.h"

namespace {

constexpr int64_t kMB = 0x100000;

// Slot object for m_Changed. Connected after the options are constructed, it does not count the
// Update made by the constructor.
struct SCounter {
    int Calls = 0;
    void OnChanged() { ++Calls; }
};

// With 512 MB, width 4096 and the default anisotropy of 16, the hardware maxima reach the best
// values, so a lower effective value in a test comes from a record or from a field the test
// changed.
ED::SQualityHardware GoodCard() {
    ED::SQualityHardware hardware;
    hardware.UsableVideoMemory = 512 * kMB;
    hardware.LocalVideoMemory = 512 * kMB;
    hardware.MaxTextureWidth = 4096;
    return hardware;
}

TEST(RenderQualityOptions, ConstructionDefaultsAndUserSetters) {
    ED::CRenderQualityOptions options(GoodCard(), nullptr);
    EXPECT_EQ(options.GetScriptLimits(), ED::GetBestQuality());
    EXPECT_EQ(options.GetUser()[ED::QualityOcclusionEffect], 0);
    EXPECT_EQ(options.GetUser()[ED::QualityShadowMapSize], 2);
    // The effective 2 is the lower of the script limit 4 and the user default 2; the hardware
    // would allow 4.
    EXPECT_EQ(options.Get(ED::QualityShadowMapSize), 2);

    // -1 from 2 gives 0, again gives the best value 4.
    options.SetUserOption(ED::QualityShadowMapSize, -1);
    EXPECT_EQ(options.GetUser()[ED::QualityShadowMapSize], 0);
    options.SetUserOption(ED::QualityShadowMapSize, -1);
    EXPECT_EQ(options.GetUser()[ED::QualityShadowMapSize], 4);

    // Clutter lands in the script record, where 9 is cut to its best value 4.
    options.SetUserOption(ED::QualityClutter, 9);
    EXPECT_EQ(options.GetScriptLimits()[ED::QualityClutter], 4);

    // Each setter writes the record its row names.
    struct SRow {
        ED::EQualityOption Option;
        bool User;
    };
    for (const SRow& row : {SRow{ED::QualityOcclusionEffect, true}, SRow{ED::QualityShadowMapSize, true},
                            SRow{ED::QualityTerrainQuality, true}, SRow{ED::QualityTwoPassAlpha, false},
                            SRow{ED::QualityClutter, false}, SRow{ED::QualityReflections, false},
                            SRow{ED::QualityAnimationQuality, false}, SRow{ED::QualityAnisotropy, false},
                            SRow{ED::QualityShader, false}}) {
        // Copies, not references, and taken anew in each round because earlier rounds have already
        // changed the records. They show that the record not named by the row stays as it was.
        const ED::SRenderQuality user = options.GetUser();
        const ED::SRenderQuality script = options.GetScriptLimits();
        options.SetUserOption(row.Option, 1);
        EXPECT_EQ((row.User ? options.GetUser() : options.GetScriptLimits())[row.Option], 1) << row.Option;
        EXPECT_EQ((row.User ? options.GetScriptLimits() : options.GetUser()),
                  row.User ? script : user)
            << row.Option;
        // The value 1 takes effect for each row because the other record and the hardware maximum
        // are both at least 1 there.
        EXPECT_EQ(options.Get(row.Option), 1) << row.Option;
    }
    EXPECT_EQ(ED::IsUserRecordOption(ED::QualityObjectQuality), false);

    // ObjectQuality follows SetUserOptions only.
    ED::SRenderQuality user = ED::GetBestQuality();
    // The script limit for this option is still 1, so the 0 can only come from the user record.
    user[ED::QualityObjectQuality] = 0;
    options.SetUserOptions(user);
    EXPECT_EQ(options.Get(ED::QualityObjectQuality), 0);
}

TEST(RenderQualityOptions, HardwareLimits) {
    struct SCase {
        uint32_t Anisotropy;
        int32_t Expected;
    };
    // The root of 8 is about 2.8 and truncates to 2; 0 shows the lower bound of 1.
    for (const SCase& c : {SCase{8, 2}, SCase{16, 4}, SCase{1, 1}, SCase{0, 1}}) {
        ED::SQualityHardware hardware = GoodCard();
        hardware.MaxAnisotropy = c.Anisotropy;
        ED::CRenderQualityOptions options(hardware, nullptr);
        EXPECT_EQ(options.GetHardwareMax()[ED::QualityAnisotropy], c.Expected) << c.Anisotropy;
    }

    ED::SQualityHardware sixteen = GoodCard();
    sixteen.DisplayDepth = 16;
    ED::CRenderQualityOptions shallow(sixteen, nullptr);
    shallow.SetUserOption(ED::QualityOcclusionEffect, 2);
    // The user's choice survives in its record while the 16-bit display holds the effective value
    // at 0.
    EXPECT_EQ(shallow.GetUser()[ED::QualityOcclusionEffect], 2);
    EXPECT_EQ(shallow.Get(ED::QualityOcclusionEffect), 0);

    ED::SQualityHardware old = GoodCard();
    old.PixelShader20 = false;
    ED::CRenderQualityOptions oldCard(old, nullptr);
    // The limit is global, so it has to be read before newCard is constructed below, which sets it
    // back to 56.
    EXPECT_EQ(ED::GetSkinningLimit(), 24);
    for (ED::EQualityOption option :
         {ED::QualityReflections, ED::QualityAnimationQuality, ED::QualityClutter, ED::QualityShader}) {
        EXPECT_EQ(oldCard.Get(option), 0) << option;
    }
    EXPECT_EQ(oldCard.MaxReflections(3, 0, 0, true), 0);
    EXPECT_EQ(oldCard.GetHardwareMax()[ED::QualityReflections], 0);
    ED::CRenderQualityOptions newCard(GoodCard(), nullptr);
    EXPECT_EQ(ED::GetSkinningLimit(), 56);
    EXPECT_EQ(newCard.Get(ED::QualityClutter), 4);
}

TEST(RenderQualityOptions, VideoMemoryBudget) {
    ED::SQualityHardware hardware;
    hardware.UsableVideoMemory = 128 * kMB;
    hardware.LocalVideoMemory = 64 * kMB;
    hardware.ScreenHeight = 600;
    hardware.TextureQuality = 3;
    hardware.MaxTextureWidth = 2048;
    // The -1 selects the level in use, 3: 6 MB base for height 600 plus 51 MB.
    EXPECT_EQ(ED::EstimateTextureMemory(hardware, -1), 57 * kMB);
    ED::CRenderQualityOptions options(hardware, nullptr);
    // About 71 MB of 128 MB remain, cut to the 64 MB of local memory. Level 2 needs 194 MB and is
    // refused, level 1 needs 49 MB and fits.
    EXPECT_EQ(options.MaxTerrainQuality(3, true), 1);
    // Screenshot sizes: R(1) = 64 MB no longer fits a 64 MB budget.
    hardware.ScreenshotMode = true;
    // A second object is needed because the constructor copies the hardware record; options keeps
    // the normal sizes for the checks further down.
    ED::CRenderQualityOptions screenshot(hardware, nullptr);
    EXPECT_EQ(screenshot.MaxTerrainQuality(3, true), 0);

    // Shadow maps and reflections on the same card.
    EXPECT_EQ(options.MaxShadowMapSize(3, 0, true), 3);  // W 2048: starts at 3, 16 MB fits 64 MB
    EXPECT_EQ(options.MaxReflections(3, 2, 0, false), 0);  // 57 + 194 MB exceeds V
    // Terrain 0 takes 13 MB instead of 194 MB, which leaves about 56 MB, enough for the 4 MB of
    // level 2.
    EXPECT_EQ(options.MaxReflections(3, 0, 0, false), 2);

    // Memory above 2 GB does not wrap.
    ED::SQualityHardware big = hardware;
    big.ScreenshotMode = false;
    // 3 GB is 3,221,225,472 bytes, more than a signed 32-bit integer holds. A wrapped negative
    // value would make Budget return 0 and the terrain level below drop to 0.
    big.UsableVideoMemory = 3LL * 1024 * kMB;
    big.LocalVideoMemory = 3LL * 1024 * kMB;
    ED::CRenderQualityOptions large(big, nullptr);
    EXPECT_EQ(large.MaxTerrainQuality(0, false), 2);
    EXPECT_EQ(ED::EstimateTextureMemory(hardware, 0), 273 * kMB);
    hardware.ScreenHeight = 1000;
    // Height 1000 selects the 12 MB base, and level 7 falls into the default case of 51 MB.
    EXPECT_EQ(ED::EstimateTextureMemory(hardware, 7), 63 * kMB);
}

TEST(RenderQualityOptions, UpdateCombinesRecordsAndNotifiesOnce) {
    ED::SQualityHardware hardware = GoodCard();
    hardware.MaxAnisotropy = 4;  // H_max anisotropy 2
    TwRw::CEffectOptions effectOptions;
    ED::CRenderQualityOptions options(hardware, &effectOptions);
    // The constructor's own Update has already written the option, as effective reflections start
    // at 2.
    EXPECT_TRUE(effectOptions.IsOptionSet("RenderReflections"));
    SCounter counter;
    Tw::Connect(options.m_Changed, &counter, &SCounter::OnChanged);

    ED::SRenderQuality user = ED::GetBestQuality();
    user[ED::QualityAnisotropy] = 9;     // clamped to 4 in U, cut to 2 in E
    user[ED::QualityClutter] = -3;       // clamped to 0
    user[ED::QualityTwoPassAlpha] = 1;
    options.SetUserOptions(user);
    // Three options differ from the best record, yet the whole record is taken over with one
    // Update and so one signal.
    EXPECT_EQ(counter.Calls, 1);
    EXPECT_EQ(options.GetUser()[ED::QualityAnisotropy], 4);
    EXPECT_EQ(options.Get(ED::QualityAnisotropy), 2);
    EXPECT_EQ(options.GetUser()[ED::QualityClutter], 0);
    EXPECT_EQ(options.Get(ED::QualityClutter), 0);
    EXPECT_EQ(options.Get(ED::QualityTwoPassAlpha), 1);

    // This changes the script record; the user record still holds 2, and the lower value switches
    // the effect option off.
    options.SetUserOption(ED::QualityReflections, 0);
    EXPECT_EQ(counter.Calls, 2);
    EXPECT_FALSE(effectOptions.IsOptionSet("RenderReflections"));
    options.SetUserOption(ED::QualityReflections, 2);
    EXPECT_TRUE(effectOptions.IsOptionSet("RenderReflections"));
    EXPECT_EQ(counter.Calls, 3);
}

using QualityScript = EDTest::CDisplayScriptTest;

TEST_F(QualityScript, SettersAndMaximaThroughTheDisplayTable) {
    ED::SQualityHardware hardware = GoodCard();
    hardware.MaxAnisotropy = 8;
    hardware.BestTextureQuality = 1;
    TwRw::CEffectOptions effectOptions;
    ED::CRenderQualityOptions options(hardware, &effectOptions);
    SCounter counter;
    Tw::Connect(options.m_Changed, &counter, &SCounter::OnChanged);

    // Without globals the setter does nothing.
    ED::SetDisplayGlobals(nullptr);
    Run("Display.SetUserOptionClutter(1)");
    EXPECT_EQ(options.Get(ED::QualityClutter), 4);
    ED::SetDisplayGlobals(&m_Globals);
    m_Globals.QualityOptions = &options;
    Run("Display.SetUserOptionClutter(1)");
    EXPECT_EQ(options.Get(ED::QualityClutter), 1);
    EXPECT_EQ(counter.Calls, 1);

    // Switched off on purpose: a temporary object has effective reflections of 2 on this card, so
    // if it wrote the effect option, the option would be on again afterwards.
    options.SetUserOption(ED::QualityReflections, 0);
    EXPECT_FALSE(effectOptions.IsOptionSet("RenderReflections"));
    const int calls = counter.Calls;
    // Expected results follow from the card: anisotropy 8 gives 2, best texture level 1 gives 3 -
    // 1 = 2. For terrain, texture level 0 leaves about 237 MB of 512 MB, and the 194 MB of level 2
    // fit.
    Run("a = Display.GetUserOptionMaxAnisotropy() r = Display.GetUserOptionMaxReflections()"
        " t = Display.GetOptionTextureMax() c = Display.GetMaxClutterQualityForCurrentSettings(1)"
        " c0 = Display.GetMaxAnimationQualityForCurrentSettings(0)"
        " tq = Display.GetMaxTerrainQualityForSettings(1, 0)");
    // The temporary object left the effect option and the listeners alone.
    EXPECT_FALSE(effectOptions.IsOptionSet("RenderReflections"));
    EXPECT_EQ(counter.Calls, calls);
    lua_State* L = m_State->GetLua();
    for (const auto& [name, expected] : {std::pair{"a", 2}, std::pair{"r", 2}, std::pair{"t", 2}, std::pair{"c", 4},
                                         std::pair{"c0", 0}, std::pair{"tq", 2}}) {
        lua_getglobal(L, name);
        EXPECT_EQ(lua_tointeger(L, -1), expected) << name;
        // Takes the value off again so that the Lua stack does not grow with each name.
        lua_pop(L, 1);
    }
}

}  // namespace
