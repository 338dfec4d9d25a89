#pragma once
// EGL::CTimer: a timer counted in logic turns, up from 0 to its duration or
// down from its duration to 0.  The fight behaviors use one as their
// construction delay.

#include <cstdint>

namespace Tw {
class ISerializer;
}

namespace EGL {

class ITurnSource;

class CTimer {
public:
    // Stops the timer.
    void Set(int32_t duration, int32_t direction);
    // Starts it in the current turn; answers that turn.
    int32_t Start(const ITurnSource& turns);
    // 0 while stopped; else the turns since the start, clamped to
    // 0..Duration, counted up or down.
    int32_t GetValue(const ITurnSource& turns) const;
    // Meaningful only while Duration is above 0.
    float GetFraction(const ITurnSource& turns) const;
    bool IsRunning(const ITurnSource& turns) const;
    void Serialize(Tw::ISerializer* serializer);
    // As a member object of a member table.
    void Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) { Serialize(serializer); }

    int32_t Duration = 0;
    int32_t Direction = 1;   // above 0: counts up
    int32_t StartTurn = 0;   // 0 or less: stopped
};

// The construction delay of a fight behavior runs only when its props give
// a delay above 0: then the timer is set (delay, direction) and started.
// Answers whether it was started.
bool StartConstructionDelay(CTimer& timer, int32_t delay, int32_t direction, const ITurnSource& turns);
bool IsConstructionDelayRunning(int32_t delay, const CTimer& timer, const ITurnSource& turns);

}  // namespace EGL
