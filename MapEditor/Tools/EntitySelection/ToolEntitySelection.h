#pragma once
// CTool_EntitySelection: tool 1 ("EntitySelect"), which selects entities and
// moves, clones, turns, scales and deletes them.  Built so far: a left
// double click while exactly one entity is selected opens its property
// dialog.  Everything else (the band, the moves, the keys) is not built yet:
// those events go on to the camera, the tool draws nothing and its dialog
// lists nothing.

#include <cstdint>
#include <functional>

#include "MapEditor/Tools/ToolDialogWindow.h"

class CTool_EntitySelectionDialog final : public CToolDialogWindow {
public:
    static constexpr int32_t kResource = 327;
    CTool_EntitySelectionDialog() : CToolDialogWindow(kResource) {}
};

class CTool_EntitySelection final : public ITool {
public:
    // Opens the single property dialog of the entity (the dialogs sit above
    // the tools: the program gives it at start-up).
    using PropertiesOpener = std::function<void(uint32_t entityID)>;
    static void SetPropertiesOpener(PropertiesOpener opener);

    CTool_EntitySelection();

    bool HandleInput(const Tw::CInputEvent& event) override;
    void Activate() override { m_Toggle = false; }

private:
    CTool_EntitySelectionDialog m_Dialog;
    // Ctrl is held: clicks toggle entities instead of opening them.
    bool m_Toggle = false;
};
