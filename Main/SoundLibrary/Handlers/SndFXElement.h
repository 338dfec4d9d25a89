#pragma once
// Elements: one active sound of a handler each, numbered within it.  An
// element points at its resource (not owned) and holds its channel's handle.

#include <cstdint>
#include <string>

#include "SoundLibrary/Channels/SndChannel.h"

class CSndResFxBase;
class CSndChannelHandler;

// Element states.
enum ESndElementState : uint32_t { SND_ELEMENT_CREATED = 1, SND_ELEMENT_PLAYING = 2, SND_ELEMENT_REMOVE = 3 };

class alignas(16) CSndFXElementBase {
public:
    CSndFXElementBase(const CSndResFxBase* resource, uint32_t loopMode, const SSndVector& position, uint8_t flags,
                      const std::string& owner);
    virtual ~CSndFXElementBase() = default;
    CSndFXElementBase(const CSndFXElementBase&) = delete;
    // Elements are not assigned: throws std::runtime_error.
    virtual CSndFXElementBase& operator=(const CSndFXElementBase& other);

    // Stops a channel that has not finished, then releases it.
    virtual void ReleaseChannel(CSndChannelHandler& channels);

    const CSndResFxBase* resource;
    uint32_t loopMode;
    uint32_t channel = 0;
    uint32_t state = SND_ELEMENT_CREATED;
    SSndVector position;
    uint8_t flags;
    float volume = 0.0f;
    std::string owner;
};

class CSndFXElementFX : public CSndFXElementBase {
public:
    using CSndFXElementBase::CSndFXElementBase;
};

class CSndFXElementSpeech : public CSndFXElementBase {
public:
    using CSndFXElementBase::CSndFXElementBase;
};

class CSndFXElementFX2D : public CSndFXElementBase {
public:
    CSndFXElementFX2D(const CSndResFxBase* resource, uint32_t loopMode, float panValue, uint8_t flags,
                      const std::string& owner)
        : CSndFXElementBase(resource, loopMode, SSndVector{}, flags, owner), pan(panValue) {}

    float pan;
};

class CSndFXElementFXSoundPoint : public CSndFXElementBase {
public:
    using CSndFXElementBase::CSndFXElementBase;

    uint32_t switchedOn = 0;
    // Updates left before the point may start again.
    int32_t countdown = 0;
};

class CSndFXElementFXAtmo : public CSndFXElementBase {
public:
    using CSndFXElementBase::CSndFXElementBase;
    // Releases the random sound's channel too.
    void ReleaseChannel(CSndChannelHandler& channels) override;

    uint32_t randomChannel = 0;
    uint8_t randomVolume = 0;
    // In the atmosphere clock's units.
    uint32_t nextRandomTime = 0;
};
