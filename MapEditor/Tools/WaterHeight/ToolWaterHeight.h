#pragma once
// CTool_WaterHeight: tool 6 ("WaterHeight"), which raises and lowers the
// water with the brush.  Not built yet: it handles no input (the view's
// mouse and keys go on to the camera), draws nothing and its dialog says so.

#include "MapEditor/Tools/ToolDialogWindow.h"

class CTool_WaterHeightDialog final : public CToolDialogWindow {
public:
    static constexpr int32_t kResource = 171;
    CTool_WaterHeightDialog() : CToolDialogWindow(kResource) {}
};

class CTool_WaterHeight final : public ITool {
public:
    CTool_WaterHeight();

private:
    CTool_WaterHeightDialog m_Dialog;
};
