#pragma once
// Sound points: fixed places that play their sound again and again while
// they are switched on and the listener is within their outer circle, with
// a random pause of RepeatMin..RepeatMax (times the time scale) updates
// between plays.  A resistant point plays on out of range.

#include "SoundLibrary/Handlers/SndHandlerFXBase.h"

class CSndHandlerFXSoundPoint : public CSndHandlerFXBase {
public:
    using CSndHandlerFXBase::CSndHandlerFXBase;

    // The element's number (no channel yet), or 0 for an unknown point.
    uint32_t Add(const std::string& owner, const std::string& name, const SSndVector& position, bool switchedOn);
    void Update() override;
    bool SwitchOn(uint32_t number);
    // True when a channel was released.
    bool SwitchOff(uint32_t number);
    bool GetPositionAndSize(uint32_t number, SSndVector* position, float* innerSize) const;

private:
    void UpdateElement(CSndFXElementFXSoundPoint& element);
};
