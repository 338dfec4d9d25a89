/*
 * Finds atomics, the animation hierarchy and bone frames in a clump, and reads positions from
 * them. Bone lookups go from the clump's frame to the first frame with a hierarchy, then from node
 * id to index to frame. Missing pieces yield null from the finders, while the position getters
 * fall back to the clump's frame and finally to the origin.
 */
#include "TwRwExt/Models/ModelHierarchy.h"

#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/HAnim.h"

namespace Kit = Platform::Kit;

namespace TwRw {

Kit::Atomic* GetClumpFirstAtomic(Kit::Clump* clump) {
    if (clump == nullptr || clump->Atomics().empty()) return nullptr;
    return clump->Atomics().front();
}

Kit::Atomic* GetFrameFirstAtomic(Kit::Frame* frame) {
    if (frame == nullptr) return nullptr;
    // The type check must come before the cast, since a frame's object list can hold other kinds
    // of object.
    for (Kit::Object* object : frame->Objects())
        if (object->GetObjectType() == Kit::ObjectType::Atomic) return static_cast<Kit::Atomic*>(object);
    return nullptr;
}

// Searches depth first and tests a frame before its children, so the hierarchy nearest the root of
// a branch wins, and an earlier child's whole subtree goes before the next child.
Kit::Frame* FindHierarchyFrame(Kit::Frame* frame) {
    if (frame == nullptr) return nullptr;
    if (frame->GetHAnimHierarchy() != nullptr) return frame;
    for (Kit::Frame* child : frame->Children())
        if (Kit::Frame* found = FindHierarchyFrame(child)) return found;
    return nullptr;
}

Kit::HAnimHierarchy* GetClumpHierarchy(Kit::Clump* clump) {
    if (clump == nullptr) return nullptr;
    Kit::Frame* frame = FindHierarchyFrame(clump->GetFrame());
    return frame == nullptr ? nullptr : frame->GetHAnimHierarchy();
}

Kit::Frame* GetBoneFrame(Kit::Clump* clump, int32_t nodeID) {
    Kit::HAnimHierarchy* hierarchy = GetClumpHierarchy(clump);
    if (hierarchy == nullptr) return nullptr;
    const int index = hierarchy->IDGetIndex(nodeID);
    if (index < 0) return nullptr;
    // Node frames are linked on first use: a null frame triggers Attach for the hierarchy, and the
    // node is then read again.
    if (hierarchy->Nodes()[index].frame == nullptr) hierarchy->Attach();
    return hierarchy->Nodes()[index].frame;
}

namespace {
// World positions come from the frame's LTM, local ones from its own matrix, which is relative to
// the parent frame.
Kit::Vec3 FramePosition(Kit::Frame* frame, bool world) {
    if (frame == nullptr) return {0, 0, 0};
    return world ? frame->GetLTM()->pos : frame->GetMatrix()->pos;
}
}  // namespace

// The unnamed bool has no effect. An unknown bone gives the clump frame's local position, so a
// caller cannot tell a fallback from a found bone.
Kit::Vec3 GetBonePosition(Kit::Clump* clump, int32_t nodeID, bool) {
    if (Kit::Frame* bone = GetBoneFrame(clump, nodeID)) return FramePosition(bone, false);
    return GetClumpPosition(clump, false);
}

Kit::Vec3 GetBoneWorldPosition(Kit::Clump* clump, int32_t nodeID, bool) {
    if (Kit::Frame* bone = GetBoneFrame(clump, nodeID)) return FramePosition(bone, true);
    return GetClumpPosition(clump, true);
}

Kit::Vec3 GetClumpPosition(Kit::Clump* clump, bool world) {
    return FramePosition(clump == nullptr ? nullptr : clump->GetFrame(), world);
}

}  // namespace TwRw
