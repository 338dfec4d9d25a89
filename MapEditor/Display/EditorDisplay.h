#pragma once
// CMyDisplay: the game's display object as the editor uses it.  Before each
// main view it maps the editor's draw settings onto the display's render
// pass bits, but only after a draw setting changed.
//
// The settings and the pass bits they drive ("on" clears, "off" sets):
//   DrawTerrain 9, DrawWater 13, DrawEffects 5 and 22, DrawShadows 3,
//   DrawClutter 26, DrawRoads 27, DrawFogOfWar 6, DrawEntities 16, 15, 25
//   and 0; DrawScriptEntities the other way round on bit 28; bit 24 is
//   always set.  DrawGrid shows the display's diagnostic grid: of the
//   blocking squares, or of what the grid mode asks for.

#include <cstdint>
#include <functional>

#include "EDisplay/Services/Display/Display.h"

class ConfigManager;

namespace ED {
class CDiagnosticGrid;
class CRenderSettings;
}

namespace Editor {

// Writes the draw settings into the render settings' pass bits.
void ApplyDrawSettings(const ConfigManager& config, ED::CRenderSettings& settings);

// Shows the diagnostic grid while DrawGrid is on, of what the grid mode
// asks for, and hides it otherwise (nothing without a grid).
void ApplyGridSetting(const ConfigManager& config, ED::CDiagnosticGrid* grid);

// What the grid shows: 0 the blocking squares, 1 the water types (while a
// water tool is current), 2 the territories; another value counts as 0.
// A change refreshes the grid with the next frame.
enum EGridMode : int32_t { GridModeBlocking = 0, GridModeWaterTypes = 1, GridModeTerritories = 2 };
void SetGridMode(int32_t mode);
int32_t GetGridMode();

// Flags the draw settings as changed (the main frame's draw commands and
// the tools call it after changing one).
void MarkDrawSettingsChanged();
bool AreDrawSettingsChanged();

// The size the view's cameras draw at for a view of width x height over a
// back buffer of backWidth x backHeight: the view's own size while the back
// buffer holds it, else the largest size of the view's shape it holds (the
// window shows it stretched).  The editor starts the back buffer at the
// screen's size and never resets the device for a larger one: a reset is
// refused while the display holds its targets on the device, and would
// lose them.
struct SViewRaster {
    uint32_t Width = 0, Height = 0;
    bool operator==(const SViewRaster&) const = default;
};
SViewRaster FitViewRaster(uint32_t width, uint32_t height, uint32_t backWidth, uint32_t backHeight);

class CMyDisplay final : public ED::CDisplay {
public:
    explicit CMyDisplay(const ED::SDisplayOptions& options);
    void RenderMainView(float time) override;
    // The view took a new size: the cameras take it (within the back
    // buffer, FitViewRaster), and the window shows the part of the back
    // buffer they draw into.
    void Resize(uint32_t width, uint32_t height) override;

    // What the main view draws over the map after it, inside its camera's
    // update: the current tool's drawing; the display's in-view dialogs go
    // over that.
    void SetToolRender(std::function<void()> render) { m_ToolRender = std::move(render); }
    // What runs before each frame of the main view: the selection's decals
    // follow the editor's selection.
    void SetBeforeRender(std::function<void()> before) { m_BeforeRender = std::move(before); }

private:
    std::function<void()> m_ToolRender;
    std::function<void()> m_BeforeRender;
};

}  // namespace Editor
