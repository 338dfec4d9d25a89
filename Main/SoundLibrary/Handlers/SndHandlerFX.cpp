/*
 * Plays effects at map positions. Add creates the element first, because PickFile finds the
 * resource through the element's number, and takes it out again when there is no file or nothing
 * would be heard. Update then follows the listener: a playing element gets a new channel volume,
 * or is marked for removal once its channel has ended or its distance volume is 0. The update
 * after that releases the channel and drops the element.
 */
#include "SoundLibrary/Handlers/SndHandlerFX.h"

#include "SoundLibrary/Channels/SndChannelHandler.h"
#include "SoundLibrary/Handlers/SndRandom.h"
#include "SoundLibrary/Manager/SndSystem.h"
#include "SoundLibrary/Util/SndDiag.h"

namespace {
// The type is checked before the cast; a null element, a null resource or a resource of another
// type gives null, which callers have to handle.
const CSndResFx* AsFx(const CSndFXElementBase* element) {
    if (element == nullptr || element->resource == nullptr || element->resource->type != SND_RES_FX) return nullptr;
    return static_cast<const CSndResFx*>(element->resource);
}
}  // namespace

uint32_t CSndHandlerFX::GetFileCount(uint32_t number) const {
    const CSndResFx* fx = AsFx(GetElement(number));
    return fx != nullptr ? uint32_t(fx->files.size()) : 0;
}

bool CSndHandlerFX::PickFile(uint32_t number, std::string* file) const {
    const CSndResFx* fx = AsFx(GetElement(number));
    if (fx == nullptr || fx->files.empty()) return false;
    *file = fx->files[SndRand() % fx->files.size()];
    return true;
}

uint32_t CSndHandlerFX::Add(const std::string& name, const SSndVector& position, uint32_t loopMode, uint8_t flags,
                            const std::string& owner) {
    const CSndResFx* fx = m_System.fxManager.Find(name);
    if (fx == nullptr) {
        SndLog("CSndHandlerFX::Add: FX Res not found: %s", name.c_str());
        return 0;
    }
    const uint32_t number = AddElement(std::make_unique<CSndFXElementFX>(fx, loopMode, position, flags, owner));
    std::string file;
    // An effect without a file plays nothing; its element is not kept.
    if (!PickFile(number, &file)) {
        RemoveElement(number);
        return 0;
    }
    // At handler volume 0.5 and effect volume 80 this is 0.5 * 80 / 100 = 0.4 inside the outer
    // circle, and 0 beyond it.
    const float v = GetDistanceVolume(position, fx->inner.size, fx->outer.size, fx->volume);
    const float played = m_System.volumes.Mix(v, SND_KIND_FX, fx->priority, false);
    if (played == 0.0f) {
        RemoveElement(number);
        return 0;
    }
    CSndFXElementBase* element = GetElement(number);
    element->state = SND_ELEMENT_PLAYING;
    // The unmixed percentage is kept, since Update passes it through GetDistanceVolume again.
    element->volume = fx->volume;
    float a = 0, b = 0;
    Distances(fx->inner.size, fx->outer.size, &a, &b);
    // A failed start leaves 0 here and the number is still returned; the next update then marks
    // the element for removal.
    element->channel = Start3D(file, SND_CAT_FX, SND_TYPE_3D_SAMPLE, position, a, b, fx->priority, played, loopMode,
                               flags);
    return number;
}

void CSndHandlerFX::Update() {
    for (uint32_t number : Numbers()) {
        CSndFXElementBase* element = GetElement(number);
        if (element->state == SND_ELEMENT_REMOVE) {
            StopAndRemove(number);
        } else if (element->state == SND_ELEMENT_PLAYING) {
            if (element->channel == 0 || m_Channels.IsChannelFinished(element->channel)) {
                element->state = SND_ELEMENT_REMOVE;
                continue;
            }
            const CSndResFx* fx = AsFx(element);
            const float v = fx != nullptr ? GetDistanceVolume(element->position, fx->inner.size, fx->outer.size,
                                                              element->volume)
                                          : 0.0f;
            if (v == 0.0f) {
                // Silence is final: the effect does not resume when the listener comes back, and a
                // handler volume of 0 ends it as well.
                element->state = SND_ELEMENT_REMOVE;
            } else {
                const uint8_t priority = m_Channels.GetChannelPriority(element->channel);
                m_Channels.SetChannelVolume(element->channel,
                                            m_System.volumes.Mix(v, SND_KIND_FX, priority, false));
            }
        }
    }
}
