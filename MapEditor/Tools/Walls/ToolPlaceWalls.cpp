#include "MapEditor/Tools/Walls/ToolPlaceWalls.h"

CTool_PlaceWalls::CTool_PlaceWalls() : ITool(326, 320, &m_Dialog) {}
