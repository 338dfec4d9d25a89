/*
 * Turns the editor's configuration into render pass bits and a grid mode, and draws the main view
 * with the editor's own drawing on top. Changes are not applied at once: a flag shared by the
 * whole process marks them, and the next RenderMainView writes them out and clears the flag. Code
 * that changes a draw setting must therefore call MarkDrawSettingsChanged, as SetGridMode does
 * itself.
 */
#include "MapEditor/Display/EditorDisplay.h"

#include <algorithm>
#include <initializer_list>

#include "EDisplay/Services/Display/Cameras.h"
#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/Overlays/DiagnosticGrid.h"
#include "EDisplay/Services/Settings/RenderSettings.h"
#include "MapEditor/Settings/ConfigManager.h"
#include "Platform/Kit/Scene/Camera.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Gfx/Device.h"

namespace Editor {
namespace {

// Starts true so that the first frame writes the configured values.
bool g_DrawSettingsChanged = true;
int32_t g_GridMode = GridModeBlocking;

// One setting may drive several passes; ApplyDrawSettings gives all bits of a row the same value.
struct SDrawSettingPasses {
    EConfigSetting Setting;
    std::initializer_list<uint32_t> Bits;
};

const SDrawSettingPasses kDrawSettingPasses[] = {
    {ConfigDrawTerrain, {9}},       {ConfigDrawWater, {13}},     {ConfigDrawEffects, {5, 22}},
    {ConfigDrawShadows, {3}},       {ConfigDrawClutter, {26}},   {ConfigDrawRoads, {27}},
    {ConfigDrawFogOfWar, {6}},      {ConfigDrawEntities, {16, 15, 25, 0}},
};

constexpr uint32_t kScriptEntitiesBit = 28;
constexpr uint32_t kAlwaysSetBit = 24;

}  // namespace

void ApplyDrawSettings(const ConfigManager& config, ED::CRenderSettings& settings) {
    for (const SDrawSettingPasses& row : kDrawSettingPasses) {
        const bool on = config.Get(row.Setting) != 0;
        // The bits switch passes off, hence the negation: DrawEffects at 0 sets bits 5 and 22, any
        // other value clears both.
        for (uint32_t bit : row.Bits) settings.SetFlag(bit, !on);
    }
    settings.SetFlag(kScriptEntitiesBit, config.Get(ConfigDrawScriptEntities) != 0);
    settings.SetFlag(kAlwaysSetBit, true);
}

void ApplyGridSetting(const ConfigManager& config, ED::CDiagnosticGrid* grid) {
    if (grid == nullptr) return;
    // DrawGrid wins over the grid mode, which is kept and shows again once the setting is back on.
    if (config.Get(ConfigDrawGrid) == 0) {
        grid->SetMode(ED::DiagnosticGridOff);
        return;
    }
    switch (g_GridMode) {
        case GridModeWaterTypes: grid->SetMode(ED::DiagnosticGridWaterTypes); break;
        case GridModeTerritories: grid->SetMode(ED::DiagnosticGridTerritories); break;
        default: grid->SetMode(ED::DiagnosticGridBlocking); break;
    }
}

void SetGridMode(int32_t mode) {
    g_GridMode = mode == GridModeWaterTypes || mode == GridModeTerritories ? mode : GridModeBlocking;
    MarkDrawSettingsChanged();
}

int32_t GetGridMode() { return g_GridMode; }

void MarkDrawSettingsChanged() { g_DrawSettingsChanged = true; }

bool AreDrawSettingsChanged() { return g_DrawSettingsChanged; }

// Compares the two shapes by cross-multiplying, in 64 bits so that large sizes cannot overflow. A
// 1600 x 1200 view over 1280 x 1024 gives 1638400 >= 1536000, so the width limits and the result
// is 1280 x 960. A 1000 x 2000 view is limited by the height and becomes 512 x 1024. The scaled
// side is at least 1.
SViewRaster FitViewRaster(uint32_t width, uint32_t height, uint32_t backWidth, uint32_t backHeight) {
    if (width <= backWidth && height <= backHeight) return {width, height};
    if (backWidth == 0 || backHeight == 0) return {width, height};
    // The largest size of the view's shape the back buffer holds.
    if (static_cast<uint64_t>(width) * backHeight >= static_cast<uint64_t>(height) * backWidth) {
        return {backWidth, std::max<uint32_t>(1, static_cast<uint32_t>(static_cast<uint64_t>(height) * backWidth / width))};
    }
    return {std::max<uint32_t>(1, static_cast<uint32_t>(static_cast<uint64_t>(width) * backHeight / height)), backHeight};
}

// The flag may have been cleared by an earlier display, so a new one asks for the settings again.
CMyDisplay::CMyDisplay(const ED::SDisplayOptions& options) : ED::CDisplay(options) { MarkDrawSettingsChanged(); }

void CMyDisplay::RenderMainView(float time) {
    // Runs before the flag is tested, so a setting it marks as changed still reaches this frame.
    if (m_BeforeRender) m_BeforeRender();
    if (g_DrawSettingsChanged) {
        ED::CGlobalsBaseEx* globals = ED::GetGlobalsBase();
        // Without render settings the flag stays set, and a later frame tries again.
        if (globals != nullptr && globals->RenderSettings != nullptr) {
            ApplyDrawSettings(GetConfigManager(), *globals->RenderSettings);
            ApplyGridSetting(GetConfigManager(), globals->DiagnosticGrid.get());
            g_DrawSettingsChanged = false;
        }
    }
    ED::CDisplay::RenderMainView(time);
    ED::CGlobalsBaseEx* globals = ED::GetGlobalsBase();
    Platform::Kit::Camera* camera =
        globals != nullptr && globals->MainCamera != nullptr ? globals->MainCamera->GetKitCamera() : nullptr;
    // The base class has finished its view by now, so the tool's lines need an update of their own
    // on the main camera. EndUpdate may only follow a BeginUpdate that succeeded.
    if (camera != nullptr && camera->BeginUpdate() != nullptr) {
        if (m_ToolRender) m_ToolRender();
        // The in-view dialogs (a development machine's) over everything.
        UpdateGUI(time);
        camera->EndUpdate();
    }
}

void CMyDisplay::Resize(uint32_t width, uint32_t height) {
    // A view without area keeps the cameras at their last size.
    if (width == 0 || height == 0) return;
    if (Platform::Gfx::IDevice* device = Platform::Kit::Engine::GetDevice()) {
        Platform::Gfx::PresentParameters present{};
        device->GetPresentParameters(&present);
        const SViewRaster raster = FitViewRaster(width, height, present.BackBufferWidth, present.BackBufferHeight);
        width = raster.Width;
        height = raster.Height;
    }
    ED::CDisplay::Resize(width, height);
}

}  // namespace Editor
