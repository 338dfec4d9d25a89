#pragma once
// The engine: the one object that starts the 3D engine kit on the window the
// editor gives it, checks the graphics card, chooses the video mode and the
// texture quality level, and owns the long-lived services of the render
// extension.  TwRw::CreateEngine makes and starts it; a process-wide pointer
// (GetEngine) reaches it from every part of the display until it is
// released.  A failing start throws (CRwException for a kit call, the
// foundation's message exception for an unsuitable card) after the engine
// has been shut down again.

#include <cstdint>

#include "Platform/Kit/D3D9/Driver.h"
#include "TwLib/Events/Signal.h"
#include "TwRwExt/Engine/EngineOptions.h"
#include "TwRwExt/Engine/EngineServices.h"

namespace TwRw {

inline constexpr uint32_t kEngineDefaultArenaSize = 0x1000000;
// How often the kit's start is tried again after a failed try, and the pause
// between tries.
inline constexpr int kStartRetries = 101;
inline constexpr uint32_t kStartRetryPauseMs = 50;

enum EEngineState : int32_t { EngineClosed = 0, EngineInitialised = 1, EngineOpened = 2, EngineStarted = 3 };

class IEngine {
public:
    virtual ~IEngine();
    // Deletes the engine.
    virtual void Release();
    virtual void Nop() {}
    virtual void GetScreenSize(int32_t* width, int32_t* height, int32_t* depth) = 0;
};

class CEngine final : public IEngine {
public:
    CEngine();
    ~CEngine() override;
    CEngine(const CEngine&) = delete;
    CEngine& operator=(const CEngine&) = delete;

    // In an exclusive video mode the mode's size, else the window's client
    // size (the options' size without a window); the mode's depth.
    void GetScreenSize(int32_t* width, int32_t* height, int32_t* depth) override;

    // The start sequence (CreateEngine's work).  Throws; the caller deletes
    // the engine, which shuts it down.
    void Start(CEngineOptions& options);

    // Read by the rest of the display.
    Platform::Win::HWND m_Window = nullptr;
    IEffects* m_Effects = nullptr;
    IDynTexMgr* m_DynTexMgr = nullptr;
    IRwTextures* m_RwTextures = nullptr;
    IDynamicIB16* m_DynamicIB = nullptr;
    Tw::CSignal0 m_DeviceRestored;
    Tw::CSignal0 m_DeviceLost;
    bool m_DebugShaders = false;
    bool m_ReferenceDevice = false;
    int32_t m_StartValue1 = 0;
    int32_t m_StartValue2 = 0;
    int32_t m_BestTextureQuality = 0;
    int64_t m_LocalVideoMemory = 0;
    int64_t m_AgpMemory = 0;
    int64_t m_UsableVideoMemory = 0;
    int32_t m_ScreenHeight = 600;
    Platform::Kit::D3D9::DeviceCallback m_PreviousRestore = nullptr;
    Platform::Kit::D3D9::DeviceCallback m_PreviousRelease = nullptr;
    int32_t m_State = EngineClosed;
    IDynamicIB16* m_OwnedDynamicIB = nullptr;

    // The device hooks the engine installs in the kit.
    void OnDeviceRestore();
    void OnDeviceRelease();

private:
    void Shutdown();
    void StartKit(CEngineOptions& options);
    void ChooseSubSystem(const CEngineOptions& options);
    void ChooseVideoMode(CEngineOptions& options);
    void CheckCard(CEngineOptions& options);
    void RegisterImageFormats();
    void CreateServices();

    int32_t m_Width = 0;   // the options' size: the client size without a window
    int32_t m_Height = 0;
    int32_t m_MinimumWidth = 800;
    int32_t m_MinimumHeight = 600;
    uint32_t m_MultisamplingLevels = 1;
};

// The engine, or null.
CEngine* GetEngine();
// The pixel-shader version of the device the engine started on (0 before a
// start and after the shutdown); it decides which effects the device runs.
uint32_t GetPixelShaderVersion();

// Makes and starts the engine, then sets the gamma ramp when the options ask
// for it.  Throws after shutting the engine down again.  Null (logged),
// with the running engine untouched, while an engine exists.
CEngine* CreateEngine(CEngineOptions* options);

// The texts of the failing kit calls.
namespace EngineCall {
inline constexpr const char* Init = "RwEngineInit(0, 0, EngineDefaultArenaSize)";
inline constexpr const char* FSManagerOpen = "RtFSManagerOpen(RTFSMAN_UNLIMITED_NUM_FS)";
inline constexpr const char* Open = "RwEngineOpen(&EngineOpenParams)";
inline constexpr const char* SetSubSystem = "RwEngineSetSubSystem(SubSystemIndex)";
inline constexpr const char* SetVideoMode = "RwEngineSetVideoMode(VideoMode)";
inline constexpr const char* Start = "RwEngineStart()";
inline constexpr const char* RegisterPng = "RwImageRegisterImageFormat(\"png\", RtPNGImageRead, RtPNGImageWrite)";
inline constexpr const char* RegisterBmp = "RwImageRegisterImageFormat(\"bmp\", RtBMPImageRead, RtBMPImageWrite)";
inline constexpr const char* RegisterDds = "RwImageRegisterImageFormat(\"dds\", 0, 0)";
inline constexpr const char* SetReadCallBack = "RwTextureSetReadCallBack(OurTextureCallBackRead)";
}  // namespace EngineCall

// The messages for an unsuitable graphics card.
namespace EngineMessage {
inline constexpr const char* NoMinimumMode =
    "Graphics adapter does not support minimum screen resolution of at least 800x600.";
inline constexpr const char* NoPixelShader13 =
    "Graphics adapter does not meet minimum requirements.\nPixelshader 1.3 not supported.";
inline constexpr const char* ResetToMinimum =
    "Chosen resolution and/or multisampling levels take up too much video memory.\nMultisampling and resolution "
    "will be reset to minimum values for the next start of the game.\n";
inline constexpr const char* TooLittleMemory =
    "Graphics adapter does not meet minimum requirements.\nAt least %d MB of available video memory required, only "
    "%d MB detected.";
}  // namespace EngineMessage

namespace Testing {
// Clears the engine pointer, the kit's device and texture callbacks kept by
// the engine, the suspended multisampling, the pixel-shader version and the
// texture quality level.
void ResetEngineGlobals();
}  // namespace Testing

}  // namespace TwRw
