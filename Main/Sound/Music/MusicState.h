#pragma once
// ESnd::CMusicState: which play list the music plays.  The background list
// of the map's climate zone (or its winter variant), a small or a large
// combat list while the controlling player sees fighting, the list of a
// music location when it is first heard, the menu list while no logic runs,
// and the scripts' lists.  Driven by the sound object; it has no clock.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace EGL {
class CMapInfo;
}

namespace ESnd {

// Play-list types: the key under which the play lists are kept and played.
enum EPlayListType : uint32_t {
    PLAYLIST_BACKGROUND = 1,
    PLAYLIST_COMBAT_SMALL = 2,
    PLAYLIST_COMBAT_LARGE = 3,
    PLAYLIST_EVENT = 4,
    PLAYLIST_LOCATION = 5,
    PLAYLIST_UI = 6,
    PLAYLIST_SCRIPT = 8,
};

constexpr const char* kPlayListUI = "config\\sound\\PlayListUI.xml";

class CMusicState {
public:
    // Combat music ends this many turns after the last combat seen, or after
    // the last two-sided combat seen.
    static constexpr int32_t kCombatWindow = 20;
    static constexpr int32_t kWoundedWindow = 150;

    void LoadDefaultPlayLists();
    // The map's play lists (or the climate zone's defaults), its large
    // combat music players; starts the background.
    void SetupForMap(const EGL::CMapInfo& description);
    void Update(uint32_t turn, float time, bool winter);
    // A fight at (x, y) between two players (second 0: one side only);
    // visible: the position is heard by the listener.
    void OnCombat(bool visible, int32_t first, int32_t second);
    // With a path: load it as the location list and start it; else stop it.
    void PlayLocationMusic(const char* path);
    void SetEventPlayList(const std::string& path, bool start);
    // Null: the default menu list.
    void SetUIPlayList(const char* path);

    int32_t CurrentGameTurn = -1;
    int32_t LastSeenCombat = -1;
    int32_t LastSeenWoundedGameTurn = -1;
    int32_t ControllingPlayerID = 0;

    const std::vector<int32_t>& GetPlayersInCombat() const { return m_PlayersInCombat; }
    // 1 (small) for a player without an entry.
    uint32_t GetCombatLevel(int32_t player) const;
    const std::string& GetBackgroundPath() const { return m_Background; }
    const std::string& GetWinterBackgroundPath() const { return m_WinterBackground; }
    const std::string& GetSmallCombatPath() const { return m_SmallCombat; }
    const std::string& GetLargeCombatPath() const { return m_LargeCombat; }
    const std::string& GetUIPath() const { return m_UIPath; }
    const std::string& GetEventPath() const { return m_EventPath; }
    bool IsWinter() const { return m_Winter; }

private:
    std::map<int32_t, uint32_t> m_CombatLevels;
    std::vector<int32_t> m_PlayersInCombat;
    std::string m_Background;
    std::string m_WinterBackground;
    std::string m_SmallCombat;
    std::string m_LargeCombat;
    bool m_Winter = false;
    std::string m_UIPath = kPlayListUI;
    std::string m_EventPath;
};

}  // namespace ESnd
