/*
 * Turns the logic's stepwise amounts into a linear blend by the caller's clock, and an amount and
 * capacity into the effect's four level values.
 */
#include "EDisplay/Services/DisplayEntities/WellWater.h"

#include <algorithm>

namespace ED {

void CWellWaterBlend::SetAmount(float amount, float time) {
    // The same amount reported again must not push the running blend's end further away.
    if (amount == m_Target) return;
    m_Start = m_Shown;
    m_Target = amount;
    m_EndTime = time + kBlendSeconds;
}

float CWellWaterBlend::Update(float time) {
    if (time < m_EndTime) {
        // From 0 to 10, set at 20 s, the blend ends at 25 s; at 21 s, 0.8 is left and 2 is shown.
        // The clamp holds the start amount if the time lies before the blend's start.
        const float left = std::clamp((m_EndTime - time) / kBlendSeconds, 0.0f, 1.0f);
        m_Shown = m_Start + (1.0f - left) * (m_Target - m_Start);
    } else {
        m_Shown = m_Target;
    }
    return m_Shown;
}

Platform::Gfx::Vec4 WellWaterLevel(float amount, uint32_t capacity) {
    const float c = static_cast<float>(capacity);
    if (capacity == 0) return {amount, 0.0f, 0.0f, 0.0f};
    // With capacity 100 and amount 50, 50 / 30 is clamped to 1 and (50 - 25) / 50 gives 0.5.
    return {amount, c, std::clamp(amount / (c * 0.3f), 0.0f, 1.0f), std::clamp((amount - c * 0.25f) / (c * 0.5f), 0.0f, 1.0f)};
}

}  // namespace ED
