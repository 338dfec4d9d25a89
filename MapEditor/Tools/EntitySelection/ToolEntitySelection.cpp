#include "MapEditor/Tools/EntitySelection/ToolEntitySelection.h"

CTool_EntitySelection::CTool_EntitySelection() : ITool(300, 210, &m_Dialog) {}
