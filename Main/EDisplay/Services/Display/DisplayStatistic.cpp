/*
 * Sums section times and draw counters over frames and turns them into two text lines and a
 * history dump. AddLap feeds the sums and the current history line, and EndProfiling closes the
 * frame. UpdateTexts averages what has gathered since its last call and clears it, but leaves the
 * history for Dump.
 */
#include "EDisplay/Services/Display/DisplayStatistic.h"

#include <cstdio>

namespace ED {

void CDisplayStatistic::AddLap(int section, uint64_t ticks) {
    // A section outside the range is dropped without a message.
    if (section < 0 || section >= kProfilingSections) return;
    m_Sections[section] += ticks;
    m_History[m_HistoryLine % kProfilingHistory][section] += ticks;
}

void CDisplayStatistic::EndProfiling() {
    ++m_CountedFrames;
    m_HistoryLine = (m_HistoryLine + 1) % kProfilingHistory;
    // The history is a ring, so the line moved to may still hold an old frame and must be emptied
    // before AddLap adds to it.
    m_History[m_HistoryLine].fill(0);
}

void CDisplayStatistic::UpdateTexts() {
    // With no finished frame the divisor is 1, which avoids dividing by zero.
    const double n = m_CountedFrames > 0 ? static_cast<double>(m_CountedFrames) : 1.0;
    const SFrameCounters& c = m_Counters;
    char buffer[256];
    // The unit maximum is a peak and stays undivided.
    std::snprintf(buffer, sizeof buffer,
                  "R: %.0f (%.0fx%.0f) CiW: %.0f C: %.0f Unit: %0.f (max %.0f) A: %.0f = %.0f (%.0f) A, %.0f D, "
                  "%.0f P, %.0f R SA: %.0f Water: %.0f Ice: %.0f",
                  c.VisibleCells / n, c.BoxWidth / n, c.BoxHeight / n, c.WorldSectors / n, c.VisibleClumps / n,
                  c.Units / n, c.UnitMaximum, (c.AlphaBlend + c.DecalAtomics + c.Particles + c.EffectsAndOpaque) / n,
                  c.AlphaBlend / n, c.AlphaTest / n, c.DecalAtomics / n, c.Particles / n, c.EffectsAndOpaque / n,
                  c.ShadowCasters / n, c.Water / n, c.Ice / n);
    m_Text = buffer;
    double total = 0;
    for (uint64_t ticks : m_Sections) total += static_cast<double>(ticks);
    // Sums of 30 and 10 give 75 and 25 percent; with nothing measured each share is 0.
    auto share = [&](int section) { return total > 0 ? 100.0 * static_cast<double>(m_Sections[section]) / total : 0.0; };
    // Section 3 is not printed but counts in the total, so the shares shown can add up to less
    // than 100.
    std::snprintf(buffer, sizeof buffer,
                  "CVI: %2.0f%% FSD: %2.0f%% LR: %2.0f%% VEM: %2.0f%% O1: %2.0f%% ST: %2.0f%% O2: %2.0f%% SI: %2.0f%% "
                  "UM: %2.0f%% S: %2.0f%% FAA: %2.0f%% RM: %2.0f%%",
                  share(0), share(1), share(2), share(4), share(5), share(6), share(7), share(8), share(9), share(10),
                  share(11), share(12));
    m_Text2 = buffer;
    m_Counters = {};
    m_Sections.fill(0);
    m_CountedFrames = 0;
}

std::string CDisplayStatistic::Dump() const {
    std::string out = "\n\n";
    char value[32];
    // Lines come in storage order, not oldest first.
    for (const auto& line : m_History) {
        for (uint64_t ticks : line) {
            // Whole thousands of ticks: 2500 prints as 2.
            std::snprintf(value, sizeof value, "%10u ", static_cast<unsigned>(ticks / 1000));
            out += value;
        }
        out += "\n";
    }
    out += "\n\n";
    return out;
}

}  // namespace ED
