#pragma once
// The resources dialog's view of the open map: the game logic's hi-res
// grid, its terrain and water types, water levels and entities, their
// names from the type data, and the statistics the logic can tell, with
// the display's share: the vertices and textures of the entity types'
// models as far as the display has loaded them, and the textures of the
// terrain types in use (each texture counted once).  The dialog's changes
// are recorded editing operations (one undo group each) and mark the
// document changed.  The landscape quads of each terrain type are the
// display's, counted over the whole map whenever the list is collected;
// the quad sizes (1, 2, 4) are the display's terrain types' `Quads`.

#include <vector>

#include "Platform/Win/Ui/Dialog.h"

namespace Editor {
// The dialog's message map names the window system's BOOL unqualified.
using Platform::Win::BOOL;
}  // namespace Editor

#include "MapEditor/Frame/ResourcesDialog.h"

namespace Editor {

// A player entity type: "P" first and "_" third in its name.
bool IsPlayerEntityTypeName(const std::string& name);

class CLogicResourceMap final : public IResourceMap {
public:
    void BeginCollect() override;
    int32_t GridWidth() override;
    int32_t GridHeight() override;
    int32_t TerrainTypeAt(int32_t x, int32_t y) override;
    int32_t WaterTypeAt(int32_t x, int32_t y) override;
    int32_t WaterHeightAt(int32_t x, int32_t y) override;
    int32_t TerrainHeightAt(int32_t x, int32_t y) override;
    std::vector<int32_t> EntityTypes() override;
    std::string TerrainTypeName(int32_t type) override;
    std::string WaterTypeName(int32_t type) override;
    std::string EntityTypeName(int32_t type) override;
    int32_t TerrainQuads(int32_t type) override;
    bool EntityTypeExecutesTurns(int32_t type) override;
    bool EntityTypeIsOrnamental(int32_t type) override;
    SResourceStatistics Statistics(const std::vector<SResourceEntry>& entries) override;
    void BeginUndoGroup() override;
    void SetTerrainTypeAt(int32_t x, int32_t y, int32_t type) override;
    void SetWaterTypeAt(int32_t x, int32_t y, int32_t type) override;
    void SetWaterHeightAt(int32_t x, int32_t y, int32_t height) override;
    void ReplaceEntityType(int32_t from, int32_t to) override;
    void DeleteEntitiesOfType(int32_t type) override;
    void FocusCamera(int32_t x, int32_t y) override;

private:
    // By terrain type, as the last collection found them.
    std::vector<uint32_t> m_Quads;
};

}  // namespace Editor
