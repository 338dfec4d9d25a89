// The diagnostic grid's "Display" script functions: show the blocking or
// the territory grid (built only when the mode changes), hide it, and
// switch between outlines and filled squares.

#include "EDisplay/Services/Display/Display.h"
#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/Overlays/DiagnosticGrid.h"
#include "EDisplay/Services/Script/DisplayScriptBindings.h"
#include "Script/Lua/LuaState.h"

namespace ED {
namespace {

CDiagnosticGrid* OverlayDiagnosticGrid() {
    CGlobalsBaseEx* base = GetDisplay() != nullptr ? GetGlobalsBase() : nullptr;
    return base != nullptr ? base->DiagnosticGrid.get() : nullptr;
}

int ShowBlockingDiagnosticGrid(lua_State*) {
    if (CDiagnosticGrid* grid = OverlayDiagnosticGrid()) grid->SetMode(DiagnosticGridBlocking);
    return 0;
}

int ShowTerritoryDiagnosticGrid(lua_State*) {
    if (CDiagnosticGrid* grid = OverlayDiagnosticGrid()) grid->SetMode(DiagnosticGridTerritories);
    return 0;
}

int HideDiagnosticGrid(lua_State*) {
    if (CDiagnosticGrid* grid = OverlayDiagnosticGrid()) grid->SetMode(DiagnosticGridOff);
    return 0;
}

int ToggleDiagnosticGridWireframe(lua_State*) {
    if (CDiagnosticGrid* grid = OverlayDiagnosticGrid()) grid->ToggleWireframe();
    return 0;
}

ED_DISPLAY_SCRIPT_FUNCTION("ShowBlockingDiagnosticGrid", ShowBlockingDiagnosticGrid);
ED_DISPLAY_SCRIPT_FUNCTION("ShowTerritoryDiagnosticGrid", ShowTerritoryDiagnosticGrid);
ED_DISPLAY_SCRIPT_FUNCTION("HideDiagnosticGrid", HideDiagnosticGrid);
ED_DISPLAY_SCRIPT_FUNCTION("ToggleDiagnosticGridWireframe", ToggleDiagnosticGridWireframe);

}  // namespace
}  // namespace ED
