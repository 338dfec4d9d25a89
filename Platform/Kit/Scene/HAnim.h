#pragma once
// Hierarchical-animation hierarchies as data: the nodes of a skinned model's
// skeleton (node id, index, push/pop flags, the frame each node drives), the
// hierarchy's flags, its matrix array and the interpolator that plays a
// key-frame animation on it.  The frame that carries a hierarchy (its
// parent frame) owns it.

#include <cstdint>
#include <vector>

#include "Platform/Gfx/Math/MathTypes.h"
#include "Platform/Kit/Scene/AnimInterpolator.h"

namespace Platform::Kit {

class Frame;

enum HAnimFlag : uint32_t {
    HANIM_SUBHIERARCHY = 0x1,
    HANIM_NOMATRICES = 0x2,
    HANIM_UPDATEMODELLINGMATRICES = 0x1000,
    HANIM_UPDATELTMS = 0x2000,
    HANIM_LOCALSPACEMATRICES = 0x4000,
};
enum HAnimNodeFlag : uint32_t { HANIMNODE_POP = 0x1, HANIMNODE_PUSH = 0x2 };

// Node counts a hierarchy may have.
inline constexpr int kMaxHAnimNodes = 256;

struct HAnimNodeInfo {
    int32_t nodeID;
    int32_t nodeIndex;
    uint32_t flags;
    Frame* frame;
};

class HAnimHierarchy {
public:
    // Null for a node count outside 1 .. kMaxHAnimNodes.  `nodeFlags` and
    // `nodeIDs` may be null (zeros).
    static HAnimHierarchy* Create(int numNodes, const uint32_t* nodeFlags, const int32_t* nodeIDs, uint32_t flags,
                                  int maxKeyFrameSize);
    static bool Destroy(HAnimHierarchy* hierarchy);
    // A hierarchy of the same nodes (ids and flags) without node frames,
    // with its own flags and key-frame size.
    static HAnimHierarchy* CreateFromHierarchy(const HAnimHierarchy& source, uint32_t flags, int maxKeyFrameSize);
    // The nodes of the source from `startNode` through that node's
    // descendants, sharing their frames; null for an index outside the
    // source.
    static HAnimHierarchy* CreateSubHierarchy(const HAnimHierarchy& source, int startNode, uint32_t flags,
                                              int maxKeyFrameSize);
    // A copy without node frames and parent frame.
    HAnimHierarchy* Clone() const;

    // Finds each node's frame by its node id below the parent frame.
    HAnimHierarchy* Attach();
    // Writes the matrix array, walking the push/pop flags: relative to the
    // hierarchy's root with HANIM_LOCALSPACEMATRICES, else in world space
    // (through the parent frame).  Once the interpolator holds a pose, each
    // node's transform is its key frame, also written into the node frames
    // that exist; otherwise it is the node frame's modelling matrix.  False
    // with HANIM_NOMATRICES (after writing the frames of a pose) or, without
    // a pose, a node without frame (call Attach first).
    bool UpdateMatrices();
    AnimInterpolator& Interpolator() { return m_Interpolator; }
    const AnimInterpolator& Interpolator() const { return m_Interpolator; }
    // The index of a node id, -1 when none has it.
    int IDGetIndex(int32_t nodeID) const;
    uint32_t& Flags() { return m_Flags; }
    int NumNodes() const { return static_cast<int>(m_Nodes.size()); }
    HAnimNodeInfo* Nodes() { return m_Nodes.data(); }
    Gfx::Matrix* Matrices() { return m_Matrices.data(); }
    int MaxKeyFrameSize() const { return m_MaxKeyFrameSize; }
    Frame* ParentFrame() const { return m_ParentFrame; }
    void SetParentFrame(Frame* frame) { m_ParentFrame = frame; }

private:
    HAnimHierarchy() = default;

    std::vector<HAnimNodeInfo> m_Nodes;
    std::vector<Gfx::Matrix> m_Matrices;
    uint32_t m_Flags = 0;
    int m_MaxKeyFrameSize = 0;
    Frame* m_ParentFrame = nullptr;
    AnimInterpolator m_Interpolator;
};

HAnimHierarchy* HAnimFrameGetHierarchy(Frame* frame);
// The frame takes ownership.
bool HAnimFrameSetHierarchy(Frame* frame, HAnimHierarchy* hierarchy);

}  // namespace Platform::Kit
