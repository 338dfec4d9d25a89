// The leader's operations that set its battalion to guard an entity, crew a
// war machine or hold a gate it opened.

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Military/Commands/GuardCommandSupport.h"
#include "EGameLogic/Military/Commands/MilCommandGuard.h"
#include "EGameLogic/Military/Commands/MilCommandWarMachine.h"
#include "EGameLogic/Military/LeaderFightBehavior.h"
#include "EGameLogic/Military/StationaryFightBehaviorProps.h"

namespace EGL {

void CLeaderFightBehavior::PushGuardCommand(uint32_t guardedId) {
    CEntity* leader = GetEntity();
    CEntity* guarded = GetEntityIfValid(guardedId);
    if (leader == nullptr) return;
    if (IsStandToArms() && guarded != nullptr && guarded->PlayerID == leader->PlayerID) {
        GuardSupport::PostFeedback(kFeedbackLeaderPlaced, leader->PlayerID, guardedId);
    }
    PushCommand(new CMilCommandGuard(this, GetMoveTaskList(), guardedId, false));
}

void CLeaderFightBehavior::TakeWarMachine(uint32_t machineId) {
    CEntity* leader = GetEntity();
    if (leader == nullptr) return;
    GuardSupport::PostFeedback(kFeedbackSoldierLeft, leader->PlayerID, leader->GetID());
    PushCommand(new CMilCommandAttachedToWarMachine(this, GetMoveTaskList(), machineId));
}

void CLeaderFightBehavior::PushGuardGateCommand(uint32_t gateId) {
    const CStationaryFightBehaviorProps* props = GetStationaryProps();
    PushCommand(new CMilCommandGuardGate(this, props != nullptr ? props->DefendTL : 0, gateId));
}

}  // namespace EGL
