// The tree renderer over fake tree entities on the recording device: how
// trees are loaded by type, sorted into draw lists (fog of war, falling,
// previews), drawn in batches of 30, aged out, and picked.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "EDisplay/Services/Trees/SpeedTreeRenderer.h"
#include "EDisplay/Services/Trees/SpeedTreeWrapper.h"
#include "EDisplay/Services/Trees/tests/TreeTestSupport.h"
#include "Platform/Kit/Raster/Raster.h"
#include "Platform/Kit/Raster/Texture.h"
#include "TwRwExt/Engine/TextureQuality.h"

namespace {

using TreeTest::CTreeTest;
namespace Gfx = Platform::Gfx;

class SpeedTreeRendererTest : public CTreeTest {
protected:
    // The primitive counts of the draws `draw` makes.
    std::vector<uint32_t> Draws(const std::function<void()>& draw) {
        const uint64_t before = Device()->DrawCount();
        Frame(draw);
        std::vector<uint32_t> counts;
        for (uint64_t n = before; n < Device()->DrawCount(); ++n) counts.push_back(Device()->Draw(n).primitiveCount);
        return counts;
    }
    // Element `index` of an effect's vector array.
    Gfx::Vec4 ArrayVector(const char* effectName, const char* parameter, uint32_t index) const {
        Gfx::Vec4 value{-1, -1, -1, -1};
        TwRw::CEffect* effect = Tw::ResolveResourceProxy(Effects()->GetProxyByName(effectName));
        if (effect == nullptr || effect->GetD3DXEffect() == nullptr) return value;
        Gfx::Fx::IEffect* fx = effect->GetD3DXEffect();
        fx->GetVector(fx->GetParameterElement(fx->GetParameterByName(nullptr, parameter), index), &value);
        return value;
    }
};

TEST_F(SpeedTreeRendererTest, ThirtyOneTreesDrawAsBatchesOfThirtyAndOne) {
    ED::CSpeedTreeRenderer trees(Params());
    for (int i = 0; i < 31; ++i) Entity(1, 100.0f + 50.0f * float(i), 200.0f);
    Fill(trees, 0, 0);
    const ED::CVisibleCellSet cells = OverlayTest::VisibleCells({{0, 0}});
    trees.Update(cells, 1.0f, 1.0f, 1);
    ASSERT_NE(trees.GetLists(1), nullptr);
    EXPECT_EQ(trees.GetLists(1)->Visible.size(), 31u);
    // Every tree stands 30 below the ground, at scale 1.
    EXPECT_EQ(trees.GetLists(1)->Visible[0].z, 100.0f);
    EXPECT_EQ(trees.GetLists(1)->Visible[0].w, 1.0f);

    const ED::CSpeedTreeWrapper* oak = trees.GetTreeType(1, 0);
    ASSERT_NE(oak, nullptr);
    const uint32_t strip = oak->GetBranchStripLengths()[0];
    EXPECT_EQ(Draws([&] { trees.RenderBranches(false); }),
              (std::vector<uint32_t>{30 * (strip + 2) - 2, 1 * (strip + 2) - 2}));
    EXPECT_EQ(Draws([&] { trees.RenderLeaves(false); }), (std::vector<uint32_t>{30 * 2 * 12, 2 * 12}));
    // The oak has no fronds.
    EXPECT_TRUE(Draws([&] { trees.RenderFronds(false); }).empty());
    // The draws stayed inside their buffers (the device checks every index).
    EXPECT_TRUE(Device()->Violations().empty());
}

TEST_F(SpeedTreeRendererTest, AMissingModelHidesOnlyItsTrees) {
    ED::CSpeedTreeRenderer trees(Params());
    Entity(4, 100, 100);
    Entity(2, 300, 100);
    Entity(4, 500, 100);
    Fill(trees, 0, 0);
    EXPECT_EQ(trees.GetTypeCount(), 1u);
    EXPECT_EQ(trees.GetCell(0, 0)->GetCount(), 1u);
    // The missing model is tried again at the next fill, and widens the range.
    EXPECT_EQ(trees.GetLowestModel(), 2u);
    EXPECT_EQ(trees.GetHighestModel(), 4u);
    m_Files.reads.clear();
    Fill(trees, 0, 0, 2);
    EXPECT_EQ(m_Files.reads[std::string(ED::kTreeModelFolder) + "Gone.spt"], 0);  // no file: not even opened
    trees.Update(OverlayTest::VisibleCells({{0, 0}}), 1.0f, 1.0f, 1);
    EXPECT_EQ(trees.GetLists(2)->Visible.size(), 1u);
    EXPECT_EQ(Draws([&] { trees.RenderFronds(false); }).size(), 1u);
}

TEST_F(SpeedTreeRendererTest, TypesWithoutBranchBuffersStillDrawTheirLeaves) {
    ED::CSpeedTreeRenderer trees(Params());
    Entity(3, 100, 100);
    Fill(trees, 0, 0);
    trees.Update(OverlayTest::VisibleCells({{0, 0}}), 1.0f, 1.0f, 1);
    const ED::CSpeedTreeWrapper* stump = trees.GetTreeType(3, 0);
    ASSERT_NE(stump, nullptr);
    EXPECT_FALSE(stump->HasBranchBuffers());
    EXPECT_TRUE(Draws([&] { trees.RenderBranches(false); }).empty());
    EXPECT_EQ(Draws([&] { trees.RenderLeaves(false); }), std::vector<uint32_t>{24});
}

TEST_F(SpeedTreeRendererTest, FogOfWarSortsSkipsOrDimsTrees) {
    Entity(1, 150, 150);  // square (1, 1): unexplored
    Entity(1, 250, 150);  // (2, 1): explored
    Entity(1, 350, 150);  // (3, 1): seen
    m_Exploration[{1, 1}] = 0;
    m_Exploration[{2, 1}] = 1;
    const ED::CVisibleCellSet cells = OverlayTest::VisibleCells({{0, 0}});
    for (const bool off : {false, true}) {
        m_FogOff = off;
        ED::CSpeedTreeRenderer trees(Params());
        Fill(trees, 0, 0);
        trees.Update(cells, 1.0f, 1.0f, 1);
        const ED::STreeDrawLists& lists = *trees.GetLists(1);
        EXPECT_EQ(lists.Visible.size(), off ? 3u : 1u) << off;
        EXPECT_EQ(lists.Fogged.size(), off ? 0u : 1u) << off;
        if (!off) {
            EXPECT_EQ(lists.Fogged[0].x, 250.0f);
            // The fogged batch is drawn with its parameters (1, 0, 0, 0).
            Frame([&] { trees.RenderLeaves(false); });
            EXPECT_EQ(EffectVector("SpeedTreeLeaf", "g_TreeBatchParams").x, 1.0f);
        } else {
            Frame([&] { trees.RenderLeaves(false); });
            EXPECT_EQ(EffectVector("SpeedTreeLeaf", "g_TreeBatchParams").x, 0.0f);
        }
    }
}

TEST_F(SpeedTreeRendererTest, AnEntityModelReplacesTheTypesModel) {
    ED::CSpeedTreeRenderer trees(Params());
    Entity(1, 100, 100);
    Entity(1, 200, 100).Model = 2;
    Entity(1, 300, 100).DoNotExecute = true;
    Entity(1, 400, 100).Scale = 1.5f;
    Fill(trees, 0, 0);
    trees.Update(OverlayTest::VisibleCells({{0, 0}}), 1.0f, 1.0f, 1);
    ASSERT_EQ(trees.GetLists(1)->Visible.size(), 3u);
    ASSERT_EQ(trees.GetLists(2)->Visible.size(), 1u);
    EXPECT_EQ(trees.GetLists(2)->Visible[0].x, 200.0f);
    // The scale comes from the entity's placement.
    EXPECT_EQ(trees.GetLists(1)->Visible[2].w, 1.5f);
}

TEST_F(SpeedTreeRendererTest, UnseenCellsLetGoAfterFiftyUpdatesAndRefill) {
    ED::CSpeedTreeRenderer trees(Params());
    Entity(1, 100, 100);
    Fill(trees, 0, 0, 7);
    EXPECT_EQ(trees.GetRegionStamp(0, 0), 7u);
    EXPECT_EQ(trees.GetRegionStamp(1, 0), UINT32_MAX);
    for (uint32_t turn = 1; turn <= 50; ++turn) {
        trees.AgeCells(turn);
        trees.AgeCells(turn);  // the same number twice ages once
    }
    EXPECT_EQ(trees.GetCell(0, 0)->GetCount(), 1u);
    trees.AgeCells(51);
    EXPECT_EQ(trees.GetCell(0, 0)->GetCount(), 0u);
    EXPECT_EQ(trees.GetRegionStamp(0, 0), 0u);
    Fill(trees, 0, 0, 7);
    EXPECT_EQ(trees.GetCell(0, 0)->GetCount(), 1u);
    // A seen cell stays young.
    for (uint32_t turn = 52; turn < 120; ++turn) {
        trees.AgeCells(turn);
        trees.Update(OverlayTest::VisibleCells({{0, 0}}), 1.0f, 1.0f, turn);
    }
    EXPECT_EQ(trees.GetCell(0, 0)->GetCount(), 1u);
}

TEST_F(SpeedTreeRendererTest, APreviewFollowsThePlacerAndGoes) {
    ED::CSpeedTreeRenderer trees(Params());
    trees.SetPreviewType(12, 0);
    trees.SetPreviewPosition(640, 480, 20, 0);
    const ED::CVisibleCellSet none;
    trees.Update(none, 1.0f, 1.0f, 1);
    ASSERT_EQ(trees.GetLists(2)->Visible.size(), 1u);
    EXPECT_EQ(trees.GetLists(2)->Visible[0].x, 640.0f);
    trees.SetPreviewPosition(700, 480, 20, 0);
    trees.Update(none, 1.1f, 1.1f, 1);
    EXPECT_EQ(trees.GetLists(2)->Visible[0].x, 700.0f);
    trees.ClearPreviews();
    trees.Update(none, 1.2f, 1.2f, 1);
    EXPECT_TRUE(trees.GetLists(2)->Visible.empty());
}

TEST_F(SpeedTreeRendererTest, FallingTreesLeanByTheCubeOfTheirProgress) {
    ED::CSpeedTreeRenderer trees(Params());
    Entity(1, 100, 100).FallStart = 10.0f;
    Entity(1, 200, 100);
    Fill(trees, 0, 0);
    const ED::CVisibleCellSet cells = OverlayTest::VisibleCells({{0, 0}});
    const float pi = 3.14159265f;
    for (const auto& [now, angle] : {std::pair{9.0f, 0.0f}, {11.5f, pi * 0.125f}, {13.0f, pi}, {40.0f, pi}}) {
        trees.Update(cells, now, now, 1);
        ASSERT_EQ(trees.GetLists(1)->Falling.size(), 1u);
        EXPECT_NEAR(trees.GetLists(1)->Falling[0]->FallAngle, angle, 1e-5f) << now;
        EXPECT_EQ(trees.GetLists(1)->Visible.size(), 1u);
    }
    // After the batch, the falling tree alone with its angle in w.
    const std::vector<uint32_t> draws = Draws([&] { trees.RenderLeaves(false); });
    EXPECT_EQ(draws, (std::vector<uint32_t>{24, 24}));
    const Gfx::Vec4 position = ArrayVector("SpeedTreeLeafFalling", "g_vTreePosition", 0);
    EXPECT_EQ(position.x, 100.0f);
    EXPECT_NEAR(position.w, pi, 1e-5f);
}

// The shadow map's pass draws branches and leaves, the falling trees
// too, through their effects' shadow variants in the same batches as the
// main pass; the fronds have none and cast no shadow.  The billboard
// effect is held from the start, never drawn.
TEST_F(SpeedTreeRendererTest, TheShadowPassDrawsThroughTheShadowVariants) {
    ED::CSpeedTreeRenderer trees(Params());
    EXPECT_NE(Effects()->GetProxyByName("SpeedTreeBillboard").Get()->m_Resource, nullptr);
    for (int i = 0; i < 31; ++i) Entity(2, 100.0f + 50.0f * float(i), 200.0f);
    Entity(2, 150.0f, 900.0f).FallStart = 1.0f;
    Fill(trees, 0, 0);
    trees.Update(OverlayTest::VisibleCells({{0, 0}}), 2.0f, 2.0f, 1);
    ASSERT_EQ(trees.GetLists(2)->Falling.size(), 1u);
    for (const auto& [shadow, falling] : {std::pair{"SpeedTreeBranchShadow", "SpeedTreeBranchFallingShadow"},
                                          {"SpeedTreeLeafShadow", "SpeedTreeLeafFallingShadow"}}) {
        EXPECT_EQ(ArrayVector(shadow, "g_vTreePosition", 0).x, 0.0f) << shadow;
        EXPECT_EQ(ArrayVector(falling, "g_vTreePosition", 0).y, 0.0f) << falling;
    }
    const std::vector<uint32_t> branches = Draws([&] { trees.RenderBranches(false); });
    const std::vector<uint32_t> leaves = Draws([&] { trees.RenderLeaves(false); });
    ASSERT_EQ(branches.size(), 3u);  // 30, 1 and the falling one
    ASSERT_EQ(leaves.size(), 3u);
    EXPECT_FALSE(Draws([&] { trees.RenderFronds(false); }).empty());
    EXPECT_EQ(Draws([&] { trees.RenderLeaves(true); }), leaves);
    EXPECT_EQ(Draws([&] { trees.RenderBranches(true); }), branches);
    EXPECT_TRUE(Draws([&] { trees.RenderFronds(true); }).empty());
    for (const auto& [shadow, falling] : {std::pair{"SpeedTreeBranchShadow", "SpeedTreeBranchFallingShadow"},
                                          {"SpeedTreeLeafShadow", "SpeedTreeLeafFallingShadow"}}) {
        EXPECT_EQ(ArrayVector(shadow, "g_vTreePosition", 0).x, 1600.0f) << shadow;  // the 31st tree
        EXPECT_EQ(ArrayVector(falling, "g_vTreePosition", 0).y, 900.0f) << falling;
    }
}

TEST_F(SpeedTreeRendererTest, AFallingListWhoseFirstTypeHasNoBuffersDrawsNothing) {
    ED::CSpeedTreeRenderer trees(Params());
    Entity(3, 100, 100).FallStart = 1.0f;
    Entity(1, 300, 100).FallStart = 1.0f;
    Fill(trees, 0, 0);
    trees.Update(OverlayTest::VisibleCells({{0, 0}}), 2.0f, 2.0f, 1);
    // The stump's falling branches: none; the oak's falling branches: one.
    EXPECT_EQ(Draws([&] { trees.RenderBranches(false); }).size(), 1u);
}

TEST_F(SpeedTreeRendererTest, PickingFindsTheNearestTreeButNotOneAroundTheEye) {
    ED::CSpeedTreeRenderer trees(Params());
    Entity(1, 1000, 1000);
    Entity(1, 2000, 1000);
    Fill(trees, 0, 0);
    const float radius = trees.GetTreeType(1, 0)->GetCullingRadius();
    ASSERT_GT(radius, 50.0f);
    // Looking along +x from the west, a little above the ground.
    EXPECT_EQ(trees.PickTree(Gfx::Vec3{0, 1000, 300}, Gfx::Vec3{5000, 1000, 300}), 100u);
    EXPECT_EQ(trees.PickTree(Gfx::Vec3{5000, 1000, 300}, Gfx::Vec3{0, 1000, 300}), 101u);
    // Starting inside the first tree's circle: only the second is hit.
    EXPECT_EQ(trees.PickTree(Gfx::Vec3{1000 + radius / 2, 1000, 300}, Gfx::Vec3{5000, 1000, 300}), 101u);
    // Passing beside both, or above them.
    EXPECT_EQ(trees.PickTree(Gfx::Vec3{0, 1000 + 2 * radius, 300}, Gfx::Vec3{5000, 1000 + 2 * radius, 300}), 0u);
    EXPECT_EQ(trees.PickTree(Gfx::Vec3{0, 1000, 1e6f}, Gfx::Vec3{5000, 1000, 1e6f}), 0u);
}

TEST_F(SpeedTreeRendererTest, ACellPicksTheFirstOfEqualTreesAndListsBoxCornersInOrder) {
    ED::CSpeedTreeRenderer trees(Params());
    Entity(1, 1000, 1000);  // two oaks at one place
    Entity(1, 1000, 1000);
    Fill(trees, 0, 0);
    const ED::CTreeCell* cell = trees.GetCell(0, 0);
    ASSERT_NE(cell, nullptr);
    ASSERT_EQ(cell->GetCount(), 2u);
    float best = std::numeric_limits<float>::max();
    uint32_t entity = 0;
    cell->Pick(Gfx::Vec3{0, 1000, 300}, Gfx::Vec3{5000, 1000, 300}, best, entity);
    EXPECT_EQ(entity, 100u);
    EXPECT_LT(best, 1000.0f);
    // A nearer best from another cell stands.
    const float nearer = best - 1.0f;
    float kept = nearer;
    cell->Pick(Gfx::Vec3{0, 1000, 300}, Gfx::Vec3{5000, 1000, 300}, kept, entity);
    EXPECT_EQ(kept, nearer);

    std::vector<Gfx::Vec3> corners;
    cell->CollectCorners(corners);
    ASSERT_EQ(corners.size(), 16u);
    const ED::CSpeedTreeWrapper* tree = nullptr;
    cell->ForEach([&tree](ED::CSpeedTreeWrapper& t) {
        if (tree == nullptr) tree = &t;
    });
    const float* b = tree->GetBoundingBox();
    const float* p = tree->GetKitTree()->GetTreePosition();
    ASSERT_LT(b[0], b[3]);
    ASSERT_LT(b[1], b[4]);
    const int order[8][3] = {{0, 1, 2}, {0, 4, 2}, {3, 4, 2}, {3, 1, 2}, {0, 1, 5}, {0, 4, 5}, {3, 4, 5}, {3, 1, 5}};
    for (int k = 0; k < 8; ++k) {
        EXPECT_FLOAT_EQ(corners[k].x, p[0] + 20.0f * b[order[k][0]]) << k;
        EXPECT_FLOAT_EQ(corners[k].y, p[1] + 20.0f * b[order[k][1]]) << k;
        EXPECT_FLOAT_EQ(corners[k].z, p[2] + 20.0f * b[order[k][2]]) << k;
    }
}

TEST_F(SpeedTreeRendererTest, TheWindReachesTheEffectsAsFourMatrices) {
    ED::CSpeedTreeRenderer trees(Params());
    // The default parameters (no file) have four matrices; they start still.
    const float eye[3] = {0, 0, 0}, east[3] = {1, 0, 0};
    trees.SetCamera(eye, east);
    trees.Update(ED::CVisibleCellSet{}, 1.0f, 1.0f, 1);
    EXPECT_EQ(ArrayVector("SpeedTreeBranch", "g_WindMatrices", 0).x, 1.0f);
    EXPECT_EQ(ArrayVector("SpeedTreeBranch", "g_WindMatrices", 15).w, 1.0f);
    // The falling effects and the shadow variants bend by them too, and
    // both leaf effects get the leaf angles.
    for (const char* name : {"SpeedTreeFrond", "SpeedTreeLeaf", "SpeedTreeBranchFalling", "SpeedTreeFrondFalling",
                             "SpeedTreeLeafFalling", "SpeedTreeBranchShadow", "SpeedTreeLeafShadow",
                             "SpeedTreeBranchFallingShadow", "SpeedTreeLeafFallingShadow"}) {
        EXPECT_EQ(ArrayVector(name, "g_WindMatrices", 0).x, 1.0f) << name;
        EXPECT_EQ(ArrayVector(name, "g_WindMatrices", 15).w, 1.0f) << name;
    }
    for (const char* name : {"SpeedTreeLeaf", "SpeedTreeLeafFalling", "SpeedTreeLeafShadow", "SpeedTreeLeafFallingShadow"}) {
        EXPECT_NE(ArrayVector(name, "g_LeafAngleMatrices", 0).x, 0.0f) << name;
    }
    // A file with two matrices still gives the effects four.
    m_Files.files[ED::kSpeedWindFile] = "NumMatrices=2\n";
    ED::CSpeedTreeRenderer two(Params());
    EXPECT_EQ(two.GetWind().GetMatrixCount(), 2u);
    two.Update(ED::CVisibleCellSet{}, 1.0f, 1.0f, 1);
    // The last two stand still.
    EXPECT_EQ(ArrayVector("SpeedTreeLeaf", "g_WindMatrices", 12).x, 1.0f);
    EXPECT_EQ(ArrayVector("SpeedTreeLeaf", "g_WindMatrices", 13).y, 1.0f);
}

// The leaf texture is read at the best texture quality whatever level is
// in use, read again only when the climate zone changes.
TEST_F(SpeedTreeRendererTest, TheLeafTextureIsReadAtFullSizeOncePerClimateZone) {
    const int previous = TwRw::GetTextureQualityLevel();
    TwRw::SetTextureQualityLevel(2);
    std::vector<int> levels;
    int32_t zone = 1;
    ED::SSpeedTreeRendererParams params = Params();
    params.ClimateZone = [&zone] { return zone; };
    params.ReadLeafTexture = [&levels]() -> Platform::Kit::Texture* {
        levels.push_back(TwRw::GetTextureQualityLevel());
        return Platform::Kit::Texture::Create(Platform::Kit::Raster::Create(4, 4, 32, Platform::Kit::RASTER_TEXTURE));
    };
    ED::CSpeedTreeRenderer trees(std::move(params));
    trees.UpdateLeafTexture();
    trees.UpdateLeafTexture();
    EXPECT_EQ(levels, std::vector<int>{0});
    EXPECT_EQ(TwRw::GetTextureQualityLevel(), 2);
    zone = 2;
    trees.UpdateLeafTexture();
    EXPECT_EQ(levels, (std::vector<int>{0, 0}));
    EXPECT_NE(trees.GetLeafTexture(), nullptr);
    TwRw::SetTextureQualityLevel(previous);
}

// A part whose 30 copies would need indices beyond 16 bits holds fewer
// copies, and a batch of 30 is drawn in as many pieces.
TEST_F(SpeedTreeRendererTest, LargeTreesKeepTheirIndicesWithinSixteenBits) {
    Platform::Trees::STreeShape big;
    big.TrunkSides = 100;
    big.TrunkRings = 30;  // 3,030 vertices
    big.Leaves = 4;
    AddTree("Pine", Platform::Trees::MakeTreeShape(big));
    ED::CSpeedTreeRenderer trees(Params());
    for (int i = 0; i < 30; ++i) Entity(2, 100.0f + 50.0f * float(i), 300.0f);
    Fill(trees, 0, 0);
    trees.Update(OverlayTest::VisibleCells({{0, 0}}), 1.0f, 1.0f, 1);
    const ED::CSpeedTreeWrapper* pine = trees.GetTreeType(2, 0);
    EXPECT_EQ(pine->GetBranchCopies(), 65536u / 3030u);
    const uint32_t strip = pine->GetBranchStripLengths()[0];
    EXPECT_EQ(Draws([&] { trees.RenderBranches(false); }),
              (std::vector<uint32_t>{21 * (strip + 2) - 2, 9 * (strip + 2) - 2}));
    EXPECT_TRUE(Device()->Violations().empty());
}

// A lost device takes every type's buffers, and the instances forget
// theirs: nothing is drawn, batched or falling, until the device is back
// and the types have built them again.
TEST_F(SpeedTreeRendererTest, TreesDrawAgainOnceALostDeviceIsRestored) {
    Tw::CSignal0 lost, restored;
    ED::SSpeedTreeRendererParams params = Params();
    params.DeviceLost = &lost;
    params.DeviceRestored = &restored;
    ED::CSpeedTreeRenderer trees(std::move(params));
    Entity(1, 100, 100);
    Entity(1, 300, 100).FallStart = 1.0f;
    Fill(trees, 0, 0);
    trees.Update(OverlayTest::VisibleCells({{0, 0}}), 2.0f, 2.0f, 1);
    const std::vector<uint32_t> before = Draws([&] { trees.RenderBranches(false); });
    ASSERT_EQ(before.size(), 2u);  // the standing oak's batch and the falling one
    Tw::InvokeSlots0(lost);
    EXPECT_FALSE(trees.GetTreeType(1, 0)->HasBranchBuffers());
    EXPECT_TRUE(Draws([&] { trees.RenderBranches(false); }).empty());
    EXPECT_TRUE(Draws([&] { trees.RenderLeaves(false); }).empty());
    Tw::InvokeSlots0(restored);
    EXPECT_EQ(Draws([&] { trees.RenderBranches(false); }), before);
    EXPECT_TRUE(Device()->Violations().empty());
}

// A falling tree in an explored but unseen square is drawn dimmed, as the
// batches of its standing neighbours are; an unexplored one not at all.
TEST_F(SpeedTreeRendererTest, AFallingTreeInTheFogIsDrawnWithTheFogFlag) {
    Entity(1, 250, 150).FallStart = 1.0f;  // square (2, 1): explored
    Entity(1, 150, 150).FallStart = 1.0f;  // (1, 1): unexplored
    m_Exploration[{1, 1}] = 0;
    m_Exploration[{2, 1}] = 1;
    ED::CSpeedTreeRenderer trees(Params());
    Fill(trees, 0, 0);
    trees.Update(OverlayTest::VisibleCells({{0, 0}}), 2.0f, 2.0f, 1);
    ASSERT_EQ(trees.GetLists(1)->Falling.size(), 1u);
    EXPECT_EQ(trees.GetLists(1)->Falling[0]->FogFlag, 1.0f);
    EXPECT_EQ(Draws([&] { trees.RenderLeaves(false); }).size(), 1u);
    EXPECT_EQ(EffectVector("SpeedTreeLeafFalling", "g_TreeBatchParams").x, 1.0f);
    EXPECT_EQ(ArrayVector("SpeedTreeLeafFalling", "g_vTreePosition", 0).x, 250.0f);
}

// Instances leave their type's list in any order, and those left still
// follow the type: they forget its buffers with it and take the new ones.
TEST_F(SpeedTreeRendererTest, InstancesLeaveTheirTypeInAnyOrder) {
    ED::CSpeedTreeRenderer trees(Params());
    ED::CSpeedTreeWrapper* type = trees.GetTreeType(1, 0);
    ASSERT_NE(type, nullptr);
    const int32_t live = ED::CSpeedTreeWrapper::GetLiveCount();
    std::vector<ED::CSpeedTreeWrapper*> made;
    for (uint32_t id = 1; id <= 5; ++id) made.push_back(type->MakeInstance(id));
    ASSERT_EQ(type->GetInstanceCount(), 5u);
    for (const size_t gone : {2u, 0u, 4u}) delete made[gone];
    EXPECT_EQ(type->GetInstanceCount(), 2u);
    EXPECT_EQ(ED::CSpeedTreeWrapper::GetLiveCount(), live + 2);
    type->ReleaseBuffers();
    for (const size_t kept : {1u, 3u}) EXPECT_FALSE(made[kept]->HasBranchBuffers()) << kept;
    type->BuildBuffers();
    for (const size_t kept : {1u, 3u}) EXPECT_TRUE(made[kept]->HasBranchBuffers()) << kept;
    delete made[3];
    delete made[1];
    EXPECT_EQ(type->GetInstanceCount(), 0u);
    EXPECT_EQ(ED::CSpeedTreeWrapper::GetLiveCount(), live);
}

// A type that was never loaded makes no instances (the kit says why on
// the standard error stream).
TEST_F(SpeedTreeRendererTest, ATypeThatIsNotLoadedMakesNoInstances) {
    ED::CSpeedTreeWrapper unloaded;
    const int32_t live = ED::CSpeedTreeWrapper::GetLiveCount();
    EXPECT_EQ(unloaded.MakeInstance(7), nullptr);
    EXPECT_EQ(unloaded.GetInstanceCount(), 0u);
    EXPECT_EQ(ED::CSpeedTreeWrapper::GetLiveCount(), live);
}

}  // namespace
