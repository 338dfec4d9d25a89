#pragma once
// What the raise-shield commands share: raising the shield on the unit and
// asking whether anyone still attacks it.

#include <cstdint>

namespace EGL {

class CMilCommand;

// Plays the task list, marks the unit as held by the command and lowers
// the damage it takes to the props' RaiseShieldFactor.
void RaiseShieldOnUnit(CMilCommand& command, uint32_t taskList);
// Someone is attached to the unit as its attacker.
bool IsUnitUnderAttack(const CMilCommand& command);

}  // namespace EGL
