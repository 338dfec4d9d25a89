#include "MapEditor/Tools/WaterHeight/ToolWaterHeight.h"

CTool_WaterHeight::CTool_WaterHeight() : ITool(297, 215, &m_Dialog) {}
