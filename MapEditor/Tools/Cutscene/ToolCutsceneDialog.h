#pragma once
// CTool_CutsceneDialog: tool 12 ("CutsceneEditor"), the cutscene editor
// window of the editor shell, which is itself the tool: named "Cutscene",
// without description and without a tool dialog.  The editor has no
// cutscene editor yet: as a tool it handles no input and draws nothing.

#include "MapEditor/Tools/Tool.h"

class CTool_CutsceneDialog final : public ITool {
public:
    CTool_CutsceneDialog();
};
