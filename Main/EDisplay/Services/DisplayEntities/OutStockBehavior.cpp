/*
 * Keeps a pile model on a building in step with the stock the logic reports. The turn update reads
 * the slot, works out which variant to show and swaps the attached model when that differs from
 * what is shown. The update within the turn watches camera culling and runs the turn update at
 * once when it flips, so the pile doesn't wait for the next turn. Both paths also pass the
 * entity's fog state on to the pile.
 */
#include "EDisplay/Services/DisplayEntities/OutStockBehavior.h"

#include "EDisplay/Props/OutStockBehaviorProps.h"
#include "EDisplay/Services/DisplayEntities/DisplayStaticWithHierarchy.h"
#include "EDisplay/Services/DisplayEntities/EntityContext.h"
#include "EGameLogic/Civil/StockBehavior.h"
#include "EGameLogic/Entities/EntityDisplay.h"
#include "TwLib/Core/ClassFactory.h"

namespace ED {
namespace {

int32_t OutStockPlayer(const CEntity& entity) {
    if (entity.GetLogic() == nullptr) return 0;
    uint32_t type = 0, id = 0, model = 0;
    int32_t player = 0;
    entity.GetLogic()->GetIdentity(type, id, player, model);
    return player;
}

}  // namespace

void COutStockBehavior::Serialize(Tw::ISerializer* /*serializer*/, uint32_t /*version*/) { RaiseNotSerializable(kClassId); }

void COutStockBehavior::Init(CEntity* entity, const CBehaviorProps* props) {
    m_Entity = entity;
    m_Props = dynamic_cast<const COutStockBehaviorProps*>(props);
    m_Slot = nullptr;
    if (entity != nullptr && entity->GetLogic() != nullptr && props != nullptr && props->BehaviorIndex >= 0) {
        m_Slot = dynamic_cast<const EGL::COutStockSlot*>(
            entity->GetLogic()->GetTypeSlotValue(static_cast<uint32_t>(props->BehaviorIndex)));
    }
}

void COutStockBehavior::UpdateNextTurn(uint32_t /*turn*/, float /*time*/) {
    if (m_Entity == nullptr || m_Props == nullptr || m_Slot == nullptr || !m_Entity->IsLogicEntityValid()) return;
    EGL::SSlotArgsOutStock args;
    m_Slot->CopyArgs(args);
    SOutStockState state;
    // Just the first stock entry counts; a missing or empty list is an amount of 0.
    state.Amount = args.Stock != nullptr && !args.Stock->empty() ? args.Stock->front().Amount : 0;
    state.FillFraction = args.GrowFraction;
    state.Limit = args.CurrentMaxAmountOnStock;
    state.Capacity = args.MaxAmountOnStock;
    state.Selector = args.ModelIndex;
    const uint32_t count = GetOutStockCount(*m_Props, state);
    const bool culled = m_Entity->IsCameraCulled();
    // The change flag is consumed only when the count is the same, as the test stops at the first
    // difference. A flip of the culling forces the rebuild even for an equal count.
    if (count == m_Shown && !m_Entity->ConsumeChangeFlag() && !m_CameraCulledChanged) {
        RefreshPlayerByte();
        return;
    }
    // While nothing is shown m_Shown is 11, so a type with fewer displayed variants skips the
    // removal unless the building is culled.
    if (m_Props->GetDisplayedVariants() >= m_Shown || culled) m_Pile.Remove();
    if (count == 0 || culled) {
        m_Shown = kNothingShown;
    } else {
        const SEntityDisplayContext* context = m_Entity->GetContext();
        const uint32_t zone = context != nullptr && context->CurrentClimateZone ? context->CurrentClimateZone() : 0;
        const uint32_t model = GetStockVariantID(m_Props->GetStockModel(state.Selector, zone), count);
        if (auto* withHierarchy = dynamic_cast<CDisplayStaticWithHierarchy*>(m_Entity)) {
            m_Pile.Attach(*withHierarchy, withHierarchy->GetMainClump(), model, kStockNode, OutStockPlayer(*m_Entity),
                          true);
        }
        m_Shown = count;
    }
    RefreshPlayerByte();
}

void COutStockBehavior::UpdateWithinTurn(uint32_t turn, float time) {
    if (m_Entity == nullptr) return;
    const bool culled = m_Entity->IsCameraCulled();
    // Must be compared before m_CameraCulled takes the new value; UpdateNextTurn reads the result
    // to get past its early return.
    m_CameraCulledChanged = culled != m_CameraCulled;
    m_CameraCulled = culled;
    RefreshPlayerByte();
    if (culled && !m_CameraCulledChanged) return;
    if (culled) m_Pile.Remove();
    if (m_CameraCulledChanged) UpdateNextTurn(turn, time);
}

void COutStockBehavior::RefreshPlayerByte() {
    if (m_Entity != nullptr) m_Pile.SetRememberedInFog(m_Entity->IsRememberedInFog());
}

TW_REGISTER_CLASS(ED::COutStockBehavior, COutStockBehavior::kClassId);

}  // namespace ED
