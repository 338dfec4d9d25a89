#pragma once
// CTool_PlaceWalls: tool 14 ("PlaceWalls"), which places walls tower by
// tower and deletes their segments.  Not built yet: it handles no input (the
// view's mouse and keys go on to the camera), draws nothing and its dialog
// says so.

#include "MapEditor/Tools/ToolDialogWindow.h"

class CTool_PlaceWallsDialog final : public CToolDialogWindow {
public:
    static constexpr int32_t kResource = 234;
    CTool_PlaceWallsDialog() : CToolDialogWindow(kResource) {}
};

class CTool_PlaceWalls final : public ITool {
public:
    CTool_PlaceWalls();

private:
    CTool_PlaceWallsDialog m_Dialog;
};
