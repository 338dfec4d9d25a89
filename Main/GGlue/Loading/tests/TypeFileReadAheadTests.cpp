#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "GGlue/Loading/TypeFileReadAhead.h"
#include "GGlue/Loading/tests/TypeDataTestSupport.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/FileSystem/FileSystemMgr.h"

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
// the thread (it pauses, and every slot fills) or faster (it then reads
// files itself), and without a thread.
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
