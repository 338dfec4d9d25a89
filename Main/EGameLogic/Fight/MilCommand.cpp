/*
 * Drives a military command through its states and gives it guarded access to the fight behavior
 * that owns it. Run moves a new or suspended command to running, calls its Start or Resume hook,
 * tells the owner, and then executes it within the budget. The helpers reach the unit through the
 * owner and do nothing or answer 0, null or false when there is no owner.
 */
#include "EGameLogic/Fight/MilCommand.h"

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Core/TurnSource.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LogicForEntities.h"
#include "EGameLogic/Military/BaseFightBehavior.h"
#include "EGameLogic/Military/StationaryFightBehavior.h"
#include "EGameLogic/Movement/MovementBehavior.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {

void CMilCommand::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        // Only the state is in the table; the owner is not stored and has to be set again through
        // SetOwner.
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CMilCommand, State), "State", 0);
    });
    table.Serialize(serializer, this);
}

int32_t CMilCommand::Run(int32_t budget) {
    if (State == StateNew) {
        // Set before Start, which may itself suspend or finish the command; setting it afterwards
        // would overwrite that.
        State = StateRunning;
        Start();
        if (State != StateSuspended && State != StateFinished && m_Owner != nullptr) m_Owner->OnCommandStarted(this);
    } else if (State == StateSuspended) {
        State = StateRunning;
        Resume();
        if (State != StateSuspended && State != StateFinished && m_Owner != nullptr) m_Owner->OnCommandResumed(this);
    }
    // Tested again because the owner's callback may also have changed the state, and a command
    // that was already finished comes straight here.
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

bool CMilCommand::IsUnitInWorld() const {
    const CEntity* entity = m_Owner != nullptr ? CBehavior::GetEntityIfValid(GetEntityID()) : nullptr;
    return entity != nullptr && !entity->IsRemoved();
}

void CMilCommand::SetMovingFlag() {
    if (CMovingEntity* entity = GetMovingEntity()) entity->MovingEntityFlags |= kMovingFlag;
}

void CMilCommand::ClearMovingFlag() {
    if (CMovingEntity* entity = GetMovingEntity()) entity->MovingEntityFlags &= ~kMovingFlag;
}

void CMilCommand::StartTaskListOnUnit(uint32_t taskList) {
    // An entity from GetEntity also proves that m_Owner is set.
    if (GetEntity() != nullptr) m_Owner->StartTaskListOnUnit(taskList);
}

uint32_t CMilCommand::FindTargetInRange(SAttackChoice& choice, const C2DVector& position, float range) {
    // Reset first, so that each early return leaves an empty choice.
    choice.Reset();
    if (range <= 0.0f || m_Owner == nullptr) return 0;
    CStationaryFightBehavior* fight = m_Owner->AsStationaryFight();
    if (fight == nullptr) return 0;
    fight->SetSearchRadius(range);
    const int32_t turn = GetLogicTurn();
    if (!fight->SearchRange.BeginSearch(turn)) return 0;
    uint32_t target = fight->FindBestTarget(position, fight->SearchRange.GetRange(), choice);
    CEntity* entity = CBehavior::GetEntityIfValid(target);
    // The search used the adaptive range, which may differ from the one asked for, so the find is
    // measured again against range itself.
    if (entity == nullptr || fight->TestRange(position, *entity, 0.0f, range) != CBaseFightBehavior::kRangeInRange) {
        choice.Reset();
        target = 0;
    }
    // Runs whether or not the target was kept, but not when BeginSearch turned the search down.
    fight->SearchRange.Adapt();
    return target;
}

}  // namespace EGL
