/*
 * Carries the water amount and capacity from the logic's slot to the displayed well. Init sets the
 * blend straight to the amount, a turn step gives it a new target, and each update passes on the
 * value the blend yields for the time.
 */
#include "EDisplay/Services/Behaviours/WellBehavior.h"

#include "EDisplay/Services/Behaviours/LogicSlot.h"
#include "EDisplay/Services/DisplayEntities/Well.h"
#include "TwLib/Core/ClassFactory.h"

namespace ED {

void CWellBehavior::Init(CEntity* entity, const CBehaviorProps* props) {
    m_Well = dynamic_cast<CWell*>(entity);
    m_Slot = FindLogicSlot<EGL::CWellSlot>(entity, props);
    if (m_Well == nullptr || m_Slot == nullptr) return;
    EGL::SSlotArgsWell args;
    m_Slot->CopyArgs(args);
    m_Blend.Reset(static_cast<float>(args.Water));
    m_Well->SetWaterAmount(m_Blend.GetShown());
    m_Well->SetWaterCapacity(args.Capacity);
}

void CWellBehavior::UpdateNextTurn(uint32_t turn, float time) {
    if (m_Well == nullptr || m_Slot == nullptr) return;
    EGL::SSlotArgsWell args;
    m_Slot->CopyArgs(args);
    m_Blend.SetAmount(static_cast<float>(args.Water), time);
    m_Well->SetWaterCapacity(args.Capacity);
    UpdateWithinTurn(turn, time);
}

void CWellBehavior::UpdateWithinTurn(uint32_t /*turn*/, float time) {
    // The slot is not read here, so within a turn just the blend moves on.
    if (m_Well == nullptr) return;
    m_Well->SetWaterAmount(m_Blend.Update(time));
}

TW_REGISTER_CLASS(ED::CWellBehavior, CWellBehavior::kClassId);

}  // namespace ED
