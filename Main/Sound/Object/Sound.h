#pragma once
// ESnd::ISound / ESnd::CSound: the one object through which the program uses
// sound.  It owns the sound library from construction to destruction (none
// of it exists when the sound is disabled), serves the library's files from
// the program's file system and silences the library's diagnostics; it turns
// the logic's sound events into sounds, drives the music and the map's
// ambience once per frame and serves the "Sound" script table.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "EGameLogic/MapInfo/MapInfo.h"
#include "Sound/Ambience/MapSoundPoints.h"
#include "Sound/Events/CrossTable.h"
#include "Sound/Music/MusicState.h"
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
namespace Tw {
class ISerializer;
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
    // The map's folder and its description: music, sound points and the
    // climate zone's atmosphere sets.
    virtual void LoadAtmoSet(const std::string& mapFolder, const EGL::CMapInfo& description) = 0;
    virtual void SerializeLoopedSounds(Tw::ISerializer* serializer) = 0;
    virtual void Reinit() = 0;
    virtual void PlayUnique2DSound(uint32_t soundId) = 0;
    virtual bool IsUnique2DSoundPlaying() = 0;
    virtual void PlaySpeech(const std::string& category, const std::string& filePath) = 0;
    virtual void StopVoice(const std::string& category) = 0;
    virtual void SetScriptState(EScr::CLuaState* state) = 0;
    virtual void* GetDigitalDriver() = 0;
    virtual void SetEventsBlocked(bool blocked) = 0;
    virtual void StopLoopedSounds() = 0;
    virtual float GetSpeechOutputVolume() = 0;
    // The handle in the 3D handler, 0 when nothing plays.
    virtual uint32_t PlayFX3DByName(const char* name, float x, float y, float z, bool absoluteHeight, bool loop,
                                    int32_t player) = 0;
    virtual uint32_t PlayFX3DByID(uint32_t soundId, float x, float y, float z, bool absoluteHeight, bool loop,
                                  int32_t player) = 0;
};

// A sound that follows its emitter until told to stop (saved with a game).
struct SLoopedSound {
    uint32_t UniqueID = 0;
    std::string Name;
    float X = 0.0f, Y = 0.0f, Z = 0.0f;
    uint32_t Handle = 0;  // in the 3D handler; 0 while not playing
};

// The six atmosphere sets of the ambient mix, in the order they are applied.
enum EAtmosphere : uint32_t { ATMO_CITY, ATMO_VILLAGE, ATMO_RAIN, ATMO_WIND, ATMO_SUMMER, ATMO_WINTER, ATMO_COUNT };

// The volumes of the six sets for what the listener looks at.
struct SAmbientMix {
    std::array<float, ATMO_COUNT> Volumes{};
};
SAmbientMix ComputeAmbientMix(float density, bool city, float rain, float wind, bool winter);

class CSound : public ISound {
public:
    explicit CSound(const SSoundConfig& config);
    ~CSound() override;
    CSound(const CSound&) = delete;
    CSound& operator=(const CSound&) = delete;

    // The logic's sound events (group 0x22).
    void PostEvent(Tw::CEvent& event) override;
    void SetGameLogic(EGL::ISoundInterface* logic) override;
    void SetDisplaySoundInterface(ED::ISoundInterface* display) override;
    void SetControllingPlayer(uint32_t player) override;
    void UpdateListener(const float (&values)[15]) override;
    void SetEnabled(bool enabled) override;
    void SetPause(bool pause) override;
    void Update(uint32_t turn, float time) override;
    void LoadAtmoSet(const std::string& mapFolder, const EGL::CMapInfo& description) override;
    void SerializeLoopedSounds(Tw::ISerializer* serializer) override;
    void Reinit() override;
    void PlayUnique2DSound(uint32_t soundId) override;
    bool IsUnique2DSoundPlaying() override;
    void PlaySpeech(const std::string& category, const std::string& filePath) override;
    void StopVoice(const std::string& category) override;
    // The category a speech line of the category plays under: the two
    // feedback categories keep theirs, every other is "ImportantStuff".
    static std::string SpeechCategory(const std::string& category);
    void SetScriptState(EScr::CLuaState* state) override;
    void* GetDigitalDriver() override;
    void SetEventsBlocked(bool blocked) override { m_EventsBlocked = blocked; }
    void StopLoopedSounds() override;
    float GetSpeechOutputVolume() override;
    uint32_t PlayFX3DByName(const char* name, float x, float y, float z, bool absoluteHeight, bool loop,
                            int32_t player) override;
    uint32_t PlayFX3DByID(uint32_t soundId, float x, float y, float z, bool absoluteHeight, bool loop,
                          int32_t player) override;
    // Ends every sound that is not kept while silent (music and atmosphere
    // backgrounds are), muted or not.
    void StopAllSounds();

    // Reads "config\sound\CrossTable.xml" (any serialized form) into the
    // cross table; a missing or bad file leaves it empty.
    void LoadCrossTable(const std::string& path);
    std::string LookupImpactSound(uint32_t projectileType, uint32_t impactType) const {
        return m_CrossTable.Lookup(projectileType, impactType);
    }
    void AddLoopedSound(uint32_t emitter, const std::string& name, float x, float y, float z);
    void StopLoopedSound(uint32_t emitter);
    void RestartLoopedSounds();
    void RemoveAllSoundPoints();
    void UpdateForestSoundPoints(uint32_t turn);
    void UpdateAmbientMix(bool winter);
    // Whether a map position is heard: both interfaces attached, not hidden
    // from the controlling player, and in the view.
    bool IsAudible(float x, float y);
    // Hidden from the controlling player (nothing is without a logic).
    bool IsHidden(float x, float y);

    bool IsDisabled() const { return m_Config.Disabled; }
    bool IsPaused() const { return m_Paused; }
    bool IsEnabled() const { return m_Enabled; }
    bool UsesOwn3D() const { return m_UseOwn3D; }
    bool IsThroneRoom() const { return m_ThroneRoom; }
    uint32_t GetControllingPlayer() const { return m_ControllingPlayer; }
    EGL::ISoundInterface* GetLogicSoundInterface() const { return m_Logic; }
    ED::ISoundInterface* GetDisplaySoundInterface() const { return m_Display; }
    EScr::CLuaState* GetScriptState() const { return m_ScriptState; }
    const SSoundConfig& GetConfig() const { return m_Config; }
    CMusicState& GetMusicState() { return m_Music; }
    const CCrossTable& GetCrossTable() const { return m_CrossTable; }
    const std::map<uint32_t, SLoopedSound>& GetLoopedSounds() const { return m_LoopedSounds; }
    const std::vector<uint32_t>& GetMapSoundPoints() const { return m_MapSoundPoints; }
    // The IDs of the logic's sound points that are on.
    std::set<int32_t> GetEventSoundPoints() const;
    const std::vector<uint32_t>& GetForestSoundPoints() const { return m_ForestSoundPoints; }
    const std::vector<uint32_t>& GetFreezableSoundPoints() const { return m_FreezableSoundPoints; }
    const std::array<uint32_t, ATMO_COUNT>& GetAtmosphereHandles() const { return m_Atmospheres; }
    const std::vector<uint32_t>& GetMusicLocations() const { return m_MusicLocations; }
    // The forest handles examined by the last forest step.
    const std::vector<uint32_t>& GetForestExamined() const { return m_ForestExamined; }

    // The library's file access: a path in the "sounds" folder is read from
    // its low-quality folder ("sounds\low").
    static std::string MapLibraryPath(const char* path);
    // The upper-cased effect name of a logic sound ID ("" when unknown).
    static std::string SoundName(uint32_t soundId);
    // A path a map or a script hands over: a relative data path (no drive,
    // no leading separator, no ".." part) is kept; anything else gives "".
    static std::string ConfinedDataPath(const std::string& path);
    // A settings file a script names: a confined relative path below the
    // folder of the user's sound settings; "" when it is not one.
    std::string UserSettingsPath(const std::string& path) const;

private:
    void InitSoundLibrary();
    void DiscardText(const char* text);
    bool FileExists(const char* path);
    std::shared_ptr<const std::vector<uint8_t>> LoadFile(const char* path);
    std::shared_ptr<const std::vector<uint8_t>> LoadTextFile(const char* path);
    void OpenStream(const char* path, int& handle, int64_t& size);
    void CloseStream(int handle);
    void UpdateMusicLocations();
    void SetAtmosphereVolume(uint32_t& handle, float volume, const char* name);
    // Sets up the kept map's points, music and atmosphere sets.
    void SetUpAtmoSet();
    void AddMapSoundPoints();
    int32_t Player(int32_t player) const;

    bool m_ThroneRoom = false;
    std::map<uint32_t, SLoopedSound> m_LoopedSounds;
    std::set<std::string> m_EffectsThisFrame;
    uint32_t m_Unique2DHandle = 0;
    uint32_t m_Unique2DSoundID = 0;
    uint32_t m_ControllingPlayer = 0;
    EGL::ISoundInterface* m_Logic = nullptr;
    ED::ISoundInterface* m_Display = nullptr;
    CMusicState m_Music;
    CCrossTable m_CrossTable;
    std::string m_MapFolder;
    EGL::CMapInfo m_MapDescription;
    SSoundConfig m_Config;
    std::vector<uint32_t> m_MapSoundPoints;
    // The map's "SoundPoints.xml" as read when the map was set up.
    std::vector<SMapSoundPoint> m_MapSoundPointFile;
    // The logic's sound points by ID (Tag is the owner they are added under).
    std::map<int32_t, SMapSoundPoint> m_EventSoundPoints;
    std::vector<uint32_t> m_ForestSoundPoints;
    std::vector<uint32_t> m_FreezableSoundPoints;
    std::vector<uint32_t> m_ForestExamined;
    uint32_t m_LastForestTurn = 0;
    uint32_t m_LastAmbientTurn = 0;
    bool m_UseOwn3D = false;
    bool m_Enabled = true;
    bool m_Paused = false;
    bool m_EventsBlocked = false;
    std::vector<uint32_t> m_MusicLocations;
    EScr::CLuaState* m_ScriptState = nullptr;
    std::array<uint32_t, ATMO_COUNT> m_Atmospheres{};
};

// The instance, or null before its construction and after its destruction.
CSound* GetSound();

}  // namespace ESnd
