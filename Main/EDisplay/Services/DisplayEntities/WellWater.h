#pragma once
// The water a well shows: the amount blends over five seconds towards each
// new amount the logic reports, and the well's effect receives the level
// as four values ("g_WaterLevel": the amount, the capacity, how full the
// lower 30 % are and how full the band from 25 % to 75 % is).

#include <cstdint>

#include "Platform/Gfx/Math/MathTypes.h"

namespace ED {

class CWellWaterBlend {
public:
    static constexpr float kBlendSeconds = 5.0f;

    // Shows the amount at once.
    void Reset(float amount) { m_Shown = m_Start = m_Target = amount; }
    // A new turn's amount: a change starts a blend from what is shown now.
    void SetAmount(float amount, float time);
    // The amount shown at the time (and kept for the next blend's start).
    float Update(float time);

    float GetShown() const { return m_Shown; }
    float GetTarget() const { return m_Target; }

private:
    float m_Shown = 0.0f, m_Start = 0.0f, m_Target = 0.0f;
    float m_EndTime = 0.0f;
};

// The well effect's level parameter.  A well of no capacity is empty (the
// quotients are 0, not a division by zero).
Platform::Gfx::Vec4 WellWaterLevel(float amount, uint32_t capacity);

}  // namespace ED
