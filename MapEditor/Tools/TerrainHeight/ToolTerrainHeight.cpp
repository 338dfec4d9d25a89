#include "MapEditor/Tools/TerrainHeight/ToolTerrainHeight.h"

CTool_TerrainHeight::CTool_TerrainHeight() : ITool(296, 212, &m_Dialog) {}
