/*
 * Shows a flag model at the rally point the logic reports, for the viewing player who owns the
 * building. Each update reads the slot and the owner afresh and then either destroys the flag or
 * creates it if needed and moves it. The entity makes and destroys the clump, while this class
 * keeps the pointer.
 */
#include "EDisplay/Services/Behaviours/RallyPointBehavior.h"

#include "EDisplay/Props/RallyPointBehaviorProps.h"
#include "EDisplay/Services/Behaviours/LogicSlot.h"
#include "EDisplay/Services/DisplayEntities/DisplayStaticEntity.h"
#include "EDisplay/Services/DisplayEntities/EntityContext.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "TwLib/Core/ClassFactory.h"

namespace Kit = Platform::Kit;

namespace ED {

CRallyPointBehavior::~CRallyPointBehavior() { ReleaseModelResources(); }

void CRallyPointBehavior::ReleaseModelResources() {
    // Also reached from the destructor, so the entity must still be alive when the behaviour is
    // destroyed.
    if (m_Entity != nullptr) m_Entity->DestroyClump(m_Flag);
}

void CRallyPointBehavior::Init(CEntity* entity, const CBehaviorProps* props) {
    m_Entity = dynamic_cast<CDisplayStaticEntity*>(entity);
    m_Props = dynamic_cast<const CRallyPointBehaviorProps*>(props);
    m_Slot = FindLogicSlot<EGL::CBarracksSlot>(entity, props);
}

void CRallyPointBehavior::UpdateWithinTurn(uint32_t /*turn*/, float /*time*/) {
    if (m_Entity == nullptr || m_Slot == nullptr || m_Props == nullptr || m_Entity->GetLogic() == nullptr) return;
    EGL::SSlotArgsBarracksBehavior args;
    m_Slot->CopyArgs(args);
    const SEntityDisplayContext* context = m_Entity->GetContext();
    uint32_t type = 0, id = 0, model = 0;
    int32_t owner = 0;
    m_Entity->GetLogic()->GetIdentity(type, id, owner, model);
    // Only the owner sees the flag, also after the view changed players.
    if (!args.Flag || context == nullptr || owner != context->ViewingPlayer) {
        m_Entity->DestroyClump(m_Flag);
        return;
    }
    if (m_Props->RallyPointModel == 0) return;
    // Created once and kept while the flag is shown; if creation fails, the next update tries
    // again.
    if (m_Flag == nullptr) m_Entity->CreateModelClump(m_Props->RallyPointModel, m_Flag, Kit::Vec3{0.0f, 0.0f, 0.0f});
    if (m_Flag == nullptr) return;
    // Without a terrain height function the flag stands at height 0. Replace sets the absolute
    // position, so repeated updates do not add up.
    const float ground = context->TerrainHeight ? context->TerrainHeight(args.RallyPointX, args.RallyPointY) : 0.0f;
    m_Flag->GetFrame()->Translate(Kit::Vec3{args.RallyPointX, args.RallyPointY, ground}, Kit::Combine::Replace);
}

TW_REGISTER_CLASS(ED::CRallyPointBehavior, CRallyPointBehavior::kClassId);

}  // namespace ED
