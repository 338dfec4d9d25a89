/*
 * Holds one process-wide record of the climate source and the terrain manager that the editor
 * hands over, and answers the tools from it. Nothing is cached, so each question goes to whatever
 * was set last.
 */
#include "MapEditor/Tools/Editing/MapSurfaceData.h"

#include "GGlue/Terrain/TerrainPropsMgr.h"

namespace {

struct SMapSurfaceData {
    std::function<uint32_t()> Climate;
    GGlue::ITerrainPropsMgr* Terrain = nullptr;
};

// Built on first call, so a setter may run even during static initialisation.
SMapSurfaceData& MapSurfaceData() {
    static SMapSurfaceData data;
    return data;
}

}  // namespace

uint32_t GetMapClimateZone() { return MapSurfaceData().Climate ? MapSurfaceData().Climate() : 0; }

void SetMapClimateSource(std::function<uint32_t()> source) { MapSurfaceData().Climate = std::move(source); }

void SetToolTerrainProps(GGlue::ITerrainPropsMgr* terrain) { MapSurfaceData().Terrain = terrain; }

GGlue::ITerrainPropsMgr* GetToolTerrainProps() { return MapSurfaceData().Terrain; }

const std::vector<GGlue::CTerrainMapEditorProps>& GetTerrainTypeEditorData() {
    static const std::vector<GGlue::CTerrainMapEditorProps> none;
    const GGlue::ITerrainPropsMgr* terrain = MapSurfaceData().Terrain;
    return terrain != nullptr ? terrain->GetMapEditorProps() : none;
}
