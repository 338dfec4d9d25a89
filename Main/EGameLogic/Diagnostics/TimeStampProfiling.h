#pragma once
// ECore::CTimeStampProfiling: counts processor time-stamp ticks for the
// sections of a measured span (the logic turn, the display frame).  Start()
// marks the span's beginning, Lap(counter) adds the ticks since the previous
// lap (or the start) to a section counter, Stop() adds the ticks since the
// start to the total.  All differences are unsigned 64-bit and wrap.

#include <cstdint>

namespace ECore {

// The processor's time-stamp counter (read without a serialising
// instruction); a monotonic nanosecond count where there is none.
uint64_t ReadTimeStampCounter();

class CTimeStampProfiling {
public:
    CTimeStampProfiling() = default;
    virtual ~CTimeStampProfiling() = default;

    void Start();
    uint64_t Stop();
    void Reset() { m_Total = 0; }
    void Lap(uint64_t& sectionCounter);

    uint64_t GetStartMark() const { return m_StartMark; }
    uint64_t GetTotal() const { return m_Total; }
    uint64_t GetLapMark() const { return m_LapMark; }

private:
    uint64_t m_StartMark = 0;
    uint64_t m_Total = 0;
    uint64_t m_LapMark = 0;
};

}  // namespace ECore
