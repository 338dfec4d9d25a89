/*
 * A stopwatch holds two raw counter readings, and the conversion functions turn their difference
 * into time, so start it first, stop it next and read it last.
 */
#pragma once
// The high-resolution clock and stopwatches.

#include <cstdint>

namespace Tw {

uint64_t GetCount();
uint64_t GetCountFrequency();
double GetSecondsSinceStart();

struct SStopwatch {
    uint64_t start = 0;
    uint64_t stop = 0;
};

inline void InitStopwatch(SStopwatch& watch) { watch = SStopwatch{}; }
inline void StartStopwatch(SStopwatch& watch) { watch.start = GetCount(); }
inline void StopStopwatch(SStopwatch& watch) { watch.stop = GetCount(); }
double GetStopwatchSeconds(const SStopwatch& watch);
double GetStopwatchMilliseconds(const SStopwatch& watch);

}  // namespace Tw
