/*
 * Turns a tool number into a newly allocated tool, handed out only through the ITool interface, so
 * callers need none of the concrete classes included here. Nothing is cached: two calls with the
 * same number give two independent objects, each owned by its caller.
 */
#include "MapEditor/Tools/ToolSet.h"

#include "MapEditor/Tools/Clutter/ToolClutter.h"
#include "MapEditor/Tools/CopyPaste/ToolCopyPaste.h"
#include "MapEditor/Tools/Cutscene/ToolCutsceneDialog.h"
#include "MapEditor/Tools/EntityPlacer/ToolEntityPlacer.h"
#include "MapEditor/Tools/EntitySelection/ToolEntitySelection.h"
#include "MapEditor/Tools/GetDistance/ToolGetDistance.h"
#include "MapEditor/Tools/Groups/ToolGroups.h"
#include "MapEditor/Tools/Roads/ToolPlaceRoads.h"
#include "MapEditor/Tools/TemplatePainter/ToolTemplatePainter.h"
#include "MapEditor/Tools/TerrainHeight/ToolTerrainHeight.h"
#include "MapEditor/Tools/TerrainType/ToolTerrainType.h"
#include "MapEditor/Tools/Territory/ToolTerritory.h"
#include "MapEditor/Tools/Walls/ToolPlaceWallGates.h"
#include "MapEditor/Tools/Walls/ToolPlaceWalls.h"
#include "MapEditor/Tools/WaterHeight/ToolWaterHeight.h"
#include "MapEditor/Tools/WaterType/ToolWaterType.h"
#include "MapEditor/Tools/WaterVectors/ToolSetWaterVectors.h"

// The returned pointer deletes the tool through ITool, so that base needs a virtual destructor.
// The numbers are written out because callers pass them as plain integers; moving a case changes
// which tool an existing ID makes.
std::unique_ptr<ITool> CreateEditorTool(uint32_t id) {
    switch (id) {
        case 1: return std::make_unique<CTool_EntitySelection>();
        case 2: return std::make_unique<CTool_EntityPlacer>();
        case 3: return std::make_unique<CTool_TerrainType>();
        case 4: return std::make_unique<CTool_TerrainHeight>();
        case 5: return std::make_unique<CTool_WaterType>();
        case 6: return std::make_unique<CTool_WaterHeight>();
        case 7: return std::make_unique<CTool_Clutter>();
        case 8: return std::make_unique<CTool_CopyPaste>();
        case 9: return std::make_unique<CTool_Groups>();
        case 10: return std::make_unique<CTool_GetDistance>();
        case 11: return std::make_unique<CTool_PlaceRoads>();
        case 12: return std::make_unique<Editor::CTool_CutsceneDialog>();
        case 13: return std::make_unique<CTool_SetWaterVectors>();
        case 14: return std::make_unique<CTool_PlaceWalls>();
        case 15: return std::make_unique<CTool_PlaceWallGates>();
        case 16: return std::make_unique<CTool_Territory>();
        case 17: return std::make_unique<CTool_TemplatePainter>();
        // Reached by 0, by 18 and above, and by a negative number, which becomes a huge unsigned
        // one. Callers must test for null before using the tool.
        default: return nullptr;
    }
}
