// The music state over the sample play lists: combat music by what the
// controlling player sees, the map's lists, winter, locations and the
// scripts' event list.

#include <gtest/gtest.h>

#include <string>

#include "EGameLogic/Events/SoundEvents.h"
#include "Sound/Testing/SoundTestFixture.h"

namespace {

using ESndTest::SoundFixture;

// Drives the music through the whole sound object rather than through CMusicState alone, so the
// tests also cover how events, updates and map loading reach it. The helpers read the results back
// from the sound library's own music handler and play list manager.
class MusicState : public SoundFixture {
protected:
    // Start comes first, as the lines after it use the sound object. Player 1 is in control in
    // every test that goes through here, which decides who counts as the opponent.
    ESnd::CSound& StartMap(const EGL::CMapInfo& info = EGL::CMapInfo()) {
        Start();
        sound->SetControllingPlayer(1);
        sound->LoadAtmoSet("maps\\sample", info);
        return *sound;
    }
    // Only x varies, because the tests that limit the view do so by x: below 5000 is in view, so
    // the default of 1000 is seen and 9000 is not.
    void Combat(int32_t first, int32_t second, float x = 1000) {
        EGL::CEventSoundCombat event(x, 1000, first, second);
        sound->PostEvent(event);
    }
    // The list at index 0 is the one taken as playing; 0 stands for none, as no play list type has
    // that value.
    uint32_t Playing() const {
        const CSndHandlerMusicPlayList* current = System().music.GetPlayList(0);
        return current != nullptr ? current->GetType() : 0;
    }
    // Searches every list the handler holds, not just the front one, so it tells a removed list
    // from one that merely waits behind another.
    bool Has(uint32_t type) const {
        for (size_t i = 0; i < System().music.GetPlayListCount(); ++i)
            if (System().music.GetPlayList(i)->GetType() == type) return true;
        return false;
    }
    // Looks at what is loaded for the type, whether or not it plays, which shows that a path was
    // really read and not just stored.
    std::string FirstFile(uint32_t type) const {
        const SndPlayList* list = System().playListManager.GetList(type);
        return list != nullptr && !list->empty() ? list->front()->fileName : "";
    }
};

// Checks both sides of the limit: the fight is stamped at turn 100 and the window is 20, so turn
// 120 still has the list and turn 121 does not. Dropping the list also clears the opponents met.
TEST_F(MusicState, CombatMusicEndsTwentyTurnsAfterTheLastFightSeen) {
    StartMap();
    EXPECT_EQ(Playing(), ESnd::PLAYLIST_BACKGROUND);
    sound->Update(100, 0.0f);
    Combat(1, 2);
    EXPECT_EQ(Playing(), ESnd::PLAYLIST_COMBAT_SMALL);
    EXPECT_EQ(sound->GetMusicState().LastSeenCombat, 100);
    sound->Update(120, 0.0f);
    EXPECT_TRUE(Has(ESnd::PLAYLIST_COMBAT_SMALL));
    sound->Update(121, 0.0f);
    EXPECT_FALSE(Has(ESnd::PLAYLIST_COMBAT_SMALL));
    EXPECT_TRUE(sound->GetMusicState().GetPlayersInCombat().empty());
}

// Sets apart the two stamps: a one-sided fight moves LastSeenCombat but leaves
// LastSeenWoundedGameTurn at -1, and no combat list starts.
TEST_F(MusicState, OnlyTwoSidedFightsInViewStartCombatMusic) {
    StartMap();
    sound->Update(10, 0.0f);
    // One side only: it extends a combat, it starts none.
    Combat(1, 0);
    EXPECT_EQ(Playing(), ESnd::PLAYLIST_BACKGROUND);
    EXPECT_EQ(sound->GetMusicState().LastSeenCombat, 10);
    EXPECT_EQ(sound->GetMusicState().LastSeenWoundedGameTurn, -1);
    // Out of view: nothing.
    display.inView = [](float x, float, float) { return x < 5000; };
    Combat(3, 4, 9000);
    EXPECT_EQ(Playing(), ESnd::PLAYLIST_BACKGROUND);
    // Two computer players in view: the first is met, the music starts.
    Combat(3, 4);
    EXPECT_EQ(Playing(), ESnd::PLAYLIST_COMBAT_SMALL);
    // Player 1 takes no part, so the first side, 3, is recorded as the opponent and 4 is not.
    EXPECT_EQ(sound->GetMusicState().GetPlayersInCombat(), std::vector<int32_t>{3});
    // Without the display's interface the fights are not heard.
    sound->Update(11, 0.0f);
    sound->SetDisplaySoundInterface(nullptr);
    Combat(5, 6);
    // The turn had moved on to 11, so a fight that was heard would have changed the stamp from 10.
    EXPECT_EQ(sound->GetMusicState().LastSeenCombat, 10);
}

// Players are numbered 1 to 8: the last one's entry counts too.
TEST_F(MusicState, LargeCombatMusicByTheMapsPlayers) {
    EGL::CMapInfo info;
    // Player 5 is listed with false and player 2 is not listed at all; both must end up with the
    // small list.
    info.CombatMusic = {{3, true}, {8, true}, {5, false}};
    StartMap(info);
    const std::pair<int32_t, uint32_t> cases[] = {
        {3, ESnd::PLAYLIST_COMBAT_LARGE}, {8, ESnd::PLAYLIST_COMBAT_LARGE}, {5, ESnd::PLAYLIST_COMBAT_SMALL},
        {2, ESnd::PLAYLIST_COMBAT_SMALL}};
    int32_t turn = 0;
    for (const auto& [enemy, type] : cases) {
        // A step of 500 turns is longer than both windows, 20 and 150, so the previous case's
        // combat has ended and the background is in front again before the next fight.
        turn += 500;
        sound->Update(uint32_t(turn), 0.0f);
        EXPECT_EQ(Playing(), ESnd::PLAYLIST_BACKGROUND) << enemy;
        Combat(1, enemy);
        EXPECT_EQ(Playing(), type) << enemy;
    }
}

// The update before LoadAtmoSet is needed: it lets the music state learn that it is winter, so
// that setting up the map picks the winter list directly. The second update then covers the change
// back while the map is running.
TEST_F(MusicState, WinterSwapsTheBackgroundList) {
    logic.winter = true;
    Start();
    sound->Update(1, 0.0f);
    sound->LoadAtmoSet("maps\\sample", EGL::CMapInfo());
    EXPECT_EQ(sound->GetMusicState().GetWinterBackgroundPath(),
              "Config\\Sound\\PlaylistBackgroundWinterGeneric.xml");
    EXPECT_EQ(FirstFile(ESnd::PLAYLIST_BACKGROUND), "Sounds\\Music\\winter.wav");
    logic.winter = false;
    sound->Update(2, 0.0f);
    EXPECT_EQ(FirstFile(ESnd::PLAYLIST_BACKGROUND), "Sounds\\Music\\opener.wav");
}

// A map names its lists in "Info.xml": only relative data paths are taken,
// anything else falls back to the climate zone's list.
TEST_F(MusicState, TheMapsListsAreDataPathsOrTheZonesDefaults) {
    // One usable relative path and three refused ones, with a drive letter, with parent folders
    // and with a leading slash. Each refused path must give the default of its own list, with the
    // zone's name at the end.
    EGL::CMapInfo info;
    info.ClimateZone = climates.GetIDByName("Nordic");
    info.PlayListBackground = "config\\sound\\PlayListUI.xml";
    info.PlayListCombatSmall = "C:\\Windows\\win.ini";
    info.PlayListCombatLarge = "..\\..\\secret.xml";
    info.PlayListBackgroundWinter = "/etc/passwd";
    StartMap(info);
    const ESnd::CMusicState& music = sound->GetMusicState();
    EXPECT_EQ(music.GetBackgroundPath(), "config\\sound\\PlayListUI.xml");
    EXPECT_EQ(music.GetSmallCombatPath(), "Config\\Sound\\PlayListCombatSmallNordic.xml");
    EXPECT_EQ(music.GetLargeCombatPath(), "Config\\Sound\\PlayListCombatLargeNordic.xml");
    EXPECT_EQ(music.GetWinterBackgroundPath(), "Config\\Sound\\PlaylistBackgroundWinterNordic.xml");
    // The file comes from the list the map named, so the accepted path was loaded as the
    // background and not only remembered.
    EXPECT_EQ(FirstFile(ESnd::PLAYLIST_BACKGROUND), "Sounds\\Music\\theme.mp3");
    // A zone without a name.
    info = EGL::CMapInfo();
    // An ID the zone table does not know gives an empty name, so the default path ends right after
    // its prefix.
    info.ClimateZone = 999;
    sound->LoadAtmoSet("maps\\sample", info);
    EXPECT_EQ(music.GetBackgroundPath(), "Config\\Sound\\PlaylistBackground.xml");
}

// Location 7 lies in view and location 9 does not, so a single update starts the music of 7 alone.
TEST_F(MusicState, EachMusicLocationPlaysOnce) {
    logic.locations[7] = {1000, 1000, "config\\sound\\PlayListCombatSmallGeneric.xml"};
    logic.locations[9] = {9000, 9000, "config\\sound\\PlayListUI.xml"};
    display.inView = [](float x, float, float) { return x < 5000; };
    StartMap();
    sound->Update(1, 0.0f);
    EXPECT_EQ(Playing(), ESnd::PLAYLIST_LOCATION);
    // 9 is still waiting to be heard, while 7 is gone from the list and cannot start again.
    EXPECT_EQ(sound->GetMusicLocations(), (std::vector<uint32_t>{0, 9, 0}));
    sound->GetMusicState().PlayLocationMusic(nullptr);
    sound->Update(2, 0.0f);
    // The view has not changed, yet the stopped location stays silent on the next update.
    EXPECT_NE(Playing(), ESnd::PLAYLIST_LOCATION);
    // Two updates ran, but the logic was asked for its locations only once.
    EXPECT_EQ(logic.locationQueries, 1);
}

// Covers the three kinds of stop request: another path leaves the list playing, its own path ends
// it, and an empty path ends whichever event list was started.
TEST_F(MusicState, AnEventListIsStoppedByItsOwnPathOrNone) {
    StartMap();
    ESnd::CMusicState& music = sound->GetMusicState();
    music.SetEventPlayList("config\\sound\\PlayListUI.xml", true);
    EXPECT_EQ(Playing(), ESnd::PLAYLIST_EVENT);
    music.SetEventPlayList("config\\sound\\Other.xml", false);
    EXPECT_EQ(Playing(), ESnd::PLAYLIST_EVENT);
    music.SetEventPlayList("config\\sound\\PlayListUI.xml", false);
    EXPECT_FALSE(Has(ESnd::PLAYLIST_EVENT));
    music.SetEventPlayList("config\\sound\\PlayListUI.xml", true);
    music.SetEventPlayList("", false);
    EXPECT_FALSE(Has(ESnd::PLAYLIST_EVENT));
}

}  // namespace
