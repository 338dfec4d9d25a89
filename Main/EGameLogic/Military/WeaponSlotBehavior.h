#pragma once
// EGL::IWeaponSlotBehavior: what others ask of a building's weapon slots --
// how many there are, the entity mounted in each (0 when empty) and the
// weapon types each accepts.  The behavior also answers the slot queries
// 0x2007E (has slots), 0x2007F (a valid slot), 0x20081 (the weapon in a
// slot) and 0x20085 (the slot's weapon is being delivered).

#include <cstdint>
#include <vector>

#include "EGameLogic/Entities/Behavior.h"

namespace EGL {

class IWeaponSlotBehavior : public CBehavior {
public:
    static constexpr uint32_t kClassId = 0x4B8A1F85u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    virtual int32_t GetSlotCount() const = 0;
    // The entity in the slot; 0 for an empty or invalid slot.
    virtual uint32_t GetWeapon(int32_t slot) const = 0;
    // The weapon types the slot accepts, in order (none for an invalid
    // slot).
    virtual void GetWeaponTypes(int32_t slot, std::vector<uint32_t>& types) const = 0;
    // Empties every slot (the building is being knocked down).
    virtual void ResetSlots() = 0;
};

}  // namespace EGL
