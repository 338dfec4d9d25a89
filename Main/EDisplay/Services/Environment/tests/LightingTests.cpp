// The light sources' frames and headings, the hemisphere ambient,
// ComputeLighting and the light dialog's angle, slider and channel
// conversions, all read from the environment settings.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>

#include "EDisplay/Config/tests/ConfigXml.h"
#include "EDisplay/Services/Environment/EnvironmentSettingsMgr.h"
#include "EDisplay/Services/Environment/Lighting.h"

namespace LightingTests {

using EDConfigTest::CDataFolder;
using EDConfigTest::kXmlHead;

// Light directions, ambient colours and lit colours are checked against values worked out by hand,
// with all input passing through an environment settings manager. Load writes the XML files first
// and then builds the manager and the lighting over them, so a fixture test calls it before
// anything else. Point then moves the sun by switching the manager to its explicit set, which the
// same light object picks up on its next read. The dialog conversions are plain functions tested
// without the fixture, until the last test runs the sliders against the manager and the lights
// together.
constexpr float kPi = 3.14159265358979f;

// The stream prints 1.0f as "1", where std::to_string would give "1.000000".
std::string Scalar(const std::string& name, float value) {
    std::ostringstream s;
    s << "<ScalarSetting><Name>" << name << "</Name><Data><Value>" << value << "</Value></Data></ScalarSetting>";
    return s.str();
}
std::string Color(const std::string& name, int r, int g, int b, int a) {
    return "<ColorSetting><Name>" + name + "</Name><Data><Value><R>" + std::to_string(r) + "</R><G>" +
           std::to_string(g) + "</G><B>" + std::to_string(b) + "</B><A>" + std::to_string(a) +
           "</A></Value></Data></ColorSetting>";
}
// The file form stores x under "Y" and y under "X".
std::string Vector(const std::string& name, float x, float y, float z) {
    // The shadow light's (0, 1, -1) is written as Y=0, X=1, Z=-1. Writing the members under their
    // own names would turn that light towards x, and the shadow direction test would fail.
    std::ostringstream s;
    s << "<VectorSetting><Name>" << name << "</Name><Data><Value><Y>" << x << "</Y><X>" << y << "</X><Z>" << z
      << "</Z></Value></Data></VectorSetting>";
    return s.str();
}
std::string SetFile(const std::string& scalars, const std::string& colors, const std::string& vectors) {
    return std::string(kXmlHead) + "<root><ScalarSettings>" + scalars + "</ScalarSettings><VectorSettings>" +
           vectors + "</VectorSettings><ColorSettings>" + colors + "</ColorSettings></root>";
}

void ExpectVector(const TwRw::CRwV3d& v, float x, float y, float z) {
    EXPECT_NEAR(v.x, x, 1e-4f);
    EXPECT_NEAR(v.y, y, 1e-4f);
    EXPECT_NEAR(v.z, z, 1e-4f);
}

// Sunny.xml with a white sun of intensity 1 pointing along `direction`, a
// sky colour, a ground colour and a shadow light; no ShadowLightIntensity.
class LightingTest : public ::testing::Test {
protected:
    // Without withDirection the LightDirection element is left out altogether and x, y and z are
    // ignored, which is a different case from a stored zero vector.
    void Load(float x, float y, float z, bool withDirection = true) {
        m_Data.Write("config/EnvironmentSettings/Sunny.xml",
                     SetFile(Scalar("LightIntensity", 1.0f),
                             Color("LightColor", 255, 255, 255, 255) + Color("SkyColor", 255, 0, 51, 255) +
                                 Color("GroundColor", 0, 255, 102, 255) + Color("ShadowLightColor", 10, 20, 30, 40),
                             (withDirection ? Vector("LightDirection", x, y, z) : std::string()) +
                                 Vector("ShadowLightDirection", 0, 1, -1)));
        m_Data.Write("config/EnvironmentSettings/EmptySequence.xml",
                     std::string(kXmlHead) + "<root><SequenceEntries></SequenceEntries></root>");
        // The manager is built only once both files exist, and the lighting after it because it is
        // constructed from the manager.
        m_Mgr = std::make_unique<ED::CEnvironmentSettingsMgr>(m_Data.Files(), m_Data.Path());
        m_Lighting = std::make_unique<ED::CLighting>(*m_Mgr);
    }
    // Points the sun elsewhere through the explicit set.
    void Point(float x, float y, float z) {
        m_Mgr->UseExplicitSettings(true);
        // The explicit vector takes x, y, z in plain order; the swapped member names belong to the
        // file form only.
        m_Mgr->SetExplicitVector("LightDirection", {x, y, z});
    }

    // Members are destroyed in reverse order, so the lighting goes before the manager it was built
    // on, and the folder goes last.
    CDataFolder m_Data;
    std::unique_ptr<ED::CEnvironmentSettingsMgr> m_Mgr;
    std::unique_ptr<ED::CLighting> m_Lighting;
};

// Headings run from 0 at +y through pi/2 at -x and pi at -y to 3 pi/2 at +x. The elevation factor
// equals -At.z in each case: 1 straight down, about 0.707 at 45 degrees.
TEST_F(LightingTest, FramesHeadingsAndElevationFactorsFollowTheDirection) {
    struct Case {
        TwRw::CRwV3d Direction;
        TwRw::CRwV3d At;
        float Heading;
        float Elevation;
    };
    const float h = std::sqrt(0.5f);
    // The last case fits a direction that is normalised before z is forced: (2, 0, 0) becomes (1,
    // 0, 0), then (1, 0, -1), then (h, 0, -h). Forcing z on the raw vector would give about
    // (0.894, 0, -0.447).
    const Case cases[] = {
        {{0, 0, -1}, {0, 0, -1}, 0.0f, 1.0f},
        {{1, 0, -1}, {h, 0, -h}, 3.0f * kPi / 2.0f, h},
        {{-1, 0, -1}, {-h, 0, -h}, kPi / 2.0f, h},
        {{0, 1, -1}, {0, h, -h}, 0.0f, h},
        {{0, -1, -1}, {0, -h, -h}, kPi, h},
        {{0, 0, 1}, {0, 0, -1}, 0.0f, 1.0f},      // pointing up: straight down
        {{2, 0, 0}, {h, 0, -h}, 3.0f * kPi / 2.0f, h},  // level: z forced to -1
    };
    Load(0, 0, -1);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Direction.x << "," << c.Direction.y << "," << c.Direction.z);
        Point(c.Direction.x, c.Direction.y, c.Direction.z);
        ED::CLightSource& sun = m_Lighting->GetSunLight();
        ExpectVector(sun.GetDirection(), c.At.x, c.At.y, c.At.z);
        EXPECT_NEAR(sun.GetHeading(), c.Heading, 1e-4f);
        EXPECT_NEAR(sun.GetElevationFactor(), c.Elevation, 1e-4f);
        // The frame stays orthogonal.
        const ED::SLightFrame& f = sun.GetLightFrame();
        // Three zero dot products prove right angles only; they say nothing about the axes'
        // lengths or handedness.
        EXPECT_NEAR(f.Right.x * f.Up.x + f.Right.y * f.Up.y + f.Right.z * f.Up.z, 0.0f, 1e-5f);
        EXPECT_NEAR(f.Up.x * f.At.x + f.Up.y * f.At.y + f.Up.z * f.At.z, 0.0f, 1e-5f);
        EXPECT_NEAR(f.Right.x * f.At.x + f.Right.y * f.At.y + f.Right.z * f.At.z, 0.0f, 1e-5f);
    }
}

// Straight down has no horizontal part to take a heading from, so the frame has to come out as one
// fixed choice of axes.
TEST_F(LightingTest, StraightDownGivesTheWorldAxes) {
    Load(0, 0, -1);
    const ED::SLightFrame& f = m_Lighting->GetSunLight().GetLightFrame();
    ExpectVector(f.Right, 1, 0, 0);
    ExpectVector(f.Up, 0, 1, 0);
    ExpectVector(f.At, 0, 0, -1);
}

TEST_F(LightingTest, AMissingDirectionPointsStraightDownAndMissingValuesReadDefaults) {
    Load(0, 0, 0, false);
    ED::CLightSource& sun = m_Lighting->GetSunLight();
    ExpectVector(sun.GetDirection(), 0, 0, -1);
    EXPECT_FLOAT_EQ(sun.GetElevationFactor(), 1.0f);
    ED::CLightSource& shadow = m_Lighting->GetShadowLight();
    EXPECT_FLOAT_EQ(shadow.GetIntensity(), 0.0f);  // not in Sunny.xml
    EXPECT_NEAR(shadow.GetColor()[3], 40.0f / 255.0f, 1e-6f);
    const float h = std::sqrt(0.5f);
    ExpectVector(shadow.GetDirection(), 0, h, -h);
}

// Getters are called before each count is read, so that a rebuild that is due has happened by
// then. The first three getters share one build.
TEST_F(LightingTest, TheFrameIsRebuiltOnlyWhenTheDirectionChanges) {
    Load(1, 0, -1);
    ED::CLightSource& sun = m_Lighting->GetSunLight();
    sun.GetDirection();
    sun.GetLightFrame();
    sun.GetHeading();
    EXPECT_EQ(sun.GetFrameRebuildCount(), 1u);
    // Switching to the explicit set changes where the value comes from but not the value, so the
    // frame has to be kept.
    Point(1, 0, -1);  // same value through the explicit set
    sun.GetElevationFactor();
    EXPECT_EQ(sun.GetFrameRebuildCount(), 1u);
    Point(0, 0, -1);
    EXPECT_FLOAT_EQ(sun.GetHeading(), 0.0f);
    EXPECT_EQ(sun.GetFrameRebuildCount(), 2u);
}

// The sky's share is (z + 1) / 2 of the normal: 1 facing up, 0.5 sideways, 0 facing down. Sideways
// blue is the mean of 51/255 = 0.2 and 102/255 = 0.4, which is 0.3.
TEST_F(LightingTest, AmbientBlendsGroundToSkyByTheNormalAndColoursAreReadEachCall) {
    Load(0, 0, -1);
    const ED::CLightColor up = m_Lighting->GetAmbient({0, 0, 1});
    EXPECT_FLOAT_EQ(up[0], 1.0f);
    EXPECT_FLOAT_EQ(up[1], 0.0f);
    EXPECT_NEAR(up[2], 0.2f, 1e-6f);
    EXPECT_FLOAT_EQ(up[3], 1.0f);
    const ED::CLightColor side = m_Lighting->GetAmbient({1, 0, 0});
    EXPECT_NEAR(side[0], 0.5f, 1e-6f);
    EXPECT_NEAR(side[1], 0.5f, 1e-6f);
    EXPECT_NEAR(side[2], 0.3f, 1e-6f);
    const ED::CLightColor down = m_Lighting->GetAmbient({0, 0, -1});
    EXPECT_FLOAT_EQ(down[0], 0.0f);
    EXPECT_FLOAT_EQ(down[1], 1.0f);

    m_Mgr->UseExplicitSettings(true);
    m_Mgr->SetExplicitColor("SkyColor", {0, 0, 255, 0});
    EXPECT_FLOAT_EQ(m_Lighting->GetSkyColor()[2], 1.0f);
    EXPECT_FLOAT_EQ(m_Lighting->GetSkyColor()[3], 0.0f);
}

// A white sun of intensity 1 hitting the surface head on gives 1 per channel, counted twice. Red
// is 1 from the sky plus 2, so 3, which a clamp to 1 would hide.
TEST_F(LightingTest, ComputeLightingAddsTheSunTwiceUnclamped) {
    Load(0, 0, -1);
    const TwRw::CRwV3d facing{0, 0, 1};
    const ED::CLightColor ambient = m_Lighting->GetAmbient(facing);
    const ED::CLightColor lit = m_Lighting->ComputeLighting(facing);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(lit[i], ambient[i] + 2.0f) << i;
    }
    EXPECT_FLOAT_EQ(lit[3], 1.0f);
    // A normal facing away gets the ambient only.
    const ED::CLightColor away = m_Lighting->ComputeLighting({0, 0, -1});
    // The sun term has to stop at zero here; a negative product would take light away from the
    // ambient.
    EXPECT_FLOAT_EQ(away[0], m_Lighting->GetAmbient({0, 0, -1})[0]);
    EXPECT_FLOAT_EQ(away[1], m_Lighting->GetAmbient({0, 0, -1})[1]);
}

// Azimuth 0 lies at -x and pi/2 at -y, unlike the heading of a light source, which is 0 at +y.
// LightDirectionFromAngles takes the elevation first.
TEST(LightDialogConversions, AnglesAndDirections) {
    EXPECT_NEAR(ED::LightAzimuth({-1, 0, -1}), 0.0f, 1e-6f);
    EXPECT_NEAR(ED::LightAzimuth({0, -1, 0}), kPi / 2.0f, 1e-6f);
    EXPECT_NEAR(ED::LightElevation({-1, 0, -1}), kPi / 4.0f, 1e-6f);
    EXPECT_FLOAT_EQ(ED::LightElevation({0, 0, -1}), 1.5707964f);
    EXPECT_FLOAT_EQ(ED::LightElevation({0, 0, 0}), 1.5707964f);
    ExpectVector(ED::LightDirectionFromAngles(0.25f, 0.0f), -0.9689f, 0.0f, -0.2474f);
    // Round trip.
    const TwRw::CRwV3d d = ED::LightDirectionFromAngles(0.7f, -2.0f);
    EXPECT_NEAR(ED::LightElevation(d), 0.7f, 1e-5f);
    EXPECT_NEAR(ED::LightAzimuth(d), -2.0f, 1e-5f);
}

// Positions run from 0 to 200, so 100 is the middle: 7.5 in a range of 0 to 15.
TEST(LightDialogConversions, SliderPositionsMapLinearly) {
    EXPECT_FLOAT_EQ(ED::SliderPositionToValue(0, 0.25f, 1.5079645f), 0.25f);
    EXPECT_FLOAT_EQ(ED::SliderPositionToValue(200, 0.25f, 1.5079645f), 1.5079645f);
    EXPECT_FLOAT_EQ(ED::SliderPositionToValue(100, 0.0f, 15.0f), 7.5f);
    EXPECT_FLOAT_EQ(ED::SliderPositionToValue(100, -3.1415927f, 3.1415927f), 0.0f);
    EXPECT_FLOAT_EQ(ED::SliderPositionToValue(250, 0.0f, 1.0f), 1.0f);  // clamped
    EXPECT_EQ(ED::SliderValueToPosition(7.5f, 0.0f, 15.0f), 100);
    EXPECT_EQ(ED::SliderValueToPosition(-1.0f, 0.0f, 1.0f), 0);
    EXPECT_EQ(ED::SliderValueToPosition(9.0f, 0.0f, 1.0f), 200);
    // NaN compares false with both bounds, so it needs an answer of its own before the conversion
    // to an integer.
    EXPECT_EQ(ED::SliderValueToPosition(NAN, 0.0f, 1.0f), 0);
}

TEST_F(LightingTest, DialogSlidersEditTheExplicitSet) {
    Load(0, 0, -1);
    m_Mgr->UseExplicitSettings(true);
    const auto& sliders = ED::GetLightDialogSliders();
    // The sliders are used by index below, so these labels stop the test if the order of the table
    // changes.
    ASSERT_STREQ(sliders[0].Label, "Sun Azimuth:");
    ASSERT_STREQ(sliders[2].Label, "Sun Elevation:");
    ASSERT_STREQ(sliders[13].Label, "Ambient Ground B:");

    // Sun elevation at its lowest, then azimuth 0.
    sliders[2].Set(*m_Mgr, ED::SliderPositionToValue(0, sliders[2].Minimum, sliders[2].Maximum));
    // Elevation is set first because near straight down the azimuth hardly shows in the vector. At
    // 0.25 the x part is -cos(0.25), about -0.9689.
    sliders[0].Set(*m_Mgr, 0.0f);
    ExpectVector(m_Mgr->GetExplicitVector("LightDirection"), -0.9689f, 0.0f, -0.2474f);
    EXPECT_NEAR(sliders[2].Get(*m_Mgr), 0.25f, 1e-5f);  // the azimuth kept the elevation
    // The effective set shows it: the sun light follows.
    ExpectVector(m_Lighting->GetSunLight().GetDirection(), -0.9689f, 0.0f, -0.2474f);

    sliders[4].Set(*m_Mgr, 7.5f);
    EXPECT_FLOAT_EQ(m_Lighting->GetSunLight().GetIntensity(), 7.5f);

    // A channel write converts all four channels; out-of-range values clamp.
    m_Mgr->SetExplicitColor("SkyColor", {10, 20, 30, 40});
    // 0.5 x 255 = 127.5 is stored as 128, while the untouched channels have to survive the trip to
    // float and back. Reading the slider then gives 128/255, not 0.5.
    sliders[9].Set(*m_Mgr, 0.5f);  // Ambient Sky G
    TwRw::CRwRGBA sky = m_Mgr->GetExplicitColor("SkyColor");
    EXPECT_EQ(sky.R, 10);
    EXPECT_EQ(sky.G, 128);
    EXPECT_EQ(sky.B, 30);
    EXPECT_EQ(sky.A, 40);
    EXPECT_NEAR(sliders[9].Get(*m_Mgr), 128.0f / 255.0f, 1e-6f);
    sliders[8].Set(*m_Mgr, 7.0f);
    sliders[10].Set(*m_Mgr, -3.0f);
    sky = m_Mgr->GetExplicitColor("SkyColor");
    EXPECT_EQ(sky.R, 255);
    EXPECT_EQ(sky.B, 0);
}

}  // namespace LightingTests
