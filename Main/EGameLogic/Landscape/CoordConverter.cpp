/*
 * Converts between world units and grid squares by scaling with one shared pair of factors, then
 * turning the result into an integer through a common guarded cast. The position functions apply
 * the single-coordinate ones to each axis. A square's centre lies on a multiple of 100, so nearest
 * rounding finds the square that contains a point.
 */
#include "EGameLogic/Landscape/CoordConverter.h"

#include <cmath>

namespace EGL {
namespace {

// Float to int32, saturating; NaN gives 0.
int32_t CoordConverterToInt(float value) {
    if (std::isnan(value)) return 0;
    // This bound is 2^31, because INT32_MAX itself has no exact float. Casting a float outside the
    // int32 range is undefined, so both ends are caught before the cast.
    if (value >= 2147483648.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(value);
}

int32_t CoordConverterRound(float v, int32_t mode) {
    switch (mode) {
        case WorldToGridCeiling:
            return CoordConverterToInt(std::ceil(v));
        case WorldToGridFloor:
            return CoordConverterToInt(std::floor(v));
        default:
            // Halves go up on both sides of zero: 2.5 gives 3 and -2.5 gives -2, so squares stay
            // equally wide across the origin.
            return CoordConverterToInt(std::floor(v + 0.5f));
    }
}

}  // namespace

const CCoordConverter::SConstants& CCoordConverter::GetConstants() {
    static const SConstants constants{0.01f, 100.0f};
    return constants;
}

int32_t CCoordConverter::WorldToGridCoord(float x, int32_t mode) {
    const float v = x * GetConstants().WorldToGrid;
    return CoordConverterRound(v, mode);
}

// Differs from the floor mode below zero: -150 gives -1 here, but -2 there.
int32_t CCoordConverter::WorldToGridTruncated(float x) {
    return CoordConverterToInt(std::trunc(x * GetConstants().WorldToGrid));
}

CGridPosition CCoordConverter::WorldToGridPos(const C2DVector& position) {
    return CGridPosition(WorldToGridCoord(position.X, WorldToGridNearest),
                         WorldToGridCoord(position.Y, WorldToGridNearest));
}

CGridPosition CCoordConverter::WorldToGridPosRounded(const C2DVector& position, int32_t mode) {
    return CGridPosition(WorldToGridCoord(position.X, mode), WorldToGridCoord(position.Y, mode));
}

CGridPosition CCoordConverter::WorldToLowResCell(const C2DVector& position) {
    const float factor = GetConstants().WorldToGrid;
    // Cell centres lie 400 units apart: x = 700 scales to 1.75 and gives cell 2, centred at 800.
    const float x = position.X * 0.25f * factor;
    const float y = position.Y * 0.25f * factor;
    return CGridPosition(CoordConverterRound(x, WorldToGridNearest), CoordConverterRound(y, WorldToGridNearest));
}

float CCoordConverter::GridToWorldCoord(int32_t x) {
    return static_cast<float>(x) * GetConstants().GridToWorld;
}

C2DVector CCoordConverter::GridToWorldPos(const CGridPosition& cell) {
    return C2DVector(GridToWorldCoord(cell.X), GridToWorldCoord(cell.Y));
}

void CGridPosition::SetGridPositionFromWorld(const C2DVector& position) {
    *this = CCoordConverter::WorldToGridPos(position);
}

}  // namespace EGL
