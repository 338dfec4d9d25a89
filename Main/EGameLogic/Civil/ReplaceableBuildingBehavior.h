#pragma once
// EGL::CReplaceableBuildingBehavior: lets a building be replaced by another
// building type: the new type's construction site is placed where the
// building stands, linked to it, and paid for by the owner.
// EGL::CReplaceableBuildingBehaviorProps: the type that replaces it.

#include <cstdint>

#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Props/BehaviorProps.h"

namespace Tw {
class CEvent;
}

namespace EGL {

class CReplaceableBuildingBehaviorProps : public CBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0x76E7F1A5u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    uint32_t ReplacementType = 0;
};

class CReplaceableBuildingBehavior : public CBehavior {
public:
    static constexpr uint32_t kClassId = 0x0FCF35B5u;
    // Can the building be replaced (CEventGetValueBool): yes.
    static constexpr uint32_t kEventIsReplaceable = 0x2007B;
    // Replace it (CEventGetValueInt): the new entity's ID, 0 when nothing
    // was placed.
    static constexpr uint32_t kEventReplace = 0x2007C;
    // What the replacement hears when the link to the building goes.
    static constexpr uint32_t kEventReplacementDetached = 0x20010;
    // The placement flags of a replacement.
    static constexpr uint32_t kPlacementFlags = static_cast<uint32_t>(-33);

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void AttachToEntity(uint32_t entityId) override;

    // The new entity's ID; 0 when the owner cannot afford the replacement
    // type or it could not be placed (nothing is paid then).
    uint32_t Replace();

private:
    void HandleIsReplaceable(Tw::CEvent& event);
    void HandleReplace(Tw::CEvent& event);
};

}  // namespace EGL
