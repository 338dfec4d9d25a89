#include "MapEditor/Tools/CopyPaste/ToolCopyPaste.h"

CTool_CopyPaste::CTool_CopyPaste() : ITool(295, 305, &m_Dialog) {}
