#pragma once
// EGL::CExecuteTurnProfiling: the time-stamp profile of the logic's turn:
// the total and one counter per section, each added to by the lap after
// its step.

#include <cstdint>

#include "EGameLogic/Diagnostics/TimeStampProfiling.h"

namespace EGL {

class CExecuteTurnProfiling : public ECore::CTimeStampProfiling {
public:
    enum ESection : uint32_t {
        MetaFormations,
        EntityManager,
        EffectManager,
        Scripting,
        Players,
        DeleteObjects,
        Seasons,
        Weather,
        AI,
        QueuedScriptCalls,
        SectionCount
    };

    void LapSection(ESection section) { Lap(m_Sections[section]); }
    uint64_t GetSection(ESection section) const { return m_Sections[section]; }
    // Zeroes the total and every section.
    void ResetAll();

    // "[EGL] EnM: ..% EfM: ..% Scr: ..% PM: ..% DO: ..% WH: ..% AI: ..% QSC: ..%"
    // with each reported section as a share of the total (the counters
    // themselves when the total is 0); nothing without a buffer.  The
    // meta-formation and seasons counters are measured, not reported.
    void WriteReport(char* buffer, uint32_t size) const;

private:
    uint64_t m_Sections[SectionCount] = {};
};

}  // namespace EGL
