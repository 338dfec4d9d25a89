/*
 * Checks the path text helpers and the lookup of disk paths without regard to letter case. The
 * text tests run on tables of inputs and expected results; the lookup tests build small trees in a
 * temporary folder and ask for them in other cases and separators. Several run the same lookups
 * with and without a CFileLookupBurst, because a burst may keep folders open but must not change
 * an answer. Drive letters set by a test are cleared at its end, since the mapping outlives the
 * call that sets it.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>

#include <string>
#include <utility>
#include <vector>

#include "TwLib/FileSystem/DiskPath.h"
#include "TwLib/FileSystem/PathUtils.h"
#include "TwLib/FileSystem/tests/TempFolder.h"

namespace {

using namespace Tw;
using Testing::CTempFolder;

// Covers both path questions with tables: whether a path is absolute, and where its name and
// extension begin.
TEST(PathUtilsTest, AbsolutePathsAndSplitting) {
    struct SAbsolute {
        const char* Path;
        bool Absolute;
    };
    // "X:" is absolute even with nothing behind the colon, while ":x" is not, because the colon
    // must be the second character.
    for (const SAbsolute& c : {SAbsolute{"c:\\data", true},
                               {"X:", true},
                               {"\\share", true},
                               {"/home/x", true},
                               {"config\\a.xml", false},
                               {":x", false},
                               {"", false},
                               {"a", false}}) {
        EXPECT_EQ(IsAbsolutePath(c.Path), c.Absolute) << c.Path;
    }
    // The cast picks the pointer overload; a bare nullptr would leave the choice between the
    // overloads to the compiler.
    EXPECT_FALSE(IsAbsolutePath(static_cast<const char*>(nullptr)));

    struct SSplit {
        const char* Path;
        const char* Directory;
        const char* Title;
        const char* Extension;
    };
    // The rows cover a dot in a folder name, a colon as the only separator, two dots in a name, no
    // separator at all, and a path that ends in one. In each row directory, title and extension
    // together give the path back.
    for (const SSplit& c : {SSplit{"maps\\user\\map.kmmap", "maps\\user\\", "map", ".kmmap"},
                            {"a/b.c/file", "a/b.c/", "file", ""},
                            {"c:name.tar.gz", "c:", "name.tar", ".gz"},
                            {"noext", "", "noext", ""},
                            {"dir\\", "dir\\", "", ""}}) {
        // Names the row in a failure message, as the three checks below do not print the path.
        SCOPED_TRACE(c.Path);
        EXPECT_EQ(GetPathDirectory(c.Path), c.Directory);
        EXPECT_EQ(GetPathFileTitle(c.Path), c.Title);
        EXPECT_STREQ(GetFileExtension(c.Path), c.Extension);
    }
    const char16_t* wide = u"a\\b.txt";
    const char16_t* name = nullptr;
    const char16_t* extension = nullptr;
    SplitPath(wide, &name, &extension);
    // In "a\b.txt" the separator is at index 1, so the name starts at 2 and the dot is at 3.
    EXPECT_EQ(name - wide, 2);
    EXPECT_EQ(extension - wide, 3);
    // Starts as non-null, so the check proves that a null path overwrites the output. The null
    // third argument shows that an output may be left out.
    const char* narrowName = "x";
    SplitPath(static_cast<const char*>(nullptr), &narrowName, nullptr);
    EXPECT_EQ(narrowName, nullptr);
}

// Checks the CStr and the fixed-buffer forms side by side.
TEST(PathUtilsTest, TrailingBackslashAndNormalising) {
    CStr path("maps");
    AddTrailingBackslash(path);
    EXPECT_EQ(path, "maps\\");
    // A second call must change nothing, as the text already ends with a separator.
    AddTrailingBackslash(path);
    EXPECT_EQ(path, "maps\\");
    CStr empty;
    AddTrailingBackslash(empty);
    EXPECT_TRUE(empty.IsEmpty());

    // Six bytes fit exactly: four letters, the backslash at index 4 and the terminator at index 5.
    char buffer[6] = "abcd";
    AddTrailingBackslash(buffer, sizeof(buffer));
    EXPECT_STREQ(buffer, "abcd\\");
    char full[5] = "abcd";
    AddTrailingBackslash(full, sizeof(full));  // no room for it and the terminator
    EXPECT_STREQ(full, "abcd");

    // An array and not a pointer to a literal, because the text is changed in place. It mixes both
    // separators and upper case, and the underscore and dots must stay.
    char text[] = "Config/Entities\\PB_Tower.XML";
    NormalizePath(text);
    EXPECT_STREQ(text, "config\\entities\\pb_tower.xml");
    CStr other("A/B");
    NormalizePath(other);
    EXPECT_EQ(other, "a\\b");
}

// Asks for one file in several spellings, then for paths that exist only in part, and last deletes
// through a differently spelled path.
TEST(DiskPathTest, ResolvesEachSegmentWithoutRegardToCase) {
    CTempFolder folder;
    folder.Write("Data/Config/Logic.XML", "x");
    const std::string exact = folder / "Data/Config/Logic.XML";
    // The first two spellings differ from the disk in case, and one also in its separators; the
    // third is already exact and must come back unchanged.
    for (const std::string& asked :
         {folder.Path() + "\\data\\config\\logic.xml", folder.Path() + "/DATA/config/LOGIC.xml", exact}) {
        EXPECT_EQ(ToDiskPath(asked), exact) << asked;
    }
    // The missing rest stays as given, below the folders that exist.
    EXPECT_EQ(ToDiskPath(folder.Path() + "\\data\\CONFIG\\New\\x.xml"), folder / "Data/Config/New/x.xml");
    // A file created after a lookup is found by the next one.
    EXPECT_EQ(ToDiskPath(folder.Path() + "\\data\\config\\later.xml"), folder / "Data/Config/later.xml");
    // The path was looked up just before while it was missing, so this catches a remembered miss
    // or an outdated listing. The file's case differs from the name asked for, so the expected
    // path changes as well.
    folder.Write("Data/Config/Later.XML", "y");
    EXPECT_EQ(ToDiskPath(folder.Path() + "\\data\\config\\later.xml"), folder / "Data/Config/Later.XML");
    EXPECT_EQ(ToDiskPath(""), "");

    // Deleting resolves the letter case too; the check after it uses the exact name to prove that
    // the right file went.
    EXPECT_TRUE(DeleteDiskFile((folder.Path() + "\\DATA\\config\\later.xml").c_str()));
    EXPECT_FALSE(std::filesystem::exists(folder / "Data/Config/Later.XML"));
    EXPECT_FALSE(DeleteDiskFile(CStr()));
}

TEST(DiskPathTest, FoundFilesOpenRelativeToTheirFolderWhileABurstLasts) {
    // Within a burst the folder stays open for the files in it and is closed
    // when the burst ends; outside one the path is opened as it is.
    CTempFolder folder;
    folder.Write("Data/Config/A.xml", "first");
    folder.Write("Data/Config/B.xml", "second");
    // Counts the open handles of this process. The iterator's own handle is counted in every call
    // alike, so it cancels out when two counts are compared.
    const auto openHandles = [] {
        size_t count = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
        return count;
    };
    // Looks a file up and reads it through the handle. "?" stands for a failed lookup and "!" for
    // a failed open, so a failure can be told from the contents, which are "first" or "second".
    const auto readFound = [&](const char* relative) {
        std::string disk;
        if (LookupBelowFolder(folder.Path() + "/", relative, disk) != EFolderLookup::Found) return std::string("?");
        const int handle = OpenFoundPath(disk, O_RDONLY | O_CLOEXEC);
        if (handle < 0) return std::string("!");
        char bytes[16] = {};
        const ssize_t got = read(handle, bytes, sizeof bytes);
        close(handle);
        return std::string(bytes, got > 0 ? static_cast<size_t>(got) : 0);
    };
    // The counts below are compared with this one and not with a fixed number, as the test process
    // has other handles open.
    const size_t before = openHandles();
    EXPECT_EQ(readFound("data\\config\\a.xml"), "first");
    // Without a burst nothing may stay open once the file is closed.
    EXPECT_EQ(openHandles(), before);
    {
        CFileLookupBurst burst;
        EXPECT_EQ(readFound("data\\config\\a.xml"), "first");
        EXPECT_EQ(readFound("Data/Config/b.XML"), "second");
        // The files themselves are closed by readFound, so the one extra handle must belong to the
        // folder shared by both.
        EXPECT_EQ(openHandles(), before + 1);  // (the one folder)
        {
            // Bursts nest: the end of the inner one must not close the folder that the outer one
            // still uses.
            CFileLookupBurst inner;
            EXPECT_EQ(readFound("data\\config\\b.xml"), "second");
        }
        EXPECT_EQ(openHandles(), before + 1);
    }
    EXPECT_EQ(openHandles(), before);
    // A failed open answers -1, as open does.
    EXPECT_EQ(OpenFoundPath(folder / "Data/Config/missing.xml", O_RDONLY | O_CLOEXEC), -1);
}

TEST(DiskPathTest, FilesOfOneFolderInABurstResolveAsEachOnItsOwn) {
    // Within a burst the folder found for one file serves the next file of
    // the same folder; other roots, other folders, missing names and names
    // that leave the folder are told apart as they are without a burst.
    CTempFolder first;
    CTempFolder second;
    first.Write("Config/Entities/A_One.xml", "1");
    first.Write("Config/Entities/B_Two.xml", "2");
    first.Write("Config/Other/A_One.xml", "3");
    second.Write("config/entities/a_one.xml", "4");
    // Turns each outcome into text, so that a whole run can be compared as one list. Results other
    // than Found and Missing become "unknown".
    const auto lookup = [](const CTempFolder& root, const char* relative) {
        std::string disk;
        const EFolderLookup result = LookupBelowFolder(root.Path() + "/", relative, disk);
        return result == EFolderLookup::Found ? disk : result == EFolderLookup::Missing ? "missing" : "unknown";
    };
    // The order of the rows matters: each lookup follows one that could mislead it. The first root
    // is asked again after another folder, and the second root gets the same relative path as the
    // row before.
    const auto lookUpAll = [&] {
        std::vector<std::string> found;
        for (const auto& [root, relative] :
             std::vector<std::pair<const CTempFolder*, const char*>>{{&first, "config\\entities\\a_one.xml"},
                                                                      {&first, "config\\entities\\B_TWO.XML"},
                                                                      {&first, "config\\entities\\none.xml"},
                                                                      {&first, "config\\entities\\.."},
                                                                      {&first, "config\\entities\\"},
                                                                      {&first, "config\\other\\a_one.xml"},
                                                                      {&first, "config\\entities\\a_one.xml"},
                                                                      {&second, "config\\entities\\a_one.xml"},
                                                                      {&first, "config/entities\\b_two.xml"}}) {
            found.push_back(lookup(*root, relative));
        }
        return found;
    };
    // A name that is not there is "missing", while ".." and an empty file name are "unknown".
    // Found paths carry the spelling on the disk, which is lower case in the second root.
    const std::vector<std::string> expected = {first / "Config/Entities/A_One.xml",
                                               first / "Config/Entities/B_Two.xml",
                                               "missing",
                                               "unknown",
                                               "unknown",
                                               first / "Config/Other/A_One.xml",
                                               first / "Config/Entities/A_One.xml",
                                               second / "config/entities/a_one.xml",
                                               first / "Config/Entities/B_Two.xml"};
    EXPECT_EQ(lookUpAll(), expected);
    {
        CFileLookupBurst burst;
        // The same list is expected within a burst, where a folder found for one row may serve the
        // next.
        EXPECT_EQ(lookUpAll(), expected);
        // Listings dropped within the burst are not used any longer.
        ClearDiskPathCache();
        EXPECT_EQ(lookup(first, "config\\entities\\b_two.xml"), first / "Config/Entities/B_Two.xml");
        // Nor is a folder below a drive letter that names another folder now.
        std::string disk;
        // Drive R first names one root and then the other, with the same relative path each time.
        // A folder kept from the first mapping would give the wrong file on the second lookup.
        SetDriveLetterRoot('R', first.Path().c_str());
        ASSERT_EQ(LookupBelowFolder("r:", "config/entities/a_one.xml", disk), EFolderLookup::Found);
        EXPECT_EQ(disk, first / "Config/Entities/A_One.xml");
        SetDriveLetterRoot('R', second.Path().c_str());
        ASSERT_EQ(LookupBelowFolder("r:", "config/entities/a_one.xml", disk), EFolderLookup::Found);
        EXPECT_EQ(disk, second / "config/entities/a_one.xml");
        // An empty root takes the mapping away, so later tests find the drive unset.
        SetDriveLetterRoot('R', CStr());
    }
    // A file added after a burst is found in the next one.
    first.Write("Config/Entities/C_Three.xml", "5");
    CFileLookupBurst burst;
    // Loads the folder in the new burst first, so the next lookup is answered within a burst that
    // already knows it.
    EXPECT_EQ(lookup(first, "config\\entities\\a_one.xml"), first / "Config/Entities/A_One.xml");
    EXPECT_EQ(lookup(first, "config\\entities\\c_three.xml"), first / "Config/Entities/C_Three.xml");
}

// Needs a file system that tells case apart, since three of the files differ only in case.
TEST(DiskPathTest, NamesDifferingOnlyInCaseResolveToTheExactOneElseTheFirstSorted) {
    CTempFolder folder;
    for (const char* name : {"Data/logic.xml", "Data/Logic.xml", "Data/LOGIC.xml", "Data/Other.xml"}) {
        folder.Write(name, "x");
    }
    EXPECT_EQ(ToDiskPath(folder.Path() + "/data/logic.xml"), folder / "Data/logic.xml");
    EXPECT_EQ(ToDiskPath(folder.Path() + "/data/Logic.xml"), folder / "Data/Logic.xml");
    EXPECT_EQ(ToDiskPath(folder.Path() + "/data/LOGIC.xml"), folder / "Data/LOGIC.xml");
    // No name matches exactly, so the first in byte order wins: upper case sorts before lower
    // case, which puts "LOGIC.xml" before "Logic.xml" and "logic.xml".
    EXPECT_EQ(ToDiskPath(folder.Path() + "/data/LoGiC.XML"), folder / "Data/LOGIC.xml");
    EXPECT_EQ(ToDiskPath(folder.Path() + "/data/other.XML"), folder / "Data/Other.xml");
}

TEST(DiskPathTest, NamesOfEveryLengthResolveWithoutRegardToCase) {
    // A name as long as a folder may hold one, and one longer than any name
    // on the disk, looked for in a listing.
    CTempFolder folder;
    // 4 + 247 + 4 = 255 characters, the usual limit for one name on Linux file systems.
    const std::string longest = "Long" + std::string(247, 'x') + ".xml";
    folder.Write("Data/" + longest, "x");
    folder.Write("Data/a.xml", "a");
    std::string asked = longest;
    // The cast to unsigned char is needed because toupper is undefined for negative values.
    for (char& c : asked) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    CFileLookupBurst burst;
    std::string disk;
    // Long, short, long: a short name asked between two long ones must not be affected by them,
    // nor affect the second long lookup.
    for (const std::string& relative : {"data/" + asked, std::string("data/A.XML"), "data/" + asked}) {
        ASSERT_EQ(LookupBelowFolder(folder.Path() + "/", relative, disk), EFolderLookup::Found) << relative;
        EXPECT_EQ(disk, relative == "data/A.XML" ? folder / "Data/a.xml" : folder / ("Data/" + longest));
    }
    // 255 + 50 = 305 characters, longer than a name on the disk can be; it must be answered as
    // missing and not be cut to the part that matches.
    EXPECT_EQ(LookupBelowFolder(folder.Path() + "/", "data/" + asked + std::string(50, 'X'), disk),
              EFolderLookup::Missing);
    // Without its first letter the name has 254 characters and matches nothing, so comparing only
    // the ends of names would be caught here.
    EXPECT_EQ(LookupBelowFolder(folder.Path() + "/", "data/" + longest.substr(1), disk), EFolderLookup::Missing);
}

TEST(DiskPathTest, DriveLettersMapThroughTheDriveTable) {
    CTempFolder folder;
    folder.Write("Maps/Map1.kmmap", "m");
    std::string disk;
    // Relies on drive Q being unset before the test. The form with an output argument is used
    // because it answers whether the path could be mapped at all.
    EXPECT_FALSE(ToDiskPath("q:\\maps\\map1.kmmap", disk));
    SetDriveLetterRoot('Q', folder.Path().c_str());
    EXPECT_EQ(ToDiskPath("q:\\maps\\map1.kmmap"), folder / "Maps/Map1.kmmap");
    EXPECT_EQ(ToDiskPath("Q:/MAPS/MAP1.KMMAP"), folder / "Maps/Map1.kmmap");
    // Set as "Q" and cleared as "q", which shows that the letter's case does not matter in the
    // table either.
    SetDriveLetterRoot('q', CStr());
    EXPECT_FALSE(ToDiskPath("q:\\maps\\map1.kmmap", disk));
}

TEST(DiskPathTest, ContainedRelativePaths) {
    // The path is a string_view, so that a row can hold a zero byte within its text.
    struct SCase {
        std::string_view Path;
        bool Contained;
    };
    // A ".." segment is refused even where the path would stay inside, as in "a/../b", while
    // "a..b" and "..." are plain names. A colon is refused wherever it stands, and so is a leading
    // separator. The row with the zero byte gives its length of 3, as the text would otherwise end
    // after "a". The empty path counts as contained.
    for (const SCase& c : {SCase{"config\\logic.xml", true},
                           {"a/b/", true},
                           {"a/../", false},
                           {".../..", false},
                           {std::string_view("a\0b", 3), false},
                           {"", true},
                           {"a/./b", true},
                           {"a..b\\...", true},
                           {"..", false},
                           {"..\\secret", false},
                           {"maps\\user\\..\\..\\x", false},
                           {"a/../b", false},
                           {"x\\..", false},
                           {"c:\\x", false},
                           {"c:x", false},
                           {"a\\b:c", false},
                           {"\\x", false},
                           {"/etc/passwd", false}}) {
        EXPECT_EQ(IsContainedRelativePath(c.Path), c.Contained) << c.Path;
    }
}

}  // namespace
