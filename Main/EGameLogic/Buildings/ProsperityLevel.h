#pragma once
// The prosperity level of a building's earned gold: how many of the leading
// factors (in list order) the gold reaches, each factor standing for the
// integer part of factor x maximal earnings; -1 without factors.

#include <cmath>
#include <cstdint>
#include <vector>

namespace EGL {

inline int32_t GetProsperityLevel(uint32_t gold, const std::vector<float>& factors, uint32_t maxEarnings) {
    if (factors.empty()) return -1;
    int32_t level = 0;
    for (float factor : factors) {
        // A threshold beyond any gold (or not a number) is never reached.
        const double threshold = std::trunc(static_cast<double>(factor) * static_cast<double>(maxEarnings));
        if (!(threshold <= static_cast<double>(gold))) break;
        ++level;
    }
    return level;
}

}  // namespace EGL
