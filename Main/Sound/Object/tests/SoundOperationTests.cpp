// The sound object's operations over the sample data: effects by name and
// by ID, the unique 2D sound, speech lines by category, the logic's arrival
// and departure, and the paths maps and scripts may name.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Sound/Testing/SoundTestFixture.h"
#include "SoundLibrary/Handlers/SndFXElement.h"

namespace {

using ESndTest::SoundFixture;

class SoundOperations : public SoundFixture {};

TEST_F(SoundOperations, DisabledReadsNothingAndAnswersNothing) {
    sound = std::make_unique<ESnd::CSound>(Config(true));
    EXPECT_EQ(ESnd::GetSound(), sound.get());
    sound->SetGameLogic(&logic);
    sound->SetDisplaySoundInterface(&display);
    sound->LoadAtmoSet("maps\\sample", EGL::CMapInfo());
    sound->PlayUnique2DSound(Sound("Gui_Click"));
    sound->PlaySpeech("Hints", "Sounds\\Speech\\hello.wav");
    sound->Update(1, 0.1f);
    EXPECT_EQ(GetSndSystem(), nullptr);
    EXPECT_EQ(sound->GetLogicSoundInterface(), nullptr);
    EXPECT_FALSE(sound->IsUnique2DSoundPlaying());
    EXPECT_EQ(sound->GetDigitalDriver(), nullptr);
    EXPECT_EQ(sound->GetSpeechOutputVolume(), 0.0f);
    EXPECT_EQ(sound->PlayFX3DByName("FIRE", 1000, 1000, 0, true, false, 0), 0u);
    EXPECT_EQ(sound->PlayFX3DByID(Sound("SOUND_FIRE_LOOP"), 1000, 1000, 0, true, false, 0), 0u);
    EXPECT_TRUE(sound->GetCrossTable().GetProjectiles().empty());
    sound.reset();
    EXPECT_FALSE(std::filesystem::exists(folder + "/Sound.xml"));
}

// Menu music plays while no logic runs; a logic brings the cross table.
TEST_F(SoundOperations, TheLogicLoadsTheCrossTableAndEndsTheMenuMusic) {
    Start(false);
    ASSERT_NE(System().music.GetPlayList(0), nullptr);
    EXPECT_EQ(System().music.GetPlayList(0)->GetType(), ESnd::PLAYLIST_UI);
    EXPECT_TRUE(sound->GetCrossTable().GetProjectiles().empty());
    sound->SetGameLogic(&logic);
    const uint32_t arrow = projectiles.GetIDByName("Arrow"), wood = impacts.GetIDByName("Wood");
    ASSERT_NE(arrow, 0u);
    EXPECT_EQ(sound->LookupImpactSound(arrow, wood), "Impact_Wood");
    for (size_t i = 0; i < System().music.GetPlayListCount(); ++i)
        EXPECT_NE(System().music.GetPlayList(i)->GetType(), ESnd::PLAYLIST_UI);
    sound->SetGameLogic(nullptr);
    ASSERT_NE(System().music.GetPlayList(0), nullptr);
    EXPECT_EQ(System().music.GetPlayList(0)->GetType(), ESnd::PLAYLIST_UI);
    // Detaching the logic keeps the table.
    EXPECT_EQ(sound->LookupImpactSound(arrow, wood), "Impact_Wood");
}

TEST_F(SoundOperations, EffectsByNamePlayOncePerFrameWhereTheyAreSeen) {
    Start();
    logic.ground = 40.0f;
    logic.hidden = [](float x, float, int32_t player) { return player == 2 && x < 500.0f; };
    // Twice in one frame: played once; the second call is told nothing played.
    const uint32_t first = sound->PlayFX3DByName("Fire", 1000, 1000, 5, false, false, 0);
    ASSERT_NE(first, 0u);
    EXPECT_EQ(sound->PlayFX3DByName("Fire", 1000, 1000, 5, false, false, 0), 0u);
    EXPECT_EQ(System().fx.GetElementCount(), 1u);
    // The ground height is added unless the height is absolute.
    EXPECT_FLOAT_EQ(System().fx.GetElement(first)->position.y, 45.0f);
    EXPECT_FLOAT_EQ(System().fx.GetElement(first)->position.z, 1000.0f);
    const uint32_t absolute = sound->PlayFX3DByName("Thunder", 1000, 1000, 5, true, false, 0);
    ASSERT_NE(absolute, 0u);
    EXPECT_FLOAT_EQ(System().fx.GetElement(absolute)->position.y, 5.0f);
    // A null name is nothing, before anything else.
    EXPECT_EQ(sound->PlayFX3DByName(nullptr, 1000, 1000, 0, true, false, 0), 0u);
    sound->Update(0, 0.0f);
    EXPECT_NE(sound->PlayFX3DByName("Fire", 1000, 1000, 5, false, false, 0), 0u);

    struct SCase {
        float x;
        int32_t player;
        uint32_t controlling;
        bool plays;
    };
    // Hidden for player 2 left of x = 500; -1 asks for the controlling player.
    const SCase cases[] = {{400, 2, 0, false}, {400, 1, 0, true}, {600, 2, 0, true},
                           {400, -1, 2, false}, {400, -1, 0, true}, {400, 0, 2, true}};
    for (const SCase& c : cases) {
        sound->Update(0, 0.0f);
        sound->SetControllingPlayer(c.controlling);
        Listen(c.x, 1000);
        EXPECT_EQ(sound->PlayFX3DByName("Fire", c.x, 1000, 0, true, false, c.player) != 0, c.plays)
            << c.x << " " << c.player << " " << c.controlling;
    }
    // A player's sound needs the logic that says what the player sees.
    sound->Update(0, 0.0f);
    sound->SetGameLogic(nullptr);
    EXPECT_EQ(sound->PlayFX3DByName("Fire", 600, 1000, 0, true, false, 1), 0u);
    EXPECT_NE(sound->PlayFX3DByID(Sound("SOUND_FIRE_LOOP"), 600, 1000, 0, true, false, 0), 0u);
    EXPECT_EQ(sound->PlayFX3DByID(9999, 600, 1000, 0, true, false, 0), 0u);
}

TEST_F(SoundOperations, TheUniqueSoundIsReplacedOnlyByAnother) {
    Start();
    sound->PlayUnique2DSound(Sound("Gui_Click"));
    ASSERT_TRUE(sound->IsUnique2DSoundPlaying());
    const std::vector<uint32_t> first = System().fx2D.FindByOwner("");
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(System().channelHandler.GetChannelPriority(System().fx2D.GetElement(first[0])->channel), 255);
    // The same sound while it plays: nothing new.
    sound->PlayUnique2DSound(Sound("Gui_Click"));
    EXPECT_EQ(System().fx2D.FindByOwner(""), first);
    // Another: the first is stopped.
    sound->PlayUnique2DSound(Sound("SOUND_THUNDER"));
    EXPECT_EQ(System().fx2D.GetElementState(first[0]), uint32_t(SND_ELEMENT_REMOVE));
}

TEST_F(SoundOperations, SpeechCategoriesDropOrReplaceLines) {
    Start();
    const std::string line = "Sounds\\Speech\\hello.wav";
    auto owned = [](const char* owner) { return System().fx2D.FindByOwner(owner).size(); };
    sound->PlaySpeech("SettlersFeedbackVoice", line);
    EXPECT_EQ(owned("SettlersFeedbackVoice"), 1u);
    // A second settler line while one plays is dropped.
    sound->PlaySpeech("SettlersFeedbackVoice", line);
    EXPECT_EQ(owned("SettlersFeedbackVoice"), 1u);
    // Any other category is important and never dropped; a new one ends the
    // important line that plays.
    sound->PlaySpeech("Hints", line);
    const std::vector<uint32_t> important = System().fx2D.FindByOwner("ImportantStuff");
    ASSERT_EQ(important.size(), 1u);
    sound->PlaySpeech("Quest", line);
    EXPECT_EQ(System().fx2D.GetElementState(important[0]), uint32_t(SND_ELEMENT_REMOVE));
    // While an important line plays, minimap and settler lines are dropped.
    const size_t before = System().fx2D.GetElementCount();
    sound->PlaySpeech("MinimapFeedbackSpeech", line);
    sound->StopVoice("SettlersFeedbackVoice");
    System().Update();
    sound->PlaySpeech("SettlersFeedbackVoice", line);
    EXPECT_EQ(owned("MinimapFeedbackSpeech"), 0u);
    EXPECT_EQ(owned("SettlersFeedbackVoice"), 0u);
    EXPECT_LE(System().fx2D.GetElementCount(), before);
    // A file that is not there says nothing.
    sound->StopVoice("ImportantStuff");
    System().Update();
    sound->PlaySpeech("Hints", "Sounds\\Speech\\missing.wav");
    EXPECT_EQ(owned("ImportantStuff"), 0u);
    // The line became a 2D resource of its own.
    EXPECT_NE(System().fx2DManager.FindRes("SOUNDS\\SPEECH\\HELLO.WAV"), nullptr);
}

TEST(SoundPaths, OnlyTheSoundsFolderIsReadFromItsLowQualityCopy) {
    const std::pair<const char*, const char*> cases[] = {
        {"sounds\\fx\\a.wav", "sounds\\low\\fx\\a.wav"},
        {"Sounds\\x.wav", "sounds\\low\\x.wav"},
        {"SOUNDS/x.wav", "sounds\\low/x.wav"},
        {"config\\sound\\FxMisc.xml", "config\\sound\\FxMisc.xml"},
        {"speech\\en\\line.mp3", "speech\\en\\line.mp3"},
        {"shr\\sounds\\a.wav", "shr\\sounds\\a.wav"},
        {"scripts\\a.lua", "scripts\\a.lua"},
        {"soundsx\\a.wav", "soundsx\\a.wav"},
        {"sounds\\", "sounds\\"},
        {"sounds", "sounds"},
        {"", ""},
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(ESnd::CSound::MapLibraryPath(path), expected) << path;
}

TEST(SoundPaths, MapsAndScriptsNameOnlyRelativeDataPaths) {
    const std::pair<const char*, bool> cases[] = {
        {"config\\sound\\PlayListUI.xml", true}, {"maps\\mine\\music.xml", true}, {"a..b\\c.xml", true},
        {"C:\\Windows\\x.xml", false},          {"/etc/passwd", false},          {"\\\\server\\x.xml", false},
        {"..\\x.xml", false},                    {"config\\..\\..\\x.xml", false}, {"config/../x", false},
        {"x\\..", false},
    };
    for (const auto& [path, kept] : cases)
        EXPECT_EQ(ESnd::CSound::ConfinedDataPath(path), kept ? path : "") << path;
    EXPECT_EQ(ESnd::CSound::ConfinedDataPath(""), "");
}

}  // namespace
