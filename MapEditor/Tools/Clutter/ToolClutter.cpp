#include "MapEditor/Tools/Clutter/ToolClutter.h"

CTool_Clutter::CTool_Clutter() : ITool(317, 318, &m_Dialog) {}
