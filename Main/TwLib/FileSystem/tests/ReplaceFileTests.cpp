#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "TwLib/Errors/Exception.h"
#include "TwLib/FileSystem/ReplaceFile.h"
#include "TwLib/FileSystem/tests/TempFolder.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

using Tw::Testing::CTempFolder;

// A new file is written whole; an existing file or a link at the name is
// never written through, and what stood there stays as it was.
TEST(WriteNewFileTest, WritesOnlyANewFileAndNeverThroughALink) {
    CTempFolder folder;
    const std::string bytes = "new contents";
    EXPECT_EQ(Tw::WriteNewFile(folder / "fresh.bin", bytes.data(), bytes.size()), 0);
    EXPECT_EQ(folder.Read("fresh.bin"), bytes);

    folder.Write("old.bin", "old");
    EXPECT_EQ(Tw::WriteNewFile(folder / "old.bin", bytes.data(), bytes.size()), EEXIST);
    EXPECT_EQ(folder.Read("old.bin"), "old");

    folder.Write("aim.bin", "aim");
    ASSERT_EQ(::symlink((folder / "aim.bin").c_str(), (folder / "link.bin").c_str()), 0);
    EXPECT_NE(Tw::WriteNewFile(folder / "link.bin", bytes.data(), bytes.size()), 0);
    EXPECT_EQ(folder.Read("aim.bin"), "aim");

    EXPECT_EQ(Tw::WriteNewFile(folder / "missing/x.bin", bytes.data(), bytes.size()), ENOENT);
}

// The target is replaced only by a whole file; a failed write keeps it and
// leaves no ".part" file.
TEST(WriteFileReplacingTest, ReplacesWholeOrKeepsTheOldFile) {
    CTempFolder folder;
    folder.Write("settings.xml", "old");
    Tw::CMemoryStream stream;
    const std::string bytes = "<new/>";
    stream.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    Tw::WriteFileReplacing(folder / "settings.xml", stream);
    EXPECT_EQ(folder.Read("settings.xml"), bytes);
    EXPECT_FALSE(std::filesystem::exists(folder / "settings.xml.part"));

    // A folder in the way of the rename: the write fails, the folder stays.
    std::filesystem::create_directories(folder / "busy.xml/inside");
    EXPECT_THROW(Tw::WriteFileReplacing(folder / "busy.xml", stream), Tw::CException);
    EXPECT_TRUE(std::filesystem::is_directory(folder / "busy.xml/inside"));
    EXPECT_FALSE(std::filesystem::exists(folder / "busy.xml.part"));
}

}  // namespace
