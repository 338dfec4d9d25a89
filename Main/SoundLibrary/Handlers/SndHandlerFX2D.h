#pragma once
// 2D effects with a pan.  An .mp3 effect is streamed and follows the speech
// handler's volume (spoken feedback); the rest follow this handler's.

#include "SoundLibrary/Handlers/SndHandlerFXBase.h"

class CSndHandlerFX2D : public CSndHandlerFXBase {
public:
    using CSndHandlerFXBase::CSndHandlerFXBase;

    // The element's number, or 0 when the effect is unknown or silent.
    uint32_t Add(const std::string& name, float pan, uint32_t loopMode, uint8_t flags, const std::string& owner);
    void Update() override;
    bool SetPriority(uint32_t number, uint8_t priority);

private:
    float PlayedVolume(const CSndFXElementBase& element, bool stream) const;
};
