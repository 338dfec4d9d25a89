#include "MapEditor/Tools/WaterVectors/ToolSetWaterVectors.h"

CTool_SetWaterVectors::CTool_SetWaterVectors() : ITool(328, 322) {}
