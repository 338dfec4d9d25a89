#include "MapEditor/Tools/TerrainType/ToolTerrainType.h"

CTool_TerrainType::CTool_TerrainType() : ITool(302, 211, &m_Dialog) {}
