/*
 * Gives the resources dialog a complete map made of plain arrays, so that tests can run it without
 * the engine. Edits are written to the same arrays the queries read, and a refresh after a
 * replacement or deletion therefore sees the result. Undo groups and camera jumps are merely
 * recorded for the tests to check. The members are public so that a test can also change the map
 * directly.
 */
#pragma once
// The resources dialog's tests' map.

#include <string>
#include <utility>
#include <vector>

#include "MapEditor/Frame/ResourcesDialog.h"

namespace EditorTest {

using Editor::IResourceMap;
using Editor::SResourceEntry;
using Editor::SResourceStatistics;

// A 4 x 3 grid: terrain types 1 (left half) and 2, water type 7 on row 2,
// else 6; terrain height 10, water 20 at (3, 2), 5 elsewhere; entities of
// types 100 ("PU_Serf") x3, 101 ("XD_Tree") x1.
class CSmallMap final : public IResourceMap {
public:
    // The arrays are indexed by row first, so the accessors taking x and y swap the two. Callers
    // must keep x within 0 to 3 and y within 0 to 2, as nothing checks the range.
    int32_t Terrain[3][4] = {{1, 1, 2, 2}, {1, 1, 2, 2}, {1, 1, 2, 2}};
    int32_t WaterType[3][4] = {{6, 6, 6, 6}, {6, 6, 6, 6}, {7, 7, 7, 7}};
    int32_t Water[3][4] = {{5, 5, 5, 5}, {5, 5, 5, 5}, {5, 5, 5, 20}};
    std::vector<int32_t> Entities = {100, 101, 100, 100};
    std::vector<std::pair<int32_t, int32_t>> Focused;
    int UndoGroups = 0;

    int32_t GridWidth() override { return 4; }
    int32_t GridHeight() override { return 3; }
    int32_t TerrainTypeAt(int32_t x, int32_t y) override { return Terrain[y][x]; }
    int32_t WaterTypeAt(int32_t x, int32_t y) override { return WaterType[y][x]; }
    int32_t WaterHeightAt(int32_t x, int32_t y) override { return Water[y][x]; }
    int32_t TerrainHeightAt(int32_t, int32_t) override { return 10; }
    std::vector<int32_t> EntityTypes() override { return Entities; }
    std::string TerrainTypeName(int32_t type) override { return type == 1 ? "Grass" : "rock"; }
    std::string WaterTypeName(int32_t type) override { return type == 6 ? "Sea" : "Lake"; }
    std::string EntityTypeName(int32_t type) override { return type == 100 ? "PU_Serf" : "XD_Tree"; }
    // Gives 3 for Grass and 6 for rock, so mixed-up types show in the list.
    int32_t TerrainQuads(int32_t type) override { return type * 3; }
    bool EntityTypeExecutesTurns(int32_t type) override { return type == 100; }
    bool EntityTypeIsOrnamental(int32_t type) override { return type == 101; }
    // The figures are fixed and ignore the entries passed in, so they stay the same after a
    // replacement.
    SResourceStatistics Statistics(const std::vector<SResourceEntry>&) override {
        SResourceStatistics s;
        s.QuadTextures[0] = 2;
        s.QuadTypes[0] = 2;
        s.Entities = 4;
        s.PlayerEntities = 3;
        s.Vertices = 2048;
        s.PlayerVertices = 1536;
        s.TerrainTextureBytes = 1048576 * 1.5;
        return s;
    }
    // Counts the groups and stores nothing that could be undone.
    void BeginUndoGroup() override { ++UndoGroups; }
    void SetTerrainTypeAt(int32_t x, int32_t y, int32_t type) override { Terrain[y][x] = type; }
    void SetWaterTypeAt(int32_t x, int32_t y, int32_t type) override { WaterType[y][x] = type; }
    void SetWaterHeightAt(int32_t x, int32_t y, int32_t height) override { Water[y][x] = height; }
    void ReplaceEntityType(int32_t from, int32_t to) override {
        for (int32_t& type : Entities) {
            if (type == from) type = to;
        }
    }
    void DeleteEntitiesOfType(int32_t type) override { std::erase(Entities, type); }
    void FocusCamera(int32_t x, int32_t y) override { Focused.push_back({x, y}); }
};

}  // namespace EditorTest
