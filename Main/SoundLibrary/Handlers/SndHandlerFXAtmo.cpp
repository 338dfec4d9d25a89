/*
 * Runs atmosphere sets, each with a looping 2D background and a random 3D sound from time to time.
 * AddAtmoSet starts the background only. Update refreshes the volumes of both channels and takes
 * the random sound through its cycle of playing, ending, waiting and starting again, timed by
 * Now(). Update handles elements in the playing state and removes none itself; Clear releases and
 * removes them all.
 */
#include "SoundLibrary/Handlers/SndHandlerFXAtmo.h"

#include "Platform/Common/Clock.h"
#include "SoundLibrary/Channels/SndChannelHandler.h"
#include "SoundLibrary/Channels/SndRes.h"
#include "SoundLibrary/Handlers/SndRandom.h"
#include "SoundLibrary/Manager/SndSystem.h"

namespace {
// Random sounds are heard within this distance of where they start.
constexpr float kRandomCircle = 100.0f;
}

CSndHandlerFXAtmo::CSndHandlerFXAtmo(CSndSystem& system, const std::string& configPath, int32_t timeScale)
    : CSndHandlerFXBase(system, configPath), m_TimeScale(timeScale) {}

// At a time scale of 10, a tick count of 2500 gives 25. The product is taken in 64 bits so that a
// large tick count does not overflow before the division.
uint32_t CSndHandlerFXAtmo::Now() const {
    return uint32_t(uint64_t(Platform::Clock::Get().GetTickCount()) * uint64_t(int64_t(m_TimeScale)) / 1000u);
}

uint32_t CSndHandlerFXAtmo::AddAtmoSet(const std::string& name, const SSndVector& position, const std::string& owner) {
    const CSndResFxAtmoSet* set = m_System.atmoSetManager.Find(name);
    if (set == nullptr) return 0;
    const uint32_t number = AddElement(std::make_unique<CSndFXElementFXAtmo>(set, 1, position, 0, owner));
    CSndFXElementBase* element = GetElement(number);
    element->state = SND_ELEMENT_PLAYING;
    // A set without a background file still gets its element, with channel 0, so its random sounds
    // can play.
    if (!set->fileName.empty()) {
        element->volume = set->volume / 100.0f;
        const float played =
            m_System.volumes.Mix(element->volume * GetVolume(), SND_KIND_AMBIENT, set->priority,
                                     set->cameraVolumeScaling != 0);
        const bool stream = IsStreamFile(set->fileName);
        element->channel = Start2D(set->fileName, SND_CAT_AMBIENT, stream ? SND_TYPE_2D_STREAM : SND_TYPE_2D_SAMPLE,
                                   0.5f, set->priority, played, 1, SND_FLAG_KEEP_WHILE_SILENT);
    }
    return number;
}

uint32_t CSndHandlerFXAtmo::NextTime(const CSndResFxAtmoSet& set) const {
    const int64_t scale = m_TimeScale;
    // With delays of 5 and 15 and a scale of 10, range is 100 and extra 0 to 99, so the wait is 50
    // to 149 clock units. Signed arithmetic lets a maximum below the minimum show up as a negative
    // range.
    const int64_t range = (int64_t(set.soundDelayMax) - int64_t(set.soundDelayMin)) * scale;
    // A set whose maximum does not exceed its minimum waits the minimum.
    const int64_t extra = range > 0 ? int64_t(SndRand()) % range : 0;
    return uint32_t(int64_t(Now()) + int64_t(set.soundDelayMin) * scale + extra);
}

void CSndHandlerFXAtmo::Update() {
    for (uint32_t number : Numbers()) {
        auto* element = static_cast<CSndFXElementFXAtmo*>(GetElement(number));
        if (element->state != SND_ELEMENT_PLAYING) continue;
        const auto& set = *static_cast<const CSndResFxAtmoSet*>(element->resource);
        const bool scaling = set.cameraVolumeScaling != 0;
        if (element->channel != 0) {
            m_Channels.SetChannelVolume(
                element->channel, m_System.volumes.Mix(GetVolume() * element->volume, SND_KIND_AMBIENT,
                                                           m_Channels.GetChannelPriority(element->channel), scaling));
        }
        if (element->randomChannel != 0) {
            if (m_Channels.IsChannelFinished(element->randomChannel)) {
                // The random sound's handle must become 0 here, as that is what leads later
                // updates to the waiting branch. The pause counts from the update that notices the
                // end.
                m_Channels.ReleaseChannel(element->randomChannel);
                element->randomChannel = 0;
                element->nextRandomTime = NextTime(set);
            } else if (m_Channels.IsChannelPlaying(element->randomChannel)) {
                // The same rule as at its start: the handler volume once.
                const SSndVector position = m_Channels.GetChannelPosition(element->randomChannel);
                const float v = GetDistanceVolume(position, kRandomCircle, kRandomCircle, element->randomVolume);
                m_Channels.SetChannelVolume(
                    element->randomChannel,
                    m_System.volumes.Mix(v, SND_KIND_AMBIENT,
                                             m_Channels.GetChannelPriority(element->randomChannel), scaling));
            }
        } else if (Now() >= element->nextRandomTime) {
            // nextRandomTime begins at 0, so a new element gets here in its first update. It is
            // not moved on when no channel starts, so the next update tries again.
            PlayRandomSound(*element, set);
        }
    }
}

void CSndHandlerFXAtmo::PlayRandomSound(CSndFXElementFXAtmo& element, const CSndResFxAtmoSet& set) {
    if (set.sounds.empty()) return;
    const CSndResFxAtmoSetSound& sound =
        set.sounds.size() >= 2 ? *set.sounds[SndRand() % set.sounds.size()] : *set.sounds.front();
    if (sound.fileName.empty()) return;
    // Picks a volume between the two bounds: with volume 40 and maxVolume 80, a draw of 0 gives 40
    // and a draw of kSndRandMax gives 80.
    element.randomVolume =
        uint8_t(int32_t(sound.volume) + (int32_t(sound.maxVolume) - int32_t(sound.volume)) * int32_t(SndRand()) /
                                            int32_t(kSndRandMax));
    // The place is fixed at the start and does not move with the listener, which is why Update
    // measures the distance again from the channel's position.
    const SSndVector position = m_System.listener.GetPosition();
    const float v = GetDistanceVolume(position, kRandomCircle, kRandomCircle, element.randomVolume);
    const float played = m_System.volumes.Mix(v, SND_KIND_AMBIENT, 0, set.cameraVolumeScaling != 0);
    float a = 0, b = 0;
    Distances(kRandomCircle, kRandomCircle, &a, &b);
    const bool stream = IsStreamFile(sound.fileName);
    element.randomChannel = Start3D(sound.fileName, SND_CAT_AMBIENT, stream ? SND_TYPE_3D_STREAM : SND_TYPE_3D_SAMPLE,
                                    position, a, b, set.priority, played, 0, element.flags);
}
