/*
 * Keeps a tree of animation nodes as a flat list and computes a matrix for each node. The tree's
 * shape lives in the push and pop flags, so node order matters: CreateSubHierarchy and
 * UpdateMatrices walk the list forwards and recover the nesting with a stack. Attach ties nodes to
 * frames by ID, searching from the parent frame down. UpdateMatrices then carries the
 * interpolator's pose to those frames, or reads the frames when there is no usable pose, and fills
 * the node matrices.
 */
#include "Platform/Kit/Scene/HAnim.h"

#include "Platform/Gfx/Math/Matrix.h"
#include "Platform/Kit/Core/Error.h"
#include "Platform/Kit/Scene/Frame.h"

namespace Platform::Kit {

// A null nodeIDs or nodeFlags stands for all zeros. Nodes start without frames.
HAnimHierarchy* HAnimHierarchy::Create(int numNodes, const uint32_t* nodeFlags, const int32_t* nodeIDs,
                                       uint32_t flags, int maxKeyFrameSize) {
    if (numNodes < 1 || numNodes > kMaxHAnimNodes) {
        SetError(0, ERR_INVALID_ARGUMENT, "a hierarchy has 1 to 256 nodes");
        return nullptr;
    }
    auto* h = new HAnimHierarchy;
    h->m_Nodes.resize(static_cast<size_t>(numNodes));
    for (int i = 0; i < numNodes; ++i) {
        h->m_Nodes[static_cast<size_t>(i)] =
            HAnimNodeInfo{nodeIDs != nullptr ? nodeIDs[i] : 0, i, nodeFlags != nullptr ? nodeFlags[i] : 0, nullptr};
    }
    Gfx::Matrix identity;
    Gfx::MatrixIdentity(&identity);
    if ((flags & HANIM_NOMATRICES) == 0) h->m_Matrices.assign(static_cast<size_t>(numNodes), identity);
    h->m_Flags = flags;
    h->m_MaxKeyFrameSize = maxKeyFrameSize;
    h->m_Interpolator = AnimInterpolator(numNodes);
    return h;
}

// Carries over only IDs and flags; node frames, the parent frame and the pose stay behind.
HAnimHierarchy* HAnimHierarchy::CreateFromHierarchy(const HAnimHierarchy& source, uint32_t flags,
                                                    int maxKeyFrameSize) {
    std::vector<uint32_t> nodeFlags;
    std::vector<int32_t> ids;
    for (const HAnimNodeInfo& n : source.m_Nodes) nodeFlags.push_back(n.flags), ids.push_back(n.nodeID);
    return Create(source.NumNodes(), nodeFlags.data(), ids.data(), flags, maxKeyFrameSize);
}

// Copies the start node and everything below it. For flags push, push+pop, pop from the start node
// on, depth goes 0, 1, 1, 0, so the walk stops after three nodes and a following sibling is left
// out.
HAnimHierarchy* HAnimHierarchy::CreateSubHierarchy(const HAnimHierarchy& source, int startNode, uint32_t flags,
                                                   int maxKeyFrameSize) {
    if (startNode < 0 || startNode >= source.NumNodes()) {
        SetError(0, ERR_INVALID_ARGUMENT, "the start node is not in the hierarchy");
        return nullptr;
    }
    // Depth below the start node: a node without the pop flag has its
    // child next; with it, the next node is the sibling of the node that
    // pushed last.
    size_t end = static_cast<size_t>(startNode);
    std::vector<int> pushed;
    int depth = 0;
    for (size_t i = static_cast<size_t>(startNode); i < source.m_Nodes.size(); ++i) {
        end = i + 1;
        const uint32_t f = source.m_Nodes[i].flags;
        if ((f & HANIMNODE_PUSH) != 0) pushed.push_back(depth);
        if ((f & HANIMNODE_POP) != 0) {
            // Nothing saved since the start node means no node below it still waits for a sibling,
            // so the subtree ends here.
            if (pushed.empty()) break;
            depth = pushed.back();
            pushed.pop_back();
        } else {
            ++depth;
        }
        if (depth <= 0) break;
    }
    std::vector<uint32_t> nodeFlags;
    std::vector<int32_t> ids;
    for (size_t i = static_cast<size_t>(startNode); i < end; ++i) {
        nodeFlags.push_back(source.m_Nodes[i].flags), ids.push_back(source.m_Nodes[i].nodeID);
    }
    HAnimHierarchy* h = Create(static_cast<int>(ids.size()), nodeFlags.data(), ids.data(), flags, maxKeyFrameSize);
    if (h == nullptr) return nullptr;
    // The frames come along, so the new hierarchy can drive or read them without an Attach.
    for (size_t i = 0; i < ids.size(); ++i) h->m_Nodes[i].frame = source.m_Nodes[static_cast<size_t>(startNode) + i].frame;
    h->m_ParentFrame = source.m_ParentFrame;
    return h;
}

bool HAnimHierarchy::Destroy(HAnimHierarchy* hierarchy) {
    if (hierarchy == nullptr) return false;
    // The frame must let go first, or it would still own a deleted hierarchy. The comparison
    // matters because a sub-hierarchy shares its source's parent frame, which may hold the source
    // instead.
    if (Frame* f = hierarchy->m_ParentFrame; f != nullptr && f->GetHAnimHierarchy() == hierarchy) {
        f->ReleaseHAnimHierarchy();
    }
    delete hierarchy;
    return true;
}

// Keeps the pose, matrices and flags but drops the frame links, so a copy can be tied to another
// frame tree. Until it has a parent frame, Attach finds nothing.
HAnimHierarchy* HAnimHierarchy::Clone() const {
    auto* h = new HAnimHierarchy(*this);
    for (HAnimNodeInfo& n : h->m_Nodes) n.frame = nullptr;
    h->m_ParentFrame = nullptr;
    return h;
}

namespace {
void HAnimFindNodeFrames(Frame* frame, HAnimHierarchy* h) {
    const int32_t id = frame->GetHAnimNodeID();
    if (id >= 0) {
        const int index = h->IDGetIndex(id);
        // A frame is visited before its children and a filled slot is kept, so the first frame
        // with an ID wins.
        if (index >= 0 && h->Nodes()[index].frame == nullptr) h->Nodes()[index].frame = frame;
    }
    for (Frame* child : frame->Children()) HAnimFindNodeFrames(child, h);
}
}  // namespace

HAnimHierarchy* HAnimHierarchy::Attach() {
    // Clearing comes first because the search fills only empty slots; old links would otherwise
    // survive a changed frame tree.
    for (HAnimNodeInfo& n : m_Nodes) n.frame = nullptr;
    if (m_ParentFrame != nullptr) HAnimFindNodeFrames(m_ParentFrame, this);
    return this;
}

// False means the node matrices were not written. Frames may still have been posed, since that
// happens before the HANIM_NOMATRICES test.
bool HAnimHierarchy::UpdateMatrices() {
    const bool posed = m_Interpolator.HasPose() && m_Interpolator.NumNodes() == NumNodes();
    std::vector<Matrix> local(m_Nodes.size());
    for (size_t i = 0; i < m_Nodes.size(); ++i) {
        if (posed) {
            local[i] = AnimKeyMatrix(m_Interpolator.Frame(static_cast<int>(i)));
            if (m_Nodes[i].frame != nullptr) {
                *m_Nodes[i].frame->GetMatrix() = local[i];
                // Writing through GetMatrix does not mark the frame; without this call its LTM
                // would stay stale.
                m_Nodes[i].frame->UpdateObjects();
            }
        } else if (m_Nodes[i].frame != nullptr) {
            local[i] = *m_Nodes[i].frame->GetMatrix();
        } else {
            // Without a pose, every node needs a frame to supply its local matrix.
            return false;
        }
    }
    if ((m_Flags & HANIM_NOMATRICES) != 0 || m_Matrices.size() != m_Nodes.size()) return false;
    Matrix parent = MatrixIdentityKit();
    // Starting from identity instead leaves the results relative to the hierarchy's root.
    if ((m_Flags & HANIM_LOCALSPACEMATRICES) == 0 && m_ParentFrame != nullptr) parent = *m_ParentFrame->GetLTM();
    std::vector<Matrix> stack;
    for (size_t i = 0; i < m_Nodes.size(); ++i) {
        const Matrix world = MatrixMultiplyKit(local[i], parent);
        m_Matrices[i] = ToGfx(world);
        const uint32_t flags = m_Nodes[i].flags;
        // Push comes before pop so that a node with both gets its own parent back, and the next
        // node becomes its sibling. For flags 0, push, pop, pop, the second and fourth nodes both
        // hang from the first, the third from the second.
        if ((flags & HANIMNODE_PUSH) != 0) stack.push_back(parent);
        if ((flags & HANIMNODE_POP) != 0) {
            if (!stack.empty()) {
                parent = stack.back();
                stack.pop_back();
            }
        } else {
            parent = world;
        }
    }
    return true;
}

// With duplicate IDs the first node wins, so Attach never gives a later one a frame.
int HAnimHierarchy::IDGetIndex(int32_t nodeID) const {
    for (size_t i = 0; i < m_Nodes.size(); ++i) {
        if (m_Nodes[i].nodeID == nodeID) return static_cast<int>(i);
    }
    return -1;
}

HAnimHierarchy* HAnimFrameGetHierarchy(Frame* frame) { return frame != nullptr ? frame->GetHAnimHierarchy() : nullptr; }

// The frame owns the hierarchy after success; on false, for a null frame, the caller still does.
bool HAnimFrameSetHierarchy(Frame* frame, HAnimHierarchy* hierarchy) {
    if (frame == nullptr) return false;
    frame->SetHAnimHierarchy(hierarchy);
    return true;
}

}  // namespace Platform::Kit
