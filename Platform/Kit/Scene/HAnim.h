#pragma once
// Hierarchical-animation hierarchies as data: the nodes of a skinned model's
// skeleton (node id, index, push/pop flags, the frame each node drives), the
// hierarchy's flags and its matrix array.  The frame that carries a
// hierarchy (its parent frame) owns it.  Playing animations is not done
// here.

#include <cstdint>
#include <vector>

#include "Platform/Gfx/Math/MathTypes.h"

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
    // A copy without node frames and parent frame.
    HAnimHierarchy* Clone() const;

    // Finds each node's frame by its node id below the parent frame.
    HAnimHierarchy* Attach();
    // Writes the matrix array from the node frames' current modelling
    // matrices, walking the push/pop flags: relative to the hierarchy's
    // root with HANIM_LOCALSPACEMATRICES, else in world space (through the
    // parent frame).  False with HANIM_NOMATRICES or a node without frame
    // (call Attach first).
    bool UpdateMatrices();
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
};

HAnimHierarchy* HAnimFrameGetHierarchy(Frame* frame);
// The frame takes ownership.
bool HAnimFrameSetHierarchy(Frame* frame, HAnimHierarchy* hierarchy);

}  // namespace Platform::Kit
