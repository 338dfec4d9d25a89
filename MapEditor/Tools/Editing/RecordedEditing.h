#pragma once
// The landscape changes of the tools, recorded for undo: each tests the
// action recording, appends the action holding the state before the change
// to the current undo group, then changes the map through the editing
// facades.  Positions outside the grids are ignored by the setters and
// answered with -1 (0 for the terrain type) by the getters.

#include <cstdint>

#include "EGameLogic/Core/2DVector.h"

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

// Roads.  Creating begins no group: the road tool begins it.  The entities
// a new road clears from its way are recorded as deleted with it.
uint32_t CreateRoadWithUndo(int32_t player, const EGL::C2DVector& start, const EGL::C2DVector& end, bool trail);
void DeleteRoadWithUndo(uint32_t roadID);
// False when there is no such road.
bool DeleteRoad(uint32_t roadID);
bool IsRoadDeletable(uint32_t roadID);

// The territory of a hi-res position, the change added to the territory
// tool's action when one is given.  Nothing outside the grids.
class CActionTerritory;
void SetTerritoryAt(int32_t x, int32_t y, uint32_t territory, CActionTerritory* recorder);

// Before every clutter change: the clutter's state is saved, and an action
// that brings it back is recorded.
void SaveClutterStateWithUndo();
