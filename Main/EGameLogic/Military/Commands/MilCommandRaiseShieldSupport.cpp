/*
 * Both functions find the command's owner by a run-time cast to the stationary fight behavior.
 */
#include "EGameLogic/Military/Commands/MilCommandRaiseShieldSupport.h"

#include "EGameLogic/Fight/MilCommand.h"
#include "EGameLogic/Military/StationaryFightBehavior.h"
#include "EGameLogic/Military/StationaryFightBehaviorProps.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"

namespace EGL {

// A unit whose owner is of another kind, or has no props, still plays the task list, but its
// shield factor stays unchanged.
void RaiseShieldOnUnit(CMilCommand& command, uint32_t taskList) {
    CMovingEntity* entity = command.GetEntity();
    if (entity == nullptr) return;
    command.StartTaskListOnUnit(taskList);
    command.SetMovingFlag();
    const auto* fight = dynamic_cast<const CStationaryFightBehavior*>(command.GetOwner());
    const CStationaryFightBehaviorProps* props = fight != nullptr ? fight->GetStationaryProps() : nullptr;
    if (props != nullptr) entity->SetShieldFactor(props->RaiseShieldFactor);
}

// An owner of another kind counts as not attacked.
bool IsUnitUnderAttack(const CMilCommand& command) {
    const auto* fight = dynamic_cast<const CStationaryFightBehavior*>(command.GetOwner());
    return fight != nullptr && fight->IsUnderAttack();
}

}  // namespace EGL
