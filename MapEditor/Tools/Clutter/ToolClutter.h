#pragma once
// CTool_Clutter: tool 7 ("Clutter"), which places and deletes clutter with
// the brush.  Not built yet: it handles no input (the view's mouse and keys
// go on to the camera), draws nothing and its dialog says so.

#include "MapEditor/Tools/ToolDialogWindow.h"

class CTool_ClutterDialog final : public CToolDialogWindow {
public:
    static constexpr int32_t kResource = 238;
    CTool_ClutterDialog() : CToolDialogWindow(kResource) {}
};

class CTool_Clutter final : public ITool {
public:
    CTool_Clutter();

private:
    CTool_ClutterDialog m_Dialog;
};
