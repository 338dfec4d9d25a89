#pragma once
// The display's sounds through the sound object: a sound played at a
// model's place is a 3D effect there (its height as given), a preloaded one
// has its effect's audio read into the sound manager's cache ahead of its
// first play, and a talking head's voice is a speech line of its speaker
// (stopped as the line of the category the speaker's lines play under).

#include <cstdint>
#include <string>

#include "EDisplay/Services/Utils/AnimationSoundPlayer.h"

namespace ESnd {

class CSound;

class CDisplaySoundBridge final : public ED::IDisplaySound {
public:
    explicit CDisplaySoundBridge(CSound& sound) : m_Sound(sound) {}
    void PlaySoundAt(uint32_t soundID, float x, float y, float z) override;
    void PreloadSound(uint32_t soundID) override;
    void PlaySpeech(const std::string& speaker, const std::string& path) override;
    void StopSpeech(const std::string& speaker) override;

private:
    CSound& m_Sound;
};

}  // namespace ESnd
