#pragma once
// A channel's fade: from the volume it had when the fade began to a target,
// in whole percent steps of the elapsed time; when the time is up the volume
// becomes 0 and the completion callback runs (it deletes the fade).

#include <cstdint>

#include "SoundLibrary/Util/SndCallback.h"

class CSndChannelBase;
class CSndManager;

class alignas(16) CSndFade {
public:
    CSndFade(CSndChannelBase* channel, uint32_t durationMs, float target, float start, uint32_t startTime,
             const CSndUtlCallback1<CSndManager, CSndChannelBase*>& onFinished);

    // Begins again from `start` at `now`.
    void Restart(uint32_t durationMs, float target, float start, uint32_t now);
    // One step at `now`.  May delete this fade (through the callback).
    void Step(uint32_t now);

    float GetTarget() const { return m_Target; }
    float GetStart() const { return m_Start; }
    uint32_t GetDuration() const { return m_Duration; }

private:
    CSndChannelBase* m_Channel;
    uint32_t m_Duration;
    float m_Target;
    float m_Start;
    uint32_t m_StartTime;
    SSndExported<void, CSndChannelBase*> m_OnFinished;
};
