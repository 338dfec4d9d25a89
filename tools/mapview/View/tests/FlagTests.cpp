// The sample map's flag on the running display: its morphing cloth takes
// the morph render callback, blows out in a second of display time and
// falls back in the next, and the picture shows it where its blend puts
// it; with the display's morph animation switched off it holds still.
// Probes: the flag's red band by the pole and its blue band at the free end
// (a mirrored, black or one-coloured picture fails them), and the pixels
// around the flag that change as it billows.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "Camera/Core/CameraCallbacks.h"
#include "Camera/Manager/CameraManager.h"
#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/DisplayEntities/Entity.h"
#include "EDisplay/Services/Entities/VisibleEntityManager.h"
#include "EDisplay/Services/Models/ModelSway.h"
#include "EDisplay/Services/Settings/RenderFlags.h"
#include "EDisplay/Services/Settings/RenderSettings.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "Platform/Gfx/Backends/GL/GLDevice.h"
#include "Platform/Gfx/Caps.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Morph.h"
#include "View/MapView.h"
#include "View/tests/PictureProbes.h"

namespace {

using MapViewTest::SPictureSpot;

// The flag's pole (the sample map's "SampleFlag" stands there); the cloth
// flies 200 east of it, 120 to 220 above the ground.
constexpr float kPoleX = 4900.0f, kPoleY = 5900.0f;

bool IsRed(const uint8_t* p) { return p[0] > p[1] + 40 && p[0] > p[2] + 40; }
bool IsBlue(const uint8_t* p) { return p[2] > p[0] + 40 && p[2] > p[1] + 20; }

struct SFlagSpots {
    SPictureSpot Red{kPoleX + 25, kPoleY, 170};    // the band by the pole
    SPictureSpot Blue{kPoleX + 175, kPoleY, 170};  // the band at the free end
    SPictureSpot Ground{kPoleX + 100, kPoleY - 400, 0};
    // The corners of the box the cloth moves in.
    SPictureSpot Box[4] = {{kPoleX - 20, kPoleY + 10, 0},
                           {kPoleX + 220, kPoleY + 10, 0},
                           {kPoleX - 20, kPoleY - 60, 240},
                           {kPoleX + 220, kPoleY - 60, 240}};
};

// The probes that fail on the picture of the flag (flat or billowed).
std::vector<std::string> FlagProbeFailures(const MapView::SPicture& picture, const SFlagSpots& s) {
    std::vector<std::string> failed;
    if (MapViewTest::CountNear(picture, s.Red, 2, IsRed) < 8) failed.emplace_back("the red band by the pole");
    if (MapViewTest::CountNear(picture, s.Blue, 2, IsBlue) < 8) failed.emplace_back("the blue band at the free end");
    if (MapViewTest::CountNear(picture, s.Red, 2, IsBlue) > 0) failed.emplace_back("no blue by the pole");
    if (MapViewTest::CountColours(picture) < 64) failed.emplace_back("more than one colour");
    return failed;
}

// The pixels inside the box's screen rectangle that differ between the two
// pictures.
int ChangedInBox(const MapView::SPicture& a, const MapView::SPicture& b, const SFlagSpots& s) {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (const SPictureSpot& corner : s.Box) {
        x0 = std::min(x0, corner.Sx), x1 = std::max(x1, corner.Sx);
        y0 = std::min(y0, corner.Sy), y1 = std::max(y1, corner.Sy);
    }
    int changed = 0;
    for (int y = static_cast<int>(y0); y <= static_cast<int>(y1); ++y) {
        for (int x = static_cast<int>(x0); x <= static_cast<int>(x1); ++x) {
            const uint8_t* p = MapViewTest::PicturePixel(a, float(x), float(y));
            const uint8_t* q = MapViewTest::PicturePixel(b, float(x), float(y));
            bool differs = false;
            for (int c = 0; c < 3; ++c) differs = differs || std::abs(p[c] - q[c]) > 12;
            changed += differs ? 1 : 0;
        }
    }
    return changed;
}

TEST(MapViewFlag, TheSampleMapsFlagBillowsOutAndBackWithTheDisplayClock) {
    Platform::Profile profile;
    if (!Platform::Gfx::GL::ContextProfile(nullptr, &profile))
        GTEST_SKIP() << "no EGL display: " << Platform::Gfx::GL::LastCreateError();
    MapView::CMapSession session;
    MapView::SError error;
    // Only the flag moves.
    ASSERT_TRUE(MapViewTest::OpenStillSampleView(session, kPoleX + 100.0f, kPoleY, 256));
    ED::CGlobalsBaseEx* base = ED::GetGlobalsBase();
    SFlagSpots spots;
    const auto project = [&](Platform::Kit::Camera&) {
        std::vector<SPictureSpot*> all{&spots.Red, &spots.Blue, &spots.Ground};
        for (SPictureSpot& corner : spots.Box) all.push_back(&corner);
        for (SPictureSpot* spot : all) {
            const float z = ECam::GetCameraCallbacks()->GetTerrainHeight(spot->X, spot->Y) + spot->Z;
            EXPECT_TRUE(ECam::GetCameraManager()->WorldToScreen(spot->X, spot->Y, z, spot->Sx, spot->Sy));
        }
    };
    MapView::SPicture flat, billowed, held, half, back;
    // The first frame finds the cells in view; the entities show from the
    // second.  (A display's first frame takes no time step.)
    session.Advance(0.1f);
    ASSERT_TRUE(session.Frame(flat, error)) << error.Reason;
    ASSERT_TRUE(session.Frame(flat, error, project)) << error.Reason;

    const uint32_t id = EGL::GetEntityManager()->GetEntityIDByScriptName("SampleFlag");
    ASSERT_NE(id, 0u);
    auto* display = dynamic_cast<ED::CEntity*>(ED::GetGlobalsLogic()->VisibleEntities->GetDisplayEntity(id));
    ASSERT_TRUE(display != nullptr && display->GetMainClump() != nullptr);
    ASSERT_EQ(display->GetMainClump()->GetNumAtomics(), 2);  // the cloth and the pole
    Platform::Kit::Atomic* cloth = display->GetMainClump()->Atomics()[0];
    EXPECT_EQ(cloth->GetRenderCallBack(), &ED::MorphRenderCallback);
    // How far out the cloth is drawn: 0 flat (target 0), 1 billowed
    // (target 1).
    const auto out = [cloth] {
        const Platform::Kit::MorphBlend b = Platform::Kit::MorphAtomicGetBlend(cloth);
        const float start = b.startTarget == 1 ? 1.0f : 0.0f, end = b.endTarget == 1 ? 1.0f : 0.0f;
        return start + (end - start) * b.fraction;
    };
    EXPECT_NEAR(out(), 0.0f, 0.01f);

    // A second on, the cloth has blown out (the second interpolator
    // starts at the billowed target).
    session.Advance(1.0f);
    ASSERT_TRUE(session.Frame(billowed, error)) << error.Reason;
    EXPECT_NEAR(out(), 1.0f, 0.01f);
    // The display's morph animation switched off: half a second later the
    // cloth has not moved.
    base->RenderSettings->SetFlag(ED::RenderFlagUpdateMorphAnim, true);
    session.Advance(0.5f);
    ASSERT_TRUE(session.Frame(held, error)) << error.Reason;
    EXPECT_NEAR(out(), 1.0f, 0.01f);
    // Switched on again, it falls back: half-way after half a second, flat
    // after a second.
    base->RenderSettings->SetFlag(ED::RenderFlagUpdateMorphAnim, false);
    session.Advance(0.5f);
    ASSERT_TRUE(session.Frame(half, error)) << error.Reason;
    EXPECT_NEAR(out(), 0.5f, 0.01f);
    session.Advance(0.5f);
    ASSERT_TRUE(session.Frame(back, error)) << error.Reason;
    EXPECT_NEAR(out(), 0.0f, 0.01f);

    for (const MapView::SPicture* picture : {&flat, &billowed, &back}) {
        EXPECT_EQ(FlagProbeFailures(*picture, spots), std::vector<std::string>{});
    }
    MapViewTest::ExpectProbesRejectFakes(flat, spots.Ground.Sx, spots.Ground.Sy,
                                         [&spots](const MapView::SPicture& p) { return FlagProbeFailures(p, spots); });
    // The billowing shows: many pixels around the flag change as it blows
    // out, and change again half-way back; none while it is held, and it
    // is drawn as it was once flat again.
    const int blownOut = ChangedInBox(flat, billowed, spots);
    EXPECT_GT(blownOut, 30);
    EXPECT_GT(ChangedInBox(billowed, half, spots), blownOut / 4);
    EXPECT_EQ(ChangedInBox(billowed, held, spots), 0);
    EXPECT_LE(ChangedInBox(flat, back, spots), blownOut / 10);
}

}  // namespace
