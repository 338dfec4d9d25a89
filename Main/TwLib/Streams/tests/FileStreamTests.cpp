/*
 * Runs the disk stream, the forwarding stream and the in-memory stream against real files in
 * temporary folders. The open tests go through tables of flag words and check the outcome, the
 * error kind and text, and what is left on disk. The others follow one stream through a chain of
 * calls, where each expected position or size builds on the call before, so their order matters.
 * Closed streams are covered too, as the two file classes answer differently there.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <string>

#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/FileSystem/OSFileSystem.h"
#include "TwLib/FileSystem/tests/TempFolder.h"
#include "TwLib/Streams/FileException.h"
#include "TwLib/Streams/FileStream.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

using namespace Tw;
using Testing::CTempFolder;

// The three ways an open can end. False is kept apart from an exception because only a quiet open
// of a missing file in an open-existing mode may answer it.
enum class EOutcome { Opened, AnsweredFalse, Throws };

TEST(FileStreamTest, OpenModes) {
    struct SCase {
        const char* Name;
        uint32_t Flags;
        bool Exists;
        EOutcome Outcome;
        int32_t Kind;          // when it throws
        const char* Contents;  // of the file afterwards; null: no file
    };
    // Mode 7 behaves as mode 3, since unlisted values count as open-existing. Mode 5 does not, so
    // 0x10135 on a missing file throws in spite of OpenQuiet. The row for a failed create-new also
    // checks that the old contents survive.
    const SCase cases[] = {
        {"default, missing", kOpenFlagsDefault, false, EOutcome::Throws, FileErrorNotFound, nullptr},
        {"default, present", kOpenFlagsDefault, true, EOutcome::Opened, 0, "old"},
        {"quiet open-existing, missing", 0x10113, false, EOutcome::AnsweredFalse, 0, nullptr},
        {"quiet other mode 7, missing", 0x10117, false, EOutcome::AnsweredFalse, 0, nullptr},
        {"open or create, quiet, missing", 0x10130, false, EOutcome::Opened, 0, ""},
        {"open or create, present", 0x130, true, EOutcome::Opened, 0, "old"},
        {"mode 4 creates too", 0x134, false, EOutcome::Opened, 0, ""},
        {"create always, present", 0x131, true, EOutcome::Opened, 0, ""},
        {"create always, missing", 0x131, false, EOutcome::Opened, 0, ""},
        {"create new, present", 0x132, true, EOutcome::Throws, FileErrorGeneral, "old"},
        {"create new, missing", 0x132, false, EOutcome::Opened, 0, ""},
        {"truncate existing, present", 0x135, true, EOutcome::Opened, 0, ""},
        {"truncate existing, quiet, missing", 0x10135, false, EOutcome::Throws, FileErrorNotFound, nullptr},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new folder for each row, so a file created by one row cannot make the next row's
        // missing file exist.
        CTempFolder folder;
        const std::string path = folder / "file.bin";
        if (c.Exists) folder.Write("file.bin", "old");
        CFileStream stream;
        switch (c.Outcome) {
            case EOutcome::Opened:
                EXPECT_TRUE(stream.Open(path.c_str(), c.Flags));
                EXPECT_TRUE(stream.IsOpen());
                break;
            case EOutcome::AnsweredFalse:
                EXPECT_FALSE(stream.Open(path.c_str(), c.Flags));
                EXPECT_FALSE(stream.IsOpen());
                // The name is set even when the open fails, so a caller can still report which
                // file was missing.
                EXPECT_EQ(stream.GetName(), path.c_str());
                break;
            case EOutcome::Throws:
                try {
                    stream.Open(path.c_str(), c.Flags);
                    ADD_FAILURE() << "no exception";
                } catch (const CFileException& e) {
                    EXPECT_EQ(e.GetKind(), c.Kind);
                    EXPECT_EQ(e.GetPath(), path.c_str());
                    if (c.Kind == FileErrorNotFound) {
                        EXPECT_EQ(e.GetMessage(), ("File \"" + path + "\" not found!").c_str());
                    }
                }
                break;
        }
        // Closed before the disk is looked at, so the check sees the file as the stream leaves it.
        // After a failed open there is nothing to close, and the call must do no harm.
        stream.Close();
        struct stat info;
        const bool fileThere = stat(path.c_str(), &info) == 0;
        EXPECT_EQ(fileThere, c.Contents != nullptr);
        if (c.Contents != nullptr && fileThere) {
            EXPECT_EQ(folder.Read("file.bin"), c.Contents);
        }
    }
}

TEST(FileStreamTest, CreateFileStreamAppendsInModeZeroAndAnswersNullWhenQuiet) {
    CTempFolder folder;
    folder.Write("log.txt", "abc");
    std::unique_ptr<CFileStream> stream = CreateFileStream((folder / "log.txt").c_str(), 0x130);
    ASSERT_TRUE(stream);
    // Mode 0 puts the new stream at the end, 3 for "abc", so the write below appends instead of
    // replacing the first byte.
    EXPECT_EQ(stream->GetPosition(), 3u);
    stream->Write("d", 1);
    stream.reset();
    EXPECT_EQ(folder.Read("log.txt"), "abcd");
    // The same missing path gives null with OpenQuiet and an exception without it.
    EXPECT_EQ(CreateFileStream((folder / "missing").c_str(), 0x10113), nullptr);
    EXPECT_THROW(CreateFileStream((folder / "missing").c_str(), kOpenFlagsDefault), CFileException);
}

TEST(FileStreamTest, ReadWriteSeekSizeAndTime) {
    CTempFolder folder;
    const std::string path = folder / "data.bin";
    CFileStream stream;
    ASSERT_TRUE(stream.Open(path.c_str(), 0x131));
    stream.Write("0123456789", 10);
    EXPECT_EQ(stream.GetSize(), 10u);
    // The write left the position at 10; cutting the file to 4 must bring it back to 4, the start
    // for the seeks that follow.
    stream.SetSize(4);
    EXPECT_EQ(stream.GetSize(), 4u);
    EXPECT_EQ(stream.GetPosition(), 4u);
    // The seeks build on each other: 4 - 1 = 3 from the end, then 3 - 2 = 1 from there. The
    // unknown origin 77 gives 2, whereas the memory streams' ComputeSeekPosition would keep the
    // position at 1.
    EXPECT_EQ(stream.Seek(-1, SeekEnd), 3u);
    EXPECT_EQ(stream.Seek(-2, SeekCurrent), 1u);
    EXPECT_EQ(stream.Seek(2, 77), 2u);  // any other origin counts from the start
    char buffer[16] = {};
    stream.SetPosition(1);
    try {
        stream.Read(buffer, 10, 0);
        ADD_FAILURE() << "no exception";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.GetKind(), FileErrorEndOfFile);
    }
    // Set again so that the next read does not depend on where the failed one left the position.
    // Of the remaining "0123", three bytes follow position 1.
    stream.SetPosition(1);
    EXPECT_EQ(stream.Read(buffer, 10, ReadAllowShort), 3u);
    EXPECT_EQ(std::string(buffer, 3), "123");
    EXPECT_EQ(stream.Read(buffer, 0, 0), 0u);

    // Last-write time in Windows file-time units (100 ns steps since 1601).
    const timespec times[2] = {{1000000000, 500}, {1000000000, 123456700}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    // 11644473600 is the number of seconds from 1601 to 1970, added before scaling to 100 ns
    // units.
    EXPECT_EQ(stream.GetTime(), (1000000000ull + 11644473600ull) * 10000000ull + 1234567ull);

    stream.Close();
    EXPECT_EQ(stream.GetSize(), 0u);
    EXPECT_EQ(stream.GetTime(), 0u);
    EXPECT_TRUE(stream.GetName().IsEmpty());
    // A closed disk stream throws on reading even when short reads are allowed, unlike a closed
    // CFileStreamEx, which answers 0.
    EXPECT_THROW(stream.Read(buffer, 1, ReadAllowShort), CFileException);
    stream.Write("x", 1);  // nothing happens while closed
}

TEST(FileStreamTest, DataPathsReachTheCaseSensitiveDiskAndFoldersAreNoFiles) {
    CTempFolder folder;
    folder.Write("Sub/Dir/File.TXT", "hello");
    CFileStream stream;
    // Both spellings differ from the disk in letter case and mix the separators. The one stream is
    // opened twice without a Close between, so the second Open also has to let go of the first
    // file and start reading at 0.
    for (const std::string& path : {folder.Path() + "\\sub\\dir\\file.txt", folder.Path() + "/SUB/Dir\\FILE.txt"}) {
        ASSERT_TRUE(stream.Open(path.c_str(), kOpenFlagsDefault)) << path;
        char buffer[5];
        EXPECT_EQ(stream.Read(buffer, 5, 0), 5u);
        EXPECT_EQ(std::string(buffer, 5), "hello");
    }
    try {
        stream.Open((folder / "Sub").c_str(), kOpenFlagsDefault);
        ADD_FAILURE() << "a folder opened as a file";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.GetKind(), FileErrorGeneral);
        // A general error names its cause in the system's words.
        EXPECT_EQ(e.GetMessage(), ("A file error occurred (\"" + (folder / "Sub") + "\"): Is a directory!").c_str());
    }
}

TEST(FileStreamTest, PipesAndDevicesFailAtOnceInsteadOfBlocking) {
    CTempFolder folder;
    const std::string pipe = folder / "data.xml";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    struct SCase {
        const char* Path;
        uint32_t Flags;
    };
    // Each of these would hang or run on if opened like a plain file, so the open itself must
    // refuse them with a general error.
    const SCase cases[] = {
        {pipe.c_str(), kOpenFlagsDefault},                           // reading waits for a writer
        {pipe.c_str(), OpenModeOpenOrCreate | OpenWrite},            // writing waits for a reader
        {"/dev/zero", kOpenFlagsDefault},                            // a device never ends
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.Path);
        const time_t start = time(nullptr);
        CFileStream stream;
        try {
            stream.Open(c.Path, c.Flags);
            ADD_FAILURE() << "opened";
        } catch (const CFileException& e) {
            EXPECT_EQ(e.GetKind(), FileErrorGeneral);
            EXPECT_EQ(e.GetMessage(), (std::string("A file error occurred (\"") + c.Path +
                                       "\"): Not a regular file (a pipe, socket or device)!")
                                          .c_str());
        }
        // The clock counts whole seconds, so the limit leaves room for a second that turns over
        // during the open.
        EXPECT_LE(time(nullptr) - start, 2);
    }
    // The file systems say no as well.
    RawFileHandle handle = kInvalidRawFileHandle;
    uint32_t size = 0;
    EXPECT_FALSE(GetOSFileSystem().OpenRaw(pipe.c_str(), handle, size));
    CMemoryStream whole;
    EXPECT_THROW(GetOSFileSystem().ReadWholeFile(whole, pipe.c_str(), kOpenFlagsDefault), CFileException);
}

TEST(FileStreamExTest, ForwardsToWhatTheFileSystemManagerOpens) {
    // Nothing was opened, so there is no stream to forward to, and the calls answer 0 or an empty
    // name; even a read without ReadAllowShort does not throw.
    CFileStreamEx closed;
    EXPECT_EQ(closed.GetSize(), 0u);
    EXPECT_TRUE(closed.GetName().IsEmpty());
    char c;
    EXPECT_EQ(closed.Read(&c, 1, 0), 0u);

    CTempFolder folder;
    folder.Write("Config/Logic.xml", "<root/>");
    CFileSystemMgr manager;
    // The stream is not handed the manager; the relative path below opens only because Open
    // reaches the folder mounted here. The name also differs in letter case and separator from the
    // file written.
    ASSERT_TRUE(manager.MountDirectory(folder.Path().c_str(), false, {}));
    CFileStreamEx stream;
    ASSERT_TRUE(stream.Open("config\\logic.xml", kOpenFlagsDefault));
    EXPECT_EQ(stream.GetSize(), 7u);
    EXPECT_FALSE(stream.Open("config\\missing.xml", 0x10113));
    EXPECT_THROW(stream.Open("config\\missing.xml", kOpenFlagsDefault), CFileException);
}

TEST(MemoryStreamTest, GrowthCapacities) {
    CMemoryStream stream;
    // The capacities follow from Grow: the first byte takes the minimum of 1024. The next 1024
    // bytes need 1025, more than there is, so the capacity doubles to 2048.
    stream.Write("x", 1);
    EXPECT_EQ(stream.GetCapacity(), 1024u);
    EXPECT_EQ(stream.GetSize(), 1u);
    std::string block(1024, 'y');
    stream.Write(block.data(), 1024);
    EXPECT_EQ(stream.GetSize(), 1025u);
    EXPECT_EQ(stream.GetCapacity(), 2048u);

    CMemoryStream sized;
    // SetSize goes through Resize, not Grow, so the capacity is exactly 10 and the new bytes are
    // zeroed.
    sized.SetSize(10);
    EXPECT_EQ(sized.GetCapacity(), 10u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sized.GetData()), 10), std::string(10, '\0'));
    sized.SetPosition(5);
    sized.SetSize(2);
    EXPECT_EQ(sized.GetPosition(), 2u);
}

TEST(MemoryStreamTest, ShortReadsSeeksAndWriteOverflow) {
    CMemoryStream stream;
    stream.Write("abcdef", 6);
    stream.SetPosition(2);
    char buffer[10];
    EXPECT_THROW(stream.Read(buffer, 10, 0), CFileException);
    // The read that threw copied nothing and left the position at 2, so the bytes 2 to 5 are still
    // there to read.
    EXPECT_EQ(stream.Read(buffer, 10, ReadAllowShort), 4u);
    EXPECT_EQ(stream.GetPosition(), 6u);
    EXPECT_EQ(stream.Read(buffer, 10, ReadAllowShort), 0u);

    CMemoryStream small;
    small.Write("abc", 3);
    // 3 - 5 is below the start and gives 0; 7 is beyond the end and gives the size, 3.
    EXPECT_EQ(small.Seek(-5, SeekEnd), 0u);
    EXPECT_EQ(small.Seek(7, SeekStart), 3u);
    // A write whose end does not fit 32 bits is refused before anything is copied.
    small.SetPosition(1);
    // 1 + 0xFFFFFFFF is 0x100000000, one more than 32 bits hold. The position has to be at least 1
    // here: from 0 the end would just fit and the check would let it through.
    EXPECT_THROW(small.Write(buffer, 0xFFFFFFFFu), CException);
    EXPECT_EQ(small.GetSize(), 3u);
}

}  // namespace
