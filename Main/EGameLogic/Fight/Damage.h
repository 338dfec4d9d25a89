#pragma once
// The damage arithmetic shared by every fight behavior: a throw of the
// attack mode's dice scaled by the player's damage factor, the territory
// bonus and, for projectiles, a factor of the height difference between
// shooter and target.

#include <cstdint>

namespace EGL {

class CAttackMode;

// dh: shooter height minus target height.  1 + slope x dh / 100, clamped to
// the mode's minimum and maximum.
float ComputeHeightDamageFactor(float dh, const CAttackMode& mode);

// One throw of the mode's dice.  playerFactor and heightFactor count only
// when the mode applies damage modifiers; territoryBonus always adds to the
// player factor.  Truncated toward zero.
int32_t ComputeDamagePoints(const CAttackMode& mode, float playerFactor, float territoryBonus, float heightFactor);

}  // namespace EGL
