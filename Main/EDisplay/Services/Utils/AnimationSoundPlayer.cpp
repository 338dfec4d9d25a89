/*
 * Plays the sound events that an animation passed between two calls. The trigger follows an
 * animation by ID and the player follows one by name, each remembering the time of its last call.
 * Both hand the window from that time to the current one to a shared helper, which looks up the
 * events and sends them to the installed sound interface. The interface and the mute flag are
 * shared by the whole process.
 */
#include "EDisplay/Services/Utils/AnimationSoundPlayer.h"

#include <cstring>

#include "EDisplay/Config/AnimationSoundProps.h"
#include "EDisplay/Props/EntityProps.h"
#include "TwLib/IDManager/IDManager.h"

namespace ED {
namespace {
IDisplaySound* g_DisplaySound = nullptr;
bool g_AnimationSoundsMuted = false;

// Plays the events of the animation passed between the times `from` and
// `to` (seconds; both bounds inclusive); from > to means the animation
// wrapped or restarted in between.
void AnimSoundPlayPassed(uint32_t animation, float from, float to, float x, float y, float z) {
    if (g_AnimationSoundsMuted || g_DisplaySound == nullptr || animation == 0) return;
    const CAnimationSoundProperty* events = GetAnimationSoundProps().Find(animation);
    if (events == nullptr) return;
    // In float, as the times are: 1.9 s is 1900 ms.
    const float fromMs = 1000.0f * from;
    const float toMs = 1000.0f * to;
    for (const SAnimationSoundEvent& event : events->Events) {
        const auto m = static_cast<float>(event.Time);
        // After a wrap from 1.9 s to 0.1 s, events at 1950 ms and 50 ms play, while one at 1000 ms
        // does not.
        const bool plays = to >= from ? (fromMs <= m && m <= toMs) : (m >= fromMs || m <= toMs);
        if (plays) g_DisplaySound->PlaySoundAt(event.SoundID, x, y, z);
    }
}

}  // namespace

void SetDisplaySound(IDisplaySound* sound) { g_DisplaySound = sound; }
IDisplaySound* GetDisplaySound() { return g_DisplaySound; }
void SetAnimationSoundsMuted(bool muted) { g_AnimationSoundsMuted = muted; }
bool AreAnimationSoundsMuted() { return g_AnimationSoundsMuted; }

void CAnimationSoundPlayer::Play(const char* animationName, bool reset, float time, float x, float y, float z) {
    if (animationName == nullptr) animationName = "";
    const bool sameName = m_HasName && std::strcmp(m_Name.c_str(), animationName) == 0;
    // Both window bounds are inclusive, so without this return a paused animation would repeat an
    // event lying exactly at its time.
    if (time == m_LastTime && sameName) return;
    if (reset) {
        m_Name = Tw::CStr("");
        // With the name forgotten, the next call counts as a new animation and starts its window
        // at its own time.
        m_HasName = false;
        return;
    }
    if (!sameName) {
        m_Name = Tw::CStr(animationName);
        m_HasName = true;
        m_LastTime = time;
    }
    if (!g_AnimationSoundsMuted && g_DisplaySound != nullptr) {
        Tw::CIDManager* animations = Tw::GetIDManagerByIndex(Tw::FindIDManagerIndex(kAnimationsIDManagerKey));
        const uint32_t id = animations != nullptr ? animations->GetIDByName(animationName) : 0;
        AnimSoundPlayPassed(id, m_LastTime, time, x, y, z);
    }
    // The time advances even while muted, so unmuting does not play the events passed in the
    // meantime.
    m_LastTime = time;
}

void CAnimationSoundTrigger::Fire(uint32_t animation, bool backwards, float time, float x, float y, float z) {
    if (time == m_Previous && animation == m_Animation) return;
    if (backwards) {
        // Clearing the ID makes the next forward call restart the window at its current time, so
        // the stretch played backwards is not sounded.
        m_Animation = 0;
        return;
    }
    if (animation != m_Animation) {
        m_Animation = animation;
        m_Previous = time;
    }
    AnimSoundPlayPassed(animation, m_Previous, time, x, y, z);
    m_Previous = time;
}

}  // namespace ED
