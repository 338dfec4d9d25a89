/*
 * Connects the game to the sound library: it supplies the library's file access, loads its
 * descriptions, and turns game requests into effects, speech and music. The constructor binds the
 * file callbacks and then builds the library; Reinit tears it down and builds it again while the
 * game's own state is kept. Update is the per-frame step, which hands the turn to the music state
 * and ends with the library's own update. Most methods return early when sound is disabled or no
 * sound system exists, so callers need not check. Positions come in with the height last and go to
 * the library with the height second.
 */
#include "Sound/Object/Sound.h"
#include "Sound/Object/SoundKeys.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "EDisplay/Services/Display/DisplayLogic.h"
#include "EGameLogic/Services/SoundInterface.h"
#include "SoundLibrary/Config/SndConfig.h"
#include "SoundLibrary/Config/SndFile.h"
#include "SoundLibrary/Config/SndUserConfig.h"
#include "SoundLibrary/Manager/SndManager.h"
#include "SoundLibrary/Manager/SndSystem.h"
#include "Sound/Script/SoundScriptTable.h"
#include "SoundLibrary/Util/SndDiag.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/FileSystem/DiskPath.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/FileSystem/PathUtils.h"
#include "TwLib/Streams/FileStream.h"
#include "TwLib/Streams/MemoryStream.h"

namespace ESnd {

namespace {

// Set by the constructor and cleared by the destructor; it does not own the object, so GetSound
// gives null outside that lifetime.
CSound* g_Sound = nullptr;
// No data path is longer.
constexpr size_t kMaxDataPath = 1024;

using Buffer = std::shared_ptr<const std::vector<uint8_t>>;

// A path outside the program's file system: the user's own settings file.
bool IsDiskPath(const std::string& path) { return !path.empty() && path[0] == '/'; }

// Returns the whole file or null, never a part of it. An empty file gives an empty buffer, which
// is not the same as null.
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
    // A file that shrank after its size was taken reads short and counts as a failure, so no
    // buffer with an unread tail gets out.
    if (in.gcount() != static_cast<std::streamsize>(size)) return nullptr;
    return data;
}

}  // namespace

CSound* GetSound() { return g_Sound; }

// "Sounds\Music\a.wav" becomes "sounds\low\Music\a.wav": the first six characters are replaced and
// the separator is kept from the original. The mapping must be applied once only, since its result
// starts with "sounds\" too and would get a second "low".
std::string CSound::MapLibraryPath(const char* path) {
    std::string mapped = path != nullptr ? path : "";
    // Only the "sounds" folder has a low-quality copy: "speech\...",
    // "scripts\..." and the like are read as they are.
    if (mapped.size() > 7 && (mapped[6] == '\\' || mapped[6] == '/') && SndUpper(mapped.substr(0, 6)) == "SOUNDS")
        mapped = "sounds\\low" + mapped.substr(6);
    return mapped;
}

// Upper case matches the form in which PlayFX3DByName and PlaySpeech hand names to the library. ID
// 0, an unknown ID and a missing table all give an empty name.
std::string CSound::SoundName(uint32_t soundId) {
    const Tw::CIDManager* sounds = Tw::GetIDManagerByKey(kLogicSoundsKey);
    if (sounds == nullptr || soundId == 0 || !sounds->IsValidID(soundId)) return std::string();
    return SndUpper(sounds->GetName(soundId).c_str());
}

// Returns the path unchanged or an empty string, so callers test for empty to see a refusal. A
// path of exactly 1024 characters is still accepted.
std::string CSound::ConfinedDataPath(const std::string& path) {
    if (path.empty() || path.size() > kMaxDataPath || !Tw::IsContainedRelativePath(path)) return std::string();
    return path;
}

// Places a relative data path beside the user's settings file. With settings at "/cfg/Sound.xml",
// the path "a\b.xml" gives "/cfg/a/b.xml"; a refused path or unset settings file gives an empty
// string.
std::string CSound::UserSettingsPath(const std::string& path) const {
    const std::string confined = ConfinedDataPath(path);
    if (confined.empty() || m_Config.UserConfigPath.empty()) return std::string();
    std::string relative = confined;
    std::replace(relative.begin(), relative.end(), '\\', '/');
    return (std::filesystem::path(m_Config.UserConfigPath).parent_path() / relative).string();
}

CSound::CSound(const SSoundConfig& config) : m_Config(config) {
    // Set even when sound is disabled, so GetSound still finds an object whose methods do nothing.
    g_Sound = this;
    if (m_Config.Disabled) return;
    // The library's diagnostics are neither shown nor stored.
    CSndDiag::SetAssertSink(CSndUtlCallback1<CSound, const char*>(this, &CSound::DiscardText));
    CSndDiag::SetLogSink(CSndUtlCallback1<CSound, const char*>(this, &CSound::DiscardText));
    // The file callbacks have to be bound before InitSoundLibrary, which already checks for and
    // loads files through them.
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
    // The user's settings are saved while the system still exists, as the shutdown that follows
    // takes it away.
    if (GetSndSystem() != nullptr) {
        SaveSoundUserConfig(m_Config.UserConfigPath);
        ShutdownSoundSystem();
    }
    // The callbacks point at this object. They stay bound until the library has shut down, and
    // must be gone before the object is.
    CSndDiag::Unbind();
    CSndFile::Unbind();
}

// Shared by the constructor and Reinit, so everything a fresh library needs has to be loaded here.
void CSound::InitSoundLibrary() {
    CreateSoundSystem(m_Config.SoundConfigPath, ".", 10);
    // On a first run there is no settings file yet; the defaults are written so that the load
    // after it finds one.
    if (!CSndFile::FileExists(m_Config.UserConfigPath.c_str())) WriteDefaultSoundUserConfig(m_Config.UserConfigPath);
    LoadSoundUserConfig(m_Config.UserConfigPath);
    {
        CSndConfig audio(m_Config.SoundConfigPath, false);
        m_UseOwn3D = audio.GetBool("audioconfig", "use_own_3d", false);
    }
    CSndSystem* system = GetSndSystem();
    if (system == nullptr) return;
    // A missing optional file is skipped without a call. The others go to the library whether they
    // exist or not.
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
    // This loads the menu list among others, so it comes before the request to play that type.
    m_Music.LoadDefaultPlayLists();
    system->music.PlayPlayList(PLAYLIST_UI);
    system->Update();
}

void CSound::DiscardText(const char*) {}

// A path with a leading slash is looked up on the disk, any other in the program's file system. A
// folder does not count as a file in either.
bool CSound::FileExists(const char* path) {
    const std::string mapped = MapLibraryPath(path);
    if (IsDiskPath(mapped)) {
        // With an error code the check yields false on failure where it would otherwise throw into
        // the library that made the call.
        std::error_code error;
        const std::string disk = Tw::ToDiskPath(mapped);
        return !disk.empty() && std::filesystem::is_regular_file(disk, error);
    }
    const Tw::SFileInfo info = Tw::GetFileSystemMgr()->GetFileInfo(mapped.c_str(), 0, nullptr);
    return info.Exists && !info.IsDirectory;
}

// Every failure ends as null, exceptions of the file system included, because the caller is the
// sound library's callback.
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
    // The path goes on unmapped, as LoadFile does the mapping itself.
    Buffer data = LoadFile(path);
    if (!data) return data;
    // The loaded buffer is read-only, so the closing zero is added to a copy; the result is one
    // byte longer than the file.
    auto text = std::make_shared<std::vector<uint8_t>>(*data);
    text->push_back(0);
    return text;
}

void CSound::OpenStream(const char* path, int& handle, int64_t& size) {
    // Both results are set to "no file" first, so each early return below leaves the caller with a
    // handle that CloseStream ignores.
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


// Called with the logic when a game begins and with null when it ends. Atmosphere and speech are
// cleared in both cases, so nothing of the previous logic sounds on.
void CSound::SetGameLogic(EGL::ISoundInterface* logic) {
    if (m_Config.Disabled) return;
    CSndSystem* system = GetSndSystem();
    if (system != nullptr) {
        system->atmo.Clear();
        system->speech.Clear();
    }
    m_Logic = logic;
    if (logic != nullptr) LoadCrossTable("config\\sound\\CrossTable.xml");
    // Menu music plays while no logic runs.
    if (system != nullptr) {
        if (logic == nullptr)
            system->music.PlayPlayList(PLAYLIST_UI);
        else
            system->music.RemovePlayList(PLAYLIST_UI);
    }
}

void CSound::LoadCrossTable(const std::string& path) { m_CrossTable.Load(path); }

// Null is allowed: IsAudible then reports false for every position, and UpdateListener uses the
// position it is given.
void CSound::SetDisplaySoundInterface(ED::ISoundInterface* display) {
    if (m_Config.Disabled) return;
    m_Display = display;
}

void CSound::SetControllingPlayer(uint32_t player) {
    if (m_Config.Disabled) return;
    m_ControllingPlayer = player;
    // The music state holds its own copy of the player, which it compares with the sides of a
    // fight, so both have to change together.
    m_Music.ControllingPlayerID = static_cast<int32_t>(player);
}

// The first three values are the position, the next two groups of three are the camera's vectors,
// each with its height last.
void CSound::UpdateListener(const float (&p)[15]) {
    if (m_Config.Disabled) return;
    CSndSystem* system = GetSndSystem();
    if (system == nullptr) return;
    float x = p[0], y = p[1];
    // Unless use_own_3d is set, the listener stands at the centre of the view and not at the
    // camera; only x and y are replaced, the height stays p[2]. If the display has no centre to
    // give, x and y fall back to 0.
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
    // A repeated call changes nothing, so pauses do not nest: one SetPause(false) ends any number
    // of SetPause(true).
    if (pause == m_Paused) return;
    m_Paused = pause;
    if (CSndSystem* system = GetSndSystem(); system != nullptr && !m_Config.Disabled)
        system->channelHandler.PauseAll(pause);
}

void CSound::Update(uint32_t turn, float time) {
    // Emptied before the checks for disabled and paused, so each call opens a new frame for the
    // once-per-frame rule of PlayFX3DByName.
    m_EffectsThisFrame.clear();
    if (m_Config.Disabled || m_Paused) return;
    CSndSystem* system = GetSndSystem();
    if (system == nullptr) return;
    const bool winter = m_Logic != nullptr && m_Logic->IsWinter();
    // Runs before UpdateMusicLocations so that the music state already has the new turn and season
    // when a location starts its list.
    m_Music.Update(turn, time, winter);
    // Forest and ambient work is done once per turn, however many frames the turn lasts.
    if (turn != m_LastForestTurn) {
        m_LastForestTurn = turn;
        UpdateForestSoundPoints(turn);
    }
    if (turn != m_LastAmbientTurn) {
        m_LastAmbientTurn = turn;
        UpdateAmbientMix(winter);
    }
    UpdateMusicLocations();
    RestartLoopedSounds();
    // Comes last so that the library acts on this frame's changes at once and not a frame later.
    system->Update();
}

// Rebuilds the library, then puts back what the game still expects to hear: the atmosphere, the
// logic's sound points and the mute state.
void CSound::Reinit() {
    if (m_Config.Disabled) return;
    // Turn 0 makes the next Update with any other turn redo the forest and ambient work for the
    // new library.
    m_LastForestTurn = m_LastAmbientTurn = 0;
    m_ForestSoundPoints.clear();
    m_FreezableSoundPoints.clear();
    // The logic's sound points stay on: they are added again to the new library.
    const std::map<int32_t, SMapSoundPoint> eventSoundPoints = m_EventSoundPoints;
    // The copy is taken before this call, and the loop further down fills m_EventSoundPoints again
    // from it.
    RemoveAllSoundPoints();
    m_MusicLocations.clear();
    ShutdownSoundSystem();
    InitSoundLibrary();
    // The new library knows no handle of the old one.
    m_Atmospheres.fill(0);
    m_Unique2DHandle = 0;
    m_Unique2DSoundID = 0;
    // Only the handles are reset. The records stay, so the emitters that had a looped sound are
    // still known.
    for (auto& [emitter, record] : m_LoopedSounds) record.Handle = 0;
    SetUpAtmoSet();
    if (CSndSystem* system = GetSndSystem()) {
        for (const auto& [id, point] : eventSoundPoints) {
            // The stored height Z goes in second place, the library's upward axis.
            system->soundPoint.Add(point.Tag, point.Name, {point.X, point.Z, point.Y}, true);
            m_EventSoundPoints[id] = point;
        }
    }
    m_EffectsThisFrame.clear();
    // The new library starts out running, so a pause that was in force is lifted here and Update
    // works again.
    SetPause(false);
    // The mute belongs to the old library's volumes, so it is set anew from the flag this object
    // kept.
    if (CSndSystem* system = GetSndSystem()) system->volumes.SetMute(!m_Enabled);
}

std::set<int32_t> CSound::GetEventSoundPoints() const {
    std::set<int32_t> ids;
    for (const auto& [id, point] : m_EventSoundPoints) ids.insert(id);
    return ids;
}

// Keeps at most one such sound going. While sound 5 plays, another request for 5 is ignored and a
// request for 6 stops it and starts 6.
void CSound::PlayUnique2DSound(uint32_t soundId) {
    if (m_Config.Disabled) return;
    CSndSystem* system = GetSndSystem();
    if (system == nullptr) return;
    // A sound that has ended is forgotten first; otherwise its ID would still match and the same
    // sound could not be played a second time.
    if (m_Unique2DSoundID != 0 && system->fx2D.GetElementState(m_Unique2DHandle) != SND_ELEMENT_PLAYING)
        m_Unique2DSoundID = 0;
    if (soundId == m_Unique2DSoundID) return;
    system->fx2D.StopElement(m_Unique2DHandle);
    m_Unique2DHandle = system->fx2D.Add(SoundName(soundId), 0.5f, 0, 0, "");
    // The effect may not have been created, so the priority is raised only if the handle leads to
    // an element.
    if (const CSndFXElementBase* element = system->fx2D.GetElement(m_Unique2DHandle))
        system->channelHandler.SetChannelPriority(element->channel, 255);
    m_Unique2DSoundID = soundId;
}

bool CSound::IsUnique2DSoundPlaying() {
    if (m_Config.Disabled) return false;
    CSndSystem* system = GetSndSystem();
    return system != nullptr && system->fx2D.GetElementState(m_Unique2DHandle) == SND_ELEMENT_PLAYING;
}

// Two categories keep their names and everything else, the speaker names of the display included,
// shares "ImportantStuff". The result also serves as the owner under which PlaySpeech and
// StopVoice find running lines.
std::string CSound::SpeechCategory(const std::string& category) {
    return category == "MinimapFeedbackSpeech" || category == "SettlersFeedbackVoice" ? category : "ImportantStuff";
}

// An important line keeps both feedback categories from starting. Minimap speech replaces its own
// earlier line, a settler's voice waits for its earlier line to end, and an important line
// replaces the important one before it. A line of another category that is already running is not
// stopped.
void CSound::PlaySpeech(const std::string& categoryName, const std::string& filePath) {
    CSndSystem* system = GetSndSystem();
    if (m_Config.Disabled || system == nullptr) return;
    const std::string category = SpeechCategory(categoryName);
    const bool important = !system->fx2D.FindByOwner("ImportantStuff").empty();
    if (category == "MinimapFeedbackSpeech") {
        if (important) return;
    } else if (category == "SettlersFeedbackVoice") {
        if (important || !system->fx2D.FindByOwner("SettlersFeedbackVoice").empty()) return;
    }
    if (!CSndFile::FileExists(filePath.c_str())) return;
    const std::string name = SndUpper(filePath);
    // Speech files need no description of their own: the first use registers an effect named after
    // the file, and later uses find it.
    if (system->fx2DManager.FindRes(name) == nullptr) {
        auto resource = std::make_unique<CSndResFx2D>();
        resource->name = name;
        resource->volume = 100;
        resource->priority = 255;
        resource->category = "DEFAULT";
        resource->files.push_back(name);
        system->fx2DManager.AddFx(std::move(resource));
    }
    // Only after the file is known to exist, so a missing file does not silence the line now
    // playing.
    StopVoice(category);
    system->fx2D.Add(name, 0.5f, 0, 0, category);
}

// Takes the category as it stands. A speaker's name has to go through SpeechCategory first, as the
// display bridge does.
void CSound::StopVoice(const std::string& category) {
    CSndSystem* system = GetSndSystem();
    if (m_Config.Disabled || system == nullptr) return;
    for (uint32_t number : system->fx2D.FindByOwner(category)) system->fx2D.StopElement(number);
}

// Null only drops the state; the sound table is registered for a real one.
void CSound::SetScriptState(EScr::CLuaState* state) {
    m_ScriptState = state;
    if (state != nullptr) RegisterSoundScriptTable(state);
}

void* CSound::GetDigitalDriver() {
    CSndManager* manager = GetSndSystem() != nullptr ? CSndManager::Get() : nullptr;
    return manager != nullptr ? static_cast<void*>(manager->GetDriver()) : nullptr;
}

// Muted sound or no sound system gives 0; otherwise the speech volume is scaled by the global
// factor, as a caller playing speech by itself would need.
float CSound::GetSpeechOutputVolume() {
    CSndSystem* system = GetSndSystem();
    if (system == nullptr || system->volumes.IsMuted()) return 0.0f;
    return system->speech.GetVolume() * system->volumes.GetGlobalFactor();
}

// Any negative number means the controlling player. 0 is passed through and turns off the
// visibility check in PlayFX3DByName.
int32_t CSound::Player(int32_t player) const {
    return player < 0 ? static_cast<int32_t>(m_ControllingPlayer) : player;
}

uint32_t CSound::PlayFX3DByName(const char* name, float x, float y, float z, bool absoluteHeight, bool loop,
                                int32_t player) {
    // A null name is no effect; a name plays at most once per frame, and a
    // repeat is told it played nothing (handle 0), so that no script stops
    // another sound with the handle it got.
    if (name == nullptr || m_Config.Disabled) return 0;
    // The name is entered before the visibility check, so a request turned down there also uses up
    // the name for this frame.
    if (!m_EffectsThisFrame.insert(name).second) return 0;
    player = Player(player);
    // A relative height is measured from the ground: 2 over ground at 30 gives 32. Without a logic
    // there is no ground to ask for and z is used as given.
    if (!absoluteHeight && m_Logic != nullptr) z += m_Logic->GetGroundHeight(x, y);
    // For a real player the effect needs a logic that can tell whether the place is hidden;
    // without one it is not played.
    if (player > 0) {
        if (m_Logic == nullptr || m_Logic->IsPositionHidden(x, y, player)) return 0;
    }
    CSndSystem* system = GetSndSystem();
    if (system == nullptr) return 0;
    return system->fx.Add(SndUpper(name), {x, z, y}, loop ? 1 : 0, 0, "");
}

uint32_t CSound::PlayFX3DByID(uint32_t soundId, float x, float y, float z, bool absoluteHeight, bool loop,
                              int32_t player) {
    if (m_Config.Disabled) return 0;
    // The temporary name lives until the call returns, so its pointer stays valid throughout.
    return PlayFX3DByName(SoundName(soundId).c_str(), x, y, z, absoluteHeight, loop, player);
}

// With no controlling player or no logic, nothing counts as hidden.
bool CSound::IsHidden(float x, float y) {
    return m_ControllingPlayer > 0 && m_Logic != nullptr &&
           m_Logic->IsPositionHidden(x, y, static_cast<int32_t>(m_ControllingPlayer));
}

// Here a missing logic or display means not audible, the opposite of IsHidden's default. The view
// is tested at ground height, since the caller gives no height.
bool CSound::IsAudible(float x, float y) {
    if (m_Logic == nullptr || m_Display == nullptr) return false;
    if (IsHidden(x, y)) return false;
    return m_Display->IsInView(x, y, m_Logic->GetGroundHeight(x, y));
}

void CSound::StopAllSounds() {
    CSndSystem* system = GetSndSystem();
    if (m_Config.Disabled || system == nullptr) return;
    // One update with every volume at 0: the handlers let the sounds that
    // fall silent go (those kept while silent stay).  Muting would not do:
    // muted sounds play on.
    const float factor = system->volumes.GetGlobalFactor();
    system->volumes.SetGlobalFactor(0.0f);
    system->Update();
    // The earlier factor is put back right away, so sounds started later have their usual volume.
    system->volumes.SetGlobalFactor(factor);
}

}  // namespace ESnd
