#pragma once
// EGL::CCoordConverter: the conversions between world positions and grid
// squares shared by the whole logic, the editor tools and the display.  A
// map square is 100 world units; world to grid multiplies by 0.01 in single
// precision.  The class has no state (it is the empty base of the
// landscape); every operation is static.

#include <cstdint>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Landscape/GridPosition.h"

namespace EGL {

// Rounding modes of WorldToGridCoord; any other value means nearest.
enum EWorldToGridMode : int32_t {
    WorldToGridNearest = 0,
    WorldToGridCeiling = 1,
    WorldToGridFloor = 2,
};

class CCoordConverter {
public:
    // The process-wide conversion constants.
    struct SConstants {
        float WorldToGrid;  // 0.01
        float GridToWorld;  // 100
    };
    static const SConstants& GetConstants();

    // v = x * 0.01 in single precision; mode 1 the ceiling, 2 the floor,
    // else floor(v + 0.5).  Values beyond the 32-bit range saturate, NaN
    // gives 0.
    static int32_t WorldToGridCoord(float x, int32_t mode);
    // x * 0.01 truncated toward zero (saturating; NaN gives 0).
    static int32_t WorldToGridTruncated(float x);
    // Nearest mode on both axes.
    static CGridPosition WorldToGridPos(const C2DVector& position);
    static CGridPosition WorldVectorToCell(const C2DVector& position) { return WorldToGridPos(position); }
    static CGridPosition WorldToGridPosRounded(const C2DVector& position, int32_t mode);
    // The low-res cell (4 x 4 squares): nearest integer of x * 0.25 * 0.01.
    static CGridPosition WorldToLowResCell(const C2DVector& position);

    // A square's centre in world units: x * 100.
    static float GridToWorldCoord(int32_t x);
    static C2DVector GridToWorldPos(const CGridPosition& cell);
};

}  // namespace EGL
