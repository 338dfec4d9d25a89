#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "GGlue/Loading/TypeFileReadAhead.h"
#include "GGlue/Loading/tests/TypeDataTestSupport.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/Serialization/tests/InMemoryFileSystem.h"

namespace {

using GGlue::CTypeFileReadAhead;
using GGlue::Testing::CDataFolder;
using GGlue::Testing::MessageOf;

int32_t ValueOf(Tw::ISerializationReader& reader) {
    int32_t value = -1;
    reader.BeginOfBlock("root", 1, 1, 0);
    reader.SerializeInt32(value, "Value", 0);
    reader.EndOfBlock();
    return value;
}

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Files of several sizes, each holding its number.
std::vector<Tw::CStr> WriteNumberedFiles(const CDataFolder& data, int count) {
    std::vector<Tw::CStr> paths;
    for (int i = 0; i < count; ++i) {
        const std::string name = "Types\\T" + std::to_string(i) + ".xml";
        data.WriteXml(name, "<root><Value>" + std::to_string(i) + "</Value><!--" +
                                std::string(static_cast<size_t>(i % 7) * 700, 'x') + "--></root>");
        paths.emplace_back(name.c_str());
    }
    return paths;
}

// The readers come in the list's order whether the caller is slower than
// the thread (it pauses, and every slot fills) or faster (it then waits for
// the thread, or reads a file the thread has not come to), and without a
// thread.
TEST(TypeFileReadAheadTest, ReadersComeInTheListsOrder) {
    CDataFolder data;
    const std::vector<Tw::CStr> paths = WriteNumberedFiles(data, 300);
    for (const bool useThread : {true, false}) {
        CTypeFileReadAhead files(*Tw::GetFileSystemMgr(), paths, 1u << 20, useThread);
        EXPECT_EQ(files.HasThread(), useThread && CTypeFileReadAhead::CanRunSideBySide());
        for (int i = 0; i < 300; ++i) {
            if (i % 60 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            std::unique_ptr<Tw::ISerializationReader> reader = files.TakeNext();
            ASSERT_NE(reader, nullptr) << i;
            EXPECT_EQ(ValueOf(*reader), i);
        }
        EXPECT_EQ(files.TakeNext(), nullptr);
        if (!files.HasThread()) EXPECT_EQ(files.GetReadByThread(), 0u);
    }
}

// The thread fills every buffer and sleeps; once the caller has freed half
// of them it is woken and fills them again.
TEST(TypeFileReadAheadTest, ASleepingThreadIsWokenWhenHalfTheBuffersAreFree) {
    if (!CTypeFileReadAhead::CanRunSideBySide()) GTEST_SKIP() << "one processor";
    CDataFolder data;
    constexpr uint32_t kFull = CTypeFileReadAhead::kReadAhead;
    constexpr uint32_t kHalf = CTypeFileReadAhead::kWakeWhenFree;
    const std::vector<Tw::CStr> paths = WriteNumberedFiles(data, 3 * kFull);
    CTypeFileReadAhead files(*Tw::GetFileSystemMgr(), paths, 1u << 20);
    const auto readByThreadOnceAt = [&files](uint32_t wanted) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (files.GetReadByThread() < wanted && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return files.GetReadByThread();
    };
    ASSERT_EQ(readByThreadOnceAt(kFull), kFull);
    uint32_t taken = 0;
    for (; taken < kHalf; ++taken) EXPECT_EQ(ValueOf(*files.TakeNext()), static_cast<int>(taken));
    EXPECT_EQ(readByThreadOnceAt(kFull + kHalf), kFull + kHalf);
    for (; taken < paths.size(); ++taken) EXPECT_EQ(ValueOf(*files.TakeNext()), static_cast<int>(taken));
    EXPECT_EQ(files.TakeNext(), nullptr);
}

// Numbered files in memory.  Opening the first one on another thread than
// the test's waits until the test opens the gate; the files the test's own
// thread opens are recorded.
class CGatedFiles final : public Tw::IFileSystem {
public:
    explicit CGatedFiles(int count) {
        for (int i = 0; i < count; ++i) {
            const std::string name = "t" + std::to_string(i);
            m_Files.files[name] =
                std::string(CDataFolder::kProlog) + "<root><Value>" + std::to_string(i) + "</Value></root>";
            Paths.emplace_back(name.c_str());
        }
    }
    std::vector<Tw::CStr> Paths;

    void WaitUntilTheFirstFileIsHeld() {
        std::unique_lock<std::mutex> lock(m_Lock);
        m_Changed.wait_for(lock, std::chrono::seconds(20), [this] { return m_Held; });
    }
    void OpenTheGate() {
        const std::lock_guard<std::mutex> hold(m_Lock);
        m_Open = true;
        m_Changed.notify_all();
    }
    std::vector<std::string> OpenedByTheTest() {
        const std::lock_guard<std::mutex> hold(m_Lock);
        return m_OpenedByTest;
    }

    void Enumerate(Tw::FileNameSet& names, const Tw::CStr& folder, uint32_t flags) override {
        m_Files.Enumerate(names, folder, flags);
    }
    Tw::SFileInfo GetFileInfo(const Tw::CStr& path, uint32_t flags, Tw::CStr* resolved) override {
        return m_Files.GetFileInfo(path, flags, resolved);
    }
    std::unique_ptr<Tw::IStream> OpenFile(const Tw::CStr& path, uint32_t flags) override {
        {
            std::unique_lock<std::mutex> lock(m_Lock);
            if (std::this_thread::get_id() == m_TestThread) {
                m_OpenedByTest.emplace_back(path.c_str());
            } else if (path == "t0") {
                m_Held = true;
                m_Changed.notify_all();
                m_Changed.wait(lock, [this] { return m_Open; });
            }
        }
        return m_Files.OpenFile(path, flags);
    }
    bool OpenRaw(const Tw::CStr& path, Tw::RawFileHandle& handle, uint32_t& size) override {
        return m_Files.OpenRaw(path, handle, size);
    }
    bool ReadWholeFile(Tw::CMemoryStream& output, const Tw::CStr& path, uint32_t flags) override {
        return m_Files.ReadWholeFile(output, path, flags);
    }

private:
    TwTest::CInMemoryFileSystem m_Files;  // read only once made
    const std::thread::id m_TestThread = std::this_thread::get_id();
    std::mutex m_Lock;
    std::condition_variable m_Changed;
    bool m_Held = false;
    bool m_Open = false;
    std::vector<std::string> m_OpenedByTest;
};

// While the thread reads the file wanted, the caller waits for it: it does
// not read files further on meanwhile (both would then queue at the file
// system's lock).  The thread is held in the first file until the caller
// has waited a while.
TEST(TypeFileReadAheadTest, TheCallerWaitsForTheFileTheThreadIsReading) {
    if (!CTypeFileReadAhead::CanRunSideBySide()) GTEST_SKIP() << "one processor";
    CGatedFiles gated(40);
    CTypeFileReadAhead files(gated, gated.Paths, 1u << 20);
    gated.WaitUntilTheFirstFileIsHeld();
    std::thread opener([&gated] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        gated.OpenTheGate();
    });
    std::unique_ptr<Tw::ISerializationReader> first;
    try {
        first = files.TakeNext();
    } catch (...) {
        // Reported below as no reader.
    }
    opener.join();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ValueOf(*first), 0);
    EXPECT_EQ(gated.OpenedByTheTest(), std::vector<std::string>());
    for (int i = 1; i < 40; ++i) EXPECT_EQ(ValueOf(*files.TakeNext()), i);
    EXPECT_EQ(files.TakeNext(), nullptr);
}

// A file that cannot be read fails when it is taken, with its own name,
// and the files after it still come.
TEST(TypeFileReadAheadTest, EachFailureComesWithItsFileAndTheFilesAfterItStillCome) {
    CDataFolder data;
    data.WriteXml("A.xml", "<root><Value>1</Value></root>");
    data.WriteXml("Broken.xml", "<root><Value>2</root>");
    data.WriteXml("Big.xml", "<root><Value>3</Value><!--" + std::string(3000, 'x') + "--></root>");
    data.WriteXml("B.xml", "<root><Value>4</Value></root>");
    const std::vector<Tw::CStr> paths = {"A.xml", "Missing.xml", "Broken.xml", "Big.xml", "B.xml"};
    for (const bool useThread : {true, false}) {
        CTypeFileReadAhead files(*Tw::GetFileSystemMgr(), paths, 2000, useThread);
        EXPECT_EQ(ValueOf(*files.TakeNext()), 1);
        for (const char* expected : {"missing.xml\" not found", "broken.xml", "big.xml is too large"}) {
            const std::string message = Lower(MessageOf([&] { files.TakeNext(); }));
            EXPECT_NE(message.find(expected), std::string::npos) << message;
        }
        EXPECT_EQ(ValueOf(*files.TakeNext()), 4);
        EXPECT_EQ(files.TakeNext(), nullptr);
    }
}

// A load that fails part way drops the read-ahead with files waiting and
// the thread still reading: it stops without reading the rest of the list.
TEST(TypeFileReadAheadTest, DroppedPartWayItStopsItsThread) {
    CDataFolder data;
    const std::vector<Tw::CStr> paths = WriteNumberedFiles(data, 400);
    for (const int taken : {0, 3}) {
        auto files = std::make_unique<CTypeFileReadAhead>(*Tw::GetFileSystemMgr(), paths, 1u << 20);
        for (int i = 0; i < taken; ++i) EXPECT_EQ(ValueOf(*files->TakeNext()), i);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const uint32_t readByThread = files->GetReadByThread();
        EXPECT_LE(readByThread, static_cast<uint32_t>(taken) + CTypeFileReadAhead::kReadAhead);
        files.reset();
    }
}

}  // namespace
