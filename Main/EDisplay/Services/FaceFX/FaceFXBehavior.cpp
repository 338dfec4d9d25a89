/*
 * Builds a facial animation instance from the props in Init, then hands it the current slave
 * hierarchy and advances it on each UpdateWithinTurn. Until Init succeeds, updates do nothing.
 */
#include "EDisplay/Services/FaceFX/FaceFXBehavior.h"

#include "EDisplay/Props/FaceFXBehaviorProps.h"
#include "EDisplay/Services/DisplayEntities/DisplaySettlerWithSlave.h"
#include "EDisplay/Services/FaceFX/FacialAnimationInstance.h"
#include "TwLib/Core/ClassFactory.h"

namespace ED {

// Defined here rather than in the header, which only forward-declares the instance class:
// unique_ptr needs the complete type to delete it.
CFaceFXBehavior::CFaceFXBehavior() = default;
CFaceFXBehavior::~CFaceFXBehavior() = default;

void CFaceFXBehavior::Init(CEntity* entity, const CBehaviorProps* props) {
    const auto* facial = dynamic_cast<const CFaceFXBehaviorProps*>(props);
    if (facial == nullptr || entity == nullptr) return;
    // Null for other entities; their hierarchy is taken once below and not refreshed by updates.
    m_Settler = dynamic_cast<CDisplaySettlerWithSlave*>(entity);
    m_Instance = std::make_unique<CFacialAnimationInstance>(
        facial->Actor, facial->DefaultAnimGroup.c_str(),
        m_Settler != nullptr ? m_Settler->GetSlaveHierarchy(true) : entity->GetHierarchy());
}

void CFaceFXBehavior::UpdateWithinTurn(uint32_t turn, float time) {
    if (m_Instance == nullptr) return;
    // The slave's hierarchy goes with its model.
    if (m_Settler != nullptr) m_Instance->SetHierarchy(m_Settler->GetSlaveHierarchy(true));
    m_Instance->Update(turn, time);
}

TW_REGISTER_CLASS(ED::CFaceFXBehavior, CFaceFXBehavior::kClassId);

}  // namespace ED
