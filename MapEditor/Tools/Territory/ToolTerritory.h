#pragma once
// CTool_Territory: tool 16 ("Territory"), which assigns territories with the
// brush.  Not built yet: it handles no input (the view's mouse and keys go
// on to the camera), draws nothing and its dialog says so.

#include "MapEditor/Tools/ToolDialogWindow.h"

class CTool_TerritoryDialog final : public CToolDialogWindow {
public:
    static constexpr int32_t kResource = 236;
    CTool_TerritoryDialog() : CToolDialogWindow(kResource) {}
};

class CTool_Territory final : public ITool {
public:
    CTool_Territory();

private:
    CTool_TerritoryDialog m_Dialog;
};
