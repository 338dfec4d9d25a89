/*
 * Chooses an animation phase that keeps its distance from those already used in a range of
 * records. Choosing merges the lists into one sorted set and takes the first wide enough gap, and
 * assigning writes the result back to the same records.
 */
#include "EDisplay/Services/Utils/FreePhase.h"

#include <algorithm>
#include <set>

namespace ED {
namespace {

constexpr int32_t kPhaseCircle = 100;
constexpr int32_t kMinimumGap = 30;

}  // namespace

Platform::Rand15& GetPhaseRandom() {
    static Platform::Rand15 s_Random(1);
    return s_Random;
}

int32_t ChooseFreePhase(const std::vector<PhaseList>& records, uint32_t first, uint32_t count) {
    std::set<int32_t> used;
    // The sum is formed in 64 bits so that first + count cannot wrap; records past the end are
    // ignored.
    for (uint64_t i = first; i < static_cast<uint64_t>(first) + count && i < records.size(); ++i) {
        used.insert(records[i].begin(), records[i].end());
    }
    if (used.empty()) return GetPhaseRandom().Next() % kPhaseCircle;
    for (auto it = used.begin(); it != used.end(); ++it) {
        const int32_t a = *it;
        const auto next = std::next(it);
        // The last phase is paired with the first one a full circle on, so a single used phase 50
        // has a gap of 100.
        const int32_t b = next != used.end() ? *next : *used.begin() + kPhaseCircle;
        const int32_t gap = b - a;
        if (gap > kMinimumGap) {
            const int32_t r = GetPhaseRandom().Next() % 20;
            // The offset never exceeds gap - 30, which leaves at least 15 to both neighbours. For
            // phases 10, 40 and 70 the gap from 70 to 110 is 40; a draw of 15 is cut to 5 and
            // gives 90, a draw of 4 gives 89.
            const int32_t offset = gap < r + kMinimumGap ? (gap - kMinimumGap) / 2 : r;
            return ((a + 15 + offset) % kPhaseCircle + kPhaseCircle) % kPhaseCircle;
        }
    }
    return -1;
}

bool TestFreePhase(const std::vector<PhaseList>& records, uint32_t first, uint32_t count) {
    // A successful test also draws from the generator, so it shifts the phases chosen afterwards.
    return ChooseFreePhase(records, first, count) >= 0;
}

int32_t AssignFreePhase(std::vector<PhaseList>& records, uint32_t first, uint32_t count) {
    const int32_t phase = ChooseFreePhase(records, first, count);
    if (phase < 0) return phase;
    for (uint64_t i = first; i < static_cast<uint64_t>(first) + count && i < records.size(); ++i) {
        PhaseList& list = records[i];
        list.insert(std::upper_bound(list.begin(), list.end(), phase), phase);
    }
    return phase;
}

}  // namespace ED
