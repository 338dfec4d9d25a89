/*
 * Turns the brush's circle into the list of low-res cells a tool may paint, using the wrap setting
 * and the current grid size.
 */
#include "MapEditor/Tools/Editing/BrushCells.h"

#include <algorithm>

#include "MapEditor/Settings/ConfigManager.h"
#include "MapEditor/Tools/Editing/EditingAccess.h"

void CollectPaintCells(const CSupport_TerrainBrush& brush, std::vector<SBrushCell>& cells) {
    brush.CollectCellsInCircle(cells);
    const bool wrap = GetConfigManager().Get(ConfigWrapBrush) != 0;
    const SGridSize size = GetLowResGridSize();
    for (SBrushCell& cell : cells) {
        if (wrap) WrapIntoGrid(cell.X, cell.Y, size);
    }
    // Runs after the wrapping, or cells beyond an edge would be lost before they could move
    // across. Without a map the size is 0 by 0 and no cell remains.
    cells.erase(std::remove_if(cells.begin(), cells.end(),
                               [&size](const SBrushCell& cell) { return !size.Contains(cell.X, cell.Y); }),
                cells.end());
}
