#pragma once
// ED::CDisplay: the one entry point through which the editor drives the 3D
// view.  Made once after the engine has started, it owns the display base
// (configuration and the logic-independent globals), is attached to a game
// logic whenever a map is made or loaded (which builds the display logic
// and the logic-dependent globals), and is asked once per idle pass to
// update and to render the main view.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "EDisplay/Config/BuildingEffectsProps.h"
#include "EDisplay/Services/Display/DisplayLogic.h"
#include "EDisplay/Services/Display/DisplayOptions.h"

namespace Platform::Kit {
class Camera;
}
namespace EScr {
class CLuaState;
}

namespace ED {

class CDisplayProps;
class CClutterTypes;
class CGlobalEffects;
class CVisibleEffectManager;
class CGlobalsBaseEx;
class IDisplayGameLogic;
class IDisplayWeatherHandler;

class IDisplay {
public:
    virtual ~IDisplay() = default;
    virtual void AttachLogic(IDisplayGameLogic* gameLogic) = 0;
    virtual void EmitNotification(bool value) = 0;
    virtual void InvalidateLogic() = 0;
    virtual void Update(uint32_t turn, float time, double realTime, bool advanceEnvironment) = 0;
    virtual void RenderMainView(float time) = 0;
    virtual void RenderView(Platform::Kit::Camera* camera, uint32_t passMode) = 0;
    virtual void UpdateGUI(float time) = 0;
    virtual bool ShowFrame() = 0;
    virtual void Resize(uint32_t width, uint32_t height) = 0;
    virtual bool IsSecondMode() const = 0;
    virtual bool IsScreenshotMode() const = 0;
    virtual float GetAnimationDuration(const char* name) = 0;
    virtual const char* GetStatisticsText() const = 0;
    virtual const char* GetStatisticsText2() const = 0;
    virtual void UpdateStatisticsText() = 0;
    virtual void GetCameraPosition(float& x, float& y, float& z) const = 0;
    virtual void GetCameraUp(float& x, float& y, float& z) const = 0;
    virtual void GetCameraAt(float& x, float& y, float& z) const = 0;
    virtual void GetCameraFieldOfView(float& fov, float& aspect) const = 0;
    virtual bool HandleGUIMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;
    virtual float GetLastRenderTime() const = 0;
    virtual ISoundInterface* GetSoundInterface() = 0;
    virtual uint32_t GetFramesRendered() const = 0;
};

class IDisplayBase {
public:
    virtual ~IDisplayBase() = default;
    virtual void Release() { delete this; }
    virtual void ReloadTerrainTextures() = 0;
};

class CDisplayBase final : public IDisplayBase {
public:
    explicit CDisplayBase(const SDisplayOptions& options);
    ~CDisplayBase() override;
    // The attached landscape reads its terrain textures again.
    void ReloadTerrainTextures() override;

    CGlobalsBaseEx& Globals() { return *m_Globals; }
    CDisplayProps* GetDisplayProps() const { return m_DisplayProps.get(); }
    // The clutter types (process-wide through GetClutterTypes while the
    // base exists).
    CClutterTypes* GetClutterTypesTable() const { return m_ClutterTypes.get(); }

private:
    std::unique_ptr<CDisplayProps> m_DisplayProps;
    std::unique_ptr<CClutterTypes> m_ClutterTypes;
    std::unique_ptr<CGlobalsBaseEx> m_Globals;
    bool m_ScreenshotMode;
};

// The screenshot edge for a size index (clamped to 0 .. 2): 1024 << index.
int32_t ScreenshotEdge(int32_t sizeIndex);
// True for a plain file name: no separators, "..", drive prefix or
// absolute form.
bool IsPlainFileName(const char* name);

class CDisplay : public IDisplay, public IDisplayRenderCallbacks {
public:
    explicit CDisplay(const SDisplayOptions& options);
    ~CDisplay() override;
    CDisplay(const CDisplay&) = delete;
    CDisplay& operator=(const CDisplay&) = delete;

    void AttachLogic(IDisplayGameLogic* gameLogic) override;
    void EmitNotification(bool value) override;
    void InvalidateLogic() override;
    void Update(uint32_t turn, float time, double realTime, bool advanceEnvironment) override;
    void RenderMainView(float time) override;
    void RenderView(Platform::Kit::Camera* camera, uint32_t passMode) override;
    void UpdateGUI(float time) override;
    bool ShowFrame() override;
    void Resize(uint32_t width, uint32_t height) override;
    bool IsSecondMode() const override { return false; }
    bool IsScreenshotMode() const override { return m_ScreenshotMode; }
    float GetAnimationDuration(const char* name) override;
    const char* GetStatisticsText() const override;
    const char* GetStatisticsText2() const override;
    void UpdateStatisticsText() override;
    void GetCameraPosition(float& x, float& y, float& z) const override;
    void GetCameraUp(float& x, float& y, float& z) const override;
    void GetCameraAt(float& x, float& y, float& z) const override;
    void GetCameraFieldOfView(float& fov, float& aspect) const override;
    bool HandleGUIMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override;
    float GetLastRenderTime() const override { return m_LastRenderTime; }
    ISoundInterface* GetSoundInterface() override;
    uint32_t GetFramesRendered() const override;

    // The global effects (rain, then snow) once they exist.
    void RenderGlobalEffects(float time) override;

    // Renders an off-screen view of edge × edge (size index clamped) and
    // writes it below the output folder; the extension picks the format.
    // False (logged) when nothing was written.
    bool SaveScreenshot(int32_t sizeIndex, const char* fileName);

    CDisplayLogic* GetDisplayLogic() const { return m_DisplayLogic.get(); }
    CDisplayBase& GetDisplayBase() { return *m_Base; }
    bool IsAttached() const { return m_Attached; }
    // The visible-effect manager exists while a logic is attached.
    bool HasVisibleEffectManager() const { return m_VisibleEffects != nullptr; }
    CVisibleEffectManager* GetVisibleEffects() const { return m_VisibleEffects.get(); }
    TwRw::IEffects* GetEffects() const { return m_Effects; }
    CGlobalEffects* GetGlobalEffects() const { return m_GlobalEffects.get(); }
    // The effects buildings draw their dust, fire and damage from.
    CBuildingEffectsProps& GetBuildingEffects() { return m_BuildingEffects; }

private:
    bool m_Attached = false;
    IDisplayWeatherHandler* m_WeatherHandler = nullptr;
    CBuildingEffectsProps m_BuildingEffects;
    std::unique_ptr<CDisplayBase> m_Base;
    std::unique_ptr<CDisplayLogic> m_DisplayLogic;
    std::unique_ptr<CVisibleEffectManager> m_VisibleEffects;
    bool m_ScreenshotMode = false;
    float m_LastRenderTime = 0.0f;
    float m_LastUpdateTime = 0.0f;
    uint32_t m_LastUpdateTurn = 0;
    TwRw::IEffects* m_Effects = nullptr;
    std::string m_OutputFolder;
    std::unique_ptr<CGlobalEffects> m_GlobalEffects;
};

// Null while no display exists.
CDisplay* GetDisplay();

// The user's folder that screenshots and script-written images go into
// (the display sets it from its options); empty: nothing is written.
std::string GetDisplayOutputFolder();
void SetDisplayOutputFolder(const std::string& folder);
// The 256 × 1 Fresnel image below the output folder; false (logged) for a
// name that is not a plain file name or when nothing was written.
bool WriteFresnelTexture(const char* fileName);

// Registers the display's binding list into the state's global table
// "Display" in the table's fixed order and makes the state the console's;
// a null state registers nothing and changes nothing.
void RegisterDisplayScriptTable(EScr::CLuaState* state);
// The table's function names in their fixed order.
const std::vector<const char*>& GetDisplayScriptTableOrder();

// Registers the season-visibility, colour-set and facial-actor ID managers
// in that order, each only when its key is free.
void RegisterDisplayIDManagers();
inline constexpr uint32_t kFacialActorIDManagerKey = 0x74797E65u;

}  // namespace ED
