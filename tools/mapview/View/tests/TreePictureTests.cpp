// The display_trees golden: the edge of the sample map's lower wood by the
// lake, from the strategy camera: oaks with their trunks and crowns in
// front of the water, the meadow below.  Probes: a crown where the tree
// renderer's tree stands, the lake right of it (a mirrored picture
// fails), the meadow, and the picture is neither black nor one colour.
// Switching the trees off leaves the crown's place bare, and a click on
// the crown picks that tree's entity.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "Camera/Core/CameraCallbacks.h"
#include "Camera/Manager/CameraManager.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EDisplay/Services/Display/Cameras.h"
#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/Quality/RenderQualityOptions.h"
#include "EDisplay/Services/Settings/RenderFlags.h"
#include "EDisplay/Services/Settings/RenderSettings.h"
#include "EDisplay/Services/Trees/SpeedTreeRenderer.h"
#include "Platform/Gfx/Backends/GL/GLDevice.h"
#include "Platform/Gfx/Caps.h"
#include "Platform/Gfx/Testing/GoldenTest.h"
#include "TwLib/IDManager/IDManager.h"
#include "View/MapView.h"
#include "View/tests/PictureProbes.h"

namespace {

constexpr uint32_t kTreePictureSize = 256;
// Just north of the sample map's lake (its water reaches 2600 from 5600).
constexpr float kTreeShoreY = 8400.0f;

const uint8_t* TreePixel(const MapView::SPicture& picture, float sx, float sy) {
    const auto x = static_cast<uint32_t>(std::clamp(sx, 0.0f, float(picture.Width - 1)));
    const auto y = static_cast<uint32_t>(std::clamp(sy, 0.0f, float(picture.Height - 1)));
    return &picture.Rgba[(size_t(y) * picture.Width + x) * 4];
}

template <class F>
int TreeCountAround(const MapView::SPicture& picture, float sx, float sy, int radius, F&& test) {
    int count = 0;
    for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) count += test(TreePixel(picture, sx + dx, sy + dy)) ? 1 : 0;
    }
    return count;
}

// The leaves' deep green, darker than the meadow's.
bool IsLeaf(const uint8_t* p) { return p[1] > p[0] + 20 && p[1] > p[2] + 20 && p[1] < 140; }
bool IsMeadow(const uint8_t* p) { return p[1] > p[0] + 20 && p[1] > p[2] + 20 && p[1] >= 110; }
bool IsWater(const uint8_t* p) { return p[2] > p[0] + 30 && p[2] > p[1]; }

struct STreeSpots {
    float CrownX = 0, CrownY = 0;
    float LakeX = 215, LakeY = 110;
    float MeadowX = 60, MeadowY = 215;
};

std::vector<std::string> TreeProbeFailures(const MapView::SPicture& picture, const STreeSpots& s) {
    std::vector<std::string> failed;
    const auto check = [&failed](bool ok, const char* what) {
        if (!ok) failed.emplace_back(what);
    };
    check(TreeCountAround(picture, s.CrownX, s.CrownY, 4, IsLeaf) > 40, "the crown");
    check(TreeCountAround(picture, s.LakeX, s.LakeY, 4, IsWater) > 40, "the lake");
    check(TreeCountAround(picture, s.MeadowX, s.MeadowY, 4, IsMeadow) > 40, "the meadow");
    std::set<uint32_t> colours;
    for (size_t i = 0; i + 3 < picture.Rgba.size(); i += 4) {
        colours.insert(picture.Rgba[i] | picture.Rgba[i + 1] << 8 | picture.Rgba[i + 2] << 16);
    }
    check(colours.size() > 64, "more than one colour");
    return failed;
}

// The sample map open on the headless display without the shadow map (a
// crown's shadow darkens the ground like leaves), and `creator` set to
// make oaks.
::testing::AssertionResult OpenForOaks(MapView::CMapSession& session, EGL::CEntityCreator& creator) {
    MapView::SError error;
    if (!session.Open(TW_SAMPLE_MAP, kTreePictureSize, error)) {
        return ::testing::AssertionFailure() << error.File << ": " << error.Reason;
    }
    ED::CGlobalsBaseEx* base = ED::GetGlobalsBase();
    if (base == nullptr || base->QualityOptions == nullptr || base->RenderSettings == nullptr) {
        return ::testing::AssertionFailure() << "no display";
    }
    base->QualityOptions->SetUserOption(ED::QualityShadowMapSize, 0);
    const Tw::CIDManager* types = Tw::GetIDManagerByKey(0x68D5322Du);
    creator.EntityType = types != nullptr ? types->GetIDByName("T_Oak") : 0;
    if (creator.EntityType == 0) return ::testing::AssertionFailure() << "no entity type T_Oak";
    return ::testing::AssertionSuccess();
}

TEST(MapViewTrees, TheSampleMapsWoodsStandWithTheirCrownsAndCanBePicked) {
    Platform::Profile profile;
    if (!Platform::Gfx::GL::ContextProfile(nullptr, &profile))
        GTEST_SKIP() << "no EGL display: " << Platform::Gfx::GL::LastCreateError();
    MapView::CMapSession session;
    MapView::SError error;
    ASSERT_TRUE(session.Open(TW_SAMPLE_MAP, kTreePictureSize, error)) << error.File << ": " << error.Reason;
    MapView::SStrategyView view;
    view.LookAtX = 10000.0f;
    view.LookAtY = 3600.0f;
    view.Zoom = 0.1f;
    view.Rotation = 0.0f;
    session.PlaceStrategyCamera(view);
    MapView::SPicture picture;
    ASSERT_TRUE(session.Frame(picture, error)) << error.Reason;

    // The wood's trees are the renderer's instances; take the one whose
    // crown shows nearest the picture's upper middle.
    ED::CGlobalsLogicEx* logic = ED::GetGlobalsLogic();
    ASSERT_TRUE(logic != nullptr && logic->Trees != nullptr);
    ED::CSpeedTreeRenderer& trees = *logic->Trees;
    STreeSpots spots;
    uint32_t tree = 0;
    size_t instances = 0;
    const auto project = [&](Platform::Kit::Camera&) {
        float best = 1e9f;
        for (int32_t column = 0; column < ED::kTreeCellColumns; ++column) {
            for (int32_t row = 0; row < ED::kTreeCellColumns; ++row) {
                const ED::CTreeCell* cell = trees.GetCell(column, row);
                if (cell == nullptr) continue;
                instances += cell->GetCount();
                cell->ForEach([&](ED::CSpeedTreeWrapper& instance) {
                    const float* p = instance.GetPosition();
                    const float* box = instance.GetBoundingBox();
                    float sx = 0, sy = 0;
                    const float crown = p[2] + 20.0f * (box[2] + 0.65f * (box[5] - box[2]));
                    if (!ECam::GetCameraManager()->WorldToScreen(p[0], p[1], crown, sx, sy)) return;
                    const float d = std::hypot(sx - 110.0f, sy - 60.0f);
                    if (d < best) best = d, tree = instance.GetEntityID(), spots.CrownX = sx, spots.CrownY = sy;
                });
            }
        }
    };
    ASSERT_TRUE(session.Frame(picture, error, project)) << error.Reason;
    EXPECT_GT(instances, 20u);
    ASSERT_NE(tree, 0u);
    EXPECT_EQ(TreeProbeFailures(picture, spots), std::vector<std::string>{});

    // A click on the crown picks its tree; one on the open meadow none.
    ED::CGlobalsBaseEx* base = ED::GetGlobalsBase();
    ASSERT_TRUE(base != nullptr && base->MainCamera != nullptr && base->RenderSettings != nullptr);
    Platform::Kit::Camera* camera = base->MainCamera->GetKitCamera();
    EXPECT_EQ(trees.PickTree(camera, spots.CrownX, spots.CrownY), tree);
    EXPECT_EQ(trees.PickTree(camera, spots.MeadowX, spots.MeadowY), 0u);

    // Without trees the crown's place is bare.
    base->RenderSettings->SetFlag(ED::RenderFlagSpeedTrees, true);
    MapView::SPicture bare;
    ASSERT_TRUE(session.Frame(bare, error)) << error.Reason;
    base->RenderSettings->SetFlag(ED::RenderFlagSpeedTrees, false);
    EXPECT_EQ(TreeProbeFailures(bare, spots), std::vector<std::string>{"the crown"});

    // The probes catch a mirrored, a black and a one-colour picture.
    MapView::SPicture mirrored = picture, black = picture, flat = picture;
    for (uint32_t y = 0; y < picture.Height; ++y) {
        for (uint32_t x = 0; x < picture.Width; ++x) {
            const size_t to = (size_t(y) * picture.Width + x) * 4;
            const size_t from = (size_t(y) * picture.Width + (picture.Width - 1 - x)) * 4;
            const size_t crown = (size_t(spots.CrownY) * picture.Width + size_t(spots.CrownX)) * 4;
            for (int c = 0; c < 4; ++c) {
                mirrored.Rgba[to + c] = picture.Rgba[from + c];
                black.Rgba[to + c] = c == 3 ? 255 : 0;
                flat.Rgba[to + c] = c == 3 ? 255 : picture.Rgba[crown + c];
            }
        }
    }
    EXPECT_FALSE(TreeProbeFailures(mirrored, spots).empty());
    EXPECT_FALSE(TreeProbeFailures(black, spots).empty());
    EXPECT_FALSE(TreeProbeFailures(flat, spots).empty());

    Platform::Gfx::Testing::ExpectGolden(TW_GOLDEN_DIR, TW_BINARY_DIR, "display_trees", MapViewTest::PictureImage(picture));
}

// The display_tree_reflection golden: oaks on the north shore of the
// sample map's lake, seen low from over its south across the water (no shadow
// map, so nothing but their reflection can change the water): with the
// trees, the water below them shows their mirrored crowns; without them it
// is the plain water.
TEST(MapViewTrees, TreesOnTheShoreStandMirroredInTheLake) {
    Platform::Profile profile;
    if (!Platform::Gfx::GL::ContextProfile(nullptr, &profile))
        GTEST_SKIP() << "no EGL display: " << Platform::Gfx::GL::LastCreateError();
    MapView::CMapSession session;
    MapView::SError error;
    EGL::CEntityCreator creator;
    ASSERT_TRUE(OpenForOaks(session, creator));
    ED::CGlobalsBaseEx* base = ED::GetGlobalsBase();
    for (int i = 0; i < 9; ++i) {
        creator.Position = EGL::C2DVector(11200.0f + 400.0f * float(i), kTreeShoreY);
        ASSERT_NE(session.GetLogic()->CreateEntity(creator, true), 0u);
    }
    session.PlaceCamera(12800.0f, 4200.0f, 2020.0f + 600.0f, 1.25f);
    MapView::SPicture mirrored, bare;
    ASSERT_TRUE(session.Frame(mirrored, error)) << error.Reason;
    ASSERT_TRUE(session.Frame(mirrored, error)) << error.Reason;
    base->RenderSettings->SetFlag(ED::RenderFlagSpeedTrees, true);
    ASSERT_TRUE(session.Frame(bare, error)) << error.Reason;
    base->RenderSettings->SetFlag(ED::RenderFlagSpeedTrees, false);
    // Water pixels of the bare picture that the trees change: their
    // reflections.
    size_t water = 0, changed = 0;
    for (size_t i = 0; i + 3 < bare.Rgba.size(); i += 4) {
        if (!IsWater(&bare.Rgba[i])) continue;
        ++water;
        int difference = 0;
        for (int c = 0; c < 3; ++c) difference += std::abs(int(mirrored.Rgba[i + c]) - int(bare.Rgba[i + c]));
        if (difference > 40) ++changed;
    }
    EXPECT_GT(water, 5000u) << "no lake in the picture";
    EXPECT_GT(changed, 200u) << "no reflection of the trees in the water";
    Platform::Gfx::Testing::ExpectGolden(TW_GOLDEN_DIR, TW_BINARY_DIR, "display_tree_reflection",
                                         MapViewTest::PictureImage(mirrored));
}

// The display_tree_falling golden: an oak on the meadow south of the
// sample map's lower wood, seen from the strategy camera, whose placement
// says it began to fall at logic time 1 (the falling effects draw it, with
// the wind's matrices like the standing trees).  Before then it stands:
// the low part of its crown hides the beach behind it.  At 3.2 s it is 2.2
// of its 3 falling seconds on, turned over towards the east by
// pi x (2.2 / 3)^3 (71 degrees): the crown lies east of the foot and the
// beach shows where it stood.  Probes: the fallen crown, the bare place,
// and the picture is neither mirrored, black nor of one colour.
TEST(MapViewTrees, AFallingTreeIsDrawnPartWayDown) {
    Platform::Profile profile;
    if (!Platform::Gfx::GL::ContextProfile(nullptr, &profile))
        GTEST_SKIP() << "no EGL display: " << Platform::Gfx::GL::LastCreateError();
    MapView::CMapSession session;
    MapView::SError error;
    EGL::CEntityCreator creator;
    ASSERT_TRUE(OpenForOaks(session, creator));
    // No grass: its blades would be as green as leaves.
    ED::GetGlobalsBase()->RenderSettings->SetFlag(ED::RenderFlagClutter, true);
    const float x = 10000.0f, y = 3600.0f;
    creator.Position = EGL::C2DVector(x, y);
    const uint32_t id = session.GetLogic()->CreateEntity(creator, true);
    ASSERT_NE(id, 0u);
    EGL::CEntity* oak = EGL::GetEntityManager()->LookupEntityByID(id);
    ASSERT_NE(oak, nullptr);
    // The third value of a tree's placement is the time it began to fall.
    constexpr float kFallStart = 1.0f;
    oak->HeightOffset = kFallStart;
    MapView::SStrategyView view;
    view.LookAtX = x;
    view.LookAtY = y;
    view.Zoom = 0.1f;
    view.Rotation = 0.0f;
    session.PlaceStrategyCamera(view);

    ED::CGlobalsLogicEx* logic = ED::GetGlobalsLogic();
    ASSERT_TRUE(logic != nullptr && logic->Trees != nullptr);
    ED::CSpeedTreeRenderer& trees = *logic->Trees;
    // Where the point of the oak `height` up its box (0 foot, 1 top) shows
    // when it has turned by `angle`.
    const auto pointAt = [&](float angle, float height, float& sx, float& sy) {
        bool found = false;
        for (int32_t column = 0; column < ED::kTreeCellColumns && !found; ++column) {
            for (int32_t row = 0; row < ED::kTreeCellColumns && !found; ++row) {
                const ED::CTreeCell* cell = trees.GetCell(column, row);
                if (cell == nullptr) continue;
                cell->ForEach([&](ED::CSpeedTreeWrapper& instance) {
                    if (instance.GetEntityID() != id) return;
                    const float* p = instance.GetPosition();
                    const float* box = instance.GetBoundingBox();
                    const float up = 20.0f * (box[2] + height * (box[5] - box[2]));
                    found = ECam::GetCameraManager()->WorldToScreen(p[0] + up * std::sin(angle), p[1],
                                                                    p[2] + up * std::cos(angle), sx, sy);
                });
            }
        }
        return found;
    };
    // The crown's middle standing and fallen, and a spot low in the
    // standing crown (in front of the beach, not the wood).
    STreeSpots upright, low, fallen;
    float angle = -1.0f;
    session.Advance(0.5f);
    MapView::SPicture standing;
    ASSERT_TRUE(session.Frame(standing, error, [&](Platform::Kit::Camera&) {
        ASSERT_TRUE(pointAt(0.0f, 0.65f, upright.CrownX, upright.CrownY));
        ASSERT_TRUE(pointAt(0.0f, 0.5f, low.CrownX, low.CrownY));
    })) << error.Reason;
    session.Advance(2.7f);
    MapView::SPicture picture;
    ASSERT_TRUE(session.Frame(picture, error, [&](Platform::Kit::Camera&) {
        ASSERT_TRUE(pointAt(3.14159265f * std::pow(2.2f / 3.0f, 3.0f), 0.65f, fallen.CrownX, fallen.CrownY));
        for (uint32_t model = trees.GetLowestModel(); model <= trees.GetHighestModel(); ++model) {
            const ED::STreeDrawLists* lists = trees.GetLists(model);
            if (lists != nullptr && lists->Falling.size() == 1) angle = lists->Falling[0]->FallAngle;
        }
    })) << error.Reason;
    EXPECT_NEAR(angle, 3.14159265f * std::pow(2.2f / 3.0f, 3.0f), 1e-3f);
    // The fall carries the crown well away from the foot.
    ASSERT_GT(fallen.CrownX - upright.CrownX, 12.0f);

    // Probes: the crown where the fall leaves it; the bare beach where the
    // standing crown was (the wood behind it is too far up).
    const auto probes = [&](const MapView::SPicture& p) {
        std::vector<std::string> failed;
        if (TreeCountAround(p, fallen.CrownX, fallen.CrownY, 3, IsLeaf) <= 20) failed.emplace_back("the fallen crown");
        if (TreeCountAround(p, low.CrownX, low.CrownY, 3, IsLeaf) > 5) failed.emplace_back("the standing crown's bare place");
        if (MapViewTest::CountColours(p) <= 64) failed.emplace_back("more than one colour");
        return failed;
    };
    // Standing (before its fall began), the crown is over the foot.
    EXPECT_GT(TreeCountAround(standing, low.CrownX, low.CrownY, 3, IsLeaf), 20);
    EXPECT_LE(TreeCountAround(standing, fallen.CrownX, fallen.CrownY, 3, IsLeaf), 20);
    EXPECT_EQ(probes(picture), std::vector<std::string>{});
    MapViewTest::ExpectProbesRejectFakes(picture, low.CrownX, low.CrownY, probes);
    Platform::Gfx::Testing::ExpectGolden(TW_GOLDEN_DIR, TW_BINARY_DIR, "display_tree_falling",
                                         MapViewTest::PictureImage(picture));
}

}  // namespace
