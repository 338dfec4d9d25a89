/*
 * Forwards the time calls to the clock that Clock::Get() returns. It is fetched again at each call
 * and no reading is kept here, so the clock alone determines the results.
 */
#include "Platform/Win/System/Time.h"

namespace Platform::Win {

DWORD timeGetTime() { return Clock::Get().TimeGetTime(); }

DWORD GetTickCount() { return Clock::Get().GetTickCount(); }

void Sleep(DWORD milliseconds) { Clock::Get().Sleep(milliseconds); }

BOOL QueryPerformanceCounter(uint64_t* count) {
    if (count == nullptr) return FALSE;
    *count = Clock::Get().PerfCounter();
    return TRUE;
}

BOOL QueryPerformanceFrequency(uint64_t* frequency) {
    if (frequency == nullptr) return FALSE;
    *frequency = Clock::Get().PerfFrequency();
    return TRUE;
}

void GetLocalTime(SYSTEMTIME* time) {
    // A null pointer is ignored silently, as the function has no result to report it.
    if (time != nullptr) Clock::Get().LocalTime(time);
}

void GetSystemTime(SYSTEMTIME* time) {
    if (time != nullptr) Clock::Get().UtcTime(time);
}

}  // namespace Platform::Win
