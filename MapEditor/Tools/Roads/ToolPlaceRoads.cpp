#include "MapEditor/Tools/Roads/ToolPlaceRoads.h"

CTool_PlaceRoads::CTool_PlaceRoads() : ITool(325, 319, &m_Dialog) {}
