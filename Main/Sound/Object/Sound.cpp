#include "Sound/Object/Sound.h"

#include <filesystem>
#include <fstream>

#include "EDisplay/Services/Display/DisplayLogic.h"
#include "EGameLogic/Services/SoundInterface.h"
#include "SoundLibrary/Config/SndConfig.h"
#include "SoundLibrary/Config/SndFile.h"
#include "SoundLibrary/Config/SndUserConfig.h"
#include "SoundLibrary/Manager/SndSystem.h"
#include "SoundLibrary/Util/SndDiag.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/FileSystem/DiskPath.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/FileSystem/PathUtils.h"
#include "TwLib/Streams/FileStream.h"
#include "TwLib/Streams/MemoryStream.h"

namespace ESnd {

namespace {

CSound* g_Sound = nullptr;

using Buffer = std::shared_ptr<const std::vector<uint8_t>>;

// A path outside the program's file system: the user's own settings file.
bool IsDiskPath(const std::string& path) { return !path.empty() && path[0] == '/'; }

Buffer ReadDisk(const std::string& path) {
    std::error_code error;
    const std::string disk = Tw::ToDiskPath(path);
    if (disk.empty() || !std::filesystem::is_regular_file(disk, error)) return nullptr;
    // No larger than any other file read whole into memory.
    const uintmax_t size = std::filesystem::file_size(disk, error);
    if (error || size > Tw::kMaxWholeReadBytes) return nullptr;
    std::ifstream in(disk, std::ios::binary);
    if (!in) return nullptr;
    auto data = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(size));
    in.read(reinterpret_cast<char*>(data->data()), static_cast<std::streamsize>(size));
    if (in.gcount() != static_cast<std::streamsize>(size)) return nullptr;
    return data;
}

}  // namespace

CSound* GetSound() { return g_Sound; }

std::string CSound::MapLibraryPath(const char* path) {
    std::string mapped = path != nullptr ? path : "";
    if (mapped.size() > 6 && (mapped[0] == 's' || mapped[0] == 'S')) mapped = "sounds\\low" + mapped.substr(6);
    return mapped;
}

CSound::CSound(const SSoundConfig& config) : m_Config(config) {
    g_Sound = this;
    if (m_Config.Disabled) return;
    // The library's diagnostics are neither shown nor stored.
    CSndDiag::SetAssertSink(CSndUtlCallback1<CSound, const char*>(this, &CSound::DiscardText));
    CSndDiag::SetLogSink(CSndUtlCallback1<CSound, const char*>(this, &CSound::DiscardText));
    CSndFile::BindFileExists(CSndUtlCallback1R<CSound, const char*, bool>(this, &CSound::FileExists));
    CSndFile::BindLoadFile(CSndUtlCallback1R<CSound, const char*, SndBuffer>(this, &CSound::LoadFile));
    CSndFile::BindLoadTextFile(CSndUtlCallback1R<CSound, const char*, SndBuffer>(this, &CSound::LoadTextFile));
    CSndFile::BindOpenStream(CSndUtlCallback3<CSound, const char*, SndFileHandle&, int64_t&>(this, &CSound::OpenStream));
    CSndFile::BindCloseStream(CSndUtlCallback1<CSound, SndFileHandle>(this, &CSound::CloseStream));
    InitSoundLibrary();
}

CSound::~CSound() {
    g_Sound = nullptr;
    if (m_Config.Disabled) return;
    if (GetSndSystem() != nullptr) {
        SaveSoundUserConfig(m_Config.UserConfigPath);
        ShutdownSoundSystem();
    }
    CSndDiag::Unbind();
    CSndFile::Unbind();
}

void CSound::InitSoundLibrary() {
    CreateSoundSystem(m_Config.SoundConfigPath, ".", 10);
    if (!CSndFile::FileExists(m_Config.UserConfigPath.c_str())) WriteDefaultSoundUserConfig(m_Config.UserConfigPath);
    LoadSoundUserConfig(m_Config.UserConfigPath);
    {
        CSndConfig audio(m_Config.SoundConfigPath, false);
        m_UseOwn3D = audio.GetBool("audioconfig", "use_own_3d", false);
    }
    CSndSystem* system = GetSndSystem();
    if (system == nullptr) return;
    auto load = [](CSndResFxManagerBase& manager, const char* path, bool optional) {
        if (optional && !CSndFile::FileExists(path)) return;
        manager.LoadDescriptions(path);
    };
    load(system->categoryManager, "config\\sound\\FxCategories.xml", false);
    load(system->fx2DManager, "config\\sound\\Fx2dGUI.xml", false);
    load(system->fx2DManager, "config\\sound\\Fx2dFeedback.xml", false);
    load(system->fx2DManager, "config\\sound\\Fx2dSpeech.xml", false);
    load(system->fx2DManager, "config\\sound\\Fx2dGUIEx.xml", true);
    for (const char* path : {"config\\sound\\FxMisc.xml", "config\\sound\\FxMilitary.xml",
                             "config\\sound\\FxBuildings.xml", "config\\sound\\FxAnimals.xml",
                             "config\\sound\\FxSettler.xml", "config\\sound\\FxImpact.xml"})
        load(system->fxManager, path, false);
    load(system->fxManager, "config\\sound\\FxMiscEx.xml", true);
    load(system->soundPointManager, "config\\sound\\FxSoundPoints.xml", false);
    load(system->soundPointManager, "config\\sound\\FxSoundPointsEx1.xml", true);
    load(system->speechManager, "config\\sound\\FxSpeech.xml", false);
    load(system->atmoSetManager, "config\\sound\\FxAtmoSetGeneric.xml", false);
    load(system->groupManager, "config\\sound\\FxSoundgroups.xml", false);
    system->Update();
}

void CSound::DiscardText(const char*) {}

bool CSound::FileExists(const char* path) {
    const std::string mapped = MapLibraryPath(path);
    if (IsDiskPath(mapped)) {
        std::error_code error;
        const std::string disk = Tw::ToDiskPath(mapped);
        return !disk.empty() && std::filesystem::is_regular_file(disk, error);
    }
    const Tw::SFileInfo info = Tw::GetFileSystemMgr()->GetFileInfo(mapped.c_str(), 0, nullptr);
    return info.Exists && !info.IsDirectory;
}

Buffer CSound::LoadFile(const char* path) {
    const std::string mapped = MapLibraryPath(path);
    if (IsDiskPath(mapped)) return ReadDisk(mapped);
    try {
        Tw::CMemoryStream data;
        if (!Tw::GetFileSystemMgr()->ReadWholeFile(data, mapped.c_str(), 0)) return nullptr;
        return std::make_shared<std::vector<uint8_t>>(data.GetData(), data.GetData() + data.GetSize());
    } catch (const Tw::CException&) {
        return nullptr;
    }
}

Buffer CSound::LoadTextFile(const char* path) {
    Buffer data = LoadFile(path);
    if (!data) return data;
    auto text = std::make_shared<std::vector<uint8_t>>(*data);
    text->push_back(0);
    return text;
}

void CSound::OpenStream(const char* path, int& handle, int64_t& size) {
    handle = kSndNoFile;
    size = 0;
    Tw::RawFileHandle raw = Tw::kInvalidRawFileHandle;
    uint32_t rawSize = 0;
    try {
        if (!Tw::GetFileSystemMgr()->OpenRaw(MapLibraryPath(path).c_str(), raw, rawSize)) return;
    } catch (const Tw::CException&) {
        return;
    }
    handle = raw;
    size = rawSize;
}

void CSound::CloseStream(int handle) {
    // Neither "no handle" nor the invalid handle is closed.
    if (handle == 0 || handle == kSndNoFile) return;
    Tw::CloseRawFile(handle);
}

void CSound::PostEvent(Tw::CEvent&) {
    if (m_Config.Disabled || m_EventsBlocked) return;
    ++m_EventsReceived;
}

void CSound::SetGameLogic(EGL::ISoundInterface* logic) {
    if (m_Config.Disabled) return;
    if (CSndSystem* system = GetSndSystem()) {
        system->atmo.Clear();
        system->speech.Clear();
    }
    m_Logic = logic;
}

void CSound::SetDisplaySoundInterface(ED::ISoundInterface* display) {
    if (m_Config.Disabled) return;
    m_Display = display;
}

void CSound::SetControllingPlayer(uint32_t player) {
    if (m_Config.Disabled) return;
    m_ControllingPlayer = player;
}

void CSound::UpdateListener(const float (&p)[15]) {
    if (m_Config.Disabled) return;
    CSndSystem* system = GetSndSystem();
    if (system == nullptr) return;
    float x = p[0], y = p[1];
    if (!m_UseOwn3D && m_Display != nullptr) {
        float centre[3] = {0, 0, 0};
        if (m_Display->GetViewCentre(centre)) {
            x = centre[0];
            y = centre[1];
        } else {
            x = y = 0;
        }
    }
    // The library's second axis points up: map (x, y, height) is (x, height, y).
    system->listener.SetCamera({x, p[2], y}, {p[3], p[5], p[4]}, {p[6], p[8], p[7]}, 1.0f - p[14]);
}

void CSound::SetEnabled(bool enabled) {
    CSndSystem* system = GetSndSystem();
    if (!m_Config.Disabled && system != nullptr && !m_Paused && enabled != m_Enabled) {
        system->volumes.SetMute(!enabled);
        system->Update();
    }
    m_Enabled = enabled;
}

void CSound::SetPause(bool pause) {
    if (pause == m_Paused) return;
    m_Paused = pause;
    if (CSndSystem* system = GetSndSystem(); system != nullptr && !m_Config.Disabled)
        system->channelHandler.PauseAll(pause);
}

void CSound::Update(uint32_t, float) {
    m_EffectsThisFrame.clear();
    if (m_Config.Disabled || m_Paused) return;
    CSndSystem* system = GetSndSystem();
    if (system == nullptr) return;
    system->Update();
}

void CSound::Reinit() {
    if (m_Config.Disabled) return;
    ShutdownSoundSystem();
    InitSoundLibrary();
    m_EffectsThisFrame.clear();
    SetPause(false);
    if (CSndSystem* system = GetSndSystem()) system->volumes.SetMute(!m_Enabled);
}

void CSound::SetScriptState(EScr::CLuaState* state) { m_ScriptState = state; }

void CSound::StopAllSounds() {
    CSndSystem* system = GetSndSystem();
    if (m_Config.Disabled || system == nullptr) return;
    // One update with every volume at 0: the handlers let the sounds that
    // fall silent go (those kept while silent stay).  Muting would not do:
    // muted sounds play on.
    const float factor = system->volumes.GetGlobalFactor();
    system->volumes.SetGlobalFactor(0.0f);
    system->Update();
    system->volumes.SetGlobalFactor(factor);
}

}  // namespace ESnd
