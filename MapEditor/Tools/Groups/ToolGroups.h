#pragma once
// CTool_Groups: tool 9 ("GroupPlacer"), which places groups of entities with
// the brush.  Not built yet: it handles no input (the view's mouse and keys
// go on to the camera), draws nothing and its dialog says so.

#include "MapEditor/Tools/ToolDialogWindow.h"

class CTool_GroupsDialog final : public CToolDialogWindow {
public:
    static constexpr int32_t kResource = 222;
    CTool_GroupsDialog() : CToolDialogWindow(kResource) {}
};

class CTool_Groups final : public ITool {
public:
    CTool_Groups();

private:
    CTool_GroupsDialog m_Dialog;
};
