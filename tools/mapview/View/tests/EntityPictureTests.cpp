// The display_static_entities golden: the east end of the row of static
// entities on the sample map's southern slope (the iron mine, herbs and a
// dead deer) and the pit cut into the plain east of them, from the
// strategy camera.  Probes: the pit's floor shows grey stone where the
// terrain has its hole, and the ground seam between the pit's rim and the
// hole's edge shows ground, not the clear colour behind the map; the mine
// stands grey and the deer brown on the green slope; the pit lies right of
// the mine (a mirrored picture fails), and the picture is neither black
// nor one colour.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "Camera/Core/CameraCallbacks.h"
#include "Camera/Manager/CameraManager.h"
#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/DisplayEntities/EmbeddedEntity.h"
#include "EDisplay/Services/Entities/VisibleEntityManager.h"
#include "EDisplay/Services/DisplayEntities/Entity.h"
#include "EDisplay/Services/Settings/RenderFlags.h"
#include "EDisplay/Services/Settings/RenderSettings.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/GameLogicLandscape.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/TerrainHiRes.h"
#include "EGameLogic/Landscape/TerrainLowRes.h"
#include "EGameLogic/Landscape/TerrainVertexColors.h"
#include "TwLib/IDManager/IDManager.h"
#include "Platform/Gfx/Backends/GL/GLDevice.h"
#include "Platform/Gfx/Caps.h"
#include "Platform/Gfx/Testing/GoldenTest.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/Geometry.h"
#include "TwRwExt/Engine/AtomData.h"
#include "View/MapView.h"
#include "View/tests/PictureProbes.h"

namespace {

constexpr uint32_t kEntityPictureSize = 256;

using SEntitySpot = MapViewTest::SPictureSpot;
using MapViewTest::PicturePixel;

// Pixels within `radius` of a spot that satisfy `test`.
template <class F>
int CountAround(const MapView::SPicture& picture, const SEntitySpot& spot, int radius, F&& test) {
    return MapViewTest::CountNear(picture, spot, radius, std::forward<F>(test));
}

bool IsGreenGround(const uint8_t* p) { return p[1] > p[0] + 10 && p[1] > p[2] + 10; }
bool IsGrey(const uint8_t* p) {
    return std::abs(p[0] - p[1]) < 30 && std::abs(p[1] - p[2]) < 30 && p[0] + p[1] + p[2] > 60;
}

struct SEntitySpots {
    SEntitySpot Pit{8400, 5200, -110};  // the pit's floor
    SEntitySpot Seam{8660, 5250, 2};    // between the pit's rim and the hole's edge
    SEntitySpot Iron{6800, 5100, 40};
    SEntitySpot Deer{7800, 5400, 20};
    SEntitySpot Ground{7300, 5700, 0};
};

// The probes that fail on the picture.
std::vector<std::string> EntityProbeFailures(const MapView::SPicture& picture, const SEntitySpots& s) {
    std::vector<std::string> failed;
    const auto check = [&failed](bool ok, const char* what) {
        if (!ok) failed.emplace_back(what);
    };
    // The pit's floor: grey stone in the terrain's hole.
    check(CountAround(picture, s.Pit, 3, IsGrey) > 30 && CountAround(picture, s.Pit, 3, IsGreenGround) == 0,
          "the pit's floor");
    // Between the rim and the hole's edge the seam shows the ground: not
    // the clear colour (the sky's, as in the corner) an open hole shows.
    const uint8_t* clear = PicturePixel(picture, 1, 1);
    const auto isClear = [clear](const uint8_t* p) {
        return std::abs(p[0] - clear[0]) < 8 && std::abs(p[1] - clear[1]) < 8 && std::abs(p[2] - clear[2]) < 8;
    };
    check(CountAround(picture, s.Seam, 1, isClear) == 0 && CountAround(picture, s.Seam, 1, IsGreenGround) > 0,
          "the ground seam");
    check(CountAround(picture, s.Ground, 3, IsGreenGround) > 40, "the open ground");
    // The mine stands grey and the deer brown on the green slope, west of
    // the pit.
    check(CountAround(picture, s.Iron, 2, IsGrey) > 8, "the iron mine");
    check(CountAround(picture, s.Deer, 2, [](const uint8_t* p) { return p[0] > p[1] + 20 && p[0] > p[2] + 20; }) > 4,
          "the dead deer");
    std::set<uint32_t> colours;
    for (size_t i = 0; i + 3 < picture.Rgba.size(); i += 4) {
        colours.insert(picture.Rgba[i] | picture.Rgba[i + 1] << 8 | picture.Rgba[i + 2] << 16);
    }
    check(colours.size() > 64, "more than one colour");
    return failed;
}

TEST(MapViewEntities, TheSampleMapsStaticAndEmbeddedEntitiesShowTheirModelsAndGround) {
    Platform::Profile profile;
    if (!Platform::Gfx::GL::ContextProfile(nullptr, &profile))
        GTEST_SKIP() << "no EGL display: " << Platform::Gfx::GL::LastCreateError();
    MapView::CMapSession session;
    MapView::SError error;
    ASSERT_TRUE(session.Open(TW_SAMPLE_MAP, kEntityPictureSize, error)) << error.File << ": " << error.Reason;
    MapView::SStrategyView view;
    view.LookAtX = 7700.0f;
    view.LookAtY = 5350.0f;
    view.Zoom = 0.15f;
    view.Rotation = 0.0f;
    session.PlaceStrategyCamera(view);
    // The wood in front of the pit is left out: this picture shows the
    // static entities.
    ED::CGlobalsBaseEx* base = ED::GetGlobalsBase();
    ASSERT_TRUE(base != nullptr && base->RenderSettings != nullptr);
    base->RenderSettings->SetFlag(ED::RenderFlagSpeedTrees, true);
    SEntitySpots spots;
    const auto project = [&](Platform::Kit::Camera&) {
        for (SEntitySpot* spot : {&spots.Pit, &spots.Seam, &spots.Iron, &spots.Deer, &spots.Ground}) {
            const float z = ECam::GetCameraCallbacks()->GetTerrainHeight(spot->X, spot->Y) + spot->Z;
            EXPECT_TRUE(ECam::GetCameraManager()->WorldToScreen(spot->X, spot->Y, z, spot->Sx, spot->Sy));
        }
    };
    MapView::SPicture picture;
    // The first frame finds the cells in view (and lights the terrain); the
    // entities show from the second.
    ASSERT_TRUE(session.Frame(picture, error)) << error.Reason;
    ASSERT_TRUE(session.Frame(picture, error, project)) << error.Reason;

    // The pit's display entity built its ground over the sample map.
    const uint32_t pitID = EGL::GetEntityManager()->GetEntityIDByScriptName("SamplePit");
    ASSERT_NE(pitID, 0u);
    ED::CGlobalsLogicEx* logic = ED::GetGlobalsLogic();
    ASSERT_TRUE(logic != nullptr && logic->VisibleEntities != nullptr);
    auto* embedded = dynamic_cast<ED::CEmbeddedEntity*>(logic->VisibleEntities->GetDisplayEntity(pitID));
    ASSERT_NE(embedded, nullptr);
    Platform::Kit::Clump* groundClump = embedded->GetGroundClump();
    ASSERT_NE(groundClump, nullptr);
    ASSERT_EQ(groundClump->GetNumAtomics(), 1);
    EXPECT_GT(groundClump->Atomics()[0]->GetGeometry()->GetNumTriangles(), 24);
    EXPECT_FALSE(TwRw::GetAtomData(groundClump->Atomics()[0])->Effect.IsEmpty());

    EXPECT_EQ(EntityProbeFailures(picture, spots), std::vector<std::string>{});
    EXPECT_LT(spots.Iron.Sx + 100.0f, spots.Pit.Sx);  // west is left
    // The probes catch a mirrored, a black and a one-colour picture.
    for (const MapView::SPicture& refused : MapViewTest::RefusedPictures(picture, spots.Ground)) {
        EXPECT_FALSE(EntityProbeFailures(refused, spots).empty());
    }

    Platform::Gfx::Testing::ExpectGolden(TW_GOLDEN_DIR, TW_BINARY_DIR, "display_static_entities", MapViewTest::PictureImage(picture));
}

// On a map made through the logic: a rock (vertex-colour portion 0.5,
// aligned to the terrain) on a slope rising east whose node (10, 10) the map
// maker tinted, and a shoal of fish (drawn on the water surface) over a
// lake 80 above the ground.
TEST(MapViewEntities, StaticEntitiesTakeTheMapsVertexColoursSlopeAndWater) {
    Platform::Profile profile;
    if (!Platform::Gfx::GL::ContextProfile(nullptr, &profile))
        GTEST_SKIP() << "no EGL display: " << Platform::Gfx::GL::LastCreateError();
    MapView::CMapSession session;
    MapView::SError error;
    ASSERT_TRUE(session.OpenNew(33, 64, error)) << error.File << ": " << error.Reason;
    EGL::CGameLogic& logic = *session.GetLogic();
    EGL::CLandscape& landscape = logic.GetMapLandscape()->Get();
    for (int32_t y = 0; y < 33; ++y)
        for (int32_t x = 0; x < 33; ++x) landscape.GetTerrainHiRes()->SetHeight(x, y, static_cast<uint16_t>(2000 + 20 * x));
    landscape.GetVertexColors()->SetTerrainColorCell(10, 10, EGL::CTerrainVertexColors::SCell{{200, 128, 60, 0}});
    EGL::CTerrainLowRes& lowRes = *landscape.GetTerrainLowRes();
    lowRes.SetWaterType({6, 6}, 1);
    lowRes.SetWaterHeight({6, 6}, 2600);
    landscape.RebuildAll();
    const Tw::CIDManager* types = Tw::GetIDManagerByKey(0x68D5322Du);
    ASSERT_NE(types, nullptr);
    const auto place = [&](const char* type, float x, float y) {
        EGL::CEntityCreator creator;
        creator.EntityType = types->GetIDByName(type);
        creator.Position = EGL::C2DVector(x, y);
        return logic.CreateEntity(creator, true);
    };
    const uint32_t rock = place("D_Rock", 1050.0f, 1050.0f);
    const uint32_t fish = place("R_Fish", 2600.0f, 2600.0f);
    ASSERT_NE(rock, 0u);
    ASSERT_NE(fish, 0u);
    session.PlaceCamera(session.CentreX(), session.CentreY(), session.CentreHeight() + 6000.0f, 0.0f);
    MapView::SPicture picture;
    ASSERT_TRUE(session.Frame(picture, error)) << error.Reason;
    ASSERT_TRUE(session.Frame(picture, error)) << error.Reason;

    ED::CVisibleEntityManager* visible = ED::GetGlobalsLogic()->VisibleEntities.get();
    auto* rockDisplay = dynamic_cast<ED::CEntity*>(visible->GetDisplayEntity(rock));
    auto* fishDisplay = dynamic_cast<ED::CEntity*>(visible->GetDisplayEntity(fish));
    ASSERT_NE(rockDisplay, nullptr);
    ASSERT_NE(fishDisplay, nullptr);
    // Tint (blue, green, red, alpha): each byte half-way to its factor
    // (byte / 128), capped at 255.
    const uint8_t* tint = rockDisplay->GetTint();
    EXPECT_EQ(tint[0], 255);  // 1.28, capped
    EXPECT_EQ(tint[1], 255);
    EXPECT_EQ(tint[2], 187);  // 0.734
    // The slope of 20 a square tips the rock's x axis up by 0.2.
    const Platform::Kit::Matrix* m = rockDisplay->GetMainClump()->GetFrame()->GetLTM();
    EXPECT_NEAR(m->right.z / m->right.x, 0.2f, 0.01f);
    EXPECT_NEAR(m->up.z, 0.0f, 0.01f);
    // The fish swim on the lake, 80 over the ground.
    float x = 0, y = 0, z = 0;
    ASSERT_TRUE(fishDisplay->GetClumpPosition(x, y, z));
    EXPECT_NEAR(z, 2600.0f, 0.5f);
    ASSERT_TRUE(rockDisplay->GetClumpPosition(x, y, z));
    EXPECT_NEAR(z, 2210.0f, 0.5f);  // the ground at x 1050
}

}  // namespace
