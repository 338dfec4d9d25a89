#pragma once

#include <algorithm>

#include "EGameLogic/Regions/EntityRegionGrids.h"

namespace EGL {

// The columns or rows a span covers, limited to the grid: false when none.
bool GetGridSpan(float low, float high, int32_t count, int32_t& first, int32_t& last);

template <class F>
void ForEachEntityInGridArea(const C2DVector& lower, const C2DVector& upper, F&& accept) {
    CEntityRegionGrids* grids = GetEntityRegionGrids();
    if (grids == nullptr) return;
    const CEntityRegionArray& grid = grids->GetGlobal();
    int32_t firstColumn, lastColumn, firstRow, lastRow;
    if (GetGridSpan(lower.X, upper.X, grid.GetColumns(), firstColumn, lastColumn) &&
        GetGridSpan(lower.Y, upper.Y, grid.GetRows(), firstRow, lastRow)) {
        for (int32_t row = firstRow; row <= lastRow; ++row) {
            for (int32_t column = firstColumn; column <= lastColumn; ++column) {
                const CEntityRegion* region = grid.GetRegion(column, row);
                for (uint32_t category = 0; category < CEntityRegion::kListCount; ++category) {
                    for (CEntity* entity : region->GetList(category)) accept(entity);
                }
            }
        }
    }
    for (CEntity* entity : grid.GetOutsideEntities()) accept(entity);
}

}  // namespace EGL
