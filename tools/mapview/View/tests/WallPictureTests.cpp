// The display_walls golden: the sample map's east wall around its gate,
// from the strategy camera, drawn through the wall display: every segment
// is a wall stretched from the model whose width fits it best, with its
// doors when it is long, the turrets and the gate are wall buildings.
// Probes: the gate's dark passage between its stone towers, the wall's
// stone west of it, the open ground south; the gate lies right of the
// wall's west part (a mirrored picture fails), and the picture is neither
// black nor one colour.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "Camera/Core/CameraCallbacks.h"
#include "Camera/Manager/CameraManager.h"
#include "EDisplay/Props/WallProps.h"
#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/DisplayEntities/Wall.h"
#include "EDisplay/Services/Entities/VisibleEntityManager.h"
#include "EDisplay/Services/Models/LoadedModel.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/Walls/WallEntities.h"
#include "EGameLogic/Walls/WallManager.h"
#include "EGameLogic/Walls/WallPlan.h"
#include "Platform/Gfx/Backends/GL/GLDevice.h"
#include "Platform/Gfx/Caps.h"
#include "Platform/Gfx/Testing/GoldenTest.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "TwLib/IDManager/IDManager.h"
#include "View/MapView.h"
#include "View/tests/PictureProbes.h"

namespace {

constexpr uint32_t kWallPictureSize = 256;
struct SWallSpot {
    float X, Y, Z;  // Z above the ground
    float Sx = 0, Sy = 0;
};

template <class F>
int WallCountNear(const MapView::SPicture& picture, const SWallSpot& spot, int radius, F&& test) {
    return MapViewTest::CountProbe(picture, spot.Sx, spot.Sy, radius, test);
}

// The ashlar of the wall's shaded south face: grey.
bool IsWallStone(const uint8_t* p) {
    return std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) < 12 && p[1] > 40;
}
// The gate's planks in the passage's shade: dark brown.
bool IsWallWood(const uint8_t* p) { return p[0] > p[2] + 15 && p[0] > p[1] && p[0] < p[1] + 40; }
bool IsWallGroundGreen(const uint8_t* p) { return p[1] > p[0] + 10 && p[1] > p[2] + 10; }

struct SWallSpots {
    SWallSpot Gate{22400, 11300, 120};     // the passage's planks, between the towers
    SWallSpot Wall{21200, 11300, 250};     // the wall west of the gate
    SWallSpot Ground{21800, 10200, 0};     // the open ground south of it
};

std::vector<std::string> WallProbeFailures(const MapView::SPicture& picture, const SWallSpots& s) {
    std::vector<std::string> failed;
    const auto check = [&failed](bool ok, const char* what) {
        if (!ok) failed.emplace_back(what);
    };
    check(WallCountNear(picture, s.Gate, 1, IsWallWood) > 4, "the gate's planks");
    check(WallCountNear(picture, s.Wall, 1, IsWallStone) > 6 && WallCountNear(picture, s.Wall, 1, IsWallGroundGreen) == 0,
          "the wall's stone west of the gate");
    check(WallCountNear(picture, s.Ground, 2, IsWallGroundGreen) > 20, "the open ground");
    std::set<uint32_t> colours;
    for (size_t i = 0; i + 3 < picture.Rgba.size(); i += 4) {
        colours.insert(picture.Rgba[i] | picture.Rgba[i + 1] << 8 | picture.Rgba[i + 2] << 16);
    }
    check(colours.size() > 64, "more than one colour");
    return failed;
}

// The logic's entities of a type.
std::vector<uint32_t> WallEntitiesOfType(const char* name) {
    const Tw::CIDManager* types = Tw::GetIDManagerByKey(EGL::kEntityTypesIDManagerKey);
    const uint32_t type = types != nullptr ? types->GetIDByName(name) : 0;
    std::vector<uint32_t> ids;
    EGL::CEntityManager* entities = EGL::GetEntityManager();
    for (int32_t slot = 1; slot <= entities->GetHighestUsedSlot(); ++slot) {
        const EGL::CEntity* entity = entities->GetSlot(slot).Item;
        if (entity != nullptr && !entity->IsRemoved() && entity->EntityType == type) ids.push_back(entity->GetID());
    }
    return ids;
}

TEST(MapViewWalls, TheSampleMapsWallIsDrawnThroughTheWallDisplay) {
    Platform::Profile profile;
    if (!Platform::Gfx::GL::ContextProfile(nullptr, &profile))
        GTEST_SKIP() << "no EGL display: " << Platform::Gfx::GL::LastCreateError();
    MapView::CMapSession session;
    MapView::SError error;
    ASSERT_TRUE(session.Open(TW_SAMPLE_MAP, kWallPictureSize, error)) << error.File << ": " << error.Reason;
    MapView::SStrategyView view;
    view.LookAtX = 21800.0f;
    view.LookAtY = 11000.0f;
    view.Zoom = 0.25f;
    view.Rotation = 0.0f;
    session.PlaceStrategyCamera(view);
    SWallSpots spots;
    const auto project = [&](Platform::Kit::Camera&) {
        for (SWallSpot* spot : {&spots.Gate, &spots.Wall, &spots.Ground}) {
            const float z = ECam::GetCameraCallbacks()->GetTerrainHeight(spot->X, spot->Y) + spot->Z;
            EXPECT_TRUE(ECam::GetCameraManager()->WorldToScreen(spot->X, spot->Y, z, spot->Sx, spot->Sy));
        }
    };
    MapView::SPicture picture;
    ASSERT_TRUE(session.Frame(picture, error)) << error.Reason;
    session.NextTurn();
    ASSERT_TRUE(session.Frame(picture, error, project)) << error.Reason;

    ED::CVisibleEntityManager* visible = ED::GetGlobalsLogic()->VisibleEntities.get();
    ASSERT_NE(visible, nullptr);
    const std::vector<uint32_t> segments = WallEntitiesOfType("B_WallSegment_ME");
    ASSERT_EQ(segments.size(), 3u);
    bool someDoors = false;
    for (const uint32_t id : segments) {
        SCOPED_TRACE(id);
        auto* wall = dynamic_cast<ED::CWall*>(visible->GetDisplayEntity(id));
        ASSERT_NE(wall, nullptr);
        ASSERT_NE(wall->GetWallProps(), nullptr);
        // The logic's half length, the model of the class that fits it.
        EGL::CEntity* logic = EGL::GetEntityManager()->LookupEntityByID(id);
        auto* part = static_cast<EGL::IWallSegmentDisplay*>(logic->QueryDisplayPart(EGL::IWallSegmentDisplay::kPartId));
        ASSERT_NE(part, nullptr);
        const float half = part->GetHalfLength();
        EXPECT_FLOAT_EQ(wall->GetHalfLength(), half);
        const ED::CWallProps& props = *wall->GetWallProps();
        const uint32_t model = props.GetClassModel(props.ChooseClass(2.0f * half));
        EXPECT_TRUE(wall->ShowsModel(model, wall->GetMainClump()));
        const ED::CLoadedModel* loaded = ED::GetLoadedModel(wall->GetMainClump());
        ASSERT_NE(loaded, nullptr);
        const float length = loaded->Box.sup.x - loaded->Box.inf.x;
        EXPECT_NEAR(wall->GetXScale(), 2.0f * half / length, 1e-4f);
        EXPECT_FLOAT_EQ(wall->GetSlopeInfo()[0], loaded->Box.inf.x);
        EXPECT_FLOAT_EQ(wall->GetSlopeInfo()[3], 1.0f / length);
        // Pointing down, tilted by the slope along it.
        EXPECT_LT(wall->GetDirection(wall->GetMainClump()).z, -0.9f);
        // Long pieces stand their doors in the world at both ends.
        const bool doors = 2.0f * half > float(props.ShowDoorsForLengthGreaterThan);
        someDoors = someDoors || doors;
        EXPECT_EQ(wall->AreDoorsShown(), doors);
        for (Platform::Kit::Clump* door : {wall->GetLeftDoorClump(), wall->GetRightDoorClump()}) {
            ASSERT_NE(door, nullptr);
            EXPECT_EQ(door->GetWorld() != nullptr, doors);
        }
        if (doors) {
            // The doors stand half the length away from the centre, on either side.
            float x = 0, y = 0, z = 0;
            ASSERT_TRUE(wall->GetClumpPosition(x, y, z));
            const Platform::Kit::Vec3 left = wall->GetLeftDoorClump()->GetFrame()->GetLTM()->pos;
            const Platform::Kit::Vec3 right = wall->GetRightDoorClump()->GetFrame()->GetLTM()->pos;
            EXPECT_NEAR(std::hypot(left.x - x, left.y - y), half, 1.0f);
            EXPECT_NEAR(std::hypot(right.x - x, right.y - y), half, 1.0f);
            // ... towards the nodes at the two ends: nearly opposite.
            const float dot = (left.x - x) * (right.x - x) + (left.y - y) * (right.y - y);
            EXPECT_LT(dot, -0.99f * half * half);
        }
    }
    EXPECT_TRUE(someDoors);
    // The turrets and the gate: wall buildings with their models.
    const std::vector<uint32_t> turrets = WallEntitiesOfType("B_WallTurret_ME");
    const std::vector<uint32_t> gates = WallEntitiesOfType("B_WallGate_ME");
    ASSERT_GE(turrets.size(), 4u);
    ASSERT_EQ(gates.size(), 1u);
    for (const std::vector<uint32_t>* list : {&turrets, &gates}) {
        for (const uint32_t id : *list) {
            auto* piece = dynamic_cast<ED::CWallBuilding*>(visible->GetDisplayEntity(id));
            ASSERT_NE(piece, nullptr) << id;
            EXPECT_NE(piece->GetMainClump(), nullptr) << id;
        }
    }

    EXPECT_EQ(WallProbeFailures(picture, spots), std::vector<std::string>{});
    EXPECT_LT(spots.Wall.Sx + 20.0f, spots.Gate.Sx);  // west is left
    MapViewTest::ExpectProbesRejectFakes(picture, spots.Ground.Sx, spots.Ground.Sy,
                                         [&spots](const MapView::SPicture& p) { return WallProbeFailures(p, spots); });

    Platform::Gfx::Testing::ExpectGolden(TW_GOLDEN_DIR, TW_BINARY_DIR, "display_walls", MapViewTest::PictureImage(picture));
}

// A wall planned on a flat map: its construction site is stretched along
// the plan (its model is 400 long, the plan 1600) with a marker at each
// end, flat and upright.
TEST(MapViewWalls, APlannedWallShowsItsSiteStretchedWithMarkersAtItsEnds) {
    Platform::Profile profile;
    if (!Platform::Gfx::GL::ContextProfile(nullptr, &profile))
        GTEST_SKIP() << "no EGL display: " << Platform::Gfx::GL::LastCreateError();
    MapView::CMapSession session;
    MapView::SError error;
    ASSERT_TRUE(session.OpenNew(33, 64, error)) << error.File << ": " << error.Reason;
    EGL::CGameLogic& logic = *session.GetLogic();
    auto* walls = dynamic_cast<EGL::CWallManager*>(logic.GetWallManager());
    ASSERT_NE(walls, nullptr);
    EGL::CWallPlan plan;
    plan.PlayerId = 1;
    plan.SetSegmentType(Tw::GetIDManagerByKey(EGL::kEntityTypesIDManagerKey)->GetIDByName("B_WallSegment_ME"));
    plan.IgnoreCost = true;
    plan.ForceValid = true;
    plan.Points = {EGL::C2DVector(800.0f, 800.0f), EGL::C2DVector(2400.0f, 800.0f)};
    ASSERT_TRUE(walls->PlaceWallConstructionSites(plan));
    MapView::SPicture picture;
    ASSERT_TRUE(session.Frame(picture, error)) << error.Reason;
    session.NextTurn();
    ASSERT_TRUE(session.Frame(picture, error)) << error.Reason;
    ED::CVisibleEntityManager* visible = ED::GetGlobalsLogic()->VisibleEntities.get();

    const std::vector<uint32_t> sites = WallEntitiesOfType("B_WallConstructionSite");
    ASSERT_EQ(sites.size(), 1u);
    auto* site = dynamic_cast<ED::CWallConstructionSite*>(visible->GetDisplayEntity(sites[0]));
    ASSERT_NE(site, nullptr);
    EXPECT_FLOAT_EQ(site->GetHalfLength(), 800.0f);
    EXPECT_NEAR(site->GetXScale(), 4.0f, 1e-4f);
    EXPECT_EQ(site->GetSlopeInfo()[1], 0.0f);
    EXPECT_EQ(site->GetSlopeInfo()[2], 0.0f);
    EXPECT_FLOAT_EQ(site->GetDirection(site->GetMainClump()).z, -1.0f);
    const float ends[2] = {800.0f, 2400.0f};
    Platform::Kit::Clump* markers[2] = {site->GetFirstMarker(), site->GetLastMarker()};
    for (int i = 0; i < 2; ++i) {
        ASSERT_NE(markers[i], nullptr) << i;
        const Platform::Kit::Vec3 at = markers[i]->GetFrame()->GetLTM()->pos;
        EXPECT_NEAR(at.x, ends[i], 1.0f) << i;
        EXPECT_NEAR(at.y, 800.0f, 1.0f) << i;
        EXPECT_NE(markers[i]->GetWorld(), nullptr) << i;
    }
}

// A palisade built at once is drawn through the wall display with its own
// wooden models: stakes for the segments, log towers at the ends.
TEST(MapViewWalls, APalisadeIsDrawnWithItsWoodenModels) {
    Platform::Profile profile;
    if (!Platform::Gfx::GL::ContextProfile(nullptr, &profile))
        GTEST_SKIP() << "no EGL display: " << Platform::Gfx::GL::LastCreateError();
    MapView::CMapSession session;
    MapView::SError error;
    ASSERT_TRUE(session.OpenNew(33, 64, error)) << error.File << ": " << error.Reason;
    EGL::CGameLogic& logic = *session.GetLogic();
    auto* walls = dynamic_cast<EGL::CWallManager*>(logic.GetWallManager());
    ASSERT_NE(walls, nullptr);
    EGL::CWallPlan plan;
    plan.PlayerId = 1;
    plan.SetSegmentType(Tw::GetIDManagerByKey(EGL::kEntityTypesIDManagerKey)->GetIDByName("B_PalisadeSegment_ME"));
    plan.IgnoreCost = true;
    plan.BuildImmediately = true;
    plan.ForceValid = true;
    plan.Points = {EGL::C2DVector(800.0f, 800.0f), EGL::C2DVector(2400.0f, 800.0f)};
    std::vector<uint32_t> created;
    ASSERT_TRUE(walls->BuildWallFromPlan(plan, &created));
    MapView::SPicture picture;
    ASSERT_TRUE(session.Frame(picture, error)) << error.Reason;
    session.NextTurn();
    ASSERT_TRUE(session.Frame(picture, error)) << error.Reason;
    ED::CVisibleEntityManager* visible = ED::GetGlobalsLogic()->VisibleEntities.get();
    const auto shown = [](Platform::Kit::Clump* clump) {
        const ED::CLoadedModel* model = clump != nullptr ? ED::GetLoadedModel(clump) : nullptr;
        return model != nullptr ? model->Name : std::string();
    };
    const std::vector<uint32_t> segments = WallEntitiesOfType("B_PalisadeSegment_ME");
    ASSERT_FALSE(segments.empty());
    for (const uint32_t id : segments) {
        auto* segment = dynamic_cast<ED::CWall*>(visible->GetDisplayEntity(id));
        ASSERT_NE(segment, nullptr) << id;
        EXPECT_EQ(shown(segment->GetMainClump()), "B_PalisadeSegment_ME") << id;
    }
    const std::vector<uint32_t> turrets = WallEntitiesOfType("B_PalisadeTurret_ME");
    ASSERT_FALSE(turrets.empty());
    for (const uint32_t id : turrets) {
        auto* turret = dynamic_cast<ED::CWallBuilding*>(visible->GetDisplayEntity(id));
        ASSERT_NE(turret, nullptr) << id;
        EXPECT_EQ(shown(turret->GetMainClump()), "B_PalisadeTurret_ME") << id;
    }
}

}  // namespace
