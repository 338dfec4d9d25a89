#pragma once
// The shape of the sample map's land, as plain functions of a world position
// (world units, 100 a square): a plain with rolling hills, a mountain in
// the north-east whose top is snow, a highland in the north-west that ends
// in a cliff, and a valley from the north edge to the south, in which a
// river runs down into a lake.  The west and the east of the valley are the
// homes of the two players.  Everything is computed from fixed numbers, so
// the generator and the tests see the same land.

#include <cstdint>

#include "MapEditor/Tools/Editing/MapBorder.h"

namespace SampleMap {

// 257 x 257 nodes: 256 x 256 squares, 64 x 64 cells of 4 x 4 squares for the
// terrain and water types.
constexpr int32_t kNodes = 257;
constexpr float kWorldSize = 25600.0f;
constexpr int32_t kCellSquares = 4;
constexpr int32_t kCells = (kNodes - 1) / kCellSquares;

struct SPoint {
    float X;
    float Y;
};

// The players' homes: the middle of each settlement.
constexpr SPoint kWestHome{5600.0f, 10400.0f};
constexpr SPoint kEastHome{19800.0f, 9600.0f};
// The radius of each player's territory around its home.
constexpr float kHomeRadius = 5200.0f;

// The middle of the flower meadow east of the east home.
constexpr SPoint kFlowerMeadow{21600.0f, 13600.0f};

// The lake at the valley's south end.
constexpr SPoint kLakeCentre{12800.0f, 5600.0f};
constexpr float kLakeRadius = 2600.0f;
constexpr float kLakeLevel = 2020.0f;

// The highland: everything west of kHighlandEast and north of
// kHighlandSouth stands kHighlandRise higher, with a cliff along both edges.
constexpr float kHighlandEast = 8400.0f;
constexpr float kHighlandSouth = 17600.0f;
constexpr float kHighlandRise = 1000.0f;

// The mountain's top.
constexpr SPoint kMountainTop{17500.0f, 22500.0f};
// Snow lies on ground at least this high.
constexpr float kSnowLine = 6200.0f;

// The terrain height at a world position (before a building levels it).
float GroundHeight(float x, float y);

// The river's middle line from its spring at the north edge down to the
// lake, as a line of kRiverPoints points.
constexpr int32_t kRiverPoints = 6;
SPoint RiverPoint(int32_t index);

// The river: the distance from the position to the river's middle line, and
// the river's water level at the nearest point of the line.
float RiverDistance(float x, float y, float* level);
float LakeDistance(float x, float y);

// The water of a cell (0 .. kCells - 1 each way): false when the cell holds
// none; else the water type's name ("River" or "Lake") and its level.
bool CellWater(int32_t cellX, int32_t cellY, const char** type, float* level);

// The terrain type's name for a cell, from its heights, its steepness and
// the water near it: "Snow", "Cliff", "Rock", "Sand", "Meadow", "Mud" or
// "Grass" (the map's border blackens the cells outside it when the land
// is written: MapCellTerrain).
const char* CellTerrain(int32_t cellX, int32_t cellY);
// The type the map holds: the border's own outside the border, else
// CellTerrain.
const char* MapCellTerrain(int32_t cellX, int32_t cellY);

// Whether the ground at the position is dry, not steep and not the cliff
// (where trees, rocks and animals may stand).
bool IsOpenGround(float x, float y);

// The border that the editor cuts round a map of this size whenever it
// saves it (MapEditor/Tools/Editing/MapBorder.h): nothing outside it
// survives an editor's save, so the map holds nothing there.
const Editor::SMapBorder& SampleMapBorder();

// Whether the position lies inside the map's circle of radius width / 2 -
// 18 squares about the middle, where everything stands: well inside the
// border's ellipse, so that the editor's border keeps every entity (the
// sample map's test through the border checks it).
bool IsInsideMapBorder(float x, float y);

// Whether the territory grid's square (column, row) may belong to a
// territory: inside the border's circle of the territories.
bool HoldsTerritory(int32_t column, int32_t row);

// The highest and the lowest node height of a cell.
void CellHeightRange(int32_t cellX, int32_t cellY, float* lowest, float* highest);

}  // namespace SampleMap
