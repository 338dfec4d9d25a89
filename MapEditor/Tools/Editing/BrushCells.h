#pragma once
// The low-res cells a painting tool changes under the brush: those of the
// brush's circle, moved to the other side of the map where they lie beyond
// an edge while WrapBrush is on; cells off the map are left out.

#include <vector>

#include "MapEditor/Tools/SupportTerrainBrush.h"

void CollectPaintCells(const CSupport_TerrainBrush& brush, std::vector<SBrushCell>& cells);
