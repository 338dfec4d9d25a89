#include "MapEditor/Tools/Cutscene/ToolCutsceneDialog.h"

CTool_CutsceneDialog::CTool_CutsceneDialog() : ITool(std::u16string(u"Cutscene"), 0) {}
