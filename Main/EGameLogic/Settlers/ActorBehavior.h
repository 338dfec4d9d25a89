#pragma once
// EGL::CActorBehavior: the civil-unit behavior of the actors a theatre
// spawns for a play.  An actor is linked to its theatre under the actor
// workplace link and runs the task lists the play gives it; it has nothing
// of its own to store.

#include <cstdint>

#include "EGameLogic/Settlers/CivilUnitBehavior.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"

namespace EGL {

class CActorBehavior : public CCivilUnitBehavior {
public:
    static constexpr uint32_t kClassId = 0x1A7D55F5u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The civil-unit part; nothing of its own.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    int32_t GetWorkplaceAttachmentType() const override { return ATTACHMENT_ACTOR_WORKPLACE; }
};

}  // namespace EGL
