// Frames: lazy LTMs, the transform combinations, the tree.

#include <cmath>

#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Testing/KitTest.h"

namespace {

using namespace Platform::Kit;
using KitFrames = Platform::Kit::Testing::KitDataTest;

// Compares each component with an absolute tolerance of 1e-5. A mismatch is reported at these
// lines and does not stop the test, so a caller that loops over cases needs a SCOPED_TRACE to show
// which one failed.
void ExpectVec(const Vec3& v, float x, float y, float z) {
    EXPECT_NEAR(v.x, x, 1e-5f);
    EXPECT_NEAR(v.y, y, 1e-5f);
    EXPECT_NEAR(v.z, z, 1e-5f);
}

TEST_F(KitFrames, LtmsFollowParentsLazily) {
    Frame* root = Frame::Create();
    Frame* child = Frame::Create();
    Frame* other = Frame::Create();
    root->AddChild(child);
    root->AddChild(other);
    child->Translate({1, 0, 0}, Combine::Replace);
    ExpectVec(child->GetLTM()->pos, 1, 0, 0);
    const uint64_t otherVersion = other->GetLTMVersion();
    const uint64_t childVersion = child->GetLTMVersion();
    // Asking again with nothing changed computes nothing.
    EXPECT_EQ(child->GetLTMVersion(), childVersion);
    // Only the root is touched here. The child's world position has to pick the move up when it is
    // next asked for: (1, 0, 0) + (0, 10, 0) = (1, 10, 0).
    root->Translate({0, 10, 0}, Combine::Replace);
    ExpectVec(child->GetLTM()->pos, 1, 10, 0);
    EXPECT_NE(child->GetLTMVersion(), childVersion);
    // A change of a child leaves its parent and sibling as they are.
    const uint64_t rootVersion = root->GetLTMVersion();
    // Both versions are taken again after the root's move, which counted for the sibling too. From
    // here on a changed version could only come from the child's own move.
    const uint64_t otherAfterRoot = other->GetLTMVersion();
    EXPECT_NE(otherAfterRoot, otherVersion);
    child->Translate({0, 0, 5}, Combine::PostConcat);
    ExpectVec(child->GetLTM()->pos, 1, 10, 5);
    EXPECT_EQ(root->GetLTMVersion(), rootVersion);
    EXPECT_EQ(other->GetLTMVersion(), otherAfterRoot);
    // A written modelling matrix counts once UpdateObjects says so.
    root->GetMatrix()->pos = {0, 0, 100};
    // Writing through GetMatrix bypasses the transform methods, so the frame has to be told. The
    // write replaced the root's whole position, dropping the earlier y of 10: (1, 0, 5) + (0, 0,
    // 100) = (1, 0, 105).
    root->UpdateObjects();
    ExpectVec(child->GetLTM()->pos, 1, 0, 105);
    // Moving a frame to another parent.
    Frame* elsewhere = Frame::Create();
    elsewhere->Translate({-50, 0, 0}, Combine::Replace);
    // The child still hangs on root at this point. AddChild takes it off the old parent, leaving
    // root with one child, and keeps its local matrix, so the world position becomes -50 + 1 = -49
    // in x.
    elsewhere->AddChild(child);
    EXPECT_EQ(root->Children().size(), 1u);
    ExpectVec(child->GetLTM()->pos, -49, 0, 5);
    // This is called on the child itself, not on the parent. Without a parent the world matrix
    // equals the local one, (1, 0, 5).
    child->RemoveChild();
    EXPECT_EQ(child->GetParent(), nullptr);
    ExpectVec(child->GetLTM()->pos, 1, 0, 5);
    // A frame below itself would make the tree a cycle, so the call returns null.
    EXPECT_EQ(root->AddChild(root), nullptr);
    // The child was detached above, so it needs its own Destroy; the sibling still hangs on root
    // and goes with it.
    Frame::Destroy(child);
    Frame::Destroy(elsewhere);
    Frame::Destroy(root);
}

TEST_F(KitFrames, TransformsCombineAsReplacePreAndPostConcatenation) {
    // Start from a translation by (1, 2, 3); combine a second transform.
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*apply)(Frame*, Combine);
        Combine combine;
        Vec3 right, up, at, pos;
    };
    const auto scale = [](Frame* f, Combine c) { f->Scale({2, 3, 4}, c); };
    const auto rotate = [](Frame* f, Combine c) { f->Rotate({0, 0, 1}, 90, c); };
    const auto translate = [](Frame* f, Combine c) { f->Translate({10, 0, 0}, c); };
    // PreConcat applies the new transform before the existing move, so scaling or rotating leaves
    // the position at (1, 2, 3). PostConcat applies it afterwards, to the position as well:
    // scaling gives (1*2, 2*3, 3*4) = (2, 6, 12), and the quarter turn takes (1, 2) to (-2, 1).
    // The two translations agree because the starting matrix has no rotation or scale.
    const Case cases[] = {
        {"scale replace", scale, Combine::Replace, {2, 0, 0}, {0, 3, 0}, {0, 0, 4}, {0, 0, 0}},
        {"scale pre", scale, Combine::PreConcat, {2, 0, 0}, {0, 3, 0}, {0, 0, 4}, {1, 2, 3}},
        {"scale post", scale, Combine::PostConcat, {2, 0, 0}, {0, 3, 0}, {0, 0, 4}, {2, 6, 12}},
        // 90 degrees about z turns x into y (counter-clockwise from above).
        {"rotate replace", rotate, Combine::Replace, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, 0}},
        {"rotate pre", rotate, Combine::PreConcat, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {1, 2, 3}},
        {"rotate post", rotate, Combine::PostConcat, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {-2, 1, 3}},
        {"translate replace", translate, Combine::Replace, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {10, 0, 0}},
        {"translate pre", translate, Combine::PreConcat, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {11, 2, 3}},
        {"translate post", translate, Combine::PostConcat, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {11, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Frame* f = Frame::Create();
        f->Translate({1, 2, 3}, Combine::Replace);
        c.apply(f, c.combine);
        // The reference points at the frame's own matrix, so the checks have to come before
        // Destroy.
        const Matrix& m = *f->GetLTM();
        ExpectVec(m.right, c.right.x, c.right.y, c.right.z);
        ExpectVec(m.up, c.up.x, c.up.y, c.up.z);
        ExpectVec(m.at, c.at.x, c.at.y, c.at.z);
        ExpectVec(m.pos, c.pos.x, c.pos.y, c.pos.z);
        Frame::Destroy(f);
    }
    // Pre and post differ once rotation and translation mix: rotate then move
    // versus move then rotate.
    Frame* f = Frame::Create();
    // The pre-concatenated move happens first and is then turned: (0, 5, 0) about x by 90 degrees
    // becomes (0, 0, 5). With PostConcat it would stay (0, 5, 0).
    f->Rotate({1, 0, 0}, 90, Combine::Replace)->Translate({0, 5, 0}, Combine::PreConcat);
    ExpectVec(f->GetLTM()->pos, 0, 0, 5);
    Frame::Destroy(f);
}

TEST_F(KitFrames, OrthoNormalizeKeepsTheRightHandedFrame) {
    Frame* f = Frame::Create();
    Matrix* m = f->GetMatrix();
    // The axes are deliberately skewed and of unequal length: right · up is 0.3 and up · at is
    // 0.6, so both need correcting.
    m->right = {2, 0.1f, 0};
    m->up = {0, 3, 0};
    m->at = {0, 0.2f, 5};
    f->OrthoNormalize();
    // The at axis keeps its direction and is only scaled to unit length; its squared length is
    // 0.2² + 5² = 25.04. The other axes must adapt to it.
    ExpectVec(f->GetLTM()->at, 0, 0.2f / std::sqrt(25.04f), 5 / std::sqrt(25.04f));
    const Vec3 r = f->GetLTM()->right, u = f->GetLTM()->up, a = f->GetLTM()->at;
    EXPECT_NEAR(r.x * u.x + r.y * u.y + r.z * u.z, 0, 1e-6f);
    // right = up x at
    EXPECT_NEAR(u.y * a.z - u.z * a.y, r.x, 1e-5f);
    Frame::Destroy(f);
}

TEST_F(KitFrames, DestroyFreesTheTreeBelowAndLeavesObjectsWithoutAFrame) {
    Frame* root = Frame::Create();
    Frame* a = Frame::Create();
    Frame* b = Frame::Create();
    root->AddChild(a);
    a->AddChild(b);
    // The count includes the frame it is called on: root, a and b.
    EXPECT_EQ(root->Count(), 3);
    EXPECT_EQ(b->GetRoot(), root);
    Atomic* atomic = Atomic::Create();
    atomic->SetFrame(b);
    EXPECT_EQ(b->Objects().size(), 1u);
    int visited = 0;
    root->ForAllChildren([](Frame*, void* n) -> Frame* {
        // The callback cannot capture, so the counter travels through the data pointer.
        ++*static_cast<int*>(n);
        return nullptr;  // stop after the first
    }, &visited);
    EXPECT_EQ(visited, 1);
    // Destroying a takes b with it and unlinks a from root, whose count falls to 1. The atomic
    // attached to b survives with a null frame and still needs its own Destroy.
    Frame::Destroy(a);
    EXPECT_EQ(root->Count(), 1);
    EXPECT_EQ(atomic->GetFrame(), nullptr);
    Atomic::Destroy(atomic);
    Frame::Destroy(root);
}

}  // namespace
