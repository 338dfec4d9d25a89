/*
 * Runs the kit's life as a state machine over one process-wide record: a lifecycle call checks the
 * state it needs, does its work, and moves the state on only if that succeeded, so a failed call
 * leaves the engine where it was. Open stores the window parameters and the setters store an
 * index; Start turns these, with the chosen backend and profile, into a device and then tells the
 * driver about it. Sub-system and mode lists are worked out afresh from the profile on each query.
 * Lifecycle calls, setters and attaches log their outcome through KitLogged.
 */
#include "Platform/Kit/Core/Engine.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Common/ComPtr.h"
#include "Platform/Common/FailPoints.h"
#include "Platform/Common/TestEnv.h"
#include "Platform/Gfx/Caps.h"
#include "Platform/Kit/Core/Error.h"
#include "Platform/Kit/Core/Globals.h"
#include "Platform/Kit/D3D9/Driver.h"

namespace Platform::Kit {

namespace {

// The default values describe a closed engine, and Term relies on that: it assigns a fresh
// EngineGlobals to wipe a life. A field added here is therefore reset by Term as long as its
// initialiser is the closed value.
struct EngineGlobals {
    EngineState state = EngineState::Closed;
    EngineOpenParams openParams;
    // Empty means nobody chose: Start then picks the backend itself, and GetProfile falls back to
    // the default profile.
    std::optional<Gfx::BackendKind> backend;
    std::optional<Platform::Profile> profile;
    uint32_t arenaSize = 0;
    int subSystem = 0;
    int videoMode = 0;
    ComPtr<Gfx::IDevice> device;
    // Names in the order they were first attached, without duplicates, because KitAttach looks a
    // name up before adding it.
    std::vector<std::string> attached;
};

EngineGlobals& KitEngine() {
    static EngineGlobals globals;
    return globals;
}

// Kept apart from EngineGlobals so that Term's reset does not erase it: the whole shutdown, Term
// included, can still be read until the next Init from the closed state.
Platform::Trace& KitCallLog() {
    static Platform::Trace trace;
    return trace;
}

const char* KitStateName(EngineState s) {
    switch (s) {
        case EngineState::Closed: return "closed";
        case EngineState::Initialised: return "initialised";
        case EngineState::Opened: return "opened";
        case EngineState::Started: return "started";
    }
    return "?";
}

// True when the engine is in `wanted`; otherwise records the error.
bool KitInState(EngineState wanted, const char* call) {
    if (KitEngine().state == wanted) return true;
    SetError(0, ERR_OUT_OF_ORDER,
             std::string(call) + " needs the engine " + KitStateName(wanted) + ", it is " +
                 KitStateName(KitEngine().state));
    return false;
}

// Hands `ok` back so a caller can log and return in one statement. It records no error; on a
// failing path SetError has to run as well.
bool KitLogged(std::string_view op, bool ok) {
    Detail::LogKitCall(op, ok ? "ok" : "failed");
    return ok;
}

const Platform::Profile& KitDefaultProfile() {
    static const Platform::Profile profile = *Gfx::MakeProfile("default");
    return profile;
}

// Splits at ';' and drops empty parts: "a;;b" gives "a" and "b", and an empty text gives an empty
// list, which the callers take as "use the defaults".
std::vector<std::string> KitSplit(const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    // `<=` admits start == size, which a trailing ';' produces: for "a;" the second pass starts at
    // 2, finds no separator, drops the empty part and ends. substr accepts a start equal to the
    // size.
    while (start <= text.size()) {
        const size_t end = text.find(';', start);
        const std::string part = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!part.empty()) parts.push_back(part);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return parts;
}

// Holds at least one name, so sub-system 0, the one Open selects, exists whatever the profile
// lists.
std::vector<std::string> KitSubSystemNames() {
    const Platform::Profile& profile = Engine::GetProfile();
    std::vector<std::string> names = KitSplit(profile.GetText("kit.SubSystems"));
    if (names.empty()) names.push_back(Gfx::AdapterFromProfile(profile).Description);
    return names;
}

std::vector<VideoMode> KitVideoModes() {
    std::vector<VideoMode> modes;
    const EngineOpenParams& open = KitEngine().openParams;
    modes.push_back(VideoMode{static_cast<int32_t>(open.width != 0 ? open.width : 640),
                              static_cast<int32_t>(open.height != 0 ? open.height : 480), 32, 0});
    const std::string listed = Engine::GetProfile().GetText("kit.VideoModes");
    if (listed.empty()) {
        const int32_t sizes[5][2] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}, {1600, 1200}};
        for (const auto& s : sizes) modes.push_back(VideoMode{s[0], s[1], 32, VIDEOMODE_EXCLUSIVE});
        return modes;
    }
    for (const std::string& part : KitSplit(listed)) {
        int w = 0, h = 0, d = 0;
        // An entry that does not give three positive numbers is skipped and takes no index:
        // "800x600x32;1024x768;1280x1024x32" yields modes 1 and 2, the second being 1280x1024.
        if (std::sscanf(part.c_str(), "%dx%dx%d", &w, &h, &d) == 3 && w > 0 && h > 0 && d > 0) {
            modes.push_back(VideoMode{w, h, d, VIDEOMODE_EXCLUSIVE});
        }
    }
    return modes;
}

// Attaching the same plug-in again succeeds and leaves the list as it is. A fail-point failure is
// recorded under `pluginID`, while a call in the wrong state is recorded under 0, because
// KitInState reports for the core.
bool KitAttach(const char* name, const char* failPoint, std::string_view op, uint32_t pluginID) {
    if (!KitInState(EngineState::Initialised, "a plug-in attach")) return KitLogged(op, false);
    if (FailPoints::Hit(failPoint)) {
        SetError(static_cast<int32_t>(pluginID), ERR_FAILED, std::string("the ") + name + " plug-in failed to attach");
        return KitLogged(op, false);
    }
    if (!Engine::IsPluginAttached(name)) KitEngine().attached.emplace_back(name);
    return KitLogged(op, true);
}

}  // namespace

namespace Detail {
void LogKitCall(std::string_view op, std::string args) { KitCallLog().Add("kit", op, std::move(args)); }
}  // namespace Detail

namespace Engine {

bool Init(const MemoryFunctions*, uint32_t, uint32_t arenaSize) {
    // Clears before the state check, but only when closed: an Init made during a life must not
    // wipe that life's log, it just adds its own "failed" record. After a failed Init the state is
    // still closed, so the retry clears that record too.
    if (KitEngine().state == EngineState::Closed) KitCallLog().Clear();
    if (!KitInState(EngineState::Closed, "Init")) return KitLogged("Init", false);
    if (FailPoints::Hit("kit.engine.init")) {
        SetError(0, ERR_FAILED, "the engine failed to initialise");
        return KitLogged("Init", false);
    }
    KitEngine().state = EngineState::Initialised;
    KitEngine().arenaSize = arenaSize;
    return KitLogged("Init", true);
}

bool Open(const EngineOpenParams* params) {
    if (!KitInState(EngineState::Initialised, "Open")) return KitLogged("Open", false);
    if (FailPoints::Hit("kit.engine.open")) {
        SetError(0, ERR_FAILED, "the engine failed to open");
        return KitLogged("Open", false);
    }
    // Copied, so the caller's structure may go away after the call; null stands for a default size
    // and no window.
    KitEngine().openParams = params != nullptr ? *params : EngineOpenParams{};
    // Close leaves the earlier selections in place, so they are put back to 0 here; an old index
    // might not exist in the new list.
    KitEngine().subSystem = 0;
    KitEngine().videoMode = 0;
    KitEngine().state = EngineState::Opened;
    return KitLogged("Open", true);
}

int GetNumSubSystems() {
    // Relies on the numeric order of EngineState: Opened and Started both pass, so the lists stay
    // readable while the device runs.
    if (KitEngine().state < EngineState::Opened) return 0;
    return static_cast<int>(KitSubSystemNames().size());
}

bool GetSubSystemInfo(SubSystemInfo* info, int index) {
    if (KitEngine().state < EngineState::Opened || info == nullptr) {
        return SetError(0, ERR_OUT_OF_ORDER, "sub-systems are known once the engine is open");
    }
    const std::vector<std::string> names = KitSubSystemNames();
    if (index < 0 || index >= static_cast<int>(names.size())) {
        return SetError(0, ERR_INVALID_ARGUMENT, "no sub-system " + std::to_string(index));
    }
    // snprintf cuts a long name to 79 characters and always writes the terminator.
    std::snprintf(info->name, sizeof info->name, "%s", names[static_cast<size_t>(index)].c_str());
    return true;
}

int GetCurrentSubSystem() { return KitEngine().subSystem; }

bool SetSubSystem(int index) {
    if (!KitInState(EngineState::Opened, "SetSubSystem")) return KitLogged("SetSubSystem", false);
    // The range is tested before the fail point, so a call with a bad index does not use up an
    // armed failure.
    if (index < 0 || index >= GetNumSubSystems()) {
        SetError(0, ERR_INVALID_ARGUMENT, "no sub-system " + std::to_string(index));
        return KitLogged("SetSubSystem", false);
    }
    if (FailPoints::Hit("kit.engine.setsubsystem")) {
        SetError(0, ERR_FAILED, "the sub-system could not be selected");
        return KitLogged("SetSubSystem", false);
    }
    // Only remembered for GetCurrentSubSystem; Start does not read it.
    KitEngine().subSystem = index;
    return KitLogged("SetSubSystem", true);
}

int GetNumVideoModes() {
    if (KitEngine().state < EngineState::Opened) return 0;
    return static_cast<int>(KitVideoModes().size());
}

// `*mode` is written only on success, so a caller that zeroed it beforehand still has zeros after
// a failure.
bool GetVideoModeInfo(VideoMode* mode, int index) {
    if (KitEngine().state < EngineState::Opened || mode == nullptr) {
        return SetError(0, ERR_OUT_OF_ORDER, "video modes are known once the engine is open");
    }
    const std::vector<VideoMode> modes = KitVideoModes();
    if (index < 0 || index >= static_cast<int>(modes.size())) {
        return SetError(0, ERR_INVALID_ARGUMENT, "no video mode " + std::to_string(index));
    }
    *mode = modes[static_cast<size_t>(index)];
    return true;
}

int GetCurrentVideoMode() { return KitEngine().videoMode; }

bool SetVideoMode(int index) {
    if (!KitInState(EngineState::Opened, "SetVideoMode")) return KitLogged("SetVideoMode", false);
    if (index < 0 || index >= GetNumVideoModes()) {
        SetError(0, ERR_INVALID_ARGUMENT, "no video mode " + std::to_string(index));
        return KitLogged("SetVideoMode", false);
    }
    if (FailPoints::Hit("kit.engine.setvideomode")) {
        SetError(0, ERR_FAILED, "the video mode could not be set");
        return KitLogged("SetVideoMode", false);
    }
    // Takes effect at the next Start. The state check above keeps the index from changing under a
    // running device.
    KitEngine().videoMode = index;
    return KitLogged("SetVideoMode", true);
}

// Until the device exists nothing is stored in the engine, so every failure here leaves it opened
// and without a device.
bool Start() {
    if (!KitInState(EngineState::Opened, "Start")) return KitLogged("Start", false);
    if (FailPoints::Hit("kit.engine.start")) {
        SetError(0, ERR_FAILED, "the device could not be created");
        return KitLogged("Start", false);
    }
    EngineGlobals& engine = KitEngine();
    VideoMode mode{};
    GetVideoModeInfo(&mode, engine.videoMode);
    Gfx::DeviceParams params;
    // A backend given to SetDeviceBackend wins over the headless-test choice.
    params.kind = engine.backend.value_or(Platform::IsHeadlessTest() ? Gfx::BackendKind::Recording
                                                                        : Gfx::BackendKind::GL);
    params.window = engine.openParams.displayID;
    // A windowed GL device draws through the window's own context; without
    // one it would draw off screen, unseen, and report success.
    if (params.kind == Gfx::BackendKind::GL && params.window != nullptr) {
        params.sharedContext = Gfx::FindContextProvider(params.window);
        if (params.sharedContext == nullptr) {
            SetError(0, ERR_DEVICE, "the display window has no GL context to draw with");
            return KitLogged("Start", false);
        }
    }
    params.profile = &GetProfile();
    // Mode 0 passes the opened size on unchanged, zeros included, so the device can apply its own
    // default: opened with width 0, the mode list says 640 but the device is given 0.
    params.present.BackBufferWidth = engine.videoMode == 0 ? engine.openParams.width : static_cast<uint32_t>(mode.width);
    params.present.BackBufferHeight =
        engine.videoMode == 0 ? engine.openParams.height : static_cast<uint32_t>(mode.height);
    params.present.Windowed = (mode.flags & VIDEOMODE_EXCLUSIVE) == 0;
    params.present.DeviceWindow = engine.openParams.displayID;
    // Runs before CreateDevice because it is handed the present parameters by pointer; a change
    // made to them there reaches the new device.
    Detail::DriverPrepareStart(&params.present);
    ComPtr<Gfx::IDevice> device;
    const Result created = Gfx::CreateDevice(params, device.ReleaseAndGetAddressOf());
    // Tests the pointer as well as the result, so a success code without a device still counts as
    // a failure.
    if (Failed(created) || !device) {
        const char* name = ResultName(created);
        SetError(0, ERR_DEVICE, std::string("the device could not be created (") + (name != nullptr ? name : "?") + ")");
        return KitLogged("Start", false);
    }
    // The device and the state are stored before the driver is told, so GetDevice and GetState
    // already give the started answers during that call.
    engine.device = device;
    engine.state = EngineState::Started;
    Detail::DriverDeviceStarted(device.Get());
    return KitLogged("Start", true);
}

bool Stop() {
    if (!KitInState(EngineState::Started, "Stop")) return KitLogged("Stop", false);
    // The driver is told first, while the engine still holds the device and counts as started;
    // after the next line the engine's reference is gone.
    Detail::DriverDeviceStopping();
    KitEngine().device = nullptr;
    KitEngine().state = EngineState::Opened;
    return KitLogged("Stop", true);
}

bool Close() {
    if (!KitInState(EngineState::Opened, "Close")) return KitLogged("Close", false);
    KitEngine().state = EngineState::Initialised;
    return KitLogged("Close", true);
}

bool Term() {
    if (!KitInState(EngineState::Initialised, "Term")) return KitLogged("Term", false);
    KitLogged("Term", true);
    // Resets the other families while the engine's own record is still intact; that record goes
    // last and takes the state back to closed.
    Detail::ResetAllGlobals();
    KitEngine() = EngineGlobals{};
    return true;
}

EngineState GetState() { return KitEngine().state; }

uint32_t GetArenaSize() { return KitEngine().arenaSize; }

Gfx::IDevice* GetDevice() { return KitEngine().device.Get(); }

// Allowed in any state. A running device keeps its backend until the next Start, but the profile
// changes the sub-system and mode lists at once. A null profile returns to the default one,
// whereas a backend, once set, is unset only by Term.
void SetDeviceBackend(Gfx::BackendKind kind, const Platform::Profile* profile) {
    KitEngine().backend = kind;
    if (profile != nullptr) {
        KitEngine().profile = *profile;
    } else {
        KitEngine().profile.reset();
    }
}

// The reference is to the engine's own copy or to the static default; SetDeviceBackend and Term
// change or destroy that copy.
const Platform::Profile& GetProfile() {
    return KitEngine().profile.has_value() ? *KitEngine().profile : KitDefaultProfile();
}

const Platform::Trace& CallLog() { return KitCallLog(); }

// Compares the text, not the pointer, and `name` must not be null.
bool IsPluginAttached(const char* name) {
    for (const std::string& n : KitEngine().attached) {
        if (n == name) return true;
    }
    return false;
}

}  // namespace Engine

// The first argument is the name IsPluginAttached looks for, which can differ from the function's:
// after InitAnimToolkit it is "anim", after AttachStdParticles "prtstd".
bool AttachWorld() { return KitAttach("world", "kit.plugin.world", "AttachWorld", PLUGIN_WORLD); }
bool AttachMorph() { return KitAttach("morph", "kit.plugin.morph", "AttachMorph", PLUGIN_MORPH); }
bool InitAnimToolkit() { return KitAttach("anim", "kit.plugin.anim", "InitAnimToolkit", PLUGIN_ANIM); }
bool AttachHAnim() { return KitAttach("hanim", "kit.plugin.hanim", "AttachHAnim", PLUGIN_HANIM); }
bool AttachSkin() { return KitAttach("skin", "kit.plugin.skin", "AttachSkin", PLUGIN_SKIN); }
bool AttachPTank() { return KitAttach("ptank", "kit.plugin.ptank", "AttachPTank", PLUGIN_PTANK); }
bool AttachStdParticles() {
    return KitAttach("prtstd", "kit.plugin.prtstd", "AttachStdParticles", PLUGIN_STD_PARTICLES);
}
bool AttachAdvParticles() {
    return KitAttach("prtadv", "kit.plugin.prtadv", "AttachAdvParticles", PLUGIN_ADV_PARTICLES);
}
bool AttachCollision() { return KitAttach("collision", "kit.plugin.collision", "AttachCollision", PLUGIN_COLLISION); }
bool AttachMatFX() { return KitAttach("matfx", "kit.plugin.matfx", "AttachMatFX", PLUGIN_MATFX); }
bool AttachUVAnim() { return KitAttach("uvanim", "kit.plugin.uvanim", "AttachUVAnim", PLUGIN_UVANIM); }
bool AttachUserData() { return KitAttach("userdata", "kit.plugin.userdata", "AttachUserData", PLUGIN_USERDATA); }
bool RegisterCompressedKeyFrames() {
    return KitAttach("compressedkeyframes", "kit.plugin.compressedkeyframes", "RegisterCompressedKeyFrames",
                     PLUGIN_COMPRESSED_KEYFRAMES);
}
bool AttachSpline() { return KitAttach("spline", "kit.plugin.spline", "AttachSpline", PLUGIN_SPLINE); }

}  // namespace Platform::Kit
