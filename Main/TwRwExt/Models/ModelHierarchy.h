#pragma once
// Lookups on a model's frames: its first atomic, the hierarchical-animation
// hierarchy under its frame, bone frames by node id and their positions.

#include <cstdint>

#include "Platform/Kit/Core/Types.h"

namespace Platform::Kit {
class Atomic;
class Clump;
class Frame;
class HAnimHierarchy;
}  // namespace Platform::Kit

namespace TwRw {

Platform::Kit::Atomic* GetClumpFirstAtomic(Platform::Kit::Clump* clump);
// The first atomic among the objects attached to the frame.
Platform::Kit::Atomic* GetFrameFirstAtomic(Platform::Kit::Frame* frame);
// The first frame, depth first from `frame` through its children, that
// carries a hierarchy; null when none does.
Platform::Kit::Frame* FindHierarchyFrame(Platform::Kit::Frame* frame);
Platform::Kit::HAnimHierarchy* GetClumpHierarchy(Platform::Kit::Clump* clump);
// The frame of the node with `nodeID` (the hierarchy attaches the node's
// frame first when it has none), or null.
Platform::Kit::Frame* GetBoneFrame(Platform::Kit::Clump* clump, int32_t nodeID);
// The bone frame's modelling position; when the bone is missing the clump
// frame's.  `fallBack` is kept for callers; both forms answer the same.
Platform::Kit::Vec3 GetBonePosition(Platform::Kit::Clump* clump, int32_t nodeID, bool fallBack);
Platform::Kit::Vec3 GetBoneWorldPosition(Platform::Kit::Clump* clump, int32_t nodeID, bool fallBack);
Platform::Kit::Vec3 GetClumpPosition(Platform::Kit::Clump* clump, bool world);

}  // namespace TwRw
