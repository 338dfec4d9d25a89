#pragma once
// The display objects that the script functions and the display's parts
// reach through the logic-independent globals.  The display object fills
// this record while its globals live and clears it when they go; every
// entry may be null, and a script function whose object is missing does
// nothing.

namespace ED {

class CRenderSettingsEx;
class CRenderQualityOptions;
class IResourceManager;
class CDisplayProps;
class CEnvironmentSettingsMgr;
class CColorSetCache;
class IWeather;

struct SDisplayGlobals {
    CRenderSettingsEx* RenderSettings = nullptr;
    CRenderQualityOptions* QualityOptions = nullptr;
    IResourceManager* ResourceManager = nullptr;
    CDisplayProps* DisplayProps = nullptr;
    CEnvironmentSettingsMgr* EnvironmentSettings = nullptr;
    CColorSetCache* ColorSets = nullptr;
    IWeather* Weather = nullptr;
    // Set while the display shows the screenshot view.
    bool ScreenshotMode = false;
};

// Null while no display globals exist.
SDisplayGlobals* GetDisplayGlobals();
// Borrowed; null clears.
void SetDisplayGlobals(SDisplayGlobals* globals);

}  // namespace ED
