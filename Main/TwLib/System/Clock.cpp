#include "TwLib/System/Clock.h"

#include <ctime>

namespace Tw {
namespace {

struct SClock {
    uint64_t frequency;
    long double secondsPerCount;
    long double millisecondsPerCount;
    uint64_t startCount;
};

uint64_t ReadCounter() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

const SClock& Clock() {
    static const SClock clock = [] {
        SClock c{};
        c.frequency = 1000000000ull;
        c.secondsPerCount = 1.0L / static_cast<long double>(c.frequency);
        c.millisecondsPerCount = 1000.0L / static_cast<long double>(c.frequency);
        c.startCount = ReadCounter();
        return c;
    }();
    return clock;
}

}  // namespace

uint64_t GetCount() {
    Clock();
    return ReadCounter();
}

uint64_t GetCountFrequency() { return Clock().frequency; }

double GetSecondsSinceStart() {
    const SClock& c = Clock();
    const int64_t delta = static_cast<int64_t>(ReadCounter() - c.startCount);
    return static_cast<double>(static_cast<long double>(delta) * c.secondsPerCount);
}

double GetStopwatchSeconds(const SStopwatch& watch) {
    return static_cast<double>(static_cast<long double>(watch.stop - watch.start) * Clock().secondsPerCount);
}

double GetStopwatchMilliseconds(const SStopwatch& watch) {
    return static_cast<double>(static_cast<long double>(watch.stop - watch.start) * Clock().millisecondsPerCount);
}

}  // namespace Tw
