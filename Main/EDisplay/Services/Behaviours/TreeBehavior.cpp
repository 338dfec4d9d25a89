/*
 * Works out a felled tree's pose from its logic placement: a nonzero height there is the start
 * time of the fall, which gives the angle and is then replaced by the sink depth.
 */
#include "EDisplay/Services/Behaviours/TreeBehavior.h"

#include <algorithm>

#include "EDisplay/Services/DisplayEntities/DisplayStaticEntity.h"
#include "TwLib/Core/ClassFactory.h"

namespace ED {

float TreeFallAngle(float seconds) {
    // At 1.5 s, a is 0.5 and the angle 0.125 * 180 = 22.5 degrees.
    const float a = std::clamp(seconds, 0.0f, CTreeBehavior::kFallSeconds) / CTreeBehavior::kFallSeconds;
    return a * a * a * 180.0f;
}

void CTreeBehavior::Init(CEntity* entity, const CBehaviorProps* /*props*/) {
    m_Entity = dynamic_cast<CDisplayStaticEntity*>(entity);
    if (m_Entity != nullptr) m_Entity->GetLogicPlacement(m_Placement);
}

void CTreeBehavior::UpdateNextTurn(uint32_t turn, float time) {
    if (m_Entity == nullptr) return;
    m_Entity->GetLogicPlacement(m_Placement);
    m_Dirty = true;
    UpdateWithinTurn(turn, time);
}

void CTreeBehavior::UpdateWithinTurn(uint32_t /*turn*/, float time) {
    if (m_Entity == nullptr) return;
    if (m_Placement.Height != 0.0f) {
        m_Entity->GetLogicPlacement(m_Placement);
        m_Angle = TreeFallAngle(time - m_Placement.Height);
        // This overwrites the start time, but -40 is nonzero too, so the next call enters this
        // branch again and first reads the start time back from the logic.
        m_Placement.Height = kSinkHeight;
        m_Dirty = true;
    }
    if (!m_Dirty) return;
    m_Entity->SetPlacement(m_Placement, m_Entity->GetMainClump(), {0.0f, 0.0f, 0.0f}, false, m_Angle);
    m_Dirty = false;
}

TW_REGISTER_CLASS(ED::CTreeBehavior, CTreeBehavior::kClassId);

}  // namespace ED
