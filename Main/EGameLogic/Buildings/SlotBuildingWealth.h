#pragma once
// EGL::CSlotBuildingWealth: a house's behaviour that tells the display
// which of its four wealth slots hold a wealth good.  Every second it reads
// the wealth goods present in the building's inhabitant data: each wealth
// good of the logic properties with an amount above 0 sets the flag of its
// good's "WealthSlot" (1 to 4; other values set nothing).

#include <cstdint>

#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Entities/DisplaySlots.h"

namespace Tw {
class CEvent;
}

namespace EGL {

class CSlotBuildingWealth : public CBehavior, public CBuildingWealthSlot {
public:
    static constexpr uint32_t kClassId = 0x69D597EDu;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The behaviour's members, then Slot1 .. Slot4, each optional.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    // Updates every second and offers the flags as the entity's slot.
    void AttachToEntity(uint32_t entityId) override;
    void CopyArgs(SSlotArgsBuildingWealth& args) const override;

    // Reads the flags anew from the building's wealth goods.
    void UpdateSlots();

    bool Slot1 = false, Slot2 = false, Slot3 = false, Slot4 = false;

private:
    void HandleEventSecond(Tw::CEvent& event);
};

}  // namespace EGL
