#include "MapEditor/Display/EditorDisplay.h"

#include <algorithm>
#include <initializer_list>

#include "EDisplay/Services/Display/Cameras.h"
#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/Settings/RenderSettings.h"
#include "MapEditor/Settings/ConfigManager.h"
#include "Platform/Kit/Scene/Camera.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Kit/Core/Error.h"
#include "Platform/Gfx/Device.h"
#include "Platform/Kit/D3D9/Driver.h"
#include "TwLib/Log/LogWriter.h"

namespace Editor {
namespace {

bool g_DrawSettingsChanged = true;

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
        for (uint32_t bit : row.Bits) settings.SetFlag(bit, !on);
    }
    settings.SetFlag(kScriptEntitiesBit, config.Get(ConfigDrawScriptEntities) != 0);
    settings.SetFlag(kAlwaysSetBit, true);
}

void MarkDrawSettingsChanged() { g_DrawSettingsChanged = true; }

bool AreDrawSettingsChanged() { return g_DrawSettingsChanged; }

CMyDisplay::CMyDisplay(const ED::SDisplayOptions& options) : ED::CDisplay(options) { MarkDrawSettingsChanged(); }

void CMyDisplay::RenderMainView(float time) {
    if (m_BeforeRender) m_BeforeRender();
    if (g_DrawSettingsChanged) {
        ED::CGlobalsBaseEx* globals = ED::GetGlobalsBase();
        if (globals != nullptr && globals->RenderSettings != nullptr) {
            ApplyDrawSettings(GetConfigManager(), *globals->RenderSettings);
            g_DrawSettingsChanged = false;
        }
    }
    ED::CDisplay::RenderMainView(time);
    ED::CGlobalsBaseEx* globals = ED::GetGlobalsBase();
    Platform::Kit::Camera* camera =
        globals != nullptr && globals->MainCamera != nullptr ? globals->MainCamera->GetKitCamera() : nullptr;
    if (camera != nullptr && camera->BeginUpdate() != nullptr) {
        if (m_ToolRender) m_ToolRender();
        // The in-view dialogs (a development machine's) over everything.
        UpdateGUI(time);
        camera->EndUpdate();
    }
}

void CMyDisplay::Resize(uint32_t width, uint32_t height) {
    if (width == 0 || height == 0) return;
    if (Platform::Gfx::IDevice* device = Platform::Kit::Engine::GetDevice()) {
        Platform::Gfx::PresentParameters present{};
        device->GetPresentParameters(&present);
        if (width > present.BackBufferWidth || height > present.BackBufferHeight) {
            const uint32_t wider = std::max(width, present.BackBufferWidth);
            const uint32_t taller = std::max(height, present.BackBufferHeight);
            if (!Platform::Kit::D3D9::ResizeBackBuffer(wider, taller)) {
                Tw::LogPrintf("The view's back buffer keeps its size: %s\n",
                              Platform::Kit::GetLastErrorMessage().c_str());
            }
        }
    }
    ED::CDisplay::Resize(width, height);
}

}  // namespace Editor
