#pragma once
// CTool_EntitySelection: tool 1 ("EntitySelect"), which selects entities and
// moves, clones, turns, scales and deletes them.  Not built yet: it handles
// no input (the view's mouse and keys go on to the camera), draws nothing
// and its dialog says so.

#include "MapEditor/Tools/ToolDialogWindow.h"

class CTool_EntitySelectionDialog final : public CToolDialogWindow {
public:
    static constexpr int32_t kResource = 327;
    CTool_EntitySelectionDialog() : CToolDialogWindow(kResource) {}
};

class CTool_EntitySelection final : public ITool {
public:
    CTool_EntitySelection();

private:
    CTool_EntitySelectionDialog m_Dialog;
};
