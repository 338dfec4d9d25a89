// The sound object over the sample data on the virtual sound system.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <filesystem>
#include <fstream>
#include <string>

#include "EDisplay/Services/Display/DisplayLogic.h"
#include "Platform/Audio/Audio.h"
#include "Sound/Testing/SoundTestFixture.h"
#include "Sound/Object/Sound.h"
#include "SoundLibrary/Config/SndFile.h"
#include "SoundLibrary/Manager/SndSystem.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/Streams/FileStream.h"

namespace {

// The fixture's sound object is not used: each test makes its own.
class SoundObject : public ESndTest::SoundFixture {
protected:
    void SetUp() override {
        SoundFixture::SetUp();
        userConfig = folder + "/Sound.xml";
        display.centre[0] = 700;
        display.centre[1] = 800;
        display.centre[2] = 5;
    }
    std::string userConfig;
};

TEST_F(SoundObject, StartsTheLibraryOverTheSampleDataAndEndsIt) {
    {
        ESnd::CSound sound(Config());
        EXPECT_EQ(ESnd::GetSound(), &sound);
        CSndSystem* system = GetSndSystem();
        ASSERT_NE(system, nullptr);
        // Every description file of the sample data is read into its manager.
        EXPECT_GT(system->categoryManager.GetCount(), 0u);
        EXPECT_GT(system->fx2DManager.GetCount(), 0u);
        EXPECT_NE(system->fxManager.FindRes("FIRE"), nullptr);
        EXPECT_GT(system->soundPointManager.GetCount(), 0u);
        EXPECT_GT(system->atmoSetManager.GetCount(), 0u);
        // A missing user file is written with the defaults first.
        EXPECT_TRUE(std::filesystem::exists(userConfig));
        std::filesystem::remove(userConfig);
    }
    EXPECT_EQ(ESnd::GetSound(), nullptr);
    EXPECT_EQ(GetSndSystem(), nullptr);
    // The user's settings are saved before the library goes down.
    EXPECT_TRUE(std::filesystem::exists(userConfig));
}

TEST_F(SoundObject, DisabledReadsAndWritesNothing) {
    ESnd::CSound sound(Config(true));
    EXPECT_EQ(ESnd::GetSound(), &sound);
    EXPECT_EQ(GetSndSystem(), nullptr);
    sound.SetDisplaySoundInterface(&display);
    EXPECT_EQ(sound.GetDisplaySoundInterface(), nullptr);
    const float values[15] = {1, 2, 3};
    sound.UpdateListener(values);
    sound.Update(0, 1.0f);
    sound.Reinit();
    EXPECT_EQ(GetSndSystem(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(userConfig));
}

TEST_F(SoundObject, ListenerGoesToTheLibraryWithHeightAsSecondAxis) {
    ESnd::CSound sound(Config());
    const float values[15] = {10, 20, 30, 1, 2, 3, 4, 5, 6, 0, 0, 0, 0, 0, 0.25f};
    // Without a display the camera position itself is used.
    sound.UpdateListener(values);
    const CSndCameraBase& listener = GetSndSystem()->listener;
    EXPECT_FLOAT_EQ(listener.GetPosition().x, 10);
    EXPECT_FLOAT_EQ(listener.GetPosition().y, 30);
    EXPECT_FLOAT_EQ(listener.GetPosition().z, 20);
    EXPECT_FLOAT_EQ(listener.GetDirection().y, 3);
    EXPECT_FLOAT_EQ(listener.GetDirection().z, 2);
    EXPECT_FLOAT_EQ(listener.GetUp().y, 6);
    EXPECT_FLOAT_EQ(listener.GetViewFactor(), 0.75f);
    // With a display the ground point at the view's centre replaces x and y.
    sound.SetDisplaySoundInterface(&display);
    sound.UpdateListener(values);
    EXPECT_FLOAT_EQ(listener.GetPosition().x, 700);
    EXPECT_FLOAT_EQ(listener.GetPosition().y, 30);
    EXPECT_FLOAT_EQ(listener.GetPosition().z, 800);
    display.found = false;
    sound.UpdateListener(values);
    EXPECT_FLOAT_EQ(listener.GetPosition().x, 0);
    EXPECT_FLOAT_EQ(listener.GetPosition().z, 0);
    sound.SetDisplaySoundInterface(nullptr);
}

// The camera's zoom gives the view factor 1 - zoom, held to 0..1; a zoom
// that is not a number leaves the factor as it was.
TEST_F(SoundObject, ViewFactorFollowsTheZoomWithinItsRange) {
    ESnd::CSound sound(Config());
    const CSndCameraBase& listener = GetSndSystem()->listener;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::pair<float, float> cases[] = {
        {0.25f, 0.75f}, {-1.0f, 1.0f}, {3.0f, 0.0f}, {nan, 0.0f}, {0.5f, 0.5f}, {nan, 0.5f}, {HUGE_VALF, 0.0f}};
    for (const auto& [zoom, factor] : cases) {
        float values[15] = {10, 20, 30, 1, 0, 0, 0, 0, 1};
        values[14] = zoom;
        sound.UpdateListener(values);
        EXPECT_EQ(listener.GetViewFactor(), factor) << zoom;
        EXPECT_FALSE(std::isnan(GetSndSystem()->volumes.Compute(1.0f, SND_KIND_MUSIC, 0, false))) << zoom;
    }
}

// Ends every sound that is not kept while silent, muted or not, and leaves
// the volume settings as they were.
TEST_F(SoundObject, StopAllSoundsEndsTheSoundsNotKeptWhileSilent) {
    ESnd::CSound sound(Config());
    CSndSystem& system = *GetSndSystem();
    system.volumes.SetGlobalFactor(0.6f);
    const uint32_t click = system.fx2D.Add("GUI_CLICK", 0.5f, 1, 0, "gui");
    const uint32_t forest = system.atmo.AddAtmoSet("FOREST", {0, 0, 0}, "zone");
    ASSERT_NE(click, 0u);
    ASSERT_NE(system.fx2D.GetElement(click)->channel, 0u);
    const uint32_t background = system.atmo.GetElement(forest)->channel;
    ASSERT_NE(background, 0u);
    sound.SetEnabled(false);
    sound.StopAllSounds();
    sound.Update(0, 0.0f);
    sound.Update(0, 0.0f);
    EXPECT_EQ(system.fx2D.GetElementState(click), 0u);
    EXPECT_NE(system.channelHandler.GetChannel(background), nullptr);
    EXPECT_TRUE(system.volumes.IsMuted());
    EXPECT_FLOAT_EQ(system.volumes.GetGlobalFactor(), 0.6f);
}

TEST_F(SoundObject, PauseMuteAndReinit) {
    ESnd::CSound sound(Config());
    // Muting while paused only stores the flag; Reinit applies it.
    sound.SetPause(true);
    sound.SetEnabled(false);
    EXPECT_FALSE(GetSndSystem()->volumes.IsMuted());
    sound.Reinit();
    ASSERT_NE(GetSndSystem(), nullptr);
    EXPECT_FALSE(sound.IsPaused());
    EXPECT_TRUE(GetSndSystem()->volumes.IsMuted());
    sound.SetEnabled(true);
    EXPECT_FALSE(GetSndSystem()->volumes.IsMuted());
    sound.Update(3, 0.5f);
}

TEST_F(SoundObject, AnOversizedUserFileIsNotReadIntoMemory) {
    {
        std::ofstream create(userConfig);
    }
    // Sparse: no disk space taken.
    std::filesystem::resize_file(userConfig, Tw::kMaxWholeReadBytes + 1);
    ESnd::CSound sound(Config());
    ASSERT_NE(GetSndSystem(), nullptr);
    EXPECT_EQ(CSndFile::LoadFile(userConfig.c_str()), nullptr);
    // A user file of a sound size is read whole.
    const std::string small = folder + "/small.xml";
    {
        std::ofstream(small) << "<audio/>";
    }
    const SndBuffer read = CSndFile::LoadFile(small.c_str());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(std::string(read->begin(), read->end()), "<audio/>");
}

}  // namespace
