#pragma once
// EGL::CAreaRunList: the runs of one or more turned rectangles copied out of
// the logic's rectangle area definition cache, for the area predicates that
// test every placement a square search tries.  The copy is taken once (the
// cache handle is released at once), and each run is walked over exactly
// its count squares, unlike the landscape's area walk (CCellRunAreaHolder).

#include <cstdint>
#include <vector>

#include "EGameLogic/Core/2DVector.h"

namespace EGL {

class CAreaRunList {
public:
    struct SRun {
        int32_t RowOffset;
        int32_t ColumnOffset;
        int32_t Count;
    };

    // Appends the runs of the area (corners relative to the placement,
    // orientation in radians).
    void AppendArea(const C2DVector& a, const C2DVector& b, float orientation);
    void Clear() { m_Runs.clear(); }

    const std::vector<SRun>& GetRuns() const { return m_Runs; }
    bool IsEmpty() const { return m_Runs.empty(); }

    // Walks the squares of the runs placed at (column, row), run by run, s =
    // 0 .. count - 1; stops and answers false at the first square for which
    // test(x, y) answers false; true after the last (also for no runs).
    template <class F>
    bool AllSquares(int32_t column, int32_t row, F&& test) const {
        for (const SRun& run : m_Runs) {
            const int32_t y = row + run.RowOffset;
            for (int32_t s = 0; s < run.Count; ++s) {
                if (!test(column + run.ColumnOffset + s, y)) return false;
            }
        }
        return true;
    }

private:
    std::vector<SRun> m_Runs;
};

}  // namespace EGL
