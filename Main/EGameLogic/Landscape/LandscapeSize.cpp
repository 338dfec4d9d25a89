/*
 * Keeps one shared size record that the cell test reads; at its initial or reset -1 values, that
 * test rejects every cell.
 */
#include "EGameLogic/Landscape/LandscapeSize.h"

namespace EGL {
namespace {

SLandscapeSize g_LandscapeSize;

}  // namespace

const SLandscapeSize& GetLandscapeSize() { return g_LandscapeSize; }

void SetLandscapeSize(int32_t hiResX, int32_t hiResY) {
    g_LandscapeSize.HiResX = hiResX;
    g_LandscapeSize.HiResY = hiResY;
    // Rounds up, so a partial block of four still gets a low-res square: 9 gives 12 / 4 = 3.
    g_LandscapeSize.LowResX = (hiResX + 3) / 4;
    g_LandscapeSize.LowResY = (hiResY + 3) / 4;
}

void ResetLandscapeSize() { g_LandscapeSize = SLandscapeSize(); }

bool IsCellInsideLandscape(int32_t x, int32_t y) {
    return x >= 0 && x < g_LandscapeSize.HiResX && y >= 0 && y < g_LandscapeSize.HiResY;
}

}  // namespace EGL
