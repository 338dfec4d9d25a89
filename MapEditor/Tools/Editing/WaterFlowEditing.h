#pragma once
// The map's water-flow directions as the water-vector tool changes them:
// world-space directions stored at hi-res positions, from which the
// landscape computes the flow of each body of water.  Nothing without a
// map.

#include <cstddef>
#include <cstdint>

#include "EGameLogic/Core/2DVector.h"

// False when the landscape does not take the direction (off the map, on dry
// land, or where one is stored already).  The place is the direction's
// place among its region's directions (the end by default).
bool AddFlowDirection(int32_t x, int32_t y, const EGL::C2DVector& direction, size_t place = SIZE_MAX);
// False when none is stored there; else the removed direction (and its
// place, when asked).
bool RemoveFlowDirection(int32_t x, int32_t y, EGL::C2DVector& direction, size_t* place = nullptr);
void RecomputeFlow();

// The tool's changes, each recomputing the flow and, when the landscape
// took it and actions are recorded, an undo group of its own.
bool AddFlowDirectionWithUndo(int32_t x, int32_t y, const EGL::C2DVector& direction);
bool RemoveFlowDirectionWithUndo(int32_t x, int32_t y);
