#pragma once
// CTool_PlaceRoads: tool 11 ("PlaceRoads"), which places and deletes roads.
// Not built yet: it handles no input (the view's mouse and keys go on to the
// camera), draws nothing and its dialog says so.

#include "MapEditor/Tools/ToolDialogWindow.h"

class CTool_PlaceRoadsDialog final : public CToolDialogWindow {
public:
    static constexpr int32_t kResource = 239;
    CTool_PlaceRoadsDialog() : CToolDialogWindow(kResource) {}
};

class CTool_PlaceRoads final : public ITool {
public:
    CTool_PlaceRoads();

private:
    CTool_PlaceRoadsDialog m_Dialog;
};
