/*
 * Measures spans and their sections by subtracting stored marks from a running tick counter.
 */
#include "EGameLogic/Diagnostics/TimeStampProfiling.h"

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#else
#include <chrono>
#endif

namespace ECore {

uint64_t ReadTimeStampCounter() {
#if defined(__x86_64__) || defined(__i386__)
    return __rdtsc();
#else
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
#endif
}

void CTimeStampProfiling::Start() {
    m_StartMark = ReadTimeStampCounter();
    // Without this the first lap would reach back to the previous span's mark.
    m_LapMark = m_StartMark;
}

// The start mark stays: started at 100, stops at 130 and 150 add 30 and 50.
uint64_t CTimeStampProfiling::Stop() {
    const uint64_t span = ReadTimeStampCounter() - m_StartMark;
    m_Total += span;
    return span;
}

void CTimeStampProfiling::Lap(uint64_t& sectionCounter) {
    const uint64_t now = ReadTimeStampCounter();
    sectionCounter += now - m_LapMark;
    // Reusing now leaves no ticks uncounted between laps.
    m_LapMark = now;
}

}  // namespace ECore
