#pragma once
// CTool_WaterType: tool 5 ("WaterType"), which paints water textures with
// the brush.  Not built yet: it handles no input (the view's mouse and keys
// go on to the camera), draws nothing and its dialog says so.

#include "MapEditor/Tools/ToolDialogWindow.h"

class CTool_WaterTypeDialog final : public CToolDialogWindow {
public:
    static constexpr int32_t kResource = 326;
    CTool_WaterTypeDialog() : CToolDialogWindow(kResource) {}
};

class CTool_WaterType final : public ITool {
public:
    CTool_WaterType();

private:
    CTool_WaterTypeDialog m_Dialog;
};
