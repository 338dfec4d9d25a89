/*
 * Counts the units that fall into a span of turns by reducing windows and months alike to one
 * half-open range and searching the queue for its two ends. Both the binary searches and the
 * pruning from the front need sorted queues, so turns must be appended without going backwards.
 */
#include "EGameLogic/Buildings/ProductionTimeLog.h"

#include <algorithm>

namespace EGL {

namespace {

// Entries t with begin <= t < end (the queue is sorted by turn).
uint32_t CountBetween(const std::deque<uint32_t>& times, uint64_t begin, uint64_t end) {
    if (begin >= end) return 0;
    const auto first = std::lower_bound(times.begin(), times.end(), begin,
                                        [](uint32_t t, uint64_t v) { return t < v; });
    const auto last = std::lower_bound(first, times.end(), end, [](uint32_t t, uint64_t v) { return t < v; });
    return static_cast<uint32_t>(last - first);
}

uint64_t MonthStart(uint32_t now, uint32_t monthTurns) {
    return static_cast<uint64_t>(monthTurns) * (now / monthTurns);
}

}  // namespace

void CProductionTimeLog::Append(std::deque<uint32_t>& times, uint32_t now, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) times.push_back(now);
}

uint32_t CProductionTimeLog::CountInWindow(const std::deque<uint32_t>& times, uint32_t now, uint32_t secondsAgo,
                                           uint32_t seconds) {
    // The 64-bit factors keep long spans from overflowing, and both ends stop at 0 instead of
    // wrapping. At turn 1000 with secondsAgo 10 and seconds 20, turns 700 to 899 are counted.
    const uint64_t back = 10ull * secondsAgo;
    const uint64_t end = now > back ? now - back : 0;
    const uint64_t length = 10ull * seconds;
    const uint64_t begin = end > length ? end - length : 0;
    return CountBetween(times, begin, end);
}

uint32_t CProductionTimeLog::CountForMonth(const std::deque<uint32_t>& times, uint32_t now, uint32_t monthTurns,
                                           uint32_t monthsAgo) {
    if (monthTurns == 0) return 0;
    // At turn 250 with months of 100 turns, monthsAgo 0 counts turns 200 to 249, 1 counts 100 to
    // 199, and 3 answers 0.
    const uint64_t start = MonthStart(now, monthTurns);
    if (monthsAgo == 0) return CountBetween(times, start, now);
    const uint64_t back = static_cast<uint64_t>(monthsAgo) * monthTurns;
    if (start < back) return 0;
    return CountBetween(times, start - back, start - back + monthTurns);
}

void CProductionTimeLog::Prune(uint32_t now, uint32_t monthTurns, uint32_t months) {
    if (monthTurns == 0) return;
    const uint64_t start = MonthStart(now, monthTurns);
    const uint64_t back = static_cast<uint64_t>(months) * monthTurns;
    if (start < back) return;
    // At turn 250 with months of 100 turns and one month kept, entries below 100 go.
    const uint64_t bound = start - back;
    for (std::deque<uint32_t>* times : {&ProductionTimes, &ConsumptionTimes}) {
        while (!times->empty() && times->front() < bound) times->pop_front();
    }
}

}  // namespace EGL
