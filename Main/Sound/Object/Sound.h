#pragma once
// ESnd::ISound / ESnd::CSound: the one object through which the program uses
// sound.  It owns the sound library from construction to destruction (none
// of it exists when the sound is disabled), serves the library's files from
// the program's file system and silences the library's diagnostics.

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "TwLib/Events/Event.h"

namespace EGL {
class ISoundInterface;
}
namespace ED {
class ISoundInterface;
}
namespace EScr {
class CLuaState;
}

namespace ESnd {

// What the host creates the sound object with (kept for Reinit).
struct SSoundConfig {
    std::string UserConfigPath;  // the per-user "Sound.xml", a disk path
    std::string SoundConfigPath = "Config\\Sound\\Audio.xml";
    bool Disabled = false;
};

class ISound : public Tw::IPostEvent {
public:
    ~ISound() override = default;
    virtual void SetGameLogic(EGL::ISoundInterface* logic) = 0;
    virtual void SetDisplaySoundInterface(ED::ISoundInterface* display) = 0;
    virtual void SetControllingPlayer(uint32_t player) = 0;
    // Position (1-3), direction (4-6), up (7-9), then further camera values;
    // the 15th is the zoom factor.
    virtual void UpdateListener(const float (&values)[15]) = 0;
    virtual void SetEnabled(bool enabled) = 0;
    virtual void SetPause(bool pause) = 0;
    virtual void Update(uint32_t turn, float time) = 0;
    virtual void Reinit() = 0;
    virtual void SetScriptState(EScr::CLuaState* state) = 0;
    virtual void SetEventsBlocked(bool blocked) = 0;
};

class CSound : public ISound {
public:
    explicit CSound(const SSoundConfig& config);
    ~CSound() override;
    CSound(const CSound&) = delete;
    CSound& operator=(const CSound&) = delete;

    // Logic sound events: accepted; the events' sounds are not played yet.
    void PostEvent(Tw::CEvent& event) override;
    void SetGameLogic(EGL::ISoundInterface* logic) override;
    void SetDisplaySoundInterface(ED::ISoundInterface* display) override;
    void SetControllingPlayer(uint32_t player) override;
    void UpdateListener(const float (&values)[15]) override;
    void SetEnabled(bool enabled) override;
    void SetPause(bool pause) override;
    void Update(uint32_t turn, float time) override;
    void Reinit() override;
    void SetScriptState(EScr::CLuaState* state) override;
    void SetEventsBlocked(bool blocked) override { m_EventsBlocked = blocked; }
    // Ends every sound that is not kept while silent (music and atmosphere
    // backgrounds are), muted or not.
    void StopAllSounds();

    bool IsDisabled() const { return m_Config.Disabled; }
    bool IsPaused() const { return m_Paused; }
    bool IsEnabled() const { return m_Enabled; }
    bool UsesOwn3D() const { return m_UseOwn3D; }
    uint32_t GetControllingPlayer() const { return m_ControllingPlayer; }
    EGL::ISoundInterface* GetLogicSoundInterface() const { return m_Logic; }
    ED::ISoundInterface* GetDisplaySoundInterface() const { return m_Display; }
    EScr::CLuaState* GetScriptState() const { return m_ScriptState; }
    const SSoundConfig& GetConfig() const { return m_Config; }
    // Logic events posted (and dropped) so far, blocked ones not counted.
    uint32_t GetEventsReceived() const { return m_EventsReceived; }

    // The library's file access: a path "s..." longer than 6 characters is
    // read from the low-quality folder ("sounds\low" in place of its first
    // 6 characters).
    static std::string MapLibraryPath(const char* path);

private:
    void InitSoundLibrary();
    void DiscardText(const char* text);
    bool FileExists(const char* path);
    std::shared_ptr<const std::vector<uint8_t>> LoadFile(const char* path);
    std::shared_ptr<const std::vector<uint8_t>> LoadTextFile(const char* path);
    void OpenStream(const char* path, int& handle, int64_t& size);
    void CloseStream(int handle);

    std::set<std::string> m_EffectsThisFrame;
    uint32_t m_ControllingPlayer = 0;
    EGL::ISoundInterface* m_Logic = nullptr;
    ED::ISoundInterface* m_Display = nullptr;
    SSoundConfig m_Config;
    bool m_UseOwn3D = false;
    bool m_Enabled = true;
    bool m_Paused = false;
    bool m_EventsBlocked = false;
    EScr::CLuaState* m_ScriptState = nullptr;
    uint32_t m_EventsReceived = 0;
};

// The instance, or null before its construction and after its destruction.
CSound* GetSound();

}  // namespace ESnd
