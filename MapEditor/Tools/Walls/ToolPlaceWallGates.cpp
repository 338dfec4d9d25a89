#include "MapEditor/Tools/Walls/ToolPlaceWallGates.h"

CTool_PlaceWallGates::CTool_PlaceWallGates() : ITool(327, 321, &m_Dialog) {}
