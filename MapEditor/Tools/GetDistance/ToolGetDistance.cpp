#include "MapEditor/Tools/GetDistance/ToolGetDistance.h"

CTool_GetDistance::CTool_GetDistance() : ITool(304, 324) {}
