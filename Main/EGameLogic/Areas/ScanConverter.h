#pragma once
// EGL::CScanConverter: the grid squares covered by a quadrilateral given by
// its four corner squares.  The quadrilateral is scanned row by row from
// its lowest row upward; each row covers every column from the smallest to
// the largest x of the edges that cross it, both included.  An edge crosses
// the rows from its lower to its upper y, both included.
//
//   converter.BeginQuad(xs, ys);
//   while (converter.HasMore()) { use(converter.GetCell()); converter.Step(); }

#include <cstdint>
#include <vector>

#include "EGameLogic/Landscape/GridPosition.h"

namespace EGL {

class CScanConverter {
public:
    struct SEdge {
        int32_t LowerY;
        int32_t UpperY;
        int32_t LowerX;
        int32_t X;  // on the current scan line
        int32_t Dx;
        int32_t Dy;
    };

    // Corners in order around the quadrilateral, each coordinate within
    // +-2^30 (callers clamp what they take from data).
    void BeginQuad(const int32_t x[4], const int32_t y[4]);
    bool HasMore() const { return !m_Pending.empty() || !m_Active.empty(); }
    CGridPosition GetCell() const { return CGridPosition(m_CurrentX + m_OriginX, m_CurrentY + m_OriginY); }
    void Step();
    // The largest column of the current scan line (origin added), and the
    // step past it to the next line: a whole line at once.
    int32_t GetLineEndX() const { return (m_Active.empty() ? m_CurrentX : m_Active.back().X) + m_OriginX; }
    void NextLine();

    // Added to every cell produced.
    void SetOrigin(int32_t x, int32_t y) {
        m_OriginX = x;
        m_OriginY = y;
    }

private:
    void StartScanLine();

    std::vector<SEdge> m_Pending;  // sorted by lower y
    std::vector<SEdge> m_Active;   // sorted by x on the current line
    int32_t m_CurrentX = 0;
    int32_t m_CurrentY = 0;
    int32_t m_OriginX = 0;
    int32_t m_OriginY = 0;
};

}  // namespace EGL
