#pragma once
// EGL::CParticleEffectSwitchBehavior: switches up to 32 particle effects of
// an entity's model on and off for the display (bit i: effect i).

#include <cstdint>

#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Entities/DisplaySlots.h"
#include "EGameLogic/VisualSlots/SlotRecords.h"

namespace Tw {
class CEvent;
}

namespace EGL {

class CTaskArgs;

class CParticleEffectSwitchBehavior : public CBehavior, public CParticleEffectSwitchSlot {
public:
    static constexpr uint32_t kClassId = 0x3EC808D7u;
    static constexpr uint32_t kEventSwitchOn = 0x2001E;
    static constexpr uint32_t kEventSwitchOff = 0x2001F;
    // What the switch slot answers to the display's question for its kind.
    static constexpr uint32_t kSlotKind = 0x50DC5577u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The behavior and its slot record "Slot".
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void AttachToEntity(uint32_t entityId) override;
    void CopyArgs(SSlotArgsParticleEffectSwitch& args) const override { args = Args; }
    uint32_t GetSlotKind() const { return kSlotKind; }

    CSlotParticleEffectSwitch Args;

private:
    void HandleTaskOn(CTaskArgs& task);
    void HandleTaskOff(CTaskArgs& task);
    void HandleEventOn(Tw::CEvent& event);
    void HandleEventOff(Tw::CEvent& event);
    // Bit (value modulo 32) of the event's value.
    static uint32_t BitOfEvent(const Tw::CEvent& event);
};

}  // namespace EGL
