/*
 * Keeps the paths of the current play lists and tells the sound system which list types to load,
 * start and stop. LoadDefaultPlayLists sets the generic paths, and SetupForMap replaces them with
 * the map's or climate zone's and starts the background. Update stores the turn that OnCombat
 * stamps on the fights it is told of, so it has to run before the events of that turn. It later
 * compares those stamps with the two windows to end the combat music. The paths and turn stamps
 * are kept up even when there is no sound system, as each library call is guarded by its own null
 * check.
 */
#include "Sound/Music/MusicState.h"
#include "Sound/Object/SoundKeys.h"

#include <algorithm>

#include "EGameLogic/MapInfo/MapInfo.h"
#include "Sound/Object/Sound.h"
#include "SoundLibrary/Manager/SndSystem.h"
#include "TwLib/IDManager/IDManager.h"

namespace ESnd {

namespace {

constexpr const char* kBackgroundGeneric = "config\\sound\\PlayListBackgroundGeneric.xml";
constexpr const char* kCombatSmallGeneric = "config\\sound\\PlayListCombatSmallGeneric.xml";
constexpr const char* kCombatLargeGeneric = "config\\sound\\PlayListCombatLargeGeneric.xml";
// Players are numbered 1 to 8.
constexpr int32_t kFirstPlayer = 1;
constexpr int32_t kLastPlayer = 8;

void Load(const std::string& path, uint32_t type) {
    if (CSndSystem* system = GetSndSystem()) system->playListManager.LoadPlayList(path, type);
}
void Start(uint32_t type) {
    if (CSndSystem* system = GetSndSystem()) system->music.PlayPlayList(type);
}
void Stop(uint32_t type) {
    if (CSndSystem* system = GetSndSystem()) system->music.RemovePlayList(type);
}

// Empty when the zone table is absent or the ID is unknown; MapPath then builds a file name with
// no zone part.
std::string ClimateZoneName(uint32_t zone) {
    const Tw::CIDManager* zones = Tw::GetIDManagerByKey(kClimateZonesKey);
    if (zones == nullptr || !zones->IsValidID(zone)) return std::string();
    return zones->GetName(zone).c_str();
}

// The map's own list when it names a safe data path, else the zone's.
std::string MapPath(const Tw::CStr& own, const char* prefix, const std::string& zone) {
    // ConfinedDataPath gives back an empty string for a path it refuses, so an unset path and a
    // refused one both take the default. With zone "Nordic" the small combat default becomes
    // "Config\Sound\PlayListCombatSmallNordic.xml".
    const std::string confined = CSound::ConfinedDataPath(own.c_str());
    return !confined.empty() ? confined : std::string(prefix) + zone + ".xml";
}

}  // namespace

void CMusicState::LoadDefaultPlayLists() {
    m_Background = m_WinterBackground = kBackgroundGeneric;
    m_SmallCombat = kCombatSmallGeneric;
    m_LargeCombat = kCombatLargeGeneric;
    Load(m_Background, PLAYLIST_BACKGROUND);
    Load(m_SmallCombat, PLAYLIST_COMBAT_SMALL);
    Load(m_LargeCombat, PLAYLIST_COMBAT_LARGE);
    Load(kPlayListUI, PLAYLIST_UI);
    // -1 means no fight has been seen. The short window then counts as over from turn 20 on, since
    // 20 > -1 + 20.
    LastSeenCombat = LastSeenWoundedGameTurn = -1;
}

void CMusicState::SetupForMap(const EGL::CMapInfo& description) {
    if (CSndSystem* system = GetSndSystem()) {
        for (uint32_t type : {PLAYLIST_BACKGROUND, PLAYLIST_COMBAT_SMALL, PLAYLIST_COMBAT_LARGE})
            system->playListManager.ClearType(type);
    }
    const std::string zone = ClimateZoneName(description.ClimateZone);
    m_Background = MapPath(description.PlayListBackground, "Config\\Sound\\PlaylistBackground", zone);
    m_WinterBackground = MapPath(description.PlayListBackgroundWinter, "Config\\Sound\\PlaylistBackgroundWinter", zone);
    m_SmallCombat = MapPath(description.PlayListCombatSmall, "Config\\Sound\\PlayListCombatSmall", zone);
    m_LargeCombat = MapPath(description.PlayListCombatLarge, "Config\\Sound\\PlayListCombatLarge", zone);
    // m_Winter is what the last Update reported, so a map set up during winter gets its winter
    // list at once, without waiting for a change of season.
    Load(m_Winter ? m_WinterBackground : m_Background, PLAYLIST_BACKGROUND);
    Load(m_SmallCombat, PLAYLIST_COMBAT_SMALL);
    Load(m_LargeCombat, PLAYLIST_COMBAT_LARGE);
    for (int32_t player = kFirstPlayer; player <= kLastPlayer; ++player) {
        // Level 2 selects the large combat list in OnCombat; a player left out of the map counts
        // as level 1.
        if (description.UseLargeCombatMusic(player)) m_CombatLevels[player] = 2;
    }
    Start(PLAYLIST_BACKGROUND);
    // Runs from 2 to 8, which ends combat, event, location, menu and script lists and leaves only
    // the background type just started.
    for (uint32_t type = PLAYLIST_COMBAT_SMALL; type <= PLAYLIST_SCRIPT; ++type) Stop(type);
}

void CMusicState::Update(uint32_t turn, float, bool winter) {
    CurrentGameTurn = static_cast<int32_t>(turn);
    // The list is loaded only when the season changes, not on every update.
    if (winter != m_Winter) {
        m_Winter = winter;
        Load(winter ? m_WinterBackground : m_Background, PLAYLIST_BACKGROUND);
    }
    // The sums are done in 64 bits, so adding a window to a large turn cannot overflow. Either
    // window running out ends the combat: after a two-sided fight at turn 100, turn 120 keeps the
    // music and 121 ends it. One-sided fights move only the short window, so they can stretch the
    // music to turn 250 at most.
    const int64_t now = CurrentGameTurn;
    if (now > int64_t(LastSeenCombat) + kCombatWindow || now > int64_t(LastSeenWoundedGameTurn) + kWoundedWindow) {
        if (CSndSystem* system = GetSndSystem()) {
            for (uint32_t type : {PLAYLIST_COMBAT_LARGE, PLAYLIST_COMBAT_SMALL}) {
                CSndHandlerMusicPlayList* current = system->music.GetPlayList(0);
                if (current == nullptr) continue;
                if (current->IsOpenerPlaying())
                    system->music.StopPlayListAfterCurrent(type);
                else
                    system->music.RemovePlayList(type);
            }
        }
        // Forgetting the opponents means a later one-sided fight of theirs no longer counts until
        // they are met again.
        m_PlayersInCombat.clear();
    }
}

uint32_t CMusicState::GetCombatLevel(int32_t player) const {
    const auto found = m_CombatLevels.find(player);
    return found != m_CombatLevels.end() ? found->second : 1;
}

void CMusicState::OnCombat(bool visible, int32_t first, int32_t second) {
    const auto met = [this](int32_t player) {
        return std::find(m_PlayersInCombat.begin(), m_PlayersInCombat.end(), player) != m_PlayersInCombat.end();
    };
    // A one-sided fight refreshes the short window only, and just for the controlling player or an
    // opponent already met.
    if (second == 0) {
        if (visible && (first == ControllingPlayerID || met(first))) LastSeenCombat = CurrentGameTurn;
        return;
    }
    if (!visible) return;
    LastSeenCombat = LastSeenWoundedGameTurn = CurrentGameTurn;
    // The opponent is whichever side is not the controlling player. When neither is, the first
    // side is taken: with player 1 in control, a fight of 3 against 4 records 3.
    const int32_t other = first == ControllingPlayerID ? second : first;
    if (other != 0 && other != ControllingPlayerID && !met(other)) m_PlayersInCombat.push_back(other);
    // An opponent of 0 gives level 0, which leaves the method before any music is chosen; the turn
    // stamps above are already set.
    const uint32_t level = other == 0 ? 0 : GetCombatLevel(other);
    if (level != 1 && level != 2) return;
    const uint32_t type = level == 1 ? PLAYLIST_COMBAT_SMALL : PLAYLIST_COMBAT_LARGE;
    CSndSystem* system = GetSndSystem();
    if (system == nullptr) return;
    const CSndHandlerMusicPlayList* current = system->music.GetPlayList(0);
    // A list of this type already in front is left running, otherwise each new fight would ask for
    // it again.
    if (current != nullptr && current->GetType() == type) return;
    system->music.PlayPlayList(type);
}

void CMusicState::PlayLocationMusic(const char* path) {
    if (path != nullptr) {
        Load(path, PLAYLIST_LOCATION);
        Start(PLAYLIST_LOCATION);
    } else {
        Stop(PLAYLIST_LOCATION);
    }
}

void CMusicState::SetEventPlayList(const std::string& path, bool start) {
    if (start) {
        Load(path, PLAYLIST_EVENT);
        Start(PLAYLIST_EVENT);
        m_EventPath = path;
    } else if (path.empty() || path == m_EventPath) {
        // Reached for an empty path or the path that was started. A stop request naming another
        // list is ignored, so one script cannot end a list that another has since replaced.
        Stop(PLAYLIST_EVENT);
        m_EventPath.clear();
    }
}

void CMusicState::SetUIPlayList(const char* path) {
    const std::string wanted = path != nullptr ? path : kPlayListUI;
    // An unchanged path is not loaded again. A new one is only loaded here; starting the menu type
    // is up to the caller.
    if (wanted == m_UIPath) return;
    m_UIPath = wanted;
    Load(m_UIPath, PLAYLIST_UI);
}

}  // namespace ESnd
