/*
 * Plays spoken lines as 3D elements of the effect base class, and keeps the shared speechActive
 * flag. PlaySpeech adds an element and starts its channel; Update then refreshes the volume of
 * running lines, removes ended ones and works the flag out anew.
 */
#include "SoundLibrary/Handlers/SndHandlerSpeech.h"

#include "SoundLibrary/Channels/SndChannelHandler.h"
#include "SoundLibrary/Channels/SndRes.h"
#include "SoundLibrary/Config/SndConfig.h"
#include "SoundLibrary/Manager/SndSystem.h"

CSndHandlerSpeech::CSndHandlerSpeech(CSndSystem& system, const std::string& configPath)
    : CSndHandlerFXBase(system, configPath) {
    CSndConfig config(configPath, true);
    // The value is narrowed to eight bits, so only 0..255 come through unchanged.
    m_SpeechPriority = uint8_t(config.GetUInt("Speech", "speech_priority", 2));
}

// Update alone writes the flag in this class, so a line just started counts from the next Update
// on.
bool CSndHandlerSpeech::IsActive() const { return m_System.speechActive; }

float CSndHandlerSpeech::LineVolume(const CSndFXElementBase& element) const {
    // The cast relies on PlaySpeech being the one place here that adds elements, each with a
    // speech resource.
    const auto& line = *static_cast<const CSndResFxSpeech*>(element.resource);
    const float v = GetDistanceVolume(element.position, line.inner.size, line.outer.size, line.volume);
    return m_System.volumes.Mix(v, SND_KIND_SPEECH, 0, false);
}

uint32_t CSndHandlerSpeech::PlaySpeech(const std::string& name, const SSndVector& position, const std::string& owner) {
    const CSndResFxSpeech* speech = m_System.speechManager.Find(name);
    if (speech == nullptr || speech->fileName.empty()) return 0;
    // The element comes before its channel because LineVolume reads the position and resource from
    // it. If no channel is given, it is taken out again below.
    const uint32_t number = AddElement(std::make_unique<CSndFXElementSpeech>(speech, 0, position, 0, owner));
    CSndFXElementBase* element = GetElement(number);
    element->state = SND_ELEMENT_PLAYING;
    float a = 0, b = 0;
    Distances(speech->inner.size, speech->outer.size, &a, &b);
    const bool stream = IsStreamFile(speech->fileName);
    element->channel = Start3D(speech->fileName, SND_CAT_SPEECH, stream ? SND_TYPE_3D_STREAM : SND_TYPE_3D_SAMPLE,
                               position, a, b, m_SpeechPriority, LineVolume(*element), 0, 0);
    if (element->channel == 0) {
        RemoveElement(number);
        return 0;
    }
    return number;
}

void CSndHandlerSpeech::StopSpeechByOwner(const std::string& owner) {
    // Goes by number, as StopAndRemove takes elements away during the loop.
    for (uint32_t number : FindByOwner(owner)) StopAndRemove(number);
}

void CSndHandlerSpeech::Update() {
    // Cleared first and set again by any line still running, so the flag drops in the same Update
    // that finds the last line ended.
    m_System.speechActive = false;
    for (uint32_t number : Numbers()) {
        CSndFXElementBase* element = GetElement(number);
        // Lines stopped by number (state 3) go as finished ones do.
        if (element->state == SND_ELEMENT_PLAYING && element->channel != 0 &&
            !m_Channels.IsChannelFinished(element->channel)) {
            m_Channels.SetChannelVolume(element->channel, LineVolume(*element));
            m_System.speechActive = true;
        } else {
            StopAndRemove(number);
        }
    }
}
