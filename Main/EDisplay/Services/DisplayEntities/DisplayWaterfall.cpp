/*
 * Collects up to three materials with a UV-transform effect from the main clump and shifts their
 * texture coordinates on request. CreateModel fills the layers in order, and ScrollLayer does
 * nothing for a layer left null.
 */
#include "EDisplay/Services/DisplayEntities/DisplayWaterfall.h"

#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Geometry.h"
#include "Platform/Kit/Scene/Material.h"
#include "TwLib/Core/ClassFactory.h"

namespace Kit = Platform::Kit;

namespace ED {

void CDisplayWaterfall::CreateModel(uint32_t modelOverride) {
    CDisplayStaticEntity::CreateModel(modelOverride);
    // Cleared before the early return, so no pointer to a material of an earlier clump survives.
    for (Kit::Material*& layer : m_Layers) layer = nullptr;
    Kit::Clump* clump = GetMainClump();
    if (clump == nullptr) return;
    int filled = 0;
    for (Kit::Atomic* atomic : clump->Atomics()) {
        Kit::Geometry* geometry = atomic->GetGeometry();
        if (geometry == nullptr) continue;
        for (int i = 0; i < geometry->GetNumMaterials() && filled < kLayers; ++i) {
            Kit::Material* material = geometry->GetMaterial(i);
            if (material == nullptr) continue;
            const Kit::MatFXType type = material->GetEffectType();
            if (type == Kit::MatFXType::UVTransform || type == Kit::MatFXType::UVTransformDual) {
                m_Layers[filled++] = material;
            }
        }
    }
}

void CDisplayWaterfall::ScrollLayer(int layer, float value) {
    Kit::Material* material = GetLayer(layer);
    if (material == nullptr) return;
    Kit::Matrix transform = Kit::MatrixIdentityKit();
    // A value of 0.25 gives a v offset of 0.75, so a rising value lowers the offset.
    transform.pos = {0.0f, 1.0f - value, 0.0f};
    transform.flags = 0;
    const Kit::Matrix* dual = nullptr;
    const Kit::Matrix* base = nullptr;
    // The second matrix is read back only to be passed on unchanged.
    material->GetUVTransformMatrices(&base, &dual);
    material->SetUVTransformMatrices(&transform, dual);
}

TW_REGISTER_CLASS(ED::CDisplayWaterfall, CDisplayWaterfall::kClassId);

}  // namespace ED
