#pragma once
// The logic slot a display behaviour reads: the slot the logic entity
// offers at the behaviour's entry, when it is of the expected class.

#include <cstdint>

#include "EDisplay/Props/BehaviorProps.h"
#include "EDisplay/Services/DisplayEntities/Entity.h"
#include "EGameLogic/Entities/EntityDisplay.h"

namespace ED {

// Null without an entity, logic entity, props or entry, or for a slot of
// another class.
template <class Slot>
const Slot* FindLogicSlot(const CEntity* entity, const CBehaviorProps* props) {
    if (entity == nullptr || entity->GetLogic() == nullptr || props == nullptr || props->BehaviorIndex < 0) {
        return nullptr;
    }
    return dynamic_cast<const Slot*>(entity->GetLogic()->GetTypeSlotValue(static_cast<uint32_t>(props->BehaviorIndex)));
}

}  // namespace ED
