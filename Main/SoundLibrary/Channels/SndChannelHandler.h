/*
 * Keeps a map from handle to channel pointer, kind and pause mark, so that callers can refer to a
 * sound without holding a pointer that may die. The two RequestChannel overloads fill the map, and
 * the other calls look the handle up again each time.
 */
#pragma once
// Channels by handle.  Handles start at 1 and are never reused; 0 is none.
// A handle outlives its channel (the sound manager deletes finished ones) and
// then answers as unknown.

#include <cstdint>
#include <map>
#include <string>

#include "SoundLibrary/Channels/SndChannel.h"

// Channel kinds.
enum ESndChannelType : uint32_t { SND_TYPE_2D_SAMPLE = 0, SND_TYPE_2D_STREAM = 1, SND_TYPE_3D_SAMPLE = 2, SND_TYPE_3D_STREAM = 3 };

class alignas(16) CSndChannelHandler {
public:
    uint32_t RequestChannel(uint32_t category, uint32_t type, uint32_t userValue, const std::string& fileName, float pan,
                            uint8_t priority, float volume, uint32_t loopMode, uint8_t flags);
    uint32_t RequestChannel(uint32_t category, uint32_t type, uint32_t userValue, const std::string& fileName,
                            const SSndVector& position, float distanceA, float distanceB, uint8_t priority,
                            float volume, uint32_t loopMode, uint8_t flags);

    // The pointer is good only until the manager deletes the channel, so fetch it anew for each
    // use.
    CSndChannelBase* GetChannel(uint32_t handle);
    bool ReleaseChannel(uint32_t handle);
    bool SetChannelPriority(uint32_t handle, uint8_t priority);
    uint8_t GetChannelPriority(uint32_t handle);
    bool SetChannelVolume(uint32_t handle, float volume);
    // The volume is read only when keepVolume is false; leaving it out then plays at 0.
    bool PlayChannel(uint32_t handle, bool keepVolume, float volume = 0.0f);
    bool PauseChannel(uint32_t handle);
    bool ResumeChannel(uint32_t handle);
    bool StopChannel(uint32_t handle);
    bool FadeIn(uint32_t handle, uint32_t ms, float target);
    bool FadeOut(uint32_t handle, uint32_t ms, float target);
    bool IsChannelFinished(uint32_t handle);
    bool IsChannelFading(uint32_t handle);
    bool IsChannelPlaying(uint32_t handle);
    SSndVector GetChannelPosition(uint32_t handle);
    void PauseAll(bool pause);
    // Forgets every entry; the channels stay with the sound manager.
    void Clear() { m_Entries.clear(); }

    uint32_t GetNextHandle() const { return m_NextHandle; }
    // May include entries of deleted channels that no lookup has dropped yet.
    size_t GetEntryCount() const { return m_Entries.size(); }

private:
    struct SEntry {
        // Not owned, and may dangle until GetChannel has checked it.
        CSndChannelBase* channel;
        uint32_t type;
        // 1 once PauseAll(true) has found the channel playing; PauseAll(false) resumes only such
        // entries.
        uint8_t paused;
    };
    uint32_t Enter(CSndChannelBase* channel, uint32_t type);

    uint32_t m_NextHandle = 1;
    std::map<uint32_t, SEntry> m_Entries;
};
