// File systems, the manager, file slots, access bits and seek origins, and
// the host file system's writes.

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Platform/Kit/FS/FileSystem.h"
#include "Platform/Kit/FS/Stream.h"
#include "Platform/Kit/Testing/KitTest.h"
#include "Platform/Kit/Testing/MemoryFileSystem.h"

namespace {

using namespace Platform::Kit;
using Platform::Kit::Testing::MemoryFileSystem;

// A new folder, removed again when the test ends.
std::vector<std::string> g_KitTempFolders;

// mkdtemp replaces the six X characters inside the string itself, so the same string then holds
// the real folder name. An empty result means failure, which the callers assert against.
std::string TempFolder() {
    std::string folder = ::testing::TempDir() + "tw_kit_fs_XXXXXX";
    if (mkdtemp(folder.data()) == nullptr) return std::string();
    g_KitTempFolders.push_back(folder);
    return folder;
}

// Removes the folders made by TempFolder after each test, also when an assertion ended the test
// early.
class KitFiles : public Platform::Kit::Testing::KitDataTest {
protected:
    void TearDown() override {
        for (const std::string& f : g_KitTempFolders) std::filesystem::remove_all(f);
        g_KitTempFolders.clear();
        KitDataTest::TearDown();
    }
};

// Follows the default through its whole cycle: the host at first, then a memory file system, then
// the host again after the manager closes.
TEST_F(KitFiles, ReadsGoThroughTheDefaultFileSystemHostUntilOneIsRegistered) {
    const std::string folder = TempFolder();
    ASSERT_FALSE(folder.empty());
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is read below.
    std::ofstream(folder + "/model.bin") << "host bytes";
    EXPECT_EQ(FSManager::GetDefault(), HostFileSystem());
    // Backslashes separate folders on the host too.
    std::vector<uint8_t> bytes;
    std::string windowsStyle = folder + "\\model.bin";
    ASSERT_TRUE(FS::ReadWholeFile(windowsStyle.c_str(), &bytes, 1024)) << GetLastErrorMessage();
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "host bytes");
    // The file has ten bytes, so the first block already exceeds the limit of 4.
    EXPECT_FALSE(FS::ReadWholeFile((folder + "/model.bin").c_str(), &bytes, 4));  // over the limit

    MemoryFileSystem memory("tw");
    memory.Set("graphics\\models\\box.dff", std::string_view("memory bytes"));
    EXPECT_FALSE(FSManager::Register(memory.Get()));  // the manager is not open
    ASSERT_TRUE(FSManager::Open(-1));
    ASSERT_TRUE(FSManager::Register(memory.Get()));
    ASSERT_TRUE(FSManager::SetDefault(memory.Get()));
    EXPECT_EQ(FSManager::Find("tw"), memory.Get());
    // The file was stored with backslashes and is looked up with slashes, so both spellings must
    // name the same entry.
    EXPECT_TRUE(FS::Exists("graphics/models/box.dff"));
    // The new default takes the host's place completely; a file that exists on disk is not
    // searched for as a fallback.
    EXPECT_FALSE(FS::Exists((folder + "/model.bin").c_str()));
    Stream* stream = Stream::OpenFile("graphics\\models\\box.dff", false);
    ASSERT_NE(stream, nullptr);
    char text[6] = {};
    EXPECT_EQ(stream->Read(text, 6), 6u);
    EXPECT_EQ(std::string(text, 6), "memory");
    // "memory bytes" has 12 characters and 6 were read. Remaining seeks to the end to learn this,
    // so it also exercises the seek and tell callbacks.
    EXPECT_EQ(stream->Remaining(), 6u);
    stream->Close();
    EXPECT_EQ(memory.Opened(), std::vector<std::string>{"graphics/models/box.dff"});
    FSManager::Close();
    EXPECT_EQ(FSManager::GetDefault(), HostFileSystem());
}

// Fills all the slots, frees one in the middle and checks that exactly this one is used again,
// then that a failed open uses none up.
TEST_F(KitFiles, ThirtyTwoSlotsAreOpenAtMostAndTheNextOpenFails) {
    MemoryFileSystem memory;
    memory.Set("a", std::string_view("x"));
    ASSERT_TRUE(memory.Install());
    std::vector<FSFile*> files;
    for (int i = 0; i < kFileSlots; ++i) {
        FSFile* f = FS::Open("a", FS_ACCESS_READ);
        ASSERT_NE(f, nullptr) << i;
        EXPECT_EQ(f->fs, memory.Get());
        EXPECT_EQ(f->state, FS_FILE_OPEN);
        files.push_back(f);
    }
    // The file exists, so the refusal can come only from the lack of a slot; the error code below
    // confirms it.
    EXPECT_EQ(FS::Open("a", FS_ACCESS_READ), nullptr);
    Error e{};
    EXPECT_EQ(GetLastError(&e)->errorCode, ERR_LIMIT);
    FS::Close(files[7]);
    EXPECT_EQ(files[7]->state, FS_FILE_CLOSED);
    // Slot 7 is the only one not open, so the search from the front must return the same pointer.
    EXPECT_EQ(FS::Open("a", FS_ACCESS_READ), files[7]);
    // files[7] now stands for the reopened file, so this loop closes each of the 32 slots once.
    for (FSFile* f : files) FS::Close(f);
    EXPECT_EQ(memory.OpenCount(), 0);
    // A missing file fails its open and leaves the slot free.
    EXPECT_EQ(FS::Open("missing", FS_ACCESS_READ), nullptr);
    EXPECT_EQ(GetLastError(&e)->errorCode, ERR_NOT_FOUND);
    EXPECT_EQ(memory.OpenCount(), 0);
}

// A file system that records the access bits and seek origins it is given.
std::vector<uint32_t> g_Access;
// Global because the callbacks are plain function pointers: a lambda that captured local variables
// could not be converted to one.
std::vector<int> g_Origins;

// Uses a minimal file system whose callbacks record what they receive, to show that the FS
// functions pass access bits and origins on unchanged.
TEST_F(KitFiles, AccessBitsAndSeekOriginsReachTheFileSystem) {
    FileSystem fs{};
    fs.open = [](FileSystem*, FSFile* file, const char*, uint32_t access) {
        g_Access.push_back(access);
        file->state = FS_FILE_OPEN;
        return FS_RESULT_OK;
    };
    fs.close = [](FSFile* file) { file->state = FS_FILE_CLOSED; };
    // Returns no data, but has to be present because Register refuses a file system without a read
    // callback.
    fs.read = [](FSFile*, void*, uint32_t) { return 0u; };
    fs.write = [](FSFile*, const void*, uint32_t n) { return n; };
    fs.seek = [](FSFile*, int32_t, int origin) {
        g_Origins.push_back(origin);
        return true;
    };
    InitFileSystem(&fs, "probe");
    // The lists outlive a test, so they are emptied in case the test runs again in the same
    // process.
    g_Access.clear();
    g_Origins.clear();
    ASSERT_TRUE(FSManager::Open(-1) && FSManager::Register(&fs) && FSManager::SetDefault(&fs));
    for (uint32_t access : {FS_ACCESS_READ, FS_ACCESS_WRITE, FS_ACCESS_CREATE | FS_ACCESS_WRITE, FS_ACCESS_APPEND}) {
        FSFile* f = FS::Open("x", access);
        ASSERT_NE(f, nullptr);
        FS::Close(f);
    }
    // The third value is CREATE | WRITE, 4 + 2 = 6.
    EXPECT_EQ(g_Access, (std::vector<uint32_t>{1, 2, 6, 8}));
    FSFile* f = FS::Open("x", FS_ACCESS_READ);
    EXPECT_TRUE(FS::Seek(f, 4, FS_SEEK_BEGIN));
    EXPECT_TRUE(FS::Seek(f, -1, FS_SEEK_CURRENT));
    EXPECT_TRUE(FS::Seek(f, 0, FS_SEEK_END));
    // FS::Seek rejects origin 0 before the callback runs, which is why the recorded list below has
    // three entries and not four.
    EXPECT_FALSE(FS::Seek(f, 0, 0));  // no such origin
    FS::Close(f);
    EXPECT_EQ(g_Origins, (std::vector<int>{1, 2, 3}));
    // The open limit of the manager.
    FSManager::Close();
    // The manager was closed just above because Open refuses to run twice; closing also dropped
    // the probe from its list, so the limit of 1 starts from zero.
    MemoryFileSystem a("a"), b("b");
    ASSERT_TRUE(FSManager::Open(1));
    EXPECT_TRUE(FSManager::Register(a.Get()));
    EXPECT_FALSE(FSManager::Register(b.Get()));
}

// Runs the same seeks on both file systems, so that a difference in how they treat origins or the
// end of the file shows up.
TEST_F(KitFiles, SeeksMoveByOriginInMemoryAndOnTheHost) {
    const std::string folder = TempFolder();
    ASSERT_FALSE(folder.empty());
    std::ofstream(folder + "/ten") << "0123456789";
    MemoryFileSystem memory;
    // Stored under the full host path, so the same Open call works in both passes.
    memory.Set(folder + "/ten", std::string_view("0123456789"));
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "host" : "memory");
        if (pass == 1) {
            ASSERT_TRUE(memory.Install());
        }
        FSFile* f = FS::Open((folder + "/ten").c_str(), FS_ACCESS_READ);
        ASSERT_NE(f, nullptr);
        char c = 0;
        ASSERT_TRUE(FS::Seek(f, 3, FS_SEEK_BEGIN));
        FS::Read(f, &c, 1);
        EXPECT_EQ(c, '3');
        // Reading '3' moved the position from 3 to 4, so two further on is 6. Reading '6' then
        // leaves it at 7.
        ASSERT_TRUE(FS::Seek(f, 2, FS_SEEK_CURRENT));
        FS::Read(f, &c, 1);
        EXPECT_EQ(c, '6');
        // Two before the end of ten bytes is offset 8, whatever the position was before.
        ASSERT_TRUE(FS::Seek(f, -2, FS_SEEK_END));
        EXPECT_EQ(FS::Tell(f), 8u);
        FS::Read(f, &c, 1);
        EXPECT_EQ(c, '8');
        // The position is 9 and '9' is still unread. The next read moves to 10, and only then is
        // the end reported.
        EXPECT_FALSE(FS::Eof(f));
        FS::Read(f, &c, 1);
        EXPECT_TRUE(FS::Eof(f));
        FS::Close(f);
    }
}

// Covers both outcomes of a host write: a complete one takes the old file's place, and one whose
// temporary file cannot be created reports failure.
TEST_F(KitFiles, HostWritesReplaceAFileOnlyWhenComplete) {
    const std::string folder = TempFolder();
    ASSERT_FALSE(folder.empty());
    const std::string path = folder + "/out.bin";
    std::ofstream(path) << "old";
    ASSERT_TRUE(FS::WriteWholeFile(path.c_str(), "new bytes", 9));
    // Opened only after WriteWholeFile has returned, because the rename happens when the file is
    // closed and an earlier stream would still show the old contents.
    std::ifstream in(path);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "new bytes");
    // No temporary file is left beside it.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) left.push_back(entry.path().filename());
    // Comparing the whole listing catches a leftover temporary file whatever its name, which
    // includes the process id.
    EXPECT_EQ(left, std::vector<std::string>{"out.bin"});
    // A folder that does not exist: nothing written, an error.
    EXPECT_FALSE(FS::WriteWholeFile((folder + "/no/such/x.bin").c_str(), "x", 1));
}

}  // namespace

namespace {

// The manager's open can be made to fail; the failure is logged and leaves
// it closed, so the next open succeeds.
TEST_F(KitFiles, TheManagersOpenHasAFailPoint) {
    // An open manager would fail with the out-of-order error before reaching the fail point, so it
    // is closed first.
    FSManager::Close();
    Platform::FailPoints::Arm("kit.fsmanager.open", 1);
    EXPECT_FALSE(FSManager::Open(-1));
    Error e{};
    GetLastError(&e);
    EXPECT_EQ(e.errorCode, ERR_FAILED);
    EXPECT_FALSE(FSManager::IsOpen());
    // Succeeds because the fail point was used up by the first call and that call left the open
    // flag unset.
    EXPECT_TRUE(FSManager::Open(-1));
    // Both attempts must be in the log in this order, since the failing path writes its entry too.
    EXPECT_TRUE(Platform::ExpectSubsequence(Engine::CallLog(), {"FSManagerOpen(-1,failed)", "FSManagerOpen(-1,ok)"}))
        << Engine::CallLog().Dump();
}

}  // namespace
