#pragma once
// 3D effects at map positions: audible within their outer circle, their
// volume following the listener's distance, stopped once out of range.

#include "SoundLibrary/Handlers/SndHandlerFXBase.h"

class CSndResFx;

class CSndHandlerFX : public CSndHandlerFXBase {
public:
    using CSndHandlerFXBase::CSndHandlerFXBase;

    // The element's number, or 0 when the effect is unknown, has no file or
    // is not audible from the listener.
    uint32_t Add(const std::string& name, const SSndVector& position, uint32_t loopMode, uint8_t flags,
                 const std::string& owner);
    void Update() override;
    virtual uint32_t GetFileCount(uint32_t number) const;
    // One of the effect's files at random; false when it has none.
    virtual bool PickFile(uint32_t number, std::string* file) const;
};
