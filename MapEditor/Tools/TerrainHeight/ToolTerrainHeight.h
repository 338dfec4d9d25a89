#pragma once
// CTool_TerrainHeight: tool 4 ("TerrainHeight"), which raises, lowers,
// smooths and flattens the terrain with the brush.  Not built yet: it
// handles no input (the view's mouse and keys go on to the camera), draws
// nothing and its dialog says so.

#include "MapEditor/Tools/ToolDialogWindow.h"

class CTool_TerrainHeightDialog final : public CToolDialogWindow {
public:
    static constexpr int32_t kResource = 189;
    CTool_TerrainHeightDialog() : CToolDialogWindow(kResource) {}
};

class CTool_TerrainHeight final : public ITool {
public:
    CTool_TerrainHeight();

private:
    CTool_TerrainHeightDialog m_Dialog;
};
