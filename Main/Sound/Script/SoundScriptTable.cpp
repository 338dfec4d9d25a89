/*
 * Turns calls from Lua scripts into calls on the running sound object or, where no state of that
 * object is involved, directly on the sound library. Small readers convert the Lua arguments
 * first, mapping unusable values to a neutral one, and the functions then do nothing or return a
 * default while the library is down. Actions that return nothing to the script end with 0, queries
 * and play calls push one result. The function table is linked once into a static list of binding
 * nodes, which registration hands to a script state.
 */
#include "Sound/Script/SoundScriptTable.h"

#include <cmath>
#include <string>

#include "Script/Lua/LuaApi.h"
#include "Script/Lua/LuaState.h"
#include "Sound/Object/Sound.h"
#include "SoundLibrary/Channels/SndRes.h"
#include "SoundLibrary/Config/SndUserConfig.h"
#include "SoundLibrary/Manager/SndManager.h"
#include "SoundLibrary/Manager/SndSystem.h"

namespace ESnd {

namespace {

// Adds to a counter that nothing reads.
uint32_t g_VTuneCounter = 0;

// Fetched anew for every call and not kept, because the library goes down with the sound object.
// It is null while the sound object is disabled, so callers test it before use.
CSndSystem* System() { return GetSndSystem(); }

// Tests the exact type, since lua_isstring also accepts numbers and would make a numeric sound ID
// look like a name in SoundArgument.
bool IsString(lua_State* L, int i) { return lua_type(L, i) == LUA_TSTRING; }
// A missing argument, a number or any other type gives an empty text; numbers are not converted.
std::string Text(lua_State* L, int i) { return IsString(L, i) ? lua_tostring(L, i) : ""; }
// Strict about the type: the string '0.5' gives the fallback, not 0.5. NaN and infinity are
// numbers and pass through, which is why the play functions and Setter test the result with
// isfinite.
float Number(lua_State* L, int i, float fallback = 0.0f) {
    return lua_type(L, i) == LUA_TNUMBER ? static_cast<float>(lua_tonumber(L, i)) : fallback;
}
// Follows Lua's truth rule: only nil, false and a missing argument are false, so the number 0
// counts as true.
bool Flag(lua_State* L, int i) { return lua_toboolean(L, i) != 0; }
// Reads a handle or ID, with 0 for whatever cannot be one. The fraction is dropped: 7.9 gives 7,
// while -1, nil and 4294967295 give 0.
uint32_t Handle(lua_State* L, int i) {
    const double value = lua_tonumber(L, i);
    // Written as a negated comparison so that NaN is caught too. The range is checked before the
    // cast because converting an out-of-range double to an unsigned integer is undefined.
    if (!(value > 0) || value >= 4294967295.0) return 0;
    return static_cast<uint32_t>(value);
}
// A string is an effect name, a number a logic sound ID; anything else none.
std::string SoundArgument(lua_State* L, int i) {
    if (IsString(L, i)) return lua_tostring(L, i);
    if (lua_type(L, i) == LUA_TNUMBER) return CSound::SoundName(Handle(L, i));
    return std::string();
}
// Returns 1, the number of results on the Lua stack, so a function can end with this call.
int PushNumber(lua_State* L, double value) {
    lua_pushnumber(L, value);
    return 1;
}
// A play list a script names: a relative data path, else nothing.
std::string PlayListPath(lua_State* L, int i) { return CSound::ConfinedDataPath(Text(L, i)); }

// Returns the handle of the new element, or 0 if nothing was played. The name is put in upper
// case, so 'Gui_Click' from a script asks for GUI_CLICK. A pan that is missing or not finite
// becomes 0.5 and does not stop the sound.
int FXPlay2DSound(lua_State* L) {
    CSndSystem* system = System();
    const std::string name = SndUpper(SoundArgument(L, 1));
    if (system == nullptr || name.empty()) return PushNumber(L, 0);
    const float pan = Number(L, 2, 0.5f);
    return PushNumber(L, system->fx2D.Add(name, std::isfinite(pan) ? pan : 0.5f, Flag(L, 3) ? 1 : 0, 0, ""));
}
int FXStop2DSound(lua_State* L) {
    if (CSndSystem* system = System()) system->fx2D.StopElement(Handle(L, 1));
    return 0;
}
// Goes through the sound object rather than straight to the library, and passes the coordinates in
// the script's order. One coordinate that is not finite refuses the whole call with handle 0.
int FXPlay3DSound(lua_State* L) {
    CSound* sound = GetSound();
    const std::string name = SndUpper(SoundArgument(L, 1));
    if (sound == nullptr || name.empty()) return PushNumber(L, 0);
    const float x = Number(L, 2), y = Number(L, 3), z = Number(L, 4);
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return PushNumber(L, 0);
    const float player = Number(L, 7, -1.0f);
    // The bound keeps the cast to int32_t in range. Player 3 stays 3; a missing argument, NaN or
    // 2000000 gives -1.
    const int32_t owner = std::isfinite(player) && std::fabs(player) < 1e6f ? static_cast<int32_t>(player) : -1;
    return PushNumber(L, sound->PlayFX3DByName(name.c_str(), x, y, z, Flag(L, 5), Flag(L, 6), owner));
}
int FXStop3DSound(lua_State* L) {
    if (CSndSystem* system = System()) system->fx.StopElement(Handle(L, 1));
    return 0;
}
// Takes only a numeric ID: a name such as 'Gui_Click' does not convert to a number and is passed
// on as 0. No handle goes back to the script.
int PlayFeedbackSound(lua_State* L) {
    if (CSound* sound = GetSound()) sound->PlayUnique2DSound(Handle(L, 1));
    return 0;
}
int MusicStartEventPlaylist(lua_State* L) {
    const std::string path = PlayListPath(L, 1);
    // Both are tested because a disabled sound object exists without a library. A refused path is
    // empty and leaves the music as it is.
    if (CSound* sound = GetSound(); sound != nullptr && System() != nullptr && !path.empty())
        sound->GetMusicState().SetEventPlayList(path, true);
    return 0;
}
// The text is passed on without PlayListPath, as no file is to be opened by a start here; a call
// without an argument is accepted too.
int MusicStopEventPlaylist(lua_State* L) {
    if (CSound* sound = GetSound(); sound != nullptr && System() != nullptr)
        sound->GetMusicState().SetEventPlayList(Text(L, 1), false);
    return 0;
}
int MusicStartScriptPlaylist(lua_State* L) {
    const std::string path = PlayListPath(L, 1);
    CSndSystem* system = System();
    if (system == nullptr || path.empty()) return 0;
    // Loading comes first, because the play call names only the type PLAYLIST_SCRIPT and not the
    // file.
    system->playListManager.LoadPlayList(path, PLAYLIST_SCRIPT);
    system->music.PlayPlayList(PLAYLIST_SCRIPT);
    return 0;
}
int MusicStopScriptPlaylist(lua_State*) {
    if (CSndSystem* system = System()) system->music.RemovePlayList(PLAYLIST_SCRIPT);
    return 0;
}
int MusicSetUIPlaylist(lua_State* L) {
    CSound* sound = GetSound();
    if (sound == nullptr || System() == nullptr) return 0;
    // Nil or no argument takes the list away by passing null. A path that is refused further down
    // must not do the same, so it leaves the current list unchanged.
    if (lua_isnoneornil(L, 1)) {
        sound->GetMusicState().SetUIPlayList(nullptr);
        return 0;
    }
    const std::string path = PlayListPath(L, 1);
    if (!path.empty()) sound->GetMusicState().SetUIPlayList(path.c_str());
    return 0;
}
int PlaySpeech(lua_State* L) {
    CSndSystem* system = System();
    const std::string name = SndUpper(SoundArgument(L, 1));
    if (system == nullptr || name.empty()) return 0;
    const float x = Number(L, 2), y = Number(L, 3), z = Number(L, 4);
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return 0;
    // The library has height as its second axis, so y and z change places: a script's (10, 20, 30)
    // becomes {10, 30, 20}. The fifth argument is the owner text by which StopSpeech finds the
    // speech again.
    system->speech.PlaySpeech(name, {x, z, y}, Text(L, 5));
    return 0;
}
int StopSpeech(lua_State* L) {
    if (CSndSystem* system = System()) system->speech.StopSpeechByOwner(Text(L, 1));
    return 0;
}
// The sound object turns the script's name into a path; an empty result means the name was
// refused, and nothing is written.
int UserOptionsSave(lua_State* L) {
    CSound* sound = GetSound();
    if (sound == nullptr || System() == nullptr) return 0;
    const std::string path = sound->UserSettingsPath(Text(L, 1));
    if (!path.empty()) SaveSoundUserConfig(path);
    return 0;
}
// Resolves the name the same way as UserOptionsSave, so a file is found again under the name it
// was saved with.
int UserOptionsLoad(lua_State* L) {
    CSound* sound = GetSound();
    if (sound == nullptr || System() == nullptr) return 0;
    const std::string path = sound->UserSettingsPath(Text(L, 1));
    if (!path.empty()) LoadSoundUserConfig(path);
    return 0;
}

// The library holds fractions and scripts see percentages: a stored 0.45f comes back as just under
// 45, because the float is not exact. Without a library the result is 0.
template <class Get>
int Getter(lua_State* L, Get get) {
    CSndSystem* system = System();
    return PushNumber(L, system != nullptr ? double(get(*system)) * 100.0 : 0.0);
}
// The counterpart of Getter: 45 is stored as 0.45. A missing or non-number argument counts as 0,
// NaN and infinity are ignored, and no upper limit is applied here, so 150 is passed on as 1.5.
template <class Set>
int Setter(lua_State* L, Set set) {
    CSndSystem* system = System();
    const float percent = Number(L, 1);
    if (system != nullptr && std::isfinite(percent)) set(*system, percent / 100.0f);
    return 0;
}

int GetMusicVolume(lua_State* L) { return Getter(L, [](CSndSystem& s) { return s.music.GetVolume(); }); }
// Reports 0 while muted although the factor is kept. With a factor of 0.45 and muting on, this
// gives 0 and GetRealGlobalVolume about 45.
int GetGlobalVolume(lua_State* L) {
    return Getter(L, [](CSndSystem& s) { return s.volumes.IsMuted() ? 0.0f : s.volumes.GetGlobalFactor(); });
}
int GetRealGlobalVolume(lua_State* L) { return Getter(L, [](CSndSystem& s) { return s.volumes.GetGlobalFactor(); }); }
int GetSpeechVolume(lua_State* L) { return Getter(L, [](CSndSystem& s) { return s.speech.GetVolume(); }); }
int GetFXVolume(lua_State* L) { return Getter(L, [](CSndSystem& s) { return s.fx.GetVolume(); }); }
int GetFXAtmoVolume(lua_State* L) { return Getter(L, [](CSndSystem& s) { return s.atmo.GetVolume(); }); }
int GetFXSoundpointVolume(lua_State* L) { return Getter(L, [](CSndSystem& s) { return s.soundPoint.GetVolume(); }); }
int Get2DFXVolume(lua_State* L) { return Getter(L, [](CSndSystem& s) { return s.fx2D.GetVolume(); }); }
int MusicPause(lua_State*) {
    if (CSndSystem* system = System()) system->music.Pause();
    return 0;
}
int MusicResume(lua_State*) {
    if (CSndSystem* system = System()) system->music.Play();
    return 0;
}
// Runs a whole update of the library, not just of its music.
int MusicTrigger(lua_State*) {
    if (CSndSystem* system = System()) system->Update();
    return 0;
}
int SetMusicVolume(lua_State* L) { return Setter(L, [](CSndSystem& s, float v) { s.music.SetVolume(v); }); }
int SetGlobalVolume(lua_State* L) { return Setter(L, [](CSndSystem& s, float v) { s.volumes.SetGlobalFactor(v); }); }
int SetSpeechVolume(lua_State* L) { return Setter(L, [](CSndSystem& s, float v) { s.speech.SetVolume(v); }); }
int SetFXVolume(lua_State* L) { return Setter(L, [](CSndSystem& s, float v) { s.fx.SetVolume(v); }); }
int SetFXAtmoVolume(lua_State* L) { return Setter(L, [](CSndSystem& s, float v) { s.atmo.SetVolume(v); }); }
int SetFXSoundpointVolume(lua_State* L) {
    return Setter(L, [](CSndSystem& s, float v) { s.soundPoint.SetVolume(v); });
}
int Set2DFXVolume(lua_State* L) { return Setter(L, [](CSndSystem& s, float v) { s.fx2D.SetVolume(v); }); }
int Reinit(lua_State*) {
    if (CSound* sound = GetSound()) sound->Reinit();
    return 0;
}
// The manager is asked for only while the library is up, so its users need a single null test.
CSndManager* Manager() { return System() != nullptr ? CSndManager::Get() : nullptr; }
// A table is returned in every case, empty while the library is down, so a script can take its
// length without testing for nil. Keys start at 1, as Lua arrays do.
int GetProviderList(lua_State* L) {
    lua_newtable(L);
    if (CSndManager* manager = Manager()) {
        int key = 1;
        for (const std::string& name : manager->GetSpeakerConfigNames()) {
            lua_pushnumber(L, key++);
            lua_pushstring(L, name.c_str());
            // With key and value pushed, the table lies at -3; the call pops both and leaves the
            // table on top for the next round and for the return.
            lua_settable(L, -3);
        }
    }
    return 1;
}
int SetProvider(lua_State* L) {
    if (CSndManager* manager = Manager()) manager->SetSpeakerConfig(Text(L, 1));
    return 0;
}
int GetCurrentProvider(lua_State* L) {
    CSndManager* manager = Manager();
    // Lua copies the string during the call, so the pointer need not outlive this statement.
    lua_pushstring(L, manager != nullptr ? manager->GetSpeakerConfigName().c_str() : "Unknown");
    return 1;
}
int GetDefaultProvider(lua_State* L) {
    CSndManager* manager = Manager();
    lua_pushstring(L, manager != nullptr ? manager->GetDefaultSpeakerConfigName().c_str() : "Unknown");
    return 1;
}
// The default is 1 while the library is down, unlike the volumes, which give 0.
int GetQuality(lua_State* L) {
    CSndSystem* system = System();
    return PushNumber(L, system != nullptr ? system->quality : 1);
}
int SetQuality(lua_State* L) {
    const double value = lua_tonumber(L, 1);
    // The comparison is false for NaN as well, so only values that fit an int32_t reach the cast.
    // The fraction is dropped: 2.7 sets 2.
    if (CSndSystem* system = System(); system != nullptr && std::fabs(value) < 2147483647.0)
        system->quality = static_cast<int32_t>(value);
    return 0;
}
int SetPause(lua_State* L) {
    // A boolean converts to 0, so SetPause(true) resumes; the script has to pass the number 1.
    if (CSound* sound = GetSound()) sound->SetPause(lua_tonumber(L, 1) == 1.0);
    return 0;
}
int Stop(lua_State*) {
    if (CSound* sound = GetSound()) sound->StopAllSounds();
    return 0;
}
// The second argument is a file path held to the data, where PlaySpeech takes a sound name and a
// position.
int PlayVoice(lua_State* L) {
    const std::string path = CSound::ConfinedDataPath(Text(L, 2));
    if (CSound* sound = GetSound(); sound != nullptr && !path.empty()) sound->PlaySpeech(Text(L, 1), path);
    return 0;
}
int StopVoice(lua_State* L) {
    if (CSound* sound = GetSound()) sound->StopVoice(Text(L, 1));
    return 0;
}
// Writes to the configured user file and takes no path from the script. Without a library there
// are no settings to save, so no file appears.
int SaveConfig(lua_State*) {
    if (CSound* sound = GetSound(); sound != nullptr && System() != nullptr)
        SaveSoundUserConfig(sound->GetConfig().UserConfigPath);
    return 0;
}
int VTuneSoundUpdates(lua_State* L) {
    // The step through int64_t keeps negative numbers defined: -1 becomes 4294967295, and adding
    // it lowers the counter by one.
    g_VTuneCounter += static_cast<uint32_t>(static_cast<int64_t>(Number(L, 1)));
    return 0;
}

struct SFunction {
    const char* Name;
    lua_CFunction Function;
};

// Builds the script name from the C++ name, so the two cannot differ; renaming a function here
// renames it for scripts as well.
#define SOUND_FUNCTION(name) {#name, &name}
const SFunction kFunctions[] = {
    SOUND_FUNCTION(FXPlay2DSound),         SOUND_FUNCTION(FXStop2DSound),
    SOUND_FUNCTION(FXPlay3DSound),         SOUND_FUNCTION(FXStop3DSound),
    SOUND_FUNCTION(PlayFeedbackSound),     SOUND_FUNCTION(MusicStartEventPlaylist),
    SOUND_FUNCTION(MusicStopEventPlaylist), SOUND_FUNCTION(MusicStartScriptPlaylist),
    SOUND_FUNCTION(MusicStopScriptPlaylist), SOUND_FUNCTION(MusicSetUIPlaylist),
    SOUND_FUNCTION(PlaySpeech),            SOUND_FUNCTION(StopSpeech),
    SOUND_FUNCTION(UserOptionsSave),       SOUND_FUNCTION(UserOptionsLoad),
    SOUND_FUNCTION(GetMusicVolume),        SOUND_FUNCTION(GetGlobalVolume),
    SOUND_FUNCTION(GetRealGlobalVolume),   SOUND_FUNCTION(GetSpeechVolume),
    SOUND_FUNCTION(GetFXVolume),           SOUND_FUNCTION(GetFXAtmoVolume),
    SOUND_FUNCTION(GetFXSoundpointVolume), SOUND_FUNCTION(Get2DFXVolume),
    SOUND_FUNCTION(MusicPause),            SOUND_FUNCTION(MusicResume),
    SOUND_FUNCTION(MusicTrigger),          SOUND_FUNCTION(SetMusicVolume),
    SOUND_FUNCTION(SetGlobalVolume),       SOUND_FUNCTION(SetSpeechVolume),
    SOUND_FUNCTION(SetFXVolume),           SOUND_FUNCTION(SetFXAtmoVolume),
    SOUND_FUNCTION(SetFXSoundpointVolume), SOUND_FUNCTION(Set2DFXVolume),
    SOUND_FUNCTION(Reinit),                SOUND_FUNCTION(GetProviderList),
    SOUND_FUNCTION(SetProvider),           SOUND_FUNCTION(GetCurrentProvider),
    SOUND_FUNCTION(GetDefaultProvider),    SOUND_FUNCTION(GetQuality),
    SOUND_FUNCTION(SetQuality),            SOUND_FUNCTION(SetPause),
    SOUND_FUNCTION(Stop),                  SOUND_FUNCTION(PlayVoice),
    SOUND_FUNCTION(StopVoice),             SOUND_FUNCTION(SaveConfig),
    SOUND_FUNCTION(VTuneSoundUpdates),
};
#undef SOUND_FUNCTION
constexpr size_t kFunctionCount = sizeof kFunctions / sizeof kFunctions[0];
// Stops the build when an entry is added or lost. The count here and the expected list in the
// tests have to change together with the table.
static_assert(kFunctionCount == 45);

}  // namespace

// Builds the list on the first call and returns the same one afterwards. The nodes are static
// because the list links to them by address and must find them for the rest of the program.
EScr::TScriptBindingList& GetSoundScriptBindingList() {
    static EScr::TScriptBindingList list = nullptr;
    static EScr::SScriptBindingNode nodes[kFunctionCount];
    if (list == nullptr) {
        // Pushed from the last, so that the list runs in the table's order.
        for (size_t i = kFunctionCount; i-- > 0;) {
            // Here i runs from 44 down to 0: the loop compares before it decrements, so the
            // unsigned counter does not wrap inside the body.
            nodes[i] = {nullptr, "Sound", kFunctions[i].Name, kFunctions[i].Function, nullptr};
            EScr::PushScriptBindingNode(list, &nodes[i]);
        }
    }
    return list;
}

// Needs no setup call before it, since fetching the list builds it if necessary.
void RegisterSoundScriptTable(EScr::CLuaState* state) {
    EScr::RegisterScriptBindings(GetSoundScriptBindingList(), state, "Sound");
}

}  // namespace ESnd
