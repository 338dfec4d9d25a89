#pragma once
// EGL::CEffectRain: the one map-wide precipitation (rain or snow) that
// scripts start and stop.  The logic keeps it as the current rain: starting
// a precipitation of the current rain's type makes a stopped one endless
// again, one of another type replaces it; stopping gives it the duration it
// has run so far, from which the display lets it end.  A loaded rain effect
// is the current rain again; every new game logic starts without one.

#include <cstdint>

#include "EGameLogic/Core/Slot.h"
#include "EGameLogic/Effects/Effect.h"

namespace EGL {

// The turn an effect object was made in (for a loaded one, the turn of
// loading).
struct SSlotArgsStartTurn {
    int32_t StartTurn = 0;
};

class CEffectRain : public CEffect {
public:
    static constexpr uint32_t kClassId = 0x817186EDu;

    class CSlotStartTurn final : public TSlot<SSlotArgsStartTurn, 0x100254BD> {
    public:
        void CopyArgs(SSlotArgsStartTurn& args) const override { args.StartTurn = Turn; }
        int32_t Turn = 0;
    };

    CEffectRain();
    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The effect's part only.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    // A loaded rain is the current rain.
    void InitAfterLoad() override;
    const CSlotStartTurn& GetStartTurnSlot() const { return m_StartTurnSlot; }

private:
    CSlotStartTurn m_StartTurnSlot;
};

// The current rain's effect ID (0: none).
uint32_t GetCurrentRain();
// Of the type (its number among the effect types; below 1 does nothing):
// without a current rain or with one of another type, the old one is
// deleted and a new endless effect of the type at (0, 0) becomes the
// current rain; a stopped current rain of the type runs endless again from
// the current turn; a running one stays as it is.
void StartPrecipitation(uint32_t effectType);
// A running current rain gets the duration it has run (current turn minus
// its start turn) and stays in the logic; anything else stays as it is.
void StopPrecipitation();
// Deletes the current rain (when there is one); there is none afterwards.
void DeleteCurrentRain();
// Forgets the current rain without touching effects (a new game logic).
void ResetCurrentRain();

}  // namespace EGL
