// Key-frame playback: interpolation between keys, clamping, blending, and
// the hierarchy's pose from its interpolator and its sub-hierarchies.

#include <gtest/gtest.h>

#include <cmath>

#include "Platform/Kit/Scene/AnimInterpolator.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/HAnim.h"
#include "Platform/Kit/Testing/KitTest.h"
#include "Platform/Kit/Writer/AnimationWriter.h"

namespace Platform::Kit {
namespace {

using AnimPlayback = Testing::KitDataTest;

// The angle about z of a key's rotation.
float TurnOf(const AnimKey& key) { return 2.0f * std::atan2(key.rotation[2], key.rotation[3]); }

TEST_F(AnimPlayback, InterpolatesBetweenKeysAndClampsToTheAnimation) {
    // 2 nodes turning 1 radian a second over 2 s in keys at 0, 1 and 2 s.
    const Animation animation = Writer::MakeTurningAnimation(2, 2.0f, 3, 1.0f);
    AnimInterpolator interpolator(2);
    EXPECT_FALSE(interpolator.HasPose());
    ASSERT_TRUE(interpolator.SetCurrentAnim(&animation));
    const struct {
        float time, turn;
    } cases[] = {{0.0f, 0.0f}, {0.5f, 0.5f}, {1.25f, 1.25f}, {2.0f, 2.0f}, {5.0f, 2.0f}, {-1.0f, 0.0f}};
    for (const auto& c : cases) {
        interpolator.SetCurrentTime(c.time);
        EXPECT_NEAR(TurnOf(interpolator.Frame(0)), c.turn, 1e-4f) << c.time;
        EXPECT_NEAR(interpolator.Frame(1).translation[0], 1.0f, 1e-6f);
    }
    EXPECT_FLOAT_EQ(interpolator.GetCurrentTime(), 0.0f);
    // Another skeleton is refused and the animation stays.
    const Animation other = Writer::MakeTurningAnimation(3, 1.0f, 2, 1.0f);
    EXPECT_FALSE(interpolator.SetCurrentAnim(&other));
    EXPECT_EQ(interpolator.GetCurrentAnim(), &animation);
}

TEST_F(AnimPlayback, BlendWeightsRunFromTheFirstPoseToTheSecond) {
    const Animation animation = Writer::MakeTurningAnimation(1, 2.0f, 2, 1.0f);
    AnimInterpolator a(1), b(1), out(1);
    a.SetCurrentAnim(&animation);
    b.SetCurrentAnim(&animation);
    a.SetCurrentTime(0.0f);
    b.SetCurrentTime(1.0f);
    for (float w : {0.0f, 0.25f, 1.0f}) {
        ASSERT_TRUE(AnimInterpolator::Blend(out, a, b, w));
        EXPECT_NEAR(TurnOf(out.Frame(0)), w, 1e-4f);
    }
    AnimInterpolator wrong(2);
    EXPECT_FALSE(AnimInterpolator::Blend(wrong, a, b, 0.5f));
}

// root -> bone 1 -> (bone 2, bone 3); bone 4 a second child of the root.
struct SSkeleton {
    Frame* root;
    Frame* bone[4];
    HAnimHierarchy* hierarchy;
};

SSkeleton MakeSkeleton() {
    SSkeleton s{};
    s.root = Frame::Create();
    for (int i = 0; i < 4; ++i) {
        s.bone[i] = Frame::Create();
        s.bone[i]->SetHAnimNodeID(10 + i);
    }
    s.root->AddChild(s.bone[0]);
    s.bone[0]->AddChild(s.bone[1]);
    s.bone[0]->AddChild(s.bone[2]);
    s.root->AddChild(s.bone[3]);
    const uint32_t flags[4] = {HANIMNODE_PUSH, HANIMNODE_PUSH | HANIMNODE_POP, HANIMNODE_POP, HANIMNODE_POP};
    const int32_t ids[4] = {10, 11, 12, 13};
    s.hierarchy = HAnimHierarchy::Create(4, flags, ids, 0, 36);
    HAnimFrameSetHierarchy(s.root, s.hierarchy);
    s.hierarchy->Attach();
    return s;
}

TEST_F(AnimPlayback, SubHierarchiesTakeANodeAndItsDescendants) {
    SSkeleton s = MakeSkeleton();
    const struct {
        int start, count;
    } cases[] = {{0, 3}, {1, 1}, {2, 1}, {3, 1}};
    for (const auto& c : cases) {
        HAnimHierarchy* sub = HAnimHierarchy::CreateSubHierarchy(*s.hierarchy, c.start, HANIM_SUBHIERARCHY, -1);
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(sub->NumNodes(), c.count) << c.start;
        EXPECT_EQ(sub->Nodes()[0].nodeID, 10 + c.start);
        EXPECT_EQ(sub->Nodes()[0].frame, s.bone[c.start]) << "a sub-hierarchy drives the model's frames";
        HAnimHierarchy::Destroy(sub);
    }
    EXPECT_EQ(HAnimHierarchy::CreateSubHierarchy(*s.hierarchy, 4, 0, -1), nullptr);
    HAnimHierarchy* copy = HAnimHierarchy::CreateFromHierarchy(*s.hierarchy, 0, 36);
    EXPECT_EQ(copy->NumNodes(), 4);
    EXPECT_EQ(copy->Nodes()[3].nodeID, 13);
    EXPECT_EQ(copy->Nodes()[3].frame, nullptr);
    HAnimHierarchy::Destroy(copy);
    Frame::Destroy(s.root);
}

TEST_F(AnimPlayback, APoseDrivesTheMatricesAndTheNodeFrames) {
    SSkeleton s = MakeSkeleton();
    const Animation animation = Writer::MakeTurningAnimation(4, 1.0f, 2, 3.14159265f / 2.0f);
    ASSERT_TRUE(s.hierarchy->Interpolator().SetCurrentAnim(&animation));
    s.hierarchy->Interpolator().SetCurrentTime(1.0f);  // every node turned by 90 degrees, node i at x = i
    ASSERT_TRUE(s.hierarchy->UpdateMatrices());
    const Gfx::Matrix* m = s.hierarchy->Matrices();
    // Node 1 hangs on node 0 (at the origin, turned): its offset x 1 turns to y 1.
    EXPECT_NEAR(m[1].m[3][0], 0.0f, 1e-4f);
    EXPECT_NEAR(m[1].m[3][1], 1.0f, 1e-4f);
    // Node 3 hangs on the root, not on node 2.
    EXPECT_NEAR(m[3].m[3][0], 3.0f, 1e-4f);
    EXPECT_NEAR(m[3].m[3][1], 0.0f, 1e-4f);
    EXPECT_NEAR(s.bone[2]->GetMatrix()->pos.x, 2.0f, 1e-5f);
    EXPECT_NEAR(s.bone[2]->GetMatrix()->right.y, 1.0f, 1e-4f) << "the frame was turned";
    Frame::Destroy(s.root);
}

}  // namespace
}  // namespace Platform::Kit
