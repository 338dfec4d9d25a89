#pragma once
// ED::CDisplayStatistic: the frame's counters and profiling laps, turned
// into the two statistics texts and a dump of the last 64 frames.

#include <array>
#include <cstdint>
#include <string>

namespace ED {

inline constexpr int kProfilingSections = 13;
inline constexpr int kProfilingHistory = 64;

struct SFrameCounters {
    double VisibleCells = 0, BoxWidth = 0, BoxHeight = 0, WorldSectors = 0, VisibleClumps = 0, Units = 0,
           UnitMaximum = 0, AlphaBlend = 0, AlphaTest = 0, DecalAtomics = 0, Particles = 0, EffectsAndOpaque = 0,
           ShadowCasters = 0, Water = 0, Ice = 0;
};

class CDisplayStatistic {
public:
    // Counts one frame (the frame's first step).
    void CountFrame() { ++m_Frames; }
    uint32_t GetFrameCount() const { return m_Frames; }
    // Adds ticks to a section (out-of-range sections are ignored) and to
    // the current history line.
    void AddLap(int section, uint64_t ticks);
    // Closes the current history line.
    void EndProfiling();
    SFrameCounters& Counters() { return m_Counters; }

    // Rebuilds both texts from the totals (per-frame averages, section
    // shares in percent without section 3) and clears the totals.
    void UpdateTexts();
    const char* GetText() const { return m_Text.c_str(); }
    const char* GetText2() const { return m_Text2.c_str(); }
    // "\n\n", 64 lines of 13 "%10u " values (ticks / 1000), "\n\n".
    std::string Dump() const;

private:
    uint32_t m_Frames = 0;
    uint32_t m_CountedFrames = 0;
    SFrameCounters m_Counters;
    std::array<uint64_t, kProfilingSections> m_Sections{};
    std::array<std::array<uint64_t, kProfilingSections>, kProfilingHistory> m_History{};
    uint32_t m_HistoryLine = 0;
    std::string m_Text;
    std::string m_Text2;
};

}  // namespace ED
