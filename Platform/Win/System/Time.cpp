#include "Platform/Win/System/Time.h"

#include <chrono>
#include <thread>

namespace Platform::Win {
namespace {

uint64_t TimeMilliseconds() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

}  // namespace

DWORD timeGetTime() { return static_cast<DWORD>(TimeMilliseconds()); }

DWORD GetTickCount() { return static_cast<DWORD>(TimeMilliseconds()); }

void Sleep(DWORD milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

BOOL QueryPerformanceCounter(uint64_t* count) {
    if (count == nullptr) return FALSE;
    *count = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return TRUE;
}

BOOL QueryPerformanceFrequency(uint64_t* frequency) {
    if (frequency == nullptr) return FALSE;
    *frequency = static_cast<uint64_t>(std::chrono::steady_clock::period::den);
    return TRUE;
}

}  // namespace Platform::Win
