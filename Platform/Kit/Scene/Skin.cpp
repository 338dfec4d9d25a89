/*
 * Creates skins and gives access to their bone batches. Create returns zeroed indices and weights
 * with identity matrices, which a caller fills through the writable accessors; batches are added
 * separately with AddBatch and read with GetBatch. The atomic and geometry helpers accept null and
 * answer null or false for it.
 */
#include "Platform/Kit/Scene/Skin.h"

#include "Platform/Gfx/Math/Matrix.h"
#include "Platform/Kit/Core/Error.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Geometry.h"

namespace Platform::Kit {

Skin* Skin::Create(int numVertices, int numBones) {
    if (numVertices < 0 || numVertices > kMaxGeometryVertices || numBones < 1 || numBones > kMaxSkinBones) {
        SetError(0, ERR_INVALID_ARGUMENT, "a skin has 1 to 256 bones");
        return nullptr;
    }
    auto* skin = new Skin;
    skin->m_NumBones = numBones;
    skin->m_Indices.assign(static_cast<size_t>(numVertices) * 4, 0);
    skin->m_Weights.assign(static_cast<size_t>(numVertices) * 4, 0.0f);
    Gfx::Matrix identity;
    Gfx::MatrixIdentity(&identity);
    skin->m_SkinToBone.assign(static_cast<size_t>(numBones), identity);
    return skin;
}

const SkinBatch* Skin::GetBatch(int index) {
    if (index < 0 || index >= GetNumBatches()) return nullptr;
    Batch& b = m_Batches[static_cast<size_t>(index)];
    // Rebuilt on each call, because a growing m_Batches may move its elements and the view's bones
    // pointer has to match the vector beside it. The view lies inside the batch, so AddBatch and
    // ClearBatches can invalidate the returned pointer.
    b.view = SkinBatch{static_cast<uint32_t>(b.bones.size()), b.bones.data(), b.firstMesh, b.numMeshes};
    return &b.view;
}

void Skin::AddBatch(std::vector<uint8_t> bones, uint32_t firstMesh, uint32_t numMeshes) {
    m_Batches.push_back(Batch{std::move(bones), firstMesh, numMeshes, {}});
}

Atomic* Skin::AtomicSetHAnimHierarchy(Atomic* atomic, HAnimHierarchy* hierarchy) {
    if (atomic != nullptr) atomic->SetHAnimHierarchy(hierarchy);
    return atomic;
}

HAnimHierarchy* Skin::AtomicGetHAnimHierarchy(Atomic* atomic) {
    return atomic != nullptr ? atomic->GetHAnimHierarchy() : nullptr;
}

bool GeometryHasSkin(Geometry* geometry) { return geometry != nullptr && geometry->GetSkin() != nullptr; }

}  // namespace Platform::Kit
