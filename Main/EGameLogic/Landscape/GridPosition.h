#pragma once
// EGL::CGridPosition: a square of the map grid (column x, row y).  A square
// is 100 world units; the hi-res node (x, y) and the blocking-grid square
// (x, y) are the same point.

#include <cstdint>

namespace EGL {

class C2DVector;

class CGridPosition {
public:
    int32_t X = 0;
    int32_t Y = 0;

    CGridPosition() = default;
    CGridPosition(int32_t x, int32_t y) : X(x), Y(y) {}

    bool operator==(const CGridPosition& other) const { return X == other.X && Y == other.Y; }
    bool operator!=(const CGridPosition& other) const { return !(*this == other); }

    // The nearest square of a world position (halves rounded up).
    void SetGridPositionFromWorld(const C2DVector& position);
};

// The extent of a square grid of side Side: cells 0 <= x, y < Side.
class CSquareGridBounds {
public:
    int32_t Side = 0;

    CSquareGridBounds() = default;
    explicit CSquareGridBounds(int32_t side) : Side(side) {}

    // Unsigned compares, so negative coordinates lie outside.
    bool IsInside(int32_t x, int32_t y) const {
        return static_cast<uint32_t>(x) < static_cast<uint32_t>(Side) &&
               static_cast<uint32_t>(y) < static_cast<uint32_t>(Side);
    }
    bool IsInside(const CGridPosition& cell) const { return IsInside(cell.X, cell.Y); }
};

}  // namespace EGL
