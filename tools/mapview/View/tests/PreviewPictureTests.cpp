// The display_preview golden: what the map maker sees while placing, on a
// new flat map from the strategy camera.  Two blacksmiths as the entity
// preview shows them: the western one where it may stand (its build aid
// green, the approach point white), the eastern one where it may not (its
// model tinted red, its build aid red with two taken squares); and a road
// segment the road tool would refuse, tinted red.  Probes against the
// same view without them: the model and the build aids change the
// ground, green in the west, red in the east (a mirrored picture swaps
// them), the refused road is red; neither black nor one colour.
//
// A second picture (display_doodad): a tavern model's ground patch laid on
// the terrain through the entity display's ground-decal hook, the way a
// static entity with a doodad registers it.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <cstdlib>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "Camera/Manager/CameraManager.h"
#include "EDisplay/Props/EntityProps.h"
#include "EDisplay/Services/DisplayEntities/DisplayEntityFactory.h"
#include "EDisplay/Services/Models/LoadedModel.h"
#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/Overlays/TerrainDecals.h"
#include "EDisplay/Services/Entities/VisibleEntityManager.h"
#include "EDisplay/Services/Overlays/EntityPreview.h"
#include "EDisplay/Services/Overlays/RoadRegions.h"
#include "EDisplay/Services/Trees/SpeedTreeRenderer.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "Platform/Gfx/Backends/GL/GLDevice.h"
#include "Platform/Gfx/Caps.h"
#include "Platform/Gfx/Types.h"
#include "Platform/Kit/D3D9/Driver.h"
#include "Platform/Gfx/Testing/GoldenTest.h"
#include "TwLib/IDManager/IDManager.h"
#include "View/MapView.h"
#include "View/tests/PictureProbes.h"

namespace {

constexpr uint32_t kPreviewPictureSize = 256;

// A rectangle of the ground and the screen rectangle around its corners.
struct SPreviewBox {
    float X0, Y0, X1, Y1;
    float Left = 0, Top = 0, Right = -1, Bottom = -1;
};

// Pixels of the box where `test` (picture, plain view) holds.
template <class F>
int PreviewCountIn(const MapView::SPicture& picture, const MapView::SPicture& plain, const SPreviewBox& box, F&& test) {
    int count = 0;
    for (int y = std::max(0, int(box.Top)); y <= std::min(int(picture.Height) - 1, int(box.Bottom)); ++y) {
        for (int x = std::max(0, int(box.Left)); x <= std::min(int(picture.Width) - 1, int(box.Right)); ++x) {
            const size_t at = (size_t(y) * picture.Width + size_t(x)) * 4;
            count += test(&picture.Rgba[at], &plain.Rgba[at]) ? 1 : 0;
        }
    }
    return count;
}

// Greener, redder or whiter than the plain view at the same pixel; red
// of its own.
bool IsPreviewGreener(const uint8_t* p, const uint8_t* q) { return p[1] > q[1] + 25 && p[0] <= q[0] + 10; }
bool IsPreviewRedder(const uint8_t* p, const uint8_t* q) { return p[0] > q[0] + 40 && p[1] <= q[1]; }
bool IsPreviewWhiter(const uint8_t* p, const uint8_t* q) {
    return p[0] > q[0] + 40 && p[1] > q[1] + 20 && p[2] > q[2] + 40;
}
bool IsPreviewReddish(const uint8_t* p, const uint8_t*) { return p[0] > p[1] + 30 && p[0] > p[2] + 20; }
bool IsPreviewChanged(const uint8_t* p, const uint8_t* q) {
    return std::abs(int(p[0]) - int(q[0])) + std::abs(int(p[1]) - int(q[1])) + std::abs(int(p[2]) - int(q[2])) > 30;
}

// The blacksmith's ground as the editor passes it: the approach point's
// square (half side 96 about (0, -375)), then its blocking rectangle.
ED::TBuildAidQuads BlacksmithFootprint() {
    const auto square = [](float x0, float y0, float x1, float y1) {
        ED::SBuildAidQuad quad;
        quad.Corners = {{{x1, y0}, {x1, y1}, {x0, y0}, {x0, y1}}};
        return quad;
    };
    return {square(-96, -471, 96, -279), square(-250, -250, 250, 250)};
}

struct SPreviewBoxes {
    SPreviewBox West, East, WestApproach, EastApproach, Taken, Road, Grass;
};

std::vector<std::string> PreviewProbeFailures(const MapView::SPicture& picture, const MapView::SPicture& plain,
                                              const SPreviewBoxes& b) {
    std::vector<std::string> failed;
    const auto check = [&failed](bool ok, const char* what) {
        if (!ok) failed.emplace_back(what);
    };
    check(PreviewCountIn(picture, plain, b.West, IsPreviewGreener) > 20, "the valid building area's green");
    check(PreviewCountIn(picture, plain, b.West, IsPreviewReddish) == 0, "no red at the valid building");
    check(PreviewCountIn(picture, plain, b.East, IsPreviewReddish) > 100, "the invalid building's red");
    check(PreviewCountIn(picture, plain, b.East, IsPreviewGreener) == 0, "no green at the invalid building");
    check(PreviewCountIn(picture, plain, b.WestApproach, IsPreviewWhiter) > 3, "the valid approach point");
    check(PreviewCountIn(picture, plain, b.EastApproach, IsPreviewWhiter) > 3, "the invalid approach point");
    check(PreviewCountIn(picture, plain, b.Taken, IsPreviewRedder) > 3, "the taken square");
    check(PreviewCountIn(picture, plain, b.Road, IsPreviewRedder) > 5, "the refused road's red");
    check(PreviewCountIn(picture, plain, b.Grass, IsPreviewChanged) == 0, "the ground beside them unchanged");
    std::set<uint32_t> colours;
    for (size_t i = 0; i + 3 < picture.Rgba.size(); i += 4) {
        colours.insert(picture.Rgba[i] | picture.Rgba[i + 1] << 8 | picture.Rgba[i + 2] << 16);
    }
    check(colours.size() > 64, "more than one colour");
    return failed;
}

TEST(MapViewOverlays, TheEntityPreviewWithItsBuildAidAndTheRoadToolsSegment) {
    Platform::Profile profile;
    if (!Platform::Gfx::GL::ContextProfile(nullptr, &profile))
        GTEST_SKIP() << "no EGL display: " << Platform::Gfx::GL::LastCreateError();
    MapView::CMapSession session;
    MapView::SError error;
    ASSERT_TRUE(session.OpenNew(65, kPreviewPictureSize, error)) << error.File << ": " << error.Reason;
    MapView::SStrategyView view;
    view.Zoom = 0.1f;
    session.PlaceStrategyCamera(view);
    MapView::SPicture plain, picture;
    // The first frame's terrain is lit before the sun is set.
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(session.Frame(plain, error)) << error.Reason;

    // The blacksmith's display props, as the editor's placer finds them.
    auto* factory = dynamic_cast<ED::CDisplayEntityFactory*>(ED::GetDisplayEntityFactory());
    ASSERT_NE(factory, nullptr);
    const ED::CEntitiesProps* entities = factory->GetContext().EntitiesProps;
    ASSERT_TRUE(entities != nullptr && entities->GetEntityTypeIDManager() != nullptr);
    const ED::CEntityProps* props =
        entities->GetProps(entities->GetEntityTypeIDManager()->GetIDByName("B_Blacksmith"));
    ASSERT_TRUE(props != nullptr && props->Model != 0);
    EXPECT_EQ(props->Class, ED::kPreviewClassDisplayBuilding);
    const ED::CEntityProps* blacksmith = props;
    ED::CEntityPreviewManager* previews = ED::FindEntityPreviewManager();
    ASSERT_TRUE(previews != nullptr && previews->IsReady());

    const float cx = session.CentreX(), cy = session.CentreY(), z = session.CentreHeight();
    const float west = cx - 700.0f, east = cx + 700.0f;
    previews->AddPreview(*blacksmith, false);
    previews->AddPreview(*blacksmith, true);
    ASSERT_EQ(previews->GetClumpCount(), 2u);
    previews->SetGroupTransform({west, cy, z}, 0.0f, 0);
    previews->UpdateBuildAid(west, cy, BlacksmithFootprint(), {}, {}, 0);
    ED::SBuildAidFlags invalid;
    invalid.Flags[4] = true;
    previews->SetGroupState(ED::kPreviewInvalid, 1);
    ED::SBuildAidQuad taken;
    taken.Corners = {{{400, 300}, {400, 500}, {300, 300}, {300, 500}}};
    previews->UpdateBuildAid(east, cy, BlacksmithFootprint(), {taken}, invalid, 1);
    previews->SetGroupTransform({east, cy, z}, 0.0f, 1);
    // Both build aids drew: the approach point and the area; the eastern
    // one its taken square first.
    for (uint32_t group : {0u, 1u}) {
        const ED::CEntityPreviewManager::SGroup* record = previews->GetGroup(group);
        ASSERT_TRUE(record != nullptr && record->BuildAid != nullptr && record->BuildAid->GetDecal() != nullptr);
        EXPECT_EQ(record->BuildAid->GetLastDraws().size(), 2u + group);
    }
    ED::ShowRoadPreview(true, false, cx - 1200.0f, cy - 900.0f, cx + 1200.0f, cy - 900.0f, false);

    // The buildings' ground, their approach points, the eastern one's taken
    // square, the road's band and the ground between the buildings.
    SPreviewBoxes boxes{{west - 250, cy - 250, west + 250, cy + 250},  {east - 250, cy - 250, east + 250, cy + 250},
                        {west - 96, cy - 471, west + 96, cy - 279},    {east - 96, cy - 471, east + 96, cy - 279},
                        {east + 300, cy + 300, east + 400, cy + 500},  {cx - 50, cy - 1200, cx + 50, cy - 600},
                        {cx - 150, cy + 500, cx + 150, cy + 800}};
    const auto project = [&](Platform::Kit::Camera&) {
        for (SPreviewBox* box : {&boxes.West, &boxes.East, &boxes.WestApproach, &boxes.EastApproach, &boxes.Taken,
                                 &boxes.Road, &boxes.Grass}) {
            box->Left = box->Top = 1e9f;
            box->Right = box->Bottom = -1e9f;
            for (const auto& [x, y] : {std::pair{box->X0, box->Y0}, {box->X1, box->Y0}, {box->X0, box->Y1}, {box->X1, box->Y1}}) {
                float sx = 0, sy = 0;
                EXPECT_TRUE(ECam::GetCameraManager()->WorldToScreen(x, y, z, sx, sy));
                box->Left = std::min(box->Left, sx), box->Right = std::max(box->Right, sx);
                box->Top = std::min(box->Top, sy), box->Bottom = std::max(box->Bottom, sy);
            }
        }
    };
    ASSERT_TRUE(session.Frame(picture, error, project)) << error.Reason;
    EXPECT_EQ(PreviewProbeFailures(picture, plain, boxes), std::vector<std::string>{});
    // Without the previews the same probes fail.
    EXPECT_FALSE(PreviewProbeFailures(plain, plain, boxes).empty());

    MapView::SPicture mirrored = picture, black = picture, flat = picture;
    for (uint32_t y = 0; y < picture.Height; ++y) {
        for (uint32_t x = 0; x < picture.Width; ++x) {
            const size_t to = (size_t(y) * picture.Width + x) * 4;
            const size_t from = (size_t(y) * picture.Width + (picture.Width - 1 - x)) * 4;
            for (int c = 0; c < 4; ++c) {
                mirrored.Rgba[to + c] = picture.Rgba[from + c];
                black.Rgba[to + c] = c == 3 ? 255 : 0;
                flat.Rgba[to + c] = c == 3 ? 255 : plain.Rgba[to + c];
            }
        }
    }
    EXPECT_FALSE(PreviewProbeFailures(mirrored, plain, boxes).empty());
    EXPECT_FALSE(PreviewProbeFailures(black, plain, boxes).empty());
    EXPECT_FALSE(PreviewProbeFailures(flat, plain, boxes).empty());

    Platform::Gfx::Testing::ExpectGolden(TW_GOLDEN_DIR, TW_BINARY_DIR, "display_preview", MapViewTest::PictureImage(picture));

    // Cleared, the view is the plain one again.
    previews->ClearPreviews();
    ED::ShowRoadPreview(false, false, 0, 0, 0, 0, false);
    MapView::SPicture cleared;
    ASSERT_TRUE(session.Frame(cleared, error)) << error.Reason;
    EXPECT_FALSE(PreviewProbeFailures(cleared, plain, boxes).empty());

    // A city house from the data: its first floor with the yard at its
    // root and the roof on its node 210, one group with a build aid.
    const ED::CEntityProps* tavern = entities->GetProps(entities->GetEntityTypeIDManager()->GetIDByName("B_Tavern"));
    ASSERT_NE(tavern, nullptr);
    EXPECT_EQ(tavern->Class, ED::kPreviewClassCityBuilding);
    previews->AddPreview(*tavern, false);
    ASSERT_EQ(previews->GetGroupCount(), 1u);
    ASSERT_EQ(previews->GetClumpCount(), 3u);
    const ED::CEntityPreviewManager::SGroup* house = previews->GetGroup(0);
    ASSERT_TRUE(house != nullptr && house->BuildAid != nullptr);
    previews->SetGroupTransform({cx, cy, z}, 0.0f, 0);
    previews->UpdateBuildAid(cx, cy, BlacksmithFootprint(), {}, {}, 0);
    EXPECT_FALSE(house->BuildAid->GetLastDraws().empty());
    const auto name = [](Platform::Kit::Clump* clump) {
        const ED::CLoadedModel* model = ED::GetLoadedModel(clump);
        return model != nullptr ? model->Name : std::string();
    };
    EXPECT_EQ(name(previews->GetClump(0)), "B_Tavern_Floor01");
    EXPECT_EQ(name(previews->GetClump(1)), "B_Tavern_Yard");
    EXPECT_EQ(name(previews->GetClump(2)), "B_Tavern_Roof01");
    // The roof sits on the floor's top, 320 up.
    EXPECT_NEAR(previews->GetClump(2)->GetFrame()->GetLTM()->pos.z, z + 320.0f, 0.5f);
    previews->ClearPreviews();
}

TEST(MapViewOverlays, AModelsDoodadLiesOnTheGroundThroughTheEntityDisplaysHook) {
    Platform::Profile profile;
    if (!Platform::Gfx::GL::ContextProfile(nullptr, &profile))
        GTEST_SKIP() << "no EGL display: " << Platform::Gfx::GL::LastCreateError();
    MapView::CMapSession session;
    MapView::SError error;
    ASSERT_TRUE(session.OpenNew(65, kPreviewPictureSize, error)) << error.File << ": " << error.Reason;
    MapView::SStrategyView view;
    view.Zoom = 0.05f;
    session.PlaceStrategyCamera(view);
    MapView::SPicture plain, picture;
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(session.Frame(plain, error)) << error.Reason;

    auto* factory = dynamic_cast<ED::CDisplayEntityFactory*>(ED::GetDisplayEntityFactory());
    ASSERT_NE(factory, nullptr);
    const ED::SEntityDisplayContext& context = factory->GetContext();
    ASSERT_TRUE(context.RegisterGroundDecal && context.GetModel);
    const Tw::CIDManager* models = Tw::GetIDManagerByKey(ED::kModelsIDManagerKey);
    ASSERT_NE(models, nullptr);
    const ED::CLoadedModel* tavern = context.GetModel(models->GetIDByName("B_Tavern"));
    ASSERT_TRUE(tavern != nullptr && tavern->HasDoodad);
    const float cx = session.CentreX(), cy = session.CentreY(), z = session.CentreHeight();
    std::unique_ptr<ED::IGroundDecal> doodad = context.RegisterGroundDecal(ED::kGroundDecalKindDoodad, *tavern, cx, cy);
    ASSERT_NE(doodad, nullptr);
    ED::CGlobalsLogicEx* logic = ED::GetGlobalsLogic();
    auto* decals = logic != nullptr ? dynamic_cast<ED::CTerrainDecals*>(logic->TerrainDecals.get()) : nullptr;
    ASSERT_NE(decals, nullptr);
    EXPECT_FALSE(decals->GetCellParts(ED::TerrainDecalDoodad, 0, 0).empty());
    // The frame draws the doodads from terrain quality 1, which the
    // software renderer's texture budget does not reach: the picture gets
    // them as the frame's decal stage draws them.
    const auto drawDoodads = [&] {
        const ED::CGlobalsBaseEx* base = ED::GetGlobalsBase();
        ASSERT_TRUE(base != nullptr && base->MainVisibleCells != nullptr);
        Platform::Kit::D3D9::SetRenderState(Platform::Gfx::RS_ALPHABLENDENABLE, 1);
        Platform::Kit::D3D9::SetRenderState(Platform::Gfx::RS_ZWRITEENABLE, 0);
        decals->RenderDoodads(*base->MainVisibleCells);
        Platform::Kit::D3D9::SetRenderState(Platform::Gfx::RS_ALPHABLENDENABLE, 0);
        Platform::Kit::D3D9::SetRenderState(Platform::Gfx::RS_ZWRITEENABLE, 1);
    };

    // The patch's middle, and ground well beside it.
    const float half = 50.0f * float(tavern->Doodad.CellsX);
    SPreviewBoxes boxes{};
    boxes.West = {cx - half * 0.5f, cy - half * 0.5f, cx + half * 0.5f, cy + half * 0.5f};
    boxes.Grass = {cx + half + 300, cy - 100, cx + half + 500, cy + 100};
    const auto project = [&](Platform::Kit::Camera&) {
        drawDoodads();
        for (SPreviewBox* box : {&boxes.West, &boxes.Grass}) {
            box->Left = box->Top = 1e9f;
            box->Right = box->Bottom = -1e9f;
            for (const auto& [x, y] : {std::pair{box->X0, box->Y0}, {box->X1, box->Y0}, {box->X0, box->Y1}, {box->X1, box->Y1}}) {
                float sx = 0, sy = 0;
                EXPECT_TRUE(ECam::GetCameraManager()->WorldToScreen(x, y, z, sx, sy));
                box->Left = std::min(box->Left, sx), box->Right = std::max(box->Right, sx);
                box->Top = std::min(box->Top, sy), box->Bottom = std::max(box->Bottom, sy);
            }
        }
    };
    ASSERT_TRUE(session.Frame(picture, error, project)) << error.Reason;
    const int area = int((boxes.West.Right - boxes.West.Left + 1) * (boxes.West.Bottom - boxes.West.Top + 1));
    EXPECT_GT(PreviewCountIn(picture, plain, boxes.West, IsPreviewChanged), area / 2);
    EXPECT_EQ(PreviewCountIn(picture, plain, boxes.Grass, IsPreviewChanged), 0);

    Platform::Gfx::Testing::ExpectGolden(TW_GOLDEN_DIR, TW_BINARY_DIR, "display_doodad", MapViewTest::PictureImage(picture));

    // Released, the patch is gone.
    doodad.reset();
    ASSERT_TRUE(session.Frame(picture, error, [&](Platform::Kit::Camera&) { drawDoodads(); })) << error.Reason;
    EXPECT_EQ(PreviewCountIn(picture, plain, boxes.West, IsPreviewChanged), 0);
}

// On a new map rising 20 a node eastwards: a wall segment of the sample
// data previewed over 1200 units from west to east is stretched to them
// and bent to the ground between its ends (its own model's extent, the
// ground's heights at the ends); an oak previewed through the display's
// trees shows its crown where it stands, and goes when cleared.
TEST(MapViewOverlays, AWallSegmentsPreviewFollowsTheSlopeAndATreesPreviewStands) {
    Platform::Profile profile;
    if (!Platform::Gfx::GL::ContextProfile(nullptr, &profile))
        GTEST_SKIP() << "no EGL display: " << Platform::Gfx::GL::LastCreateError();
    MapView::CMapSession session;
    MapView::SError error;
    ASSERT_TRUE(session.OpenNew(33, 128, error)) << error.File << ": " << error.Reason;
    EGL::CLandscape& landscape = session.GetLogic()->GetMapLandscape()->Get();
    for (int32_t y = 0; y < 33; ++y)
        for (int32_t x = 0; x < 33; ++x) landscape.GetTerrainHiRes()->SetHeight(x, y, static_cast<uint16_t>(2000 + 20 * x));
    landscape.RebuildAll();
    MapView::SStrategyView view;
    view.Zoom = 0.1f;
    session.PlaceStrategyCamera(view);
    MapView::SPicture plain, picture;
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(session.Frame(plain, error)) << error.Reason;

    auto* factory = dynamic_cast<ED::CDisplayEntityFactory*>(ED::GetDisplayEntityFactory());
    ASSERT_NE(factory, nullptr);
    const ED::SEntityDisplayContext& context = factory->GetContext();
    const ED::CEntitiesProps* entities = context.EntitiesProps;
    ASSERT_TRUE(entities != nullptr && entities->GetEntityTypeIDManager() != nullptr && context.TerrainHeight);
    const Tw::CIDManager& types = *entities->GetEntityTypeIDManager();
    const ED::CEntityProps* wall = entities->GetProps(types.GetIDByName("B_WallSegment_ME"));
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(wall->Class, ED::kPreviewClassWall);
    ED::CEntityPreviewManager* previews = ED::FindEntityPreviewManager();
    ASSERT_TRUE(previews != nullptr && previews->IsReady());

    const float cx = session.CentreX(), cy = session.CentreY(), z = session.CentreHeight();
    previews->AddPreview(*wall, false);
    previews->SetGroupTransformOnSlope(600.0f, 0.0f, {cx, cy, z}, 0);
    const ED::CEntityPreviewManager::SGroup* group = previews->GetGroup(0);
    ASSERT_TRUE(group != nullptr && group->SlopeInfoPresent);
    const ED::CLoadedModel* model = ED::GetLoadedModel(previews->GetClump(0));
    ASSERT_NE(model, nullptr);
    const float length = model->Box.sup.x - model->Box.inf.x;
    ASSERT_GT(length, 0.0f);
    const float h0 = context.TerrainHeight(cx - 600.0f, cy), h1 = context.TerrainHeight(cx + 600.0f, cy);
    EXPECT_NEAR(h1 - h0, 240.0f, 1.0f);  // 12 nodes of 20
    EXPECT_FLOAT_EQ(group->SlopeInfo[0], model->Box.inf.x);
    EXPECT_NEAR(group->SlopeInfo[1], h0 - context.TerrainHeight(cx, cy), 0.01f);
    EXPECT_NEAR(group->SlopeInfo[2], h1 - h0, 0.01f);
    EXPECT_FLOAT_EQ(group->SlopeInfo[3], 1.0f / length);
    EXPECT_NEAR(previews->GetClump(0)->GetFrame()->GetLTM()->right.x, 1200.0f / length, 1e-3f);
    previews->ClearPreviews();

    // The oak's preview: its trunk and crown stand in the few hundred
    // units above the ground.
    ED::CGlobalsLogicEx* logic = ED::GetGlobalsLogic();
    ASSERT_TRUE(logic != nullptr && logic->Trees != nullptr);
    logic->Trees->SetPreviewType(types.GetIDByName("T_Oak"), 0);
    logic->Trees->SetPreviewPosition(cx, cy, z, 0);
    SPreviewBox crown{cx - 150, cy - 150, cx + 150, cy + 150};
    const auto project = [&](Platform::Kit::Camera&) {
        float sx = 0, low = 0, high = 0;
        EXPECT_TRUE(ECam::GetCameraManager()->WorldToScreen(cx, cy, z + 100.0f, sx, low));
        EXPECT_TRUE(ECam::GetCameraManager()->WorldToScreen(cx, cy, z + 900.0f, sx, high));
        crown.Left = sx - 8, crown.Right = sx + 8, crown.Top = std::min(low, high), crown.Bottom = std::max(low, high);
    };
    ASSERT_TRUE(session.Frame(picture, error, project)) << error.Reason;
    const auto leaf = [](const uint8_t* p, const uint8_t* q) {
        return IsPreviewChanged(p, q) && p[1] > p[0] + 15 && p[1] > p[2] + 15;
    };
    EXPECT_GT(PreviewCountIn(picture, plain, crown, leaf), 30) << "no crown where the oak's preview stands";
    logic->Trees->ClearPreviews();
    ASSERT_TRUE(session.Frame(picture, error)) << error.Reason;
    EXPECT_EQ(PreviewCountIn(picture, plain, crown, IsPreviewChanged), 0);
}

}  // namespace
