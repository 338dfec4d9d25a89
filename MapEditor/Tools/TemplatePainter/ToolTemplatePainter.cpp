#include "MapEditor/Tools/TemplatePainter/ToolTemplatePainter.h"

CTool_TemplatePainter::CTool_TemplatePainter() : ITool(329, 323, &m_Dialog) {}
