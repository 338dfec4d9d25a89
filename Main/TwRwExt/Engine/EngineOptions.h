#pragma once
// What the engine is started with: the caller (the editor's start-up) fills
// the options from the user's settings; the engine writes the video mode it
// chose back into them.

#include <cstdint>

#include "Platform/Win/Ui/Types.h"

namespace Tw {
class IniFile;
}

namespace TwRw {

struct CDisplayOptions {
    int32_t SubSystem = 0;
    uint8_t Fullscreen = 0;
    int32_t Width = 1024;
    int32_t Height = 768;
    int32_t Depth = 32;
    int32_t GammaEnabled = 1;
    int32_t Brightness = 50;
    int32_t Contrast = 18;
    // 0 (best) .. 3; -1 lets the engine choose.
    int32_t TextureQuality = 0;
    // -1 or 0: none.
    int32_t MultiSampling = 0;
    // Where the fallback values go when the video memory does not suffice.
    Tw::IniFile* SettingsStore = nullptr;
};

struct CEngineOptions {
    // The window the kit renders into; null: headless.
    Platform::Win::HWND Window = nullptr;
    // Called once the kit's plug-ins and the engine's own are attached.
    void (*PluginHook)() = nullptr;
    int32_t RefreshRate = 75;
    CDisplayOptions Display;
    uint8_t DebugShaders = 0;
    uint8_t ReferenceDevice = 0;
    int32_t StartValue1 = 0;
    int32_t StartValue2 = 0;
};

}  // namespace TwRw
