#pragma once
// What the surface tools know of the open map beyond its grids: the map's
// climate zone (from the map document) and the terrain types' editor data
// (from the type data), both handed over by the editor at start-up.

#include <cstdint>
#include <functional>
#include <vector>

namespace GGlue {
class ITerrainPropsMgr;
class CTerrainMapEditorProps;
}  // namespace GGlue

// The climate zone of the open map (0 before the editor sets a source).
uint32_t GetMapClimateZone();
void SetMapClimateSource(std::function<uint32_t()> source);

// The terrain types' manager the tools read (not owned; null: none).
void SetToolTerrainProps(GGlue::ITerrainPropsMgr* terrain);
GGlue::ITerrainPropsMgr* GetToolTerrainProps();
// The editor data by terrain type index; empty without a manager.
const std::vector<GGlue::CTerrainMapEditorProps>& GetTerrainTypeEditorData();
