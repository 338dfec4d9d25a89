/*
 * Works out damage from an attack mode. A caller can take the height factor from the first
 * function and pass it to the second, which throws the dice and multiplies; neither changes the
 * mode.
 */
#include "EGameLogic/Fight/Damage.h"

#include <cmath>

#include "EGameLogic/Fight/AttackMode.h"

namespace EGL {

float ComputeHeightDamageFactor(float dh, const CAttackMode& mode) {
    const float sign = dh >= 0.0f ? 1.0f : -1.0f;
    const float scaled = mode.HeightDamageModifierSlope * (std::fabs(dh) / 100.0f);
    const float factor = 1.0f + sign * scaled;
    if (mode.HeightDamageModifierMin > factor) return mode.HeightDamageModifierMin;
    // With the default slope of 1/12, a shooter 600 higher gets 1 + 6/12 = 1.5, which the default
    // maximum of 1 cuts back to 1.
    if (mode.HeightDamageModifierMax < factor) return mode.HeightDamageModifierMax;
    return factor;
}

int32_t ComputeDamagePoints(const CAttackMode& mode, float playerFactor, float territoryBonus, float heightFactor) {
    const float roll = static_cast<float>(mode.Damage.Throw(mode.Damage.BaseValue));
    float p = 1.0f;
    float h = 1.0f;
    if (mode.ApplyDamageModifiers) {
        p = playerFactor;
        h = heightFactor;
    }
    const float d = (territoryBonus + p) * roll;
    const float damage = d * h;
    // Broken props can give a value no int32 holds: clamp it (and give 0
    // for not-a-number) rather than convert it undefined.
    if (!(std::fabs(damage) < 2147483520.0f)) return damage > 0.0f ? 2147483520 : (damage < 0.0f ? -2147483520 : 0);
    return static_cast<int32_t>(damage);
}

}  // namespace EGL
