#pragma once
// The local date and time as the log and the crash handler write them.

#include <cstdint>

namespace Tw {

struct SLocalTime {
    int32_t year;    // e.g. 2026
    int32_t month;   // 1 to 12
    int32_t day;     // 1 to 31
    int32_t hour;
    int32_t minute;
    int32_t second;
};

// The current local time (also refreshes the offset the safe form uses).
void GetLocalTime(SLocalTime& time);

// The same inside a signal handler: the current time plus the offset from
// UTC taken at the last GetLocalTime (or PrimeLocalTime) call.  No locks,
// no allocation.
void GetLocalTimeSafe(SLocalTime& time);
void PrimeLocalTime();

// Converts seconds since 1970 (UTC) into calendar fields, without the C
// library (safe in a signal handler).
void SecondsToCalendar(int64_t seconds, SLocalTime& time);

}  // namespace Tw
