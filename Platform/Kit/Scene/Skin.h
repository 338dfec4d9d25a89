#pragma once
// Skins as data: per vertex four bone indices and weights, the skin-to-bone
// matrices, the bones in use and the bone batches a skin is split into.
// Skinning itself (posing by an animation) is not done here.

#include <cstdint>
#include <vector>

#include "Platform/Gfx/Math/MathTypes.h"

namespace Platform::Kit {

class Atomic;
class Geometry;
class HAnimHierarchy;

struct SkinBatch {
    uint32_t numBones;
    const uint8_t* bones;
    uint32_t firstMesh;
    uint32_t numMeshes;
};

inline constexpr int kMaxSkinBones = 256;

class Skin {
public:
    // Null for a bone count outside 1 .. 256 or a negative vertex count.
    static Skin* Create(int numVertices, int numBones);

    int GetNumBones() const { return m_NumBones; }
    int GetNumVertices() const { return static_cast<int>(m_Weights.size() / 4); }
    // 4 per vertex.
    const uint8_t* GetVertexBoneIndices() const { return m_Indices.data(); }
    const float* GetVertexBoneWeights() const { return m_Weights.data(); }
    uint8_t* VertexBoneIndicesWritable() { return m_Indices.data(); }
    float* VertexBoneWeightsWritable() { return m_Weights.data(); }
    // One per bone.
    const Gfx::Matrix* GetSkinToBoneMatrices() const { return m_SkinToBone.data(); }
    Gfx::Matrix* SkinToBoneMatricesWritable() { return m_SkinToBone.data(); }
    uint32_t GetMaxWeightsPerVertex() const { return m_MaxWeights; }
    void SetMaxWeightsPerVertex(uint32_t n) { m_MaxWeights = n; }
    // The bones vertices use, ascending.
    const std::vector<uint8_t>& UsedBones() const { return m_UsedBones; }
    void SetUsedBones(std::vector<uint8_t> bones) { m_UsedBones = std::move(bones); }
    int GetNumUsedBones() const { return static_cast<int>(m_UsedBones.size()); }

    int GetNumBatches() const { return static_cast<int>(m_Batches.size()); }
    // Null out of range; valid until the batches change.
    const SkinBatch* GetBatch(int index);
    void AddBatch(std::vector<uint8_t> bones, uint32_t firstMesh, uint32_t numMeshes);
    void ClearBatches() { m_Batches.clear(); }

    // 1: matrix-blended skinning.
    int GetSkinType() const { return 1; }

    static Atomic* AtomicSetHAnimHierarchy(Atomic* atomic, HAnimHierarchy* hierarchy);
    static HAnimHierarchy* AtomicGetHAnimHierarchy(Atomic* atomic);

private:
    struct Batch {
        std::vector<uint8_t> bones;
        uint32_t firstMesh;
        uint32_t numMeshes;
        SkinBatch view;
    };
    Skin() = default;

    int m_NumBones = 0;
    std::vector<uint8_t> m_Indices;
    std::vector<float> m_Weights;
    std::vector<Gfx::Matrix> m_SkinToBone;
    uint32_t m_MaxWeights = 4;
    std::vector<uint8_t> m_UsedBones;
    std::vector<Batch> m_Batches;
};

bool GeometryHasSkin(Geometry* geometry);

}  // namespace Platform::Kit
