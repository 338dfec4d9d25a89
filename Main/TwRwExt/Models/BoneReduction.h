#pragma once
// Bone reduction of skinned models: the least important bones are merged
// into their parents until the palette fits the limit; every skin vertex
// gets a second pair of bone indices and weights in the reduced, compact
// numbering, merged hierarchy nodes are flagged 0x4 and the hierarchy
// 0x8000, so the effect pipeline uploads the compact palette.  The full
// bone set stays in the model.

#include <cstdint>
#include <vector>

namespace Platform::Kit {
class Clump;
}

namespace TwRw {

inline constexpr uint32_t kHAnimNodeMerged = 0x4;
inline constexpr uint32_t kHAnimHierarchyReduced = 0x8000;

struct SBoneRemap {
    uint8_t Target = 0;  // the nearest kept ancestor of a merged bone
    uint8_t Offset = 0;  // removed bones with a smaller index
    uint8_t Merged = 0;
};

struct SBoneStatistics {
    float WeightSum = 0.0f;
    uint32_t WeightCount = 0;
    float Size = -1.0f;
};

// One entry per bone: the hierarchy node's flags (push and pop) and id.
struct SBoneNodeInput {
    uint32_t Flags = 0;
    int32_t NodeID = 0;
};

// Merges bones into their parents until at most `limit` remain or nothing
// more can go; answers the remaining count.  `nodes` and `statistics` have
// one entry per bone.
int ReduceBones(const std::vector<SBoneStatistics>& statistics, const std::vector<SBoneNodeInput>& nodes,
                float threshold, int limit, std::vector<SBoneRemap>& remap);

// The index a bone has in the reduced palette.
uint8_t RemapBone(const std::vector<SBoneRemap>& remap, uint8_t bone);

// Reduces the clump's skins to the smaller of the two limits.  A hierarchy
// whose node count differs from the skin's bone count is left unreduced
// (logged).  Answers true when the model was reduced.
bool ReduceSkinBones(Platform::Kit::Clump* clump, int qualityLimit, int hardwareLimit, std::vector<SBoneRemap>& remap,
                     const char* modelName);

}  // namespace TwRw
