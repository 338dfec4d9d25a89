/*
 * Applies camouflage in two ways: OnCreated swaps the model while the entity is being built, and
 * UpdateNextTurn sets the alpha and watches for a change. Both get their answer from the logic
 * slot through Ask.
 */
#include "EDisplay/Services/Behaviours/CamouflageBehavior.h"

#include "EDisplay/Props/SmallBehaviorProps.h"
#include "EDisplay/Services/Behaviours/LogicSlot.h"
#include "EDisplay/Services/DisplayEntities/EntityContext.h"
#include "TwLib/Core/ClassFactory.h"

namespace ED {

void CCamouflageBehavior::Serialize(Tw::ISerializer* /*serializer*/, uint32_t /*version*/) {
    RaiseNotSerializable(kClassId);
}

bool CCamouflageBehavior::Ask(EGL::SSlotArgsCamouflage& args) const {
    if (m_Entity == nullptr || m_Slot == nullptr || !m_Entity->IsLogicEntityValid()) return false;
    const SEntityDisplayContext* context = m_Entity->GetContext();
    // The player is set before CopyArgs, since the answer depends on who is looking; without a
    // context it is 0.
    args.Player = context != nullptr ? context->ViewingPlayer : 0;
    m_Slot->CopyArgs(args);
    return true;
}

void CCamouflageBehavior::OnCreated(CEntity* entity, const CBehaviorProps* props, uint32_t& modelOverride) {
    m_Entity = entity;
    m_Props = dynamic_cast<const CCamouflageBehaviorProps*>(props);
    m_Slot = FindLogicSlot<EGL::CCamouflageSlot>(entity, props);
    EGL::SSlotArgsCamouflage args;
    if (!Ask(args)) return;
    m_Camouflaged = args.Camouflaged != 0;
    if (m_Camouflaged && m_Props != nullptr) modelOverride = m_Props->CamouflageModelID;
}

void CCamouflageBehavior::UpdateNextTurn(uint32_t /*turn*/, float /*time*/) {
    EGL::SSlotArgsCamouflage args;
    if (!Ask(args)) return;
    m_Entity->SetAlpha(args.SeeThrough != 0 && m_Props != nullptr ? m_Props->CamouflageAlpha : 255u);
    // m_Camouflaged keeps the state found at creation and is not updated here, so the flag is
    // raised again on each update while the two differ.
    if ((args.Camouflaged != 0) != m_Camouflaged) {
        m_Entity->SetPlacementFlags(m_Entity->GetPlacementFlags() | kPlacementRecreate);
    }
}

TW_REGISTER_CLASS(ED::CCamouflageBehavior, CCamouflageBehavior::kClassId);

}  // namespace ED
