#pragma once
// The window system's clock calls, forwarded to the program's one clock
// (Platform::Clock): under a test's manual clock Sleep returns at once and
// moves the counters on.  The millisecond counters wrap at 2^32.

#include "Platform/Common/Clock.h"
#include "Platform/Win/Ui/Types.h"

namespace Platform::Win {

using SYSTEMTIME = Platform::SystemTime;

DWORD timeGetTime();
DWORD GetTickCount();
void Sleep(DWORD milliseconds);
BOOL QueryPerformanceCounter(uint64_t* count);
BOOL QueryPerformanceFrequency(uint64_t* frequency);
void GetLocalTime(SYSTEMTIME* time);
void GetSystemTime(SYSTEMTIME* time);

}  // namespace Platform::Win
