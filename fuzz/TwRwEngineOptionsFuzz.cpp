// Starts the engine on the recording device with display options taken from
// the input (they come from the user's settings file) and a list of
// fullscreen modes the card offers.  Any values must end in a started
// engine or a Tw::CException, and either way nothing may stay half-started:
// after the release or the failure the kit is closed and no engine is left.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "Platform/Gfx/Caps.h"
#include "Platform/Kit/Core/Engine.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Settings/IniFile.h"
#include "TwRwExt/Engine/Engine.h"

namespace {

int32_t TakeInt(const uint8_t*& data, size_t& size) {
    int32_t value = 0;
    const size_t n = size < sizeof value ? size : sizeof value;
    std::memcpy(&value, data, n);
    data += n;
    size -= n;
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* folder = TwFuzz::SeedFolder();
    if (folder == nullptr) return 0;
    const int32_t windowed[] = {0, 0, 1024, 768, 32, 1, 50, 18, 0, 0, 75, 0};
    const int32_t fullscreen[] = {0, 1, 1280, 960, 32, 1, 50, 18, -1, 3, 60, 1};
    TwFuzz::WriteSeed(folder, "windowed", std::string(reinterpret_cast<const char*>(windowed), sizeof windowed));
    TwFuzz::WriteSeed(folder, "fullscreen",
                      std::string(reinterpret_cast<const char*>(fullscreen), sizeof fullscreen) +
                          "640x480x32;1024x768x16;800x600x32");
    exit(0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    TwRw::CEngineOptions options;
    options.Display.SubSystem = TakeInt(data, size);
    options.Display.Fullscreen = static_cast<uint8_t>(TakeInt(data, size));
    options.Display.Width = TakeInt(data, size);
    options.Display.Height = TakeInt(data, size);
    options.Display.Depth = TakeInt(data, size);
    options.Display.GammaEnabled = TakeInt(data, size);
    options.Display.Brightness = TakeInt(data, size);
    options.Display.Contrast = TakeInt(data, size);
    options.Display.TextureQuality = TakeInt(data, size);
    options.Display.MultiSampling = TakeInt(data, size);
    options.RefreshRate = TakeInt(data, size);
    const int32_t flags = TakeInt(data, size);
    options.DebugShaders = static_cast<uint8_t>(flags & 1);
    options.ReferenceDevice = static_cast<uint8_t>((flags >> 1) & 1);
    Tw::IniFile settings;
    settings.Create();
    if ((flags & 4) != 0) options.Display.SettingsStore = &settings;

    Platform::Profile profile = *Platform::Gfx::MakeProfile("default");
    profile.SetText("kit.VideoModes", std::string(reinterpret_cast<const char*>(data), size));
    // Small memory figures reach the memory checks.
    if ((flags & 8) != 0) {
        profile.SetNumber(Platform::Gfx::ProfileKey::TextureMemory, static_cast<uint32_t>(flags) >> 4 << 20);
        profile.SetNumber(Platform::Gfx::ProfileKey::LocalVideoMemory, static_cast<uint32_t>(flags) >> 12 << 20);
    }
    Platform::Kit::Engine::SetDeviceBackend(Platform::Gfx::BackendKind::Recording, &profile);
    try {
        TwRw::CEngine* engine = TwRw::CreateEngine(&options);
        int32_t width = 0, height = 0, depth = 0;
        engine->GetScreenSize(&width, &height, &depth);
        engine->Release();
    } catch (const Tw::CException&) {
    }
    if (TwRw::GetEngine() != nullptr || Platform::Kit::Engine::GetState() != Platform::Kit::EngineState::Closed) {
        abort();
    }
    return 0;
}
