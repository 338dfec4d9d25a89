/*
 * Runs a settler's talking head through two behaviours that reach it as the slave asked for with
 * false. The animation behaviour lets its base handle the body first, then gives the facial
 * instance the current hierarchy and updates it. One slot of the logic entity supplies both the
 * body's record and the facial start, which is looked at when a new turn comes. The movement
 * behaviour rebuilds the head's frame from the body's node after its own base has run.
 */
#include "EDisplay/Services/FaceFX/FaceFXSlaveBehaviors.h"

#include "EDisplay/Props/FaceFXBehaviorProps.h"
#include "EDisplay/Services/Animation/AnimationDriver.h"
#include "EDisplay/Services/DisplayEntities/DisplaySettlerWithSlave.h"
#include "EDisplay/Services/Effects/ParticleEffectSlot.h"
#include "EDisplay/Services/FaceFX/FacialAnimationInstance.h"
#include "EGameLogic/Entities/DisplaySlots.h"
#include "EGameLogic/Entities/EntityDisplay.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "TwLib/Core/ClassFactory.h"

namespace Kit = Platform::Kit;

namespace ED {

CFaceFXSlaveAnimBehavior::CFaceFXSlaveAnimBehavior() = default;
CFaceFXSlaveAnimBehavior::~CFaceFXSlaveAnimBehavior() = default;

void CFaceFXSlaveAnimBehavior::Init(CEntity* entity, const CBehaviorProps* props) {
    m_FaceSlot = nullptr;
    // A negative index means no slot; without this test the cast would turn -1 into 4294967295.
    if (entity != nullptr && entity->GetLogic() != nullptr && props != nullptr && props->BehaviorIndex >= 0) {
        m_FaceSlot = dynamic_cast<const EGL::CAnimationFaceFXSlot*>(
            entity->GetLogic()->GetTypeSlotValue(static_cast<uint32_t>(props->BehaviorIndex)));
    }
    // The slot is looked up before this call, so a ReadRecord made from the base would already use
    // it.
    CDisplayBehaviorAnimation::Init(entity, props);
    m_Settler = dynamic_cast<CDisplaySettlerWithSlave*>(entity);
    const auto* facial = dynamic_cast<const CFaceFXBehaviorProps*>(props);
    if (facial != nullptr && m_Settler != nullptr) {
        m_Instance = std::make_unique<CFacialAnimationInstance>(facial->Actor, facial->DefaultAnimGroup.c_str(),
                                                                m_Settler->GetSlaveHierarchy(false));
    }
}

// Without a face slot the base reads the record. With one, the slot's arguments are converted to
// the plain record; false leaves the record untouched when the logic entity is gone.
bool CFaceFXSlaveAnimBehavior::ReadRecord(SAnimationRecord& record) const {
    if (m_FaceSlot == nullptr) return CDisplayBehaviorAnimation::ReadRecord(record);
    if (m_Entity == nullptr || !m_Entity->IsLogicEntityValid()) return false;
    EGL::SSlotArgsAnimationFaceFX args;
    m_FaceSlot->CopyArgs(args);
    record = ToAnimationRecord(args);
    return true;
}

void CFaceFXSlaveAnimBehavior::UpdateFace(uint32_t turn, float time) {
    if (m_Instance == nullptr) return;
    if (m_Settler != nullptr) m_Instance->SetHierarchy(m_Settler->GetSlaveHierarchy(false));
    m_Instance->Update(turn, time);
}

void CFaceFXSlaveAnimBehavior::UpdateWithinTurn(uint32_t turn, float time) {
    CDisplayBehaviorAnimation::UpdateWithinTurn(turn, time);
    UpdateFace(turn, time);
}

void CFaceFXSlaveAnimBehavior::UpdateNextTurn(uint32_t turn, float time) {
    CDisplayBehaviorAnimation::UpdateNextTurn(turn, time);
    if (m_Instance != nullptr && m_FaceSlot != nullptr && m_Entity != nullptr && m_Entity->IsLogicEntityValid()) {
        EGL::SSlotArgsAnimationFaceFX args;
        m_FaceSlot->CopyArgs(args);
        // The start turn, not the name, marks a new start. With 0 remembered at first, a start
        // turn of 120 plays once, further turns showing 120 leave it running, and 150 starts again
        // even with the same animation.
        if (args.FaceFXStartTurn != m_LastStartTurn) {
            m_LastStartTurn = args.FaceFXStartTurn;
            m_Instance->Play(args.AnimName, args.AnimGroupName);
        }
    }
    // Comes after Play, so a newly started animation is already part of this update.
    UpdateFace(turn, time);
}

// Start turns are not compared here; a start that came with the jump is picked up by the next
// UpdateNextTurn.
void CFaceFXSlaveAnimBehavior::UpdateAfterJump(uint32_t turn, float time) {
    CDisplayBehaviorAnimation::UpdateAfterJump(turn, time);
    UpdateFace(turn, time);
}

void CMovementBehaviorSlaveFaceFX::UpdateWithinTurn(uint32_t turn, float time) {
    CMovementBehaviorSlaveStatic::UpdateWithinTurn(turn, time);
    if (m_Settler == nullptr || !m_Settler->IsSlaveVisible()) return;
    Kit::Clump* head = m_Settler->GetSlaveClump(false);
    Kit::Frame* neck = FindNodeFrame(m_Settler->GetMainClump(), kHeadNode);
    if (head == nullptr || head->GetFrame() == nullptr || neck == nullptr) return;
    Kit::Frame* frame = head->GetFrame();
    // Replace drops the matrix of the last update, so the turns do not pile up. The neck's matrix
    // must come last: the two fixed turns then act in the head's own space before the head is
    // placed on the body.
    frame->Rotate(Kit::Vec3{0.0f, 0.0f, 1.0f}, 180.0f, Kit::Combine::Replace);
    frame->Rotate(Kit::Vec3{0.0f, 1.0f, 0.0f}, 90.0f, Kit::Combine::PostConcat);
    frame->Transform(*neck->GetLTM(), Kit::Combine::PostConcat);
}

TW_REGISTER_CLASS(ED::CFaceFXSlaveAnimBehavior, CFaceFXSlaveAnimBehavior::kClassId);
TW_REGISTER_CLASS(ED::CMovementBehaviorSlaveFaceFX, CMovementBehaviorSlaveFaceFX::kClassId);

}  // namespace ED
