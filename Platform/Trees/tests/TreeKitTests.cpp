// The tree kit: the model file read back as written, every kind of bad
// file refused with its reason, and the tree objects' geometry, levels and
// instances.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Platform/Trees/SpeedTreeRT.h"
#include "Platform/Trees/TreeModel.h"
#include "Platform/Trees/TreeShapes.h"

namespace {

using namespace Platform::Trees;

// Small but with every part present: 36 branch vertices (9 for each of 4 rings), 36 frond vertices
// in two cones, and leaf levels of 10 and 5.
STreeModel SmallTree() {
    STreeShape shape;
    shape.Leaves = 10;
    shape.FrondLayers = 2;
    return MakeTreeShape(shape);
}

TEST(TreeModelFile, ReadsBackWhatWasWritten) {
    const STreeModel tree = SmallTree();
    const std::vector<uint8_t> bytes = WriteTreeModel(tree);
    STreeModel back;
    std::string error;
    ASSERT_TRUE(ReadTreeModel(bytes.data(), bytes.size(), back, error)) << error;
    // Comparing the bytes covers every stored field at once, and floats match exactly because
    // their bit patterns are stored.
    EXPECT_EQ(WriteTreeModel(back), bytes);
    EXPECT_EQ(back.Branches.Vertices.size(), tree.Branches.Vertices.size());
    EXPECT_EQ(back.LeafLevels.size(), 2u);
    EXPECT_EQ(back.LeafLevels[0].Leaves.size(), 10u);
    EXPECT_EQ(back.BranchTexture, "XD_DummyTree_Bark.dds");
    // A crown of many leaves reads back whole too.
    const std::vector<uint8_t> crown = WriteTreeModel(MakeTreeShape(STreeShape{}));
    STreeModel full;
    ASSERT_TRUE(ReadTreeModel(crown.data(), crown.size(), full, error)) << error;
    EXPECT_EQ(full.LeafLevels[0].Leaves.size(), STreeShape{}.Leaves);
    // Every strip index of the shape lies inside its vertices.
    for (const STreePart* part : {&back.Branches, &back.Fronds}) {
        // Without this a part with no levels would pass the loops below unchecked.
        ASSERT_FALSE(part->Levels.empty());
        for (const auto& level : part->Levels) {
            for (const auto& strip : level.Strips) {
                ASSERT_GE(strip.size(), 3u);
                for (uint16_t i : strip) EXPECT_LT(i, part->Vertices.size());
            }
        }
    }
}

// Patches one 32-bit word of a good file at the offset `at` returns.
std::vector<uint8_t> Patched(std::vector<uint8_t> bytes, size_t at, uint32_t value) {
    // Writes in the host's byte order, which has to be little-endian to agree with the file. The
    // vector came in by value, so the caller's good file stays whole for the next case.
    std::memcpy(bytes.data() + at, &value, sizeof value);
    return bytes;
}

TEST(TreeModelFile, RefusesBadFilesWithTheirReason) {
    const std::vector<uint8_t> good = WriteTreeModel(SmallTree());
    // Offsets: magic 0, version 8, bounds 12, materials 36, names 192.
    const size_t branchCount = 192 + 2 + std::strlen("XD_DummyTree_Bark.dds") + 2 + std::strlen("XD_DummyTree_Leaves.dds");
    const STreeModel small = SmallTree();
    // The fours skip the vertex count, then the level count, the alpha-test value, the strip count
    // and the first strip's length. With names of 21 and 23 characters the branch count is at 240,
    // so this is 240 + 4 + 36 * 45 + 16 = 1880.
    const size_t firstStripIndex = branchCount + 4 + small.Branches.Vertices.size() * 45 + 4 + 4 + 4 + 4;
    uint32_t nan = 0x7FC00000u;
    const struct {
        const char* Name;
        std::vector<uint8_t> Bytes;
        const char* Reason;
    } cases[] = {
        {"empty", {}, "not a tree model file"},
        {"other magic", Patched(good, 0, 0x12345678u), "not a tree model file"},
        {"version", Patched(good, 8, 2), "unknown tree file version 2"},
        {"not finite", Patched(good, 12, nan), "a number is not finite"},
        {"inside out", Patched(good, 12, 0x47000000u), "the bounding box is inside out"},
        {"too many vertices", Patched(good, branchCount, 70000), "too many vertices (70000)"},
        {"more vertices than bytes", Patched(good, branchCount, 60000), "the file ends before its vertices"},
        {"index beyond", Patched(good, firstStripIndex, 0x7FFF7FFFu), "a branch strip index lies beyond its vertices"},
        {"cut short", std::vector<uint8_t>(good.begin(), good.end() - 3), "the file ends"},
        {"trailing", [&] { auto b = good; b.push_back(0); return b; }(), "bytes follow the model"},
    };
    // The two vertex counts take different paths: 70000 is over the limit of 65535, while 60000 is
    // within it but would need 2,700,000 bytes. 0x47000000 is 32768.0 as a float, put in the
    // minimum x, far above the maximum.
    for (const auto& c : cases) {
        STreeModel model;
        std::string error;
        EXPECT_FALSE(ReadTreeModel(c.Bytes.data(), c.Bytes.size(), model, error)) << c.Name;
        // A search from position 0 tests for a prefix, because most messages go on with the byte
        // position. The shortened file fails on the cluster table's count, whose message also
        // starts this way.
        EXPECT_EQ(error.rfind(c.Reason, 0), 0u) << c.Name << ": " << error;
        // In the trailing-byte case the branches had been read in full, so this shows that a late
        // failure clears the model too.
        EXPECT_TRUE(model.Branches.Vertices.empty()) << c.Name;
    }
}

TEST(TreeKit, LoadsComputesAndInstancesSharingTheModel) {
    const std::vector<uint8_t> bytes = WriteTreeModel(SmallTree());
    CSpeedTreeRT tree;
    // An object that has not been computed has no model to share; the error text is kit-wide, so
    // it is looked at before another call can replace it.
    EXPECT_EQ(tree.MakeInstance(), nullptr);
    EXPECT_STREQ(CSpeedTreeRT::GetCurrentError(), "the tree is not computed");
    // Four bytes cannot hold the eight-byte magic. The good load that follows shows that a failed
    // one does not spoil the object.
    EXPECT_FALSE(tree.LoadTree(bytes.data(), 4));
    EXPECT_STREQ(CSpeedTreeRT::GetCurrentError(), "not a tree model file");
    ASSERT_TRUE(tree.LoadTree(bytes.data(), bytes.size()));
    ASSERT_TRUE(tree.Compute(nullptr, 1, true));
    // Out of range on purpose: 7 is clamped to 1, full detail, which the default levels below
    // depend on.
    tree.SetLodLevel(7.0f);
    EXPECT_EQ(tree.GetLodLevel(), 1.0f);

    STreeGeometry full;
    tree.GetGeometry(full, kTreeAllGeometry);
    EXPECT_EQ(full.Branches.DiscreteLevel, 0);
    EXPECT_EQ(full.Fronds.DiscreteLevel, 0);
    EXPECT_TRUE(full.Leaves[0].Active);
    EXPECT_EQ(full.Leaves[0].LeafCount, 10u);
    EXPECT_FALSE(full.Leaves[1].Active);
    STreeGeometry coarse;
    // Explicit levels win over the object's level of detail, which is still 1 here.
    tree.GetGeometry(coarse, kTreeBranchGeometry | kTreeLeafGeometry, 1, -1, 1);
    EXPECT_EQ(coarse.Branches.DiscreteLevel, 1);
    // The coarse trunk strip has 22 indices against 58.
    EXPECT_LT(coarse.Branches.Strips[0].size(), full.Branches.Strips[0].size());
    EXPECT_EQ(coarse.Leaves[0].LeafCount, 5u);
    EXPECT_EQ(coarse.Fronds.DiscreteLevel, -1);  // not asked for
    // The lowest detail picks the last of the trunk's two levels.
    tree.SetLodLevel(0.0f);
    STreeGeometry lowest;
    tree.GetGeometry(lowest, kTreeAllGeometry);
    EXPECT_EQ(lowest.Branches.DiscreteLevel, 1);

    // Compared as a difference, so objects already alive, such as tree itself, do not matter.
    const int32_t live = CSpeedTreeRT::GetLiveCount();
    // MakeInstance returns a plain pointer that the caller has to delete; the unique_ptr does so
    // even if an assertion ends the test early.
    std::unique_ptr<CSpeedTreeRT> instance(tree.MakeInstance());
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(CSpeedTreeRT::GetLiveCount(), live + 1);
    instance->SetTreePosition(1, 2, 3);
    EXPECT_EQ(instance->GetTreePosition()[1], 2.0f);
    // The position belongs to each object, while the equal boxes below come from the shared model.
    EXPECT_EQ(tree.GetTreePosition()[1], 0.0f);
    float a[6], b[6];
    tree.GetBoundingBox(a);
    instance->GetBoundingBox(b);
    EXPECT_EQ(std::memcmp(a, b, sizeof a), 0);
    EXPECT_GT(a[5], a[2]);
}

TEST(TreeKit, FadeFactorFollowsTheCameraElevation) {
    // Fade is 1 from 30 degrees and 0 up to 10. The angles and camera are static, so they outlast
    // this test.
    CSpeedTreeRT::SetFadeAngles(30.0f, 10.0f);
    const float origin[3] = {0, 0, 0};
    const struct {
        float Direction[3];
        float Fade;
    } cases[] = {{{1, 0, 0}, 0.0f}, {{0, 0.9848f, -0.1736f}, 0.0f}, {{0.8660f, 0, -0.5f}, 1.0f}, {{0, 0, -1}, 1.0f}};
    // The z parts are sines of the downward angle: 0, 10, 30 and 90 degrees, which covers both
    // ends of the ramp and a view beyond each.
    for (const auto& c : cases) {
        CSpeedTreeRT::SetCamera(origin, c.Direction);
        EXPECT_NEAR(CSpeedTreeRT::GetFadeFactor(), c.Fade, 1e-3f);
    }
    const float mid[3] = {0.9397f, 0, -0.3420f};  // 20 degrees down
    CSpeedTreeRT::SetCamera(origin, mid);
    // (20 - 10) / (30 - 10) is 0.5. A ramp over the sines would give about 0.516 and miss the
    // tolerance, so this pins the fade to the angle itself.
    EXPECT_NEAR(CSpeedTreeRT::GetFadeFactor(), 0.5f, 1e-2f);
}

}  // namespace
