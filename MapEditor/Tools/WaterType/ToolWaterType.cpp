#include "MapEditor/Tools/WaterType/ToolWaterType.h"

CTool_WaterType::CTool_WaterType() : ITool(301, 213, &m_Dialog) {}
