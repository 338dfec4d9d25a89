/*
 * Owns the audio driver, the channels and the loaded resources, and decides whether a new sound
 * may have a channel. A request passes the pool check for its category, which may fade out a
 * weaker channel, and then a channel is built and put in the list. Update runs the channels and
 * deletes finished ones. Fades live in the channels and call back here when they end. Init must
 * run to read the pool sizes from the configuration, and Shutdown takes everything down in order
 * of dependence.
 */
#include "SoundLibrary/Manager/SndManager.h"

#include <algorithm>

#include "SoundLibrary/Channels/SndRes.h"
#include "SoundLibrary/Config/SndConfig.h"
#include "SoundLibrary/Manager/SndFade.h"
#include "SoundLibrary/Util/SndDiag.h"

namespace Audio = Platform::Audio;

namespace {
CSndManager* g_pSndManager = nullptr;
}

CSndManager* CSndManager::Get() { return g_pSndManager; }

void CreateSndManager(const std::string& configPath, const std::string& redistDirectory) {
    // While a manager exists a further call does nothing, and its paths are ignored.
    if (g_pSndManager == nullptr) g_pSndManager = new CSndManager(configPath, redistDirectory);
}

void DestroySndManager() {
    // The pointer is cleared after the delete, so Get still returns the manager while its
    // destructor runs.
    delete g_pSndManager;
    g_pSndManager = nullptr;
}

CSndManager::CSndManager(const std::string& configPath, const std::string& redistDirectory)
    : m_ConfigPath(configPath) {
    CSndConfig config(m_ConfigPath, true);
    m_FadeOutTime = config.GetUInt("FX", "sound_fx_queue_fade_out_time", 1000);
    // Set before Startup, so that the directory is known when the audio system starts.
    Audio::Get().SetRedistDirectory(redistDirectory.c_str());
    Audio::Get().Startup();
    OpenDriver();
}

CSndManager::~CSndManager() { Shutdown(); }

// Reads the pool sizes for a performance level from 0 to 2. Another value, such as 5, is logged
// and uses the row for 2, while the stored level stays as it was. The table of defaults fills in
// for keys the configuration lacks.
void CSndManager::Init(uint32_t level) {
    static const char* const kKeys[3][3] = {{"low_soundfx_count", "low_speech_count", "low_ambient_count"},
                                            {"med_soundfx_count", "med_speech_count", "med_ambient_count"},
                                            {"hi_soundfx_count", "hi_speech_count", "hi_ambient_count"}};
    static const uint32_t kDefaults[3][3] = {{24, 2, 2}, {24, 2, 2}, {28, 2, 3}};
    uint32_t row = level;
    if (level <= 2) {
        m_PerformanceLevel = level;
    } else {
        SndLog("Snd: CSndManager::Init: ConfigUser.GetPerformanceLvl returns unsupported value: %u. Taking values "
               "from HIGH.",
               level);
        row = 2;
    }
    CSndConfig config(m_ConfigPath, true);
    m_FxPool = config.GetUInt("HWSpecs", kKeys[row][0], kDefaults[row][0]);
    m_SpeechPool = config.GetUInt("HWSpecs", kKeys[row][1], kDefaults[row][1]);
    m_AmbientPool = config.GetUInt("HWSpecs", kKeys[row][2], kDefaults[row][2]);
}

// Opens the driver, or opens it again after a change of speakers, and carries the existing
// channels over to the new one.
void CSndManager::OpenDriver() {
    Audio::ISystem& audio = Audio::Get();
    const std::vector<CSndChannelBase*> channels = m_Channels;
    // The channels let go of the old driver before it is closed.
    for (CSndChannelBase* channel : channels) channel->Release();
    if (m_Driver != nullptr) {
        audio.CloseDigitalDriver(m_Driver);
        m_Driver = nullptr;
    }
    // Three tries: the chosen speaker setup, the default one, then code 2. The setup that worked
    // is stored, so the speaker setting matches the open driver.
    m_Driver = audio.OpenDigitalDriver(44100, 16, int(m_Speakers.GetCode()), 0);
    if (m_Driver == nullptr) {
        m_Driver = audio.OpenDigitalDriver(44100, 16, int(CSndSpeakerConfig::kDefaultCode), 0);
        if (m_Driver != nullptr) {
            m_Speakers.SetCode(CSndSpeakerConfig::kDefaultCode);
        } else {
            m_Driver = audio.OpenDigitalDriver(44100, 16, 2, 0);
            if (m_Driver != nullptr) m_Speakers.SetCode(2);
        }
    }
    const char* error = audio.LastError();
    if (m_Driver == nullptr || (error != nullptr && error[0] != '\0')) return;
    for (CSndChannelBase* channel : channels) {
        // A channel needs the new driver before it loads again. Those whose saved status was
        // playing are then restarted.
        channel->SetDriver(m_Driver);
        channel->Load();
        if (channel->GetSavedStatus() == Audio::SMP_PLAYING) RestartChannel(channel);
    }
}

void CSndManager::RestartChannel(CSndChannelBase* channel) { channel->Play(true, 0.0f); }

void CSndManager::SetListener3D(const SSndVector& position, const SSndVector& face, const SSndVector& up) {
    if (m_Driver == nullptr) return;
    Audio::Get().SetListener3DOrientation(m_Driver, face.x, face.y, face.z, up.x, up.y, up.z);
    Audio::Get().SetListener3DPosition(m_Driver, position.x, position.y, position.z);
}

uint32_t CSndManager::GetPoolSize(uint32_t category) const {
    switch (category) {
        case SND_CAT_FX: return m_FxPool;
        case SND_CAT_SPEECH: return m_SpeechPool;
        case SND_CAT_AMBIENT: return m_AmbientPool;
        default: return 0;
    }
}

// Decides whether a new sound may have a channel, and may begin to fade out another to make room.
// The weakest counted channel of the category is the candidate: it yields to a higher priority, or
// to the same priority with a greater volume. With a pool of 2 holding priorities 2 and 1, a new
// sound of priority 1 and volume 0.5 displaces the second one if that is set to 0.3, but is
// refused if it is set to 0.5.
bool CSndManager::CheckChannelPool(uint32_t category, uint8_t priority, float volume) {
    if (category == SND_CAT_MUSIC) return true;
    if (category > SND_CAT_AMBIENT) return false;
    const uint32_t pool = GetPoolSize(category);
    uint32_t counted = 0;
    CSndChannelBase* candidate = nullptr;
    uint8_t lowest = 255;
    for (CSndChannelBase* channel : m_Channels) {
        if (channel->GetCategory() != category) continue;
        // A channel fading to silence is on its way out and takes no place. This also keeps one
        // that was just displaced from being picked again.
        if (channel->GetFade() != nullptr && channel->GetFade()->GetTarget() == 0.0f) continue;
        // Playing at volume 0 takes no place either.
        if (channel->IsPlaying() && channel->GetVolume() == 0.0f) continue;
        ++counted;
        // The second half lets a first channel of priority 255 become the candidate, which the
        // strict comparison alone would miss. Among equal priorities a later channel takes over if
        // it is quieter than the new sound.
        if (channel->GetPriority() < lowest || (candidate == nullptr && channel->GetPriority() == lowest)) {
            lowest = channel->GetPriority();
            candidate = channel;
        } else if (channel->GetPriority() == lowest && channel->GetVolume() < volume) {
            candidate = channel;
        }
    }
    if (counted < pool || candidate == nullptr) return true;
    if (priority > candidate->GetPriority() ||
        (priority == candidate->GetPriority() && candidate->GetSetVolume() < volume)) {
        FadeOutChannel(candidate, m_FadeOutTime, 0.0f);
        return true;
    }
    return false;
}

template <class Channel>
Channel* CSndManager::Adopt(Channel* channel) {
    if (!channel->IsValid()) {
        delete channel;
        return nullptr;
    }
    m_Channels.push_back(channel);
    return channel;
}

CSndChannel2D* CSndManager::Create2DChannel(CSndResBase* resource, uint32_t category, float pan, uint8_t priority,
                                            float volume, uint32_t loopMode, uint8_t flags) {
    if (m_Driver == nullptr || !CheckChannelPool(category, priority, volume)) return nullptr;
    return Adopt(new CSndChannel2D(m_Driver, resource, category, pan, priority, volume, loopMode, Muted(flags)));
}

CSndChannel3D* CSndManager::Create3DChannel(CSndResBase* resource, uint32_t category, const SSndVector& position,
                                            float distanceA, float distanceB, uint8_t priority, float volume,
                                            uint32_t loopMode, uint8_t flags) {
    if (m_Driver == nullptr || !CheckChannelPool(category, priority, volume)) return nullptr;
    return Adopt(new CSndChannel3D(m_Driver, resource, category, position, distanceA, distanceB, priority, volume,
                                   loopMode, Muted(flags)));
}

// Returns the shared resource for a name, loading it on first use. The manager keeps ownership, so
// callers must not delete it. Names differing only in case share one entry, and the user value and
// stream choice count only for the call that loads it. A failed load is not remembered, so the
// next call tries again.
CSndResBase* CSndManager::GetResource(const std::string& name, uint32_t userValue, bool isStream) {
    const std::string key = SndUpper(name);
    auto it = m_Resources.find(key);
    if (it != m_Resources.end()) return it->second;
    CSndResBase* resource = isStream ? static_cast<CSndResBase*>(new CSndResStream(name, userValue))
                                     : static_cast<CSndResBase*>(new CSndResSample(name, userValue));
    if (!resource->Load()) {
        delete resource;
        return nullptr;
    }
    m_Resources[key] = resource;
    return resource;
}

// Takes the channel out of the list and destroys it, so pointers to it end here. A pointer that is
// not in the list is ignored.
void CSndManager::DeleteChannel(CSndChannelBase* channel) {
    auto it = std::find(m_Channels.begin(), m_Channels.end(), channel);
    if (it == m_Channels.end()) return;
    m_Channels.erase(it);
    delete channel;
}

bool CSndManager::HasChannel(const CSndChannelBase* channel) const {
    // Compares addresses and never looks into the channel, so it can tell whether a kept pointer
    // is still in the list.
    return std::find(m_Channels.begin(), m_Channels.end(), channel) != m_Channels.end();
}

bool CSndManager::FadeInChannel(CSndChannelBase* channel, uint32_t ms, float target) {
    if (channel == nullptr) {
        SndAssert(".\\SndManager", 310, "", "SndManager: FadeInChannel - Invalid Channel");
        return false;
    }
    // A running fade is left as it is; only a channel without one can be faded in.
    if (channel->GetFade() != nullptr) return false;
    if (!channel->IsPlaying()) channel->Play(false, 0.0f);
    // The start volume is read after Play above, so the fade begins from what the channel has
    // then.
    channel->SetFade(std::make_unique<CSndFade>(channel, ms, target, channel->GetVolume(), Audio::Get().MsCount(),
                                                CSndUtlCallback1<CSndManager, CSndChannelBase*>(
                                                    this, &CSndManager::OnFadeFinished)));
    return true;
}

bool CSndManager::FadeOutChannel(CSndChannelBase* channel, uint32_t ms, float target) {
    if (channel == nullptr) {
        SndAssert(".\\SndManager", 334, "", "SndManager: FadeOutChannel - Invalid Channel");
        return false;
    }
    if (CSndFade* fade = channel->GetFade()) {
        // A running fade, a fade-in too, is turned round from the volume reached so far, so there
        // is no jump.
        fade->Restart(ms, target, channel->GetVolume(), Audio::Get().MsCount());
    } else {
        channel->SetFade(std::make_unique<CSndFade>(channel, ms, target, channel->GetVolume(), Audio::Get().MsCount(),
                                                    CSndUtlCallback1<CSndManager, CSndChannelBase*>(
                                                        this, &CSndManager::OnFadeFinished)));
    }
    return false;
}

void CSndManager::OnFadeFinished(CSndChannelBase* channel) {
    CSndFade* fade = channel->GetFade();
    // The target must be read now, because the next line destroys the fade. This runs inside the
    // fade's own last step, which touches none of its members afterwards.
    const bool toSilence = fade != nullptr && fade->GetTarget() == 0.0f;
    channel->SetFade(nullptr);
    if (toSilence)
        channel->SetFlags(uint8_t((channel->GetFlags() | SND_FLAG_STARTED) & ~SND_FLAG_KEEP_WHILE_SILENT));
}

void CSndManager::Update() {
    // Works on a copy, since DeleteChannel removes entries from the list during the loop.
    const std::vector<CSndChannelBase*> channels = m_Channels;
    for (CSndChannelBase* channel : channels) {
        if (channel->IsFinished()) DeleteChannel(channel);
        else channel->Update();
    }
}

void CSndManager::SetMuted(bool muted) {
    // Remembered as well as passed on, so that channels created later start with the same state.
    m_Muted = muted;
    for (CSndChannelBase* channel : m_Channels) channel->SetMuted(muted);
}

uint8_t CSndManager::Muted(uint8_t flags) const {
    // The manager's state overrides the muted bit the caller passed and leaves the other bits
    // alone.
    return uint8_t(m_Muted ? flags | SND_FLAG_MUTED : flags & ~SND_FLAG_MUTED);
}

void CSndManager::SetSpeakerConfig(const std::string& name) {
    m_Speakers.SetByName(name);
    // The speaker code is given when the driver is opened, so a change needs a new driver.
    OpenDriver();
}

void CSndManager::Shutdown() {
    // The destructor calls this too, so a second call must do nothing.
    if (m_ShutDown) return;
    m_ShutDown = true;
    // Channels go before the resources they were created with, then the driver, and last the audio
    // system. They are deleted directly, as DeleteChannel would change the list under this loop.
    for (CSndChannelBase* channel : m_Channels) delete channel;
    m_Channels.clear();
    for (auto& entry : m_Resources) delete entry.second;
    m_Resources.clear();
    if (m_Driver != nullptr) Audio::Get().CloseDigitalDriver(m_Driver);
    m_Driver = nullptr;
    Audio::Get().Shutdown();
}
