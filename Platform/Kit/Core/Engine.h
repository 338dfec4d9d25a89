#pragma once
// The kit's engine: its life (Init, Open, Start, Stop, Close, Term, in that
// order), the plug-ins a program attaches, sub-systems and video modes, and
// the graphics device that Start creates.
//
// States: 0 closed, 1 initialised (Init), 2 opened (Open), 3 started
// (Start).  Each call is allowed in one state only (Stop undoes Start, Close
// undoes Open, Term undoes Init); a call out of order fails and records
// ERR_OUT_OF_ORDER.  Plug-ins attach while initialised.  Term resets every
// process-wide value of the kit (caches, callbacks, registries, paths, the
// device backend), so the next life starts from nothing.
//
// Every call is a fail point ("kit.engine.init", "kit.engine.open",
// "kit.engine.setsubsystem", "kit.engine.setvideomode", "kit.engine.start",
// and "kit.plugin.<name>" for the attaches: world, morph, anim, hanim, skin,
// ptank, prtstd, prtadv, collision, matfx, uvanim, userdata,
// compressedkeyframes, spline).  Armed n times, the call fails n times.
//
// Sub-systems and video modes come from the device's capability profile:
// - "kit.SubSystems": names separated by ';' (default: one sub-system named
//   by the adapter description);
// - "kit.VideoModes": fullscreen modes "WxHxD" separated by ';' (default
//   640x480, 800x600, 1024x768, 1280x1024 and 1600x1200, all at 32 bits).
// Mode 0 is always the windowed mode at the window's size.  Choosing a
// fullscreen mode changes nothing on screen: the editor runs windowed.
//
// The order of every call (with "ok" or "failed") is kept in CallLog(), which
// Init clears, so tests can check the attach and shutdown orders.

#include <cstdint>

#include "Platform/Common/NativeWindow.h"
#include "Platform/Common/Profile.h"
#include "Platform/Common/Trace.h"
#include "Platform/Gfx/Device.h"

namespace Platform::Kit {

struct MemoryFunctions;  // accepted and ignored: the kit uses the default allocator

struct EngineOpenParams {
    NativeWindow displayID = nullptr;
    uint32_t width = 0;   // size of the window's client area; 0: the device's default
    uint32_t height = 0;
};

inline constexpr uint32_t VIDEOMODE_EXCLUSIVE = 0x1;  // a fullscreen mode

struct VideoMode {
    int32_t width, height, depth;
    uint32_t flags;
};

struct SubSystemInfo {
    char name[80];
};

// Plug-in ids: what GetLastError names when an attach fails, and the values
// programs compare.
inline constexpr uint32_t PLUGIN_WORLD = 0x07;
inline constexpr uint32_t PLUGIN_MORPH = 0x105;
inline constexpr uint32_t PLUGIN_ANIM = 0x11D;
inline constexpr uint32_t PLUGIN_HANIM = 0x11E;
inline constexpr uint32_t PLUGIN_SKIN = 0x116;
inline constexpr uint32_t PLUGIN_PTANK = 0x133;
inline constexpr uint32_t PLUGIN_STD_PARTICLES = 0x130;
inline constexpr uint32_t PLUGIN_ADV_PARTICLES = 0x131;
inline constexpr uint32_t PLUGIN_COLLISION = 0x10B;
inline constexpr uint32_t PLUGIN_MATFX = 0x120;
inline constexpr uint32_t PLUGIN_UVANIM = 0x135;
inline constexpr uint32_t PLUGIN_USERDATA = 0x11F;
inline constexpr uint32_t PLUGIN_COMPRESSED_KEYFRAMES = 0x11B;
inline constexpr uint32_t PLUGIN_SPLINE = 0x107;
// The skin pipeline's plug-in id (Pipeline::PluginID).
inline constexpr uint32_t PLUGIN_SKIN_PIPELINE = 278;

enum class EngineState : int { Closed = 0, Initialised = 1, Opened = 2, Started = 3 };

namespace Engine {

bool Init(const MemoryFunctions* memory, uint32_t flags, uint32_t arenaSize);
bool Open(const EngineOpenParams* params);
int GetNumSubSystems();
bool GetSubSystemInfo(SubSystemInfo* info, int index);
int GetCurrentSubSystem();
bool SetSubSystem(int index);
int GetNumVideoModes();
bool GetVideoModeInfo(VideoMode* mode, int index);
int GetCurrentVideoMode();
bool SetVideoMode(int index);
// Creates the device.
bool Start();
bool Stop();
bool Close();
bool Term();

EngineState GetState();
// The arena size Init was given (0 while closed).
uint32_t GetArenaSize();
// The device while started, else null.
Gfx::IDevice* GetDevice();
// The backend and profile Start uses (copied).  Until set: the recording
// device when the program runs as a headless test, else GL; the "default"
// profile.
void SetDeviceBackend(Gfx::BackendKind kind, const Platform::Profile* profile);
const Platform::Profile& GetProfile();
const Platform::Trace& CallLog();
// Whether the named plug-in ("world", "skin", ...) was attached.
bool IsPluginAttached(const char* name);

}  // namespace Engine

// The plug-in attaches, in the order a program makes them.
bool AttachWorld();
bool AttachMorph();
bool InitAnimToolkit();
bool AttachHAnim();
bool AttachSkin();
bool AttachPTank();
bool AttachStdParticles();
bool AttachAdvParticles();
bool AttachCollision();
bool AttachMatFX();
bool AttachUVAnim();
bool AttachUserData();
bool RegisterCompressedKeyFrames();
bool AttachSpline();

namespace Detail {
// Adds a record to the engine's call log (group "kit").
void LogKitCall(std::string_view op, std::string args);
}  // namespace Detail

}  // namespace Platform::Kit
