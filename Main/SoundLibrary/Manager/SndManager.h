#pragma once
// The sound manager (one instance): owns the sound system's driver, every
// channel, the cache of audio data, the channel pools by performance level,
// channel fades and the speaker layout.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Audio/Audio.h"
#include "SoundLibrary/Channels/SndChannel.h"
#include "SoundLibrary/Manager/SndSpeakerConfig.h"

class CSndResBase;
class CSndChannel2D;
class CSndChannel3D;

class alignas(16) CSndManager {
public:
    // Reads the fade-out time, starts the sound system and opens the driver.
    CSndManager(const std::string& configPath, const std::string& redistDirectory);
    virtual ~CSndManager();
    CSndManager(const CSndManager&) = delete;
    CSndManager& operator=(const CSndManager&) = delete;

    virtual void OnFadeFinished(CSndChannelBase* channel);
    // Plays the channel again without changing its volume.
    virtual void RestartChannel(CSndChannelBase* channel);

    // The instance, or null.
    static CSndManager* Get();

    // Sizes the pools from section "HWSpecs" for level 0, 1 or 2; any other
    // level takes the level-2 counts and keeps the stored level.
    void Init(uint32_t level);
    // (Re)opens the driver with the current speaker code, falling back to 16,
    // then 2; channels are released before and loaded again after, and those
    // that were playing play again.
    void OpenDriver();
    void SetListener3D(const SSndVector& position, const SSndVector& face, const SSndVector& up);

    // Whether a channel of `category` may start now; may fade out the
    // weakest channel of the pool to make room.
    bool CheckChannelPool(uint32_t category, uint8_t priority, float volume);
    CSndChannel2D* Create2DChannel(CSndResBase* resource, uint32_t category, float pan, uint8_t priority, float volume,
                                   uint32_t loopMode, uint8_t flags);
    CSndChannel3D* Create3DChannel(CSndResBase* resource, uint32_t category, const SSndVector& position,
                                   float distanceA, float distanceB, uint8_t priority, float volume,
                                   uint32_t loopMode, uint8_t flags);
    // Cached under the upper-cased name; a failed load is not cached.
    CSndResBase* GetResource(const std::string& name, uint32_t userValue, bool isStream);
    void DeleteChannel(CSndChannelBase* channel);
    bool HasChannel(const CSndChannelBase* channel) const;
    bool FadeInChannel(CSndChannelBase* channel, uint32_t ms, float target);
    bool FadeOutChannel(CSndChannelBase* channel, uint32_t ms, float target);
    // Once per frame: removes finished channels, steps the fades of the rest.
    void Update();
    // Mutes every channel, and the channels made while muted: they play on
    // at volume 0 and are heard again, at their volumes, once unmuted.
    void SetMuted(bool muted);

    std::vector<std::string> GetSpeakerConfigNames() const { return m_Speakers.GetNames(); }
    std::string GetSpeakerConfigName() const { return m_Speakers.GetName(); }
    std::string GetDefaultSpeakerConfigName() const { return CSndSpeakerConfig::GetDefaultName(); }
    void SetSpeakerConfig(const std::string& name);
    uint32_t GetSpeakerCode() const { return m_Speakers.GetCode(); }

    void Shutdown();

    Platform::Audio::Driver GetDriver() const { return m_Driver; }
    const std::vector<CSndChannelBase*>& GetChannels() const { return m_Channels; }
    size_t GetResourceCount() const { return m_Resources.size(); }
    uint32_t GetPoolSize(uint32_t category) const;
    uint32_t GetFadeOutTime() const { return m_FadeOutTime; }
    uint32_t GetPerformanceLevel() const { return m_PerformanceLevel; }

private:
    template <class Channel>
    Channel* Adopt(Channel* channel);
    // The flags of a new channel, muted while the manager is.
    uint8_t Muted(uint8_t flags) const;

    Platform::Audio::Driver m_Driver = nullptr;
    std::vector<CSndChannelBase*> m_Channels;
    std::map<std::string, CSndResBase*> m_Resources;
    CSndSpeakerConfig m_Speakers;
    uint32_t m_FxPool = 28;
    uint32_t m_SpeechPool = 1;
    uint32_t m_AmbientPool = 3;
    uint32_t m_FadeOutTime = 500;
    uint32_t m_PerformanceLevel = 2;
    std::string m_ConfigPath;
    bool m_Muted = false;
    bool m_ShutDown = false;
};

// Create the instance once (a second call does nothing) and delete it.
void CreateSndManager(const std::string& configPath, const std::string& redistDirectory);
void DestroySndManager();
