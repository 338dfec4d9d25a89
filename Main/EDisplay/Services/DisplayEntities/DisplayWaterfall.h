#pragma once
// ED::CDisplayWaterfall: a static entity whose model offers three scrolling
// texture layers, the first three materials of its atomics (in atomic
// order) that carry a UV-transform material effect; the waterfall
// animation behaviour scrolls them every frame.

#include <cstdint>

#include "EDisplay/Services/DisplayEntities/DisplayStaticEntity.h"

namespace Platform::Kit {
class Material;
}

namespace ED {

class CDisplayWaterfall : public CDisplayStaticEntity {
public:
    static constexpr uint32_t kClassId = 0x338010F3u;
    static constexpr int kLayers = 3;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The static model, then its layers.
    void CreateModel(uint32_t modelOverride) override;
    // The layer's texture coordinates move by 1 - value along v (value 0
    // .. 1, the layer's phase); nothing for a layer without material.
    void ScrollLayer(int layer, float value);
    Platform::Kit::Material* GetLayer(int layer) const {
        return layer >= 0 && layer < kLayers ? m_Layers[layer] : nullptr;
    }

private:
    Platform::Kit::Material* m_Layers[kLayers] = {nullptr, nullptr, nullptr};
};

}  // namespace ED
