#pragma once
// ED::CWaterResourceDoodad: a water resource shown with its water surface
// clamped in steps by how much is left (level 0 full .. 5 empty), moving to
// a new level over 5 seconds when the amount changes; frozen water clamps
// it at 1000.

#include <cstdint>

#include "EDisplay/Services/DisplayEntities/DisplaySettler.h"
#include "TwRwExt/Effects/Effect.h"

namespace ED {

// The clamp level of an amount: the integer part of (1 - amount / maximum)
// * 5, counted exactly; an empty maximum counts as empty (5).
int32_t ResourceClampTarget(uint32_t amount, uint32_t maximum);

// The clamp level and its blend towards the level of a changed amount.
struct SResourceClamp {
    static constexpr float kBlendSeconds = 5.0f;
    static constexpr float kFrozenLevel = 1000.0f;

    float Level = 0.0f;
    float StartLevel = 0.0f;  // the level when the amount last changed
    uint32_t LastAmount = 0;
    float BlendEnd = 0.0f;

    void Update(uint32_t amount, uint32_t maximum, float time);
};

class CWaterResourceDoodad : public CDisplaySettler {
public:
    static constexpr uint32_t kClassId = 0x98E2E2B4u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The clamp level (frozen water, else the logic's amount), then the
    // settler's update.
    void Update(uint32_t turn, float time) override;
    // The clamp (0, 0, level * 255, 0): pass 1 into vertex shader constant 8,
    // the other passes into "g_ResourceClamp".
    void PrepareAtomicForPass(Platform::Kit::Atomic* atomic, int32_t pass) override;

    float GetClampLevel() const { return m_Clamp.Level; }

private:
    SResourceClamp m_Clamp;
    TwRw::CEffectParameterHandle m_ResourceClamp;
};

}  // namespace ED
