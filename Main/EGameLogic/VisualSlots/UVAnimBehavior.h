#pragma once
// EGL::CUVAnimBehavior: switches the four texture animations of an
// entity's model on and off for the display.

#include <cstdint>

#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Entities/DisplaySlots.h"
#include "EGameLogic/VisualSlots/SlotRecords.h"

namespace Tw {
class CEvent;
}

namespace EGL {

class CUVAnimBehavior : public CBehavior, public CUVAnimsSlot {
public:
    static constexpr uint32_t kClassId = 0x2503860Du;
    static constexpr uint32_t kEventSetUVAnim = 0x20025;
    static constexpr uint32_t kEventAllUVAnimsOff = 0x20026;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The behavior and its slot record "SlotUVAnims".
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void AttachToEntity(uint32_t entityId) override;
    void CopyArgs(SSlotArgsUVAnims& args) const override { args = Args; }

    CSlotUVAnims Args;

private:
    void HandleSetUVAnim(Tw::CEvent& event);
    void HandleAllOff(Tw::CEvent& event);
};

}  // namespace EGL
