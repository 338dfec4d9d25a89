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

    int32_t Duration = 0;
    int32_t Direction = 1;   // above 0: counts up
    int32_t StartTurn = 0;   // 0 or less: stopped
};

}  // namespace EGL
