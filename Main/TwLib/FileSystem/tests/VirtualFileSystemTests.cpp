/*
 * Exercises the file system manager and its folder and archive mounts against real files on disk.
 * Tests write files into a temporary folder, pack some into archives, mount both and then compare
 * what opening, reading, listing and path resolving give back. The order of the mount calls
 * matters, because it decides which source wins when several hold the same name. Stored names and
 * looked-up names often differ in case and separators on purpose, so the tests also cover name
 * matching.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "TwLib/Archive/ArchiveCreator.h"
#include "TwLib/Archive/Codecs/ArchiveCodecs.h"
#include "TwLib/FileSystem/DirectoryFileSystem.h"
#include "TwLib/FileSystem/DiskPath.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/FileSystem/PathUtils.h"
#include "TwLib/FileSystem/tests/TempFolder.h"
#include "TwLib/Streams/FileException.h"

namespace {

using namespace Tw;
using Testing::CTempFolder;

struct SFile {
    const char* Name;
    std::string Contents;
};

// Packs the files in memory into an archive at the given path. An empty list is allowed and still
// has to finish as a valid archive. Failures are recorded without stopping, so the calling test
// goes on and may fail again at the mount.
void MakeArchive(const std::string& path, const std::vector<SFile>& files) {
    CTwArchiveCreatorV4 creator;
    creator.CreateDefault(path.c_str());
    for (const SFile& file : files) {
        CMemoryStream data;
        data.Write(file.Contents.data(), static_cast<uint32_t>(file.Contents.size()));
        EXPECT_TRUE(creator.AddMemory(file.Name, data)) << file.Name;
    }
    EXPECT_TRUE(creator.Finish());
}

// Sizes the buffer from the stream and rewinds first, so the position at which the stream was
// handed over does not matter. A short read would leave zero bytes at the end and fail the
// caller's comparison.
std::string ReadAll(IStream& stream) {
    std::string text(stream.GetSize(), '\0');
    stream.SetPosition(0);
    stream.Read(text.data(), static_cast<uint32_t>(text.size()), 0);
    return text;
}

// A null stream becomes a marker text, so a miss shows up as a readable mismatch instead of a null
// dereference. A folder asked directly answers a miss with null under these flags, while the
// manager throws.
std::string OpenAndRead(IFileSystem& fileSystem, const char* path) {
    std::unique_ptr<IStream> stream = fileSystem.OpenFile(path, kOpenFlagsDefault);
    return stream ? ReadAll(*stream) : std::string("<none>");
}

class VirtualFileSystemTest : public ::testing::Test {
protected:
    // Runs before each test of the fixture, so the registration has to stand being repeated within
    // one process.
    void SetUp() override { RegisterArchiveCodecs(); }

    // Declared before the manager so that it is destroyed after it: the mounts are gone before
    // their files are deleted.
    CTempFolder m_Disk;
    CFileSystemMgr m_Manager;
};

TEST_F(VirtualFileSystemTest, FirstMountWinsAndAFrontArchiveWinsOverAll) {
    m_Disk.Write("one/Config/Logic.xml", "first");
    m_Disk.Write("two/config/LOGIC.XML", "second");
    m_Disk.Write("two/config/only.xml", "only two");
    MakeArchive(m_Disk / "map.twa", {{"config\\logic.xml", "archive"}});
    ASSERT_TRUE(m_Manager.MountDirectory((m_Disk / "one").c_str(), false, {}));
    ASSERT_TRUE(m_Manager.MountDirectory((m_Disk / "two").c_str(), false, {}));

    // Both folders hold this name in different case, and the one mounted first answers. A name
    // that only the second holds, as in the next check, falls through to it.
    EXPECT_EQ(OpenAndRead(m_Manager, "config\\logic.xml"), "first");
    EXPECT_EQ(OpenAndRead(m_Manager, "CONFIG/Only.xml"), "only two");
    CMemoryStream whole;
    ASSERT_TRUE(m_Manager.ReadWholeFile(whole, "Config\\Logic.XML", kOpenFlagsDefault));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(whole.GetData()), whole.GetSize()), "first");

    // The true puts the archive ahead of the two folders already mounted, which is why
    // UnmountFirst below removes the archive and "first" is served again.
    ASSERT_TRUE(m_Manager.MountArchive((m_Disk / "map.twa").c_str(), true, 0));
    EXPECT_EQ(m_Manager.GetMountCount(), 3u);
    EXPECT_EQ(OpenAndRead(m_Manager, "config\\logic.xml"), "archive");
    m_Manager.UnmountFirst();
    EXPECT_EQ(OpenAndRead(m_Manager, "config\\logic.xml"), "first");

    // Missing files: the not-found error with the relative path, or none when quiet.
    try {
        m_Manager.OpenFile("config\\missing.xml", kOpenFlagsDefault);
        ADD_FAILURE() << "no exception";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.GetKind(), FileErrorNotFound);
        EXPECT_EQ(e.GetPath(), "config\\missing.xml");
    }
    EXPECT_EQ(m_Manager.OpenFile("config\\missing.xml", 0x10113), nullptr);
    EXPECT_FALSE(m_Manager.ReadWholeFile(whole, "config\\missing.xml", 0x10113));
    // The stream still held "first" from the earlier read, so size 0 shows that a quiet miss
    // empties it rather than leaving old bytes behind.
    EXPECT_EQ(whole.GetSize(), 0u);
    EXPECT_THROW(m_Manager.ReadWholeFile(whole, "config\\missing.xml", kOpenFlagsDefault), CFileException);

    // An archive without entries is not mounted.
    MakeArchive(m_Disk / "empty.twa", {});
    EXPECT_FALSE(m_Manager.MountArchive((m_Disk / "empty.twa").c_str(), true, 0));
    // Only the two folders remain, so the refused archive left no entry in the mount list.
    EXPECT_EQ(m_Manager.GetMountCount(), 2u);
    m_Manager.UnmountAll();
    EXPECT_EQ(m_Manager.GetMountCount(), 0u);
    // Unmounting with no mounts left has to be harmless.
    m_Manager.UnmountFirst();
}

TEST_F(VirtualFileSystemTest, EnumerateGivesTheSortedLowerCaseUnion) {
    m_Disk.Write("one/Config/A.xml", "");
    m_Disk.Write("one/Config/b.xml", "");
    m_Disk.Write("one/Config/Sub/x.xml", "");
    m_Disk.Write("two/config/B.XML", "");
    m_Disk.Write("two/config/c.xml", "");
    MakeArchive(m_Disk / "a.twa", {{"config\\d.xml", "d"}, {"config\\deep\\e.xml", "e"}});
    ASSERT_TRUE(m_Manager.MountDirectory((m_Disk / "one").c_str(), false, {}));
    ASSERT_TRUE(m_Manager.MountDirectory((m_Disk / "two").c_str(), false, {}));
    ASSERT_TRUE(m_Manager.MountArchive((m_Disk / "a.twa").c_str(), false, 0));

    FileNameSet names;
    // The name b.xml comes from both folders but is listed once. The archive stores no entry for
    // "deep" itself; the name follows from the path config\deep\e.xml. Files below a subfolder,
    // such as x.xml, are not listed.
    m_Manager.Enumerate(names, "CONFIG", 0);
    EXPECT_EQ(std::vector<CStr>(names.begin(), names.end()),
              (std::vector<CStr>{"a.xml", "b.xml", "c.xml", "d.xml", "deep", "sub"}));
    // Enumerate adds to the set it is given, so without clearing, the six names from above would
    // still be counted.
    names.clear();
    m_Manager.Enumerate(names, "config\\", EnumerateNoDirectories);
    EXPECT_EQ(names.size(), 4u);
    names.clear();
    m_Manager.Enumerate(names, "config", EnumerateNoFiles);
    EXPECT_EQ(std::vector<CStr>(names.begin(), names.end()), (std::vector<CStr>{"deep", "sub"}));
}

TEST_F(VirtualFileSystemTest, ExistsTellsFilesFromFolders) {
    m_Disk.Write("data/Maps/Info.xml", "i");
    MakeArchive(m_Disk / "a.twa", {{"text\\de\\units.xml", "u"}});
    ASSERT_TRUE(m_Manager.MountDirectory((m_Disk / "data").c_str(), false, {}));
    ASSERT_TRUE(m_Manager.MountArchive((m_Disk / "a.twa").c_str(), false, 0));
    // The cases show that flag 4 accepts only files and 8 only folders, while 0 also finds a file.
    // The folder text\de exists only as part of an archive entry's path, yet counts as a folder.
    struct SCase {
        const char* Path;
        uint32_t Flags;
        bool Exists;
    };
    // Only the first element names its type; the list's element type is deduced from it, and the
    // plain braces after it rely on that.
    for (const SCase& c : {SCase{"maps", 8, true},
                           {"maps", 4, false},
                           {"maps\\info.xml", 4, true},
                           {"maps\\info.xml", 8, false},
                           {"text\\de", 8, true},
                           {"text\\de", 4, false},
                           {"text\\de\\units.xml", 4, true},
                           {"text\\de\\units.xml", 0, true},
                           {"nothing", 0, false}}) {
        EXPECT_EQ(Exists(m_Manager, c.Path, c.Flags), c.Exists) << c.Path << " " << c.Flags;
    }
}

TEST_F(VirtualFileSystemTest, PrefixFiltersLimitAFolder) {
    m_Disk.Write("shr/maps/user/m1/Info.xml", "map");
    m_Disk.Write("shr/Music/Song.mp3", "song");
    m_Disk.Write("shr/config/logic.xml", "logic");
    m_Disk.Write("secret.txt", "secret");
    CDirectoryFileSystem folder((m_Disk / "shr").c_str(), {"maps\\user\\", "music", "", "a", "b", "c"});
    // Six filters go in and four are kept, so a caller cannot count on a long list being used
    // whole. The next check shows "music" stored with a closing backslash, which ends the prefix
    // at a folder boundary.
    EXPECT_EQ(folder.GetFilterCount(), 4u);
    EXPECT_EQ(folder.GetFilter(1), "music\\");
    EXPECT_EQ(OpenAndRead(folder, "maps\\user\\m1\\info.xml"), "map");
    EXPECT_EQ(OpenAndRead(folder, "MUSIC\\Song.mp3"), "song");
    // The file is on disk, but no filter covers it, so opening, information and whole reads all
    // treat it as missing.
    EXPECT_EQ(folder.OpenFile("config\\logic.xml", kOpenFlagsDefault), nullptr);
    EXPECT_FALSE(folder.GetFileInfo("config\\logic.xml", 0, nullptr).Exists);
    CMemoryStream whole;
    EXPECT_FALSE(folder.ReadWholeFile(whole, "config\\logic.xml", kOpenFlagsDefault));
    FileNameSet names;
    folder.Enumerate(names, "maps\\user", 0);
    EXPECT_EQ(names.size(), 1u);
    folder.Enumerate(names, "config", 0);
    // The set still holds m1 from the call before; listing the filtered folder added nothing.
    EXPECT_EQ(names.size(), 1u);

    // ".." never leaves the folder, even when the path passes a filter.
    for (const char* escape : {"maps\\user\\..\\..\\..\\secret.txt", "music/../../secret.txt", "..\\secret.txt"}) {
        SCOPED_TRACE(escape);
        EXPECT_EQ(folder.OpenFile(escape, 0x10113), nullptr);
        EXPECT_FALSE(folder.GetFileInfo(escape, 0, nullptr).Exists);
        EXPECT_FALSE(folder.ReadWholeFile(whole, escape, 0x10113));
        RawFileHandle handle;
        uint32_t size;
        EXPECT_FALSE(folder.OpenRaw(escape, handle, size));
    }
    // This mount has no filters, so the refusals that follow can come only from the handling of
    // "..".
    ASSERT_TRUE(m_Manager.MountDirectory((m_Disk / "shr").c_str(), false, {}));
    EXPECT_THROW(m_Manager.OpenFile("..\\secret.txt", kOpenFlagsDefault), CFileException);
    EXPECT_THROW(m_Manager.OpenFile("config\\..\\..\\secret.txt", kOpenFlagsDefault), CFileException);
    names.clear();
    m_Manager.Enumerate(names, "..", 0);
    EXPECT_TRUE(names.empty());
}

TEST_F(VirtualFileSystemTest, AbsoluteAndDriveLetterPathsBypassTheMounts) {
    m_Disk.Write("mounted/x/a.txt", "mounted");
    m_Disk.Write("drive/X/A.txt", "drive");
    ASSERT_TRUE(m_Manager.MountDirectory((m_Disk / "mounted").c_str(), false, {}));
    EXPECT_EQ(OpenAndRead(m_Manager, "x\\a.txt"), "mounted");
    // The mounted folder does hold x\a.txt, but the drive letter is not dropped to search the
    // mounts: without a root for R the open fails.
    EXPECT_THROW(m_Manager.OpenFile("R:\\x\\a.txt", kOpenFlagsDefault), CFileException);
    SetDriveLetterRoot('r', (m_Disk / "drive").c_str());
    EXPECT_EQ(OpenAndRead(m_Manager, "R:\\x\\a.txt"), "drive");
    // The root is set through a free function and not on the manager, so it could carry over into
    // later tests if left in place.
    SetDriveLetterRoot('r', CStr());
    EXPECT_EQ(OpenAndRead(m_Manager, (m_Disk.Path() + "\\DRIVE\\x\\a.TXT").c_str()), "drive");
    CStr resolved;
    EXPECT_TRUE(m_Manager.ResolvePath(resolved, (m_Disk.Path() + "/drive/x/a.txt").c_str()));
    // The answer has the spelling found on disk, X/A.txt, not the lower case that was asked for.
    EXPECT_EQ(resolved, (m_Disk / "drive/X/A.txt").c_str());
}

TEST_F(VirtualFileSystemTest, ResolvePathAnswersDiskPathsOnly) {
    m_Disk.Write("data/Scripts/Main.lua", "lua");
    MakeArchive(m_Disk / "a.twa", {{"scripts\\packed.lua", "p"}});
    ASSERT_TRUE(m_Manager.MountArchive((m_Disk / "a.twa").c_str(), false, 0));
    ASSERT_TRUE(m_Manager.MountDirectory((m_Disk / "data").c_str(), false, {}));
    CStr resolved("unchanged");
    EXPECT_FALSE(m_Manager.ResolvePath(resolved, "scripts\\packed.lua"));
    // A packed file has no disk path of its own, and a failed resolve must leave the caller's
    // string alone.
    EXPECT_EQ(resolved, "unchanged");
    EXPECT_TRUE(m_Manager.ResolvePath(resolved, "scripts\\main.lua"));
    EXPECT_EQ(resolved, (m_Disk / "data/Scripts/Main.lua").c_str());
    EXPECT_FALSE(m_Manager.ResolvePath(resolved, "scripts\\none.lua"));

    // OpenRaw gives a handle at the first byte of the folder's file.
    RawFileHandle handle = kInvalidRawFileHandle;
    uint32_t size = 0;
    ASSERT_TRUE(m_Manager.OpenRaw("SCRIPTS\\MAIN.LUA", handle, size));
    char text[3];
    EXPECT_EQ(read(handle, text, 3), 3);
    EXPECT_EQ(std::string(text, 3), "lua");
    EXPECT_EQ(size, 3u);
    // The handle from OpenRaw belongs to the caller, who has to close it.
    CloseRawFile(handle);
}

TEST_F(VirtualFileSystemTest, OpenFileOnlyFolderServesDiskPathsOnly) {
    m_Disk.Write("video/Intro.bik", "bik");
    // The true makes the folder answer path lookups while refusing to open, read or list its
    // files. The filter given here does not hide intro.bik from those lookups.
    ASSERT_TRUE(m_Manager.MountDirectory((m_Disk / "video").c_str(), true, {"ignored"}));
    IFileSystem& folder = *m_Manager.GetMount(0);
    EXPECT_FALSE(folder.GetFileInfo("intro.bik", 0, nullptr).Exists);
    CStr resolved;
    // The same query as above succeeds once the caller passes a string for the disk path; without
    // one the file is reported as missing.
    EXPECT_TRUE(folder.GetFileInfo("intro.bik", 0, &resolved).Exists);
    EXPECT_EQ(folder.OpenFile("intro.bik", kOpenFlagsDefault), nullptr);
    FileNameSet names;
    folder.Enumerate(names, "", 0);
    EXPECT_TRUE(names.empty());
    CMemoryStream whole;
    EXPECT_FALSE(folder.ReadWholeFile(whole, "intro.bik", kOpenFlagsDefault));
    // With flags 0 the refusal is an exception, while the default flags above give a plain false.
    EXPECT_THROW(folder.ReadWholeFile(whole, "intro.bik", 0), CFileException);
    EXPECT_TRUE(m_Manager.ResolvePath(resolved, "INTRO.BIK"));
    EXPECT_EQ(resolved, (m_Disk / "video/Intro.bik").c_str());
    EXPECT_FALSE(Exists(m_Manager, "intro.bik", 0));
}

TEST_F(VirtualFileSystemTest, DefaultFileSystemRule) {
    // Entries added from memory all carry time 0, so the sizes decide.
    MakeArchive(m_Disk / "default.twa", {{"same.txt", "AAAA"}, {"bigger.txt", "AAAA"}, {"onlydefault.txt", "D"}});
    MakeArchive(m_Disk / "mount.twa", {{"same.txt", "BBBB"}, {"bigger.txt", "BBBBB"}, {"onlymount.txt", "M"}});
    m_Disk.Write("folder/same.txt", "CCCC");
    m_Manager.SetDefaultArchive((m_Disk / "default.twa").c_str());
    ASSERT_TRUE(m_Manager.MountArchive((m_Disk / "mount.twa").c_str(), false, 0));
    ASSERT_TRUE(m_Manager.MountDirectory((m_Disk / "folder").c_str(), false, {}));
    struct SCase {
        const char* Path;
        const char* Contents;
    };
    // With equal times, same.txt has 4 bytes in both archives and the default's copy wins, while
    // bigger.txt has 5 bytes in the mount against 4 and the mount's copy wins. A name held by one
    // side only comes from there.
    for (const SCase& c :
         {SCase{"same.txt", "AAAA"}, {"bigger.txt", "BBBBB"}, {"onlydefault.txt", "D"}, {"onlymount.txt", "M"}}) {
        EXPECT_EQ(OpenAndRead(m_Manager, c.Path), c.Contents) << c.Path;
        CMemoryStream whole;
        ASSERT_TRUE(m_Manager.ReadWholeFile(whole, c.Path, kOpenFlagsDefault));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(whole.GetData()), whole.GetSize()), c.Contents);
    }
    // A folder copy carries its disk time, unlike the default's: it is the source.
    m_Manager.UnmountFirst();
    // Dropping mount.twa leaves the folder as the first mount. Its copy also has 4 bytes, so here
    // the differing time decides, not the size.
    EXPECT_EQ(OpenAndRead(m_Manager, "same.txt"), "CCCC");
    // Lookups of information ask the mounts first (the default's copy has time 0).
    EXPECT_NE(m_Manager.GetFileInfo("same.txt", 0, nullptr).Time, 0u);
    FileNameSet names;
    m_Manager.Enumerate(names, ".", 0);
    // The name is still listed after UnmountFirst, so the default archive is not among the mounts
    // which that call removes.
    EXPECT_EQ(names.count("onlydefault.txt"), 1u);
}

TEST_F(VirtualFileSystemTest, ProcessWideManager) {
    // The fixture only constructed its manager, so construction alone makes it the process-wide
    // one. Asking to create a manager then returns that same object instead of a second.
    EXPECT_EQ(GetFileSystemMgr(), &m_Manager);
    EXPECT_EQ(CreateFileSystemMgr(), &m_Manager);
}

}  // namespace

namespace {

// A file added to a mounted folder after a miss: within a lookup burst the
// folder's listing is not looked at again; once the burst is over, the
// folder's change time has moved and the file is found.
TEST_F(VirtualFileSystemTest, AFileAddedAfterAMissIsFoundOnceTheFolderChanges) {
    // Creates data/config before the first lookup, so the misses below concern a file absent from
    // an existing folder, not a missing folder.
    m_Disk.Write("data/config/present.xml", "here");
    ASSERT_TRUE(m_Manager.MountDirectory((m_Disk.Path() + "/data").c_str(), false, {}));
    EXPECT_EQ(m_Manager.OpenFile("Config\\Added.xml", kOpenFlagsReadQuiet), nullptr);
    m_Disk.Write("data/config/added.xml", "first");
    EXPECT_EQ(OpenAndRead(m_Manager, "Config\\Added.xml"), "first");  // outside a burst: at once

    {
        // The burst lasts as long as this object, so the braces decide when new files become
        // visible again.
        CFileLookupBurst burst;
        EXPECT_EQ(m_Manager.OpenFile("Config\\Later.xml", kOpenFlagsReadQuiet), nullptr);
        EXPECT_FALSE(m_Manager.GetFileInfo("config\\later.xml", 0, nullptr).Exists);
        m_Disk.Write("data/config/later.xml", "second");
        // The file is on disk by now, but the miss from before it was written still stands. Files
        // that were already there, like present.xml, keep opening normally.
        EXPECT_EQ(m_Manager.OpenFile("config\\later.xml", kOpenFlagsReadQuiet), nullptr);
        EXPECT_EQ(OpenAndRead(m_Manager, "CONFIG\\PRESENT.XML"), "here");
    }
    EXPECT_EQ(OpenAndRead(m_Manager, "Config\\Later.xml"), "second");
    CStr resolved;
    ASSERT_TRUE(m_Manager.ResolvePath(resolved, "Config\\Later.xml"));
    EXPECT_EQ(std::string(resolved.c_str()), m_Disk.Path() + "/data/config/later.xml");
}

}  // namespace
