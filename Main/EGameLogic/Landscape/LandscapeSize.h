#pragma once
// The process-wide size of the current landscape: hi-res width and height
// and low-res width (width + 3) / 4 and height (height + 3) / 4; all -1 while
// no landscape exists.  Set whenever a landscape is constructed, loaded or
// gets new terrain, reset by its destructor.

#include <cstdint>

namespace EGL {

struct SLandscapeSize {
    int32_t HiResX = -1;
    int32_t HiResY = -1;
    int32_t LowResX = -1;
    int32_t LowResY = -1;
};

const SLandscapeSize& GetLandscapeSize();
void SetLandscapeSize(int32_t hiResX, int32_t hiResY);
void ResetLandscapeSize();
// 0 <= x < hi-res width and 0 <= y < hi-res height.
bool IsCellInsideLandscape(int32_t x, int32_t y);

}  // namespace EGL
