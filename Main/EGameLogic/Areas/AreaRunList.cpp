/*
 * Appends a copy of each run of a turned rectangle, reordering X, Y to row, column; earlier runs
 * stay in place.
 */
#include "EGameLogic/Areas/AreaRunList.h"

#include "EGameLogic/Areas/RectangleAreaDefinitionCache.h"

namespace EGL {

void CAreaRunList::AppendArea(const C2DVector& a, const C2DVector& b, float orientation) {
    const CRectangleAreaDefinitionCache::CHandle shape = LookupRectangleAreaDefinition(a, b, orientation);
    for (const SCellRun& run : shape.GetRuns()) m_Runs.push_back(SRun{run.Y, run.X, run.Count});
}

}  // namespace EGL
