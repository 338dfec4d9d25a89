/*
 * Keeps the tree of frames and works out world matrices (LTMs) only when they are asked for. A
 * change to a frame marks it dirty, raises a global epoch and queues the frame once; RefreshLTM
 * later climbs to the nearest ancestor already checked at this epoch and recomputes downwards
 * where something changed. ForAllMovedObjects empties the queue and visits the objects on and
 * below the queued frames. Objects and frames point at each other, and both destructors undo that
 * link.
 */
#include "Platform/Kit/Scene/Frame.h"

#include <algorithm>
#include <cmath>

#include "Platform/Gfx/Math/Matrix.h"
#include "Platform/Gfx/Math/Vector.h"
#include "Platform/Kit/Scene/HAnim.h"

namespace Platform::Kit {

// Raised by each change to a frame anywhere. A frame whose m_CheckedEpoch equals it has a current
// LTM, because nothing has moved since the check.
uint64_t Detail::g_FrameEpoch = 1;

namespace {
// Incremented before use, so real versions start at 1 and 0 is free to mean "never computed" or
// "no parent". No two computations share a number, so a different parent shows up as a different
// version.
uint64_t g_KitLTMVersions = 0;
// Frames changed since the last moved-object walk, each once.  Never
// destroyed: frames may outlive the program's static objects.
std::vector<Frame*>& MovedFrames() {
    static auto* frames = new std::vector<Frame*>;
    return *frames;
}
uint64_t g_MovedWalks = 0;
}  // namespace

// ---------------------------------------------------------------- objects
Object::~Object() { AttachFrame(nullptr); }

// Keeps both sides of the link in step. Attaching to the same frame again returns early, so an
// object is not listed twice.
void Object::AttachFrame(Frame* frame) {
    if (m_Frame == frame) return;
    if (m_Frame != nullptr) {
        std::vector<Object*>& objects = m_Frame->m_Objects;
        objects.erase(std::remove(objects.begin(), objects.end(), this), objects.end());
    }
    m_Frame = frame;
    if (frame != nullptr) frame->m_Objects.push_back(this);
}

// ---------------------------------------------------------------- frames
void Frame::HierarchyDeleter::operator()(HAnimHierarchy* h) const { delete h; }

namespace {
size_t g_LiveFrames = 0;
}  // namespace

Frame::Frame() : m_Modelling(MatrixIdentityKit()), m_LTM(MatrixIdentityKit()) { ++g_LiveFrames; }

Frame* Frame::Create() { return new Frame; }

size_t Frame::GetLiveCount() { return g_LiveFrames; }

Frame::~Frame() {
    --g_LiveFrames;
    // Leaves the queue in constant time: the last entry moves into this frame's place and learns
    // its new index. It also works when this frame is the last entry.
    if (m_MovedIndex >= 0) {
        std::vector<Frame*>& moved = MovedFrames();
        Frame* last = moved.back();
        moved[static_cast<size_t>(m_MovedIndex)] = last;
        last->m_MovedIndex = m_MovedIndex;
        moved.pop_back();
        m_MovedIndex = -1;
    }
    for (Object* object : m_Objects) {
        // Cleared before the callback, so the object already sees no frame, and its own destructor
        // later does not touch this frame's list.
        object->m_Frame = nullptr;
        object->FrameDestroyed();
    }
    // The whole subtree goes with the frame. A child that must survive has to be taken out with
    // RemoveChild first.
    for (Frame* child : m_Children) {
        child->m_Parent = nullptr;
        delete child;
    }
}

bool Frame::Destroy(Frame* frame) {
    if (frame == nullptr) return false;
    // Unlinks from the parent first, since the destructor does not do so. This may queue the frame
    // as moved, and the destructor takes it off the queue again.
    frame->RemoveChild();
    delete frame;
    return true;
}

// Must follow each change to the modelling matrix or the parent. Descendants are not marked: they
// notice through the parent's version in RefreshLTM and through the subtree walk in
// ForAllMovedObjects.
void Frame::Changed() {
    m_LocalDirty = true;
    ++Detail::g_FrameEpoch;
    if (m_MovedIndex < 0) {
        std::vector<Frame*>& moved = MovedFrames();
        m_MovedIndex = static_cast<int64_t>(moved.size());
        moved.push_back(this);
    }
}

void Frame::ForAllMovedObjects(void (*visit)(Object*)) {
    if (MovedFrames().empty()) return;
    const uint64_t walk = ++g_MovedWalks;
    // A frame met again (queued itself, or below another queued frame) had
    // its whole subtree visited already.
    thread_local std::vector<Frame*> stack;
    std::vector<Frame*> moved;
    // The queue is taken over and the indices reset before any visit, so a frame that changes
    // during the walk is queued afresh for the next one.
    moved.swap(MovedFrames());
    for (Frame* f : moved) f->m_MovedIndex = -1;
    for (Frame* root : moved) {
        stack.clear();
        stack.push_back(root);
        while (!stack.empty()) {
            Frame* f = stack.back();
            stack.pop_back();
            if (f->m_MovedWalk == walk) continue;
            f->m_MovedWalk = walk;
            for (Object* object : f->m_Objects) visit(object);
            for (Frame* child : f->m_Children) stack.push_back(child);
        }
    }
}

// Answers null and changes nothing for a null child, for the frame itself or for one of its
// ancestors. A child already under this frame moves to the end of the list.
Frame* Frame::AddChild(Frame* child) {
    if (child == nullptr || child == this) return nullptr;
    for (Frame* f = m_Parent; f != nullptr; f = f->m_Parent) {
        if (f == child) return nullptr;  // would make a cycle
    }
    child->RemoveChild();
    child->m_Parent = this;
    m_Children.push_back(child);
    child->Changed();
    return this;
}

// Detaches this frame from its parent, not a child from this frame. The modelling matrix stays, so
// the frame's world position may jump.
Frame* Frame::RemoveChild() {
    if (m_Parent != nullptr) {
        std::vector<Frame*>& siblings = m_Parent->m_Children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
        m_Parent = nullptr;
        Changed();
    }
    return this;
}

Frame* Frame::GetRoot() {
    Frame* f = this;
    while (f->m_Parent != nullptr) f = f->m_Parent;
    return f;
}

int Frame::Count() const {
    int n = 1;
    for (const Frame* child : m_Children) n += child->Count();
    return n;
}

Matrix* Frame::RefreshLTM() {
    // The frames from here up to the first one checked at this epoch, then
    // down again: each recomputes only when its own matrix or its parent's
    // LTM changed since it last computed.
    thread_local std::vector<Frame*> path;
    path.clear();
    for (Frame* f = this; f != nullptr && f->m_CheckedEpoch != Detail::g_FrameEpoch; f = f->m_Parent) path.push_back(f);
    // Goes from the topmost frame down, so a parent's LTM is final before its child reads it.
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        Frame* f = *it;
        const Frame* parent = f->m_Parent;
        const uint64_t parentVersion = parent != nullptr ? parent->m_LTMVersion : 0;
        // If only the parent moved and its version went from 3 to 8, the child still holds 3 as
        // the version it used, finds 8, and recomputes although its own matrix is clean.
        if (f->m_LocalDirty || f->m_ParentVersionUsed != parentVersion || f->m_LTMVersion == 0) {
            f->m_LTM = parent != nullptr ? MatrixMultiplyKit(f->m_Modelling, parent->m_LTM) : f->m_Modelling;
            f->m_LTMVersion = ++g_KitLTMVersions;
            f->m_ParentVersionUsed = parentVersion;
            f->m_LocalDirty = false;
        }
        f->m_CheckedEpoch = Detail::g_FrameEpoch;
    }
    return &m_LTM;
}

// Rows are vectors, so the left factor acts first: PreConcat applies `t` in the frame's own space,
// PostConcat in its parent's.
void Frame::Apply(const Matrix& t, Combine combine) {
    switch (combine) {
        case Combine::Replace: m_Modelling = t; break;
        case Combine::PreConcat: m_Modelling = MatrixMultiplyKit(t, m_Modelling); break;
        case Combine::PostConcat: m_Modelling = MatrixMultiplyKit(m_Modelling, t); break;
    }
    Changed();
}

Frame* Frame::Scale(const Vec3& scale, Combine combine) {
    Matrix t = MatrixIdentityKit();
    t.right.x = scale.x;
    t.up.y = scale.y;
    t.at.z = scale.z;
    // A scaled matrix is not orthonormal in general, so it must not carry that flag.
    t.flags = 0;
    Apply(t, combine);
    return this;
}

Frame* Frame::Rotate(const Vec3& axis, float degrees, Combine combine) {
    Vec3 unit;
    Gfx::Vec3Normalize(&unit, &axis);
    Gfx::Matrix rotation;
    // The axis may have any length but zero; degrees become radians, so 90 turns into about
    // 1.5708.
    Gfx::MatrixRotationAxis(&rotation, &unit, degrees * (Gfx::kPi / 180.0f));
    Matrix t = FromGfx(rotation);
    t.flags = MATRIX_ORTHONORMAL;
    Apply(t, combine);
    return this;
}

Frame* Frame::Translate(const Vec3& offset, Combine combine) {
    Matrix t = MatrixIdentityKit();
    t.pos = offset;
    t.flags = MATRIX_ORTHONORMAL;
    Apply(t, combine);
    return this;
}

Frame* Frame::Transform(const Matrix& matrix, Combine combine) {
    Apply(matrix, combine);
    return this;
}

// Keeps the direction of `at`, takes `right` as up x at, then rebuilds `up` from those two; the
// position stays. `up` and `at` must not be parallel, as their cross product would then have no
// direction.
Frame* Frame::OrthoNormalize() {
    Matrix& m = m_Modelling;
    Vec3 at, right, up;
    Gfx::Vec3Normalize(&at, &m.at);
    Gfx::Vec3Cross(&right, &m.up, &at);
    Gfx::Vec3Normalize(&right, &right);
    Gfx::Vec3Cross(&up, &at, &right);
    m.right = right;
    m.up = up;
    m.at = at;
    m.flags = MATRIX_ORTHONORMAL;
    Changed();
    return this;
}

// For callers that wrote through GetMatrix(): without this call the LTM would stay stale.
Frame* Frame::UpdateObjects() {
    Changed();
    return this;
}

Frame* Frame::ForAllChildren(Frame* (*callback)(Frame*, void*), void* data) {
    if (callback == nullptr) return this;
    // A copy, so the callback may detach or destroy the child it is given; a null answer ends the
    // walk.
    const std::vector<Frame*> children = m_Children;
    for (Frame* child : children) {
        if (callback(child, data) == nullptr) break;
    }
    return this;
}

Frame* Frame::ForAllObjects(Object* (*callback)(Object*, void*), void* data) {
    if (callback == nullptr) return this;
    const std::vector<Object*> objects = m_Objects;
    for (Object* object : objects) {
        if (callback(object, data) == nullptr) break;
    }
    return this;
}

void Frame::SetHAnimHierarchy(HAnimHierarchy* hierarchy) {
    // Setting the same hierarchy again must stop here, because reset() would delete the very
    // object being kept. Otherwise the old hierarchy is deleted and the frame owns the new one.
    if (hierarchy == m_Hierarchy.get()) return;
    m_Hierarchy.reset(hierarchy);
    if (hierarchy != nullptr) hierarchy->SetParentFrame(this);
}

// Hands ownership to the caller, who must delete the hierarchy or give it to another frame; null
// if there was none.
HAnimHierarchy* Frame::ReleaseHAnimHierarchy() {
    HAnimHierarchy* h = m_Hierarchy.release();
    if (h != nullptr) h->SetParentFrame(nullptr);
    return h;
}

}  // namespace Platform::Kit
