// The render file system over a small in-memory folder of the virtual file
// system, and the engine's texture read callback.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Common/FailPoints.h"
#include "Platform/Gfx/Image/DdsWriter.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Kit/FS/FileSystem.h"
#include "Platform/Kit/Raster/Image.h"
#include "Platform/Kit/Raster/Texture.h"
#include "Platform/Kit/Testing/KitTest.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/Streams/FileException.h"
#include "TwRwExt/FileSystem/RenderFileSystem.h"
#include "TwRwExt/FileSystem/TextureReadCallback.h"

namespace {

namespace Kit = Platform::Kit;

// A folder in memory that records how files were opened.
class CRecordingFolder final : public Tw::IFileSystem {
public:
    // Both pointers borrow members of the fixture, so a test can change the files and read the
    // opens after the folder has been handed to the manager. They must be set before the first
    // open.
    std::map<std::string, std::string>* files;
    std::vector<std::pair<std::string, uint32_t>>* opens;

    void Enumerate(Tw::FileNameSet&, const Tw::CStr&, uint32_t) override {}
    Tw::SFileInfo GetFileInfo(const Tw::CStr& path, uint32_t, Tw::CStr*) override {
        Tw::SFileInfo info;
        const std::string name = path.c_str();
        if (files->count(name) != 0) {
            info.Exists = true;
            info.Size = static_cast<uint32_t>(files->at(name).size());
        } else if (name == "folder") {
            // The one name that exists as a directory, used to check that Exists turns folders
            // down.
            info.Exists = info.IsDirectory = true;
        }
        return info;
    }
    std::unique_ptr<Tw::IStream> OpenFile(const Tw::CStr& path, uint32_t flags) override {
        // Recorded before the lookup, so opens that fail are listed as well.
        opens->emplace_back(path.c_str(), flags);
        const auto it = files->find(path.c_str());
        // A writing open succeeds for unknown names too. The stream starts with a copy of the old
        // contents, and what is written to it never gets back into the files map.
        if ((flags & Tw::OpenWrite) != 0) {
            auto stream = std::make_unique<Tw::CMemoryStream>();
            if (it != files->end()) stream->Write(it->second.data(), static_cast<uint32_t>(it->second.size()));
            return stream;
        }
        if (it == files->end()) {
            // The quiet flag decides how a missing file is reported: null with it, an exception
            // without it.
            if ((flags & Tw::OpenQuiet) != 0) return nullptr;
            throw Tw::CFileException(Tw::FileErrorNotFound, path);
        }
        auto stream = std::make_unique<Tw::CMemoryStream>();
        stream->Write(it->second.data(), static_cast<uint32_t>(it->second.size()));
        // Filling the stream left its position at the end, so it is put back for the reader.
        stream->SetPosition(0);
        return stream;
    }
    bool OpenRaw(const Tw::CStr&, Tw::RawFileHandle& handle, uint32_t& size) override {
        handle = Tw::kInvalidRawFileHandle;
        size = 0;
        return false;
    }
    bool ReadWholeFile(Tw::CMemoryStream& output, const Tw::CStr& path, uint32_t flags) override {
        // Goes through OpenFile, so a whole read leaves one entry with its flags in the list of
        // opens.
        std::unique_ptr<Tw::IStream> file = OpenFile(path, flags);
        if (file == nullptr) return false;
        output.LoadFromStream(*file, 0);
        output.SetPosition(0);
        return true;
    }
};

class RenderFileSystem : public ::testing::Test {
protected:
    // The kit must be initialised before its file manager opens, and the record registered before
    // it becomes the default. As the default, it receives the plain names the tests pass to
    // Kit::FS.
    void SetUp() override {
        Kit::Testing::ShutKitDown();
        ASSERT_TRUE(Kit::Engine::Init(nullptr, 0, 16u << 20));
        ASSERT_TRUE(Kit::FSManager::Open(-1));
        ASSERT_TRUE(Kit::FSManager::Register(TwRw::GetRenderFileSystem()));
        ASSERT_TRUE(Kit::FSManager::SetDefault(TwRw::GetRenderFileSystem()));
        auto folder = std::make_unique<CRecordingFolder>();
        folder->files = &m_Files;
        folder->opens = &m_Opens;
        // Removes whatever was mounted before, so only the recording folder answers.
        Tw::GetFileSystemMgr()->UnmountAll();
        Tw::GetFileSystemMgr()->Mount(std::move(folder), true);
        m_Files["model.dff"] = "0123456789";
    }
    void TearDown() override {
        // The record is process-wide and outlives the test, so slots a test left open are closed
        // here, before the folder and the kit go away.
        TwRw::CloseRenderFileSystemFiles();
        Tw::GetFileSystemMgr()->UnmountAll();
        TwRw::SetPreviousTextureReadCallBack(nullptr);
        Kit::Testing::ShutKitDown();
    }

    std::map<std::string, std::string> m_Files;
    std::vector<std::pair<std::string, uint32_t>> m_Opens;
};

TEST_F(RenderFileSystem, AReadOnlyOpenReadsTheWholeFileAndReadsSeekAndEndWithinIt) {
    Kit::FSFile* file = Kit::FS::Open("model.dff", Kit::FS_ACCESS_READ);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(m_Opens.size(), 1u);
    // 65811 is 0x10113: the 0x10110 that the next test gets for reading without an open mode, plus
    // 3 for opening an existing file.
    EXPECT_EQ(m_Opens[0].second, 65811u);
    EXPECT_EQ(file->state, Kit::FS_FILE_OPEN);
    // user is an untyped pointer, so it is first cast back to the stored type; only then can
    // dynamic_cast find the memory stream.
    EXPECT_NE(dynamic_cast<Tw::CMemoryStream*>(static_cast<Tw::IStream*>(file->user)), nullptr);
    // The file is in memory: changing the folder changes nothing now.
    m_Files["model.dff"] = "";

    char buffer[8] = {};
    EXPECT_EQ(Kit::FS::Read(file, buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    struct SSeek {
        int32_t offset;
        int origin;
        uint32_t position;
    };
    // The file has 10 bytes. The positions run from 4 after the read to 2, then 2 + 3 = 5, 10 - 1
    // = 9, and 10 - 4 = 6, because the unknown origin 7 is taken as the end.
    for (const SSeek& s : {SSeek{2, Kit::FS_SEEK_BEGIN, 2}, SSeek{3, Kit::FS_SEEK_CURRENT, 5},
                           SSeek{-1, Kit::FS_SEEK_END, 9}, SSeek{-4, 7, 6}}) {
        // The kit checks its origins itself: any other reaches the callback
        // only when called directly.
        EXPECT_TRUE(file->fs->seek(file, s.offset, s.origin));
        EXPECT_EQ(Kit::FS::Tell(file), s.position) << s.origin;
    }
    EXPECT_FALSE(Kit::FS::Eof(file));
    // A short read answers what is there.
    EXPECT_EQ(Kit::FS::Read(file, buffer, 8), 4u);
    EXPECT_EQ(std::string(buffer, 4), "6789");
    EXPECT_TRUE(Kit::FS::Eof(file));
    Kit::FS::Close(file);
    // The slot belongs to the static record, so the pointer can still be looked at after closing.
    EXPECT_EQ(file->user, nullptr);
    EXPECT_EQ(file->state, Kit::FS_FILE_CLOSED);
    // No stream: at the end.
    EXPECT_TRUE(TwRw::GetRenderFileSystem()->eof(file));
}

TEST_F(RenderFileSystem, WritingOpensReachTheVirtualFileSystemWithTheirModeWords) {
    struct SCase {
        uint32_t access;
        uint32_t flags;
    };
    // On top of 0x10100, reading adds 0x10 and writing 0x20. The last digit is the open mode: 3
    // opens an existing file, 1 always creates, and 0 opens or creates. With append and create
    // together it is 0, because append wins.
    const SCase cases[] = {
        {Kit::FS_ACCESS_WRITE, 0x10123},
        {Kit::FS_ACCESS_WRITE | Kit::FS_ACCESS_CREATE, 0x10121},
        {Kit::FS_ACCESS_WRITE | Kit::FS_ACCESS_APPEND, 0x10120},
        {Kit::FS_ACCESS_WRITE | Kit::FS_ACCESS_APPEND | Kit::FS_ACCESS_CREATE, 0x10120},
        {Kit::FS_ACCESS_READ | Kit::FS_ACCESS_WRITE, 0x10133},
        {Kit::FS_ACCESS_READ | Kit::FS_ACCESS_WRITE | Kit::FS_ACCESS_CREATE, 0x10131},
    };
    // Without the write bit no open mode is added.
    EXPECT_EQ(TwRw::RenderFileSystemWriteFlags(Kit::FS_ACCESS_CREATE), 0x10100u);
    EXPECT_EQ(TwRw::RenderFileSystemWriteFlags(Kit::FS_ACCESS_APPEND | Kit::FS_ACCESS_READ), 0x10110u);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.access);
        EXPECT_EQ(TwRw::RenderFileSystemWriteFlags(c.access), c.flags);
        // Emptied so that entry 0 is the open of this case.
        m_Opens.clear();
        Kit::FSFile* file = Kit::FS::Open("out.png", c.access);
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(m_Opens.size(), 1u);
        EXPECT_EQ(m_Opens[0].second, c.flags);
        EXPECT_EQ(Kit::FS::Write(file, "abc", 3), 3u);
        Kit::FS::Close(file);
    }
}

TEST_F(RenderFileSystem, FailedOpensCloseTheirSlotAndTheSlotsAreBounded) {
    EXPECT_EQ(Kit::FS::Open("missing.dff", Kit::FS_ACCESS_READ), nullptr);
    Kit::FileSystem* fs = TwRw::GetRenderFileSystem();
    // Called directly on slot 0, because the kit's Open gives back only null and the state of the
    // slot could not be examined.
    EXPECT_EQ(fs->open(fs, &fs->files[0], "missing.dff", Kit::FS_ACCESS_READ), Kit::FS_RESULT_FAILED);
    EXPECT_EQ(fs->files[0].state, Kit::FS_FILE_CLOSED);
    EXPECT_EQ(fs->files[0].user, nullptr);
    // The error is still there although the slot is closed, since closing does not touch the
    // result.
    EXPECT_NE(fs->error(&fs->files[0]), 0);
    // A record that is not one of the 32 slots is refused.
    Kit::FSFile outside{fs, Kit::FS_FILE_CLOSED, 1, nullptr};
    EXPECT_EQ(fs->open(fs, &outside, "model.dff", Kit::FS_ACCESS_READ), Kit::FS_RESULT_FAILED);

    std::vector<Kit::FSFile*> open;
    // All 32 slots are free at this point, including slot 0 after its failed open, so each round
    // must succeed and only the next open is refused.
    for (int i = 0; i < Kit::kFileSlots; ++i) {
        open.push_back(Kit::FS::Open("model.dff", Kit::FS_ACCESS_READ));
        ASSERT_NE(open.back(), nullptr) << i;
    }
    EXPECT_EQ(Kit::FS::Open("model.dff", Kit::FS_ACCESS_READ), nullptr);
    for (Kit::FSFile* file : open) Kit::FS::Close(file);
    // Closed slots can be taken again. This last file stays open and is closed by TearDown.
    EXPECT_NE(Kit::FS::Open("model.dff", Kit::FS_ACCESS_READ), nullptr);
}

TEST_F(RenderFileSystem, ExistsRejectsFolders) {
    EXPECT_TRUE(Kit::FS::Exists("model.dff"));
    EXPECT_FALSE(Kit::FS::Exists("folder"));
    EXPECT_FALSE(Kit::FS::Exists("nothing.dff"));
}

// ---------------------------------------------------------------- textures
std::vector<std::string>& PreviousCalls() {
    static std::vector<std::string> calls;
    return calls;
}

// Always returns null, so the recorded calls, not the result, tell whether it was asked. A null
// mask is recorded as an empty text.
Kit::Texture* PreviousRead(const char* name, const char* mask) {
    PreviousCalls().push_back(std::string(name) + "|" + (mask != nullptr ? mask : ""));
    return nullptr;
}

class TextureCallback : public RenderFileSystem {
protected:
    void SetUp() override {
        RenderFileSystem::SetUp();
        // The backend is chosen before the engine opens. The base SetUp has only initialised the
        // kit, and the texture test needs a started engine to get a raster.
        Kit::Engine::SetDeviceBackend(Platform::Gfx::BackendKind::Recording, nullptr);
        EngineOpenParams();
        PreviousCalls().clear();
    }
    void EngineOpenParams() {
        Kit::EngineOpenParams open;
        ASSERT_TRUE(Kit::Engine::Open(&open));
        ASSERT_TRUE(Kit::Engine::Start());
    }
};

TEST_F(TextureCallback, DdsNamesTryTheDdsReaderFirstAndOthersGoStraightOn) {
    // A 4 x 4 DDS file in the folder.
    Platform::Gfx::Image pixels;
    pixels.width = pixels.height = 4;
    // 4 x 4 pixels of 4 bytes make 64 bytes, each set to 200.
    pixels.pixels.assign(4 * 4 * 4, 200);
    std::vector<uint8_t> dds;
    ASSERT_TRUE(Platform::Succeeded(Platform::Gfx::EncodeDds(pixels, Platform::Gfx::FMT_A8R8G8B8, 1, &dds, nullptr)));
    m_Files["stone.dds"] = std::string(dds.begin(), dds.end());

    // Without a previous callback nothing else is asked.
    EXPECT_EQ(TwRw::OurTextureCallBackRead("missing.dds", ""), nullptr);

    TwRw::SetPreviousTextureReadCallBack(&PreviousRead);
    Kit::Texture* texture = TwRw::OurTextureCallBackRead("stone.dds", "");
    ASSERT_NE(texture, nullptr);
    EXPECT_NE(texture->GetRaster(), nullptr);
    Kit::Texture::Destroy(texture);
    // A texture from the DDS reader ends the search, so the previous callback is not asked.
    EXPECT_TRUE(PreviousCalls().empty());

    // All five reach the previous callback for different reasons: the reader fails on the first,
    // the second has capital letters, the third another ending, and "dds" and the empty name are
    // shorter than four characters.
    for (const char* name : {"missing.dds", "stone.DDS", "stone.png", "dds", ""}) {
        EXPECT_EQ(TwRw::OurTextureCallBackRead(name, "mask"), nullptr);
    }
    EXPECT_EQ(PreviousCalls(), (std::vector<std::string>{"missing.dds|mask", "stone.DDS|mask", "stone.png|mask",
                                                         "dds|mask", "|mask"}));
    // Installing it over itself never makes it its own previous callback.
    TwRw::SetPreviousTextureReadCallBack(&TwRw::OurTextureCallBackRead);
    EXPECT_EQ(TwRw::GetPreviousTextureReadCallBack(), nullptr);
}

}  // namespace
