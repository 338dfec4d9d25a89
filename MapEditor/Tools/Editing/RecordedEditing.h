#pragma once
// The landscape changes of the tools, recorded for undo: each tests the
// action recording, appends the action holding the state before the change
// to the current undo group, then changes the map through the editing
// facades.  Positions outside the grids are ignored by the setters and
// answered with -1 (0 for the terrain type) by the getters.

#include <cstdint>

// Hi-res position.
void SetTerrainHeightWithUndo(int32_t x, int32_t y, int32_t height);
// Low-res positions.
void SetWaterHeightWithUndo(int32_t x, int32_t y, int32_t height);
void SetTerrainTypeWithUndo(int32_t x, int32_t y, uint32_t type);
void SetWaterTypeWithUndo(int32_t x, int32_t y, uint32_t type);

int32_t GetTerrainHeight(int32_t x, int32_t y);
uint32_t GetTerrainType(int32_t x, int32_t y);
int32_t GetWaterType(int32_t x, int32_t y);
int32_t GetWaterHeight(int32_t x, int32_t y);

// Before every clutter change: the clutter's state is saved, and an action
// that brings it back is recorded.
void SaveClutterStateWithUndo();
