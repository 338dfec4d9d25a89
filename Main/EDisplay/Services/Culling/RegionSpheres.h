#pragma once
// The bounding spheres of one landscape region of 32 x 32 squares, a
// three-level hierarchy for frustum tests: the whole region, its four
// 16 x 16 quarters (row by row), and its sixteen 8 x 8 blocks grouped by
// quarter (quarter q's blocks are 5 + 4q .. 8 + 4q, row by row).

#include <array>
#include <functional>


namespace ED {

struct SRegionSpheres {
    // x, y, z, radius.
    std::array<std::array<float, 4>, 21> Spheres{};
    float MinHeight = 0.0f;  // the lowest raw terrain height
    float MaxHeight = 0.0f;  // the highest display height
};

// Height samples at square corners (x, y in squares).
using HeightSampler = std::function<float(int x, int y)>;

// Region (column, row): the terrain gives the lower heights, the display
// (landscape) the upper ones.  100 world units a square.
SRegionSpheres ComputeRegionSpheres(int column, int row, const HeightSampler& terrainHeight,
                                    const HeightSampler& displayHeight);

}  // namespace ED
