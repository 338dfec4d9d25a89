#include "MapEditor/Tools/Groups/ToolGroups.h"

CTool_Groups::CTool_Groups() : ITool(313, 312, &m_Dialog) {}
