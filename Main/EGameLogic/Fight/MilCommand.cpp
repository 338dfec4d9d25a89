#include "EGameLogic/Fight/MilCommand.h"

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Military/BaseFightBehavior.h"
#include "EGameLogic/Movement/MovementBehavior.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {

void CMilCommand::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CMilCommand, State), "State", 0);
    });
    table.Serialize(serializer, this);
}

int32_t CMilCommand::Run(int32_t budget) {
    if (State == StateNew) {
        State = StateRunning;
        Start();
        if (State != StateSuspended && State != StateFinished && m_Owner != nullptr) m_Owner->OnCommandStarted(this);
    } else if (State == StateSuspended) {
        State = StateRunning;
        Resume();
        if (State != StateSuspended && State != StateFinished && m_Owner != nullptr) m_Owner->OnCommandResumed(this);
    }
    if (State == StateSuspended || State == StateFinished) return 0;
    return Execute(budget);
}

CMovingEntity* CMilCommand::GetEntity() const { return m_Owner != nullptr ? m_Owner->GetMovingEntity() : nullptr; }

uint32_t CMilCommand::GetEntityID() const {
    return m_Owner != nullptr ? static_cast<uint32_t>(m_Owner->EntityID) : 0;
}

CMovingEntity* CMilCommand::GetMovingEntity() const {
    CEntity* entity = CBehavior::GetEntityIfValid(GetEntityID());
    return entity != nullptr ? entity->AsMovingEntity() : nullptr;
}

CBehavior* CMilCommand::GetMovementBehavior() const {
    return m_Owner != nullptr ? m_Owner->GetMovementBehavior() : nullptr;
}

void CMilCommand::SetMovingFlag() {
    if (CMovingEntity* entity = GetMovingEntity()) entity->MovingEntityFlags |= kMovingFlag;
}

void CMilCommand::ClearMovingFlag() {
    if (CMovingEntity* entity = GetMovingEntity()) entity->MovingEntityFlags &= ~kMovingFlag;
}

}  // namespace EGL
