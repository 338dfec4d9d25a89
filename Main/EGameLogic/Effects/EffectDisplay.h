#pragma once
// EGL::IEffectDisplay: the display's view of a logic effect.

#include <cstdint>

namespace EGL {

class IEffectDisplay {
public:
    virtual ~IEffectDisplay() = default;

    virtual uint32_t GetEffectType() const = 0;
    virtual void GetTypeAndID(uint32_t& effectType, uint32_t& id) const = 0;
    virtual void GetPlacement(int32_t& startTurn, int32_t& duration, float& x, float& y, float& orientation) const = 0;
    virtual uint32_t GetPlayerID() const = 0;
    // The flight record of flying effects; null for every other effect.
    virtual const void* GetFlightData() const { return nullptr; }
};

}  // namespace EGL
