/*
 * Runs the sound object without audio hardware and lets a test decide what the game and the
 * display tell it. SetUp prepares a temporary folder, the virtual audio system and the mounted
 * data; Start then makes the sound object, attaches the fakes and places the listener. A test
 * changes the public fields of the fakes between updates, and the logic fake also records some of
 * the questions it was asked.
 */
#pragma once
// Test fixtures of the sound object: programmable fakes of the logic's and
// the display's sound interfaces, and a fixture that runs the sound object
// over the sample data on the virtual sound system with the ID managers the
// sound reads (logic sounds, impact and projectile types, climate zones).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "EDisplay/Services/Display/DisplayLogic.h"
#include "EGameLogic/Services/SoundInterface.h"
#include "Platform/Audio/Audio.h"
#include "Sound/Object/Sound.h"
#include "SoundLibrary/Manager/SndSystem.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/IDManager/IDManager.h"

namespace ESndTest {

// An environment variable that is set and not empty wins over the source tree's Data folder. The
// subfolder is added either way: a root of /d gives /d/base/shr.
inline std::string SampleShared() {
    const char* root = std::getenv("TW_DATA_ROOT");
    const std::string data = root != nullptr && root[0] != '\0' ? root : std::string(TW_SOURCE_DIR) + "/Data";
    return data + "/base/shr";
}

class FakeLogicSound : public EGL::ISoundInterface {
public:
    bool IsWinter() override { return winter; }
    bool IsPositionHidden(float x, float y, int32_t player) override {
        // An unset std::function throws when called, so it is tested first; by default no position
        // is hidden.
        return hidden ? hidden(x, y, player) : false;
    }
    bool HasWoodResourcesNear(float x, float y, float radius, int32_t count) override {
        // Recorded before answering, as {x, y, radius, count}; the count becomes a float to fit
        // the vector.
        woodAsked.push_back({x, y, radius, float(count)});
        return woods ? woods(x, y) : false;
    }
    float GetCityDensity(float x, float y, float radius, bool& city) override {
        densityAsked.push_back({x, y, radius});
        city = isCity;
        return density;
    }
    int32_t GetClimateZoneID() override { return 1; }
    float GetGroundHeight(float, float) override { return ground; }
    void GetLocationSoundEntityIDs(std::vector<uint32_t>& out) override {
        ++locationQueries;
        out.clear();
        // The map is sorted by key, so the IDs come out in ascending order whatever the order of
        // insertion.
        for (const auto& [id, location] : locations) out.push_back(id);
    }
    bool GetLocationSoundMusic(uint32_t id, float& x, float& y, std::string& music) override {
        const auto found = locations.find(id);
        if (found == locations.end()) {
            // An unknown ID clears the outputs, so values from an earlier call cannot be taken for
            // an answer.
            x = y = 0;
            music.clear();
            return false;
        }
        x = found->second.x;
        y = found->second.y;
        music = found->second.path;
        return true;
    }

    struct SLocation {
        float x, y;
        std::string path;
    };
    bool winter = false;
    float ground = 0.0f;
    float density = 0.0f;
    bool isCity = false;
    std::function<bool(float, float, int32_t)> hidden;
    std::function<bool(float, float)> woods;
    std::map<uint32_t, SLocation> locations;
    int locationQueries = 0;
    std::vector<std::vector<float>> woodAsked, densityAsked;
};

class FakeDisplaySound : public ED::ISoundInterface {
public:
    float GetRainStrength() const override { return rain; }
    float GetWindValue() const override { return wind; }
    bool IsIce() const override { return ice; }
    // Without a function of the test's own, every point is in view.
    bool IsInView(float x, float y, float z) const override { return inView ? inView(x, y, z) : true; }
    bool GetViewCentre(float c[3]) const override {
        // Leaves the caller's array untouched on failure.
        if (!found) return false;
        c[0] = centre[0];
        c[1] = centre[1];
        c[2] = centre[2];
        return true;
    }
    bool GetViewRadius(float& radius) const override {
        radius = 0;
        return false;
    }

    float rain = 0.0f, wind = 0.0f;
    bool ice = false;
    bool found = true;
    float centre[3] = {1000.0f, 1000.0f, 0.0f};
    std::function<bool(float, float, float)> inView;
};

// The sound object over the sample data; the listener stands at (1000,
// 1000) on the ground.
class SoundFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // A writable array, because mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/tw-sound-XXXXXX";
        folder = mkdtemp(pattern);
        // Installed before a test makes its sound object, which then starts on the virtual system.
        Platform::Audio::Install(Platform::Audio::CreateVirtual());
        ASSERT_TRUE(Tw::GetFileSystemMgr()->MountDirectory(SampleShared().c_str(), false, {}));
        for (const char* name : {"SOUND_AMBIENT_FOREST", "SOUND_FIRE_LOOP", "SOUND_THUNDER", "Gui_Click", "Greeting"})
            logicSounds.RegisterID(name);
        for (const char* name : {"Generic", "Asia", "Nordic"}) climates.RegisterID(name);
    }
    void TearDown() override {
        // Goes first, because ending the sound object saves the user's settings into the folder
        // and shuts down the library while files and audio are still there. The folder is deleted
        // last.
        sound.reset();
        Tw::GetFileSystemMgr()->UnmountAll();
        Platform::Audio::Install(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    ESnd::SSoundConfig Config(bool disabled = false) const {
        ESnd::SSoundConfig config;
        // Every test has its own folder, so settings saved by one are not read by another.
        config.UserConfigPath = folder + "/Sound.xml";
        config.Disabled = disabled;
        return config;
    }
    // A running sound object with both fakes attached.
    ESnd::CSound& Start(bool attach = true) {
        sound = std::make_unique<ESnd::CSound>(Config());
        if (attach) {
            sound->SetDisplaySoundInterface(&display);
            sound->SetGameLogic(&logic);
        }
        Listen(1000.0f, 1000.0f);
        return *sound;
    }
    // Sets the display's centre as well as the camera, since an attached display replaces the
    // camera's x and y. The values are position, direction (1, 0, 0) and up (0, 0, 1); the last
    // one, the zoom, is 0 and gives view factor 1. Needs a sound object.
    void Listen(float x, float y) {
        display.centre[0] = x;
        display.centre[1] = y;
        const float values[15] = {x, y, 0, 1, 0, 0, 0, 0, 1};
        sound->UpdateListener(values);
    }
    uint32_t Sound(const char* name) const { return logicSounds.GetIDByName(name); }
    // Dereferences without a test, so it may be used only while the library is up, not with a
    // disabled sound object.
    static CSndSystem& System() { return *GetSndSystem(); }

    std::string folder;
    Tw::CIDManager logicSounds{0xDBC9684Du};
    Tw::CIDManager impacts{0xFDEE1D25u};
    Tw::CIDManager projectiles{0x039528E5u};
    Tw::CIDManager climates{0x8D9985CDu};
    FakeLogicSound logic;
    FakeDisplaySound display;
    // Declared last and so destroyed before the fakes, whose addresses it was given.
    std::unique_ptr<ESnd::CSound> sound;
};

}  // namespace ESndTest
