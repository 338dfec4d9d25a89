/*
 * Start raises the shield, and the first Execute that finds the unit no longer under attack marks
 * the command finished, though it still runs the defend step in that pass.
 */
#include "EGameLogic/Military/Commands/MilCommandStationaryRaiseShield.h"

#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Military/Commands/MilCommandRaiseShieldSupport.h"
#include "TwLib/Core/ClassFactory.h"

TW_REGISTER_CLASS(EGL::CMilCommandStationaryRaiseShield, EGL::CMilCommandStationaryRaiseShield::kClassId);

namespace EGL {

CMilCommandStationaryRaiseShield::~CMilCommandStationaryRaiseShield() {
    // The flag is touched only while the unit is in the world.
    if (IsUnitInWorld()) ClearMovingFlag();
}

void CMilCommandStationaryRaiseShield::Start() { RaiseShieldOnUnit(*this, TaskList); }

int32_t CMilCommandStationaryRaiseShield::Execute(int32_t budget) {
    if (!IsUnitUnderAttack(*this)) State = StateFinished;
    return CMilCommandStationaryDefend::Execute(budget);
}

}  // namespace EGL
