#pragma once
// CTool_CopyPaste: tool 8 ("CopyPaste"), which copies a part of the map into
// a pattern and pastes it.  Not built yet: it handles no input (the view's
// mouse and keys go on to the camera), draws nothing and its dialog says so.

#include "MapEditor/Tools/ToolDialogWindow.h"

class CTool_CopyPasteDialog final : public CToolDialogWindow {
public:
    static constexpr int32_t kResource = 172;
    CTool_CopyPasteDialog() : CToolDialogWindow(kResource) {}
};

class CTool_CopyPaste final : public ITool {
public:
    CTool_CopyPaste();

private:
    CTool_CopyPasteDialog m_Dialog;
};
