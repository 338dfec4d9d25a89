#pragma once
// Plays the sound events of an animation whose time was passed since the
// last call, through the display's sound interface.

#include <cstdint>
#include <string>

#include "TwLib/Strings/Str.h"

namespace ED {

// The display's sound interface: plays a sound at a world position, loads a
// sound ahead of its first play, and speaks the talking heads' voices (a
// voice file started under its speaker's name; stopped by that name).
class IDisplaySound {
public:
    virtual ~IDisplaySound() = default;
    virtual void PlaySoundAt(uint32_t soundID, float x, float y, float z) = 0;
    virtual void PreloadSound(uint32_t soundID) = 0;
    virtual void PlaySpeech(const std::string& speaker, const std::string& path) = 0;
    virtual void StopSpeech(const std::string& speaker) = 0;
};

// Borrowed; null: nothing plays, nothing is preloaded and heads are silent.  This is where
// the game's sound object joins the display: whoever owns the sound object
// installs an IDisplaySound over it once both exist (before models are
// preloaded, so that their animations' sounds load too) and takes it out
// again before the sound object goes.
void SetDisplaySound(IDisplaySound* sound);
IDisplaySound* GetDisplaySound();

// The process-wide mute flag of the animation sounds.
void SetAnimationSoundsMuted(bool muted);
bool AreAnimationSoundsMuted();

// The sound trigger of an animation driver: after each update it plays the
// events of the driver's animation whose times were passed since the
// previous call.  A new animation starts its window at its current time, so
// only an event lying exactly there plays in that call; backwards play is
// silent.
class CAnimationSoundTrigger {
public:
    // time: the driver's animation time in seconds; x, y, z: where the
    // animated model stands.
    void Fire(uint32_t animation, bool backwards, float time, float x, float y, float z);

    uint32_t GetAnimation() const { return m_Animation; }
    float GetPreviousTime() const { return m_Previous; }

private:
    uint32_t m_Animation = 0;
    float m_Previous = 0.0f;
};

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
