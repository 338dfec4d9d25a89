// The shared parameters: what each setter sends, and only on change.

#include <cmath>
#include <string>

#include "Platform/Gfx/Math/Matrix.h"
#include "Platform/Kit/D3D9/Driver.h"
#include "TwRwExt/Effects/tests/EffectTestSupport.h"

namespace {

using namespace TwRwTest;
namespace Gfx = Platform::Gfx;
namespace Fx = Platform::Gfx::Fx;
using TwRw::SFloat4;

// Starts each test with the shared effect loaded and an empty trace, so the counts cover the
// test's own calls and not what the creation sent.
class SharedParameters : public CEffectsTest {
protected:
    void SetUp() override {
        CEffectsTest::SetUp();
        // An ASSERT that fails in the base SetUp returns from that function only, so the failure
        // has to be asked for here before going on.
        if (HasFatalFailure()) return;
        Create();
        ASSERT_NE(m_Effects->SharedEffect(), nullptr);
        DeviceTrace().Clear();
    }

    // Counts the recorded Effect.Set calls that name the parameter, on whichever effect, since the
    // trace was last cleared.
    size_t Sets(const std::string& parameter) {
        return Platform::Count(DeviceTrace(), "Effect.Set*(*," + parameter + ",*)");
    }
    // Reads the value back from the effect. It can differ from the manager's own field, which for
    // the ambient colours holds the quantised form.
    Gfx::Vec4 Vector(const char* name) {
        Fx::IEffect* shared = m_Effects->SharedEffect();
        Gfx::Vec4 v{};
        shared->GetVector(shared->GetParameterByName(nullptr, name), &v);
        return v;
    }
    static void ExpectVector(const SFloat4& v, float x, float y, float z, float w) {
        EXPECT_FLOAT_EQ(v.x, x);
        EXPECT_FLOAT_EQ(v.y, y);
        EXPECT_FLOAT_EQ(v.z, z);
        EXPECT_FLOAT_EQ(v.w, w);
    }
};

// A component is stored as a rounded byte: 0.3 * 255 is 76.5, which becomes 77 and is held as
// 77/255, about 0.302. The effect gets the plain 0.3. The next call compares 0.3 with the held
// 0.302, finds a difference and sends again.
TEST_F(SharedParameters, TheSkyColourIsStoredQuantisedSoTheSameColourIsSentAgain) {
    const SFloat4 grey{0.3f, 0.3f, 0.3f, 1.0f};
    m_Effects->SetAmbientColors(grey, grey);
    EXPECT_EQ(Sets("g_SkyColor"), 1u);
    EXPECT_FLOAT_EQ(m_Effects->m_SkyColor.x, 77.0f / 255.0f);
    EXPECT_FLOAT_EQ(Vector("g_SkyColor").x, 0.3f);
    m_Effects->SetAmbientColors(grey, grey);
    EXPECT_EQ(Sets("g_SkyColor"), 2u);
    // The quantised value itself is not sent again.
    const SFloat4 stored = m_Effects->m_SkyColor;
    // Passing back the held values makes the comparison equal, so the count stays at 2.
    m_Effects->SetAmbientColors(stored, m_Effects->m_GroundColor);
    EXPECT_EQ(Sets("g_SkyColor"), 2u);
    // Out-of-range components wrap as bytes; NaN gives 0.
    EXPECT_FLOAT_EQ(TwRw::QuantiseColorComponent(2.0f), 254.0f / 255.0f);
    // 2.0 gives 510, and 510 - 256 is 254. For NaN the result is fixed at 0, while for 1e30, far
    // beyond an integer's range, the test asks only that it is not negative.
    EXPECT_FLOAT_EQ(TwRw::QuantiseColorComponent(std::nanf("")), 0.0f);
    EXPECT_GE(TwRw::QuantiseColorComponent(1e30f), 0.0f);
}

// No sky colour goes out, so the colours passed here equal the ones the manager starts with. They
// are still replaced by their byte form: 0.5 * 255 is 127.5, held as 128/255, and 0.1 * 255 is
// 25.5, held as 26/255. The light approximation is sent all the same.
TEST_F(SharedParameters, TheFirstCallQuantisesEvenTheStartingColours) {
    m_Effects->SetAmbientColors({0.2f, 0.2f, 0.5f, 1.0f}, {0.1f, 0.3f, 0.1f, 1.0f});
    EXPECT_EQ(Sets("g_SkyColor"), 0u);
    EXPECT_FLOAT_EQ(m_Effects->m_SkyColor.z, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(m_Effects->m_GroundColor.x, 26.0f / 255.0f);
    EXPECT_EQ(Sets("g_LightApproximation"), 1u);
}

// The skyward part of a light is its colour scaled by minus the z of its direction, and not below
// zero. With z at 1 the factor would be -1, so the diffuse part is black and the global colour is
// the sky colour alone.
TEST_F(SharedParameters, ALightPointingUpwardsGivesNoSkywardLight) {
    const float up[3] = {0, 0, 1};
    const float down[3] = {0, 0, -1};
    m_Effects->SetAmbientColors({0.2f, 0.4f, 0.6f, 1}, {0, 0, 0, 1});
    m_Effects->SetDirectionalLights({1.0f, 0.5f, 0.25f, 1}, up, 1.0f, {0, 0, 0, 1}, down, 0.0f);
    ExpectVector(m_Effects->m_SkywardColorDiffuse, 0, 0, 0, 1);
    const SFloat4& sky = m_Effects->m_SkyColor;
    ExpectVector(m_Effects->m_SkywardColorGlobal, sky.x, sky.y, sky.z, 1);
    // The light direction's w is 0 once set.
    EXPECT_EQ(Vector("LightDirectDir0").w, 0.0f);
    EXPECT_EQ(Vector("LightDirectDir0").z, 1.0f);
}

// A light straight down has the factor 1 and adds its full colour to the sky's 0.2. Red becomes
// 0.7 and green 0.45, while blue would reach 1.2 and is held at 1.
TEST_F(SharedParameters, TheSkywardColoursAndTheirPackedForm) {
    const float down[3] = {0, 0, -1};
    m_Effects->SetAmbientColors({0.2f, 0.2f, 0.2f, 1}, {0, 0, 0, 1});
    m_Effects->SetDirectionalLights({0.5f, 0.25f, 1.0f, 1}, down, 1.0f, {0, 0, 0, 1}, down, 0.0f);
    ExpectVector(m_Effects->m_SkywardColorDiffuse, 0.5f, 0.25f, 1.0f, 1);
    const float sky = 51.0f / 255.0f;
    ExpectVector(m_Effects->m_SkywardColorGlobal, sky + 0.5f, sky + 0.25f, 1.0f, 1);
    // Packed as alpha, red, green, blue from the top byte down, each cut off and not rounded: 0.7
    // * 255 is 178.5 and gives 178, 0.45 * 255 is 114.75 and gives 114. With blue at 255 the whole
    // is 0xFFB272FF.
    const uint32_t expected = 0xFFu << 24 | static_cast<uint32_t>((sky + 0.5f) * 255.0f) << 16 |
                              static_cast<uint32_t>((sky + 0.25f) * 255.0f) << 8 | 0xFFu;
    EXPECT_EQ(m_Effects->m_SkywardColorGlobalEx, expected);
    int32_t sent = 0;
    Fx::IEffect* shared = m_Effects->SharedEffect();
    shared->GetInt(shared->GetParameterByName(nullptr, "g_SkywardColorGlobalEx"), &sent);
    // The effect holds the packed colour as a signed integer, so it is cast back before the
    // comparison.
    EXPECT_EQ(static_cast<uint32_t>(sent), expected);
    // Moving the light (same colour) moves the skyward colour.
    const float slant[3] = {0, 0.6f, -0.8f};
    m_Effects->SetDirectionalLights({0.5f, 0.25f, 1.0f, 1}, slant, 1.0f, {0, 0, 0, 1}, down, 0.0f);
    // The factor is now 0.8, and 0.5 * 0.8 is 0.4.
    EXPECT_FLOAT_EQ(m_Effects->m_SkywardColorDiffuse.x, 0.4f);
}

// The stored diffuse colour is colour times intensity: 0.8 * 2 is 1.6, which the forced PS13 path
// holds at 1. Alpha is not scaled and stays 0.5. The intensity is spread over x, y and z with w at
// 1, and a direction gets w 0.
TEST_F(SharedParameters, Ps13LightsAreClampedAndLightsAreSentOnlyOnChange) {
    m_Effects->m_ForcePS13 = true;
    const float down[3] = {0, 0, -1};
    m_Effects->SetDirectionalLights({0.8f, 0.8f, 0.8f, 0.5f}, down, 2.0f, {0, 0, 0, 1}, down, 0.0f);
    ExpectVector(m_Effects->m_LightDiffuse[0], 1, 1, 1, 0.5f);
    ExpectVector(m_Effects->m_LightIntensity[0], 2, 2, 2, 1);
    ExpectVector(m_Effects->m_LightDir[1], 0, 0, -1, 0);
    // The size of the whole trace is compared, so a repeated call that sent some other parameter
    // would show up too.
    const size_t sets = DeviceTrace().Size();
    EXPECT_GT(Sets("LightDirectDiffuse0"), 0u);
    m_Effects->SetDirectionalLights({0.8f, 0.8f, 0.8f, 0.5f}, down, 2.0f, {0, 0, 0, 1}, down, 0.0f);
    // Nothing goes again, the derived light approximation included.
    EXPECT_EQ(DeviceTrace().Size(), sets);
    EXPECT_EQ(Sets("g_LightApproximation"), 1u);
}

// Each light value is compared whole, every component of it: a change in
// any one goes out, and a missing direction keeps the one held.
TEST_F(SharedParameters, AChangeInAnyComponentOfALightIsSent) {
    // Holds one full set of arguments, so that a case can change a single component and leave the
    // rest equal.
    struct SLights {
        SFloat4 colour0;
        float dir0[3];
        float intensity0;
        SFloat4 colour1;
        float dir1[3];
        float intensity1;
    };
    const SLights start{{0.5f, 0.25f, 1.0f, 1}, {0, 0.6f, -0.8f}, 1.0f, {0.1f, 0.2f, 0.3f, 1}, {0, 0, -1}, 0.5f};
    // The change is a plain function pointer, so the lambdas capture nothing and edit the copy
    // they are given.
    struct SCase {
        const char* parameter;
        void (*change)(SLights&);
    };
    const SCase cases[] = {
        {"LightDirectDiffuse0", [](SLights& l) { l.colour0.w = 0.5f; }},
        {"LightDirectDiffuse0", [](SLights& l) { l.colour0.x = 0.75f; }},
        {"LightDirectDiffuse1", [](SLights& l) { l.colour1.y = 0.9f; }},
        {"LightDirectDiffuse1", [](SLights& l) { l.colour1.z = 0.6f; }},
        {"LightDirectDir0", [](SLights& l) { l.dir0[2] = -0.7f; }},
        {"LightDirectDir1", [](SLights& l) { l.dir1[0] = 0.1f; }},
        {"LightDirectIntensity0", [](SLights& l) { l.intensity0 = 2.0f; }},
        {"LightDirectIntensity1", [](SLights& l) { l.intensity1 = 0.75f; }},
    };
    const auto set = [this](const SLights& l, bool withDirections) {
        m_Effects->SetDirectionalLights(l.colour0, withDirections ? l.dir0 : nullptr, l.intensity0, l.colour1,
                                        withDirections ? l.dir1 : nullptr, l.intensity1);
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.parameter);
        set(start, true);
        // Taken after the start values are set again, because the case before left its changed
        // light in place and going back from it sends values as well.
        const size_t before = Sets(c.parameter), all = DeviceTrace().Size();
        set(start, true);
        set(start, false);
        // Neither the repeated call nor the one with null directions may add to the trace. If null
        // were stored as a zero direction, the second would.
        EXPECT_EQ(DeviceTrace().Size(), all);
        SLights changed = start;
        c.change(changed);
        set(changed, true);
        // Only the case's own parameter is counted, since values derived from the light may go out
        // along with it.
        EXPECT_EQ(Sets(c.parameter), before + 1);
    }
}

// The intensity enters twice, once in the scaled colour and once in the sum. Red is 0.2 + 1.5 *
// 0.75 * 0.8 = 1.1, green is 0.4 + 0.9 = 1.3, and blue is 0.6 + 1.8 = 2.4, held at the limit of
// 1.5. The w is a weighted grey of the sky: (0.2 + 0.04 + 0.18) * 0.8 = 0.336.
TEST_F(SharedParameters, TheLightApproximationFollowsItsFormula) {
    const float dir[3] = {0, 0.6f, -0.8f};
    m_Effects->SetAmbientColors({0.2f, 0.4f, 0.6f, 1}, {0, 0, 0, 1});
    m_Effects->SetDirectionalLights({0.5f, 0.5f, 1.0f, 1}, dir, 1.5f, {0, 0, 0, 1}, dir, 0.0f);
    const float r = 51.0f / 255.0f, g = 102.0f / 255.0f, b = 153.0f / 255.0f;
    // Light colour times intensity: (0.75, 0.75, 1.5).
    ExpectVector(m_Effects->m_LightApproximation, std::min(1.5f, r + 1.5f * 0.75f * 0.8f),
                 std::min(1.5f, g + 1.5f * 0.75f * 0.8f), std::min(1.5f, b + 1.5f * 1.5f * 0.8f),
                 (g * 0.5f + r * 0.2f + b * 0.3f) * 0.8f);
    EXPECT_FLOAT_EQ(Vector("g_LightApproximation").w, m_Effects->m_LightApproximation.w);
}

TEST_F(SharedParameters, CameraMatricesAreSentOnlyWhenTheKitsCameraChanged) {
    // The kit's camera has not changed since the manager was made, so this update has nothing to
    // send.
    m_Effects->UpdateCameraMatrices();
    EXPECT_EQ(Platform::Count(DeviceTrace(), "Effect.Set*"), 0u);
    const uint32_t computations = m_Effects->m_ViewProjectionComputations;
    Gfx::Matrix view{}, projection = Platform::Kit::D3D9::GetProjectionMatrix();
    Gfx::MatrixTranslation(&view, 1, 2, 3);
    // The projection is handed back as it was, so only the view and what is derived from it count
    // as changed. The trace is cleared afterwards to leave the update's own calls.
    Platform::Kit::Detail::DriverSetCameraMatrices(view, projection);
    DeviceTrace().Clear();
    m_Effects->UpdateCameraMatrices();
    EXPECT_EQ(Sets("View"), 1u);
    EXPECT_EQ(Sets("ViewInverse"), 1u);
    EXPECT_EQ(Sets("ViewProjection"), 1u);
    EXPECT_EQ(Sets("Projection"), 0u);
    EXPECT_EQ(Platform::Count(DeviceTrace(), "Effect.Set*"), 3u);
    m_Effects->GetViewProjection();
    m_Effects->GetViewProjection();
    // The update and both calls of GetViewProjection share one computation; the product is kept
    // until the camera changes again.
    EXPECT_EQ(m_Effects->m_ViewProjectionComputations, computations + 1);
    Gfx::Matrix inverse{};
    Fx::IEffect* shared = m_Effects->SharedEffect();
    shared->GetMatrix(shared->GetParameterByName(nullptr, "ViewInverse"), &inverse);
    // The inverse of a translation by (1, 2, 3) is one by (-1, -2, -3), held in the fourth row of
    // the matrix.
    EXPECT_FLOAT_EQ(inverse.m[3][0], -1.0f);
    EXPECT_FLOAT_EQ(inverse.m[3][2], -3.0f);
}

TEST_F(SharedParameters, ScatteringTermsFollowTheirFormulas) {
    const float b1[3] = {0.1f, 0.2f, 0.3f}, b2[3] = {0.4f, 0.5f, 0.6f}, b3[3] = {1.0f, 2.0f, 3.0f};
    const float light[3] = {0, 0.6f, -0.8f};
    const float g = 0.5f, scale = 2.0f;
    m_Effects->SetScatteringParameters(b1, b2, g, b3, scale, light, nullptr, 7.0f);
    Fx::IEffect* shared = m_Effects->SharedEffect();
    Gfx::Vec4 terms[5] = {};
    shared->GetVectorArray(shared->GetParameterByName(nullptr, "g_ScatterTerms"), terms, 5);
    // The 0.5 is 0.1 + 0.4, the first entries of b1 and b2. In the same way the 0.7 two lines
    // below is 0.2 + 0.5, which divides the 2.0 from b3.
    EXPECT_FLOAT_EQ(terms[0].x, 0.5f * scale * 0.05f);
    EXPECT_FLOAT_EQ(terms[0].w, 0.0f);
    EXPECT_FLOAT_EQ(terms[1].y, 2.0f / 0.7f);
    EXPECT_FLOAT_EQ(terms[2].z, 3.0f * 0.3f / (16.0f * 3.14159265f));
    EXPECT_FLOAT_EQ(terms[3].x, 0.4f * (1.0f - 0.0625f) / (4.0f * 3.14159265f));
    // With g at 0.5, 1.25 is 1 + g * g and 1.0 is 2 * g.
    EXPECT_FLOAT_EQ(terms[4].x, 1.25f);
    EXPECT_FLOAT_EQ(terms[4].y, 1.0f);
    const Gfx::Vec4 parameter = Vector("g_ScatteringParameter");
    // The last argument arrives in x, and the z of the light direction in w.
    EXPECT_EQ(parameter.x, 7.0f);
    EXPECT_EQ(parameter.w, -0.8f);
    // Nothing is compared: the same call sends again.
    const size_t sent = Sets("g_ScatterTerms");
    m_Effects->SetScatteringParameters(b1, b2, g, b3, scale, light, nullptr, 7.0f);
    EXPECT_EQ(Sets("g_ScatterTerms"), sent + 1);
}

// The setters for the time and the depth bias also report through their result whether the value
// was new, so a caller can tell a change from a repeat.
TEST_F(SharedParameters, FogIsSentEveryCallAndTheOtherSettersOnlyOnChange) {
    m_Effects->SetFog(10, 20);
    m_Effects->SetFog(10, 20);
    EXPECT_EQ(Sets("FogStart"), 2u);
    EXPECT_EQ(Sets("FogEnd"), 2u);
    m_Effects->SetWeatherValues(1, 2, 3, 4);
    m_Effects->SetWeatherValues(1, 2, 3, 4);
    EXPECT_EQ(Sets("g_WeatherValues"), 1u);
    const float shadow[3] = {0, 1, 0};
    m_Effects->SetShadowLightDirection(shadow);
    m_Effects->SetShadowLightDirection(shadow);
    EXPECT_EQ(Sets("g_ShadowLightDirection"), 1u);
    EXPECT_EQ(Vector("g_ShadowLightDirection").w, 0.0f);
    EXPECT_TRUE(m_Effects->SetTime(2.5f));
    EXPECT_FALSE(m_Effects->SetTime(2.5f));
    EXPECT_TRUE(m_Effects->SetDepthBias(0.001f));
    EXPECT_EQ(Sets("Time"), 1u);
    EXPECT_EQ(Sets("g_DepthBias"), 1u);
}

// A positive value sets the bool, zero clears it and a negative one toggles it. Traced here: 1
// writes true, 5 changes nothing, -1 writes false, 0 changes nothing and -1 writes true. An
// unknown name is passed over, which leaves three writes in all.
TEST_F(SharedParameters, SharedBoolsSetClearAndToggleWritingOnlyOnChange) {
    auto value = [&] {
        bool b = false;
        m_Effects->SharedEffect()->GetBool(m_Effects->SharedEffect()->GetParameterByName(nullptr, "g_SharedSwitch"), &b);
        return b;
    };
    m_Effects->SetSharedBool("g_SharedSwitch", 1);
    EXPECT_TRUE(value());
    m_Effects->SetSharedBool("g_SharedSwitch", 5);
    EXPECT_EQ(Sets("g_SharedSwitch"), 1u);
    m_Effects->SetSharedBool("g_SharedSwitch", -1);
    EXPECT_FALSE(value());
    m_Effects->SetSharedBool("g_SharedSwitch", 0);
    EXPECT_EQ(Sets("g_SharedSwitch"), 2u);
    m_Effects->SetSharedBool("g_SharedSwitch", -1);
    EXPECT_TRUE(value());
    m_Effects->SetSharedBool("NoSuchBool", 1);
    EXPECT_EQ(Platform::Count(DeviceTrace(), "Effect.Set*"), 3u);
}

// Built on the plain fixture because the replacement Default.fx has to be in the folder before
// Create loads it. It declares g_SkyColor alone, so the weather handle is null, and the setter
// must still keep the value in its field.
TEST_F(CEffectsTest, AMissingSharedHandleStillStoresTheValue) {
    AddBoth("Default.fx", "// tw-effect 1\nshared float4 g_SkyColor;\ntechnique T { pass P0 { } }\n");
    Create();
    ASSERT_NE(m_Effects->SharedEffect(), nullptr);
    EXPECT_EQ(m_Effects->m_SharedHandles[TwRw::Shared_WeatherValues], nullptr);
    m_Effects->SetWeatherValues(1, 2, 3, 4);
    EXPECT_EQ(m_Effects->m_WeatherValues, (SFloat4{1, 2, 3, 4}));
    m_Effects->SetAmbientColors({0.5f, 0.5f, 0.5f, 1}, {0, 0, 0, 1});
    EXPECT_FLOAT_EQ(m_Effects->m_SkyColor.x, 128.0f / 255.0f);
}

}  // namespace
