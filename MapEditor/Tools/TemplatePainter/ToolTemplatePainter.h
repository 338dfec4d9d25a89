#pragma once
// CTool_TemplatePainter: tool 17 ("TemplatePainter"), which draws map
// templates with the brush.  Not built yet: it handles no input (the view's
// mouse and keys go on to the camera), draws nothing and its dialog says so.

#include "MapEditor/Tools/ToolDialogWindow.h"

class CTool_TemplatePainterDialog final : public CToolDialogWindow {
public:
    static constexpr int32_t kResource = 237;
    CTool_TemplatePainterDialog() : CToolDialogWindow(kResource) {}
};

class CTool_TemplatePainter final : public ITool {
public:
    CTool_TemplatePainter();

private:
    CTool_TemplatePainterDialog m_Dialog;
};
