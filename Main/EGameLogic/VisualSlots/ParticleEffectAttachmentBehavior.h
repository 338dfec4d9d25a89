#pragma once
// EGL::CParticleEffectAttachmentBehavior: five places on an entity's model
// where a timed particle effect is shown.  A new effect at a place replaces
// the old one; places are never cleared (the display compares the start
// turn and the duration with the current turn).

#include <cstdint>

#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Entities/DisplaySlots.h"
#include "EGameLogic/VisualSlots/SlotRecords.h"

namespace Tw {
class CEvent;
}

namespace EGL {

class CTaskArgs;

class CParticleEffectAttachmentBehavior : public CBehavior, public CParticleEffectAttachmentSlot {
public:
    static constexpr uint32_t kClassId = 0xAAC20EB7u;
    static constexpr uint32_t kEventAttach = 0x20020;
    static constexpr uint32_t kPlaces = CSlotParticleEffectAttachment::kPlaces;
    // What the attachment slot answers to the display's question for its
    // kind.
    static constexpr uint32_t kSlotKind = 0x74C50BC7u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The behavior and its slot record "Slot".
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void AttachToEntity(uint32_t entityId) override;
    void CopyArgs(SSlotArgsParticleEffectAttachment& args) const override { args = Args; }
    uint32_t GetSlotKind() const { return kSlotKind; }

    // The effect type (resolved for the weather when it is a seasonal proxy)
    // from now on at the place, for the duration in turns, or the type's
    // own duration for 0; places beyond the fifth are ignored.
    void AttachEffect(uint32_t place, uint32_t effectType, int32_t duration);

    CSlotParticleEffectAttachment Args;

private:
    void HandleAttach(Tw::CEvent& event);
    void HandleTaskSpawn(CTaskArgs& task);
};

}  // namespace EGL
