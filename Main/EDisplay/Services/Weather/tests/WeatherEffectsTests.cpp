// The weather effects over a fake weather context: the wind field's step,
// the snow's flake count and motion, the rain's splash slots and the
// lightning's bolt and flash.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "EDisplay/Props/WeatherEffectProps.h"
#include "EDisplay/Services/Effects/Effect.h"
#include "EDisplay/Services/Weather/LightningEffect.h"
#include "EDisplay/Services/Weather/RainEffect.h"
#include "EDisplay/Services/Weather/SnowEffect.h"
#include "EDisplay/Services/Weather/StableFluids.h"
#include "EDisplay/Services/Weather/WeatherContext.h"
#include "Platform/Kit/Particles/Particles.h"
#include "Platform/Kit/Raster/Raster.h"
#include "Platform/Kit/Raster/Texture.h"
#include "Platform/Kit/Testing/KitTest.h"
#include "TwRwExt/Models/AtomicCallbacks.h"

namespace {

namespace Kit = Platform::Kit;
namespace Gfx = Platform::Gfx;

// --- the wind field ----------------------------------------------------------------

constexpr int32_t kFluidN = 8;

ED::SFluidGrid FluidGrid(float seed) {
    ED::SFluidGrid grid((kFluidN + 2) * (kFluidN + 2));
    for (size_t k = 0; k < grid.size(); ++k) grid[k] = seed + static_cast<float>(k % 13) - static_cast<float>(k % 7) * 0.5f;
    return grid;
}

float& FluidCell(ED::SFluidGrid& grid, int32_t i, int32_t j) { return grid[static_cast<size_t>(i + (kFluidN + 2) * j)]; }

TEST(StableFluids, BordersWrapTheNormalComponentAndCopyTheRest) {
    const int32_t n = kFluidN;
    for (int32_t kind : {0, 1, 2}) {
        ED::SFluidGrid x = FluidGrid(1.0f);
        ED::SetFluidBorders(n, kind, x);
        for (int32_t k = 1; k <= n; ++k) {
            EXPECT_EQ(FluidCell(x, 0, k), FluidCell(x, kind == 1 ? n : 1, k)) << kind << " left " << k;
            EXPECT_EQ(FluidCell(x, n + 1, k), FluidCell(x, kind == 1 ? 1 : n, k)) << kind << " right " << k;
            EXPECT_EQ(FluidCell(x, k, 0), FluidCell(x, k, kind == 2 ? n : 1)) << kind << " bottom " << k;
            EXPECT_EQ(FluidCell(x, k, n + 1), FluidCell(x, k, kind == 2 ? 1 : n)) << kind << " top " << k;
        }
        EXPECT_FLOAT_EQ(FluidCell(x, 0, 0), 0.5f * (FluidCell(x, 1, 0) + FluidCell(x, 0, 1)));
        EXPECT_FLOAT_EQ(FluidCell(x, n + 1, 0), 0.5f * (FluidCell(x, n, 0) + FluidCell(x, n + 1, 1)));
        EXPECT_FLOAT_EQ(FluidCell(x, 0, n + 1), 0.5f * (FluidCell(x, 1, n + 1) + FluidCell(x, 0, n)));
        EXPECT_FLOAT_EQ(FluidCell(x, n + 1, n + 1), 0.5f * (FluidCell(x, n, n + 1) + FluidCell(x, n + 1, n)));
    }
}

TEST(StableFluids, OneStepIsDeterministicAndCarriesAGustDivergenceFree) {
    const auto run = [] {
        ED::SFluidGrid u(100, 0.0f), v(100, 0.0f), us(100, 0.0f), vs(100, 0.0f);
        FluidCell(us, 3, 4) = 50.0f;
        FluidCell(vs, 6, 5) = -20.0f;
        ED::StableFluidVelocityStep(kFluidN, u, v, us, vs, 0.15f, 0.025f);
        return std::pair{u, v};
    };
    auto [u, v] = run();
    const auto [u2, v2] = run();
    EXPECT_EQ(u, u2);
    EXPECT_EQ(v, v2);
    // The gusts move the air their way.
    EXPECT_GT(FluidCell(u, 3, 4), 0.0f);
    EXPECT_LT(FluidCell(v, 6, 5), 0.0f);
    // The step's grid, worked out apart in double precision: inner cells,
    // the wrapped left and right borders of u and bottom and top of v.
    struct SGolden {
        bool U;
        int32_t I, J;
        float Value;
    };
    const SGolden golden[] = {
        {true, 3, 4, 0.4218695f},   {false, 6, 5, -0.1680448f}, {true, 0, 4, 0.0148470f},  {true, 9, 4, 0.0486983f},
        {false, 6, 0, -0.0047450f}, {false, 6, 9, -0.0064164f}, {true, 5, 5, 0.0132908f}, {false, 2, 3, 0.0799364f},
    };
    for (const SGolden& g : golden) {
        EXPECT_NEAR(FluidCell(g.U ? u : v, g.I, g.J), g.Value, 2e-5f) << (g.U ? "u " : "v ") << g.I << ", " << g.J;
    }
    // Too small grids are left alone.
    ED::SFluidGrid small(4, 1.0f);
    ED::StableFluidVelocityStep(kFluidN, small, small, small, small, 0.15f, 0.1f);
    EXPECT_EQ(small, ED::SFluidGrid(4, 1.0f));
}

// --- the context and the views ---------------------------------------------------

struct SWeatherView final : EGL::IEffectDisplay {
    int32_t StartTurn = 0, Duration = 0;
    float X = 1000, Y = 2000;
    uint32_t GetEffectType() const override { return 1; }
    void GetTypeAndID(uint32_t& type, uint32_t& id) const override { type = 1, id = 1; }
    void GetPlacement(int32_t& start, int32_t& duration, float& x, float& y, float& orientation) const override {
        start = StartTurn, duration = Duration, x = X, y = Y, orientation = 0;
    }
    uint32_t GetPlayerID() const override { return 0; }
};

// A camera over flat ground at height 0, looking along +y and down; the ray
// through any screen point meets the ground below the camera's look point.
class WeatherEffects : public Kit::Testing::KitDataTest {
protected:
    void SetUp() override {
        KitDataTest::SetUp();
        ED::SWeatherContext& context = ED::GetWeatherContext();
        context = ED::SWeatherContext{};
        context.Camera = [this](ED::SWeatherCamera& camera) {
            camera = Camera;
            return true;
        };
        context.EnvironmentValue = [this](const char* name) {
            return std::string(name) == "SnowStrength" ? Snow : std::string(name) == "RainStrength" ? Rain : 0.0f;
        };
        context.ScreenRay = [this](float x, float y, Gfx::Vec3& start, Gfx::Vec3& end) {
            start = Camera.Position;
            end = {Camera.Position.x + (x - 400.0f) * 10.0f, Camera.Position.y + 3000.0f + y, -1e5f};
            return true;
        };
        context.IntersectLandscape = [](const Gfx::Vec3& start, const Gfx::Vec3& end, Gfx::Vec3& hit) {
            if (start.z <= 0.0f || end.z >= 0.0f) return false;
            const float t = start.z / (start.z - end.z);
            hit = {start.x + (end.x - start.x) * t, start.y + (end.y - start.y) * t, 0.0f};
            return true;
        };
        context.TerrainHeight = [](float, float) { return 0.0f; };
        context.WaterHeight = [](float, float) { return 5.0f; };
        context.VisibleWater = [] { return true; };
        context.Wetness = [] { return 1.0f; };
        context.Ice = [this] { return Ice; };
        Camera.Position = {0, 0, 1500};
        Camera.At = {0, 0.8f, -0.6f};
        Camera.Width = 800;
        Camera.Height = 600;
    }
    void TearDown() override {
        ED::GetWeatherContext() = ED::SWeatherContext{};
        ED::GetEffectContext() = ED::SEffectContext{};
        KitDataTest::TearDown();
    }

    ED::SWeatherCamera Camera;
    float Snow = 1.0f, Rain = 0.0f, Ice = 0.0f;
    SWeatherView View;
};

// --- snow ----------------------------------------------------------------------------

TEST(SnowTarget, BuildsUpMeltsAndNeverOverrunsTheTank) {
    ED::CEffectSnowProps props;  // 3000 at most, 100 up and 50 down a second
    struct SCase {
        float Strength, Elapsed;
        int32_t Duration;
        uint32_t Target;
    };
    const SCase cases[] = {
        {1.0f, 5.0f, 0, 500},      // building up
        {0.5f, 100.0f, 0, 1500},   // full at half strength; no duration: never melts
        {1.0f, 0.5f, 10, 50},      // within the duration
        {1.0f, 2.0f, 10, 50},      // one second in: 100, less a second of melting
        {1.0f, 4.0f, 10, 0},       // melted away
        {1.0f, -1.0f, 0, 0},       // not started yet
        {3.0f, 1000.0f, 0, 3000},  // a strength above 1 stays within the tank
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(ED::SnowTargetCount(props, c.Strength, c.Elapsed, c.Duration), c.Target)
            << c.Strength << " " << c.Elapsed << " " << c.Duration;
    }
    props.MaxParticlesNum = 1000000;  // set past the reader's cap: the tank's limit still holds
    EXPECT_EQ(ED::SnowTargetCount(props, 1.0f, 1e6f, 0), ED::CEffectSnowProps::kMaxParticlesLimit);
    EXPECT_EQ(ED::SnowNextCount(10, 500, 11, 6), 21u);
    EXPECT_EQ(ED::SnowNextCount(10, 15, 11, 6), 15u);
    EXPECT_EQ(ED::SnowNextCount(100, 0, 11, 6), 94u);
    EXPECT_EQ(ED::SnowNextCount(100, 97, 11, 6), 97u);
}

TEST_F(WeatherEffects, SnowGrowsByItsRateAndStrengthZeroClearsEveryFlake) {
    ED::CEffectSnowProps props;
    props.Class = ED::CEffectSnow::kClassId;
    ED::CEffectSnow snow;
    snow.Init(&View, &props);
    ASSERT_NE(snow.GetTank(), nullptr);
    snow.Update(0, 1.0f);  // the start
    EXPECT_TRUE(snow.GetFlakes().empty());
    size_t before = 0;
    for (int step = 1; step <= 20; ++step) {
        snow.Update(0, 1.0f + 0.05f * static_cast<float>(step));
        const size_t count = snow.GetFlakes().size();
        EXPECT_LE(count, before + static_cast<size_t>(100 * 0.05f) + 1) << step;
        EXPECT_GT(count, before) << step;
        before = count;
    }
    EXPECT_EQ(snow.GetTank()->GetActiveCount(), static_cast<int>(before));
    // The cylinder lies half a radius ahead of the camera.
    EXPECT_NEAR(snow.GetCentre().y, 1000.0f, 1e-3f);
    for (const ED::SSnowFlake& flake : snow.GetFlakes()) {
        EXPECT_LE(flake.X * flake.X + flake.Y * flake.Y, 2000.0f * 2000.0f);
        EXPECT_LE(flake.Z, 250.0f);
    }
    Snow = 0.0f;
    snow.Update(0, 3.0f);
    EXPECT_TRUE(snow.GetFlakes().empty());
    EXPECT_EQ(snow.GetTank()->GetActiveCount(), 0);
}

// One flake and a moving camera; no fall, no wind.
TEST_F(WeatherEffects, SnowFlakesFollowTheCylinderOrAreReflectedOrWrapped) {
    ED::CEffectSnowProps props;
    props.Class = ED::CEffectSnow::kClassId;
    props.MaxParticlesNum = 1;
    props.NewParticlesPerSecond = 1000;
    props.ParticleZSpeedMin = props.ParticleZSpeedMax = 0.0f;
    props.FlowSimulationDeltaTime = 1e9f;
    ED::CEffectSnow snow;
    snow.Init(&View, &props);
    snow.Update(0, 1.0f);
    snow.Update(0, 1.1f);
    ASSERT_EQ(snow.GetFlakes().size(), 1u);
    ED::SSnowFlake& flake = snow.Flakes()[0];
    const auto moveTo = [&](float x, float y, float time) {
        Camera.Position.x = x, Camera.Position.y = y;
        snow.Update(0, time);
    };
    // A step of the camera moves the flake back by it within the cylinder.
    flake.X = 100, flake.Y = 0;
    moveTo(300, 0, 1.2f);
    EXPECT_NEAR(flake.X, -200.0f, 1e-3f);
    EXPECT_NEAR(flake.Y, 0.0f, 1e-3f);
    // A jump of a radius or more leaves it where it is in the cylinder.
    moveTo(300 + 2000, 0, 1.3f);
    EXPECT_NEAR(flake.X, -200.0f, 1e-3f);
    // A step that would push it out reflects it across the step's direction.
    flake.X = -1900, flake.Y = 300;
    moveTo(2300 + 200, 0, 1.4f);
    EXPECT_NEAR(flake.X, 1900.0f, 1e-3f);
    EXPECT_NEAR(flake.Y, 300.0f, 1e-3f);
    // The wind blowing it out puts it on the opposite side.
    props.WindSpeedScale = 1.0f;
    std::fill(snow.WindU().begin(), snow.WindU().end(), 1000.0f);  // 100 units a 0.1 s step
    flake.X = 1950, flake.Y = 0;
    moveTo(2500, 0, 1.5f);
    EXPECT_NEAR(flake.X, -1950.0f, 1e-2f);
    flake.X = 0;
    moveTo(2500, 0, 1.6f);
    EXPECT_NEAR(flake.X, 100.0f, 1e-2f);
}

TEST_F(WeatherEffects, SnowNeedsItsOwnPropsAndAViewDirection) {
    ED::CEffectProps plain;
    ED::CEffectSnow inert;
    inert.Init(&View, &plain);
    inert.Update(0, 1.0f);
    inert.Update(0, 2.0f);
    EXPECT_TRUE(inert.GetFlakes().empty());
    EXPECT_EQ(inert.GetTank(), nullptr);
    ED::CEffectSnowProps props;
    ED::CEffectSnow snow;
    snow.Init(&View, &props);
    Camera.At = {0, 0, -1};  // straight down: no direction to lead the cylinder
    snow.Update(0, 1.0f);
    snow.Update(0, 2.0f);
    EXPECT_TRUE(snow.GetFlakes().empty());
}

// --- rain ----------------------------------------------------------------------------

TEST_F(WeatherEffects, SplashesKeepToTheirTargetNearTheCamera) {
    Rain = 0.5f;
    ED::CGroundSplashes ground;
    EXPECT_EQ(ground.GetTarget(), 100u);
    ground.Update(0, 1.0f);
    EXPECT_EQ(ground.CountLive(), 100u);
    for (int i = 0; i < 200; ++i) {
        const Gfx::Vec4& slot = ground.GetSlots()[i];
        if (slot.x == 0.0f) continue;
        EXPECT_FLOAT_EQ(slot.z, 6.0f) << i;  // on the water, above the ground, plus 1
        EXPECT_GE(slot.w, 20.0f);
        EXPECT_LE(slot.w, 61.0f);
        EXPECT_LE(std::hypot(slot.x - Camera.Position.x, slot.y - Camera.Position.y), 12000.0f + 1000.0f);
    }
    for (int step = 1; step <= 40; ++step) {
        ground.Update(0, 1.0f + 0.5f * static_cast<float>(step));
        EXPECT_LE(ground.CountLive(), 100u) << step;
    }
    EXPECT_GT(ground.CountLive(), 90u);
    // From 5000 above the surface, or looking up, no new splashes.
    for (const auto& [height, atZ] : {std::pair{5006.0f, -0.6f}, std::pair{1500.0f, 0.2f}}) {
        ED::CGroundSplashes none;
        Camera.Position.z = height;
        Camera.At.z = atZ;
        none.Update(0, 1.0f);
        EXPECT_EQ(none.CountLive(), 0u) << height;
    }
    ED::GetWeatherContext().ReducedShaders = true;
    ED::CGroundSplashes reduced;
    reduced.Update(0, 1.0f);
    EXPECT_EQ(reduced.CountLive(), 0u);
}

TEST_F(WeatherEffects, IceStopsTheWaterSplashesAndDryWeatherTheRain) {
    EXPECT_FLOAT_EQ(ED::RainWaterSplashFactor(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(ED::RainWaterSplashFactor(0.2f), 0.4f);
    EXPECT_FLOAT_EQ(ED::RainWaterSplashFactor(0.4f), 0.0f);
    ED::CDisplayEffectRainProps props;
    props.Class = ED::CDisplayEffectRain::kClassId;
    ED::CDisplayEffectRain rain;
    rain.Init(&View, &props);
    Rain = 0.5f;
    Ice = 0.4f;
    rain.Update(0, 1.0f);  // the start
    EXPECT_EQ(rain.GetGroundSplashes().CountLive(), 0u);
    rain.Update(0, 1.1f);
    EXPECT_TRUE(rain.IsInWorld());
    EXPECT_EQ(rain.GetWaterSplashes().CountLive(), 0u);
    EXPECT_EQ(rain.GetGroundSplashes().CountLive(), 100u);
    Rain = 0.0f;
    rain.Update(0, 1.2f);
    EXPECT_FALSE(rain.IsInWorld());
}

// --- lightning -----------------------------------------------------------------------

TEST(LightningFlash, TwoFlashesOverTheDuration) {
    struct SCase {
        float Elapsed;
        int32_t Duration;
        int Level;
    };
    const SCase cases[] = {
        {0.375f, 10, 255}, {0.0f, 10, 25},  {0.1875f, 10, 127}, {0.4375f, 10, 127},
        {0.875f, 10, 255}, {5.0f, 10, 25},  {-1.0f, 10, 25},    {3.0f, 0, 255},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(ED::LightningFlashLevel(c.Elapsed, c.Duration), c.Level) << c.Elapsed << " " << c.Duration;
    }
}

class LightningEffect : public WeatherEffects {
protected:
    void SetUp() override {
        WeatherEffects::SetUp();
        // Pieces of 32 x 128 (forks), 64 x 64 and 16 x 64.
        const int sizes[6][2] = {{32, 128}, {32, 128}, {64, 64}, {64, 64}, {16, 64}, {16, 64}};
        for (const auto& size : sizes) {
            Kit::Raster* raster = Kit::Raster::Create(size[0], size[1], 32, Kit::RASTER_TEXTURE | Kit::RASTER_DONTALLOCATE);
            m_Textures.push_back(Kit::Texture::Create(raster));
        }
        ED::GetWeatherContext().EffectTexture = [this](uint32_t id) {
            return id >= 1 && id <= m_Textures.size() ? m_Textures[id - 1] : nullptr;
        };
        m_Props.Textures = {1, 2, 3, 4, 5, 6};
    }
    void TearDown() override {
        for (Kit::Texture* texture : m_Textures) Kit::Texture::Destroy(texture);
        WeatherEffects::TearDown();
    }
    std::vector<Kit::Texture*> m_Textures;
    ED::CEffectProps m_Props;
};

TEST_F(LightningEffect, TheBoltStandsOnTheGroundWithinItsLimits) {
    for (int32_t start : {0, 7, 120}) {
        View.StartTurn = start;
        ED::CDisplayEffectLightning bolt;
        bolt.Init(&View, &m_Props);
        const uint32_t segments = bolt.GetSegmentCount();
        ASSERT_GT(segments, 0u);
        ASSERT_LE(segments, ED::CDisplayEffectLightning::kMaxSegments);
        ASSERT_EQ(bolt.GetVertices().size(), 4u * segments);
        // The first piece starts on the ground at the effect; no piece starts above 8000.
        const std::vector<float>& points = bolt.GetPlanePoints();
        EXPECT_FLOAT_EQ(points[3], 0.0f);
        EXPECT_GT(points[1], 0.0f);
        for (uint32_t k = 0; k < segments; ++k) {
            const float y0 = points[8 * k + 1], y1 = points[8 * k + 3];
            EXPECT_LT(std::min(y0, y1), ED::CDisplayEffectLightning::kMaxHeight) << k;
            EXPECT_LT(bolt.GetSegmentTexture(k), 6u);
        }
        EXPECT_FLOAT_EQ(bolt.GetVertices()[1].pos.z, 5.0f);  // over the water at height 5
        // The bolt's plane runs across the view (+y): its points differ only in x.
        for (const Kit::Im3DVertex& v : bolt.GetVertices()) EXPECT_FLOAT_EQ(v.pos.y, 2000.0f);
        // Its brightness follows the flash.
        View.Duration = 10;
        const float begin = static_cast<float>(start) * 0.1f;
        bolt.Update(0, begin + 0.375f);  // the first flash's peak, within the time's rounding
        EXPECT_GE(bolt.GetVertices()[0].argb & 0xFFu, 254u);
        EXPECT_EQ(bolt.GetVertices()[0].argb >> 24, 0xFFu);
        bolt.Update(0, begin);
        EXPECT_EQ(bolt.GetVertices()[0].argb, 0xFF191919u);
        View.Duration = 0;
    }
}

TEST_F(LightningEffect, FewerThanFiveTexturesMakeNoBoltAndEachBoltTakesItsOwnShape) {
    m_Props.Textures = {1, 2, 3, 4};
    ED::CDisplayEffectLightning bolt;
    bolt.Init(&View, &m_Props);
    EXPECT_EQ(bolt.GetSegmentCount(), 0u);
    bolt.Update(0, 1.0f);
    bolt.Render();
    // Tall forks alone climb fast, but a long run of them stays within the segment limit.
    m_Props.Textures = {1, 1, 1, 1, 1};
    for (int32_t start = 1; start <= 20; ++start) {
        View.StartTurn = start;
        ED::CDisplayEffectLightning many;
        many.Init(&View, &m_Props);
        EXPECT_LE(many.GetSegmentCount(), ED::CDisplayEffectLightning::kMaxSegments);
    }
    // Bolts at other times or places take other shapes; the process's
    // generator is left alone.
    m_Props.Textures = {1, 2, 3, 4, 5, 6};
    TwRw::SetRandom15Seed(5);
    View.StartTurn = 3;
    ED::CDisplayEffectLightning first, again, elsewhere;
    first.Init(&View, &m_Props);
    again.Init(&View, &m_Props);
    View.X += 700;
    elsewhere.Init(&View, &m_Props);
    EXPECT_EQ(first.GetPlanePoints(), again.GetPlanePoints());
    EXPECT_NE(first.GetPlanePoints(), elsewhere.GetPlanePoints());
    TwRw::SetRandom15Seed(5);
    const uint32_t fresh = TwRw::Random15();
    TwRw::SetRandom15Seed(5);
    ED::CDisplayEffectLightning more;
    more.Init(&View, &m_Props);
    EXPECT_EQ(TwRw::Random15(), fresh);
}

}  // namespace
