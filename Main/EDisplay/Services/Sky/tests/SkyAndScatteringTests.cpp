// The sky dome's geometry and cloud values, and the scattering's terms,
// its two passes into the lookup texture and the effects it binds the
// texture to, on the recording device.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "EDisplay/Config/tests/ConfigXml.h"
#include "EDisplay/Services/Display/tests/DisplayTestSupport.h"
#include "EDisplay/Services/Environment/tests/EnvironmentTestFiles.h"
#include "EDisplay/Services/Environment/tests/WeatherTestWorld.h"
#include "EDisplay/Services/Sky/Scattering.h"
#include "EDisplay/Services/Sky/SkyDome.h"
#include "Platform/Common/FailPoints.h"
#include "Platform/Kit/Raster/Raster.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Geometry.h"
#include "TwRwExt/Effects/tests/EffectTestSupport.h"

namespace {

namespace Gfx = Platform::Gfx;
namespace Kit = Platform::Kit;
using EnvironmentTest::Color;
using EnvironmentTest::Scalar;
using EnvironmentTest::SetFile;
using EnvironmentTest::Vector;

// Both domes: 41 rings of 81 vertices, two triangles a segment of each of
// the 40 bands; the sky dome from 10 above the camera at the zenith to 90
// below at the horizon, the cloud dome flatter and inside it.
TEST(SkyDomeMesh, BothDomesHaveTheirRingsAndHeights) {
    const struct {
        float R, B, H, Zenith, Horizon;
    } domes[] = {{100, 90, 1, 10, -90}, {90, 80, 0.3f, 3, -24}};
    for (const auto& d : domes) {
        const ED::SDomeMesh mesh = ED::BuildDomeMesh(d.R, d.B, d.H);
        ASSERT_EQ(mesh.Positions.size(), 3321u);
        ASSERT_EQ(mesh.Indices.size(), 6480u * 3);
        EXPECT_NEAR(mesh.Positions[0].z, d.Zenith, 1e-4f);
        EXPECT_NEAR(mesh.Positions[0].x, 0.0f, 1e-4f);
        // Ring 40, segment 0 (phi 0: along +y) and segment 20 (phi pi / 2: +x).
        EXPECT_NEAR(mesh.Positions[81 * 40].y, d.R, 1e-3f);
        EXPECT_NEAR(mesh.Positions[81 * 40].z, d.Horizon, 1e-3f);
        EXPECT_NEAR(mesh.Positions[81 * 40 + 20].x, d.R, 1e-3f);
        for (const Kit::Vec3& n : mesh.Normals) EXPECT_NEAR(n.x * n.x + n.y * n.y + n.z * n.z, 1.0f, 1e-4f);
        for (uint16_t i : mesh.Indices) ASSERT_LT(i, 3321u);
    }
    const ED::SDomeMesh sky = ED::BuildDomeMesh(100, 90, 1);
    // Band 0, segment 1: c = 1, a = 82.
    const uint16_t first[6] = {82, 81, 1, 82, 1, 2};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(sky.Indices[6 + i], first[i]) << i;
}

TEST(SkyDomeValues, LayerNamesColoursAndTheSunsDirection) {
    const struct {
        int32_t Layer;
        const char* Name;
    } layers[] = {{0, "CloudCover0"}, {1, "CloudCover1"}, {2, "CloudCover2"}, {7, "CloudCover0"}, {-1, "CloudCover0"}};
    for (const auto& l : layers) EXPECT_EQ(ED::CloudValueName("CloudCover", l.Layer), l.Name);
    float colour[4];
    ED::UnpackCloudColor(0x80FF0000u, colour);  // red 0, green 0, blue 255, alpha 128
    EXPECT_FLOAT_EQ(colour[0], 0.0f);
    EXPECT_FLOAT_EQ(colour[1], 0.0f);
    EXPECT_FLOAT_EQ(colour[2], 1.0f);
    EXPECT_NEAR(colour[3], 0.502f, 1e-3f);
    const Kit::Vec3 overhead = ED::SunSkyDirection({0, 0, -1});
    EXPECT_FLOAT_EQ(overhead.z, 1.0f);
    EXPECT_FLOAT_EQ(overhead.x, 0.0f);
    // Light from the south-west, low: the sun stands there, raised less.
    const Kit::Vec3 low = ED::SunSkyDirection({0.6f, 0.0f, -0.8f});
    EXPECT_NEAR(low.x, -0.6f / std::sqrt(0.36f + 0.1024f), 1e-5f);
    EXPECT_NEAR(low.z, 0.32f / std::sqrt(0.36f + 0.1024f), 1e-5f);
}

// The sky dome reads the cloud values of the effective settings of the
// attached logic's environment; zeros without one.
class SkyDomeDisplayTest : public EDTest::DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        m_Data.Write("config/EnvironmentSettings/Sunny.xml",
                     SetFile(Scalar("CloudCover0", "0.3") + Scalar("CloudCover1", "0.7") + Scalar("CloudSpeed2", "0.02") +
                                 Scalar("CloudTilingFactor1", "8"),
                             Color("CloudColor0", 0, 0, 255, 128) + Color("CloudColor2", 255, 51, 0, 255)));
        m_Data.Write("config/EnvironmentSettings/EmptySequence.xml", EnvironmentTest::SequenceFile(""));
        Options.FileSystem = &m_Data.Files();
        MakeDisplay();
    }
    EDConfigTest::CDataFolder m_Data;
};

TEST_F(SkyDomeDisplayTest, ReadsTheLayersValuesOfTheEffectiveSettings) {
    ASSERT_NE(Base().SkyDome, nullptr);
    auto* sky = dynamic_cast<ED::CSkyDome*>(Base().SkyDome);
    ASSERT_NE(sky, nullptr);
    float colour[4] = {1, 1, 1, 1};
    sky->GetCloudColor(colour, 0);
    EXPECT_FLOAT_EQ(colour[2], 0.0f);  // no environment before a logic is attached
    EXPECT_FLOAT_EQ(sky->GetCloudCover(1), 0.0f);
    Display->AttachLogic(&Logic);
    sky->GetCloudColor(colour, 7);
    EXPECT_FLOAT_EQ(colour[2], 1.0f);
    EXPECT_NEAR(colour[3], 0.502f, 1e-3f);
    sky->GetCloudColor(colour, 2);
    EXPECT_FLOAT_EQ(colour[0], 1.0f);
    EXPECT_FLOAT_EQ(colour[1], 0.2f);
    EXPECT_FLOAT_EQ(sky->GetCloudCover(0), 0.3f);
    EXPECT_FLOAT_EQ(sky->GetCloudCover(1), 0.7f);
    EXPECT_FLOAT_EQ(sky->GetCloudSpeed(2), 0.02f);
    EXPECT_FLOAT_EQ(sky->GetCloudTilingFactor(1), 8.0f);
    EXPECT_FLOAT_EQ(sky->GetCloudTilingFactor(2), 0.0f);
    // Both domes are built, one atomic of the dome's geometry each.
    for (Kit::Clump* dome : {sky->GetSkyClump(), sky->GetCloudClump()}) {
        ASSERT_NE(dome, nullptr);
        ASSERT_EQ(dome->GetNumAtomics(), 1);
        EXPECT_EQ(dome->Atomics()[0]->GetGeometry()->GetNumVertices(), 3321);
        EXPECT_EQ(dome->Atomics()[0]->GetGeometry()->GetNumTriangles(), 6480);
    }
}

// The terms from the haze coefficients: the extinction over the length,
// the sun over the extinction, the phase constants.
TEST(ScatteringTerms, FollowTheHazeTheSunAndThePhase) {
    ED::SScatteringInputs in;
    in.ParticleHaze = {1e-4f, 2e-4f, 3e-4f};
    in.AirHaze = {4e-5f, 4e-5f, 4e-5f};
    in.Sun = {5, 6, 7};
    in.PhaseAsymmetry = -0.8f;
    in.DistanceFactor = 2;
    in.FarDistance = 10000;
    const auto t = ED::ComputeScatterTerms(in);
    const float length = 2 * 0.05f * 10000;
    EXPECT_FLOAT_EQ(t[0].x, 1.4e-4f * length);
    EXPECT_FLOAT_EQ(t[0].z, 3.4e-4f * length);
    EXPECT_FLOAT_EQ(t[1].y, 6.0f / 2.4e-4f);
    EXPECT_FLOAT_EQ(t[2].y, 2e-4f * 3 / (16 * 3.14159265f));
    EXPECT_FLOAT_EQ(t[3].x, 4e-5f * 0.5904f / (4 * 3.14159265f));
    EXPECT_FLOAT_EQ(t[4].x, 1.64f);
    EXPECT_FLOAT_EQ(t[4].y, -1.6f);
    for (const auto& term : t) EXPECT_EQ(term.w, 0.0f);
    // Without air haze its term is 0 and the extinction is the particles'.
    in.AirHaze = {0, 0, 0};
    const auto u = ED::ComputeScatterTerms(in);
    EXPECT_EQ(u[3].x, 0.0f);
    EXPECT_FLOAT_EQ(u[0].y, 2e-4f * length);
    // No extinction at all: no sun term either (not infinity).
    in.ParticleHaze = {0, 0, 0};
    EXPECT_EQ(ED::ComputeScatterTerms(in)[1].x, 0.0f);
}

// The weather's values as the scattering reads them: "HenyeyGreenstein"
// 0.8 is an asymmetry of -0.8; "AirHaze" 0 gives no air term.
class ScatteringWeatherTest : public ::testing::Test {
protected:
    void SetUp() override {
        ED::ResetWeatherForTests();
        m_Data.Write("config/EnvironmentSettings/Sunny.xml",
                     SetFile(Scalar("HenyeyGreenstein", "0.8") + Scalar("AirHaze", "0") + Scalar("ParticleHaze", "3") +
                                 Scalar("DistanceFactor", "1"),
                             "", Vector("SunIntensity", 2, 4, 6)));
        m_World = std::make_unique<EnvironmentTest::SWeatherWorld>(m_Data);
    }
    EDConfigTest::CDataFolder m_Data;
    EnvironmentTest::SZoneManagers m_Managers{};
    std::unique_ptr<EnvironmentTest::SWeatherWorld> m_World;
};

TEST_F(ScatteringWeatherTest, ThePhaseSettingIsNegatedAndNoAirHazeGivesNoAirTerm) {
    const ED::SScatteringInputs in = ED::ReadScatteringInputs(&m_World->Weather, 2.0f, 5000.0f);
    EXPECT_FLOAT_EQ(in.PhaseAsymmetry, -0.8f);
    EXPECT_FLOAT_EQ(in.Sun.y, 4.0f);  // times intensity 2 x 0.5
    const auto t = ED::ComputeScatterTerms(in);
    EXPECT_FLOAT_EQ(t[4].x, 1.64f);
    EXPECT_FLOAT_EQ(t[4].y, -1.6f);
    EXPECT_EQ(t[3].x, 0.0f);
    EXPECT_GT(t[0].x, 0.0f);
    EXPECT_FLOAT_EQ(t[0].x, in.ParticleHaze.x * 0.05f * 5000.0f);
    // Without a weather every coefficient is 0.
    const ED::SScatteringInputs none = ED::ReadScatteringInputs(nullptr, 1.0f, 5000.0f);
    EXPECT_EQ(none.ParticleHaze.x, 0.0f);
    EXPECT_EQ(none.FarDistance, 5000.0f);
}

constexpr const char* kScatteringTestEffect =
    "// tw-effect 1\nfloat4 ScatterTerms[5];\nfloat4x4 MatViewInverse;\nfloat4 OutScaling;\nfloat ScatterLengthFactor;\n"
    "technique T { pass P0 { } pass P1 { } }\n";
constexpr const char* kTakesScattering =
    "// tw-effect 1\n#include \"Common.fxh\"\n"
    "sampler2D S { Texture = <ScatteringTexture>; }\n"
    "glsl_vertex VS {{ layout(location = TW_LOC_POSITION) in vec3 p; void main() { tw_Output(vec4(p, 1.0)); } }}\n"
    "glsl_fragment PS {{ void main() { tw_FragColor = tw_Fragment(texture(S, vec2(0.5))); } }}\n"
    "technique T { pass P0 { VertexShader = VS; PixelShader = PS; } }\n";
constexpr const char* kTakesNoScattering =
    "// tw-effect 1\n#include \"Common.fxh\"\n"
    "glsl_vertex VS {{ layout(location = TW_LOC_POSITION) in vec3 p; void main() { tw_Output(vec4(p, 1.0)); } }}\n"
    "glsl_fragment PS {{ void main() { tw_FragColor = tw_Fragment(vec4(1.0)); } }}\n"
    "technique T { pass P0 { VertexShader = VS; PixelShader = PS; } }\n";

class ScatteringTest : public TwRwTest::CEffectsTest {
protected:
    void SetUp() override {
        CEffectsTest::SetUp();
        Add("Scattering.fx", kScatteringTestEffect);
        Add("TakesScattering.fx", kTakesScattering);
        Add("TakesNoScattering.fx", kTakesNoScattering);
        ASSERT_NE(Create(), nullptr);
    }
};

// One frame's texture: the terms set, the render states, both halves drawn
// into the 512 x 8 texture with their scaling; only an effect that takes
// the texture gets it.
TEST_F(ScatteringTest, RendersBothHalvesAndBindsOnlyEffectsThatTakeIt) {
    ED::CScattering scattering(m_Effects, nullptr, nullptr);
    ASSERT_NE(scattering.GetRaster(), nullptr);
    EXPECT_EQ(scattering.GetRaster()->GetWidth(), 512);
    EXPECT_EQ(scattering.GetRaster()->GetHeight(), 8);
    EXPECT_FLOAT_EQ(scattering.GetInverseFarDistance(), 1.0f);
    std::vector<std::string> log;
    EDTest::CFakeWeather weather(&log);
    Gfx::Matrix view{};
    view.m[0][0] = view.m[1][1] = view.m[2][2] = view.m[3][3] = 1.0f;
    DeviceTrace().Clear();
    scattering.RenderScattering(&weather, 1.0f, view, 4000.0f);
    EXPECT_FLOAT_EQ(scattering.GetInverseFarDistance(), 1.0f / 4000.0f);
    EXPECT_EQ(Platform::Count(DeviceTrace(), "DrawPrimitive(TRIANGLELIST,0,2)"), 2u) << DeviceTrace().Dump();
    EXPECT_EQ(Platform::Count(DeviceTrace(), "SetRenderState(ZFUNC,8)"), 1u);
    // The fake weather's sun is (20, 10, 0) with no haze: no extinction.
    EXPECT_EQ(scattering.GetLastTerms()[1].x, 0.0f);
    TwRw::CEffect* effect = Load("Scattering");
    ASSERT_NE(effect, nullptr);
    Gfx::Vec4 scaling{};
    effect->GetD3DXEffect()->GetVector(effect->GetD3DXEffect()->GetParameterByName(nullptr, "OutScaling"), &scaling);
    EXPECT_EQ(scaling.w, 0.5f);  // the second half last

    TwRw::CEffect* takes = Load("TakesScattering");
    TwRw::CEffect* takesNot = Load("TakesNoScattering");
    ASSERT_TRUE(takes != nullptr && takesNot != nullptr);
    ASSERT_NE(takes->GetFlags() & TwRw::EffectFlag_UsesScatteringTexture, 0u);
    ASSERT_EQ(takesNot->GetFlags() & TwRw::EffectFlag_UsesScatteringTexture, 0u);
    scattering.BindScatteringTexture(takes);
    scattering.BindScatteringTexture(takesNot);
    Platform::ComPtr<Gfx::IBaseTexture> bound;
    takes->GetD3DXEffect()->GetTexture(takes->m_Handles[TwRw::EffectHandle_ScatteringTexture],
                                       bound.ReleaseAndGetAddressOf());
    EXPECT_EQ(bound.Get(), scattering.GetRaster()->GetD3DTexture());
}

// Without its texture (at the start or after a reset) the scattering gives
// up for good: no camera, nothing drawn, nothing bound.
TEST_F(ScatteringTest, ATextureThatCannotBeMadeEndsTheScattering) {
    ED::CScattering later(m_Effects, nullptr, nullptr);
    ASSERT_NE(later.GetCamera(), nullptr);
    Platform::FailPoints::Arm("kit.raster.create", 1);
    later.OnDeviceReset();
    EXPECT_EQ(later.GetCamera(), nullptr);
    EXPECT_EQ(later.GetRaster(), nullptr);
    later.OnDeviceReset();
    EXPECT_EQ(later.GetRaster(), nullptr);

    Platform::FailPoints::Arm("kit.raster.create", 1);
    ED::CScattering never(m_Effects, nullptr, nullptr);
    EXPECT_EQ(never.GetCamera(), nullptr);
    DeviceTrace().Clear();
    Gfx::Matrix view{};
    never.RenderScattering(nullptr, 1.0f, view, 1000.0f);
    EXPECT_EQ(Platform::Count(DeviceTrace(), "Draw*"), 0u);
    TwRw::CEffect* takes = Load("TakesScattering");
    never.BindScatteringTexture(takes);
    Platform::ComPtr<Gfx::IBaseTexture> bound;
    takes->GetD3DXEffect()->GetTexture(takes->m_Handles[TwRw::EffectHandle_ScatteringTexture],
                                       bound.ReleaseAndGetAddressOf());
    EXPECT_EQ(bound.Get(), nullptr);
}

}  // namespace
