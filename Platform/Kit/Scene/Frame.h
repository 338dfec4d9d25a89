#pragma once
// Frames: a tree of modelling matrices.  A frame's LTM (local-to-world
// matrix) is its modelling matrix times its parent's LTM.  LTMs are lazy:
// a change marks the frame, and GetLTM recomputes what a change above made
// stale, once, the first time it is asked for; asking again with nothing
// changed costs a comparison.
//
// Scale, Rotate (axis and degrees, counter-clockwise looking down the axis)
// and Translate combine a new matrix T with the modelling matrix M:
// Replace gives T, PreConcat T * M (T applied first), PostConcat M * T.
// Code that writes GetMatrix() directly calls UpdateObjects() afterwards.
//
// A frame owns its children (Destroy frees the tree below) and the
// hierarchical-animation hierarchy set on it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Kit/Core/Types.h"
#include "Platform/Kit/Scene/Object.h"
#include "Platform/Kit/Scene/UserData.h"

namespace Platform::Kit {

class HAnimHierarchy;

enum class Combine { Replace, PreConcat, PostConcat };

namespace Detail {
// Grows on every change of any modelling matrix or parent link: an LTM
// checked at the current epoch is up to date without looking further.
extern uint64_t g_FrameEpoch;
}  // namespace Detail

class Frame {
public:
    static Frame* Create();
    // Destroys the frame and every frame below it; objects attached to them
    // are left without a frame.
    static bool Destroy(Frame* frame);
    // Frames made and not yet destroyed, for checks.
    static size_t GetLiveCount();

    // Makes `child` a child of this frame (taking it from its old parent).
    Frame* AddChild(Frame* child);
    // Takes this frame from its parent (it becomes a root).
    Frame* RemoveChild();
    Frame* GetParent() const { return m_Parent; }
    Frame* GetRoot();
    const std::vector<Frame*>& Children() const { return m_Children; }
    // This frame and all frames below it.
    int Count() const;

    Matrix* GetMatrix() { return &m_Modelling; }
    Matrix* GetLTM() { return m_CheckedEpoch == Detail::g_FrameEpoch ? &m_LTM : RefreshLTM(); }
    // Grows whenever GetLTM's value changed (tells caches built on the LTM
    // to refresh).
    uint64_t GetLTMVersion() {
        GetLTM();
        return m_LTMVersion;
    }

    Frame* Scale(const Vec3& scale, Combine combine);
    Frame* Rotate(const Vec3& axis, float degrees, Combine combine);
    Frame* Translate(const Vec3& offset, Combine combine);
    Frame* Transform(const Matrix& matrix, Combine combine);
    Frame* OrthoNormalize();
    // Tells the frame its modelling matrix was written.
    Frame* UpdateObjects();

    // Hands each object of every frame changed since the last call, and of
    // the frames below them, to `visit` once, and forgets those frames: what
    // caches values built on LTMs (a world's packed spheres) uses to learn
    // what moved.  Frames queue themselves on any change of their modelling
    // matrix or parent link.
    static void ForAllMovedObjects(void (*visit)(Object*));

    // Each child until the callback answers null.
    Frame* ForAllChildren(Frame* (*callback)(Frame*, void*), void* data);
    // Each attached object until the callback answers null.
    Frame* ForAllObjects(Object* (*callback)(Object*, void*), void* data);
    const std::vector<Object*>& Objects() const { return m_Objects; }

    HAnimHierarchy* GetHAnimHierarchy() const { return m_Hierarchy.get(); }
    // Takes ownership (null: removes and destroys the current one).
    void SetHAnimHierarchy(HAnimHierarchy* hierarchy);
    // Detaches the hierarchy without destroying it.
    HAnimHierarchy* ReleaseHAnimHierarchy();
    int32_t GetHAnimNodeID() const { return m_NodeID; }
    void SetHAnimNodeID(int32_t id) { m_NodeID = id; }

    UserDataArrays& UserData() { return m_UserData; }
    const std::string& GetName() const { return m_Name; }
    void SetName(std::string name) { m_Name = std::move(name); }

private:
    friend class Object;
    struct HierarchyDeleter {
        void operator()(HAnimHierarchy* h) const;
    };

    Frame();
    ~Frame();
    void Changed();
    // GetLTM when something changed since this frame was last checked.
    Matrix* RefreshLTM();
    void Apply(const Matrix& t, Combine combine);

    Frame* m_Parent = nullptr;
    std::vector<Frame*> m_Children;
    Matrix m_Modelling;
    Matrix m_LTM;
    bool m_LocalDirty = true;
    uint64_t m_CheckedEpoch = 0;
    uint64_t m_LTMVersion = 0;
    uint64_t m_ParentVersionUsed = 0;
    int64_t m_MovedIndex = -1;   // place in the moved-frame queue (-1: not queued)
    uint64_t m_MovedWalk = 0;    // the last moved-object walk that visited this frame
    std::vector<Object*> m_Objects;
    int32_t m_NodeID = -1;
    std::unique_ptr<HAnimHierarchy, HierarchyDeleter> m_Hierarchy;
    UserDataArrays m_UserData;
    std::string m_Name;
};

}  // namespace Platform::Kit
