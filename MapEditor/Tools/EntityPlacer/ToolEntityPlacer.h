#pragma once
// CTool_EntityPlacer: tool 2 ("EntityPlacer"), which places entities of the
// type chosen in its dialog.  Not built yet: it handles no input (the view's
// mouse and keys go on to the camera), draws nothing and its dialog says so.

#include "MapEditor/Tools/ToolDialogWindow.h"

class CTool_EntityPlacerDialog final : public CToolDialogWindow {
public:
    static constexpr int32_t kResource = 173;
    CTool_EntityPlacerDialog() : CToolDialogWindow(kResource) {}
};

class CTool_EntityPlacer final : public ITool {
public:
    CTool_EntityPlacer();

private:
    CTool_EntityPlacerDialog m_Dialog;
};
