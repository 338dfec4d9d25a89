/*
 * Places a shared shape on a grid square and steps through its runs with a run index and a step.
 * Acquire and Release both restart these counters, since values left from an earlier shape could
 * point past the new run list.
 */
#include "EGameLogic/Areas/CellRunAreaHolder.h"

#include <utility>

#include "EGameLogic/Landscape/CoordConverter.h"

namespace EGL {

void CCellRunAreaHolder::Acquire(const C2DVector& position, const C2DVector& a, const C2DVector& b,
                                 float orientation) {
    Acquire(CCoordConverter::WorldToGridPos(position), LookupRectangleAreaDefinition(a, b, orientation));
}

void CCellRunAreaHolder::Acquire(const CGridPosition& origin, CRectangleAreaDefinitionCache::CHandle shape) {
    m_Origin = origin;
    m_Shape = std::move(shape);
    RestartCellRunIterator();
}

void CCellRunAreaHolder::Release() {
    m_Shape.Release();
    RestartCellRunIterator();
}

CGridPosition CCellRunAreaHolder::GetCellRunIteratorPosition() const {
    const SCellRun& run = GetRuns()[m_RunIndex];
    return CGridPosition(m_Origin.X + run.X + static_cast<int32_t>(m_Step), m_Origin.Y + run.Y);
}

void CCellRunAreaHolder::AdvanceCellRunIterator() {
    const SCellRun& run = GetRuns()[m_RunIndex];
    // With run.X 3 and Count 2 the steps are 0, 1 and 2, giving columns 3, 4 and 5 from the
    // origin.
    if (m_Step < static_cast<uint32_t>(static_cast<int32_t>(run.Count))) {
        ++m_Step;
    } else {
        ++m_RunIndex;
        m_Step = 0;
    }
}

}  // namespace EGL
