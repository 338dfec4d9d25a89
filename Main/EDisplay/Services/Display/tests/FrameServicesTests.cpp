// The display frame's small services: effect options by name through the
// display's effect system, facial-animation durations and the Fresnel term.

#include <gtest/gtest.h>

#include "EDisplay/Services/Display/FrameServices.h"
#include "EDisplay/Services/Display/tests/DisplayTestSupport.h"
#include "TwRwExt/Effects/Effects.h"

namespace {

class FrameServicesTest : public EDTest::DisplayTest {};

TEST_F(FrameServicesTest, EffectOptionsAreSetClearedAndToggledOnlyWithADisplay) {
    TwRw::IEffects effects;
    TwRw::IEffectOptions& options = *effects.GetOptions();
    ED::SetEffectOption("Snow", 1);  // no display yet
    EXPECT_FALSE(options.IsOptionSet("Snow"));

    MakeDisplay();
    // The display's effect system is swapped for a local one so that the test can read the options
    // directly.
    TwRw::IEffects* own = Base().Effects;
    Base().Effects = &effects;
    const uint32_t changes = options.m_ChangeCounter;
    struct SStep {
        int32_t Value;
        bool Set;
    };
    // Positive values set the option, 0 clears it and negative ones toggle it. Steps 5, 0, -1 and
    // -3 change the state; the second set and the second clear do not, which makes the four
    // changes counted below.
    for (const SStep& step : {SStep{5, true}, SStep{1, true}, SStep{0, false}, SStep{0, false}, SStep{-1, true},
                              SStep{-3, false}}) {
        ED::SetEffectOption("Snow", step.Value);
        EXPECT_EQ(options.IsOptionSet("Snow"), step.Set) << step.Value;
    }
    EXPECT_EQ(options.m_ChangeCounter, changes + 4);  // only real changes count
    // A null name must be ignored; the call only has to return.
    ED::SetEffectOption(nullptr, 1);

    // The display gets its own effects back before it is destroyed, so it does not end with a
    // pointer to the local object.
    Base().Effects = own;
    Display.reset();
    ED::SetEffectOption("Snow", 1);
    EXPECT_FALSE(options.IsOptionSet("Snow"));
}

// A result of -1 means that nothing was found. The requested animation name is lower-cased before
// the comparison, so "HeLLo" finds the stored "hello", while type and group must match exactly.
TEST_F(FrameServicesTest, FacialAnimationDurationsByTypeGroupAndLowerCasedAnimation) {
    EXPECT_EQ(ED::GetFaceFxDuration(3, "Talk", "hello"), -1.0f);  // no display
    MakeDisplay();
    Base().FacialAnimations->push_back({3, "Talk", "hello", 2.5f});
    Base().FacialAnimations->push_back({4, "Talk", "hello", 1.0f});
    EXPECT_EQ(ED::GetFaceFxDuration(3, "Talk", "HeLLo"), 2.5f);
    EXPECT_EQ(ED::GetFaceFxDuration(4, "Talk", "hello"), 1.0f);
    EXPECT_EQ(ED::GetFaceFxDuration(3, "talk", "hello"), -1.0f);  // the group as given
    EXPECT_EQ(ED::GetFaceFxDuration(5, "Talk", "hello"), -1.0f);
    EXPECT_EQ(ED::GetFaceFxDuration(3, "Talk", nullptr), -1.0f);
}

TEST(FrameServices, TheFresnelTermFallsFrom150To37) {
    EXPECT_EQ(ED::FresnelTexel(0), 150);
    EXPECT_EQ(ED::FresnelTexel(255), 37);
    // Indices outside 0 to 255 are clamped to the nearest end.
    EXPECT_EQ(ED::FresnelTexel(-4), 150);
    EXPECT_EQ(ED::FresnelTexel(300), 37);
    for (int i = 1; i < 256; ++i) EXPECT_LE(ED::FresnelTexel(i), ED::FresnelTexel(i - 1)) << i;
    EXPECT_GT(ED::FresnelTexel(10), 37);  // still above the floor near the edge
    // 0.5 to the power of 15 is 1/32768.
    EXPECT_FLOAT_EQ(ED::FresnelPower(0.5f, 15.0f), 1.0f / 32768.0f);
}

}  // namespace
