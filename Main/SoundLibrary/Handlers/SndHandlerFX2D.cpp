/*
 * Plays effects that have a pan instead of a position. Add finds the resource, creates the element
 * and starts a sample or stream channel for one of its files. Update works the volume out anew
 * from the element, a handler and the global factor, so a change to one of them reaches running
 * sounds. An element without a running channel is marked in one update and removed in a later one.
 */
#include "SoundLibrary/Handlers/SndHandlerFX2D.h"

#include "SoundLibrary/Channels/SndChannelHandler.h"
#include "SoundLibrary/Channels/SndRes.h"
#include "SoundLibrary/Handlers/SndRandom.h"
#include "SoundLibrary/Manager/SndSystem.h"
#include "SoundLibrary/Util/SndDiag.h"

float CSndHandlerFX2D::PlayedVolume(const CSndFXElementBase& element, bool stream) const {
    const float handler = stream ? m_System.speech.GetVolume() : GetVolume();
    return element.volume * handler * GlobalFactor();
}

uint32_t CSndHandlerFX2D::Add(const std::string& name, float pan, uint32_t loopMode, uint8_t flags,
                              const std::string& owner) {
    const CSndResFx2D* fx = m_System.fx2DManager.Find(name);
    if (fx == nullptr) {
        SndLog("CSndHandlerFX2D::Add: FX Res not found: %s", name.c_str());
        return 0;
    }
    const uint32_t number = AddElement(std::make_unique<CSndFXElementFX2D>(fx, loopMode, pan, flags, owner));
    if (fx->volume == 0) {
        RemoveElement(number);
        return 0;
    }
    CSndFXElementBase* element = GetElement(number);
    element->state = SND_ELEMENT_PLAYING;
    if (fx->files.empty()) return number;  // no channel: removed in the next update
    size_t index = 0;
    // Scales the draw to an index: with 4 files a draw just over half of kSndRandMax gives 2,
    // while a draw of kSndRandMax itself would give 4 and is held at 3.
    if (fx->files.size() > 1) index = std::min(fx->files.size() * SndRand() / kSndRandMax, fx->files.size() - 1);
    const std::string& file = fx->files[index];
    // Stored as a factor, not a percentage (80 becomes 0.8), and set before PlayedVolume reads it
    // below.
    element->volume = fx->volume / 100.0f;
    const bool stream = IsStreamFile(file);
    // This replaces the caller's flags for a stream; it does not add to them.
    if (stream) element->flags = SND_FLAG_KEEP_WHILE_SILENT;
    element->channel = Start2D(file, SND_CAT_FX, stream ? SND_TYPE_2D_STREAM : SND_TYPE_2D_SAMPLE, pan, fx->priority,
                               PlayedVolume(*element, stream), loopMode, element->flags);
    return number;
}

void CSndHandlerFX2D::Update() {
    for (uint32_t number : Numbers()) {
        CSndFXElementBase* element = GetElement(number);
        if (element->state == SND_ELEMENT_REMOVE) {
            StopAndRemove(number);
        } else if (element->state == SND_ELEMENT_PLAYING) {
            if (element->channel == 0 || m_Channels.IsChannelFinished(element->channel)) {
                element->state = SND_ELEMENT_REMOVE;
                continue;
            }
            const CSndChannelBase* channel = m_Channels.GetChannel(element->channel);
            m_Channels.SetChannelVolume(element->channel, PlayedVolume(*element, channel->IsStream()));
        }
    }
}

bool CSndHandlerFX2D::SetPriority(uint32_t number, uint8_t priority) {
    const CSndFXElementBase* element = GetElement(number);
    return element != nullptr && m_Channels.SetChannelPriority(element->channel, priority);
}
