/*
 * Estimates what textures and fixed buffers need and picks the best texture quality that fits the
 * usable video memory. Lower level numbers mean larger textures, so the estimates fall as the
 * level rises.
 */
#include "TwRwExt/Engine/VideoMemory.h"

#include <algorithm>

#include "TwRwExt/Engine/TextureQuality.h"

namespace TwRw {

int64_t EstimateTextureMemory(int level, int32_t screenHeight) {
    // A negative level means the one in use. Level 3 at height 600 gives 6 + 51 = 57 megabytes.
    if (level < 0) level = GetTextureQualityLevel();
    const int64_t screen = screenHeight <= 768 ? 6 : screenHeight <= 960 ? 9 : 12;
    static constexpr int64_t kLevel[4] = {267, 101, 61, 51};
    return (screen + kLevel[std::min(level, 3)]) * kMegabyte;
}

int64_t EstimateFixedMemory(int type, bool flag) {
    if (!flag) return type == 1 ? 0x3100000 : type == 2 ? 0xC200000 : 13 * kMegabyte;
    return type == 1 ? 64 * kMegabyte : type == 2 ? 0xFE00000 : 16 * kMegabyte;
}

int64_t EstimateClassMemory(int sizeClass) {
    switch (sizeClass) {
        case 0: return 0;
        case 1: return kMegabyte;
        case 2: return 4 * kMegabyte;
        case 3: return 16 * kMegabyte;
        default: return 64 * kMegabyte;
    }
}

int64_t EstimateCountMemory(int count) { return static_cast<int64_t>(count) * 2 * kMegabyte; }

SVideoMemory ComputeVideoMemory(uint64_t local, uint64_t available) {
    SVideoMemory memory;
    memory.Local = static_cast<int64_t>(local);
    const int64_t avail = static_cast<int64_t>(available);
    // With less available than local, the AGP share is 0 instead of negative, and usable memory
    // drops to what is available.
    memory.Agp = std::min(avail > memory.Local ? avail - memory.Local : 0, kMaxAgpMemory);
    memory.Usable = std::min(memory.Local + memory.Agp, avail);
    return memory;
}

int64_t RequiredVideoMemory(int32_t screenHeight) {
    return kBaseVideoMemory + EstimateTextureMemory(3, screenHeight) + kRequiredMemorySlack;
}

int BestTextureQuality(int64_t usable, int32_t screenHeight) {
    int best = 0;
    for (int level = 0; level < 4; ++level) {
        // Since estimates fall with the level, the number of levels that do not fit is the first
        // level that does. If none fits, the count of 4 is cut to 3.
        if (usable - EstimateTextureMemory(level, screenHeight) - kBaseVideoMemory < 0) ++best;
    }
    return std::min(best, 3);
}

int ChooseTextureQuality(int32_t wanted, int best) {
    // The user may ask for lower quality than the memory allows, not higher: wanted 0 with best 2
    // gives 2, wanted 3 stays 3.
    if (wanted < 0 || wanted < best) wanted = best;
    return std::min<int32_t>(wanted, 3);
}

}  // namespace TwRw
