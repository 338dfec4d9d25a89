#pragma once
// EGL::CWorkerVariableCartBehavior: switches a worker between carrying on
// its back and one of the carts of its props.  The worker asks it whether a
// cart is in use; the behavior that switches the carts fills this in.

#include <cstdint>

#include "EGameLogic/Entities/Behavior.h"

namespace EGL {

class CWorkerVariableCartBehavior : public CBehavior {
public:
    static constexpr uint32_t kClassId = 0x9C9EBCA5u;

    uint32_t GetClassIdentifier() const override { return kClassId; }

    virtual bool IsCartInUse() const = 0;
};

}  // namespace EGL
