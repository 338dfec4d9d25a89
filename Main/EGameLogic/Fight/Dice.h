#pragma once
// EGL::CDice: the damage throw of an attack mode -- some dice of some faces
// on top of a base value, and a chance of a critical hit adding points.
// Every draw comes from the game logic's random source.

#include <cstdint>

namespace Tw {
class ISerializer;
}

namespace EGL {

class CDice {
public:
    // Throws on top of start: each die adds 1..FaceCount, then a critical
    // hit (drawn only when both its chance and its damage are set) adds
    // CriticalHitDamage.
    int32_t Throw(int32_t start) const;
    void Serialize(Tw::ISerializer* serializer);
    // As a member object of a member table.
    void Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) { Serialize(serializer); }

    int32_t FaceCount = 6;
    int32_t DiceCount = 1;
    int32_t BaseValue = 0;
    int32_t CriticalHitChance = 0;  // percent
    int32_t CriticalHitDamage = 0;
};

}  // namespace EGL
