#include "MapEditor/Tools/EntityPlacer/ToolEntityPlacer.h"

CTool_EntityPlacer::CTool_EntityPlacer() : ITool(299, 209, &m_Dialog) {}
