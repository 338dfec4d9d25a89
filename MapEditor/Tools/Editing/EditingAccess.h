#pragma once
// The open map's editing facades as the editor's recorded operations and
// undo actions reach them; each is null without a game logic.  Grid sizes
// are those of the map's hi-res terrain (positions 0 .. W-1 by 0 .. H-1)
// and of its low-res terrain-type and water grid; 0 without a map.

#include <cstdint>
#include <functional>
#include <vector>

namespace EGL {
class IEditingInterfaces;
class ISurfaceEditing;
class IClutterEditing;
class IEntitiesEditing;
class ITerritoryEditing;
class CLandscape;
}  // namespace EGL

EGL::IEditingInterfaces* EditedInterfaces();
EGL::ISurfaceEditing* EditedTerrain();
EGL::ISurfaceEditing* EditedWater();
EGL::IClutterEditing* EditedClutter();
EGL::IEntitiesEditing* EditedEntities();
EGL::ITerritoryEditing* EditedTerritories();
EGL::CLandscape* EditedMapLandscape();

struct SGridSize {
    int32_t X = 0;
    int32_t Y = 0;
    bool Contains(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < X && y < Y; }
};
SGridSize GetHiResGridSize();
SGridSize GetLowResGridSize();
// Moves a position beyond an edge to the other side's (WrapBrush); nothing
// for an empty grid.
void WrapIntoGrid(int32_t& x, int32_t& y, const SGridSize& size);

// The IDs of the map's entities (those not being removed), in slot order.
std::vector<uint32_t> MapEntityIDs();

// The landscape rebuilds its blocking over the rectangle; nothing without a map.
void RebuildBlocking(int32_t minX, int32_t minY, int32_t maxX, int32_t maxY);

// A tool changed the map: the map document is marked as modified through
// the marker the editor sets (nothing without one).
void MarkMapModified();
void SetMapModifiedMarker(std::function<void()> marker);

// The player the tools build for: the document's current player through
// the source the editor sets, 1 (the document's first choice) without one.
int32_t GetToolPlayer();
void SetToolPlayerSource(std::function<int32_t()> source);
