#pragma once
// CMyDisplay: the game's display object as the editor uses it.  Before each
// main view it maps the editor's draw settings onto the display's render
// pass bits, but only after a draw setting changed.
//
// The settings and the pass bits they drive ("on" clears, "off" sets):
//   DrawTerrain 9, DrawWater 13, DrawEffects 5 and 22, DrawShadows 3,
//   DrawClutter 26, DrawRoads 27, DrawFogOfWar 6, DrawEntities 16, 15, 25
//   and 0; DrawScriptEntities the other way round on bit 28; bit 24 is
//   always set.

#include <functional>

#include "EDisplay/Services/Display/Display.h"

class ConfigManager;

namespace ED {
class CRenderSettings;
}

namespace Editor {

// Writes the draw settings into the render settings' pass bits.
void ApplyDrawSettings(const ConfigManager& config, ED::CRenderSettings& settings);

// Flags the draw settings as changed (the main frame's draw commands and
// the tools call it after changing one).
void MarkDrawSettingsChanged();
bool AreDrawSettingsChanged();

class CMyDisplay final : public ED::CDisplay {
public:
    explicit CMyDisplay(const ED::SDisplayOptions& options);
    void RenderMainView(float time) override;
    // The view took a new size: the cameras take it, and the window shows
    // the part of the back buffer they draw into.  The back buffer only
    // grows (a reset loses what the device holds), when the view outgrows
    // it; the editor starts it at the screen's size.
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
