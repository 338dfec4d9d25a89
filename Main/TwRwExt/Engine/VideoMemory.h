#pragma once
// Video memory: what the card offers, what the textures of a quality level
// take at a screen height, and the best level that fits.  Byte counts are
// 64-bit: cards with more than 2 GB must not wrap.

#include <cstdint>

namespace TwRw {

inline constexpr int64_t kMegabyte = 0x100000;
// What the engine needs besides its textures.
inline constexpr int64_t kBaseVideoMemory = 0xD00000;
inline constexpr int64_t kMaxAgpMemory = 0x2000000;
inline constexpr int64_t kRequiredMemorySlack = 0x10000;

// Texture memory of a quality level (0 .. 3; higher levels count as 3, a
// negative level stands for the level in use) at a screen height.
int64_t EstimateTextureMemory(int level, int32_t screenHeight);
// The further estimates of the same family.
int64_t EstimateFixedMemory(int type, bool flag);
int64_t EstimateClassMemory(int sizeClass);
int64_t EstimateCountMemory(int count);

struct SVideoMemory {
    int64_t Local = 0;
    int64_t Agp = 0;
    int64_t Usable = 0;
};

// AGP is what the available memory has beyond the local one, at most 32 MB;
// usable is the smaller of local + AGP and available.
SVideoMemory ComputeVideoMemory(uint64_t local, uint64_t available);

// The memory the engine needs at the least: base + level 3's textures + slack.
int64_t RequiredVideoMemory(int32_t screenHeight);

// The number of levels (at most 3) whose textures do not fit beside the base.
int BestTextureQuality(int64_t usable, int32_t screenHeight);

// The level the options ask for, raised to the best level when it is
// negative or better than that, and at most 3.
int ChooseTextureQuality(int32_t wanted, int best);

}  // namespace TwRw
