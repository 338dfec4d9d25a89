// Bone reduction: the order of merging, protected nodes, the compact
// numbering, and whole clumps with skins and hierarchies.

#include <gtest/gtest.h>

#include <vector>

#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/Geometry.h"
#include "Platform/Kit/Scene/HAnim.h"
#include "Platform/Kit/Scene/Skin.h"
#include "Platform/Kit/Testing/KitTest.h"
#include "TwRwExt/Models/BoneReduction.h"

namespace Kit = Platform::Kit;

namespace {

// PUSH keeps the current parent for later and POP goes back to it after this node, so the next
// node gets the same parent. In {0, kSibling, kSibling}, nodes 1 and 2 are both children of 0.
constexpr uint32_t kSibling = Kit::HANIMNODE_PUSH | Kit::HANIMNODE_POP;  // a child of the current parent

// One bone of a test case, split by Merged() into the statistics and the hierarchy node that the
// reduction takes as parallel arrays. Flags of 0 make the next bone a child of this one, so a list
// of zeros is a chain.
struct SBone {
    uint32_t flags;
    float weight;
    float size = 1.0f;
    int32_t id = 0;
    uint32_t count = 1;  // weights counted: `weight` is their sum
};

// Runs the reduction on the list and returns the indices of the merged bones in ascending order,
// whatever order they were merged in. `remaining` receives the count that ReduceBones returns, and
// `remapOut`, when given, the whole table.
std::vector<uint8_t> Merged(const std::vector<SBone>& bones, int limit, float threshold, int* remaining,
                            std::vector<TwRw::SBoneRemap>* remapOut = nullptr) {
    std::vector<TwRw::SBoneStatistics> stats;
    std::vector<TwRw::SBoneNodeInput> nodes;
    for (const SBone& b : bones) {
        stats.push_back({b.weight, b.count, b.size});
        nodes.push_back({b.flags, b.id});
    }
    std::vector<TwRw::SBoneRemap> remap;
    *remaining = TwRw::ReduceBones(stats, nodes, threshold, limit, remap);
    std::vector<uint8_t> merged;
    for (size_t i = 0; i < remap.size(); ++i)
        if (remap[i].Merged != 0) merged.push_back(static_cast<uint8_t>(i));
    if (remapOut != nullptr) *remapOut = remap;
    return merged;
}

// All sizes are equal here, so only the shape of the tree decides. Bones 2 and 3 are the heaviest,
// yet they go first, because bones 0 and 1 still have children.
TEST(BoneReduction, ChainLosesItsLeafThenTheNewLeaf) {
    // 0 -> 1 -> 2 -> 3: only 3 is a leaf.
    const std::vector<SBone> chain = {{0, 0.1f}, {0, 0.1f}, {0, 0.9f}, {0, 0.9f}};
    int remaining = 0;
    EXPECT_EQ(Merged(chain, 3, 1.0f, &remaining), (std::vector<uint8_t>{3}));
    EXPECT_EQ(remaining, 3);
    std::vector<TwRw::SBoneRemap> remap;
    // Bone 3 goes first, which makes 2 a leaf, and 2 goes next. Bone 3 must then point to 1 and
    // not to its direct parent 2, which no longer exists either.
    EXPECT_EQ(Merged(chain, 2, 1.0f, &remaining, &remap), (std::vector<uint8_t>{2, 3}));
    EXPECT_EQ(remaining, 2);
    EXPECT_EQ(remap[3].Target, 1) << "the nearest kept ancestor";
    EXPECT_EQ(remap[2].Target, 1);
    // The root is its own parent and never a leaf.
    EXPECT_EQ(Merged(chain, 0, 1.0f, &remaining), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(remaining, 1);
}

// A protected leaf also shields its ancestors: as it never goes, its parent never becomes a leaf.
// In the chain of three nothing can be merged, and the reduction has to stop at 3 bones although
// the limit is 1.
TEST(BoneReduction, ProtectedNodesStay) {
    const int32_t ids[] = {501, 250, 703, 805};
    for (int32_t id : ids) {
        const std::vector<SBone> chain = {{0, 0.5f}, {0, 0.5f}, {0, 0.5f, 1.0f, id}};
        int remaining = 0;
        EXPECT_TRUE(Merged(chain, 1, 1.0f, &remaining).empty()) << id;
        EXPECT_EQ(remaining, 3) << "the limit cannot be reached";
    }
    // Beside a protected leaf, an unprotected one still goes.
    const std::vector<SBone> tree = {{0, 0.5f}, {kSibling, 0.1f, 1.0f, 501}, {kSibling, 0.9f}};
    int remaining = 0;
    // Bone 1 is lighter (0.1 against 0.9) and would go first if its id were not protected. Once 2
    // is gone, only the root and 1 are left, so the count stops at 2, above the limit.
    EXPECT_EQ(Merged(tree, 1, 1.0f, &remaining), (std::vector<uint8_t>{2}));
    EXPECT_EQ(remaining, 2);
}

// Every case leaves room for exactly one merge, so the merged index shows which rule won. With a
// threshold of 1, sizes 1 and 10 count as different and the smaller bone goes in spite of its
// weight; sizes 1 and 1.5 count as equal and the lighter goes. In the last case bone 1 averages
// 0.6 / 3 = 0.2, below the 0.4 of bone 2.
TEST(BoneReduction, OrderRules) {
    const struct {
        const char* rule;
        std::vector<SBone> bones;
        float threshold;
        uint8_t merged;
    } cases[] = {
        // 1 has a child (3), so the leaf 2 goes although it is heavier.
        {"fewer children", {{0, 0.5f}, {Kit::HANIMNODE_PUSH, 0.1f}, {kSibling, 0.9f}, {Kit::HANIMNODE_POP, 0.9f}}, 1.0f,
         3},
        {"size beyond T", {{0, 0.5f}, {kSibling, 0.9f, 1.0f}, {kSibling, 0.1f, 10.0f}}, 1.0f, 1},
        {"size within T: weight", {{0, 0.5f}, {kSibling, 0.9f, 1.0f}, {kSibling, 0.1f, 1.5f}}, 1.0f, 2},
        {"equal weights: larger index", {{0, 0.5f}, {kSibling, 0.3f}, {kSibling, 0.3f}}, 1.0f, 2},
        {"the lighter before the larger index", {{0, 0.5f}, {kSibling, 0.1f}, {kSibling, 0.9f}}, 1.0f, 1},
        {"the average weight, not the sum", {{0, 0.5f}, {kSibling, 0.6f, 1.0f, 0, 3}, {kSibling, 0.4f}}, 1.0f, 1},
    };
    for (const auto& c : cases) {
        int remaining = 0;
        // One below the bone count, so that the reduction stops after its first choice.
        const int limit = static_cast<int>(c.bones.size()) - 1;
        EXPECT_EQ(Merged(c.bones, limit, c.threshold, &remaining), (std::vector<uint8_t>{c.merged})) << c.rule;
    }
}

// Kept bones are renumbered without gaps in their old order, and a merged bone takes the new
// number of its nearest kept ancestor. Here 0 and 3 stay and become 0 and 1, while 1 and 2 both
// end at 0.
TEST(BoneReduction, RemapUsesTheCompactNumbering) {
    // 0 root; 1 (child of 0) with child 2; 3 a protected child of 0.  The
    // first pass takes 2, the second its parent 1.
    const std::vector<SBone> bones = {
        {0, 0.5f}, {Kit::HANIMNODE_PUSH, 0.2f}, {Kit::HANIMNODE_POP, 0.1f}, {0, 0.9f, 1.0f, 501}};
    int remaining = 0;
    std::vector<TwRw::SBoneRemap> remap;
    EXPECT_EQ(Merged(bones, 2, 1.0f, &remaining, &remap), (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(TwRw::RemapBone(remap, 0), 0);
    EXPECT_EQ(TwRw::RemapBone(remap, 1), 0);
    EXPECT_EQ(TwRw::RemapBone(remap, 2), 0);
    EXPECT_EQ(TwRw::RemapBone(remap, 3), 1);
}

// A clump whose one skinned atomic has `bones` bones in a chain, one vertex
// per bone weighted to it (0.75) and its parent (0.25).
struct SChainModel {
    Kit::Clump* clump = nullptr;
    Kit::Skin* skin = nullptr;
    Kit::HAnimHierarchy* hierarchy = nullptr;

    SChainModel(int bones, int nodes) {
        clump = Kit::Clump::Create();
        Kit::Frame* root = Kit::Frame::Create();
        clump->SetFrame(root);
        std::vector<int32_t> ids(nodes);
        // Ids from 1 to 30 stay clear of the protected ones, such as 250 and 501, so every bone
        // but the root may be merged.
        for (int i = 0; i < nodes; ++i) ids[i] = i + 1;
        hierarchy = Kit::HAnimHierarchy::Create(nodes, nullptr, ids.data(), 0, 36);
        Kit::HAnimFrameSetHierarchy(root, hierarchy);
        Kit::Geometry* geometry = Kit::Geometry::Create(bones, 0, 0, 0);
        skin = Kit::Skin::Create(bones, bones);
        for (int v = 0; v < bones; ++v) {
            skin->VertexBoneIndicesWritable()[v * 4] = static_cast<uint8_t>(v);
            // Bone 0 has no parent, so vertex 0 names bone 0 twice and its weights still add up to
            // 1.
            skin->VertexBoneIndicesWritable()[v * 4 + 1] = static_cast<uint8_t>(v > 0 ? v - 1 : 0);
            skin->VertexBoneWeightsWritable()[v * 4] = 0.75f;
            skin->VertexBoneWeightsWritable()[v * 4 + 1] = 0.25f;
            skin->SkinToBoneMatricesWritable()[v].m[3][2] = static_cast<float>(v);
        }
        geometry->SetSkin(skin);
        Kit::Atomic* atomic = Kit::Atomic::Create();
        atomic->SetGeometry(geometry, 0)->SetFrame(root);
        // Gives up the creator's hold only. The atomic goes on using the geometry, and the tests
        // read its skin through `skin` until the clump is destroyed.
        Kit::Geometry::Destroy(geometry);
        clump->AddAtomic(atomic);
    }
    ~SChainModel() { Kit::Clump::Destroy(clump); }
};

// Kit objects live between the kit's start and end, so each test leaves
// the kit as it found it.
using BoneReductionModel = Kit::Testing::KitDataTest;

TEST_F(BoneReductionModel, SkinBelowTheLimitIsLeftAlone) {
    SChainModel model(20, 20);
    std::vector<TwRw::SBoneRemap> remap;
    EXPECT_FALSE(TwRw::ReduceSkinBones(model.clump, 24, 56, remap, "chain"));
    EXPECT_EQ(model.hierarchy->Flags() & TwRw::kHAnimHierarchyReduced, 0u);
    for (int v = 0; v < 20; ++v) {
        // The model fills slots 0 and 1 of each vertex. Slots 2 and 3 are where a reduction writes
        // its result, so they must still be zero.
        EXPECT_EQ(model.skin->GetVertexBoneIndices()[v * 4 + 2], 0);
        EXPECT_EQ(model.skin->GetVertexBoneWeights()[v * 4 + 3], 0.0f);
    }
}

// Of the two limits, 56 and 24, the smaller one counts, whichever place it is passed in. The chain
// loses its tip six times, from bone 29 down to bone 24.
TEST_F(BoneReductionModel, ChainReducedToTheSmallerLimit) {
    SChainModel model(30, 30);
    std::vector<TwRw::SBoneRemap> remap;
    ASSERT_TRUE(TwRw::ReduceSkinBones(model.clump, 56, 24, remap, "chain"));
    EXPECT_NE(model.hierarchy->Flags() & TwRw::kHAnimHierarchyReduced, 0u);
    ASSERT_EQ(remap.size(), 30u);
    for (int b = 0; b < 30; ++b) {
        const bool merged = b >= 24;
        EXPECT_EQ(remap[b].Merged != 0, merged) << b;
        EXPECT_EQ((model.hierarchy->Nodes()[b].flags & TwRw::kHAnimNodeMerged) != 0, merged) << b;
    }
    const uint8_t* indices = model.skin->GetVertexBoneIndices();
    const float* weights = model.skin->GetVertexBoneWeights();
    // Vertex 29 is bound to bones 29 and 28, which both end at 23. Slots 2 and 3 hold these
    // remapped indices beside the original pair. Only the tail was merged, so each kept bone has
    // the same number as before, as vertex 10 shows.
    EXPECT_EQ(indices[29 * 4 + 2], 23) << "the tip's vertex follows the nearest kept ancestor";
    EXPECT_EQ(indices[29 * 4 + 3], 23);
    EXPECT_EQ(indices[10 * 4 + 2], 10);
    EXPECT_EQ(indices[10 * 4 + 3], 9);
    EXPECT_EQ(weights[29 * 4 + 2], 0.75f);
    EXPECT_EQ(weights[29 * 4 + 3], 0.25f);
}

// The skin has 30 bones but the hierarchy only 12 nodes, so bones cannot be paired with nodes. A
// refusal must leave no trace in the table, the hierarchy flags or the skin.
TEST_F(BoneReductionModel, HierarchyThatDoesNotFitIsRefused) {
    SChainModel model(30, 12);
    std::vector<TwRw::SBoneRemap> remap;
    EXPECT_FALSE(TwRw::ReduceSkinBones(model.clump, 24, 24, remap, "mismatch"));
    EXPECT_TRUE(remap.empty());
    EXPECT_EQ(model.hierarchy->Flags() & TwRw::kHAnimHierarchyReduced, 0u);
    EXPECT_EQ(model.skin->GetVertexBoneIndices()[29 * 4 + 2], 0);
}

}  // namespace
