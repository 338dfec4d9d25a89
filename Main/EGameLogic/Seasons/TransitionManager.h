#pragma once
// EGL::CTransitionManager: the visual transition between two weather looks.
// It holds the look in force and at most one transition under way: the look
// before it, the turn it began in and the look it leads to with its length
// in turns.  A transition whose target state is 0 is none.

#include <cstdint>

namespace Tw {
class ISerializer;
}

namespace EGL {

// The look a transition leads to and its length in turns.
struct CTransitionData {
    int32_t State = 0;
    uint32_t Duration = 0;

    // "State", "Duration".
    void Serialize(Tw::ISerializer* serializer, uint32_t version);
};

struct CTransition {
    int32_t PrevState = 0;
    int32_t StartTurn = 0;
    CTransitionData TargetTransition;

    // "PrevState", "StartTurn", then the block "TargetTransition".
    void Serialize(Tw::ISerializer* serializer, uint32_t version);
};

class CTransitionManager {
public:
    int32_t CurrentState = 0;
    CTransition Transition;

    // With a duration of 0 the target's state holds at once (a transition
    // under way stays); otherwise a transition from the current state starts
    // at the turn and the current state holds until it is done.
    void Start(int32_t turn, const CTransitionData& target);
    // Completes the transition under way once more than its duration has
    // passed since its start (the difference taken unsigned).
    void Update(int32_t turn);
    bool IsPending() const { return Transition.TargetTransition.State != 0; }

    // "CurrentState", then the block "Transition".
    void Serialize(Tw::ISerializer* serializer, uint32_t version);
};

}  // namespace EGL
