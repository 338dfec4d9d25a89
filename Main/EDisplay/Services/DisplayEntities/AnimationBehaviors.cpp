#include "EDisplay/Services/DisplayEntities/AnimationBehaviors.h"

#include "EDisplay/Services/Animation/AnimationDriver.h"
#include "EDisplay/Services/DisplayEntities/DisplayStaticWithHierarchy.h"
#include "EDisplay/Services/DisplayEntities/Knight.h"
#include "EGameLogic/Animation/BehaviorAnimation.h"
#include "EGameLogic/Entities/EntityDisplay.h"
#include "TwLib/Core/ClassFactory.h"

namespace ED {
namespace {

SAnimationRecord ToAnimationRecord(const EGL::SSlotArgsAnimation& args) {
    SAnimationRecord record;
    record.Animation = args.Animation;
    record.StartTurn = args.StartTurn;
    record.Duration = args.Duration;
    record.SpeedModifier = args.SpeedModifier;
    record.PlayBackwards = args.PlayBackwards;
    record.Loop = args.Loop;
    return record;
}

}  // namespace

CDisplayBehaviorAnimationNoBlending::CDisplayBehaviorAnimationNoBlending() = default;
CDisplayBehaviorAnimationNoBlending::~CDisplayBehaviorAnimationNoBlending() = default;

void CDisplayBehaviorAnimationNoBlending::Serialize(Tw::ISerializer* /*serializer*/, uint32_t /*version*/) {
    RaiseNotSerializable(GetClassIdentifier());
}

void CDisplayBehaviorAnimationNoBlending::Init(CEntity* entity, const CBehaviorProps* props) {
    m_Entity = dynamic_cast<CDisplayStaticWithHierarchy*>(entity);
    m_Slot = nullptr;
    if (entity != nullptr && entity->GetLogic() != nullptr && props != nullptr && props->BehaviorIndex >= 0) {
        m_Slot = dynamic_cast<const EGL::CAnimationSlot*>(
            entity->GetLogic()->GetTypeSlotValue(static_cast<uint32_t>(props->BehaviorIndex)));
    }
    CreateDriver(m_Entity != nullptr ? m_Entity->GetHierarchy() : nullptr);
}

void CDisplayBehaviorAnimationNoBlending::CreateDriver(Platform::Kit::HAnimHierarchy* hierarchy) {
    m_Driver = std::make_unique<CAnimationDriver>(hierarchy);
}

bool CDisplayBehaviorAnimationNoBlending::ReadRecord(SAnimationRecord& record) const {
    if (m_Slot == nullptr || m_Entity == nullptr || !m_Entity->IsLogicEntityValid()) return false;
    EGL::SSlotArgsAnimation args;
    m_Slot->CopyArgs(args);
    record = ToAnimationRecord(args);
    return true;
}

void CDisplayBehaviorAnimationNoBlending::ReattachDriver() {
    if (m_Entity == nullptr || m_Driver == nullptr || !m_Entity->IsHierarchyChanged()) return;
    SAnimationRecord record;
    ReadRecord(record);
    m_Driver->Reattach(m_Entity->GetHierarchy(), record, 0);
}

void CDisplayBehaviorAnimationNoBlending::PlaySounds() {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    if (m_Driver != nullptr && m_Entity != nullptr && m_Entity->GetClumpPosition(x, y, z)) m_Driver->PlaySounds(x, y, z);
}

void CDisplayBehaviorAnimationNoBlending::UpdateWithinTurn(uint32_t /*turn*/, float time) {
    ReattachDriver();
    if (m_Driver == nullptr) return;
    m_Driver->Advance(time);
    PlaySounds();
}

void CDisplayBehaviorAnimationNoBlending::UpdateNextTurn(uint32_t /*turn*/, float time) {
    ReattachDriver();
    SAnimationRecord record;
    if (m_Driver == nullptr || !ReadRecord(record)) return;
    m_Driver->SetArguments(time, record);
    PlaySounds();
}

void CDisplayBehaviorAnimationNoBlending::UpdateAfterJump(uint32_t /*turn*/, float time) {
    ReattachDriver();
    SAnimationRecord record;
    if (m_Driver == nullptr || !ReadRecord(record)) return;
    m_Driver->SetArgumentsImmediate(time, record);
    PlaySounds();
}

void CDisplayBehaviorAnimationNoBlending::ReleaseModelResources() {
    if (m_Driver != nullptr) m_Driver->ReleaseHierarchy();
}

void CDisplayBehaviorAnimation::CreateDriver(Platform::Kit::HAnimHierarchy* hierarchy) {
    m_Driver = std::make_unique<CBlendedAnimationDriver>(hierarchy);
}

CKnightAnimationBehavior::CKnightAnimationBehavior() = default;
CKnightAnimationBehavior::~CKnightAnimationBehavior() = default;

void CKnightAnimationBehavior::Init(CEntity* entity, const CBehaviorProps* props) {
    CDisplayBehaviorAnimation::Init(entity, props);
    m_Knight = dynamic_cast<CKnight*>(entity);
    if (m_Knight != nullptr) m_Second = std::make_unique<CBlendedAnimationDriver>(m_Knight->GetSecondHierarchy());
}

void CKnightAnimationBehavior::UpdateWithinTurn(uint32_t turn, float time) {
    CDisplayBehaviorAnimation::UpdateWithinTurn(turn, time);
    if (m_Second != nullptr) m_Second->Advance(time);
}

void CKnightAnimationBehavior::UpdateNextTurn(uint32_t turn, float time) {
    CDisplayBehaviorAnimation::UpdateNextTurn(turn, time);
    SAnimationRecord record;
    if (m_Second == nullptr || m_Knight == nullptr || !ReadRecord(record)) return;
    record.Animation += m_Knight->GetSecondAnimationIndex();
    m_Second->SetArguments(time, record);
}

void CKnightAnimationBehavior::UpdateAfterJump(uint32_t turn, float time) {
    CDisplayBehaviorAnimation::UpdateAfterJump(turn, time);
    SAnimationRecord record;
    if (m_Second == nullptr || m_Knight == nullptr || !ReadRecord(record)) return;
    record.Animation += m_Knight->GetSecondAnimationIndex();
    m_Second->SetArgumentsImmediate(time, record);
}

void CKnightAnimationBehavior::ReattachDriver() {
    const bool changed = m_Entity != nullptr && m_Entity->IsHierarchyChanged();
    CDisplayBehaviorAnimation::ReattachDriver();
    if (!changed || m_Second == nullptr || m_Knight == nullptr) return;
    SAnimationRecord record;
    ReadRecord(record);
    m_Second->Reattach(m_Knight->GetSecondHierarchy(), record, 0);
}

void CKnightAnimationBehavior::ReleaseModelResources() {
    if (m_Second != nullptr) m_Second->ReleaseHierarchy();
}

TW_REGISTER_CLASS(ED::CDisplayBehaviorAnimationNoBlending, CDisplayBehaviorAnimationNoBlending::kClassId);
TW_REGISTER_CLASS(ED::CDisplayBehaviorAnimation, CDisplayBehaviorAnimation::kClassId);
TW_REGISTER_CLASS(ED::CKnightAnimationBehavior, CKnightAnimationBehavior::kClassId);

}  // namespace ED
