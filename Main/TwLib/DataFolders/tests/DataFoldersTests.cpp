/*
 * Checks the folder search, the language choice and the mounting against small data trees that
 * each test builds on the disk. The usual path is to create files through m_Data, make that root
 * the current folder, call the library and compare its answers, the manager's mounts and the log
 * text. The data level, current folder, registry store, mounts and probe outcome are process-wide,
 * so the fixture sets a known start for each test. Within one test these states carry over from
 * step to step, and several later steps rely on what an earlier one left behind.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <unistd.h>

#include "TwLib/DataFolders/DataFolders.h"
#include "TwLib/DataFolders/Language.h"
#include "TwLib/DataFolders/Mount.h"
#include "TwLib/DataFolders/tests/DataRootBuilder.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/FileSystem/DirectoryFileSystem.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/Log/LogWriter.h"
#include "TwLib/Streams/FileException.h"
#include "TwLib/System/CurrentDir.h"
#include "TwLib/System/FileRegistryStore.h"
#include "TwLib/System/Registry.h"

namespace {

using Tw::Testing::CDataRootBuilder;

// Each test runs in a data root of its own with its own log; the current
// folder, the level, the mounts, the registry and the search's program
// folder are restored afterwards.
class DataFoldersTest : public ::testing::Test {
protected:
    // The previous folder is noted before a test can change it. The log and both registry files
    // lie inside the test's own data root, so the real registry is not touched.
    void SetUp() override {
        m_PreviousFolder = Tw::GetCurrentDir();
        m_LogPath = m_Data / "test.log";
        ASSERT_TRUE(Tw::OpenLogFile(m_LogPath.c_str(), 0));
        m_Registry = std::make_unique<Tw::CFileRegistryStore>((m_Data / "registry/user.reg").c_str(),
                                                              (m_Data / "registry/machine.reg").c_str());
        Tw::SetRegistryStore(m_Registry.get());
        Tw::SetEngineRegistryKey("Software\\Varnel\\Kelmarsh");
        Tw::SetDataLevel(0);
        Tw::ResetIntegrityProbe();
    }
    // Runs before the members are destroyed, so the library drops its raw pointer to the registry
    // store while m_Registry still owns it.
    void TearDown() override {
        Tw::CloseLog();
        Tw::GetFileSystemMgr()->UnmountAll();
        Tw::SetLogicFileSystems(nullptr, nullptr);
        Tw::SetRegistryStore(nullptr);
        Tw::SetEngineRegistryKey("");
        Tw::SetProgramFolderForSearch("");
        Tw::SetDataLevel(0);
        Tw::SetCurrentDir(m_PreviousFolder);
    }
    // Closes the log so that its whole text is in the file before it is read. Nothing opens it
    // again, so call this only after the steps whose messages are to be checked.
    std::string Log() {
        Tw::CloseLog();
        std::ifstream in(m_LogPath, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // A failed ASSERT_TRUE in a helper leaves only the helper; the calling test is marked as
    // failed but runs on.
    void EnterRoot() { ASSERT_TRUE(Tw::SetCurrentDir(m_Data.Root().c_str())); }

    // Members are destroyed in reverse order, so the registry store goes before the data root that
    // holds its files.
    CDataRootBuilder m_Data;
    std::string m_LogPath;
    Tw::CStr m_PreviousFolder;
    std::unique_ptr<Tw::CFileRegistryStore> m_Registry;
};

// Needs no fixture, because these functions work on their arguments alone and read neither the
// disk nor the current level. Level 2 shows that the folder name is built from the number and not
// picked from the two known levels.
TEST(DataFolderNames, CodesAndLevelPaths) {
    struct {
        const char* text;
        bool expected;
    } codes[] = {{"de", true}, {"dE", true}, {"ZZ", true}, {"d1", false}, {"d", false},
                 {"deu", false}, {"", false}, {"d-", false}, {nullptr, false}};
    // The null row reaches the failure message too, so it gets a printable name there.
    for (const auto& c : codes) EXPECT_EQ(Tw::IsTwoLetterCode(c.text), c.expected) << (c.text ? c.text : "null");
    EXPECT_STREQ(Tw::GetLanguageFilePath(0).c_str(), "base\\twa\\kmlng.ini");
    EXPECT_STREQ(Tw::GetLanguageFilePath(1).c_str(), "extra1\\twa\\kmlng.ini");
    EXPECT_STREQ(Tw::GetLanguageFilePath(2).c_str(), "extra2\\twa\\kmlng.ini");
    EXPECT_STREQ(Tw::GetLanguageArchivePath("de", 0).c_str(), "base\\twa\\lngdecfg0.twa");
    EXPECT_STREQ(Tw::GetLanguageArchivePath("tw", 1).c_str(), "extra1\\twa\\lngtwcfg0.twa");
}

TEST_F(DataFoldersTest, LanguageFileGivesTheTwoLettersBehindLanguage) {
    EnterRoot();
    struct {
        const char* content;
        const char* expected;  // null: "Invalid file"
    } cases[] = {
        {"[Kelmarsh]\r\nLanguage=de\r\n", "de"},
        {"", "en"},
        {"; comment\r\nLanguage=dE", "dE"},
        {"[Kelmarsh]\nOther=1\nLanguage  =  fr\n", nullptr},   // blanks behind "=" are no letters
        {"Language=d1\r\n", nullptr},
        {"Language=d", nullptr},
        {"[Kelmarsh]\r\nlanguage=de\r\n", nullptr},
        {"Language\r\nKey=fr\r\n", "fr"},                      // the first "=" behind "Language"
    };
    // Every case overwrites the same file, so this also shows that each call reads the disk
    // afresh. The accepted letters keep their case ("dE" stays "dE"), while the key itself must be
    // spelled "Language": the lower-case "language=de" is refused.
    for (const auto& c : cases) {
        m_Data.LanguageFile("base", c.content);
        if (c.expected != nullptr) {
            EXPECT_STREQ(Tw::ReadLanguageFile().c_str(), c.expected) << c.content;
        } else {
            try {
                Tw::ReadLanguageFile();
                ADD_FAILURE() << "no error for " << c.content;
            } catch (const Tw::CException& e) {
                EXPECT_STREQ(e.GetMessage().c_str(), "Invalid file base\\twa\\kmlng.ini!");
            }
        }
    }
    // Level 1 reads the add-on's file; a missing file is not found.
    Tw::SetDataLevel(1);
    // Only the base file exists at this point, so the error proves that level 1 does not fall back
    // to it.
    try {
        Tw::ReadLanguageFile();
        ADD_FAILURE() << "a missing language file must throw";
    } catch (const Tw::CFileException& e) {
        EXPECT_EQ(e.GetKind(), Tw::FileErrorNotFound);
    }
    m_Data.LanguageFile("extra1", "Language=it");
    EXPECT_STREQ(Tw::ReadLanguageFile().c_str(), "it");
}

// One tree serves four searches, and the data level is carried from one to the next. "Game" has a
// language file only below base and "Other" later gets one only below extra1, which separates the
// search that starts at level 0 from the one that starts at level 1.
TEST_F(DataFoldersTest, SearchFromTheProgramInBinBelowALevelFolder) {
    m_Data.LanguageFile("Game/base", "Language=en");
    m_Data.Folder("Game/base/bin");
    m_Data.Folder("Game/extra1/Bin");
    m_Data.Folder("Other/bin");

    // bin below base: level 0, the root becomes the current folder.
    Tw::SetProgramFolderForSearch((m_Data / "Game/base/bin/").c_str());
    // The suffix does not match this program folder, so the answer comes from the bin folder's
    // place below base. The folder is given with a closing slash here and without one in the next
    // search; both forms must work.
    EXPECT_EQ(Tw::FindDataFolder({"\\prg\\km\\_tmp\\bin\\"}), 0);
    EXPECT_STREQ(Tw::GetCurrentDir().c_str(), (m_Data / "Game").c_str());

    // bin below extra1 (any letter case): level 1, decided by the base language file.
    ASSERT_TRUE(Tw::SetCurrentDir("/"));
    // The current folder was moved to "/" first, because the earlier search left it at "Game",
    // where the language file could be found without the program folder.
    Tw::SetProgramFolderForSearch((m_Data / "Game/extra1/Bin").c_str());
    EXPECT_EQ(Tw::FindDataFolder({}), 1);
    // The search itself raised the level from 0 to 1, and the next search starts from that value.
    EXPECT_EQ(Tw::GetDataLevel(), 1);
    EXPECT_STREQ(Tw::GetCurrentDir().c_str(), (m_Data / "Game").c_str());

    // Level 1 already set: the level's own language file decides, and a bin
    // folder without a level folder above it is accepted.
    m_Data.LanguageFile("Other/extra1", "Language=en");
    ASSERT_TRUE(Tw::SetCurrentDir("/"));
    Tw::SetProgramFolderForSearch((m_Data / "Other/bin").c_str());
    EXPECT_EQ(Tw::FindDataFolder({}), 1);
    EXPECT_STREQ(Tw::GetCurrentDir().c_str(), (m_Data / "Other").c_str());

    // Nothing found: -1, the current folder stays.
    Tw::SetDataLevel(0);
    ASSERT_TRUE(Tw::SetCurrentDir("/"));
    // The program folder is still "Other/bin". Only extra1 has a language file there, so a search
    // at level 0 has nothing to accept.
    EXPECT_EQ(Tw::FindDataFolder({}), -1);
    EXPECT_STREQ(Tw::GetCurrentDir().c_str(), "/");

    const std::string log = Log();
    EXPECT_NE(log.find("ChangeToRvDataDirectoryEx tries to return: 0"), std::string::npos) << log;
    EXPECT_NE(log.find("ChangeToRvDataDirectoryEx tries to return: 1"), std::string::npos);
    EXPECT_NE(log.find("Current directory is: \"" + (m_Data / "Game") + "\".\r\n"), std::string::npos);
}

TEST_F(DataFoldersTest, SearchThroughTheCallersSuffixAndTheCurrentFolder) {
    // The suffix's folder is replaced by "data" (the disk's letter case is found).
    m_Data.LanguageFile("Dev/Data/base", "Language=en");
    m_Data.Folder("Dev/prg/km/_tmp/bin");
    Tw::SetProgramFolderForSearch((m_Data / "Dev/prg/km/_tmp/bin").c_str());
    // Taking the suffix off "Dev/prg/km/_tmp/bin" leaves "Dev", and "data" below it is found on
    // the disk as "Dev/Data". The suffix is written with backslashes and a closing one, the
    // program folder with neither, so the comparison must even this out. The second suffix does
    // not fit and must do no harm.
    EXPECT_EQ(Tw::FindDataFolder({"\\prg\\km\\_tmp\\bin\\", "\\x\\"}), 0);
    EXPECT_STREQ(Tw::GetCurrentDir().c_str(), (m_Data / "Dev/Data").c_str());

    // A program elsewhere: the current folder holding the language file wins.
    Tw::SetProgramFolderForSearch("/usr/local/bin");
    Tw::SetDataLevel(0);
    // The current folder is still "Dev/Data" from the first search, which is the only reason this
    // one succeeds.
    EXPECT_EQ(Tw::FindDataFolder({"\\prg\\km\\_tmp\\bin\\"}), 0);
    EXPECT_STREQ(Tw::GetCurrentDir().c_str(), (m_Data / "Dev/Data").c_str());
}

// The language file says "en" throughout, so each other answer must come from the registry. The
// English and German archives carry different options, which lets the two flags show which archive
// was really opened.
TEST_F(DataFoldersTest, RegistryLanguageNeedsItsArchiveOutsideDeveloperMode) {
    m_Data.BaseGame("en", "de");
    EnterRoot();
    Tw::SLanguageChoice choice = Tw::ChooseLanguage();
    EXPECT_STREQ(choice.Language.c_str(), "en");
    EXPECT_STREQ(choice.Title.c_str(), "Kelmarsh");
    EXPECT_FALSE(choice.DeveloperMode);
    EXPECT_TRUE(choice.Options.VideoSubtitles);  // from the English archive
    EXPECT_FALSE(choice.Options.UseArialUnicode);

    ASSERT_TRUE(Tw::WriteRegistryString(0, "Software\\Varnel\\Kelmarsh", "Development", "Language", "de"));
    choice = Tw::ChooseLanguage();
    EXPECT_STREQ(choice.Language.c_str(), "de");
    EXPECT_TRUE(choice.Options.UseArialUnicode);  // from the German archive
    EXPECT_FALSE(choice.Options.VideoSubtitles);

    // Without its archive, and in the current user's hive, the override is ignored.
    ASSERT_TRUE(Tw::WriteRegistryString(0, "Software\\Varnel\\Kelmarsh", "Development", "Language", "fr"));
    // German has its archive, so if this value were read the answer would be "de"; "en" shows that
    // only scope 0 counts.
    ASSERT_TRUE(Tw::WriteRegistryString(1, "Software\\Varnel\\Kelmarsh", "Development", "Language", "de"));
    EXPECT_STREQ(Tw::ChooseLanguage().Language.c_str(), "en");
    // Three letters fail IsTwoLetterCode, so the value is dropped before any archive is looked
    // for.
    ASSERT_TRUE(Tw::WriteRegistryString(0, "Software\\Varnel\\Kelmarsh", "Development", "Language", "deu"));
    EXPECT_STREQ(Tw::ChooseLanguage().Language.c_str(), "en");
}

// Follows one data root through developer mode, back to an ordinary language and on to a language
// without an archive. The registry value "fr" written on the way stays in place for the later
// steps.
TEST_F(DataFoldersTest, DeveloperModeTakesTheRegistryLanguageAndItsOptions) {
    m_Data.LanguageFile("base", "Language=tw");
    m_Data.LanguageArchives("base/twa", "tw", {"cfg0"}, false, false, true);
    EnterRoot();
    // No registry value exists yet, so the file's own "tw" is both the mark of developer mode and
    // the language.
    Tw::SLanguageChoice choice = Tw::ChooseLanguage();
    EXPECT_TRUE(choice.DeveloperMode);
    EXPECT_STREQ(choice.Language.c_str(), "tw");
    EXPECT_TRUE(choice.Options.NoTwaFiles);

    ASSERT_TRUE(Tw::WriteRegistryString(0, "Software\\Varnel\\Kelmarsh", "Development", "Language", "fr"));
    choice = Tw::ChooseLanguage();
    EXPECT_STREQ(choice.Language.c_str(), "fr");  // no "fr" archive needed
    EXPECT_TRUE(choice.Options.NoTwaFiles);       // still the "tw" archive's options

    // Outside developer mode the loose-folder option is not honoured.
    m_Data.LanguageFile("base", "Language=en");
    // The English archive gets the same flag as the "tw" one, so the false below comes from
    // ChooseLanguage clearing it and not from the archive.
    m_Data.LanguageArchives("base/twa", "en", {"cfg0"}, false, false, true);
    choice = Tw::ChooseLanguage();
    EXPECT_FALSE(choice.Options.NoTwaFiles);

    // A missing language archive stops the choice.
    m_Data.LanguageFile("base", "Language=it");
    // The registry's "fr" is passed over for want of an archive, which leaves "it" from the file;
    // its archive is missing as well, and opening it throws.
    EXPECT_THROW(Tw::ChooseLanguage(), Tw::CFileException);
}

TEST_F(DataFoldersTest, BaseArchivesMountInOrderPerLanguage) {
    m_Data.BaseGame("en", "de");
    EnterRoot();
    Tw::CFileSystemMgr* manager = Tw::GetFileSystemMgr();
    // The options value 0 selects archives. English adds its 8 archives once to the 14 shared
    // ones, not a second time as the fallback.
    Tw::MountDataFileSystems(Tw::SLanguageCode("en"), 0, 0);
    EXPECT_EQ(manager->GetMountCount(), 14u + 8u);
    EXPECT_EQ(Tw::GetLogicMapFileSystem(), manager);
    EXPECT_EQ(Tw::GetLogicSaveGameFileSystem(), manager);

    Tw::MountDataFileSystems(Tw::SLanguageCode("de"), 0, 0);
    // The count is 30 and not 22 + 30 = 52, because the second mount empties the manager first.
    EXPECT_EQ(manager->GetMountCount(), 14u + 8u + 8u);
    // The German archives come before the English ones.
    Tw::CMemoryStream options;
    ASSERT_TRUE(manager->ReadWholeFile(options, "config\\language.xml", Tw::kOpenFlagsDefault));
    EXPECT_NE(std::string(reinterpret_cast<const char*>(options.GetData()), options.GetSize())
                  .find("<UseArialUnicode>true<"),
              std::string::npos);

    // The log covers both mounts. Each find starts at the previous hit, so the three positions can
    // only be found in the order shared, German, English; the English archives of the first mount
    // lie before the German hit and do not count.
    const std::string log = Log();
    const size_t first = log.find("Adding archive file \"base\\twa\\shrgcfg1.twa\" (length ");
    const size_t german = log.find("Adding archive file \"base\\twa\\lngdecfg1.twa\"", first);
    const size_t english = log.find("Adding archive file \"base\\twa\\lngencfg1.twa\"", german);
    EXPECT_NE(first, std::string::npos) << log;
    EXPECT_NE(german, std::string::npos);
    EXPECT_NE(english, std::string::npos);
    // The timestamp is printed as two halves of eight hexadecimal digits, hence the 16 digits, and
    // the length must not start with 0.
    EXPECT_TRUE(std::regex_search(log, std::regex(R"(Adding archive file "base\\twa\\shrtmed0\.twa" \(length [1-9]\d*, timestamp 0x[0-9a-f]{16}\)\.\.\.\r\n)")));
}

// Builds both levels, because the add-on also takes six shared archives from the base folder. Only
// "maps/user" is created below "extra1/shr", so one of the two prefixes in the mount's list must
// fall away.
TEST_F(DataFoldersTest, AddOnArchivesAndItsUserFolder) {
    m_Data.BaseGame("en", "de");
    m_Data.SharedArchives("extra1/twa", CDataRootBuilder::ExtraSharedNames());
    m_Data.LanguageArchives("extra1/twa", "en", CDataRootBuilder::ExtraLanguageNames());
    m_Data.LanguageArchives("extra1/twa", "de", CDataRootBuilder::ExtraLanguageNames());
    m_Data.Folder("extra1/shr/maps/user");
    EnterRoot();
    Tw::MountDataFileSystems(Tw::SLanguageCode("de"), 1, 0);
    Tw::CFileSystemMgr* manager = Tw::GetFileSystemMgr();
    // In mount order: 18 add-on shared, 6 base shared, then German and English with 6 each for the
    // e1 group and again for the plain group, and the user folder, 49 in all.
    ASSERT_EQ(manager->GetMountCount(), 18u + 6u + 6u + 6u + 6u + 6u + 1u);
    // Without a "music" folder the user folder serves only "maps\\user\\".
    auto* folder = dynamic_cast<Tw::CDirectoryFileSystem*>(manager->GetMount(manager->GetMountCount() - 1));
    ASSERT_NE(folder, nullptr);
    ASSERT_EQ(folder->GetFilterCount(), 1u);
    EXPECT_STREQ(folder->GetFilter(0).c_str(), "maps\\user\\");

    const std::string log = Log();
    const char* order[] = {"extra1\\twa\\shrgcfge11.twa", "extra1\\twa\\shrtmed1.twa", "base\\twa\\shrgcfg0.twa",
                           "base\\twa\\shrtmed0.twa",      "extra1\\twa\\lngdecfge11.twa", "extra1\\twa\\lngencfge11.twa",
                           "extra1\\twa\\lngdecfg1.twa",   "extra1\\twa\\lngensnd0.twa"};
    // The position moves forward with each name, so a name that is logged too early is not found
    // and fails the test. The loop stops at the first miss, since every search after it would
    // start past the end and fail too.
    size_t at = 0;
    for (const char* name : order) {
        at = log.find(std::string("Adding archive file \"") + name + "\"", at);
        EXPECT_NE(at, std::string::npos) << name;
        if (at == std::string::npos) break;
    }
    // The code writes "\n"; the log file holds "\r\n".
    EXPECT_NE(log.find("Adding directory \"extra1\\shr;maps\\user\\\" to search path...\r\n"), std::string::npos)
        << log;
    EXPECT_EQ(log.find("base\\twa\\lngencfg1.twa"), std::string::npos);  // the add-on mounts none of these
}

// Each step changes one thing, so that the cause of an error is certain: first a foreign directory
// codec, then a missing language, then the two cases that mustExist turns into a plain false.
TEST_F(DataFoldersTest, MissingOrForeignArchivesStopTheMount) {
    m_Data.BaseGame("en");
    EnterRoot();
    // The mount expects the game's directory codec when it is given 0.
    m_Data.Archive("base/twa/shrgmap0.twa", {{"x.txt", "x"}}, 0);
    EXPECT_THROW(Tw::MountDataFileSystems(Tw::SLanguageCode("en"), 0, 0), Tw::CFileException);
    // The very same archive mounts once its own codec is named, so the codec alone caused the
    // error above.
    EXPECT_TRUE(Tw::AddArchiveFile("base\\twa\\shrgmap0.twa", Tw::kDefaultDirectoryCodecId, false));
    // A German mount without German archives.
    m_Data.SharedArchives("base/twa", {"gmap0"});
    // The gmap0 archive has been rebuilt in the expected form, so the shared archives mount and
    // the error comes from the German ones.
    EXPECT_THROW(Tw::MountDataFileSystems(Tw::SLanguageCode("de"), 0, 0), Tw::CFileException);
    // Only with mustExist set a missing archive or a folder is skipped.
    EXPECT_FALSE(Tw::AddArchiveFile("base\\twa\\missing.twa", 0, true));
    EXPECT_FALSE(Tw::AddArchiveFile("base\\twa", 0, true));
}

// The folder on the disk is "EN" while the mount asks for "en", so the test also needs the file
// layer to ignore letter case. No "dataop/extra1" is created, which makes the add-on's optional
// folder one that must be skipped quietly.
TEST_F(DataFoldersTest, LooseFoldersInsteadOfArchives) {
    m_Data.Folder("dataop/base/shr/maps");  // "..\\dataop" is beside the data folder "game"
    m_Data.LanguageFile("game/base", "Language=tw");
    m_Data.Folder("game/base/shr");
    m_Data.Folder("game/base/lng/de");
    m_Data.Folder("game/base/lng/EN");
    m_Data.Folder("game/extra1/shr");
    m_Data.Folder("game/extra1/lng/en");
    ASSERT_TRUE(Tw::SetCurrentDir((m_Data / "game").c_str()));

    Tw::MountDataFileSystems(Tw::SLanguageCode("de"), 0, Tw::MountLooseFolders);
    // The four are base\shr, base\lng\de, base\lng\en and ..\dataop\base\shr.
    EXPECT_EQ(Tw::GetFileSystemMgr()->GetMountCount(), 4u);
    Tw::MountDataFileSystems(Tw::SLanguageCode("En"), 1, Tw::MountLooseFolders);
    // extra1\shr, extra1\lng\En; base\shr, base\lng\En, ..\dataop\base\shr.
    EXPECT_EQ(Tw::GetFileSystemMgr()->GetMountCount(), 5u);

    const std::string log = Log();
    for (const char* line : {"Adding directory \"base\\shr\" to search path...\r\n",
                             "Adding directory \"base\\lng\\de\" to search path...\r\n",
                             "Adding directory \"base\\lng\\en\" to search path...\r\n",
                             "Adding directory \"..\\dataop\\base\\shr;maps\\\" to search path...\r\n",
                             "Adding directory \"extra1\\lng\\En\" to search path...\r\n"}) {
        EXPECT_NE(log.find(line), std::string::npos) << line << log;
    }
    // The log covers both mounts, so neither of them may have touched an archive.
    EXPECT_EQ(log.find("Adding archive file"), std::string::npos);
}

TEST_F(DataFoldersTest, IntegrityProbeNeverStopsTheStartUp) {
    m_Data.LanguageFile("base", "Language=tw");
    m_Data.Folder("base/shr");
    // 100 bytes end long before the probe's offset of 4096, so reading fails and the outcome is a
    // failure, not a difference.
    m_Data.File("base/bin/kmcfg0.bin", std::string(100, 'x'));
    EnterRoot();
    Tw::MountDataFileSystems(Tw::SLanguageCode("tw"), 0, Tw::MountLooseFolders);
    EXPECT_EQ(Tw::GetIntegrityProbeOutcome(), Tw::IntegrityProbeFailed);
    // The logic file systems are set after the probe, so this shows that the mount ran to its end.
    EXPECT_EQ(Tw::GetLogicMapFileSystem(), Tw::GetFileSystemMgr());
    EXPECT_NE(Log().find("Data integrity check failed: End of file"), std::string::npos);

    // Once per process: a later mount keeps the outcome.
    m_Data.File("base/bin/kmcfg0.bin", std::string(8192, 'x'));
    // The new file is long enough to be read, so a probe that ran again would give another
    // outcome; the unchanged failure proves that the stored one was used.
    Tw::MountDataFileSystems(Tw::SLanguageCode("tw"), 0, Tw::MountLooseFolders);
    EXPECT_EQ(Tw::GetIntegrityProbeOutcome(), Tw::IntegrityProbeFailed);
    Tw::ResetIntegrityProbe();
    EXPECT_EQ(Tw::RunIntegrityProbe(), Tw::IntegrityProbeDiffers);
    m_Data.File("base/bin/kmcfg0.bin", std::string(8192, '\0'));
    // Without this reset the stored IntegrityProbeDiffers would be returned and the new file never
    // read.
    Tw::ResetIntegrityProbe();
    EXPECT_EQ(Tw::RunIntegrityProbe(), Tw::IntegrityProbeMatched);
}

}  // namespace
