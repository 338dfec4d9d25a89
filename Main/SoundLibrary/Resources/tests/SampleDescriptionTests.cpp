// The sound descriptions of the build's sample data (TW_DATA_ROOT): every
// file reads without a message, and every sound file they name is there
// (below "sounds\low", where the game reads "sounds\...") and decodes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "Platform/Audio/Decode.h"
#include "SoundLibrary/Testing/SndTestRig.h"

namespace {

namespace fs = std::filesystem;

// Adds the location of the sample data to the running sound library of the base fixture, and maps
// names from the descriptions to paths on disk.
class SampleSoundData : public SndLibraryTest {
protected:
    fs::path shared;

    void SetUp() override {
        const char* root = std::getenv("TW_DATA_ROOT");
        // GTEST_SKIP returns from SetUp here, so the base SetUp does not run and GoogleTest leaves
        // out the test body. It still calls TearDown.
        if (root == nullptr || root[0] == '\0') GTEST_SKIP() << "TW_DATA_ROOT names the build's sample data";
        SndLibraryTest::SetUp();
        shared = fs::path(root) / "base" / "shr";
    }
    std::string Config(const char* name) { return (shared / "config" / "sound" / name).string(); }
    // Where the game finds a file the descriptions name.
    fs::path DataPath(const std::string& name) {
        // The order matters: the prefix test below needs forward slashes and lower case. For
        // example, "Sounds\Sword1.wav" becomes "sounds/sword1.wav" and then
        // "sounds/low/sword1.wav".
        std::string path = SndUpper(name);
        std::replace(path.begin(), path.end(), '\\', '/');
        // The parameter is an unsigned char because tolower is undefined for negative values other
        // than EOF.
        std::transform(path.begin(), path.end(), path.begin(), [](unsigned char c) { return char(tolower(c)); });
        // "sounds/" has seven characters, so substr(7) is the part after it. Names outside that
        // folder keep their path.
        if (path.rfind("sounds/", 0) == 0) path = "sounds/low/" + path.substr(7);
        return shared / path;
    }
};

TEST_F(SampleSoundData, DescriptionsReadCleanlyAndNameFilesThatDecode) {
    // The system has to be started before GetSndSystem is dereferenced on the next line.
    Start(Config("audio.xml").c_str());
    CSndSystem& s = *GetSndSystem();
    EXPECT_FALSE(s.fx.UsesOwn3D());
    // Categories go first, because the effects read after them take their defaults from them.
    s.categoryManager.LoadDescriptions(Config("fxcategories.xml"));
    for (const char* file : {"fx2dgui.xml", "fx2dfeedback.xml", "fx2dspeech.xml"}) s.fx2DManager.LoadDescriptions(Config(file));
    for (const char* file : {"fxmisc.xml", "fxmilitary.xml", "fxbuildings.xml", "fxanimals.xml", "fxsettler.xml", "fximpact.xml"})
        s.fxManager.LoadDescriptions(Config(file));
    s.soundPointManager.LoadDescriptions(Config("fxsoundpoints.xml"));
    s.speechManager.LoadDescriptions(Config("fxspeech.xml"));
    s.atmoSetManager.LoadDescriptions(Config("fxatmosetgeneric.xml"));
    s.groupManager.LoadDescriptions(Config("fxsoundgroups.xml"));
    const char* lists[] = {"playlistbackgroundgeneric.xml", "playlistcombatsmallgeneric.xml",
                           "playlistcombatlargegeneric.xml", "playlistui.xml"};
    // Paired with the file names by index, so both arrays must keep the same length and order.
    const uint32_t types[] = {1, 2, 3, 6};
    for (int i = 0; i < 4; ++i) s.playListManager.LoadPlayList(Config(lists[i]), types[i]);
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty vector. The same holds for the logs.
    EXPECT_TRUE(host.asserts.empty()) << host.asserts.front();
    EXPECT_TRUE(host.logs.empty()) << host.logs.front();

    // The element type is spelled out because the managers have different classes and share only
    // this base.
    for (CSndResFxManagerBase* manager : std::initializer_list<CSndResFxManagerBase*>{
             &s.categoryManager, &s.fx2DManager, &s.fxManager, &s.soundPointManager, &s.speechManager,
             &s.atmoSetManager, &s.groupManager})
        EXPECT_GT(manager->GetCount(), 0u);
    EXPECT_NE(s.fxManager.Find("SWORD_HIT"), nullptr);
    EXPECT_EQ(s.fxManager.Find("SWORD_HIT")->category, "WEAPONS");

    // A set, so a file named by several effects is read and decoded once.
    std::set<std::string> names;
    // GetResources hands out records by their base type; the cast relies on each manager holding
    // its own kind of record.
    for (const auto& [name, fx] : s.fxManager.GetResources())
        for (const std::string& file : static_cast<const CSndResFx&>(*fx).files) names.insert(file);
    for (const auto& [name, fx] : s.fx2DManager.GetResources())
        for (const std::string& file : static_cast<const CSndResFx2D&>(*fx).files) names.insert(file);
    for (const auto& [name, fx] : s.soundPointManager.GetResources())
        for (const std::string& file : static_cast<const CSndResFxSoundPoint&>(*fx).files) names.insert(file);
    for (const auto& [name, fx] : s.groupManager.GetResources())
        for (const std::string& file : static_cast<const CSndResFxGroup&>(*fx).files) names.insert(file);
    for (const auto& [name, fx] : s.speechManager.GetResources())
        names.insert(static_cast<const CSndResFxSpeech&>(*fx).fileName);
    // A set contributes its own file and one for each of its sounds.
    for (const auto& [name, fx] : s.atmoSetManager.GetResources()) {
        const auto& set = static_cast<const CSndResFxAtmoSet&>(*fx);
        names.insert(set.fileName);
        for (const auto& sound : set.sounds) names.insert(sound->fileName);
    }
    bool mp3 = false;
    for (uint32_t type : types) {
        // Must be an ASSERT, as the next lines dereference the list.
        ASSERT_NE(s.playListManager.GetList(type), nullptr);
        EXPECT_FALSE(s.playListManager.GetList(type)->empty());
        for (const auto& entry : *s.playListManager.GetList(type)) {
            names.insert(entry->fileName);
            mp3 = mp3 || IsStreamFile(entry->fileName);
        }
    }
    EXPECT_TRUE(mp3);  // the music streams
    for (const std::string& name : names) {
        const fs::path path = DataPath(name);
        const std::string bytes = CSndTestHost::ReadDisk(path.string());
        // ReadDisk gives an empty string for a file it cannot open, so this catches missing and
        // empty files alike. It ends the test at the first one, whereas a decoding failure below
        // lets the loop go on.
        ASSERT_FALSE(bytes.empty()) << name << " -> " << path;
        Platform::Audio::Pcm pcm;
        std::string error;
        EXPECT_TRUE(Platform::Audio::DecodeImage(bytes.data(), bytes.size(), &pcm, &error)) << path << ": " << error;
        EXPECT_GT(pcm.DurationMs(), 0u) << path;
    }
}

}  // namespace
