#pragma once
// The record the display is created from.  The caller fills it before the
// display object is made; every pointer is borrowed.

#include <cstdint>
#include <string>
#include <vector>

#include "EDisplay/Services/Display/SmallServices.h"
#include "EDisplay/Services/Quality/RenderQualityOptions.h"

namespace Tw {
class IFileSystem;
}
namespace TwRw {
class IEffects;
class IEngine;
}

namespace ED {

struct SResourceManagerInit;

inline constexpr int kDisplayPropertyTables = 10;

struct SDisplayOptions {
    // The props managers' tables; passed on, never owned.
    const void* PropertyTables[kDisplayPropertyTables] = {};
    // The started engine: the view size and depth, the window, the effects.
    TwRw::IEngine* Engine = nullptr;
    // The effect manager; null: the engine's.
    TwRw::IEffects* Effects = nullptr;
    // The editor's quality settings, applied when given.
    const SRenderQuality* UserSettings = nullptr;
    bool ScreenshotMode = false;
    // Nine players' red, green, blue and alpha each (the occlusion effect's
    // colours while the display has no player colours).
    const float* PlayerColorTables[3] = {};
    // The player colours as 32-bit words (bytes blue, green, red, alpha
    // from the lowest up), and the names of the players' logo and pattern
    // textures (names of the textures ID manager).
    std::vector<uint32_t> PlayerColors;
    std::vector<std::string> PlayerLogos;
    std::vector<std::string> PlayerPatterns;
    // The view's size, which the cameras are made at; 0: the engine's view
    // size.
    int32_t ViewWidth = 0;
    int32_t ViewHeight = 0;
    // The editor's setting Display/Shader: false draws without shader
    // effects (fixed-function fog).
    bool ShaderEffects = true;

    // What the display reads its configuration files through; null leaves
    // the file-backed objects (display properties, environment, climate
    // zones, colour sets) unmade.
    Tw::IFileSystem* FileSystem = nullptr;
    // The disk folder the environment and colour-set writers save below.
    const char* DataRoot = "";
    // The entity display properties per type, for the per-type flags.
    std::vector<SEntityTypeDisplayFlags> EntityTypes;
    // The user's folder that screenshots and images written by scripts go
    // into; empty: nothing is written.
    const char* OutputFolder = "";
    // The resource manager's inputs; null leaves it unmade.
    const SResourceManagerInit* Resources = nullptr;
};

}  // namespace ED
