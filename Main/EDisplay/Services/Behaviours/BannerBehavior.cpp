/*
 * Shows a building's occupancy as a banner model. Init looks up the entity, props and logic slot;
 * UpdateNextTurn reads the slot's count and limit, picks the model for that state and hands it to
 * m_Banner. Nothing is worked out between turns.
 */
#include "EDisplay/Services/Behaviours/BannerBehavior.h"

#include "EDisplay/Props/SmallBehaviorProps.h"
#include "EDisplay/Services/Behaviours/LogicSlot.h"
#include "EDisplay/Services/DisplayEntities/DisplayBuilding.h"
#include "EDisplay/Services/DisplayEntities/DisplayStaticEntity.h"
#include "EDisplay/Services/DisplayEntities/EntityContext.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/IDManager/IDGroups.h"

namespace ED {

void CLimitedAttachmentBannerBehavior::Serialize(Tw::ISerializer* /*serializer*/, uint32_t /*version*/) {
    RaiseNotSerializable(kClassId);
}

// Both casts give null for another entity or props type, and UpdateNextTurn then does nothing.
void CLimitedAttachmentBannerBehavior::Init(CEntity* entity, const CBehaviorProps* props) {
    m_Entity = dynamic_cast<CDisplayStaticEntity*>(entity);
    m_Props = dynamic_cast<const CLimitedAttachmentBannerBehaviorProps*>(props);
    m_Slot = FindLogicSlot<EGL::CLimitedAttachmentSlot>(entity, props);
}

void CLimitedAttachmentBannerBehavior::UpdateNextTurn(uint32_t /*turn*/, float /*time*/) {
    if (m_Entity == nullptr || m_Props == nullptr || m_Slot == nullptr || !m_Entity->IsLogicEntityValid()) return;
    EGL::SSlotArgsLimitedAttachment args;
    m_Slot->CopyArgs(args);
    const SEntityDisplayContext* context = m_Entity->GetContext();
    const Tw::CIDGroupsEx* groups = context != nullptr ? context->BuildingBannerGroups : nullptr;
    // Without a context or banner groups the model is 0, and Attach is still called with it.
    const uint32_t model =
        groups != nullptr ? GetBannerModel(*groups, m_Props->Banner, GetBannerState(args.Current, args.Limit)) : 0;
    uint32_t type = 0, id = 0, shown = 0;
    int32_t player = 0;
    // Only the player is used below; the call takes all four.
    m_Entity->GetLogic()->GetIdentity(type, id, player, shown);
    m_Banner.Attach(*m_Entity, m_Entity->GetMainClump(), model, m_Props->Node, player, false);
}

TW_REGISTER_CLASS(ED::CLimitedAttachmentBannerBehavior, CLimitedAttachmentBannerBehavior::kClassId);

}  // namespace ED
