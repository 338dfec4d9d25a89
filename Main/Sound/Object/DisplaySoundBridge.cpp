/*
 * Passes the display's sound requests on to the sound object, except for preloading, which goes
 * straight to the sound library.
 */
#include "Sound/Object/DisplaySoundBridge.h"

#include <string>

#include "Sound/Object/Sound.h"
#include "SoundLibrary/Manager/SndManager.h"
#include "SoundLibrary/Manager/SndSystem.h"

namespace ESnd {

// The height is absolute, the sound does not loop, and player -1 stands for the controlling
// player, so nothing plays where the place is hidden from them.
void CDisplaySoundBridge::PlaySoundAt(uint32_t soundID, float x, float y, float z) {
    m_Sound.PlayFX3DByID(soundID, x, y, z, true, false, -1);
}

// Does nothing without a sound system or for an ID that has no 3D effect.
void CDisplaySoundBridge::PreloadSound(uint32_t soundID) {
    CSndSystem* system = GetSndSystem();
    CSndManager* manager = system != nullptr ? CSndManager::Get() : nullptr;
    const CSndResFx* fx = manager != nullptr ? system->fxManager.Find(CSound::SoundName(soundID)) : nullptr;
    if (fx == nullptr) return;
    for (const std::string& file : fx->files) {
        // An .mp3 file is streamed: nothing to read ahead.
        const bool stream = file.size() >= 4 && SndUpper(file.substr(file.size() - 4)) == ".MP3";
        if (!stream) manager->GetResource(file, 0, false);
    }
}

void CDisplaySoundBridge::PlaySpeech(const std::string& speaker, const std::string& path) {
    m_Sound.PlaySpeech(speaker, path);
}

void CDisplaySoundBridge::StopSpeech(const std::string& speaker) { m_Sound.StopVoice(CSound::SpeechCategory(speaker)); }

}  // namespace ESnd
