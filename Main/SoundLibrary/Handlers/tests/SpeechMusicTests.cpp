/*
 * Tests music playlists and speech, from the choice of a single file up to the volume that reaches
 * a channel. A playlist player hands out file names one by one and ends with "X"; the music
 * handler keeps a stack of such players, newest at index 0, and opens the files on channels during
 * Update. Playlists are loaded by type before a player of that type is used. Speech runs beside
 * this and lowers music and ambience while a line is active, with a lag of one update.
 */
#include <gtest/gtest.h>

#include <set>

#include "HandlerFixture.h"
#include "SoundLibrary/Manager/SndFade.h"

namespace {

// Gives the tests short names for the music handler and the playlist manager, and fills the host
// with playlists and tracks. Each track holds the same tone, so tests tell them apart by file
// name.
class MusicTest : public SndHandlerTest {
protected:
    CSndHandlerMusic& Music() { return System().music; }
    CSndResPlayListManager& Lists() { return System().playListManager; }

    void SetUp() override {
        SndHandlerTest::SetUp();
        namespace T = Platform::Audio::Testing;
        for (const char* file : {"open.mp3", "a.mp3", "b.mp3", "c.mp3", "bg.mp3", "fight.mp3", "once.mp3"})
            host.Put(file, T::MakeToneWav(200));
        // The chances add up to 30, and the opener is the third entry, index 2, so a test can tell
        // its position from that of the first entry.
        host.Put("opener.xml", R"(<PlayList>
          <PlayListEntry><FileName>a.mp3</FileName><Chance>10</Chance><Type>NORMAL</Type></PlayListEntry>
          <PlayListEntry><FileName>b.mp3</FileName><Chance>10</Chance><Type>NORMAL</Type></PlayListEntry>
          <PlayListEntry><FileName>open.mp3</FileName><Chance>0</Chance><Type>OPENER</Type></PlayListEntry>
          <PlayListEntry><FileName>c.mp3</FileName><Chance>10</Chance><Type>NORMAL</Type></PlayListEntry>
        </PlayList>)");
        // The root element is named P here and PlayList above, and the chance is left out; both
        // forms load.
        host.Put("loop.xml", "<P><PlayListEntry><FileName>bg.mp3</FileName><Type>LOOP</Type></PlayListEntry></P>");
        host.Put("normal.xml", "<P><PlayListEntry><FileName>once.mp3</FileName><Type>NORMAL</Type></PlayListEntry></P>");
        host.Put("fight.xml", "<P><PlayListEntry><FileName>fight.mp3</FileName><Type>NORMAL</Type></PlayListEntry></P>");
        host.Put("empty.xml", "<P/>");
        // With two chances of 10, a draw of 5 picks a.mp3 and a draw of 15 picks b.mp3.
        host.Put("pair.xml", R"(<P>
          <PlayListEntry><FileName>a.mp3</FileName><Chance>10</Chance><Type>NORMAL</Type></PlayListEntry>
          <PlayListEntry><FileName>b.mp3</FileName><Chance>10</Chance><Type>NORMAL</Type></PlayListEntry></P>)");
        // The same two files and chances as pair.xml, so that the entry type alone makes the
        // difference.
        host.Put("looppair.xml", R"(<P>
          <PlayListEntry><FileName>a.mp3</FileName><Chance>10</Chance><Type>LOOP</Type></PlayListEntry>
          <PlayListEntry><FileName>b.mp3</FileName><Chance>10</Chance><Type>LOOP</Type></PlayListEntry></P>)");
    }
    // The name comes back in upper case, so expected values are written like "BG.MP3".
    std::string CurrentFile() { return FileOf(Music().GetCurrentChannel()); }
    // The files a fresh player of `type` hands out, `count` times.
    std::vector<std::string> Files(uint32_t type, int count) {
        // The player is used apart from the handler, so no channel is opened. It draws from the
        // same random source as the test, and a list must be loaded for the type beforehand.
        CSndHandlerMusicPlayList player(type, Lists());
        std::vector<std::string> files;
        for (int i = 0; i < count; ++i) files.push_back(player.NextFile());
        return files;
    }
};

// Tries each pair of the ten types and compares both the transition function and the stack it
// leads to. No list is loaded and no update runs, so the players just stay where they were put.
TEST_F(MusicTest, TransitionTable) {
    // The row is the type in front, the column the requested one. Row 2 has 0 in column 5, so type
    // 2 refuses type 5. Row 9 and column 9 are all 0: type 9 neither gives way nor takes over.
    const char* const kAllowed[10] = {"1111111110", "1111111110", "1101101110", "1110101110", "1011001110",
                                      "1011101110", "1111110110", "1011001110", "1000001110", "0000000000"};
    for (uint32_t front = 0; front < 10; ++front) {
        for (uint32_t requested = 0; requested < 10; ++requested) {
            // An empty stack takes the first type without asking the table, which is how type 9
            // gets in front.
            Music().Clear();
            Music().PlayPlayList(front);
            Music().PlayPlayList(requested);
            const bool allowed = kAllowed[front][requested] == '1';
            EXPECT_EQ(SndPlayListTransitionAllowed(front, requested), allowed) << front << "->" << requested;
            std::vector<uint32_t> stack;
            for (size_t i = 0; i < Music().GetPlayListCount(); ++i) stack.push_back(Music().GetPlayList(i)->GetType());
            std::vector<uint32_t> expected{front};
            // Asking for the type already in front leaves one player, even where the table has a
            // 1, as for 1 over 1.
            if (allowed && front != requested) {
                // Types 1, 4 and 6 stay below a newcomer, unless that is 1 or 6, which replace
                // them. So 1 then 2 gives {2, 1}, 1 then 6 gives {6}, and 2 then 3 gives {3}.
                const bool push = (front == 1 || front == 4 || front == 6) && requested != 1 && requested != 6;
                expected = push ? std::vector<uint32_t>{requested, front} : std::vector<uint32_t>{requested};
            }
            EXPECT_EQ(stack, expected) << front << "->" << requested;
        }
    }
    // Types past the table's end are refused on either side instead of being used as an index.
    EXPECT_FALSE(SndPlayListTransitionAllowed(10, 1));
    EXPECT_FALSE(SndPlayListTransitionAllowed(1, 10));
    EXPECT_EQ(Music().GetPlayList(2), nullptr);
}

TEST_F(MusicTest, OpenerFirstAndOnceThenNoRepeats) {
    Lists().LoadPlayList("opener.xml", 1);
    CSndHandlerMusicPlayList player(1, Lists());
    EXPECT_EQ(player.GetOpener(), 2);  // the OPENER entry itself
    // 10 + 10 + 0 + 10; the opener adds nothing because its chance is 0.
    EXPECT_EQ(player.GetTotalChance(), 30u);
    EXPECT_FALSE(player.IsStarted());
    random.Set({0, 5, 11, 25, 40, 3, 17, 33, 22, 9, 38, 14});
    EXPECT_EQ(player.NextFile(), "open.mp3");
    EXPECT_TRUE(player.IsOpenerPlaying());
    EXPECT_TRUE(player.IsStarted());
    std::string last = "open.mp3";
    for (int i = 0; i < 200; ++i) {
        // After the opener three normal files remain, so there is a different one to move on to
        // each time and the end sign "X" must not appear.
        const std::string file = player.NextFile();
        EXPECT_NE(file, "open.mp3");
        EXPECT_NE(file, last);
        EXPECT_NE(file, "X");
        last = file;
    }
    // The library's own generator holds to the same rules.
    SetSndRandom(nullptr);
    CSndHandlerMusicPlayList own(1, Lists());
    std::set<std::string> seen;
    last = own.NextFile();
    EXPECT_EQ(last, "open.mp3");
    for (int i = 0; i < 200; ++i) {
        clock.Advance(7);
        const std::string file = own.NextFile();
        EXPECT_NE(file, last);
        seen.insert(file);
        last = file;
    }
    // The test's values must be back in place before other code draws again.
    SetSndRandom(&random);
    // Each normal entry turned up at least once in the 200 draws, and the opener did not come
    // back.
    EXPECT_EQ(seen, (std::set<std::string>{"a.mp3", "b.mp3", "c.mp3"}));

    // A second opener is reported; the last one met is the opener.
    host.Put("two.xml", R"(<P><PlayListEntry><FileName>o1</FileName><Type>OPENER</Type></PlayListEntry>
        <PlayListEntry><FileName>o2</FileName><Type>OPENER</Type></PlayListEntry></P>)");
    Lists().LoadPlayList("two.xml", 3);
    CSndHandlerMusicPlayList two(3, Lists());
    // Index 1 is the second entry, o2; the log text ends with the type the list was loaded as.
    EXPECT_EQ(two.GetOpener(), 1);
    EXPECT_EQ(host.logs.back(),
              "CSndHandlerMusicPlayList::CSndHandlerMusicPlayList: there is more then one opener (PlayListType: 3)");
}

// A player draws again when it hits the file it gave last. A NORMAL list ends with "X" when the
// draws keep repeating, while a LOOP entry may follow itself.
TEST_F(MusicTest, RepeatedDrawsEndTheListUnlessItLoops) {
    Lists().LoadPlayList("pair.xml", 2);
    Lists().LoadPlayList("looppair.xml", 3);
    Lists().LoadPlayList("normal.xml", 4);
    Lists().LoadPlayList("loop.xml", 5);
    Lists().LoadPlayList("empty.xml", 6);
    random.Set({5});  // always the first entry
    EXPECT_EQ(Files(2, 2), (std::vector<std::string>{"a.mp3", "X"}));
    EXPECT_EQ(Files(3, 3), (std::vector<std::string>{"a.mp3", "a.mp3", "a.mp3"}));
    // The first 5 picks a.mp3. The second call draws 5 and 5, both repeats, and then 15, which
    // picks b.mp3, so a player must try at least three times before it gives up.
    random.Set({5, 5, 5, 15});  // the fourth draw differs
    EXPECT_EQ(Files(2, 2), (std::vector<std::string>{"a.mp3", "b.mp3"}));
    // One entry: NORMAL plays once, LOOP repeats.
    EXPECT_EQ(Files(4, 2), (std::vector<std::string>{"once.mp3", "X"}));
    EXPECT_EQ(Files(5, 3), (std::vector<std::string>{"bg.mp3", "bg.mp3", "bg.mp3"}));
    // Cleared so that the comparison below covers the messages of this one player.
    host.logs.clear();
    // An empty list gives an empty name, not "X".
    EXPECT_EQ(Files(6, 1), (std::vector<std::string>{""}));
    EXPECT_EQ(host.logs, (std::vector<std::string>{
                             "CSndHandlerMusicPlayList::CSndHandlerMusicPlayList: playlist is empty! (PlayListType: 6)"}));
}

TEST_F(MusicTest, StopAfterCurrentNeedsAnOpener) {
    Lists().LoadPlayList("opener.xml", 1);
    Lists().LoadPlayList("pair.xml", 2);
    // The opener takes no draw, so 5 goes to the first file of the pair and 15 to its second.
    random.Set({5, 15});
    CSndHandlerMusicPlayList withOpener(1, Lists()), without(2, Lists());
    EXPECT_EQ(withOpener.NextFile(), "open.mp3");
    EXPECT_EQ(without.NextFile(), "a.mp3");
    withOpener.SetStopAfterCurrent();
    without.SetStopAfterCurrent();
    EXPECT_EQ(withOpener.NextFile(), "X");
    // Without an opener the request has no effect, and the list goes on as before.
    EXPECT_EQ(without.NextFile(), "b.mp3");

    // Through the handler: every player of the type.
    Music().PlayPlayList(1);
    System().Update();
    EXPECT_EQ(CurrentFile(), "OPEN.MP3");
    Music().StopPlayListAfterCurrent(1);
    // Long enough for the track to end. The next update asks the player for a file, gets "X" and
    // empties the stack.
    clock.Advance(300);
    System().Update();
    EXPECT_EQ(Music().GetPlayListCount(), 0u);
}

// Follows a looping list through being covered by another, coming back, and being replaced. The
// updates between the checks matter, since a request changes the stack at once but channels open
// in Update.
TEST_F(MusicTest, PushedListsEndAndTheOneBelowResumes) {
    Lists().LoadPlayList("loop.xml", 1);
    Lists().LoadPlayList("fight.xml", 2);
    Music().PlayPlayList(1);
    EXPECT_EQ(Music().GetRequestedState(), uint32_t(SND_MUSIC_PLAY));
    System().Update();
    const uint32_t background = Music().GetCurrentChannel();
    EXPECT_EQ(CurrentFile(), "BG.MP3");
    EXPECT_EQ(Channel(background)->GetCategory(), uint32_t(SND_CAT_MUSIC));
    EXPECT_TRUE(Channel(background)->IsStream());
    EXPECT_EQ(Music().GetFadeInTime(), 0u);  // the first list does not fade in
    // The first update opened the channel; the volume is checked after a second one.
    System().Update();
    EXPECT_FLOAT_EQ(VolumeOf(background), 0.5f);  // the music volume at view factor 1

    Music().PlayPlayList(2);  // combat over the background: pushed
    ASSERT_EQ(Music().GetPlayListCount(), 2u);
    EXPECT_EQ(Music().GetPlayList(1)->GetType(), 1u);
    EXPECT_EQ(Music().GetFadeInTime(), 400u);
    // The old track moves to the previous channel and fades to 0 over 400 ms, while the new one
    // opens in the next update and fades up to 0.5 over the same time.
    EXPECT_EQ(Music().GetPreviousChannel(), background);
    EXPECT_EQ(Channel(background)->GetFade()->GetDuration(), 400u);
    EXPECT_EQ(Channel(background)->GetFade()->GetTarget(), 0.0f);
    System().Update();
    const uint32_t fight = Music().GetCurrentChannel();
    EXPECT_EQ(CurrentFile(), "FIGHT.MP3");
    ASSERT_NE(Channel(fight)->GetFade(), nullptr);
    EXPECT_EQ(Channel(fight)->GetFade()->GetDuration(), 400u);
    EXPECT_FLOAT_EQ(Channel(fight)->GetFade()->GetTarget(), 0.5f);

    clock.Advance(450);  // the fight ends (its fade-in ends in this frame's manager update)
    System().Update();
    System().Update();  // "X" pops its player
    ASSERT_EQ(Music().GetPlayListCount(), 1u);
    EXPECT_EQ(Music().GetPlayList(0)->GetType(), 1u);
    // With the upper player gone, one more update opens a track for the list below.
    System().Update();
    EXPECT_EQ(CurrentFile(), "BG.MP3");

    Music().PlayPlayList(6);  // the interface list replaces the background
    EXPECT_EQ(Music().GetPlayListCount(), 1u);
    EXPECT_EQ(Music().GetPlayList(0)->GetType(), 6u);
    // Removing the last type leaves the stack empty; nothing is put in its place.
    Music().RemovePlayList(6);
    EXPECT_EQ(Music().GetPlayListCount(), 0u);
}

TEST_F(MusicTest, PauseResumeStopAndReload) {
    Lists().LoadPlayList("loop.xml", 1);
    Music().PlayPlayList(1);
    System().Update();
    const uint32_t handle = Music().GetCurrentChannel();
    ASSERT_TRUE(Channel(handle)->IsPlaying());
    // Pause and Play record a request that the next Update carries out. The same handle afterwards
    // shows that the track was resumed and not opened anew.
    Music().Pause();
    System().Update();
    EXPECT_FALSE(Channel(handle)->IsPlaying());
    Music().Play();
    System().Update();
    EXPECT_TRUE(Channel(handle)->IsPlaying());
    EXPECT_EQ(Music().GetCurrentChannel(), handle);

    // Loading the list of a playing type again rebuilds its player.
    Lists().LoadPlayList("normal.xml", 1);
    // Right after the reload there is no current channel: the old one has become the previous one,
    // and the new file opens in the next update.
    EXPECT_EQ(Music().GetCurrentChannel(), 0u);
    EXPECT_EQ(Music().GetPreviousChannel(), handle);
    System().Update();
    EXPECT_EQ(CurrentFile(), "ONCE.MP3");

    Music().Clear();
    EXPECT_EQ(Music().GetPlayListCount(), 0u);
    // The handle no longer leads to a channel once the handler is cleared.
    EXPECT_EQ(Channel(handle), nullptr);
}

TEST_F(MusicTest, SpeechDucksMusicAndAmbience) {
    Lists().LoadPlayList("loop.xml", 1);
    Music().PlayPlayList(1);
    const uint32_t atmo = System().atmo.AddAtmoSet("FOREST", {0, 0, 0}, "zone");
    // Two updates, as music gets its channel in the first and its settled volume is read after the
    // second.
    System().Update();
    System().Update();
    const uint32_t music = Music().GetCurrentChannel();
    const uint32_t background = System().atmo.GetElement(atmo)->channel;
    EXPECT_FLOAT_EQ(VolumeOf(music), 0.5f);
    EXPECT_FLOAT_EQ(VolumeOf(background), 0.3f);

    // Both names give 0, the number that stands for no line; neither leaves a speech element
    // behind to lower the music.
    EXPECT_EQ(System().speech.PlaySpeech("NOBODY", {0, 0, 0}, "narrator"), 0u);
    EXPECT_EQ(System().speech.PlaySpeech("NAMELESS", {0, 0, 0}, "narrator"), 0u);
    const uint32_t line = System().speech.PlaySpeech("HELLO", {0, 0, 0}, "narrator");
    ASSERT_NE(line, 0u);
    const uint32_t speechChannel = System().speech.GetElement(line)->channel;
    EXPECT_EQ(Channel(speechChannel)->GetCategory(), uint32_t(SND_CAT_SPEECH));
    EXPECT_EQ(Channel(speechChannel)->GetPriority(), 2);  // "speech_priority" default
    System().Update();  // the speech flag is set at the end of the frame
    EXPECT_TRUE(System().speech.IsActive());
    // This update is the first to see the speech flag. Music falls from 0.5 to 0.1 and the
    // background from 0.3 to 0.03, while speech keeps its own 0.5.
    System().Update();
    EXPECT_FLOAT_EQ(VolumeOf(music), 0.5f * 0.2f);
    EXPECT_FLOAT_EQ(VolumeOf(background), 0.3f * 0.1f);
    EXPECT_FLOAT_EQ(VolumeOf(speechChannel), 0.5f);  // speech volume x 100 %

    // The owner is matched without regard to case, and the element and its channel go at once,
    // without an update.
    System().speech.StopSpeechByOwner("NARRATOR");
    EXPECT_EQ(System().speech.GetElementCount(), 0u);
    EXPECT_EQ(Channel(speechChannel), nullptr);
    // The same lag on the way back: the flag must fall before an update can restore the volumes.
    System().Update();
    System().Update();
    EXPECT_FALSE(System().speech.IsActive());
    EXPECT_FLOAT_EQ(VolumeOf(music), 0.5f);
    EXPECT_FLOAT_EQ(VolumeOf(background), 0.3f);
}

TEST_F(MusicTest, SpeechTakesItsPriorityFromTheSoundConfiguration) {
    // The priority comes from the configuration the system starts with, so it is shut down and
    // started anew. The speech descriptions have to be loaded again for the new system.
    ShutdownSoundSystem();
    Start("Audio.xml");  // "speech_priority" 3
    System().speechManager.LoadDescriptions("Sounds.xml");
    EXPECT_EQ(System().speech.GetSpeechPriority(), 3);
    const uint32_t line = System().speech.PlaySpeech("HELLO", {0, 0, 0}, "narrator");
    ASSERT_NE(line, 0u);
    EXPECT_EQ(Channel(System().speech.GetElement(line)->channel)->GetPriority(), 3);
}

// Covers the ways a line can go away: its sound ends, it is stopped by number, or its descriptions
// are cleared. Each time its number then reports state 0.
TEST_F(MusicTest, SpeechEndsAndClears) {
    const uint32_t line = System().speech.PlaySpeech("HELLO", {0, 0, 0}, "narrator");
    ASSERT_NE(line, 0u);
    System().Update();
    EXPECT_TRUE(System().speech.IsActive());
    clock.Advance(400);
    // One update both removes the ended line and clears the speech flag.
    System().Update();
    EXPECT_FALSE(System().speech.IsActive());
    EXPECT_EQ(System().speech.GetElementState(line), 0u);

    // A line stopped by number goes in the next update.
    const uint32_t stopped = System().speech.PlaySpeech("HELLO", {0, 0, 0}, "narrator");
    ASSERT_NE(stopped, 0u);
    EXPECT_TRUE(System().speech.StopElement(stopped));
    System().Update();
    EXPECT_EQ(System().speech.GetElementState(stopped), 0u);
    EXPECT_FALSE(System().speech.IsActive());

    const uint32_t again = System().speech.PlaySpeech("HELLO", {0, 0, 0}, "narrator");
    System().speechManager.ClearResources();  // clears the handler first
    EXPECT_EQ(System().speech.GetElementState(again), 0u);
    // The descriptions are gone as well, so a name that worked before now gives 0.
    EXPECT_EQ(System().speech.PlaySpeech("HELLO", {0, 0, 0}, "narrator"), 0u);
}

}  // namespace
