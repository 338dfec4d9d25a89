#pragma once
// ECam::ICameraBehaviour: one way of moving the camera (strategy, close-up,
// free view, cutscene, throne room).  The camera manager attaches exactly
// one of them to the camera at a time.

#include <cstdint>

#include "TwLib/Core/Object.h"

namespace Tw {
class CEvent;
}

namespace ECam {

class CCamera;

class ICameraBehaviour : public Tw::IObject {
public:
    // Null detaches.
    virtual void SetCamera(CCamera* camera) = 0;
    // The epoch is passed through from the host; time is seconds on a
    // continuous clock.
    virtual void Update(int32_t epoch, float time, double timeDouble) = 0;
    virtual bool HandleInput(const Tw::CEvent& event) = 0;
    virtual bool IsMoving() const = 0;
    virtual void SetPosition(float x, float y, float z) = 0;
    virtual void SetLookAt(float x, float y, float z) = 0;
    virtual void ResetInputState() = 0;
};

}  // namespace ECam
