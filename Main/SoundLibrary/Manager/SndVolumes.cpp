/*
 * Turns a requested volume into the one a sound is given, using percentages read once from the
 * configuration. Mix picks a multiplier by kind of sound, speech state and camera view, then
 * applies the global factor; Compute adds the mute on top of it.
 */
#include "SoundLibrary/Manager/SndVolumes.h"

#include <algorithm>
#include <cmath>

#include "SoundLibrary/Config/SndConfig.h"
#include "SoundLibrary/Listener/SndCamera.h"
#include "SoundLibrary/Manager/SndManager.h"

CSndVolumes::CSndVolumes(const std::string& configPath, const CSndCameraBase* listener, const bool* speechActive)
    : m_Listener(listener), m_SpeechActive(speechActive) {
    CSndConfig config(configPath, true);
    // Values pass through GetInt, so the multipliers are whole percentages even though they are
    // held as floats.
    const auto read = [&config](const char* key, float def) { return float(config.GetInt("Volumes", key, int32_t(def))); };
    musicLow = read("tactical_view_low_music_multiplier", 80);
    musicHigh = read("tactical_view_high_music_multiplier", 100);
    speechMusic = read("speech_music_multiplier", 20);
    ambientLow = read("tactical_view_low_ambient_multiplier", 20);
    ambientHigh = read("tactical_view_high_ambient_multiplier", 100);
    speechAmbient = read("speech_ambient_multiplier", 10);
    speech = read("tactical_view_speech_multiplier", 100);
    speechFxLow = read("speech_sound_fx_low_prio_multiplier", 20);
    speechFxHighest = read("speech_sound_fx_highest_prio_multiplier", 80);
    speechFxThreshold = config.GetInt("Volumes", "speech_sound_fx_highest_prio_threshold", 250);
}

void CSndVolumes::SetGlobalFactor(float factor) {
    // std::clamp would let a NaN through, because every comparison with it is false, and each
    // later mix would then be NaN.
    if (!std::isnan(factor)) m_GlobalFactor = std::clamp(factor, 0.0f, 1.0f);
}

void CSndVolumes::SetMute(bool mute) {
    m_Mute = mute;
    if (CSndManager* manager = CSndManager::Get()) manager->SetMuted(mute);
}

float CSndVolumes::Compute(float volume, uint32_t kind, uint8_t priority, bool cameraScaling) const {
    return m_Mute ? 0.0f : Mix(volume, kind, priority, cameraScaling);
}

float CSndVolumes::Mix(float volume, uint32_t kind, uint8_t priority, bool cameraScaling) const {
    const float f = m_Listener != nullptr ? m_Listener->GetViewFactor() : 1.0f;
    const bool speechPlays = m_SpeechActive != nullptr && *m_SpeechActive;
    float result = volume;
    switch (kind) {
        case SND_KIND_MUSIC:
            // Speech replaces the view scaling instead of adding to it. Without speech, 80 and 100
            // at view factor 0.5 give 80 + 0.5 * 20 = 90 percent.
            result = speechPlays ? volume * speechMusic / 100.0f
                                 : volume * (musicLow + f * (musicHigh - musicLow)) / 100.0f;
            break;
        case SND_KIND_AMBIENT:
            // Speech wins over camera scaling; with neither, the volume stays as requested.
            if (speechPlays) result = volume * speechAmbient / 100.0f;
            else if (cameraScaling) result = volume * (ambientLow + f * (ambientHigh - ambientLow)) / 100.0f;
            break;
        case SND_KIND_FX:
            // The threshold is inclusive: with the defaults, priority 250 keeps 80 percent and 249
            // drops to 20.
            if (speechPlays)
                result = volume * (int32_t(priority) >= speechFxThreshold ? speechFxHighest : speechFxLow) / 100.0f;
            break;
        case SND_KIND_SPEECH:
            result = volume * speech / 100.0f;
            break;
        default:
            break;
    }
    return result * m_GlobalFactor;
}
