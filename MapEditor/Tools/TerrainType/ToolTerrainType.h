#pragma once
// CTool_TerrainType: tool 3 ("TerrainType"), which paints terrain textures
// with the brush.  Not built yet: it handles no input (the view's mouse and
// keys go on to the camera), draws nothing and its dialog says so.

#include "MapEditor/Tools/ToolDialogWindow.h"

class CTool_TerrainTypeDialog final : public CToolDialogWindow {
public:
    static constexpr int32_t kResource = 196;
    CTool_TerrainTypeDialog() : CToolDialogWindow(kResource) {}
};

class CTool_TerrainType final : public ITool {
public:
    CTool_TerrainType();

private:
    CTool_TerrainTypeDialog m_Dialog;
};
