#include "EDisplay/Services/Utils/AnimationSoundPlayer.h"

#include <cstring>

#include "EDisplay/Config/AnimationSoundProps.h"
#include "EDisplay/Props/EntityProps.h"
#include "TwLib/IDManager/IDManager.h"

namespace ED {
namespace {
IDisplaySound* g_DisplaySound = nullptr;
bool g_AnimationSoundsMuted = false;
}  // namespace

void SetDisplaySound(IDisplaySound* sound) { g_DisplaySound = sound; }
IDisplaySound* GetDisplaySound() { return g_DisplaySound; }
void SetAnimationSoundsMuted(bool muted) { g_AnimationSoundsMuted = muted; }
bool AreAnimationSoundsMuted() { return g_AnimationSoundsMuted; }

void CAnimationSoundPlayer::Play(const char* animationName, bool reset, float time, float x, float y, float z) {
    if (animationName == nullptr) animationName = "";
    const bool sameName = m_HasName && std::strcmp(m_Name.c_str(), animationName) == 0;
    if (time == m_LastTime && sameName) return;
    if (reset) {
        m_Name = Tw::CStr("");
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
        const CAnimationSoundProperty* events = id != 0 ? GetAnimationSoundProps().Find(id) : nullptr;
        if (events != nullptr) {
            // In float, as the times are: 1.9 s is 1900 ms.
            const float from = 1000.0f * m_LastTime;
            const float to = 1000.0f * time;
            for (const SAnimationSoundEvent& event : events->Events) {
                const auto m = static_cast<float>(event.Time);
                const bool plays = time >= m_LastTime ? (from <= m && m <= to) : (m >= from || m <= to);
                if (plays) g_DisplaySound->PlaySoundAt(event.SoundID, x, y, z);
            }
        }
    }
    m_LastTime = time;
}

}  // namespace ED
