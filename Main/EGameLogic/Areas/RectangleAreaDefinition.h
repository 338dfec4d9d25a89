#pragma once
// EGL::CRectangleAreaDefinition: the grid squares that a rectangle turned by
// an angle covers, as one run of squares per row.  The rectangle is given by
// two corners in world units relative to the position at which the area is
// placed (an entity's blocking area, a road strip); the runs are relative to
// that position's square.  Definitions are shared through the logic's
// rectangle area definition cache.

#include <cstdint>
#include <vector>

#include "EGameLogic/Core/2DVector.h"

namespace EGL {

// The squares (X + s, Y) for s = 0 .. Count - 1 (Count at least 1).
struct SCellRun {
    int16_t X;
    int16_t Y;
    int16_t Count;
};
static_assert(sizeof(SCellRun) == 6);

class CRectangleAreaDefinition {
public:
    // Turned corners are held within this many squares of the origin: an
    // area that reaches further covers every square of the largest map
    // anyway, and the bound keeps absurd type data from building areas of
    // billions of squares.
    static constexpr int32_t kMaxSquareOffset = 4096;

    // Corners (0, 0), angle 0, no squares.
    CRectangleAreaDefinition() = default;

    // Per axis, the coordinate of a that lies on a's side of 0 becomes the
    // upper corner's and b's the lower corner's (for a.X >= 0: upper X = a.X,
    // lower X = b.X, else the reverse; likewise for Y).  The angle is wrapped
    // into [0, 2 pi); the runs are rebuilt.
    void Set(const C2DVector& a, const C2DVector& b, float angle);
    // A quadrilateral given by four corners in world units relative to the
    // origin square, in order around it (stored corners (0, 0), angle 0).
    void SetFromCorners(const C2DVector corners[4]);

    // The same angle and the same two stored corners, exactly.
    bool operator==(const CRectangleAreaDefinition& other) const;
    bool operator!=(const CRectangleAreaDefinition& other) const { return !(*this == other); }

    void Swap(CRectangleAreaDefinition& other) noexcept;

    const C2DVector& GetUpperCorner() const { return m_Upper; }
    const C2DVector& GetLowerCorner() const { return m_Lower; }
    float GetAngle() const { return m_Angle; }
    // Sorted by row; one run per row.
    const std::vector<SCellRun>& GetRuns() const { return m_Runs; }
    // The number of squares the runs cover.
    int32_t GetCellCount() const;

private:
    // Scan-converts the quadrilateral of the corners' nearest squares.
    void BuildRuns(const C2DVector corners[4]);

    C2DVector m_Upper;
    C2DVector m_Lower;
    float m_Angle = 0.0f;
    std::vector<SCellRun> m_Runs;
};

}  // namespace EGL
