#pragma once
// EGL::IEffectDisplay: the display's view of a logic effect.

#include <cstdint>
#include <utility>
#include <vector>

#include "EGameLogic/Core/Slot.h"

namespace EGL {

// The flight of a flying effect (a projectile): the height t seconds after
// the start is C + B t - A t², the horizontal speed S world units a second.
struct SSlotArgsFlyingEffect {
    int32_t StartTurn = 0;
    float StartX = 0, StartY = 0;
    float TargetX = 0, TargetY = 0;
    float A = 0, B = 0, C = 0;
    float Speed = 0;
    float Orientation = 0;  // radians
};
using CFlyingEffectSlot = TSlot<SSlotArgsFlyingEffect, 1944101197>;

// A swarm's sub-swarms: their positions, which of them are in pursuit (bit
// i for position i) and the speed factor of the pursuing ones.
struct SSlotArgsSwarmEffect {
    std::vector<std::pair<float, float>> SubSwarmPositions;
    uint32_t SubSwarmsInPersuit = 0;
    float PursuitSpeedFactor = 1.0f;
};
using CSwarmEffectDisplaySlot = TSlot<SSlotArgsSwarmEffect, 1944101198>;

class IEffectDisplay {
public:
    virtual ~IEffectDisplay() = default;

    virtual uint32_t GetEffectType() const = 0;
    virtual void GetTypeAndID(uint32_t& effectType, uint32_t& id) const = 0;
    virtual void GetPlacement(int32_t& startTurn, int32_t& duration, float& x, float& y, float& orientation) const = 0;
    virtual uint32_t GetPlayerID() const = 0;
    // The flight slot of a flying effect or the swarm slot of a swarm; null
    // for every other effect.
    virtual const ISlot* GetFlightData() const { return nullptr; }
};

}  // namespace EGL
