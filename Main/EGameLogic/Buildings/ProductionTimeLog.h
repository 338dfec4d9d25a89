#pragma once
// EGL::CProductionTimeLog: the turns at which units of one good were produced
// and consumed, one entry per unit, appended in turn order.  Windows count by
// seconds (10 turns each) before the current turn, months by whole months of
// the given length in turns.  A month length of 0 has no months: month counts
// answer 0 and nothing is pruned.

#include <cstdint>
#include <deque>

namespace EGL {

class CProductionTimeLog {
public:
    void AddProduction(uint32_t now, uint32_t count) { Append(ProductionTimes, now, count); }
    void AddConsumption(uint32_t now, uint32_t count) { Append(ConsumptionTimes, now, count); }

    // Entries t with begin <= t < end, end = max(0, now - 10 x secondsAgo),
    // begin = max(0, end - 10 x seconds).
    uint32_t GetProductionInWindow(uint32_t now, uint32_t secondsAgo, uint32_t seconds) const {
        return CountInWindow(ProductionTimes, now, secondsAgo, seconds);
    }
    uint32_t GetConsumptionInWindow(uint32_t now, uint32_t secondsAgo, uint32_t seconds) const {
        return CountInWindow(ConsumptionTimes, now, secondsAgo, seconds);
    }

    // 0: the current month up to (not including) now; k > 0: the k-th whole
    // month before it, 0 when that month lies before turn 0.
    uint32_t GetProductionForMonth(uint32_t now, uint32_t monthTurns, uint32_t monthsAgo) const {
        return CountForMonth(ProductionTimes, now, monthTurns, monthsAgo);
    }
    uint32_t GetConsumptionForMonth(uint32_t now, uint32_t monthTurns, uint32_t monthsAgo) const {
        return CountForMonth(ConsumptionTimes, now, monthTurns, monthsAgo);
    }

    // Drops every entry older than `months` whole months before the current
    // month (nothing while fewer months have passed).
    void Prune(uint32_t now, uint32_t monthTurns, uint32_t months);

    std::deque<uint32_t> ProductionTimes;
    std::deque<uint32_t> ConsumptionTimes;

private:
    static void Append(std::deque<uint32_t>& times, uint32_t now, uint32_t count);
    static uint32_t CountInWindow(const std::deque<uint32_t>& times, uint32_t now, uint32_t secondsAgo,
                                  uint32_t seconds);
    static uint32_t CountForMonth(const std::deque<uint32_t>& times, uint32_t now, uint32_t monthTurns,
                                  uint32_t monthsAgo);
};

}  // namespace EGL
