/*
 * Runs the folder set-ups and the pruning on real folders below a temporary root. The fixture
 * makes a data folder the current one, as the code under test takes relative paths and the
 * editor's map folder from there, and an override decides whether a documents folder exists. The
 * tests compare both the path strings and what was created on disk, since some paths are only
 * named. Afterwards the override and the current folder are put back before the root is deleted.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "TwLib/FileSystem/DiskPath.h"
#include "TwLib/System/CurrentDir.h"
#include "TwLib/System/DocumentsFolder.h"
#include "TwLib/UserFolders/UserFolders.h"

namespace {

// Accepts the library's backslash paths: ToDiskPath turns them into ones stat understands.
bool IsFolder(const std::string& path) {
    struct stat info;
    return stat(Tw::ToDiskPath(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsFile(const std::string& path) {
    struct stat info;
    // The path goes to stat as it stands, so it must already have forward slashes.
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

class UserFoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = ::testing::TempDir() + "tw_user_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_Root = pattern;
        m_Data = m_Root + "/Data";
        m_Documents = m_Root + "/home/Documents";  // created with its parent
        mkdir(m_Data.c_str(), 0755);
        // Remembered before the change below, so that TearDown can leave the data folder again.
        m_PreviousFolder = Tw::GetCurrentDir();
        ASSERT_TRUE(Tw::SetCurrentDir(m_Data.c_str()));
    }
    void TearDown() override {
        // The override outlives a test unless cleared, and would steer the next one.
        Tw::ClearDocumentsFolderOverride();
        Tw::SetCurrentDir(m_PreviousFolder);
        (void)!system(("rm -rf '" + m_Root + "'").c_str());
    }
    std::string m_Root;
    std::string m_Data;
    std::string m_Documents;
    Tw::CStr m_PreviousFolder;
};

TEST_F(UserFoldersTest, UserFoldersBelowTheDocumentsFolder) {
    // The documents folder itself is created when missing.
    Tw::OverrideDocumentsFolder(m_Documents.c_str());
    Tw::SUserFolders folders;
    Tw::SetUpUserFolders(folders, "Kelmarsh");
    const std::string base = m_Documents + "\\Kelmarsh";
    struct {
        // Refers to the fields filled above, so the table must follow the set-up call.
        const Tw::CStr& path;
        std::string expected;
        bool created;
    } cases[] = {
        {folders.SaveGames, base + "\\SaveGames", true},   {folders.Replays, base + "\\Temp\\Replays", true},
        {folders.Config, base + "\\Config", true},         {folders.Profiles, base + "\\Profiles", true},
        {folders.Scripts, base + "\\Script", false},       {folders.Screenshots, base + "\\Screenshots", true},
        {folders.Grabs, base + "\\Temp\\Grab", false},     {folders.Logs, base + "\\Temp\\Logs", true},
        {folders.MiniDumps, base + "\\Temp\\MiniDumps", true}, {folders.UserMaps, base + "\\UserMaps", true},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(c.path.c_str(), c.expected.c_str());
        // The script and grab folders get a path but are not created, so the check runs both ways.
        EXPECT_EQ(IsFolder(c.expected), c.created) << c.expected;
    }
    EXPECT_STREQ(Tw::GetCurrentDir().c_str(), m_Data.c_str());
}

TEST_F(UserFoldersTest, WithoutDocumentsFolderEverythingStaysBelowTheCurrentFolder) {
    // The empty override stands for a system without a documents folder.
    Tw::OverrideDocumentsFolder("");
    Tw::SUserFolders folders;
    Tw::SetUpUserFolders(folders, "Kelmarsh");
    EXPECT_STREQ(folders.SaveGames.c_str(), "User\\SaveGames");
    EXPECT_STREQ(folders.Replays.c_str(), "Temp\\Replays");
    EXPECT_STREQ(folders.Scripts.c_str(), "User\\Script");
    EXPECT_STREQ(folders.Grabs.c_str(), "Temp\\Grab");
    // Logs, dumps and user maps get folders of their own, never the root.
    EXPECT_STREQ(folders.Logs.c_str(), "Temp\\Logs");
    EXPECT_STREQ(folders.MiniDumps.c_str(), "Temp\\MiniDumps");
    EXPECT_STREQ(folders.UserMaps.c_str(), "User\\UserMaps");
    for (const char* created : {"User/SaveGames", "User/Config", "User/Profiles", "User/Screenshots", "Temp/Replays",
                                "Temp/Logs", "Temp/MiniDumps", "User/UserMaps"}) {
        EXPECT_TRUE(IsFolder(m_Data + "/" + created)) << created;
    }
    EXPECT_FALSE(IsFolder(m_Data + "/User/Script"));

    Tw::SEditorFolders editor;
    Tw::SetUpEditorFolders(editor, "Kelmarsh");
    EXPECT_STREQ(editor.Temp.c_str(), "Temp");
    // Without a documents folder the editor set-up fills Temp and nothing else.
    EXPECT_TRUE(editor.EditorUser.IsEmpty());
}

TEST_F(UserFoldersTest, EditorFoldersBelowTheDocumentsFolderAndTheDataFolder) {
    Tw::OverrideDocumentsFolder(m_Documents.c_str());
    mkdir((m_Data + "/extra1").c_str(), 0755);  // folders are created one level at a time
    Tw::SEditorFolders folders;
    Tw::SetUpEditorFolders(folders, "Kelmarsh");
    const std::string editor = m_Documents + "\\Kelmarsh\\MapEditor";
    // The current folder keeps its forward slashes and the joined names get backslashes, hence the
    // mix.
    EXPECT_STREQ(folders.DataUserMaps.c_str(), (m_Data + "\\extra1\\shr\\maps\\user").c_str());
    EXPECT_TRUE(IsFolder(m_Data + "/extra1/shr/maps/user"));
    EXPECT_STREQ(folders.EditorUser.c_str(), editor.c_str());
    EXPECT_STREQ(folders.Temp.c_str(), (editor + "\\Temp").c_str());
    EXPECT_STREQ(folders.TempSave.c_str(), (editor + "\\TempSave").c_str());
    EXPECT_STREQ(folders.Backup.c_str(), (editor + "\\Backup").c_str());
    EXPECT_STREQ(folders.Brushes.c_str(), (editor + "\\Brushes").c_str());
    EXPECT_STREQ(folders.EntityGroups.c_str(), (editor + "\\EntityGroups").c_str());
    EXPECT_STREQ(folders.TextureGroups.c_str(), (editor + "\\TextureGroups").c_str());
    for (const char* created : {"Temp", "TempSave", "Backup"}) EXPECT_TRUE(IsFolder(editor + "\\" + created));
    // These get their paths from the set-up but are not created by it.
    for (const char* notCreated : {"Brushes", "EntityGroups", "TextureGroups"}) {
        EXPECT_FALSE(IsFolder(editor + "\\" + notCreated));
    }
}

TEST_F(UserFoldersTest, PruningKeepsTheNewestAndLeavesOtherPatternsAlone) {
    const std::string logs = m_Root + "/Logs";
    mkdir(logs.c_str(), 0755);
    // Twelve matching files, the last written (in capitals) the newest;
    // the listing order differs from the age order.
    std::vector<std::string> logFiles;
    for (int i = 0; i < 12; ++i) {
        // Index 0 is the newest and 11 the oldest; the capitals test the match of both prefix and
        // suffix.
        const std::string name = i == 0 ? "KMMAPEDITOR_OLD.LOG" : "KmMapEditor_2026-03-" + std::to_string(20 - i) + ".log";
        const std::string path = logs + "/" + name;
        // The temporary stream closes here, before the time is set, so no late write can change
        // it.
        std::ofstream(path) << i;
        // Access and modification time step back 100 seconds per file, from 1000000 to 998900, so
        // the ages are distinct however fast the loop runs.
        const timespec times[2] = {{1000000 - i * 100, 0}, {1000000 - i * 100, 0}};
        utimensat(AT_FDCWD, path.c_str(), times, 0);
        logFiles.push_back(path);
    }
    // The first fits the prefix but not the ".log" ending, the second the ending but not the
    // prefix.
    for (const char* other : {"KmMapEditor_2026-03-01.dmp", "Other.log"}) {
        std::ofstream(logs + "/" + other) << "x";
    }
    // A folder whose name fits the pattern: it must be neither deleted nor counted.
    mkdir((logs + "/KmMapEditor_folder.log").c_str(), 0755);

    // The folder may end in a separator or not; the later calls leave it out.
    Tw::PruneOldFiles((logs + "\\").c_str(), "KmMapEditor*.log", 10);
    // The three oldest go; nine remain, leaving room for one more.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(IsFile(logFiles[i]), i < 9) << logFiles[i];
    EXPECT_TRUE(IsFile(logs + "/KmMapEditor_2026-03-01.dmp"));
    EXPECT_TRUE(IsFile(logs + "/Other.log"));
    EXPECT_TRUE(IsFolder(logs + "/KmMapEditor_folder.log"));

    // The dump pattern now finds one file: nothing to prune below 10.
    Tw::PruneOldFiles(logs.c_str(), "KmMapEditor*.dmp", 10);
    EXPECT_TRUE(IsFile(logs + "/KmMapEditor_2026-03-01.dmp"));
    // A missing folder gives nothing to prune.
    Tw::PruneOldFiles((m_Root + "/Missing").c_str(), "*", 1);
}

}  // namespace
