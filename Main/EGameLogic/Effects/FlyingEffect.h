#pragma once
// EGL::CFlyingEffect: a logic effect that flies in a straight line on the
// ground plane from a start to a target position, Speed world units a
// second, and acts on arrival (OnImpact).  Its flight record carries the
// height curve h0 + B s - A s² (s seconds since the start) that the display
// draws.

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
// Active3 = h0), where the flight starts and ends, its direction and speed.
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
    C2DVector Position;  // where the flight ends
    float Orientation = 0.0f;
    float Speed = 0.0f;
};

class CFlyingEffect : public CEffect {
public:
    static constexpr uint32_t kClassId = 0x8B5120CDu;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The effect, then "FlyingEffectSlot" and "TargetPosition".
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    // The effect's part; for a flying creator the start, the target, the
    // direction between them and the flight's curve; for any other a flight
    // of no length at the creator's position.
    void InitFromCreator(const CEffectCreator& creator) override;
    // One step towards the target; in the turn the step reaches it, the
    // effect stands on it and OnImpact runs.
    void ExecuteTurn() override;
    const ISlot* GetFlightData() const override { return &FlyingEffectSlot; }

    // The arrival: the base leaves the logic (the effect manager deletes
    // the effect in its next tick).
    virtual void OnImpact();

    float GetSpeed() const { return FlyingEffectSlot.Speed; }
    CFlyingEffectFlight FlyingEffectSlot;
    C2DVector TargetPosition;

protected:
    const CFlyingEffectProps* GetFlyingProps() const;

private:
    void ComputeFlight(const CFlyingEffectCreator& creator);
};

}  // namespace EGL
