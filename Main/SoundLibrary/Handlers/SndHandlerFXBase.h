#pragma once
// The base of the effect handlers: the elements by number (from 1, never
// reused), the handler volume, audibility by distance from the listener and
// starting channels.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "SoundLibrary/Handlers/SndFXElement.h"

class CSndSystem;
class CSndChannelHandler;
class CSndCircle;
class CSndResFxBaseCircle;

class alignas(16) CSndHandlerFXBase {
public:
    // Reads "use_own_3d" of section "audioconfig" of the configuration.
    CSndHandlerFXBase(CSndSystem& system, const std::string& configPath);
    // Stops and removes every element (the atmosphere and speech handlers);
    // nothing in the others.
    virtual void Clear() {}
    virtual void Update() = 0;
    virtual ~CSndHandlerFXBase() = default;
    CSndHandlerFXBase(const CSndHandlerFXBase&) = delete;
    CSndHandlerFXBase& operator=(const CSndHandlerFXBase&) = delete;

    CSndFXElementBase* GetElement(uint32_t number) const;
    uint32_t AddElement(std::unique_ptr<CSndFXElementBase> element);
    bool RemoveElement(uint32_t number);
    bool StopAndRemove(uint32_t number);
    bool StopElement(uint32_t number);
    void StopByOwner(const std::string& owner);
    void SetVolumeByOwner(const std::string& owner, float volume);
    // The numbers of the elements of that owner (compared upper-cased).
    std::vector<uint32_t> FindByOwner(const std::string& owner) const;
    // 0 for an unknown element.
    uint32_t GetElementState(uint32_t number) const;
    // Clamped to 0..1; a value that is not a number is refused.
    void SetVolume(float volume);
    float GetVolume() const { return m_Volume; }

    size_t GetElementCount() const { return m_Elements.size(); }
    uint32_t GetNextNumber() const { return m_NextNumber; }
    bool UsesOwn3D() const { return m_UseOwn3D; }

    // 0 beyond the outer circle's size from the listener, else the handler
    // volume x percent / 100.
    float GetDistanceVolume(const SSndVector& position, float innerSize, float outerSize, float percent) const;

protected:
    // The element numbers, for walks that may remove elements.
    std::vector<uint32_t> Numbers() const;
    // The 3D distances of a channel: the circles' sizes, or 0 and 0 when the
    // sound system keeps its own.
    void Distances(float innerSize, float outerSize, float* a, float* b) const;
    uint32_t Start3D(const std::string& file, uint32_t category, uint32_t type, const SSndVector& position,
                     float distanceA, float distanceB, uint8_t priority, float volume, uint32_t loopMode,
                     uint8_t flags);
    uint32_t Start2D(const std::string& file, uint32_t category, uint32_t type, float pan, uint8_t priority,
                     float volume, uint32_t loopMode, uint8_t flags);
    // The global factor, also while muted (the channels carry the mute).
    float GlobalFactor() const;
    // Releases every element's channel and removes every element.
    void StopAndRemoveAll();

    CSndSystem& m_System;
    CSndChannelHandler& m_Channels;
    std::map<uint32_t, std::unique_ptr<CSndFXElementBase>> m_Elements;
    uint32_t m_NextNumber = 1;
    bool m_UseOwn3D;
    float m_Volume = 0.5f;
};
