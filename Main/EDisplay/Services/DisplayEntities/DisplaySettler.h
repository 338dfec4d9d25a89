#pragma once
// ED::CDisplaySettler: the display entity of settlers and other animated
// models.  Its model's skeleton is bound at creation; each update it shows
// the type's LOD model ("_lo") while the camera is farther than the type's
// LodDistance, and its own model again when it comes closer.

#include <cstdint>

#include "EDisplay/Services/DisplayEntities/DisplayStaticWithHierarchy.h"

namespace ED {

class CDisplaySettler : public CDisplayStaticWithHierarchy {
public:
    static constexpr uint32_t kClassId = 0xF0AB0013u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The hierarchy entity's model, its start animation (the model's default
    // or the type's first animation) and its skeleton bound; in the
    // screenshot view a type with a map-editor model is not animated.
    void CreateModel(uint32_t modelOverride) override;
    // The LOD switch, then the behaviours.
    void Update(uint32_t turn, float time) override;
    // Where the model is drawn (x, y) with the logic's height; the logic's
    // placement without a main clump.
    void GetPosition(float& x, float& y, float& height) const override;

    uint32_t GetStartAnimation() const { return m_StartAnimation; }
    // The model the LOD rule wants now (0: no switching for this entity).
    uint32_t GetLodCandidate() const;

private:
    uint32_t m_StartAnimation = 0;
};

}  // namespace ED
