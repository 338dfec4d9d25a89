// The display_effects golden: the sample map's campfire south-west of the
// iron mine, from the strategy camera, after two seconds of its
// decorational fire effect.  The logic's effect has its display effect (a
// particle system with the fire model) through the effect types' display
// props; the flames show yellow and orange above the fire, and go when the
// particles are switched off.  Probes: the flames, the grey mine right of
// the fire (a mirrored picture fails), the green ground, and the picture
// is neither black nor one colour.  Chimney smoke made beside it drifts
// with the weather's wind, the fire does not.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "Camera/Core/CameraCallbacks.h"
#include "Camera/Manager/CameraManager.h"
#include "EDisplay/Services/Display/Display.h"
#include "EDisplay/Services/Display/DisplayLogic.h"
#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/Environment/IWeather.h"
#include "EDisplay/Services/Effects/ParticleSystemEffect.h"
#include "EDisplay/Services/Effects/VisibleEffectManager.h"
#include "EDisplay/Services/Settings/RenderFlags.h"
#include "EDisplay/Services/Settings/RenderSettings.h"
#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Props/EntityProps.h"
#include "Platform/Gfx/Backends/GL/GLDevice.h"
#include "Platform/Gfx/Caps.h"
#include "Platform/Gfx/Testing/GoldenTest.h"
#include "Platform/Kit/Particles/Particles.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "TwLib/IDManager/IDManager.h"
#include "View/MapView.h"
#include "View/tests/PictureProbes.h"

namespace {

constexpr uint32_t kEffectPictureSize = 256;

struct SEffectSpot {
    float X, Y, Z;  // Z above the ground
    float Sx = 0, Sy = 0;
};

const uint8_t* EffectPixel(const MapView::SPicture& picture, float sx, float sy) {
    const auto x = static_cast<uint32_t>(std::clamp(sx, 0.0f, float(picture.Width - 1)));
    const auto y = static_cast<uint32_t>(std::clamp(sy, 0.0f, float(picture.Height - 1)));
    return &picture.Rgba[(size_t(y) * picture.Width + x) * 4];
}

template <class F>
int EffectCountAround(const MapView::SPicture& picture, const SEffectSpot& spot, int radius, F&& test) {
    int count = 0;
    for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) count += test(EffectPixel(picture, spot.Sx + dx, spot.Sy + dy)) ? 1 : 0;
    }
    return count;
}

// The flames' yellow to orange (the embers' red and the logs' brown are
// darker in green).
bool IsFlame(const uint8_t* p) { return p[0] > 190 && p[1] > 90 && p[0] > p[2] + 90; }
bool IsGreen(const uint8_t* p) { return p[1] > p[0] + 10 && p[1] > p[2] + 10; }
bool IsStoneGrey(const uint8_t* p) {
    return std::abs(p[0] - p[1]) < 30 && std::abs(p[1] - p[2]) < 30 && p[0] + p[1] + p[2] > 60;
}

struct SEffectSpots {
    SEffectSpot Flames{6600, 4300, 70};
    SEffectSpot Iron{6800, 5100, 40};
    SEffectSpot Ground{6900, 4350, 0};
};

std::vector<std::string> EffectProbeFailures(const MapView::SPicture& picture, const SEffectSpots& s) {
    std::vector<std::string> failed;
    const auto check = [&failed](bool ok, const char* what) {
        if (!ok) failed.emplace_back(what);
    };
    check(EffectCountAround(picture, s.Flames, 8, IsFlame) > 12, "the flames");
    check(EffectCountAround(picture, s.Iron, 3, IsStoneGrey) > 15, "the iron mine");
    check(EffectCountAround(picture, s.Ground, 3, IsGreen) > 40, "the ground");
    std::set<uint32_t> colours;
    for (size_t i = 0; i + 3 < picture.Rgba.size(); i += 4) {
        colours.insert(picture.Rgba[i] | picture.Rgba[i + 1] << 8 | picture.Rgba[i + 2] << 16);
    }
    check(colours.size() > 64, "more than one colour");
    return failed;
}

TEST(MapViewEffects, TheSampleMapsCampfireBurnsWithItsParticleEffect) {
    Platform::Profile profile;
    if (!Platform::Gfx::GL::ContextProfile(nullptr, &profile))
        GTEST_SKIP() << "no EGL display: " << Platform::Gfx::GL::LastCreateError();
    MapView::CMapSession session;
    MapView::SError error;
    ASSERT_TRUE(session.Open(TW_SAMPLE_MAP, kEffectPictureSize, error)) << error.File << ": " << error.Reason;
    MapView::SStrategyView view;
    view.LookAtX = 6800.0f;
    view.LookAtY = 4550.0f;
    view.Zoom = 0.1f;
    view.Rotation = 0.0f;
    session.PlaceStrategyCamera(view);
    SEffectSpots spots;
    const auto project = [&](Platform::Kit::Camera&) {
        for (SEffectSpot* spot : {&spots.Flames, &spots.Iron, &spots.Ground}) {
            const float z = ECam::GetCameraCallbacks()->GetTerrainHeight(spot->X, spot->Y) + spot->Z;
            EXPECT_TRUE(ECam::GetCameraManager()->WorldToScreen(spot->X, spot->Y, z, spot->Sx, spot->Sy));
        }
    };

    // The campfire's logic effect got its display effect: the fire model
    // in the display's world.
    const uint32_t campfire = EGL::GetEntityManager()->GetEntityIDByScriptName("SampleCampfire");
    ASSERT_NE(campfire, 0u);
    const EGL::CEntity* entity = EGL::CBehavior::GetEntityIfValid(campfire);
    ASSERT_NE(entity, nullptr);
    ASSERT_NE(entity->DecorationalEffectID, 0);
    MapView::SPicture picture;
    ASSERT_TRUE(session.Frame(picture, error)) << error.Reason;
    ED::CVisibleEffectManager* effects = ED::GetVisibleEffectManager();
    ASSERT_NE(effects, nullptr);
    auto* fire = dynamic_cast<ED::CEffectParticleSystem*>(effects->GetDisplayEffect(entity->DecorationalEffectID));
    ASSERT_NE(fire, nullptr);
    ASSERT_NE(fire->GetClump(), nullptr);
    EXPECT_NE(fire->GetClump()->GetWorld(), nullptr);

    // Two seconds of flames, frame by frame.
    for (int i = 0; i < 20; ++i) {
        session.Advance(0.1f);
        ASSERT_TRUE(session.Frame(picture, error)) << error.Reason;
    }
    EXPECT_GT(fire->LiveParticleCount(), 20u);
    session.Advance(0.1f);
    ASSERT_TRUE(session.Frame(picture, error, project)) << error.Reason;
    EXPECT_EQ(EffectProbeFailures(picture, spots), std::vector<std::string>{});
    EXPECT_LT(spots.Flames.Sx + 20.0f, spots.Iron.Sx);  // west is left

    // Without particles the flames go; the rest stays.
    ED::CGlobalsBaseEx* base = ED::GetGlobalsBase();
    ASSERT_TRUE(base != nullptr && base->RenderSettings != nullptr);
    base->RenderSettings->SetFlag(ED::RenderFlagParticles, true);
    MapView::SPicture dark;
    ASSERT_TRUE(session.Frame(dark, error)) << error.Reason;
    base->RenderSettings->SetFlag(ED::RenderFlagParticles, false);
    EXPECT_LT(EffectCountAround(dark, spots.Flames, 8, IsFlame) * 4, EffectCountAround(picture, spots.Flames, 8, IsFlame));
    EXPECT_EQ(EffectProbeFailures(dark, spots), std::vector<std::string>{"the flames"});

    // The probes catch a mirrored, a black and a one-colour picture.
    MapView::SPicture mirrored = picture, black = picture, flat = picture;
    for (uint32_t y = 0; y < picture.Height; ++y) {
        for (uint32_t x = 0; x < picture.Width; ++x) {
            const size_t to = (size_t(y) * picture.Width + x) * 4;
            const size_t from = (size_t(y) * picture.Width + (picture.Width - 1 - x)) * 4;
            const size_t ground = (size_t(spots.Ground.Sy) * picture.Width + size_t(spots.Ground.Sx)) * 4;
            for (int c = 0; c < 4; ++c) {
                mirrored.Rgba[to + c] = picture.Rgba[from + c];
                black.Rgba[to + c] = c == 3 ? 255 : 0;
                flat.Rgba[to + c] = c == 3 ? 255 : picture.Rgba[ground + c];
            }
        }
    }
    EXPECT_FALSE(EffectProbeFailures(mirrored, spots).empty());
    EXPECT_FALSE(EffectProbeFailures(black, spots).empty());
    EXPECT_FALSE(EffectProbeFailures(flat, spots).empty());

    Platform::Gfx::Testing::ExpectGolden(TW_GOLDEN_DIR, TW_BINARY_DIR, "display_effects", MapViewTest::PictureImage(picture));

    // Chimney smoke drifts with the weather's wind: its model lets the
    // environment push its particles (a quarter of the full push); each
    // update moves every particle along x by half the wind at the
    // display's frame time times a quarter.  The fire keeps out of the wind.
    for (Platform::Kit::Atomic* atomic : fire->GetClump()->Atomics()) {
        if (Platform::Kit::ParticleData* data = atomic->GetParticleData()) {
            for (const auto& emitter : data->emitters) EXPECT_FALSE(emitter->HasUpdateCallBack());
        }
    }
    const Tw::CIDManager* types = Tw::GetIDManagerByKey(EGL::kEffectTypesIDManagerKey);
    ASSERT_NE(types, nullptr);
    const uint32_t smokeType = types->GetIDByName("FX_ChimneySmoke");
    ASSERT_NE(smokeType, 0u);
    const uint32_t smoke = session.GetLogic()->CreateEffect(smokeType, EGL::C2DVector(6700.0f, 4500.0f), 0);
    ASSERT_NE(smoke, 0u);
    for (int i = 0; i < 20; ++i) {
        session.Advance(0.1f);
        ASSERT_TRUE(session.Frame(picture, error)) << error.Reason;
    }
    auto* display = dynamic_cast<ED::CEffectParticleSystem*>(ED::GetVisibleEffectManager()->GetDisplayEffect(smoke));
    ASSERT_NE(display, nullptr);
    ASSERT_NE(display->GetClump(), nullptr);
    EXPECT_GT(display->LiveParticleCount(), 10u);
    std::vector<Platform::Kit::Emitter*> emitters;
    for (Platform::Kit::Atomic* atomic : display->GetClump()->Atomics()) {
        if (Platform::Kit::ParticleData* data = atomic->GetParticleData()) {
            for (const auto& emitter : data->emitters) emitters.push_back(emitter.get());
        }
    }
    ASSERT_FALSE(emitters.empty());
    const ED::CGlobalsLogicEx* logic = ED::GetGlobalsLogic();
    ASSERT_TRUE(logic != nullptr && logic->Weather != nullptr);
    const float time = ED::GetDisplay()->GetDisplayLogic()->GetLastFrameTime();
    const float push = logic->Weather->GetWindAt(time) * 0.5f * 0.25f;
    ASSERT_GT(push, 0.1f) << "the sample's weather blows";
    for (Platform::Kit::Emitter* emitter : emitters) {
        ASSERT_TRUE(emitter->HasUpdateCallBack());
        // One more update, so short that the particles themselves barely
        // move and none is emitted: the wind's push is what moves them.
        emitter->Props().flags &= ~Platform::Kit::EMITTER_EMIT;
        Platform::Kit::Sphere before{}, after{};
        ASSERT_TRUE(emitter->GetBounds(&before));
        emitter->Update(Platform::Kit::MatrixIdentityKit(), 1e-4f);
        ASSERT_TRUE(emitter->GetBounds(&after));
        EXPECT_NEAR(after.center.x - before.center.x, push, 0.02f);
        EXPECT_NEAR(after.center.y, before.center.y, 0.02f);
    }
}

}  // namespace
