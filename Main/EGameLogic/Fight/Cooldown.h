#pragma once
// EGL::CCooldown: a point in logic time, a turn and the thousandths inside
// it, at which a wait ends.  Inside a turn every unit has a budget of 1000;
// callers pass the budget they have not used yet (above 1000 counts as 0).

#include <cstdint>

namespace Tw {
class ISerializer;
}

namespace EGL {

class ITurnSource;

class CCooldown {
public:
    static constexpr uint32_t kTurnBudget = 1000;

    // Ends the cooldown that many thousandths after the present point of the
    // current turn.
    void Start(const ITurnSource& turns, uint32_t remainingBudget, uint32_t thousandths);
    // -1 while the end lies in a later turn, 0 once it has passed, else the
    // thousandths of the current turn still to wait.
    int32_t GetRemaining(const ITurnSource& turns, uint32_t remainingBudget) const;
    void Serialize(Tw::ISerializer* serializer);
    // As a member object of a member table.
    void Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) { Serialize(serializer); }

    int32_t EndTurn = 0;
    uint32_t AdditionalThousandths = 0;  // 0..999
};

}  // namespace EGL
