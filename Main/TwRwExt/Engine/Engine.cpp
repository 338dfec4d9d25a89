/*
 * Brings the 3D engine up on the kit, checks the graphics card and its memory, and takes it all
 * down again. CreateEngine makes the one instance and runs Start, which moves m_State forward as
 * the kit is initialised, opened and started; Shutdown walks the states back, so a start that
 * threw is undone from the depth it reached. Device loss and restore come from the kit through two
 * hooks, which find the instance in g_Engine. The options work both ways: the start may write
 * another video mode and texture quality into them.
 */
#include "TwRwExt/Engine/Engine.h"

#include <algorithm>
#include <cstring>

#include "Platform/Common/Clock.h"
#include "Platform/Gfx/Caps.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Kit/FS/FileSystem.h"
#include "Platform/Kit/Raster/Image.h"
#include "Platform/Kit/Raster/Texture.h"
#include "Platform/Win/Ui/Messages.h"
#include "Platform/Win/Ui/Window.h"
#include "TwLib/Log/LogWriter.h"
#include "TwLib/Settings/IniFile.h"
#include "TwLib/System/Registry.h"
#include "TwRwExt/Effects/Effects.h"
#include "TwRwExt/Engine/AtomData.h"
#include "TwRwExt/Engine/Gamma.h"
#include "TwRwExt/Engine/GraphicsCards.h"
#include "TwRwExt/Engine/Multisampling.h"
#include "TwRwExt/Engine/RwException.h"
#include "TwRwExt/Engine/TextureQuality.h"
#include "TwRwExt/Engine/VideoMemory.h"
#include "TwRwExt/FileSystem/RenderFileSystem.h"
#include "TwRwExt/FileSystem/TextureReadCallback.h"

namespace TwRw {
namespace Kit = Platform::Kit;
namespace Win = Platform::Win;

namespace {

CEngine* g_Engine = nullptr;
uint32_t g_PixelShaderVersion = 0;

// The kit takes a bare function pointer, so the instance is found through g_Engine, which is null
// when no engine exists.
void EngineRestoreHook() {
    if (g_Engine != nullptr) g_Engine->OnDeviceRestore();
}

void EngineReleaseHook() {
    if (g_Engine != nullptr) g_Engine->OnDeviceRelease();
}

// Throws the failing kit call (the kit's last error goes with it).
#define TWRW_CHECK(call, text)                                       \
    do {                                                             \
        if (!(call)) throw CRwException((text), __FILE__, __LINE__); \
    } while (0)

// The caller passes its own __LINE__, so the exception names the place of the check and not this
// helper.
[[noreturn]] void ThrowCardMessage(const char* message, int32_t line) {
    throw Tw::CMessageException(message, __FILE__, line);
}

struct SPluginAttach {
    bool (*attach)();
    const char* text;
};

// Attached in this order; the text is what the exception carries when the call beside it fails.
constexpr SPluginAttach kPluginAttaches[] = {
    {&Kit::AttachWorld, "RpWorldPluginAttach()"},
    {&Kit::AttachMorph, "RpMorphPluginAttach()"},
    {&Kit::InitAnimToolkit, "RtAnimInitialize()"},
    {&Kit::AttachHAnim, "RpHAnimPluginAttach()"},
    {&Kit::AttachSkin, "RpSkinPluginAttach()"},
    {&Kit::AttachPTank, "RpPTankPluginAttach()"},
    {&Kit::AttachStdParticles, "RpPrtStdPluginAttach()"},
    {&Kit::AttachAdvParticles, "RpPrtAdvPluginAttach()"},
    {&Kit::AttachCollision, "RpCollisionPluginAttach()"},
    {&Kit::AttachMatFX, "RpMatFXPluginAttach()"},
    {&Kit::AttachUVAnim, "RpUVAnimPluginAttach()"},
    {&Kit::AttachUserData, "RpUserDataPluginAttach()"},
    {&Kit::RegisterCompressedKeyFrames, "RtCompressedKeyFrameRegister()"},
    {&Kit::AttachSpline, "RpSplinePluginAttach()"},
};

constexpr const char* kImagePath = "graphics\\textures\\;graphics\\textures\\terrain\\";

// Rounds down to whole megabytes of 1048576 bytes: 268435455 bytes, one short of 256 MB, gives
// 255.
int32_t ToMegabytes(int64_t bytes) { return static_cast<int32_t>(bytes >> 20); }

}  // namespace

// ------------------------------------------------------------------ life
IEngine::~IEngine() {
    // Runs after the destructor of CEngine, so g_Engine is still set during Shutdown and the
    // device hooks keep working until the kit is down.
    if (g_Engine != nullptr && static_cast<IEngine*>(g_Engine) == this) g_Engine = nullptr;
}

// There is no count: one call destroys the engine.
void IEngine::Release() { delete this; }

// Set before Start runs, so a device hook that fires during the start already finds the engine.
CEngine::CEngine() { g_Engine = this; }

CEngine::~CEngine() {
    Shutdown();
}

CEngine* GetEngine() { return g_Engine; }

uint32_t GetPixelShaderVersion() { return g_PixelShaderVersion; }

CEngine* CreateEngine(CEngineOptions* options) {
    if (options == nullptr) return nullptr;
    // One engine a process: a second one would take the process-wide pointer
    // and the device hooks from the running one, and its failed start would
    // clear them.
    if (g_Engine != nullptr) {
        Tw::LogWrite("Error: the 3D engine is running already; a second one is not started.\n");
        return nullptr;
    }
    auto* engine = new CEngine;
    try {
        engine->Start(*options);
    } catch (...) {
        // The destructor runs Shutdown, which undoes the steps that had succeeded; the caller then
        // gets the same exception.
        delete engine;
        throw;
    }
    if (options->Display.GammaEnabled != 0) {
        SetDisplayGammaFromSettings(options->Display.Brightness, options->Display.Contrast);
    }
    return engine;
}

// The services go first because they were made while the device was running. Each pointer is
// cleared and each state lowered as it is dealt with, so a second call finds nothing left to do.
void CEngine::Shutdown() {
    // The pointer in use is cleared before its owner is released, so the device hooks cannot reach
    // a buffer that is gone.
    m_DynamicIB = nullptr;
    if (m_OwnedDynamicIB != nullptr) {
        m_OwnedDynamicIB->Release();
        m_OwnedDynamicIB = nullptr;
    }
    delete m_RwTextures;
    m_RwTextures = nullptr;
    if (m_Effects != nullptr) {
        m_Effects->Release();
        m_Effects = nullptr;
    }
    if (m_DynTexMgr != nullptr) {
        // The slots are cut before the release; otherwise a device loss signalled while the kit
        // stops would call a destroyed manager.
        DisconnectSlotsOf(m_DeviceLost, m_DynTexMgr);
        DisconnectSlotsOf(m_DeviceRestored, m_DynTexMgr);
        m_DynTexMgr->Release();
        m_DynTexMgr = nullptr;
    }
    // The three tests are separate ifs on purpose: each lowers the state so that the next one
    // applies. A running engine passes through all three, one that failed in Open only through the
    // last.
    if (m_State == EngineStarted) {
        Kit::Engine::Stop();
        m_State = EngineOpened;
    }
    if (m_State == EngineOpened) {
        Kit::Engine::Close();
        m_State = EngineInitialised;
        Kit::D3D9::SetDeviceRestoreCallBack(nullptr);
        Kit::D3D9::SetDeviceReleaseCallBack(nullptr);
        m_PreviousRestore = nullptr;
        m_PreviousRelease = nullptr;
    }
    if (m_State == EngineInitialised) {
        CloseRenderFileSystemFiles();
        Kit::FSManager::Close();
        Kit::Engine::Term();
        SetPreviousTextureReadCallBack(nullptr);
        g_PixelShaderVersion = 0;
        m_State = EngineClosed;
    }
    m_Window = nullptr;
}

// ------------------------------------------------------------------ start
void CEngine::Start(CEngineOptions& options) {
    m_Width = options.Display.Width;
    m_Height = options.Display.Height;
    m_Window = options.Window;
    // Clears callbacks left from an earlier run. Those saved further down as the previous ones can
    // then only have been set since, and not be this engine's own hooks, which would call
    // themselves without end.
    Kit::D3D9::SetDeviceRestoreCallBack(nullptr);
    Kit::D3D9::SetDeviceReleaseCallBack(nullptr);

    TWRW_CHECK(Kit::Engine::Init(nullptr, 0, kEngineDefaultArenaSize), EngineCall::Init);
    // Recorded at once, so that a throw from any of the following steps still closes the file
    // system and terminates the kit.
    m_State = EngineInitialised;

    // Every file the kit reads comes through the virtual file system.
    TWRW_CHECK(Kit::FSManager::Open(-1), EngineCall::FSManagerOpen);
    Kit::FileSystem* files = GetRenderFileSystem();
    TWRW_CHECK(Kit::FSManager::Register(files) && Kit::FSManager::SetDefault(files), EngineCall::FSManagerOpen);

    for (const SPluginAttach& plugin : kPluginAttaches) TWRW_CHECK(plugin.attach(), plugin.text);
    RegisterAtomDataPlugin();
    // The caller's hook runs after the built-in plug-ins and the atom data, and before the kit is
    // opened.
    if (options.PluginHook != nullptr) options.PluginHook();

    // Read after the plug-ins and the caller's hook, so a callback that one of them installed is
    // kept and called along with the engine's own.
    m_PreviousRestore = Kit::D3D9::GetDeviceRestoreCallBack();
    m_PreviousRelease = Kit::D3D9::GetDeviceReleaseCallBack();
    Kit::D3D9::SetDeviceRestoreCallBack(&EngineRestoreHook);
    Kit::D3D9::SetDeviceReleaseCallBack(&EngineReleaseHook);

    Kit::EngineOpenParams open;
    open.displayID = reinterpret_cast<Platform::NativeWindow>(m_Window);
    // A negative size would turn into a huge unsigned one, -1 into 4294967295, so it is held at 0.
    open.width = static_cast<uint32_t>(std::max(m_Width, 0));
    open.height = static_cast<uint32_t>(std::max(m_Height, 0));
    TWRW_CHECK(Kit::Engine::Open(&open), EngineCall::Open);
    m_State = EngineOpened;
    Kit::D3D9::SetRefreshRate(static_cast<uint32_t>(options.RefreshRate));

    // The order matters: ChooseVideoMode settles m_ScreenHeight and the minimum size, which
    // CheckCard reads, and CheckCard also needs the device that is there once StartKit has
    // succeeded.
    ChooseSubSystem(options);
    ChooseVideoMode(options);

    m_MultisamplingLevels =
        MultisamplingLevels(options.Display.MultiSampling, Kit::D3D9::GetMaxMultiSamplingLevels());
    Kit::D3D9::SetMultiSamplingLevels(m_MultisamplingLevels);

    StartKit(options);
    CheckCard(options);
    RegisterImageFormats();
    CreateServices();
}

void CEngine::ChooseSubSystem(const CEngineOptions& options) {
    // The index from the settings stands unless a development machine has a sub system whose name
    // holds both words; with several such, the last one wins.
    int index = options.Display.SubSystem;
    if (Tw::IsDevelopmentMachine()) {
        const int count = Kit::Engine::GetNumSubSystems();
        for (int i = 0; i < count; ++i) {
            Kit::SubSystemInfo info{};
            if (!Kit::Engine::GetSubSystemInfo(&info, i)) continue;
            if (std::strstr(info.name, "NVIDIA") != nullptr && std::strstr(info.name, "PerfHUD") != nullptr) {
                Tw::LogWrite("\n\nUsing NVIDIA NVPerfHUD sub system...\n\n");
                index = i;
            }
        }
    }
    TWRW_CHECK(Kit::Engine::SetSubSystem(index), EngineCall::SetSubSystem);
}

void CEngine::ChooseVideoMode(CEngineOptions& options) {
    CDisplayOptions& display = options.Display;
    // Mode 0 is the windowed one, which is why the search below starts at 1.
    int mode = 0;
    if (display.Fullscreen != 0) {
        // The smallest mode of at least 800 x 600 (smaller in both width and
        // height than the one before), over every fullscreen mode, also past
        // the wanted one: the minimum is what a shortfall of video memory
        // writes into the settings.
        int32_t minimumWidth = 4096, minimumHeight = 4096;
        int minimumMode = -1, wanted = -1;
        Kit::VideoMode info{};
        const int count = Kit::Engine::GetNumVideoModes();
        for (int i = 1; i < count; ++i) {
            if (!Kit::Engine::GetVideoModeInfo(&info, i)) continue;
            // Both sides must shrink: after 1024 x 768, a mode of 800 x 600 is taken but 1280 x
            // 720 is not, as it is lower but wider. A mode 4096 or more wide or high is not taken
            // at all.
            if (info.width < minimumWidth && info.height < minimumHeight && info.width >= 800 && info.height >= 600) {
                minimumWidth = info.width;
                minimumHeight = info.height;
                minimumMode = i;
            }
            // The first mode that matches in width, height and depth is kept; later matches are
            // ignored.
            if (wanted < 0 && info.width == display.Width && info.height == display.Height &&
                info.depth == display.Depth) {
                wanted = i;
            }
        }
        // Fails without a mode of at least 800 x 600 even when the wanted mode, being smaller, was
        // found.
        if (minimumMode < 0) ThrowCardMessage(EngineMessage::NoMinimumMode, __LINE__);
        m_MinimumWidth = minimumWidth;
        m_MinimumHeight = minimumHeight;
        // The wanted mode does not exist on this card, so the minimum one is used and written
        // back, and the options then describe the mode really set.
        if (wanted < 0) {
            wanted = minimumMode;
            Kit::Engine::GetVideoModeInfo(&info, wanted);
            display.Width = info.width;
            display.Height = info.height;
            display.Depth = info.depth;
        }
        mode = wanted;
    } else {
        Tw::LogWrite("\n\nUsing video mode 0 (windowed).\n\n");
    }
    if (mode == 0) {
        Tw::LogWrite("\n\nUsing windowed mode.\n\n");
    } else {
        Kit::VideoMode info{};
        Kit::Engine::GetVideoModeInfo(&info, mode);
        Tw::LogPrintf("\n\nUsing video mode %i (%i x %i x %i).\n\n", mode, info.width, info.height, info.depth);
    }
    TWRW_CHECK(Kit::Engine::SetVideoMode(mode), EngineCall::SetVideoMode);

    if (m_Window != nullptr) {
        if (mode != 0) {
            Win::SetWindowLongPtr(m_Window, Win::GWL_STYLE, static_cast<Win::LONG_PTR>(Win::WS_POPUP));
            // The zeros for position and size are ignored because of the flags. SWP_FRAMECHANGED
            // is what makes the new style take effect on a window that exists already.
            Win::SetWindowPos(m_Window, nullptr, 0, 0, 0, 0,
                              Win::SWP_NOMOVE | Win::SWP_NOSIZE | Win::SWP_NOZORDER | Win::SWP_FRAMECHANGED);
        }
        Win::ShowWindow(m_Window, Win::SW_SHOWNORMAL);
    }
    // Taken after a possible fall back to the minimum mode, so the memory needed is worked out for
    // the height really used.
    m_ScreenHeight = display.Height;
}

void CEngine::StartKit(CEngineOptions& options) {
    // The reference device implies the debug shaders. Either one turns on software vertex
    // processing, and this has to be set before the kit starts.
    m_DebugShaders = options.DebugShaders != 0 || options.ReferenceDevice != 0;
    m_ReferenceDevice = options.ReferenceDevice != 0;
    m_StartValue1 = options.StartValue1;
    m_StartValue2 = options.StartValue2;
    if (m_ReferenceDevice) {
        Kit::D3D9::EngineSetSoftwareVertexProcessing(true);
        Kit::D3D9::EngineSetRefDevice(true);
    } else if (m_DebugShaders) {
        Kit::D3D9::EngineSetSoftwareVertexProcessing(true);
    }
    // The device may be busy for a moment (another program leaving
    // fullscreen): try again a while before giving up.
    for (int failed = 0; !Kit::Engine::Start();) {
        // The count goes up before it is compared, so there are kStartRetries + 1 attempts in all.
        // With 3 retries, the first three failures each pause and the fourth throws.
        TWRW_CHECK(++failed <= kStartRetries, EngineCall::Start);
        Platform::Clock::Get().Sleep(kStartRetryPauseMs);
    }
    m_State = EngineStarted;
}

void CEngine::CheckCard(CEngineOptions& options) {
    CDisplayOptions& display = options.Display;
    Platform::Gfx::IDevice* device = Kit::Engine::GetDevice();
    Platform::Gfx::Caps caps{};
    device->GetDeviceCaps(&caps);
    // Stored before the check; when the card is refused, Shutdown sets it back to 0. A card with
    // exactly 1.3 passes.
    g_PixelShaderVersion = caps.PixelShaderVersion;
    if (caps.PixelShaderVersion < Platform::Gfx::PixelShaderVersion(1, 3)) {
        ThrowCardMessage(EngineMessage::NoPixelShader13, __LINE__);
    }

    const SVideoMemory memory = ComputeVideoMemory(GetLocalVideoMemoryPerCard(device), device->GetAvailableTextureMem());
    m_LocalVideoMemory = memory.Local;
    m_AgpMemory = memory.Agp;
    m_UsableVideoMemory = memory.Usable;
    Tw::LogPrintf("Detected %d MB available video memory and %d MB AGP memory (using %d MB).\n\n",
                  ToMegabytes(memory.Local), ToMegabytes(memory.Agp), ToMegabytes(memory.Usable));

    const int64_t required = RequiredVideoMemory(m_ScreenHeight);
    if (memory.Usable < required) {
        // A width or height of zero or less counts as the minimum, so it cannot by itself look
        // like a setting that could be lowered.
        const int32_t width = display.Width > 0 ? display.Width : m_MinimumWidth;
        const int32_t height = display.Height > 0 ? display.Height : m_MinimumHeight;
        // The settings are reset only if that lowers something: a larger size or more than one
        // sample. If all is at the minimum already, the user gets the message with the two amounts
        // instead, and not the same reset at each start.
        if (display.SettingsStore != nullptr &&
            (width > m_MinimumWidth || height > m_MinimumHeight || m_MultisamplingLevels > 1)) {
            display.SettingsStore->SetInt("Display", "MultiSampling", 0);
            display.SettingsStore->SetInt("Display", "ResolutionWidth", m_MinimumWidth);
            display.SettingsStore->SetInt("Display", "ResolutionHeight", m_MinimumHeight);
            display.SettingsStore->SetInt("Display", "ResolutionDepth", 32);
            // The new settings count from the next start; this one ends here.
            ThrowCardMessage(EngineMessage::ResetToMinimum, __LINE__);
        }
        char message[256];
        Tw::FormatSafely(message, sizeof message, EngineMessage::TooLittleMemory, ToMegabytes(required),
                         ToMegabytes(memory.Usable));
        ThrowCardMessage(message, __LINE__);
    }

    m_BestTextureQuality = BestTextureQuality(memory.Usable, m_ScreenHeight);
    // The quality is written back into the options, so the caller sees the level in use and not
    // the one asked for.
    display.TextureQuality = ChooseTextureQuality(display.TextureQuality, m_BestTextureQuality);
    SetTextureQualityLevel(display.TextureQuality);
    Kit::Image::SetPath(kImagePath);
    Tw::LogPrintf("\n\nTexture quality set to %d.\nBest quality level is %d. (The smaller, the better. 0 is best).\n\n",
                  display.TextureQuality, m_BestTextureQuality);
}

void CEngine::RegisterImageFormats() {
    TWRW_CHECK(Kit::Image::RegisterImageFormat("png", &Kit::Image::PNGRead, &Kit::Image::PNGWrite),
               EngineCall::RegisterPng);
    TWRW_CHECK(Kit::Image::RegisterImageFormat("bmp", &Kit::Image::BMPRead, &Kit::Image::BMPWrite),
               EngineCall::RegisterBmp);
    // Registered without a read or write function, so only the name becomes known to the kit here.
    TWRW_CHECK(Kit::Image::RegisterImageFormat("dds", nullptr, nullptr), EngineCall::RegisterDds);
    // The current callback is fetched before ours is installed; the other way round, the saved one
    // would be our own.
    SetPreviousTextureReadCallBack(Kit::Texture::GetReadCallBack());
    TWRW_CHECK(Kit::Texture::SetReadCallBack(&OurTextureCallBackRead), EngineCall::SetReadCallBack);
}

// A maker that is null leaves its service null, and the device handlers and Shutdown test for
// that. The effects come first and are given the running device.
void CEngine::CreateServices() {
    const SEngineServiceMakers& makers = GetEngineServiceMakers();
    if (makers.CreateEffects != nullptr) m_Effects = makers.CreateEffects(Kit::Engine::GetDevice());
    if (makers.CreateRwTextures != nullptr) m_RwTextures = makers.CreateRwTextures();
    if (makers.CreateDynamicIB16 != nullptr) {
        m_OwnedDynamicIB = makers.CreateDynamicIB16(kDynamicIB16Indices);
        // Two pointers to one buffer: m_OwnedDynamicIB is the one that Shutdown releases,
        // m_DynamicIB the one the device handlers use.
        m_DynamicIB = m_OwnedDynamicIB;
    }
    if (makers.CreateDynTexMgr != nullptr) m_DynTexMgr = makers.CreateDynTexMgr();
    if (m_DynTexMgr != nullptr) {
        Tw::Connect(m_DeviceLost, m_DynTexMgr, &IDynTexMgr::OnDeviceLost);
        Tw::Connect(m_DeviceRestored, m_DynTexMgr, &IDynTexMgr::OnDeviceRestored);
    }
}

// ------------------------------------------------------------------ queries
void CEngine::GetScreenSize(int32_t* width, int32_t* height, int32_t* depth) {
    Kit::VideoMode mode{};
    Kit::Engine::GetVideoModeInfo(&mode, Kit::Engine::GetCurrentVideoMode());
    int32_t w = m_Width, h = m_Height;
    if ((mode.flags & Kit::VIDEOMODE_EXCLUSIVE) != 0) {
        w = mode.width;
        h = mode.height;
    } else if (m_Window != nullptr) {
        Win::RECT client{};
        Win::GetClientRect(m_Window, &client);
        w = client.right - client.left;
        h = client.bottom - client.top;
    }
    if (width != nullptr) *width = w;
    if (height != nullptr) *height = h;
    if (depth != nullptr) *depth = mode.depth;
}

// ------------------------------------------------------------------ device
void CEngine::OnDeviceRestore() {
    if (m_PreviousRestore != nullptr) m_PreviousRestore();
    ResumeMultisampling();
    if (m_Effects != nullptr) m_Effects->OnDeviceRestored();
    if (m_DynamicIB != nullptr) m_DynamicIB->OnDeviceRestored();
    Tw::InvokeSlots0(m_DeviceRestored);
}

void CEngine::OnDeviceRelease() {
    Tw::InvokeSlots0(m_DeviceLost);
    if (m_DynamicIB != nullptr) m_DynamicIB->OnDeviceLost();
    if (m_Effects != nullptr) m_Effects->OnDeviceLost();
    if (m_PreviousRelease != nullptr) m_PreviousRelease();
}

namespace Testing {
// Forgets the engine without destroying it, so a test has to release a running one first.
void ResetEngineGlobals() {
    g_Engine = nullptr;
    g_PixelShaderVersion = 0;
    Kit::D3D9::SetDeviceRestoreCallBack(nullptr);
    Kit::D3D9::SetDeviceReleaseCallBack(nullptr);
    SetPreviousTextureReadCallBack(nullptr);
    Detail::ForgetSuspendedMultisampling();
    SetTextureQualityLevel(0);
}
}  // namespace Testing

}  // namespace TwRw
