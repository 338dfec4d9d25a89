#pragma once
// CTool_PlaceWallGates: tool 15 ("PlaceWallGates"), which places, turns and
// deletes wall gates.  Not built yet: it handles no input (the view's mouse
// and keys go on to the camera), draws nothing and its dialog says so.

#include "MapEditor/Tools/ToolDialogWindow.h"

class CTool_PlaceWallGatesDialog final : public CToolDialogWindow {
public:
    static constexpr int32_t kResource = 328;
    CTool_PlaceWallGatesDialog() : CToolDialogWindow(kResource) {}
};

class CTool_PlaceWallGates final : public ITool {
public:
    CTool_PlaceWallGates();

private:
    CTool_PlaceWallGatesDialog m_Dialog;
};
