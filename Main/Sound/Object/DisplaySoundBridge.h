#pragma once
// The display's animation sounds through the sound object: a sound played
// at a model's place is a 3D effect there (its height as given), and a
// preloaded one has its effect's audio read into the sound manager's cache
// ahead of its first play.

#include <cstdint>

#include "EDisplay/Services/Utils/AnimationSoundPlayer.h"

namespace ESnd {

class CSound;

class CDisplaySoundBridge final : public ED::IDisplaySound {
public:
    explicit CDisplaySoundBridge(CSound& sound) : m_Sound(sound) {}
    void PlaySoundAt(uint32_t soundID, float x, float y, float z) override;
    void PreloadSound(uint32_t soundID) override;

private:
    CSound& m_Sound;
};

}  // namespace ESnd
