/*
 * Shrinks the bone palette of skinned models by folding leaf bones into their parents.
 * ReduceSkinBones gathers weight and size statistics from the skins, passes them with the
 * hierarchy flags to ReduceBones, and uses the resulting remap to write a second index and weight
 * pair per vertex through RemapBone. The remap stays indexed by the original bone numbers
 * throughout. Skins and hierarchy are changed only after the early exits have been passed.
 */
#include "TwRwExt/Models/BoneReduction.h"

#include <cmath>

#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/Geometry.h"
#include "Platform/Kit/Scene/HAnim.h"
#include "Platform/Kit/Scene/Skin.h"
#include "TwLib/Log/LogWriter.h"
#include "TwRwExt/Models/ModelHierarchy.h"

namespace Kit = Platform::Kit;

namespace TwRw {
namespace {

// Working copy of one bone during the reduction. Children counts the direct children still
// present, and a bone may go only when it reaches zero.
struct SBoneNode {
    uint8_t Bone;
    uint8_t Parent;
    float AverageWeight;
    float Size;
    uint8_t Removable;
    uint8_t Removed;
    uint32_t Children;
};

// Bones with these node ids are never merged. Their ancestors stay too, since each keeps at least
// one child.
bool IsProtectedNode(int32_t id) {
    return (id >= 800 && id <= 810) || (id >= 500 && id <= 501) || (id >= 700 && id <= 703) ||
           (id >= 250 && id <= 260);
}

// a before b.
bool ComesBefore(const SBoneNode& a, const SBoneNode& b, float threshold) {
    if (a.Children != b.Children) return a.Children < b.Children;
    // Sizes within the threshold count as equal, which makes the order non-transitive: with
    // threshold 1, sizes 0 and 0.8 tie, 0.8 and 1.6 tie, yet 0 comes before 1.6.
    if (std::fabs(a.Size - b.Size) > threshold) return a.Size < b.Size;
    if (a.AverageWeight != b.AverageWeight) return a.AverageWeight < b.AverageWeight;
    return a.Bone > b.Bone;
}

}  // namespace

// On sizes it cannot handle it returns the full count with a remap that maps each bone to itself.
// The result can stay above the limit when no removable leaf is left.
int ReduceBones(const std::vector<SBoneStatistics>& statistics, const std::vector<SBoneNodeInput>& input,
                float threshold, int limit, std::vector<SBoneRemap>& remap) {
    const int count = static_cast<int>(statistics.size());
    remap.assign(count, SBoneRemap{});
    if (count == 0 || count > Kit::kMaxSkinBones || static_cast<int>(input.size()) != count) return count;
    std::vector<SBoneNode> nodes(count);
    for (int i = 0; i < count; ++i) {
        const SBoneStatistics& s = statistics[i];
        nodes[i] = {static_cast<uint8_t>(i),
                    0,
                    s.WeightCount == 0 ? 0.0f : s.WeightSum / static_cast<float>(s.WeightCount),
                    s.Size,
                    static_cast<uint8_t>(IsProtectedNode(input[i].NodeID) ? 0 : 1),
                    0,
                    0};
    }
    // Parents from the push and pop flags.
    uint8_t current = 0;
    // Holds the parents to return to. PUSH saves the current parent for a later sibling, POP
    // returns to the last saved one, no flag makes the next node a child, and both flags together
    // keep the same parent. For flags none, PUSH, POP, POP the parents are 0, 0, 1, 0.
    std::vector<uint8_t> stack;
    for (int i = 0; i < count; ++i) {
        nodes[i].Parent = current;
        // Bone 0 starts as its own parent and so counts itself as a child. Its count never falls
        // to zero, which keeps the root from being merged.
        ++nodes[current].Children;
        const uint32_t flags = input[i].Flags & (Kit::HANIMNODE_POP | Kit::HANIMNODE_PUSH);
        if (flags == 0) {
            current = static_cast<uint8_t>(i);
        } else if (flags == Kit::HANIMNODE_POP) {
            if (!stack.empty()) {
                current = stack.back();
                stack.pop_back();
            }
        } else if (flags == Kit::HANIMNODE_PUSH) {
            stack.push_back(current);
            current = static_cast<uint8_t>(i);
        }
    }

    int remaining = count;
    std::vector<SBoneNode> order;
    while (remaining > limit) {
        // Each pass walks a sorted snapshot: a parent that becomes a leaf
        // during the pass waits for the next one.
        order = nodes;
        for (size_t i = 1; i < order.size(); ++i)  // insertion sort: the order need not be transitive
            for (size_t j = i; j > 0 && ComesBefore(order[j], order[j - 1], threshold); --j)
                std::swap(order[j], order[j - 1]);
        int removed = 0;
        for (const SBoneNode& snapshot : order) {
            if (remaining <= limit) break;
            SBoneNode& node = nodes[snapshot.Bone];
            // The child count comes from the snapshot, not the live node, so a parent emptied
            // during this pass is still skipped.
            if (node.Removed != 0 || node.Removable == 0 || snapshot.Children != 0) continue;
            node.Removed = 1;
            remap[node.Bone].Target = node.Parent;
            remap[node.Bone].Merged = 1;
            --nodes[node.Parent].Children;
            --remaining;
            ++removed;
            // Each later bone moves down one place in the compact numbering; the offsets of
            // removed bones are counted too but not used for lookup.
            for (int b = node.Bone + 1; b < count; ++b) ++remap[b].Offset;
        }
        if (removed == 0) break;
    }
    for (int b = 0; b < count; ++b) {
        if (remap[b].Merged == 0) continue;
        uint8_t target = remap[b].Target;
        // A parent may have been merged in a later pass, so the chain is followed to a kept bone.
        // In a chain 0-1-2-3 reduced to two bones, 3 points to 2 and 2 to 1, so 3 ends at 1.
        for (int guard = 0; guard < count && remap[target].Merged != 0; ++guard) target = remap[target].Target;
        remap[b].Target = target;
    }
    return remaining;
}

// Subtracts the offset of the kept bone, not of the merged one. If bone 1 of three is merged into
// 0, bone 1 gives 0 and bone 2 gives 2 - 1 = 1. Indices beyond the remap come back unchanged.
uint8_t RemapBone(const std::vector<SBoneRemap>& remap, uint8_t bone) {
    if (bone >= remap.size()) return bone;
    const uint8_t kept = remap[bone].Merged != 0 ? remap[bone].Target : bone;
    return static_cast<uint8_t>(kept - remap[kept].Offset);
}

bool ReduceSkinBones(Kit::Clump* clump, int qualityLimit, int hardwareLimit, std::vector<SBoneRemap>& remap,
                     const char* modelName) {
    if (clump == nullptr) return false;
    std::vector<Kit::Skin*> skins;
    for (Kit::Atomic* atomic : clump->Atomics()) {
        Kit::Geometry* geometry = atomic->GetGeometry();
        if (geometry != nullptr && geometry->GetSkin() != nullptr) skins.push_back(geometry->GetSkin());
    }
    if (skins.empty()) return false;
    // The first skin's bone count stands for the whole clump and sizes the statistics; larger
    // indices in other skins are skipped below.
    const int bones = skins.front()->GetNumBones();
    const int limit = qualityLimit < hardwareLimit ? qualityLimit : hardwareLimit;
    if (bones <= limit) return false;

    std::vector<SBoneStatistics> statistics(bones);
    float total = 0.0f;
    for (Kit::Skin* skin : skins) {
        const uint8_t* indices = skin->GetVertexBoneIndices();
        const float* weights = skin->GetVertexBoneWeights();
        const Platform::Gfx::Matrix* matrices = skin->GetSkinToBoneMatrices();
        const int skinBones = skin->GetNumBones();
        for (int v = 0; v < skin->GetNumVertices(); ++v) {
            // Only the first two influences count, because slots 2 and 3 are overwritten with the
            // reduced pair later.
            for (int k = 0; k < 2; ++k) {
                const float weight = weights[v * 4 + k];
                const uint8_t bone = indices[v * 4 + k];
                if (!(weight > 0.0f) || bone >= bones) continue;
                SBoneStatistics& s = statistics[bone];
                s.WeightSum += weight;
                ++s.WeightCount;
                // The negative start value means not measured yet, so each bone adds to the total
                // once. The size is the squared length of the matrix's translation row, or 1
                // without a matrix.
                if (s.Size < 0.0f) {
                    float size = 1.0f;
                    if (matrices != nullptr && bone < skinBones) {
                        const Platform::Gfx::Matrix& m = matrices[bone];
                        size = m.m[3][0] * m.m[3][0] + m.m[3][1] * m.m[3][1] + m.m[3][2] * m.m[3][2];
                    }
                    s.Size = size;
                    total += size;
                }
            }
        }
    }
    // One fifth of the mean size over all bones: a total of 200 over 40 bones gives 1.0.
    const float threshold = total / (5.0f * static_cast<float>(bones));

    Kit::HAnimHierarchy* hierarchy = GetClumpHierarchy(clump);
    if (hierarchy == nullptr) return false;
    // Bone i is taken to be hierarchy node i, in the statistics and in the flags set below, so the
    // counts must agree.
    if (hierarchy->NumNodes() != bones) {
        Tw::LogPrintf("ReduceSkinBones: %s: the hierarchy has %d nodes for %d bones; not reduced\n",
                modelName != nullptr ? modelName : "", hierarchy->NumNodes(), bones);
        remap.clear();
        return false;
    }
    std::vector<SBoneNodeInput> nodes(bones);
    for (int i = 0; i < bones; ++i) nodes[i] = {hierarchy->Nodes()[i].flags, hierarchy->Nodes()[i].nodeID};
    ReduceBones(statistics, nodes, threshold, limit, remap);

    for (Kit::Skin* skin : skins) {
        uint8_t* indices = skin->VertexBoneIndicesWritable();
        float* weights = skin->VertexBoneWeightsWritable();
        for (int v = 0; v < skin->GetNumVertices(); ++v) {
            // Reads slots 0 and 1 and writes only 2 and 3, so the full numbering survives and a
            // skin shared by several atomics can be processed twice with the same result.
            indices[v * 4 + 2] = RemapBone(remap, indices[v * 4]);
            indices[v * 4 + 3] = RemapBone(remap, indices[v * 4 + 1]);
            weights[v * 4 + 2] = weights[v * 4];
            weights[v * 4 + 3] = weights[v * 4 + 1];
        }
    }
    for (int i = 0; i < bones; ++i)
        if (remap[i].Merged != 0) hierarchy->Nodes()[i].flags |= kHAnimNodeMerged;
    hierarchy->Flags() |= kHAnimHierarchyReduced;
    return true;
}

}  // namespace TwRw
