/*
 * Keeps fixed points sounding while they are switched on. Add only creates the element; Update
 * does the rest, counting down the pause and calling UpdateElement, which starts a random file or
 * cuts off a sound that has gone out of range. When a channel finishes, Update releases it and
 * draws the next pause. A point that is switched off is passed over whatever its state.
 */
#include "SoundLibrary/Handlers/SndHandlerFXSoundPoint.h"

#include "SoundLibrary/Channels/SndChannelHandler.h"
#include "SoundLibrary/Handlers/SndRandom.h"
#include "SoundLibrary/Manager/SndSystem.h"
#include "SoundLibrary/Util/SndDiag.h"

namespace {
// This cast and the one in Resource are unchecked: they rely on the handler holding only elements
// built by Add.
CSndFXElementFXSoundPoint* AsPoint(CSndFXElementBase* element) {
    return static_cast<CSndFXElementFXSoundPoint*>(element);
}
const CSndResFxSoundPoint& Resource(const CSndFXElementBase& element) {
    return *static_cast<const CSndResFxSoundPoint*>(element.resource);
}
}  // namespace

uint32_t CSndHandlerFXSoundPoint::Add(const std::string& owner, const std::string& name, const SSndVector& position,
                                      bool switchedOn) {
    const CSndResFxSoundPoint* point = m_System.soundPointManager.Find(name);
    if (point == nullptr) {
        SndLog("CSndHandlerFXSoundPoint::Add: FX Res not found: %s", name.c_str());
        return 0;
    }
    auto element = std::make_unique<CSndFXElementFXSoundPoint>(point, point->loopable != 0 ? 1 : 0, position, 0, owner);
    element->switchedOn = switchedOn ? 1 : 0;
    // Playing here means active, not heard: Update starts sounds only in this state, and with the
    // countdown at 0 the first update may do so.
    element->state = SND_ELEMENT_PLAYING;
    return AddElement(std::move(element));
}

void CSndHandlerFXSoundPoint::Update() {
    for (uint32_t number : Numbers()) {
        CSndFXElementFXSoundPoint* element = AsPoint(GetElement(number));
        if (element->switchedOn == 0) continue;
        if (element->state == SND_ELEMENT_REMOVE) {
            StopAndRemove(number);
        } else if (element->state == SND_ELEMENT_PLAYING) {
            if (element->channel != 0 && m_Channels.IsChannelFinished(element->channel)) {
                element->ReleaseChannel(m_Channels);
                const CSndResFxSoundPoint& point = Resource(*element);
                // Without a repeatMax no pause is set, and the next update may start the sound
                // again.
                if (point.repeatMax != 0) {
                    // The loaders keep RepeatMin <= RepeatMax; a point built
                    // otherwise waits RepeatMin.
                    const int32_t range = int32_t(point.repeatMax) - int32_t(point.repeatMin) + 1;
                    const int32_t extra = range > 0 ? int32_t(SndRand() % uint32_t(range)) : 0;
                    // With repeatMin 2, repeatMax 5 and a time scale of 10, range is 4 and extra 0
                    // to 3, so the pause is 20, 30, 40 or 50 updates.
                    element->countdown = (int32_t(point.repeatMin) + extra) * m_System.timeScale;
                }
            } else {
                if (element->countdown > 0) --element->countdown;
                // A countdown of 1 reaches 0 and starts the sound in the same update. While a
                // sound runs the countdown is already used up, so its range is checked every time.
                if (element->countdown <= 0) UpdateElement(*element);
            }
        }
    }
}

void CSndHandlerFXSoundPoint::UpdateElement(CSndFXElementFXSoundPoint& element) {
    const CSndResFxSoundPoint& point = Resource(element);
    const float v = GetDistanceVolume(element.position, point.inner.size, point.outer.size, point.volume) * GlobalFactor();
    if (element.channel != 0 && m_Channels.IsChannelPlaying(element.channel)) {
        if (v == 0.0f && point.resistance == 0) element.ReleaseChannel(m_Channels);
        return;
    }
    // Nothing changes on this return, so a point out of range is tried again at each update.
    if (point.files.empty() || (v == 0.0f && point.resistance == 0)) return;
    const std::string& file = point.files[SndRand() % point.files.size()];
    // A channel that is not playing may still be held here; its handle would be lost when the new
    // one is stored.
    element.ReleaseChannel(m_Channels);
    float a = 0, b = 0;
    Distances(point.inner.size, point.outer.size, &a, &b);
    element.channel = Start3D(file, SND_CAT_FX, SND_TYPE_3D_SAMPLE, element.position, a, b, point.priority, v,
                              element.loopMode, element.flags);
}

bool CSndHandlerFXSoundPoint::SwitchOn(uint32_t number) {
    CSndFXElementBase* element = GetElement(number);
    if (element == nullptr) return false;
    AsPoint(element)->switchedOn = 1;
    return true;
}

bool CSndHandlerFXSoundPoint::SwitchOff(uint32_t number) {
    CSndFXElementBase* element = GetElement(number);
    if (element == nullptr) return false;
    // Read before ReleaseChannel sets the handle to 0. The countdown is left alone, so a pause
    // resumes where it stood after SwitchOn.
    const bool hadChannel = element->channel != 0;
    element->ReleaseChannel(m_Channels);
    AsPoint(element)->switchedOn = 0;
    return hadChannel;
}

bool CSndHandlerFXSoundPoint::GetPositionAndSize(uint32_t number, SSndVector* position, float* innerSize) const {
    const CSndFXElementBase* element = GetElement(number);
    if (element == nullptr) return false;
    *position = element->position;
    *innerSize = Resource(*element).inner.size;
    return true;
}
