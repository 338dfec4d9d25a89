#pragma once
// EGL::CFlyingEffect: a logic effect that flies in a straight line on the
// ground plane from a start to a target position, Speed world units a
// second, and acts on arrival (OnTargetReached).  Its flight record carries
// the height curve h0 + B s - A s² (s seconds since the start) that the
// display draws.

#include <cstdint>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Effects/Effect.h"
#include "EGameLogic/Effects/EffectDisplay.h"
#include "EGameLogic/Props/EffectProps.h"

namespace EGL {

class CFlyingEffectCreator;

class CFlyingEffectProps : public CEffectProps {
public:
    static constexpr uint32_t kClassId = 0x9D656D6Du;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The effect props, then Speed, GravityFactor, HeightOffsetStart and
    // HeightOffsetTarget.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    float Speed = 1.0f;  // world units a second
    float GravityFactor = 0.0f;
    float HeightOffsetStart = 0.0f;
    float HeightOffsetTarget = 0.0f;
};

// The flight record: its start turn, the curve (Active1 = A, Active2 = B,
// Active3 = h0), where the flight started, where it is and where it ends,
// its direction and speed.  The target and the previous position are not
// saved: a loaded effect takes the target from its own.
class CFlyingEffectFlight : public CFlyingEffectSlot {
public:
    static constexpr uint32_t kClassId = 0xD1E5044Du;

    void CopyArgs(SSlotArgsFlyingEffect& args) const override;
    void Serialize(Tw::ISerializer* serializer, uint32_t version);

    int32_t StartTurn = 0;
    float Active1 = 0.0f;
    float Active2 = 0.0f;
    float Active3 = 0.0f;
    C2DVector StartPosition;
    C2DVector Target;
    C2DVector Position;          // where the flight is now
    C2DVector PreviousPosition;  // where it was at the start of the last turn
    float Orientation = 0.0f;
    float Speed = 0.0f;
};

class CFlyingEffect : public CEffect {
public:
    static constexpr uint32_t kClassId = 0x8B5120CDu;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The effect, then "FlyingEffectSlot" and "TargetPosition".
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    // Only from a flying creator (any other does nothing): the effect's
    // part, the start, the target, the direction between them, then
    // InitFlight.
    void InitFromCreator(const CEffectCreator& creator) override;
    // The type's speed again, and the record's target from TargetPosition.
    void InitAfterLoad() override;
    // One step towards the target; in the turn the step reaches it, the
    // effect stands on it and OnTargetReached runs.
    void ExecuteTurn() override;
    const ISlot* GetFlightData() const override { return &FlyingEffectSlot; }

    // The arrival: the base leaves the logic (the effect manager deletes
    // the effect in its next tick).
    virtual void OnTargetReached();
    // The curve from the heights at the start and the target: h0 and h1
    // above the ground there, T = distance / speed seconds; A = the type's
    // gravity, B = (h1 - h0) / T + T A (0 for a flight that takes no time).
    virtual void InitFlight(const CFlyingEffectCreator& creator);

    float GetSpeed() const { return FlyingEffectSlot.Speed; }
    CFlyingEffectFlight FlyingEffectSlot;
    C2DVector TargetPosition;

protected:
    const CFlyingEffectProps* GetFlyingProps() const;
};

}  // namespace EGL
