#pragma once
// Plays the sound events of an animation whose time was passed since the
// last call, through the display's sound interface.

#include <cstdint>

#include "TwLib/Strings/Str.h"

namespace ED {

// The display's sound interface: plays a sound at a world position.
class IDisplaySound {
public:
    virtual ~IDisplaySound() = default;
    virtual void PlaySoundAt(uint32_t soundID, float x, float y, float z) = 0;
};

// Borrowed; null: nothing plays.
void SetDisplaySound(IDisplaySound* sound);
IDisplaySound* GetDisplaySound();

// The process-wide mute flag of the animation sounds.
void SetAnimationSoundsMuted(bool muted);
bool AreAnimationSoundsMuted();

class CAnimationSoundPlayer {
public:
    // time in seconds; the events come from the process-wide animation
    // sound map, the animation found by name in the animation IDs.
    void Play(const char* animationName, bool reset, float time, float x, float y, float z);

    const Tw::CStr& GetName() const { return m_Name; }
    float GetLastTime() const { return m_LastTime; }

private:
    Tw::CStr m_Name;
    bool m_HasName = false;
    float m_LastTime = 0.0f;
};

}  // namespace ED
