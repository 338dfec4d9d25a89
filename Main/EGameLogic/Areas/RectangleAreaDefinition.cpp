/*
 * Turns a rectangle or a quadrilateral into rows of grid squares. Both setters end in BuildRuns,
 * which snaps the corners to squares and lets the scan converter yield one run per row. Equality
 * looks at the stored corners and angle and not at the runs, so a change to how Set normalises its
 * input also changes which shapes count as equal.
 */
#include "EGameLogic/Areas/RectangleAreaDefinition.h"

#include <algorithm>
#include <utility>

#include "EGameLogic/Areas/ScanConverter.h"
#include "EGameLogic/Core/AngleWrap.h"
#include "EGameLogic/Landscape/CoordConverter.h"

namespace EGL {

void CRectangleAreaDefinition::Set(const C2DVector& a, const C2DVector& b, float angle) {
    // Only the sign of a decides, separately per axis: a (2, -1) with b (-2, 1) gives upper (2, 1)
    // and lower (-2, -1).
    if (a.X >= 0.0f) {
        m_Upper.X = a.X;
        m_Lower.X = b.X;
    } else {
        m_Upper.X = b.X;
        m_Lower.X = a.X;
    }
    if (a.Y >= 0.0f) {
        m_Upper.Y = a.Y;
        m_Lower.Y = b.Y;
    } else {
        m_Upper.Y = b.Y;
        m_Lower.Y = a.Y;
    }
    m_Angle = WrapAngleToFullTurn(angle);
    C2DVector corners[4] = {
        C2DVector(m_Lower.X, m_Lower.Y),
        C2DVector(m_Upper.X, m_Lower.Y),
        C2DVector(m_Upper.X, m_Upper.Y),
        C2DVector(m_Lower.X, m_Upper.Y),
    };
    for (C2DVector& corner : corners) corner.Rotate(m_Angle);
    BuildRuns(corners);
}

void CRectangleAreaDefinition::SetFromCorners(const C2DVector corners[4]) {
    // The corners given are not stored, so definitions built here compare equal whatever squares
    // they cover and must not be told apart with operator==.
    m_Upper = C2DVector(0, 0);
    m_Lower = C2DVector(0, 0);
    m_Angle = 0.0f;
    BuildRuns(corners);
}

bool CRectangleAreaDefinition::operator==(const CRectangleAreaDefinition& other) const {
    return m_Angle == other.m_Angle && m_Upper == other.m_Upper && m_Lower == other.m_Lower;
}

void CRectangleAreaDefinition::Swap(CRectangleAreaDefinition& other) noexcept {
    std::swap(m_Upper, other.m_Upper);
    std::swap(m_Lower, other.m_Lower);
    std::swap(m_Angle, other.m_Angle);
    m_Runs.swap(other.m_Runs);
}

int32_t CRectangleAreaDefinition::GetCellCount() const {
    int32_t count = 0;
    for (const SCellRun& run : m_Runs) count += run.Count;
    return count;
}

void CRectangleAreaDefinition::BuildRuns(const C2DVector corners[4]) {
    m_Runs.clear();
    int32_t xs[4];
    int32_t ys[4];
    for (int i = 0; i < 4; ++i) {
        const CGridPosition cell = CCoordConverter::WorldToGridPos(corners[i]);
        // The bound also keeps the narrowing below lossless: the widest row runs from -4096 to
        // 4096, which is 8193 squares and fits in 16 bits.
        xs[i] = std::clamp(cell.X, -kMaxSquareOffset, kMaxSquareOffset);
        ys[i] = std::clamp(cell.Y, -kMaxSquareOffset, kMaxSquareOffset);
    }
    // The converter yields the rows in ascending order, each row's columns
    // ascending and contiguous from the line's first to its last column: one
    // run per row, the cells sorted by row and column without duplicates.
    CScanConverter converter;
    converter.BeginQuad(xs, ys);
    while (converter.HasMore()) {
        const CGridPosition first = converter.GetCell();
        // Both ends belong to the row: first column -2 and last column 3 make 6 squares.
        const int32_t count = converter.GetLineEndX() - first.X + 1;
        m_Runs.push_back(SCellRun{static_cast<int16_t>(first.X), static_cast<int16_t>(first.Y),
                                  static_cast<int16_t>(count)});
        converter.NextLine();
    }
}

}  // namespace EGL
