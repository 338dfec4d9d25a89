// Replacing a folder: killed at every step of the replacement, the path
// holds a complete folder (old or new), what a killed replacement leaves is
// put back or cleared, and links beside the folder are never followed.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/Common/FailPoints.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/FileSystem/ReplaceFolder.h"
#include "TwLib/FileSystem/tests/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using Tw::Testing::CTempFolder;

// A folder of three files, each holding the label.
void FillFolder(const std::string& folder, const std::string& label) {
    fs::create_directories(folder);
    for (const char* name : {"Info.xml", "MapData.xml", "MapScript.lua"}) {
        CTempFolder::WriteDiskFile(folder + "/" + name, label + " " + name);
    }
}

// The label when the folder holds all three files of one label, else "".
std::string LabelOf(const std::string& folder) {
    std::string label;
    for (const char* name : {"Info.xml", "MapData.xml", "MapScript.lua"}) {
        const std::string text = CTempFolder::ReadDiskFile(folder + "/" + name);
        const size_t blank = text.find(' ');
        if (blank == std::string::npos || text.substr(blank + 1) != name) return "";
        if (!label.empty() && label != text.substr(0, blank)) return "";
        label = text.substr(0, blank);
    }
    return label;
}

std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Replaces the target in a child process that the kill point ends; answers
// the child's exit status (70: killed at the point, 0: finished).
int ReplaceInChild(const std::string& target, const char* killPoint, bool withoutExchange) {
    const pid_t child = fork();
    if (child == 0) {
        Platform::FailPoints::Arm(killPoint, 1);
        if (withoutExchange) Platform::FailPoints::Arm("tw.folder.replace.no-exchange", -1);
        try {
            const std::string fresh = Tw::MakeFolderBeside(target, "saving");
            FillFolder(fresh, "new");
            Tw::ReplaceFolderWith(target, fresh);
        } catch (...) {
            _exit(2);
        }
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ReplaceFolderTest, KilledAtEveryStepThePathHoldsACompleteFolder) {
    struct SCase {
        const char* KillPoint;
        bool WithoutExchange;
        const char* Expected;  // the label at the path once a read has recovered it
    };
    const SCase cases[] = {
        {"tw.folder.replace.before", false, "old"},
        {"tw.folder.replace.exchanged", false, "new"},
        {"tw.folder.replace.before", true, "old"},
        {"tw.folder.replace.aside", true, "old"},
        {"tw.folder.replace.renamed", true, "new"},
        {"no such point", false, "new"},
        {"no such point", true, "new"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string(c.KillPoint) + (c.WithoutExchange ? " without exchange" : ""));
        CTempFolder root;
        const std::string target = root / "map";
        FillFolder(target, "old");
        const int status = ReplaceInChild(target, c.KillPoint, c.WithoutExchange);
        EXPECT_EQ(status, std::string(c.KillPoint) == "no such point" ? 0 : 70);
        // Only between the two renames is the path missing; a read puts the
        // old folder back.
        const bool missing = !fs::exists(target);
        EXPECT_EQ(missing, std::string(c.KillPoint) == "tw.folder.replace.aside");
        EXPECT_EQ(Tw::RecoverFolderLeftBeside(target), missing);
        EXPECT_EQ(LabelOf(target), c.Expected);
        // The next replacement clears what the killed one left.
        Tw::RemoveFoldersLeftBeside(target);
        EXPECT_EQ(Names(root.Path()), std::vector<std::string>{"map"});
    }
}

TEST(ReplaceFolderTest, OnlyFoldersOfItsOwnNamesAreClearedOrRecovered) {
    CTempFolder root;
    const std::string target = root / "map";
    FillFolder(target, "old");
    fs::create_directory(root / "map.saving-0123abcd");
    fs::create_directory(root / "map.old-0123abcd");
    fs::create_directory(root / "map.saving-keep");      // not eight hex digits
    fs::create_directory(root / "map.saving-0123ABCD");  // not lower case
    fs::create_directory(root / "other.old-0123abcd");   // another map's
    fs::create_directory(root / "elsewhere");
    FillFolder(root / "elsewhere", "precious");
    ASSERT_EQ(symlink((root / "elsewhere").c_str(), (root / "map.old-89abcdef").c_str()), 0);
    Tw::RemoveFoldersLeftBeside(target);
    EXPECT_EQ(Names(root.Path()), (std::vector<std::string>{"elsewhere", "map", "map.old-89abcdef",
                                                             "map.saving-0123ABCD", "map.saving-keep",
                                                             "other.old-0123abcd"}));
    EXPECT_EQ(LabelOf(root / "elsewhere"), "precious");

    // A missing path with nothing of its own beside it: nothing to recover.
    EXPECT_FALSE(Tw::RecoverFolderLeftBeside(root / "nothing"));
    // The one old folder of a missing path is put back.
    EXPECT_TRUE(Tw::RecoverFolderLeftBeside(root / "other"));
    EXPECT_TRUE(fs::is_directory(root / "other"));
    // Only a new folder beside a missing path: the refusal names it.
    fs::create_directory(root / "lost.saving-00000001");
    try {
        Tw::RecoverFolderLeftBeside(root / "lost");
        ADD_FAILURE() << "a missing folder with a save's leftovers was not refused";
    } catch (const Tw::CException& e) {
        EXPECT_NE(std::string(e.what()).find("lost.saving-00000001"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(fs::exists(root / "lost"));
}

TEST(ReplaceFolderTest, AMissingTargetIsMadeAndAFailedReplacementKeepsBoth) {
    CTempFolder root;
    const std::string target = root / "new-map";
    const std::string fresh = Tw::MakeFolderBeside(target, "saving");
    FillFolder(fresh, "new");
    Tw::ReplaceFolderWith(target, fresh);
    EXPECT_EQ(LabelOf(target), "new");
    EXPECT_EQ(Names(root.Path()), std::vector<std::string>{"new-map"});

    // A fresh folder that is gone cannot replace anything: the target stays.
    EXPECT_THROW(Tw::ReplaceFolderWith(target, root / "gone"), Tw::CException);
    EXPECT_EQ(LabelOf(target), "new");
}

}  // namespace
