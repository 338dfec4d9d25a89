#include "MapEditor/Tools/Territory/ToolTerritory.h"

CTool_Territory::CTool_Territory() : ITool(316, 315, &m_Dialog) {}
