/*
 * Builds a region's sphere hierarchy from the bottom up. Heights are sampled only for the sixteen
 * blocks; the quarters and then the region merge the blocks' lowest and highest values, so a
 * parent's height range covers its children's.
 */
#include "EDisplay/Services/Culling/RegionSpheres.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace ED {

namespace {
constexpr int REGION_SQUARES = 32, BLOCK_SQUARES = 8;
constexpr float SQUARE = 100.0f;

// The sphere goes through the corners of the box over the square area from lo to hi. For side 8,
// lo 0 and hi 600, half is 400 and dz 300, so the radius is sqrt(320000 + 90000), about 640.3.
std::array<float, 4> SquareSphere(int x, int y, int side, float lo, float hi) {
    const float half = 50.0f * static_cast<float>(side);
    const float dz = (hi - lo) / 2.0f;
    return {SQUARE * static_cast<float>(x) + half, SQUARE * static_cast<float>(y) + half, (lo + hi) / 2.0f,
            std::sqrt(2.0f * half * half + dz * dz)};
}
}  // namespace

SRegionSpheres ComputeRegionSpheres(int column, int row, const HeightSampler& terrainHeight,
                                    const HeightSampler& displayHeight) {
    SRegionSpheres out;
    const int x0 = column * REGION_SQUARES, y0 = row * REGION_SQUARES;
    float blockLo[4][4], blockHi[4][4];  // [block row][block column]
    for (int by = 0; by < 4; ++by) {
        for (int bx = 0; bx < 4; ++bx) {
            float lo = FLT_MAX, hi = -FLT_MAX;
            // Both ends are included, 9 x 9 corners a block, so edge corners shared with
            // neighbouring blocks or regions count in each of them.
            for (int j = 0; j <= BLOCK_SQUARES; ++j) {
                for (int i = 0; i <= BLOCK_SQUARES; ++i) {
                    const int x = x0 + bx * BLOCK_SQUARES + i, y = y0 + by * BLOCK_SQUARES + j;
                    lo = std::min(lo, terrainHeight(x, y));
                    hi = std::max(hi, displayHeight(x, y));
                }
            }
            blockLo[by][bx] = lo, blockHi[by][bx] = hi;
        }
    }
    float regionLo = FLT_MAX, regionHi = -FLT_MAX;
    for (int q = 0; q < 4; ++q) {
        const int qx = q % 2, qy = q / 2;
        float lo = FLT_MAX, hi = -FLT_MAX;
        for (int b = 0; b < 4; ++b) {
            // For q = 1 and b = 2 this gives bx = 2 and by = 1, stored at index 5 + 4 + 2 = 11.
            const int bx = qx * 2 + b % 2, by = qy * 2 + b / 2;
            lo = std::min(lo, blockLo[by][bx]), hi = std::max(hi, blockHi[by][bx]);
            out.Spheres[5 + 4 * q + b] = SquareSphere(x0 + bx * BLOCK_SQUARES, y0 + by * BLOCK_SQUARES, BLOCK_SQUARES,
                                                      blockLo[by][bx], blockHi[by][bx]);
        }
        out.Spheres[1 + q] = SquareSphere(x0 + qx * 16, y0 + qy * 16, 16, lo, hi);
        regionLo = std::min(regionLo, lo), regionHi = std::max(regionHi, hi);
    }
    out.Spheres[0] = SquareSphere(x0, y0, REGION_SQUARES, regionLo, regionHi);
    out.MinHeight = regionLo, out.MaxHeight = regionHi;
    return out;
}

}  // namespace ED
