/*
 * Moves a channel's volume along a straight line over time and reports to its owner when the time
 * is up.
 */
#include "SoundLibrary/Manager/SndFade.h"

#include <cmath>

#include "SoundLibrary/Channels/SndChannel.h"

CSndFade::CSndFade(CSndChannelBase* channel, uint32_t durationMs, float target, float start, uint32_t startTime,
                   const CSndUtlCallback1<CSndManager, CSndChannelBase*>& onFinished)
    : m_Channel(channel), m_Duration(durationMs), m_Target(target), m_Start(start), m_StartTime(startTime) {
    onFinished.Export(m_OnFinished);
}

void CSndFade::Restart(uint32_t durationMs, float target, float start, uint32_t now) {
    m_Duration = durationMs;
    m_Target = target;
    m_Start = start;
    m_StartTime = now;
}

void CSndFade::Step(uint32_t now) {
    const uint32_t elapsed = now - m_StartTime;
    // A duration of 0 fails this test in the first step, so the division below never sees 0.
    if (elapsed < m_Duration) {
        // Multiplied in 64 bits, since elapsed x 100 can exceed 32. From 0 to 0.5 in 400 ms, 150
        // ms give 37 percent and volume 0.185.
        const uint32_t percent = uint32_t(uint64_t(elapsed) * 100 / m_Duration);
        const float delta = std::fabs(m_Start - m_Target) * float(percent) / 100.0f;
        m_Channel->SetVolume(m_Target < m_Start ? m_Start - delta : m_Start + delta);
        return;
    }
    m_Channel->SetVolume(0.0f);
    CSndChannelBase* channel = m_Channel;
    if (m_OnFinished.IsBound()) m_OnFinished(channel);  // last: deletes this fade
}
