#include "EDisplay/Services/Behaviours/CarryBehavior.h"

#include "EDisplay/Props/GoodDisplayProps.h"
#include "EDisplay/Services/Behaviours/LogicSlot.h"
#include "EDisplay/Services/DisplayEntities/DisplayStaticWithHierarchy.h"
#include "EDisplay/Services/DisplayEntities/EntityContext.h"
#include "TwLib/Core/ClassFactory.h"

namespace ED {

void CCarryBehavior::Init(CEntity* entity, const CBehaviorProps* props) {
    m_Entity = dynamic_cast<CDisplayStaticWithHierarchy*>(entity);
    m_Slot = FindLogicSlot<EGL::CGoodTypeSlot>(entity, props);
}

uint32_t CCarryBehavior::GoodModel(uint32_t good) const {
    const SEntityDisplayContext* context = m_Entity->GetContext();
    const CDisplayGoodProps* props =
        good != 0 && context != nullptr && context->GoodsProps != nullptr ? context->GoodsProps->GetGoodProps(good)
                                                                           : nullptr;
    return props != nullptr ? props->Model : 0;
}

void CCarryBehavior::UpdateNextTurn(uint32_t /*turn*/, float /*time*/) {
    if (m_Entity == nullptr || m_Slot == nullptr || !m_Entity->IsLogicEntityValid()) return;
    EGL::SSlotArgsGoodType goods;
    m_Slot->CopyArgs(goods);
    uint32_t type = 0, id = 0, shown = 0;
    int32_t player = 0;
    m_Entity->GetLogic()->GetIdentity(type, id, player, shown);
    m_First.Attach(*m_Entity, m_Entity->GetMainClump(), GoodModel(goods.First), kFirstNode, player, false);
    m_Second.Attach(*m_Entity, m_Entity->GetMainClump(), GoodModel(goods.Second), kSecondNode, player, false);
}

void CCarryBehavior::UpdateWithinTurn(uint32_t turn, float time) {
    if (m_Entity != nullptr && m_Entity->IsHierarchyChanged()) UpdateNextTurn(turn, time);
}

void CCarryBehavior::ReleaseModelResources() {
    m_First.Remove();
    m_Second.Remove();
}

TW_REGISTER_CLASS(ED::CCarryBehavior, CCarryBehavior::kClassId);

}  // namespace ED
