/*
 * Zeroes the turn profile and formats it into a caller's buffer, scaling the section counters by
 * the total so that they print as percentages.
 */
#include "EGameLogic/GameLogic/ExecuteTurnProfiling.h"

#include <cstdio>

namespace EGL {

void CExecuteTurnProfiling::ResetAll() {
    Reset();
    for (uint64_t& section : m_Sections) section = 0;
}

void CExecuteTurnProfiling::WriteReport(char* buffer, uint32_t size) const {
    if (buffer == nullptr || size == 0) return;
    const double total = static_cast<double>(GetTotal());
    // With a total of 200 the factor is 0.5, so a section counter of 50 prints as 25.0.
    const double f = total != 0.0 ? 100.0 / total : 1.0;
    const auto share = [&](ESection section) { return f * static_cast<double>(m_Sections[section]); };
    snprintf(buffer, size,
             "[EGL] EnM: %4.1f%% EfM: %4.1f%% Scr: %4.1f%% PM: %4.1f%% DO: %4.1f%% WH: %4.1f%% AI: %4.1f%% QSC: %4.1f%%",
             share(EntityManager), share(EffectManager), share(Scripting), share(Players), share(DeleteObjects),
             share(Weather), share(AI), share(QueuedScriptCalls));
}

}  // namespace EGL
