/*
 * Checks how settings are read from XML and written back, first through the config classes alone
 * and then through the user's settings file and the running sound system. Tests hand file contents
 * to a CSndTestHost under a path, call the code and compare getters, log lines or the bytes on
 * disk. Saves go to real files in the host's folder, so many tests call Remove after saving and
 * then read what reached the disk. The UserConfig fixture adds a sound system on a virtual audio
 * backend, which must exist before settings are loaded or saved. The last tests provoke a failed
 * write and check file modes.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <limits>
#include <stdexcept>

#include "Platform/Audio/Backends/Virtual/VirtualSystem.h"
#include "Platform/Common/Clock.h"
#include "SoundLibrary/Config/SndConfig.h"
#include "SoundLibrary/Config/SndUserConfig.h"
#include "SoundLibrary/Manager/SndManager.h"
#include "SoundLibrary/Manager/SndSystem.h"
#include "SoundLibrary/Testing/SndTestHost.h"

namespace {

// Holds one key for each conversion case: BE, IE and TE are present but empty, I2 and F2 are not
// numbers, and Top sits directly under the root for the getter that takes no section.
const char* kValues = R"(<Root>
  <S>
    <B1>TRUE</B1><B2>true</B2><B3>True</B3><B4>1</B4><B5>yes</B5><BE></BE>
    <I1>42</I1><I2>abc</I2><I3>-1</I3><IE/>
    <F1>0.25</F1><F2>abc</F2>
    <T>text</T><TE></TE>
  </S>
  <Top>7</Top>
</Root>)";

TEST(SndConfig, GettersConvertAsTheFilesExpect) {
    CSndTestHost host;
    host.Put("v.xml", kValues);
    CSndConfig config("v.xml", true);
    ASSERT_TRUE(config.HasDocument());
    // The default passed is the opposite of the expected answer here and in the next loop, so a
    // getter that merely fell back to it would fail.
    for (const char* key : {"B1", "B2", "B3"}) EXPECT_TRUE(config.GetBool("S", key, false)) << key;
    for (const char* key : {"B4", "B5"}) EXPECT_FALSE(config.GetBool("S", key, true)) << key;
    EXPECT_TRUE(config.GetBool("S", "BE", true));     // empty: the default
    EXPECT_TRUE(config.GetBool("S", "none", true));   // missing: the default
    EXPECT_EQ(config.GetInt("S", "I1", 5), 42);
    // Text that is present but not a number reads as 0, not as the default 5; the default is for
    // missing or empty elements.
    EXPECT_EQ(config.GetInt("S", "I2", 5), 0);
    EXPECT_EQ(config.GetInt("S", "IE", 50), 50);
    // -1 is wrapped to the unsigned range, giving 4294967295, and is not refused.
    EXPECT_EQ(config.GetUInt("S", "I3", 5), 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(config.GetFloat("S", "F1", 1), 0.25f);
    EXPECT_FLOAT_EQ(config.GetFloat("S", "F2", 1), 0.0f);
    EXPECT_EQ(config.GetString("S", "T", "d"), "text");
    EXPECT_EQ(config.GetString("S", "TE", "d"), "");  // GetString hands back the empty text
    EXPECT_EQ(config.GetString("S", "t", "d"), "d");  // keys are case-sensitive
    EXPECT_EQ(config.GetInt("s", "I1", 5), 5);        // and so are sections
    EXPECT_EQ(config.GetInt("Top", 3), 7);            // one level
}

TEST(SndConfig, MissingAndBrokenFilesGiveDefaults) {
    CSndTestHost host;
    CSndConfig missing("none.xml", true);
    EXPECT_FALSE(missing.HasDocument());
    EXPECT_EQ(missing.GetInt("S", "I1", 9), 9);
    // A missing file counts as a successful load without a document, while a malformed one fails
    // below. HasDocument is false for both, so it cannot tell them apart.
    EXPECT_TRUE(missing.LoadDocument());

    // The closing Root tag is missing. I1 itself is well formed, yet its 4 must not be used: the
    // getter answers the default 9.
    host.Put("broken.xml", "<Root><S><I1>4</I1></S>");
    CSndConfig broken("broken.xml", true);
    EXPECT_FALSE(broken.HasDocument());
    EXPECT_FALSE(broken.LoadDocument());
    EXPECT_EQ(broken.GetInt("S", "I1", 9), 9);
}

TEST(SndConfig, KeepLoadedDecidesWhetherChangesAreSeen) {
    CSndTestHost host;
    host.Put("v.xml", "<R><S><K>1</K></S></R>");
    CSndConfig kept("v.xml", true);
    CSndConfig reread("v.xml", false);
    // Both configs were built while K was 1. The one built with true still answers 1 from its kept
    // document, the one built with false answers 2.
    host.Put("v.xml", "<R><S><K>2</K></S></R>");
    EXPECT_EQ(kept.GetInt("S", "K", 0), 1);
    EXPECT_EQ(reread.GetInt("S", "K", 0), 2);
}

TEST(SndConfigIterator, WalksElementsAndChildren) {
    CSndTestHost host;
    // The empty FileName between two filled ones must be left out of the list, and Other between
    // the two FX elements must be stepped over.
    host.Put("fx.xml", R"(<Root>
      <FX><Name>A</Name><FileName>a1.wav</FileName><FileName></FileName><FileName>a3.wav</FileName>
          <Var><V>1</V></Var><Var><V>2</V></Var></FX>
      <Other/>
      <FX><Name>B</Name></FX>
    </Root>)");
    CSndConfigIterator it("fx.xml", "FX");
    ASSERT_TRUE(it.NextElement());
    EXPECT_EQ(it.GetString("Name", ""), "A");
    EXPECT_EQ(it.GetStringList("FileName"), (std::vector<std::string>{"a1.wav", "a3.wav"}));
    {
        // The child iterator walks the Var elements of the FX the parent stands on, here A, and
        // leaves the parent's position alone: the next step of the parent reaches B.
        CSndConfigIterator child(it, "Var");
        std::vector<int> values;
        while (child.NextElement()) values.push_back(child.GetInt("V", 0));
        EXPECT_EQ(values, (std::vector<int>{1, 2}));
    }
    ASSERT_TRUE(it.NextElement());
    EXPECT_EQ(it.GetString("Name", ""), "B");
    EXPECT_TRUE(it.GetStringList("FileName").empty());
    EXPECT_FALSE(it.NextElement());
    EXPECT_EQ(it.GetString("Name", ""), "B");  // stays on the last one

    CSndConfigIterator none("missing.xml", "FX");
    EXPECT_FALSE(none.NextElement());
    EXPECT_TRUE(none.GetStringList("FileName").empty());
}

TEST(SndConfigWritable, SetStringAppendsWhatIsMissingAndSaves) {
    CSndTestHost host;
    const std::string path = host.Path("w.xml");
    host.Put(path, "<Config><Other>keep</Other><Sound><X>0</X></Sound></Config>");
    CSndConfigWritable config(path);
    config.SetString("Sound", "X", "1");        // an existing key changes
    config.SetString("New", "Y", "2");          // section and key appended
    // An empty section name puts the key directly under the root, whereas an empty key, as in the
    // next call, is logged and changes nothing.
    config.SetString("", "Z", "3");             // under the root
    config.SetString("Sound", "", "4");
    EXPECT_EQ(host.logs, (std::vector<std::string>{"CSndConfigWritable::SetString: no key value set! (Section: Sound)"}));
    ASSERT_TRUE(config.SaveDocument());
    // Remove takes away the text given to Put but not the saved file, which is still read from the
    // disk below.
    host.Remove(path);
    EXPECT_EQ(CSndTestHost::ReadDisk(path),
              "<Config>\n    <Other>keep</Other>\n    <Sound>\n        <X>1</X>\n    </Sound>\n"
              "    <New>\n        <Y>2</Y>\n    </New>\n    <Z>3</Z>\n</Config>\n");
    EXPECT_EQ(std::filesystem::directory_iterator(host.folder)->path(), path);  // no temporary left

    // A document made from nothing gets an XML declaration and a Config root. The one loaded above
    // had no declaration and was saved without one.
    CSndConfigWritable fresh(host.Path("new.xml"));
    fresh.SetString("Sound", "X", "1");  // creates the document
    ASSERT_TRUE(fresh.SaveDocument());
    EXPECT_EQ(CSndTestHost::ReadDisk(host.Path("new.xml")),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n<Config>\n    <Sound>\n"
              "        <X>1</X>\n    </Sound>\n</Config>\n");

    CSndConfigWritable nowhere(host.Path("no/such/folder/x.xml"));
    EXPECT_FALSE(nowhere.SaveDocument());  // no document
    nowhere.SetInt("Sound", "X", 1);
    EXPECT_FALSE(nowhere.SaveDocument());
    // 5000 characters is more than a Linux path may have (4096), so the save has to report failure
    // even though a document exists.
    CSndConfigWritable tooLong(std::string(5000, 'a'));
    tooLong.SetInt("Sound", "X", 1);
    EXPECT_FALSE(tooLong.SaveDocument());
}

// A callback is kept as its exported parts, so the host may bind from a
// temporary; what it throws reaches the caller.
TEST(SndFile, CallbacksBoundFromTemporariesAndUnbound) {
    struct Thrower {
        bool Exists(const char*) { throw std::runtime_error("disk gone"); }
    } thrower;
    EXPECT_FALSE(CSndFile::FileExists("x"));
    EXPECT_EQ(CSndFile::LoadFile("x"), nullptr);
    // Starts at a value other than kSndNoFile, to show that a failed open resets the handle.
    SndFileHandle handle = 5;
    int64_t size = 9;
    EXPECT_FALSE(CSndFile::OpenStream("x", handle, size));
    EXPECT_EQ(handle, kSndNoFile);
    CSndFile::BindFileExists(CSndUtlCallback1R<Thrower, const char*, bool>(&thrower, &Thrower::Exists));
    try {
        CSndFile::FileExists("x");
        // Records the failure without leaving the test, so the Unbind at the end still runs.
        ADD_FAILURE() << "no exception";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "disk gone");
    }
    // The bound callback points at the local thrower, and the binding outlives this test unless it
    // is undone here.
    CSndFile::Unbind();
}

// --- the user's settings file

class UserConfig : public ::testing::Test {
protected:
    // The order of these members matters: the audio system holds a pointer to the clock and path
    // is built from host, so each is declared after what it needs and destroyed before it.
    Platform::ManualClock clock;
    Platform::Audio::ScopedSystem audio{std::make_unique<Platform::Audio::VirtualSystem>(&clock)};
    CSndTestHost host;
    std::string path = host.Path("Sound.xml");

    void SetUp() override {
        host.Put("Audio.xml", kTestAudioXml);
        CreateSoundSystem("Audio.xml", ".", 10);
    }
    // Runs before the fixture's members are destroyed, so the sound system goes down while the
    // audio backend, clock and host still exist.
    void TearDown() override { ShutdownSoundSystem(); }
};

TEST_F(UserConfig, AMissingFileIsCreatedWithTheStartValuesInOrder) {
    CSndManager::Get()->Init(1);
    WriteDefaultSoundUserConfig(path);
    // Comparing the whole text pins the order of the keys and the indentation as well as the
    // values.
    EXPECT_EQ(CSndTestHost::ReadDisk(path),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n<Config>\n    <Sound>\n"
              "        <AtmoVolume>70</AtmoVolume>\n        <FXVolume>100</FXVolume>\n"
              "        <FX2DVolume>70</FX2DVolume>\n        <FXSoundPoint>70</FXSoundPoint>\n"
              "        <GlobalVolume>70</GlobalVolume>\n        <MusicVolume>45</MusicVolume>\n"
              "        <SpeechVolume>55</SpeechVolume>\n        <Quality>0</Quality>\n"
              "        <PerformanceLvl>1</PerformanceLvl>\n        <SoundProvider>Windows standard</SoundProvider>\n"
              "    </Sound>\n</Config>\n");
    EXPECT_TRUE(host.logs.empty());
    WriteDefaultSoundUserConfig(host.Path("no/folder/Sound.xml"));
    EXPECT_EQ(host.logs, (std::vector<std::string>{"error saving user-config!"}));
}

TEST_F(UserConfig, MissingKeysReadTheirDefaults) {
    // FXVolume is present but not a number and so reads as 0, while the absent volumes read as 50
    // %. SpeechVolume keeps its fraction: 12.5 / 100 = 0.125.
    host.Put(path, "<Config><Sound><FXVolume>abc</FXVolume><MusicVolume>250</MusicVolume>"
                   "<SpeechVolume>12.5</SpeechVolume><SoundProvider>Stereo speakers</SoundProvider></Sound></Config>");
    CSndManager::Get()->Init(0);
    LoadSoundUserConfig(path);
    const SSndHandlerVolumes v = GetSndSystem()->GetHandlerVolumes();
    // The default for a missing key is not the start value of a new file: AtmoVolume reads as 50
    // here but is written as 70 above.
    EXPECT_FLOAT_EQ(v.atmo, 0.5f);
    EXPECT_FLOAT_EQ(v.fx, 0.0f);
    EXPECT_FLOAT_EQ(v.fx2D, 0.5f);
    EXPECT_FLOAT_EQ(v.soundPoint, 0.5f);
    EXPECT_FLOAT_EQ(v.music, 1.0f);  // clamped
    EXPECT_FLOAT_EQ(v.speech, 0.125f);
    EXPECT_FLOAT_EQ(GetSndSystem()->volumes.GetGlobalFactor(), 0.5f);
    EXPECT_EQ(CSndManager::Get()->GetPerformanceLevel(), 2u);
    EXPECT_EQ(CSndManager::Get()->GetPoolSize(SND_CAT_FX), 24u);
    EXPECT_EQ(CSndManager::Get()->GetSpeakerCode(), 2u);
    EXPECT_TRUE(host.logs.empty());

    host.Put(path, "<Config><Sound>");  // unreadable: defaults, and a log line
    LoadSoundUserConfig(path);
    EXPECT_EQ(host.logs, (std::vector<std::string>{"error loading user config! using defaults."}));
    // The load before left fx at 0, so 0.5 shows that a failed load sets the defaults and does not
    // keep the earlier values.
    EXPECT_FLOAT_EQ(GetSndSystem()->GetHandlerVolumes().fx, 0.5f);
}

TEST_F(UserConfig, SavingRoundsKeepsOtherKeysAndIgnoresMute) {
    host.Put(path, "<Config><Editor><Grid>1</Grid></Editor><Sound><Extra>x</Extra><FXVolume>10</FXVolume></Sound></Config>");
    CSndSystem* system = GetSndSystem();
    // Percentages are rounded, not cut off: 0.699999 is saved as 70 and the speech value 0.555 as
    // 56, where truncation would give 69 and 55.
    system->SetHandlerVolumes({0.699999f, 1.0f, 0.0f, 0.5f, 0.45f, 0.555f});
    system->volumes.SetGlobalFactor(0.8f);
    system->volumes.SetMute(true);
    system->quality = 3;
    SaveSoundUserConfig(path);
    // From here the path reads the file the save wrote. Extra and Grid are found in it because
    // saving changes keys within the existing document and does not write a new one.
    host.Remove(path);
    CSndConfig saved(path, true);
    EXPECT_EQ(saved.GetInt("Sound", "AtmoVolume", -1), 70);
    EXPECT_EQ(saved.GetInt("Sound", "FXVolume", -1), 100);
    EXPECT_EQ(saved.GetInt("Sound", "FX2DVolume", -1), 0);
    EXPECT_EQ(saved.GetInt("Sound", "SpeechVolume", -1), 56);
    EXPECT_EQ(saved.GetInt("Sound", "GlobalVolume", -1), 80);  // not 0 while muted
    EXPECT_EQ(saved.GetInt("Sound", "Quality", -1), 3);
    EXPECT_EQ(saved.GetString("Sound", "Extra", ""), "x");
    EXPECT_EQ(saved.GetInt("Editor", "Grid", -1), 1);
}

// "PerformanceLvl" sizes the sound manager's pools; a level it does not
// know takes the high counts and leaves the level as it was, which is saved.
TEST_F(UserConfig, ThePerformanceLevelOfTheFileSizesThePools) {
    struct Case {
        const char* text;
        uint32_t level, fx, speech, ambient;
    };
    // The unknown level 7 comes after 1 on purpose: the level must stay 1 while the pools grow to
    // 24, 3 and 4. After 2 the pool sizes would be the same either way.
    const Case cases[] = {{"0", 0, 4, 1, 1}, {"2", 2, 24, 3, 4}, {"1", 1, 8, 2, 2}, {"7", 1, 24, 3, 4}};
    CSndManager& manager = *CSndManager::Get();
    for (const Case& c : cases) {
        host.Put(path, std::string("<Config><Sound><PerformanceLvl>") + c.text + "</PerformanceLvl></Sound></Config>");
        LoadSoundUserConfig(path);
        EXPECT_EQ(manager.GetPerformanceLevel(), c.level) << c.text;
        EXPECT_EQ(manager.GetPoolSize(SND_CAT_FX), c.fx) << c.text;
        EXPECT_EQ(manager.GetPoolSize(SND_CAT_SPEECH), c.speech) << c.text;
        EXPECT_EQ(manager.GetPoolSize(SND_CAT_AMBIENT), c.ambient) << c.text;
    }
    SaveSoundUserConfig(path);
    host.Remove(path);
    EXPECT_EQ(CSndConfig(path, true).GetInt("Sound", "PerformanceLvl", -1), 1);
}

const char* const kVolumeKeys[] = {"AtmoVolume",   "FXVolume",    "FX2DVolume",  "FXSoundPoint",
                                   "GlobalVolume", "MusicVolume", "SpeechVolume"};

// Puts the same text into all seven volume keys. It is inserted unescaped, so it must not contain
// markup.
std::string UserFileWithVolumes(const std::string& text) {
    std::string file = "<Config><Sound>";
    for (const std::string key : kVolumeKeys) file += "<" + key + ">" + text + "</" + key + ">";
    return file + "</Sound></Config>";
}

// Every whole percent is what it was after a load and a save (53 is read as
// a hair below 0.53).
TEST_F(UserConfig, VolumesComeBackAsTheyWereAfterALoadAndASave) {
    // Cutting off instead of rounding on save would turn 53 into 52.
    for (int percent = 0; percent <= 100; ++percent) {
        host.Put(path, UserFileWithVolumes(std::to_string(percent)));
        LoadSoundUserConfig(path);
        SaveSoundUserConfig(path);
        host.Remove(path);
        CSndConfig saved(path, true);
        for (const char* key : kVolumeKeys) EXPECT_EQ(saved.GetInt("Sound", key, -1), percent) << key;
    }
}

// A volume that is not a number keeps the default and is logged; any other
// is held to 0..100 %, the global volume too; the setters refuse what is not
// a number.
TEST_F(UserConfig, VolumesThatAreNotNumbersAreRefusedAndOthersHeldToTheRange) {
    struct Case {
        const char* text;
        float read;
        int saved;
        bool refused;
    };
    // 1e999 overflows to infinity and is refused like inf. Finite values are clamped, so -500
    // gives 0 and 250 gives 100; 12.5 is held as 0.125 and saved rounded up as 13.
    const Case cases[] = {{"nan", 0.5f, 50, true},    {"-nan", 0.5f, 50, true},  {"inf", 0.5f, 50, true},
                          {"-Infinity", 0.5f, 50, true}, {"1e999", 0.5f, 50, true}, {"-500", 0.0f, 0, false},
                          {"250", 1.0f, 100, false},  {"12.5", 0.125f, 13, false}};
    CSndSystem* system = GetSndSystem();
    for (const Case& c : cases) {
        host.logs.clear();
        host.Put(path, UserFileWithVolumes(c.text));
        LoadSoundUserConfig(path);
        const SSndHandlerVolumes v = system->GetHandlerVolumes();
        for (float read : {v.atmo, v.fx, v.fx2D, v.soundPoint, v.music, v.speech, system->volumes.GetGlobalFactor()})
            EXPECT_FLOAT_EQ(read, c.read) << c.text;
        // One log line per refused key, so the 7 must follow the length of kVolumeKeys.
        EXPECT_EQ(host.logs.size(), c.refused ? 7u : 0u) << c.text;
        // The size check above does not stop the test, and front() on an empty vector is
        // undefined.
        if (c.refused && !host.logs.empty())
            EXPECT_EQ(host.logs.front(), "LoadSoundUserConfig: AtmoVolume is not a volume; 50 is used");
        SaveSoundUserConfig(path);
        host.Remove(path);
        CSndConfig saved(path, true);
        for (const char* key : kVolumeKeys) EXPECT_EQ(saved.GetInt("Sound", key, -1), c.saved) << c.text << key;
    }
    // 0.25 is neither the default nor the value last loaded, so finding it after the NaN calls
    // proves that they changed nothing.
    system->SetHandlerVolumes({0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f});
    system->volumes.SetGlobalFactor(0.25f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    system->SetHandlerVolumes({nan, nan, nan, nan, nan, nan});
    system->volumes.SetGlobalFactor(nan);
    const SSndHandlerVolumes kept = system->GetHandlerVolumes();
    for (float read : {kept.atmo, kept.fx, kept.fx2D, kept.soundPoint, kept.music, kept.speech,
                       system->volumes.GetGlobalFactor()})
        EXPECT_FLOAT_EQ(read, 0.25f);
    // Unlike NaN, numbers outside the range are accepted and clamped to 0 or 1.
    system->volumes.SetGlobalFactor(-5.0f);
    EXPECT_EQ(system->volumes.GetGlobalFactor(), 0.0f);
    system->volumes.SetGlobalFactor(7.0f);
    EXPECT_EQ(system->volumes.GetGlobalFactor(), 1.0f);
}

// Writes of more than `bytes` bytes to any file fail while it lives.
class CScopedFileSizeLimit {
public:
    explicit CScopedFileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_Old);
        // Must come before the limit is lowered: by default SIGXFSZ ends the process, but when it
        // is ignored the write fails with an error the code under test can handle.
        m_OldSignal = signal(SIGXFSZ, SIG_IGN);
        // Lowers just the soft limit. An unprivileged process could not raise a lowered hard limit
        // again, and the destructor could not restore it.
        const rlimit limit{bytes, m_Old.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~CScopedFileSizeLimit() {
        // Undone in reverse order, so the default signal action is not back while the small limit
        // still holds.
        setrlimit(RLIMIT_FSIZE, &m_Old);
        signal(SIGXFSZ, m_OldSignal);
    }
    // A copy would restore the limit and the signal handler a second time, at the end of its own
    // life.
    CScopedFileSizeLimit(const CScopedFileSizeLimit&) = delete;
    CScopedFileSizeLimit& operator=(const CScopedFileSizeLimit&) = delete;

private:
    rlimit m_Old{};
    void (*m_OldSignal)(int) = nullptr;
};

mode_t ModeOf(const std::string& path) {
    struct stat info {};
    stat(path.c_str(), &info);
    // Keeps the permission, set-id and sticky bits and drops the file type.
    return info.st_mode & 07777;
}

TEST_F(UserConfig, SavingKeepsTheFilesModeAndAFailedSaveTheOldFile) {
    // The mask can be read only by setting it, so the second call puts it back. With a mask of 022
    // a new file has mode 0644.
    const mode_t mask = umask(0);
    umask(mask);
    WriteDefaultSoundUserConfig(path);
    EXPECT_EQ(ModeOf(path), 0666 & ~mask);  // a new file's mode
    // Differs from the mode a new file gets under the usual masks, so a save that replaced the
    // file without carrying its mode over would show.
    chmod(path.c_str(), 0640);
    GetSndSystem()->SetHandlerVolumes({0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f});
    SaveSoundUserConfig(path);
    EXPECT_EQ(ModeOf(path), mode_t(0640));
    EXPECT_EQ(CSndConfig(path, true).GetInt("Sound", "FXVolume", -1), 10);

    const std::string before = CSndTestHost::ReadDisk(path);
    // Differs from the 0.1 already saved, so a write that got through would change the text
    // compared below.
    GetSndSystem()->SetHandlerVolumes({0.9f, 0.9f, 0.9f, 0.9f, 0.9f, 0.9f});
    host.logs.clear();
    {
        // 16 bytes is less than the settings file needs, so writing it fails part-way. The scope
        // ends right after the save to lift the limit from later writes.
        CScopedFileSizeLimit limit(16);
        SaveSoundUserConfig(path);
    }
    EXPECT_EQ(host.logs, (std::vector<std::string>{"error saving user-config!"}));
    EXPECT_EQ(CSndTestHost::ReadDisk(path), before);
    EXPECT_EQ(ModeOf(path), mode_t(0640));
    // Counts the whole folder. Audio.xml from SetUp is not in it, since Put does not place it
    // there, so the settings file must be the one entry.
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(host.folder)) ++files;
    EXPECT_EQ(files, 1u);  // no temporary left beside it
}

}  // namespace
