// The hierarchy's matrix array from the node frames' current pose.

#include <gtest/gtest.h>

#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/HAnim.h"
#include "Platform/Kit/Testing/KitTest.h"

namespace Platform::Kit {
namespace {

using HAnimMatrices = Testing::KitDataTest;

// A root, its three bones and the hierarchy set on that root. The tests end a pose by destroying
// the root alone; the bones hang below it and go with it.
struct SPose {
    Frame* root;
    Frame* bone[3];
    HAnimHierarchy* hierarchy;
};

// root (at x 10) -> bone 0 (y 1) -> bone 1 (y 1); bone 2 (x 1) a second
// child of bone 0.
SPose MakePose(uint32_t flags) {
    SPose p{};
    p.root = Frame::Create();
    p.root->Translate({10, 0, 0}, Combine::Replace);
    const Vec3 offsets[3] = {{0, 1, 0}, {0, 1, 0}, {1, 0, 0}};
    for (int i = 0; i < 3; ++i) {
        p.bone[i] = Frame::Create();
        p.bone[i]->Translate(offsets[i], Combine::Replace);
        // These ids, 1 to 3, must match the ids array given to the hierarchy below, since they tie
        // a frame to its entry there.
        p.bone[i]->SetHAnimNodeID(i + 1);
    }
    p.root->AddChild(p.bone[0]);
    p.bone[0]->AddChild(p.bone[1]);
    p.bone[0]->AddChild(p.bone[2]);
    // The flags describe the tree for a flat node list. Bone 1 is a leaf with a sibling after it,
    // so it pushes its parent's matrix and pops it again; bone 2 then starts from bone 0.
    const uint32_t nodeFlags[3] = {0, HANIMNODE_PUSH | HANIMNODE_POP, HANIMNODE_POP};
    const int32_t ids[3] = {1, 2, 3};
    p.hierarchy = HAnimHierarchy::Create(3, nodeFlags, ids, flags, 36);
    HAnimFrameSetHierarchy(p.root, p.hierarchy);
    // Attaching comes last, when the frames are linked and numbered and the hierarchy is set on
    // the root.
    p.hierarchy->Attach();
    return p;
}

// The translation sits in the fourth row, as is usual for row vectors.
Vec3 Position(const Gfx::Matrix& m) { return {m.m[3][0], m.m[3][1], m.m[3][2]}; }

TEST_F(HAnimMatrices, WorldAndLocalSpaceFromTheFrames) {
    const struct {
        uint32_t flags;
        // World space includes the root's 10 along x; local space leaves it out.
        float rootX;
    } modes[] = {{0, 10.0f}, {HANIM_LOCALSPACEMATRICES, 0.0f}};
    for (const auto& mode : modes) {
        SPose p = MakePose(mode.flags);
        ASSERT_TRUE(p.hierarchy->UpdateMatrices());
        const Gfx::Matrix* m = p.hierarchy->Matrices();
        EXPECT_NEAR(Position(m[0]).x, mode.rootX, 1e-5f);
        EXPECT_NEAR(Position(m[0]).y, 1.0f, 1e-5f);
        EXPECT_NEAR(Position(m[1]).y, 2.0f, 1e-5f);
        EXPECT_NEAR(Position(m[2]).x, mode.rootX + 1.0f, 1e-5f) << "bone 2 hangs on bone 0, not bone 1";
        // This height tells the two parents apart: hung on bone 1, bone 2 would stand at y = 2.
        EXPECT_NEAR(Position(m[2]).y, 1.0f, 1e-5f);
        // Turning bone 0 by 90 degrees about z carries both children.
        p.bone[0]->Rotate({0, 0, 1}, 90.0f, Combine::PreConcat);
        ASSERT_TRUE(p.hierarchy->UpdateMatrices());
        // The turn is pre-concatenated, so bone 0 stays put while the offsets below it rotate: (0,
        // 1) becomes (-1, 0) and (1, 0) becomes (0, 1). The pointer m from before the second
        // update is read again, so the array must stay in place.
        EXPECT_NEAR(Position(m[1]).x, mode.rootX - 1.0f, 1e-5f);
        EXPECT_NEAR(Position(m[1]).y, 1.0f, 1e-5f);
        EXPECT_NEAR(Position(m[2]).x, mode.rootX, 1e-5f);
        EXPECT_NEAR(Position(m[2]).y, 2.0f, 1e-5f);
        Frame::Destroy(p.root);
    }
}

TEST_F(HAnimMatrices, NoMatricesOrNoFramesDoNothing) {
    SPose p = MakePose(HANIM_NOMATRICES);
    EXPECT_FALSE(p.hierarchy->UpdateMatrices());
    Frame::Destroy(p.root);
    const int32_t ids[1] = {7};
    HAnimHierarchy* unattached = HAnimHierarchy::Create(1, nullptr, ids, 0, 36);
    EXPECT_FALSE(unattached->UpdateMatrices());
    // No frame was given this hierarchy, so it is destroyed directly.
    HAnimHierarchy::Destroy(unattached);
}

}  // namespace
}  // namespace Platform::Kit
