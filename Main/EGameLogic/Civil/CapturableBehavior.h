#pragma once
// EGL::CCapturableBehavior: marks an entity that the soldiers of a hostile
// player may capture (asked by 0x200C9 before a capture).
// EGL::CCapturableBehaviorProps: its props, without members.

#include <cstdint>

#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Props/BehaviorProps.h"

namespace Tw {
class CEvent;
}

namespace EGL {

class CCapturableBehaviorProps : public CBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0x75B1DC85u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
};

class CCapturableBehavior : public CBehavior {
public:
    static constexpr uint32_t kClassId = 0x48B8E885u;
    // May the entity be captured (CEventGetValueBool).
    static constexpr uint32_t kEventIsCapturable = 0x200C9;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void AttachToEntity(uint32_t entityId) override;

private:
    void HandleIsCapturable(Tw::CEvent& event);
};

}  // namespace EGL
