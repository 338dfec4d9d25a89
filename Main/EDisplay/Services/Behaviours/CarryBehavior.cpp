/*
 * Hangs models of the carried goods on a settler or its slave. UpdateNextTurn reads the two goods
 * from the slot, asks CarrierClump where they belong and GoodModel which model each has, then
 * attaches both. m_Carrier remembers the clump used last, so that a move from settler to slave or
 * back is noticed.
 */
#include "EDisplay/Services/Behaviours/CarryBehavior.h"

#include "EDisplay/Props/GoodDisplayProps.h"
#include "EDisplay/Props/SettlerWithSlaveProps.h"
#include "EDisplay/Props/SmallBehaviorProps.h"
#include "EDisplay/Services/Behaviours/LogicSlot.h"
#include "EDisplay/Services/DisplayEntities/DisplaySettlerWithSlave.h"
#include "EDisplay/Services/DisplayEntities/EntityContext.h"
#include "TwLib/Core/ClassFactory.h"

namespace ED {

// m_Settler stays null for an entity without slaves, and CarrierClump then uses the main clump.
// With props of another type the defaults of 0 and 2 stand.
void CCarryBehavior::Init(CEntity* entity, const CBehaviorProps* props) {
    m_Entity = dynamic_cast<CDisplayStaticWithHierarchy*>(entity);
    m_Settler = dynamic_cast<CDisplaySettlerWithSlave*>(entity);
    m_Slot = FindLogicSlot<EGL::CGoodTypeSlot>(entity, props);
    if (const auto* carry = dynamic_cast<const CCarryBehaviorProps*>(props)) {
        m_WithOneSlaveUse = carry->WithOneSlaveUse;
        m_WithTwoSlavesUse = carry->WithTwoSlavesUse;
    }
}

Platform::Kit::Clump* CCarryBehavior::CarrierClump() const {
    if (m_Settler == nullptr || !m_Settler->IsSlaveVisible()) return m_Entity->GetMainClump();
    // With both slaves there and both uses set to 1, the second is passed over because 1 is below
    // 2, and the goods hang on the first.
    if (m_Settler->GetSlaveClump(true) != nullptr && m_WithTwoSlavesUse >= 2) return m_Settler->GetSlaveClump(true);
    if (m_Settler->GetSlaveClump(false) != nullptr && m_WithOneSlaveUse != 0) return m_Settler->GetSlaveClump(false);
    return m_Entity->GetMainClump();
}

uint32_t CCarryBehavior::GoodModel(uint32_t good) const {
    const SEntityDisplayContext* context = m_Entity->GetContext();
    const CDisplayGoodProps* props =
        good != 0 && context != nullptr && context->GoodsProps != nullptr ? context->GoodsProps->GetGoodProps(good)
                                                                           : nullptr;
    // Good 0, a missing context and a good without props all end as model 0.
    return props != nullptr ? props->Model : 0;
}

void CCarryBehavior::UpdateNextTurn(uint32_t /*turn*/, float /*time*/) {
    if (m_Entity == nullptr || m_Slot == nullptr || !m_Entity->IsLogicEntityValid()) return;
    EGL::SSlotArgsGoodType goods;
    m_Slot->CopyArgs(goods);
    uint32_t type = 0, id = 0, shown = 0;
    int32_t player = 0;
    m_Entity->GetLogic()->GetIdentity(type, id, player, shown);
    if (m_Settler != nullptr) {
        const CDisplaySettlerWithSlaveProps* props = m_Settler->GetSlaveProps();
        // The logic's shown value is the one tested; if it is 0, the model of the display props
        // stands in.
        if (props != nullptr && !props->IsCarryAllowed(shown != 0 ? shown : m_Settler->GetDisplayProps()->Model)) return;
    }
    // Goods moved onto another model are hung there anew.
    Platform::Kit::Clump* carrier = CarrierClump();
    // The release clears m_Carrier, so the new carrier is stored only afterwards.
    if (carrier != m_Carrier) ReleaseModelResources();
    m_Carrier = carrier;
    m_First.Attach(*m_Entity, carrier, GoodModel(goods.First), kFirstNode, player, false);
    m_Second.Attach(*m_Entity, carrier, GoodModel(goods.Second), kSecondNode, player, false);
}

void CCarryBehavior::UpdateWithinTurn(uint32_t turn, float time) {
    if (m_Entity != nullptr && m_Entity->IsHierarchyChanged()) UpdateNextTurn(turn, time);
}

void CCarryBehavior::ReleaseModelResources() {
    m_Carrier = nullptr;
    m_First.Remove();
    m_Second.Remove();
}

TW_REGISTER_CLASS(ED::CCarryBehavior, CCarryBehavior::kClassId);

}  // namespace ED
