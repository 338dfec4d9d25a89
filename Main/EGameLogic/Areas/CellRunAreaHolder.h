#pragma once
// EGL::CCellRunAreaHolder: a shared cell-run area (a turned rectangle's
// runs from the logic's rectangle area definition cache) placed at the
// nearest square of a world position, with the landscape's area walk over
// it.
//
// The landscape's area walk visits, for each run {x, y, count}, the squares
// (origin.x + x + s, origin.y + y) for s = 0 .. count: count + 1 squares, the
// square after the run's last one included.  Blocking, locking, levelling
// and measuring under buildings all use this walk, and stored maps depend on
// the footprints it gives; the area predicates walk exactly count squares
// per run instead (CAreaRunList).
//
//   holder.Acquire(position, a, b, orientation);
//   for (; !holder.IsCellRunIteratorAtEnd(); holder.AdvanceCellRunIterator())
//       use(holder.GetCellRunIteratorPosition());

#include <algorithm>
#include <cstdint>
#include <vector>

#include "EGameLogic/Areas/RectangleAreaDefinitionCache.h"
#include "EGameLogic/Landscape/GridPosition.h"

namespace EGL {

class CCellRunAreaHolder {
public:
    CCellRunAreaHolder() = default;
    ~CCellRunAreaHolder() = default;

    // Origin := the nearest square of the position; the shape for (a, b,
    // orientation) comes from the logic's cache (a shared empty shape when a
    // and b coincide within 1e-10).  The previous shape loses this user; the
    // walk starts at the first run.
    void Acquire(const C2DVector& position, const C2DVector& a, const C2DVector& b, float orientation);
    // The same with the shape given.
    void Acquire(const CGridPosition& origin, CRectangleAreaDefinitionCache::CHandle shape);
    // Drops the shape; the run list becomes the shared empty list.
    void Release();

    const CGridPosition& GetOrigin() const { return m_Origin; }
    const CRectangleAreaDefinitionCache::CHandle& GetShape() const { return m_Shape; }
    const std::vector<SCellRun>& GetRuns() const { return m_Shape.GetRuns(); }

    // The area walk.
    uint32_t GetCellRunCount() const { return static_cast<uint32_t>(GetRuns().size()); }
    bool IsCellRunIteratorAtEnd() const { return m_RunIndex >= GetCellRunCount(); }
    // Only while not at the end.
    CGridPosition GetCellRunIteratorPosition() const;
    // s + 1 while s < count (unsigned), else the next run with s = 0.
    void AdvanceCellRunIterator();
    void RestartCellRunIterator() {
        m_RunIndex = 0;
        m_Step = 0;
    }

private:
    CRectangleAreaDefinitionCache::CHandle m_Shape;
    uint32_t m_RunIndex = 0;
    uint32_t m_Step = 0;
    CGridPosition m_Origin;
};

// Calls visit(x, y) for every square of the landscape's area walk over the
// area placed at the position.
template <class F>
void ForEachCellOfAreaWalk(const C2DVector& position, const C2DVector& a, const C2DVector& b, float orientation,
                           F&& visit) {
    CCellRunAreaHolder holder;
    holder.Acquire(position, a, b, orientation);
    for (; !holder.IsCellRunIteratorAtEnd(); holder.AdvanceCellRunIterator()) {
        const CGridPosition cell = holder.GetCellRunIteratorPosition();
        visit(cell.X, cell.Y);
    }
}

// The same walk a run at a time: visit(y, x0, x1) for the squares x0 .. x1
// (both included) of each run, in the walk's order.
template <class F>
void ForEachRunOfAreaWalk(const C2DVector& position, const C2DVector& a, const C2DVector& b, float orientation,
                          F&& visit) {
    CCellRunAreaHolder holder;
    holder.Acquire(position, a, b, orientation);
    const CGridPosition& origin = holder.GetOrigin();
    for (const SCellRun& run : holder.GetRuns()) {
        const int32_t x = origin.X + run.X;
        // Runs never have a negative count; such a run would stand for one square here.
        visit(origin.Y + run.Y, x, x + std::max<int32_t>(run.Count, 0));
    }
}

}  // namespace EGL
