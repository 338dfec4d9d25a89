/*
 * Scrolls the layers of a waterfall, each at its own pace. Init takes the periods from the props,
 * and UpdateWithinTurn adds up the time passed and hands each layer its phase, the share of the
 * period completed.
 */
#include "EDisplay/Services/DisplayEntities/WaterfallAnimationBehavior.h"

#include <cmath>

#include "EDisplay/Props/WaterfallAnimationBehaviorProps.h"
#include "EDisplay/Services/DisplayEntities/DisplayWaterfall.h"
#include "TwLib/Core/ClassFactory.h"

namespace ED {

void CDisplayBehaviorWaterfallAnimation::Serialize(Tw::ISerializer* /*serializer*/, uint32_t /*version*/) {
    RaiseNotSerializable(kClassId);
}

void CDisplayBehaviorWaterfallAnimation::Init(CEntity* entity, const CBehaviorProps* props) {
    m_Waterfall = dynamic_cast<CDisplayWaterfall*>(entity);
    // Despite their names the values serve as periods in the unit of time, so a larger one scrolls
    // more slowly. Props of another class leave the periods as they were.
    if (const auto* own = dynamic_cast<const CWaterfallAnimationBehaviorProps*>(props)) {
        m_Periods[0] = static_cast<float>(own->Layer01Speed);
        m_Periods[1] = static_cast<float>(own->Layer02Speed);
        m_Periods[2] = static_cast<float>(own->Layer03Speed);
    }
    for (float& accumulated : m_Accumulated) accumulated = 0.0f;
    m_LastTime = 0.0f;
}

void CDisplayBehaviorWaterfallAnimation::UpdateWithinTurn(uint32_t /*turn*/, float time) {
    // The first call only records the time, or the whole clock so far would count as one step.
    if (m_LastTime == 0.0f) {
        m_LastTime = time;
        return;
    }
    for (int i = 0; i < kLayers; ++i) {
        m_Accumulated[i] += time - m_LastTime;
        const float period = m_Periods[i];
        // A period of 0 or less never turns round: the layer stays.
        if (period > 0.0f && period < m_Accumulated[i]) {
            // Takes off whole periods at once, so a long gap is no problem: period 4 with 9
            // accumulated leaves 1, phase 0.25.
            m_Accumulated[i] -= period * std::floor(m_Accumulated[i] / period);
        }
        if (m_Waterfall != nullptr) m_Waterfall->ScrollLayer(i, GetPhase(i));
    }
    m_LastTime = time;
}

float CDisplayBehaviorWaterfallAnimation::GetPhase(int layer) const {
    if (layer < 0 || layer >= kLayers || !(m_Periods[layer] > 0.0f)) return 0.0f;
    return m_Accumulated[layer] / m_Periods[layer];
}

TW_REGISTER_CLASS(ED::CDisplayBehaviorWaterfallAnimation, CDisplayBehaviorWaterfallAnimation::kClassId);

}  // namespace ED
