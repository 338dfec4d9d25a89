/*
 * Turns the logic's fade record into the entity's alpha. OnCreated finds the slot, then
 * UpdateWithinTurn copies the record afresh and lets AlphaBlendAt work out the value for the
 * display time, so no fade progress is stored here.
 */
#include "EDisplay/Services/Behaviours/AlphaBlendingBehavior.h"

#include "EDisplay/Services/Behaviours/LogicSlot.h"
#include "TwLib/Core/ClassFactory.h"

namespace ED {

bool AlphaBlendAt(const EGL::SSlotArgsAlphaBlending& fade, float time, int32_t& alpha) {
    const float d = time - fade.StartTime;
    if (d >= fade.Duration) {
        alpha = fade.TargetAlpha;
        return true;
    }
    // The negated test also turns away a NaN time. Past it a zero Duration cannot occur, so the
    // division below is sound.
    if (!(d > 0.0f)) return false;
    const float start = static_cast<float>(fade.StartAlpha);
    // From 255 to 0 over 2 seconds, 0.5 seconds in gives 191.25, stored as 191.
    alpha = static_cast<int32_t>(start + static_cast<float>(fade.TargetAlpha - fade.StartAlpha) * d / fade.Duration);
    return true;
}

void CAlphaBlendingBehavior::OnCreated(CEntity* entity, const CBehaviorProps* props, uint32_t& /*modelOverride*/) {
    m_Entity = entity;
    m_Slot = FindLogicSlot<EGL::CAlphaBlendingSlot>(entity, props);
}

void CAlphaBlendingBehavior::UpdateWithinTurn(uint32_t /*turn*/, float time) {
    if (m_Entity == nullptr || m_Slot == nullptr || !m_Entity->IsLogicEntityValid()) return;
    EGL::SSlotArgsAlphaBlending fade;
    m_Slot->CopyArgs(fade);
    if (static_cast<int32_t>(m_Entity->GetAlpha()) == fade.TargetAlpha) return;
    int32_t alpha = 0;
    if (AlphaBlendAt(fade, time, alpha)) m_Entity->SetAlpha(static_cast<uint32_t>(alpha));
}

TW_REGISTER_CLASS(ED::CAlphaBlendingBehavior, CAlphaBlendingBehavior::kClassId);

}  // namespace ED
