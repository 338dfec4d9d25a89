#pragma once
// The slot records of the visual-slot behaviors: the member "Slot" (or
// "SlotUVAnims") of each behavior's member table.  A record holds the args
// that its behavior publishes to the display, as its base part, so that the
// behavior reads and writes them as its args; it saves them as one member
// object named after the args.

#include <cstdint>

#include "EGameLogic/Entities/DisplaySlots.h"

namespace Tw {
class ISerializer;
}

namespace EGL {

// "ParticleEffectSwitchArgs": OnOffBits.
struct CSlotParticleEffectSwitch : SSlotArgsParticleEffectSwitch {
    void Serialize(Tw::ISerializer* serializer, uint32_t version);
};

// "ParticleEffectAttachmentArgs": the collection "AttachedEffects" of
// exactly five "AttachedEffect" blocks.  A stored list is read as far as
// it goes (the places it lacks stay as they are) and what lies beyond five
// is read past.
struct CSlotParticleEffectAttachment : SSlotArgsParticleEffectAttachment {
    static constexpr uint32_t kPlaces = 5;
    void Serialize(Tw::ISerializer* serializer, uint32_t version);
};

// "SlotArgsUVAnims": Active0 .. Active3, one per texture animation.
struct CSlotUVAnims : SSlotArgsUVAnims {
    void Serialize(Tw::ISerializer* serializer, uint32_t version);
};

}  // namespace EGL
