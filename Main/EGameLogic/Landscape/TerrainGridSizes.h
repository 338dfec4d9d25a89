#pragma once
// The sizes of a terrain grid as files give them: 0 .. maxNodes nodes per
// axis and totals of size + 2 (the one-node border).

#include <cstdint>

namespace EGL {

inline bool AreTerrainGridSizesValid(int64_t sizeX, int64_t sizeY, int64_t totalX, int64_t totalY, int32_t maxNodes) {
    return sizeX >= 0 && sizeY >= 0 && sizeX <= maxNodes && sizeY <= maxNodes && totalX == sizeX + 2 &&
           totalY == sizeY + 2;
}

}  // namespace EGL
