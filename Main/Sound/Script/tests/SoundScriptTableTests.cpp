// The "Sound" script table run from Lua against the sound object over the
// sample data.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Script/Lua/LuaApi.h"
#include "Script/Lua/LuaState.h"
#include "Sound/Script/SoundScriptTable.h"
#include "Sound/Testing/SoundTestFixture.h"
#include "SoundLibrary/Handlers/SndFXElement.h"

namespace {

using ESndTest::SoundFixture;

// Adds a Lua state to the sound fixture. A test calls StartScripted before it runs chunks, because
// the state has no Sound table until the sound object has been given it.
class SoundScriptTable : public SoundFixture {
protected:
    void SetUp() override {
        SoundFixture::SetUp();
        lua = EScr::CreateLuaState(nullptr, 0);
        ASSERT_NE(lua, nullptr);
    }
    // The order matters: the sound object lets go of the state, then the state is closed, and the
    // base class destroys the sound object last. Both pointers are tested because a test may not
    // have started a sound object and SetUp may have stopped early.
    void TearDown() override {
        if (sound) sound->SetScriptState(nullptr);
        if (lua != nullptr) EScr::CloseLuaState(lua);
        SoundFixture::TearDown();
    }
    // A disabled object is made directly, because Start has no such option and also attaches the
    // fakes and places the listener.
    void StartScripted(bool disabled = false) {
        if (disabled)
            sound = std::make_unique<ESnd::CSound>(Config(true));
        else
            Start();
        sound->SetScriptState(lua);
    }
    bool Run(const std::string& chunk) { return lua->RunString(chunk.c_str()); }
    // A global that is nil or not a number reads as 0, so a check against 0 cannot tell a zero
    // from a value that was not set. The pop leaves the Lua stack as it was.
    double Global(const char* name) {
        lua_State* L = lua->GetLua();
        lua_getglobal(L, name);
        const double value = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return value;
    }
    EScr::CLuaState* lua = nullptr;
};

// Needs neither a sound object nor a Lua state, as the list is static data. Comparing whole
// vectors catches a wrong order as well as a missing or extra name.
TEST(SoundScriptList, FortyFiveFunctionsInTheTablesOrder) {
    const std::vector<std::string> expected = {
        "FXPlay2DSound", "FXStop2DSound", "FXPlay3DSound", "FXStop3DSound", "PlayFeedbackSound",
        "MusicStartEventPlaylist", "MusicStopEventPlaylist", "MusicStartScriptPlaylist", "MusicStopScriptPlaylist",
        "MusicSetUIPlaylist", "PlaySpeech", "StopSpeech", "UserOptionsSave", "UserOptionsLoad", "GetMusicVolume",
        "GetGlobalVolume", "GetRealGlobalVolume", "GetSpeechVolume", "GetFXVolume", "GetFXAtmoVolume",
        "GetFXSoundpointVolume", "Get2DFXVolume", "MusicPause", "MusicResume", "MusicTrigger", "SetMusicVolume",
        "SetGlobalVolume", "SetSpeechVolume", "SetFXVolume", "SetFXAtmoVolume", "SetFXSoundpointVolume",
        "Set2DFXVolume", "Reinit", "GetProviderList", "SetProvider", "GetCurrentProvider", "GetDefaultProvider",
        "GetQuality", "SetQuality", "SetPause", "Stop", "PlayVoice", "StopVoice", "SaveConfig", "VTuneSoundUpdates"};
    std::vector<std::string> names;
    for (const EScr::SScriptBindingNode* n = ESnd::GetSoundScriptBindingList(); n != nullptr; n = n->m_Next) {
        EXPECT_STREQ(n->m_TableName, "Sound");
        names.push_back(n->m_FunctionName);
    }
    EXPECT_EQ(names, expected);
}

// Percentages in scripts, fractions in the library.
TEST_F(SoundScriptTable, VolumesRoundTripAsPercentages) {
    StartScripted();
    const char* kinds[] = {"Music", "Global", "Speech", "FX", "FXAtmo", "FXSoundpoint", "2DFX"};
    for (const char* kind : kinds) {
        const std::string k = kind;
        // The kind is set into both names: '2DFX' runs Sound.Set2DFXVolume(45) and then
        // Sound.Get2DFXVolume().
        ASSERT_TRUE(Run("Sound.Set" + k + "Volume(45) v = Sound.Get" + k + "Volume()")) << kind;
        EXPECT_NEAR(Global("v"), 45.0, 1e-4) << kind;
    }
    // Looks at the library itself, because a wrong scale in both setter and getter would cancel
    // out in the round trip.
    EXPECT_FLOAT_EQ(System().music.GetVolume(), 0.45f);
    EXPECT_FLOAT_EQ(System().fx.GetVolume(), 0.45f);
    // Disabling mutes without losing the factor: the plain getter gives 0, the real one still the
    // 45 set in the loop.
    sound->SetEnabled(false);
    ASSERT_TRUE(Run("g = Sound.GetGlobalVolume() r = Sound.GetRealGlobalVolume()"));
    EXPECT_EQ(Global("g"), 0.0);
    EXPECT_NEAR(Global("r"), 45.0, 1e-4);
}

TEST_F(SoundScriptTable, EffectsSpeechAndPause) {
    StartScripted();
    ASSERT_TRUE(Run("h = Sound.FXPlay2DSound('Gui_Click')"));
    const uint32_t handle = uint32_t(Global("h"));
    ASSERT_NE(handle, 0u);
    // No pan was passed, so the element must have the middle value 0.5.
    EXPECT_FLOAT_EQ(static_cast<const CSndFXElementFX2D*>(System().fx2D.GetElement(handle))->pan, 0.5f);
    ASSERT_TRUE(Run("Sound.FXStop2DSound(h)"));
    // No update runs between stop and check, so the element is still there, marked for removal.
    EXPECT_EQ(System().fx2D.GetElementState(handle), uint32_t(SND_ELEMENT_REMOVE));
    // The nil sound of the second call gives an empty name and so handle 0, without a Lua error.
    ASSERT_TRUE(Run("a = Sound.FXPlay3DSound('fire', 1000, 1000, 0, true) b = Sound.FXPlay3DSound(nil, 1, 1, 1)"));
    EXPECT_NE(Global("a"), 0.0);
    EXPECT_EQ(Global("b"), 0.0);
    ASSERT_TRUE(Run("Sound.FXStop3DSound(a)"));
    EXPECT_EQ(System().fx.GetElementState(uint32_t(Global("a"))), uint32_t(SND_ELEMENT_REMOVE));
    ASSERT_TRUE(Run("Sound.PlaySpeech('Greeting', 1000, 1000, 0, 'Hints')"));
    // The fifth script argument is the owner under which the speech is found.
    EXPECT_EQ(System().speech.FindByOwner("Hints").size(), 1u);
    // Only 1 pauses; anything else resumes.
    ASSERT_TRUE(Run("Sound.SetPause(1)"));
    EXPECT_TRUE(sound->IsPaused());
    ASSERT_TRUE(Run("Sound.SetPause(2)"));
    EXPECT_FALSE(sound->IsPaused());
    ASSERT_TRUE(Run("q = Sound.GetQuality() Sound.SetQuality(2) q2 = Sound.GetQuality() p = #Sound.GetProviderList()"
                    " c = Sound.GetCurrentProvider()"));
    EXPECT_EQ(Global("q2"), 2.0);
    EXPECT_GT(Global("p"), 0.0);
}

// A disabled sound object exists but has no library. The calls must still run without a script
// error and return their defaults.
TEST_F(SoundScriptTable, WhileTheLibraryIsDown) {
    StartScripted(true);
    ASSERT_TRUE(Run("q = Sound.GetQuality() v = Sound.GetMusicVolume() h = Sound.FXPlay2DSound('Gui_Click')"
                    " n = #Sound.GetProviderList() c = Sound.GetCurrentProvider() Sound.SetMusicVolume(20)"
                    " Sound.Reinit() Sound.Stop() Sound.SaveConfig()"));
    EXPECT_EQ(Global("q"), 1.0);
    EXPECT_EQ(Global("v"), 0.0);
    EXPECT_EQ(Global("h"), 0.0);
    EXPECT_EQ(Global("n"), 0.0);
    // Read from the Lua stack directly, since Global would turn the text into a number.
    lua_getglobal(lua->GetLua(), "c");
    EXPECT_STREQ(lua_tostring(lua->GetLua(), -1), "Unknown");
    lua_pop(lua->GetLua(), 1);
    EXPECT_FALSE(std::filesystem::exists(folder + "/Sound.xml"));
}

// Scripts come with maps: the settings they write stay in the user's sound
// settings folder, and the files they read are data files.
TEST_F(SoundScriptTable, ScriptPathsStayInTheirPlace) {
    StartScripted();
    // Lies beside the folder and begins with the folder's own path, so a mere comparison of
    // leading text would take it for a file inside.
    const std::string outside = folder + "-outside.xml";
    // Backslashes are escaped twice, once for C++ and once for Lua: four in the source reach the
    // function as one.
    ASSERT_TRUE(Run("Sound.UserOptionsSave('" + outside + "') Sound.UserOptionsSave('..\\\\escaped.xml')"
                    " Sound.UserOptionsSave('C:\\\\x.xml') Sound.UserOptionsSave('Mine.xml')"));
    EXPECT_FALSE(std::filesystem::exists(outside));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(folder).parent_path() / "escaped.xml"));
    EXPECT_TRUE(std::filesystem::exists(folder + "/Mine.xml"));
    // Saves at 10, moves to 90 and loads: reading 10 again proves that the file was applied and
    // the value was not just left over.
    ASSERT_TRUE(Run("Sound.SetMusicVolume(10) Sound.UserOptionsSave('Mine.xml') Sound.SetMusicVolume(90)"
                    " Sound.UserOptionsLoad('Mine.xml') v = Sound.GetMusicVolume()"));
    EXPECT_NEAR(Global("v"), 10.0, 1e-4);
    // Play lists and voices from outside the data are not read.
    sound->LoadAtmoSet("maps\\sample", EGL::CMapInfo());
    ASSERT_TRUE(Run("Sound.MusicStartEventPlaylist('/etc/passwd') Sound.MusicStartScriptPlaylist('..\\\\x.xml')"
                    " Sound.PlayVoice('Hints', 'C:\\\\Sounds\\\\Speech\\\\hello.wav')"));
    EXPECT_EQ(System().music.GetPlayList(0)->GetType(), ESnd::PLAYLIST_BACKGROUND);
    // The voice is looked up under 'ImportantStuff', not under the 'Hints' that the script passes.
    // Finding nothing here and one element below shows that the path made the difference.
    EXPECT_TRUE(System().fx2D.FindByOwner("ImportantStuff").empty());
    ASSERT_TRUE(Run("Sound.PlayVoice('Hints', 'Sounds\\\\Speech\\\\hello.wav')"
                    " Sound.MusicStartEventPlaylist('config\\\\sound\\\\PlayListUI.xml')"));
    EXPECT_EQ(System().fx2D.FindByOwner("ImportantStuff").size(), 1u);
    EXPECT_EQ(System().music.GetPlayList(0)->GetType(), ESnd::PLAYLIST_EVENT);
    // Stopped by no path at all.
    ASSERT_TRUE(Run("Sound.MusicStopEventPlaylist()"));
    EXPECT_EQ(System().music.GetPlayList(0)->GetType(), ESnd::PLAYLIST_BACKGROUND);
    std::error_code ignored;
    // This file would lie outside the folder that TearDown deletes. The error code keeps its
    // absence, the expected case, from throwing.
    std::filesystem::remove(outside, ignored);
}

}  // namespace
