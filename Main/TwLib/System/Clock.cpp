#include "TwLib/System/Clock.h"

#include <atomic>

#include "Platform/Common/Clock.h"

namespace Tw {
namespace {

// For a replaced clock (tests): its counter at the first call.
struct SClockStart {
    std::atomic<Platform::Clock*> clock{nullptr};
    std::atomic<uint64_t> count{0};
};

SClockStart g_ClockStart;
// The system clock's counter when the program was loaded.
const uint64_t g_ClockProcessStart = Platform::SystemClock().PerfCounter();

double ClockSeconds(uint64_t counts) {
    const uint64_t frequency = Platform::Clock::Get().PerfFrequency();
    return frequency == 0 ? 0.0 : static_cast<double>(static_cast<long double>(counts) / frequency);
}

}  // namespace

// The stopwatches read the program's clock (Platform::Clock), so a test
// clock drives them too.
uint64_t GetCount() { return Platform::Clock::Get().PerfCounter(); }

uint64_t GetCountFrequency() { return Platform::Clock::Get().PerfFrequency(); }

double GetSecondsSinceStart() {
    Platform::Clock& clock = Platform::Clock::Get();
    const uint64_t now = clock.PerfCounter();
    if (dynamic_cast<Platform::SystemClock*>(&clock) != nullptr) return ClockSeconds(now - g_ClockProcessStart);
    if (g_ClockStart.clock.exchange(&clock) != &clock) g_ClockStart.count = now;
    return ClockSeconds(now - g_ClockStart.count);
}

double GetStopwatchSeconds(const SStopwatch& watch) { return ClockSeconds(watch.stop - watch.start); }

double GetStopwatchMilliseconds(const SStopwatch& watch) { return ClockSeconds(watch.stop - watch.start) * 1000.0; }

}  // namespace Tw
