/*
 * Writes archives with the creator, reads them back through the reader or the file system manager,
 * and checks both against the byte layout. Tests start from a fixture that registers the codecs
 * and holds a temporary folder. Where the layout matters, the directory is decoded into parts and
 * its words are read at their offsets. The corruption tests change such parts and assemble the
 * file again with a fresh directory position, size and CRC, so the damage reaches the check meant
 * for it. Codec settings are shared by the whole process, so a test that changes them has to put
 * them back.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <climits>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "TwLib/Archive/ArchiveCreator.h"
#include "TwLib/Archive/ArchiveFile.h"
#include "TwLib/Archive/Codecs/ArchiveCodecs.h"
#include "TwLib/Archive/Codecs/Crc32.h"
#include "TwLib/Archive/Codecs/LittleEndian.h"
#include "TwLib/Archive/tests/ArchiveTestSupport.h"
#include "TwLib/FileSystem/DiskPath.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/FileSystem/OSFileSystem.h"
#include "TwLib/FileSystem/PathUtils.h"
#include "TwLib/FileSystem/tests/TempFolder.h"
#include "TwLib/Streams/FileException.h"

namespace {

using namespace Tw;
using Testing::CTempFolder;

// The length comes from GetSize and not from a terminator, so contents with zero bytes in them are
// compared whole.
std::string Text(const CMemoryStream& stream) {
    return std::string(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize());
}

// Rewinds first, so the result does not depend on where earlier reads left the stream. The
// position is moved, which matters to a caller that goes on reading the same stream.
std::string ReadAll(IStream& stream) {
    std::string text(stream.GetSize(), '\0');
    stream.SetPosition(0);
    stream.Read(text.data(), static_cast<uint32_t>(text.size()), 0);
    return text;
}

std::vector<uint8_t> Bytes(const std::string& path) {
    const std::string text = CTempFolder::ReadDiskFile(path);
    return std::vector<uint8_t>(text.begin(), text.end());
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    CTempFolder::WriteDiskFile(path, std::string(bytes.begin(), bytes.end()));
}

// Compressible, but not trivially so.
std::string SampleText(uint32_t size, uint32_t seed) {
    std::string text(size, ' ');
    for (uint32_t i = 0; i < size; ++i) {
        // The state wraps at 32 bits, so the same size and seed give the same text on each run,
        // and a test can build its expected contents again. It steps for each byte, also for those
        // that do not use it.
        seed = seed * 1664525u + 1013904223u;
        // Bytes 0, 11, 22 and so on take the top byte of the state, which can be any value, zero
        // included. The others run through the alphabet in threes: 1 and 2 give 'a', 3 to 5 give
        // 'b', and the pattern repeats after 78 bytes. The repetition is what packs well, the
        // scattered bytes keep it from being trivial.
        text[i] = (i % 11 == 0) ? static_cast<char>(seed >> 24) : static_cast<char>('a' + (i / 3) % 26);
    }
    return text;
}

// Passes when opening throws a CFileException of the invalid kind whose message names the path
// exactly as it was given. With `codec` 0 the archive's own directory codec is accepted; another
// value demands that codec, so even a good archive can be refused. Exceptions of other types are
// not caught here and fail the test.
void ExpectInvalid(const std::string& path, uint32_t codec = 0) {
    try {
        OpenArchive(path.c_str(), codec);
        ADD_FAILURE() << "the archive opened";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.GetKind(), FileErrorInvalid);
        EXPECT_EQ(e.GetMessage(), ("File \"" + path + "\" is invalid!").c_str());
    }
}

// gtest builds a new fixture object for each test, so the folder member is created and destroyed
// with it and the tests can reuse plain file names.
class ArchiveTest : public ::testing::Test {
protected:
    // Codecs are looked up by id when archives are written, opened or taken apart, so they must be
    // registered first. This runs before each test in the same process, so registering has to bear
    // repetition.
    void SetUp() override { RegisterArchiveCodecs(); }

    std::string Path(const char* name) const { return m_Disk / name; }

    // The extension of the name decides how AddMemory stores the contents: in these tests ".png"
    // and ".wav" entries are kept plain and ".xml" ones are packed. A refused entry is reported
    // but does not stop the test, so refusals on purpose call AddMemory directly.
    static void AddText(CTwArchiveCreatorV4& creator, const char* name, const std::string& text) {
        CMemoryStream data;
        data.Write(text.data(), static_cast<uint32_t>(text.size()));
        EXPECT_TRUE(creator.AddMemory(name, data)) << name;
    }

    CTempFolder m_Disk;
};

// The name is stored in lower case, and the root "." becomes an entry of its own behind the first
// file. Two entries give s = 2^(floor(log2 3) + 1) = 4 by the rule worked out in the next test,
// and the table has twice that, 8 slots.
TEST_F(ArchiveTest, OneTopLevelFileGivesTheFileThenTheRootAndEightSlots) {
    CTwArchiveCreatorV4 creator;
    creator.CreateDefault(Path("one.twa").c_str());
    AddText(creator, "ReadMe.txt", "hello");
    ASSERT_TRUE(creator.Finish());
    std::unique_ptr<CTwArchiveFileV4> archive = OpenArchive(Path("one.twa").c_str(), 0);
    std::vector<CStr> names;
    archive->ListAll(names, 0);
    EXPECT_EQ(names, (std::vector<CStr>{"readme.txt", "."}));
    EXPECT_EQ(archive->GetEntryCount(), 2u);
    EXPECT_EQ(archive->GetHashSlotCount(), 8u);
    EXPECT_EQ(archive->GetDirectoryCodec(), kDefaultDirectoryCodecId);
    names.clear();
    archive->ListAll(names, EnumerateNoDirectories);
    EXPECT_EQ(names, (std::vector<CStr>{"readme.txt"}));
    // A closed archive can still be asked, but it holds no entries: the count drops to 0 and a
    // name listed a moment ago is no longer found.
    archive->Close();
    EXPECT_EQ(archive->GetEntryCount(), 0u);
    EXPECT_FALSE(archive->GetFileInfo("readme.txt", 0, nullptr).Exists);
}

TEST_F(ArchiveTest, HashTableSlotsOfASmallArchive) {
    CTwArchiveCreatorV4 creator;
    creator.CreateDefault(Path("slots.twa").c_str());
    for (const char* name : {"maps\\m68.xml", "maps\\m69.png", "readme68.txt", "config\\c68.xml", "config\\d204.xml"}) {
        AddText(creator, name, name);
    }
    ASSERT_TRUE(creator.Finish());
    // The slots are not reachable through the reader, so the directory is decoded and its words
    // are read directly.
    Testing::SArchiveParts parts;
    ASSERT_TRUE(Testing::DecodeArchiveDirectory(Bytes(Path("slots.twa")), parts));
    const std::vector<uint8_t>& directory = parts.Directory;

    // Entry order: each file, then its folders as they first appear.
    const std::vector<std::string> order = {"maps\\m68.xml", "maps", ".", "maps\\m69.png", "readme68.txt",
                                            "config\\c68.xml", "config", "config\\d204.xml"};
    for (uint32_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(Testing::DirectoryEntryIndex(directory, order[i]), static_cast<int32_t>(i)) << order[i];
    }
    // 8 entries: s = 2^(floor(log2 9) + 1) = 16, 16 < 12 is false, 32 slots.  Home slot = CRC-32 AND 31:
    // 30, 5, 2, 29, 29, 30, 28, 31 in entry order.  The first pass places every entry whose home is free,
    // "config\d204.xml" in 31 among them; the second pass then sends "readme68.txt" from 29 past 30 and 31
    // around to 0, and "config\c68.xml" from 30 around to 1.  Worked out by hand from the names' CRC-32.
    const std::map<uint32_t, std::string> expected = {
        {30, "maps\\m68.xml"}, {5, "maps"},   {2, "."},       {29, "maps\\m69.png"}, {0, "readme68.txt"},
        {1, "config\\c68.xml"}, {28, "config"}, {31, "config\\d204.xml"}};
    // The directory begins with three offsets. Word 0 leads to the copy of the headers, word 4 to
    // the entry block (a count, then the entries) and word 8 to the hash table (a slot count, then
    // the slots).
    const uint32_t b = Testing::DirectoryWord(directory, 4);
    const uint32_t c = Testing::DirectoryWord(directory, 8);
    ASSERT_EQ(Testing::DirectoryWord(directory, c), 32u);
    for (uint32_t slot = 0; slot < 32; ++slot) {
        SCOPED_TRACE(slot);
        // A slot is 8 bytes, the CRC of the name and then the entry's offset, and the slots start
        // behind the count word. Slot 2 therefore has its CRC at c + 20 and its offset at c + 24.
        const uint32_t crc = Testing::DirectoryWord(directory, c + 4 + 8 * slot);
        const uint32_t offset = Testing::DirectoryWord(directory, c + 8 + 8 * slot);
        const auto found = expected.find(slot);
        if (found == expected.end()) {
            // Free slots are recognised by their CRC of 0. The offset would not do, because 0 is
            // also the offset of the first entry.
            EXPECT_EQ(crc, 0u);
            continue;
        }
        const std::string& name = found->second;
        // The expected value comes from zlib, so the program's own CRC code is not merely compared
        // with itself.
        EXPECT_EQ(crc, crc32(0, reinterpret_cast<const Bytef*>(name.data()), static_cast<uInt>(name.size())));
        // Offsets in the slots count from the first entry, behind the count word of the entry
        // block, so b + 4 has to be added to get a place in the directory buffer.
        EXPECT_EQ(b + 4 + offset,
                  Testing::DirectoryEntryAt(directory, static_cast<uint32_t>(Testing::DirectoryEntryIndex(directory, name))));
    }
    // Every name is found through the table.
    std::unique_ptr<CTwArchiveFileV4> archive = OpenArchive(Path("slots.twa").c_str(), 0);
    for (const std::string& name : order) EXPECT_TRUE(archive->GetFileInfo(name.c_str(), 0, nullptr).Exists) << name;
}

TEST_F(ArchiveTest, StorageMethodsRoundTrip) {
    const std::string png = SampleText(1001, 1);
    const std::string xml = SampleText(5000, 2);
    // Three whole chunks and a last one of 17 bytes, so the reader has to join chunks and stop
    // inside the fourth.
    const std::string big = SampleText(3 * kArchiveChunkSize + 17, 3);
    CTwArchiveCreatorV4 creator;
    creator.CreateDefault(Path("methods.twa").c_str());
    // Names go in with mixed case and both separators. The lookups below use the lower-case form
    // with backslashes, so the creator has to normalise what it stores.
    AddText(creator, "Gfx\\Icon.png", png);
    AddText(creator, "config/logic.xml", xml);
    AddText(creator, "config\\empty.xml", "");
    AddText(creator, "gfx\\empty.png", "");
    CChunkedMemStream chunked;
    chunked.Write(big.data(), static_cast<uint32_t>(big.size()));
    EXPECT_TRUE(creator.AddChunked("save\\big.bin", chunked));
    ASSERT_TRUE(creator.Finish());

    std::unique_ptr<CTwArchiveFileV4> archive = OpenArchive(Path("methods.twa").c_str(), 0);
    struct SCase {
        const char* Name;
        const std::string* Contents;
        uint32_t Method;
    };
    const std::string empty;
    // Method 0 is a plain entry, 1 a packed block and 2 a chunked entry. The empty entries show
    // that the method follows from the kind of file and not from the contents: an empty ".xml" is
    // still packed.
    for (const SCase& c : {SCase{"gfx\\icon.png", &png, 0},
                           {"config\\logic.xml", &xml, 1},
                           {"config\\empty.xml", &empty, 1},
                           {"gfx\\empty.png", &empty, 0},
                           {"save\\big.bin", &big, 2}}) {
        SCOPED_TRACE(c.Name);
        CTwArchiveFileV4::SEntryInfo info;
        ASSERT_TRUE(archive->GetEntryInfo(c.Name, info));
        EXPECT_EQ(info.Method, c.Method);
        EXPECT_EQ(info.Size, c.Contents->size());
        // The entry's CRC covers the unpacked contents, unlike the stored CRC, which covers the
        // bytes as they lie in the file.
        EXPECT_EQ(info.Crc, UpdateCrc32(c.Contents->data(), static_cast<uint32_t>(c.Contents->size()), 0));
        // Entries start at multiples of 8, whatever the length of the entry before them.
        EXPECT_EQ(info.Position % 8, 0u);
        if (c.Method == 0) {
            EXPECT_EQ(info.StoredSize, info.Size);
        }
        CMemoryStream whole;
        ASSERT_TRUE(archive->ReadWholeFile(whole, c.Name, kOpenFlagsDefault));
        EXPECT_EQ(Text(whole), *c.Contents);
        EXPECT_EQ(whole.GetName(), c.Name);
        std::unique_ptr<IStream> stream = archive->OpenFile(c.Name, kOpenFlagsDefault);
        ASSERT_TRUE(stream);
        EXPECT_EQ(ReadAll(*stream), *c.Contents);
        // Chunked entries come back as unnamed memory streams.
        EXPECT_EQ(stream->GetName(), c.Method == 2 ? "" : c.Name);
        RawFileHandle handle = kInvalidRawFileHandle;
        uint32_t size = 0;
        // A raw handle gives the file's bytes as they are, so it can be had just for plain
        // entries; packed and chunked ones are refused.
        EXPECT_EQ(archive->OpenRaw(c.Name, handle, size), c.Method == 0);
        if (c.Method == 0) {
            std::string raw(size, '\0');
            // The handle already stands at the entry's first byte, and the size tells where to
            // stop, as other entries and the directory follow in the same file. For the empty
            // ".png" the size is 0 and so is the count read.
            EXPECT_EQ(read(handle, raw.data(), size), static_cast<ssize_t>(size));
            EXPECT_EQ(raw, *c.Contents);
            // The caller owns the handle and has to close it.
            CloseRawFile(handle);
        }
    }
}

// An archive whose holder bounds its entries: every kind of entry larger
// than the bound is refused as invalid, naming the entry, before anything is
// unpacked for it (the reader's buffer stays small); entries up to the bound
// read as they are.
TEST_F(ArchiveTest, EntriesLargerThanTheBoundAreRefusedBeforeTheyAreUnpacked) {
    constexpr uint32_t kBound = 256u << 10;
    // Exactly as large as the bound, so this entry proves that the bound itself is still allowed.
    const std::string fits = SampleText(kBound, 4);
    const std::string zeros(4 * kBound, '\0');  // a few KiB once packed
    CTwArchiveCreatorV4 creator;
    creator.CreateDefault(Path("bound.twa").c_str());
    // One entry within the bound, then the same 1 MiB of zeros as a packed, a plain and a chunked
    // entry, because each way of storing is read differently and needs the check.
    AddText(creator, "fits.xml", fits);
    AddText(creator, "zeros.xml", zeros);
    AddText(creator, "zeros.png", zeros);
    CChunkedMemStream chunked;
    chunked.Write(zeros.data(), static_cast<uint32_t>(zeros.size()));
    EXPECT_TRUE(creator.AddChunked("zeros.bin", chunked));
    ASSERT_TRUE(creator.Finish());

    std::unique_ptr<CTwArchiveFileV4> archive = OpenArchive(Path("bound.twa").c_str(), 0);
    // The bound belongs to the open archive object and can be changed between reads; the entries
    // are tested against it when they are read, not when the archive is opened.
    archive->SetMaxEntrySize(kBound);
    CMemoryStream whole;
    ASSERT_TRUE(archive->ReadWholeFile(whole, "fits.xml", kOpenFlagsDefault));
    EXPECT_EQ(Text(whole), fits);
    for (const char* name : {"zeros.xml", "zeros.png", "zeros.bin"}) {
        SCOPED_TRACE(name);
        CMemoryStream small;
        try {
            archive->ReadWholeFile(small, name, kOpenFlagsDefault);
            ADD_FAILURE() << "read";
        } catch (const CFileException& e) {
            EXPECT_EQ(e.GetKind(), FileErrorInvalid);
            // The path in the exception is the archive's path, a backslash and the entry name, so
            // a message tells both which archive and which entry was refused.
            EXPECT_EQ(e.GetPath(), (Path("bound.twa") + "\\" + name).c_str());
        }
        // The buffer did not grow to the bound, so the refusal came from the size in the directory
        // and not after unpacking 1 MiB.
        EXPECT_LT(small.GetCapacity(), kBound);
        EXPECT_THROW(archive->OpenFile(name, kOpenFlagsDefault), CFileException);
        // Without the bound the entry is what was stored.
        archive->SetMaxEntrySize(0);
        // The same stream is used again after the refused read, so that read must not have left
        // anything in it.
        ASSERT_TRUE(archive->ReadWholeFile(small, name, kOpenFlagsDefault));
        EXPECT_EQ(small.GetSize(), zeros.size());
        archive->SetMaxEntrySize(kBound);
    }
}

TEST_F(ArchiveTest, StoredEntryStreamIsReadOnlyAndClampsLikeAMemoryStream) {
    CTwArchiveCreatorV4 creator;
    creator.CreateDefault(Path("s.twa").c_str());
    AddText(creator, "a.wav", "0123456789");
    AddText(creator, "b.wav", "abc");
    ASSERT_TRUE(creator.Finish());
    std::unique_ptr<CTwArchiveFileV4> archive = OpenArchive(Path("s.twa").c_str(), 0);
    std::unique_ptr<IStream> a = archive->OpenFile("a.wav", kOpenFlagsDefault);
    std::unique_ptr<IStream> b = archive->OpenFile("b.wav", kOpenFlagsDefault);
    char buffer[16];
    // The stream covers just its entry: 10 bytes, and 4 back from the end is position 6, not a
    // place in the archive file.
    EXPECT_EQ(a->Seek(-4, SeekEnd), 6u);
    EXPECT_EQ(b->Read(buffer, 2, 0), 2u);  // streams share the file: each positions it
    // From position 6 only 4 of the 10 bytes asked for are left, and ReadAllowShort returns these.
    // Had the read of `b` moved the position of `a`, the digits below would be wrong.
    EXPECT_EQ(a->Read(buffer, 10, ReadAllowShort), 4u);
    EXPECT_EQ(std::string(buffer, 4), "6789");
    // `a` now stands at its end. Without ReadAllowShort a read that cannot be filled throws
    // instead of returning a smaller count.
    EXPECT_THROW(a->Read(buffer, 1, 0), CFileException);
    // Seeking past either end stops at that end: 100 becomes 10 here, and 3 - 5 becomes 0 below.
    EXPECT_EQ(a->Seek(100, SeekStart), 10u);
    a->SetPosition(3);
    EXPECT_EQ(a->Seek(-5, SeekCurrent), 0u);
    // Neither writing nor resizing is possible, as the bytes belong to the archive file.
    EXPECT_THROW(a->Write("x", 1), CFileException);
    EXPECT_THROW(a->SetSize(1), CFileException);
    // A stream may outlive its archive object.
    archive.reset();
    EXPECT_EQ(ReadAll(*b), "abc");
}

// The type data is read on two threads at once: entries of one mounted
// archive, stored and compressed, come out whole on both, whether opened
// through the manager or read from streams held side by side.
TEST_F(ArchiveTest, TwoThreadsReadOneMountedArchiveThroughTheManager) {
    constexpr uint32_t kEntries = 24;
    std::vector<std::string> names, texts;
    CTwArchiveCreatorV4 creator;
    creator.CreateDefault(Path("shared.twa").c_str());
    for (uint32_t i = 0; i < kEntries; ++i) {
        // ".wav" entries are stored as they are, ".xml" ones compressed.
        names.push_back("data\\entry" + std::to_string(i) + (i % 2 == 0 ? ".wav" : ".xml"));
        // Each entry has its own length and seed, from 3000 bytes up to 25471, so bytes taken from
        // a neighbouring entry cannot pass as right.
        texts.push_back(SampleText(3000 + 977 * i, i));
        AddText(creator, names.back().c_str(), texts.back());
    }
    ASSERT_TRUE(creator.Finish());
    CFileSystemMgr files;
    ASSERT_TRUE(files.MountArchive(Path("shared.twa").c_str(), false, 0));

    // Runs on both threads at once. Names and texts are only read, and each thread counts its
    // errors in a variable of its own that is looked at after the join, so the test itself needs
    // no lock. Sharing happens inside the manager and the archive, which is what is under test.
    const auto reader = [&](uint32_t first, uint32_t* wrong) {
        try {
            // Streams of stored entries held open, read a piece at a time
            // between the other reads (the other thread holds its own).
            std::vector<std::unique_ptr<IStream>> held;
            // Takes the even entries, the plain ones, so the held stream h belongs to entry 2 * h.
            // The check of the pieces below relies on that.
            for (uint32_t i = 0; i < kEntries; i += 2) held.push_back(files.OpenFile(names[i].c_str(), kOpenFlagsDefault));
            for (uint32_t round = 0; round < 40; ++round) {
                for (uint32_t k = 0; k < kEntries; ++k) {
                    // The threads go round the same entries half a turn apart: at k = 0 one reads
                    // entry 0 and the other entry 12.
                    const uint32_t i = (first + k) % kEntries;
                    CMemoryStream whole;
                    if (!files.ReadWholeFile(whole, names[i].c_str(), kOpenFlagsDefault) || Text(whole) != texts[i]) {
                        ++*wrong;
                    }
                    std::unique_ptr<IStream> opened = files.OpenFile(names[i].c_str(), kOpenFlagsDefault);
                    if (opened == nullptr || ReadAll(*opened) != texts[i]) ++*wrong;
                    const uint32_t h = (round + k) % held.size();
                    const std::string& heldText = texts[h * 2];
                    char piece[64];
                    // The modulus keeps a whole piece inside the entry. In round 1 with k = 2, h
                    // is 3, which is entry 6 of 8862 bytes, and the piece starts at 131 + 34 =
                    // 165. The shortest entry has 3000 bytes, so the difference cannot fall below
                    // zero.
                    const uint32_t at = (round * 131 + k * 17) % static_cast<uint32_t>(heldText.size() - sizeof piece);
                    held[h]->SetPosition(at);
                    if (held[h]->Read(piece, sizeof piece, 0) != sizeof piece ||
                        heldText.compare(at, sizeof piece, piece, sizeof piece) != 0) {
                        ++*wrong;
                    }
                }
            }
        } catch (const CException&) {
            // An exception that leaves the function of a std::thread ends the process, so it is
            // counted as an error here and shows up in the expectations below.
            ++*wrong;
        }
    };
    uint32_t wrongA = 0, wrongB = 0;
    std::thread other(reader, kEntries / 2, &wrongB);
    reader(0, &wrongA);
    // The join has to come before the counters are read, and before the names, texts and manager
    // that the lambda holds by reference go out of scope.
    other.join();
    EXPECT_EQ(wrongA, 0u);
    EXPECT_EQ(wrongB, 0u);
}

TEST_F(ArchiveTest, LookupsIgnoreCaseSeparatorsLeadingDotAndTrailingBackslash) {
    CTwArchiveCreatorV4 creator;
    creator.CreateDefault(Path("l.twa").c_str());
    AddText(creator, "config\\entities\\pb_tower.xml", "tower");
    ASSERT_TRUE(creator.Finish());
    std::unique_ptr<CTwArchiveFileV4> archive = OpenArchive(Path("l.twa").c_str(), 0);
    // Both separators, either case, one leading dot with its separator and a trailing backslash
    // all lead to the same stored name.
    for (const char* path :
         {"config\\entities\\pb_tower.xml", ".\\config\\entities\\pb_tower.xml", "./Config/Entities/PB_Tower.XML",
          "CONFIG\\ENTITIES\\PB_TOWER.XML", "config/entities/pb_tower.xml", "config\\entities\\pb_tower.xml\\"}) {
        CMemoryStream whole;
        EXPECT_TRUE(archive->ReadWholeFile(whole, path, 0x10113)) << path;
        EXPECT_EQ(Text(whole), "tower");
    }
    // Normalising has limits: a missing extension or folder is not filled in, a dot without a
    // separator behind it is part of the name, and a doubled backslash is not joined into one.
    for (const char* path : {"", "config\\entities\\pb_tower", "entities\\pb_tower.xml", ".config\\x",
                             "config\\\\entities\\pb_tower.xml"}) {
        EXPECT_FALSE(archive->GetFileInfo(path, 0, nullptr).Exists) << path;
    }
    EXPECT_TRUE(archive->GetFileInfo("Config\\Entities\\", 0, nullptr).IsDirectory);
    EXPECT_TRUE(archive->GetFileInfo(".", 0, nullptr).IsDirectory);
    // Far longer than the 271 characters the creator accepts. Such a name has to come back as not
    // found rather than as an exception.
    EXPECT_FALSE(archive->GetFileInfo(std::string(2000, 'a').c_str(), 0, nullptr).Exists);
}

TEST_F(ArchiveTest, FoldersModesAndMissingEntries) {
    CTwArchiveCreatorV4 creator;
    creator.CreateDefault(Path("f.twa").c_str());
    AddText(creator, "maps\\m1\\info.xml", "i");
    AddText(creator, "maps\\m1\\preview.png", "p");
    AddText(creator, "maps\\m2\\info.xml", "j");
    ASSERT_TRUE(creator.Finish());
    std::unique_ptr<CTwArchiveFileV4> archive = OpenArchive(Path("f.twa").c_str(), 0);
    FileNameSet names;
    // Gives the direct children and not the whole tree: "m1" and "m2", but none of the files below
    // them.
    archive->Enumerate(names, "maps", 0);
    EXPECT_EQ(std::vector<CStr>(names.begin(), names.end()), (std::vector<CStr>{"m1", "m2"}));
    names.clear();
    archive->Enumerate(names, "MAPS\\M1\\", EnumerateNoDirectories);
    EXPECT_EQ(std::vector<CStr>(names.begin(), names.end()), (std::vector<CStr>{"info.xml", "preview.png"}));
    names.clear();
    // Neither call adds anything: a file has no children, and the root holds just the folder
    // "maps", which the flag leaves out. Both fill the same set, so one check serves for both.
    archive->Enumerate(names, "maps\\m1\\info.xml", 0);
    archive->Enumerate(names, ".", EnumerateNoDirectories);
    EXPECT_TRUE(names.empty());

    // With these flags a folder or a missing name gives a null stream. With kOpenFlagsDefault the
    // same missing name throws, as the last line of the test shows.
    EXPECT_EQ(archive->OpenFile("maps\\m1", 0x10113), nullptr);
    EXPECT_EQ(archive->OpenFile("maps\\none.xml", 0x10113), nullptr);
    CMemoryStream whole;
    try {
        archive->ReadWholeFile(whole, "maps\\m1", kOpenFlagsDefault);
        ADD_FAILURE() << "no exception";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.GetKind(), FileErrorNotFound);
        // The path here is the entry name as asked for, without the archive's path in front,
        // unlike the errors for entries that turn out to be invalid.
        EXPECT_EQ(e.GetPath(), "maps\\m1");
    }
    // Archives are read-only: other modes or the write bit fail with kind 0.
    for (uint32_t flags : {0x131u, 0x133u, 0x110u, 0x0u}) {
        try {
            archive->OpenFile("maps\\m1\\info.xml", flags);
            ADD_FAILURE() << flags;
        } catch (const CFileException& e) {
            EXPECT_EQ(e.GetKind(), FileErrorNone);
            EXPECT_TRUE(e.GetPath().IsEmpty());
        }
    }
    EXPECT_THROW(archive->OpenFile("maps\\none.xml", kOpenFlagsDefault), CFileException);
}

TEST_F(ArchiveTest, PrefixedArchives) {
    CTwArchiveCreatorV4 creator;
    // The third text contains the two UTF-8 bytes of U+00E4, so the conversion to the prefix's
    // 16-bit characters is tested as well.
    creator.CreateWithPrefix(Path("Prefixed.twa").c_str(), "Dritter", "Vierter", "Beschreibung \xC3\xA4");
    AddText(creator, "a.png", "abc");
    ASSERT_TRUE(creator.Finish());
    std::vector<uint8_t> file = Bytes(Path("Prefixed.twa"));
    // Everything below indexes into the file, so the test stops here if it is too short.
    ASSERT_GT(file.size(), kPrefixSize + kArchiveDataStart);
    EXPECT_EQ(memcmp(file.data(), "DUZO", 4), 0);
    EXPECT_EQ(LoadLE32(file.data() + 4), 1u);
    EXPECT_EQ(LoadLE32(file.data() + 8), kPrefixSize);
    // Reads one of the fixed-size text fields of the prefix up to its 16-bit zero. Both bytes of a
    // unit must be zero to end it, since plain letters have a zero high byte of their own.
    const auto text = [&file](uint32_t index) {
        std::u16string wide;
        for (uint32_t at = kPrefixTextOffset + index * kPrefixTextFieldSize; file[at] != 0 || file[at + 1] != 0;
             at += 2) {
            // The low byte comes first: E4 00 in the file is the character U+00E4.
            wide += static_cast<char16_t>(file[at] | (file[at + 1] << 8));
        }
        return wide;
    };
    // The order in the file is not the order of the arguments: the description comes first, then
    // the archive's file name without its extension, then the other two texts.
    EXPECT_EQ(text(0), u"Beschreibung \u00E4");
    EXPECT_EQ(text(1), u"Prefixed");
    EXPECT_EQ(text(2), u"Dritter");
    EXPECT_EQ(text(3), u"Vierter");
    EXPECT_TRUE(IsPrefixedArchiveFile(Path("Prefixed.twa").c_str()));

    std::unique_ptr<CTwArchiveFileV4> archive = OpenArchive(Path("Prefixed.twa").c_str(), 0);
    CTwArchiveFileV4::SEntryInfo info;
    ASSERT_TRUE(archive->GetEntryInfo("a.png", info));
    // Positions count from the start of the file, prefix included: 8232 + 80 = 8312 for the first
    // entry.
    EXPECT_EQ(info.Position, kPrefixSize + kArchiveDataStart);
    archive.reset();

    // The magic behind the prefix is not checked again: an archive written
    // with another one (in its header, the cipher key and the directory's copy) opens.
    Testing::SArchiveParts parts;
    ASSERT_TRUE(Testing::DecodeArchiveDirectory(file, parts));
    ASSERT_EQ(parts.Prefix.size(), kPrefixSize);
    // The header is also the key for the second header, and AssembleArchive enciphers with the
    // header it finds in the parts. The copy in the directory is changed too, because a copy that
    // differs from the header makes the archive invalid.
    memcpy(parts.Header.data(), "XXXX", 4);
    memcpy(parts.Directory.data() + Testing::DirectoryWord(parts.Directory, 0), "XXXX", 4);
    WriteBytes(Path("wrongmagic.twa"), Testing::AssembleArchive(parts));
    archive = OpenArchive(Path("wrongmagic.twa").c_str(), 0);
    CMemoryStream whole;
    ASSERT_TRUE(archive->ReadWholeFile(whole, "a.png", kOpenFlagsDefault));
    EXPECT_EQ(Text(whole), "abc");
    EXPECT_TRUE(IsPrefixedArchiveFile(Path("wrongmagic.twa").c_str()));

    CTwArchiveCreatorV4 plainCreator;
    plainCreator.CreateDefault(Path("plain.twa").c_str());
    AddText(plainCreator, "a.png", "abc");
    ASSERT_TRUE(plainCreator.Finish());
    EXPECT_FALSE(IsPrefixedArchiveFile(Path("plain.twa").c_str()));
    // Keeps the whole prefix but just 20 of the 80 header bytes behind it. That is answered with
    // false, while a missing file throws.
    file.resize(kPrefixSize + 20);
    WriteBytes(Path("cut.twa"), file);
    EXPECT_FALSE(IsPrefixedArchiveFile(Path("cut.twa").c_str()));
    EXPECT_THROW(IsPrefixedArchiveFile(Path("missing.twa").c_str()), CFileException);
}

TEST_F(ArchiveTest, EntriesAreAlignedWithFillerFromTheHeaderCrc) {
    CTwArchiveCreatorV4 creator;
    creator.CreateDefault(Path("filler.twa").c_str());
    AddText(creator, "a.png", "thirteen byte");
    ASSERT_TRUE(creator.Finish());
    const std::vector<uint8_t> file = Bytes(Path("filler.twa"));
    std::unique_ptr<CTwArchiveFileV4> archive = OpenArchive(Path("filler.twa").c_str(), 0);
    // The entry ends at 80 + 13 = 93, and the directory starts at the next multiple of 8.
    EXPECT_EQ(archive->GetDirectoryPosition(), 96u);
    // Entry at 80, 13 bytes: the state steps (93 mod 13) + 3 = 5 times, then one step per byte.
    uint32_t state = UpdateCrc32(file.data(), 16, 0);
    for (int i = 0; i < 5; ++i) state = state * 0x6C078965u + 1;
    // Positions 93, 94 and 95 are the filler, each the top byte of the state after one more step.
    // It depends just on the header and on where the gap starts, not on the entry's contents.
    for (uint32_t at = 93; at < 96; ++at) {
        state = state * 0x6C078965u + 1;
        EXPECT_EQ(file[at], state >> 24) << at;
    }
}

TEST_F(ArchiveTest, CreatorRefusesWhatItCannotStoreAndKeepsTheOldArchive) {
    const std::string target = Path("map.twa");
    CTempFolder::WriteDiskFile(target, "the old archive");
    {
        CTwArchiveCreatorV4 creator;
        creator.CreateDefault(target.c_str());
        // A second start throws but leaves the first one in force: the entries below still go into
        // the same archive.
        EXPECT_THROW(creator.CreateDefault(target.c_str()), CException);
        try {
            creator.CreateDefault(target.c_str());
        } catch (const CException& e) {
            EXPECT_EQ(e.GetMessage(), "Archive creator already initialized!");
        }
        AddText(creator, "a.xml", "first");
        CMemoryStream data;
        data.Write("second", 6);
        // Becomes "a.xml" when normalised, so it counts as a duplicate. The first entry stays.
        EXPECT_FALSE(creator.AddMemory("A.XML", data));
        EXPECT_FALSE(creator.AddMemory(std::string(272, 'n').c_str(), data));
        // The longest name that is accepted; one character more is refused in the line above.
        EXPECT_TRUE(creator.AddMemory(std::string(271, 'n').c_str(), data));
        EXPECT_FALSE(creator.AddMemory("", data));
        EXPECT_FALSE(creator.AddMemory("a.xml\\b.xml", data));  // its folder is a file
        EXPECT_FALSE(creator.AddFile(Path("no such file").c_str()));
        // Five refused additions, five errors. The two exceptions from CreateDefault above are not
        // counted among them.
        EXPECT_EQ(creator.GetErrors().size(), 5u);
        // One refused entry is enough to make Finish fail, so an archive with entries missing does
        // not take the place of the old one.
        EXPECT_FALSE(creator.Finish());
    }
    // Checked behind the block, when the creator has been destroyed: the target is untouched and
    // the temporary beside it is gone.
    EXPECT_EQ(CTempFolder::ReadDiskFile(target), "the old archive");
    EXPECT_NE(access((target + ".part").c_str(), F_OK), 0);

    // An abandoned creator leaves the old archive too; a finished one replaces it.
    {
        CTwArchiveCreatorV4 creator;
        creator.CreateDefault(target.c_str());
        AddText(creator, "a.xml", "first");
    }
    EXPECT_EQ(CTempFolder::ReadDiskFile(target), "the old archive");
    CTwArchiveCreatorV4 creator;
    creator.CreateDefault(target.c_str());
    AddText(creator, "a.xml", "first");
    EXPECT_TRUE(creator.Finish());
    CMemoryStream data;
    // Finish ends the adding; a later entry is refused instead of being written into the finished
    // archive, which still has the file and the root.
    EXPECT_FALSE(creator.AddMemory("late.xml", data));
    std::unique_ptr<CTwArchiveFileV4> archive = OpenArchive(target.c_str(), 0);
    EXPECT_EQ(archive->GetEntryCount(), 2u);
}

// The temporary beside the archive is made new: a stale one of a killed
// save goes, and a link planted under its name is removed, never written
// through.
TEST_F(ArchiveTest, TheTemporaryIsMadeNewAndNeverWrittenThroughALink) {
    const std::string victim = Path("victim.txt");
    CTempFolder::WriteDiskFile(victim, "not to be touched");
    for (const bool planted : {false, true}) {
        SCOPED_TRACE(planted ? "a planted link" : "a stale file");
        const std::string target = Path(planted ? "linked.twa" : "stale.twa");
        const std::string part = target + ".part";
        if (planted) {
            // Were the temporary opened through this link, the archive's bytes would land in the
            // victim file, whose text is compared below.
            ASSERT_EQ(symlink(victim.c_str(), part.c_str()), 0);
        } else {
            // Much longer than the new archive. Bytes left over from it would follow the
            // directory, and a file that goes on behind its directory is not a valid archive.
            CTempFolder::WriteDiskFile(part, std::string(100000, 'x'));
        }
        CTwArchiveCreatorV4 creator;
        creator.CreateDefault(target.c_str());
        AddText(creator, "a.xml", "first");
        ASSERT_TRUE(creator.Finish());
        EXPECT_EQ(CTempFolder::ReadDiskFile(victim), "not to be touched");
        struct stat info;
        // lstat looks at the name itself, so a link left behind would be found even though stat
        // would report the file it points to.
        EXPECT_NE(lstat(part.c_str(), &info), 0);
        ASSERT_EQ(lstat(target.c_str(), &info), 0);
        // The target has to be a regular file: renaming a planted link into place would leave a
        // link here.
        EXPECT_TRUE(S_ISREG(info.st_mode));
        std::unique_ptr<CTwArchiveFileV4> archive = OpenArchive(target.c_str(), 0);
        EXPECT_EQ(archive->GetEntryCount(), 2u);
    }
}

TEST_F(ArchiveTest, EntriesBeyond8192AreRefused) {
    CTwArchiveCreatorV4 creator;
    creator.CreateDefault(Path("full.twa").c_str());
    CMemoryStream data;
    data.Write("x", 1);
    char name[32];
    // 8191 files and the root fill the table.
    for (int i = 0; i < 8191; ++i) {
        snprintf(name, sizeof(name), "f%d.png", i);
        ASSERT_TRUE(creator.AddMemory(name, data)) << i;
    }
    // The name is new and short, so the full table is the one reason left to refuse it. The root
    // counts too: 8191 + 1 = 8192.
    EXPECT_FALSE(creator.AddMemory("one.png", data));
    EXPECT_FALSE(creator.Finish());
}

TEST_F(ArchiveTest, AddFolderAndAddFileStoreNoTimeUnlessAskedTo) {
    m_Disk.Write("Folder/A.xml", "a");
    m_Disk.Write("Folder/Sub/B.png", "b");
    m_Disk.Write("Folder/skip.txt", "s");
    m_Disk.Write("Kept/C.xml", "c");
    char saved[PATH_MAX];
    ASSERT_NE(getcwd(saved, sizeof(saved)), nullptr);
    // Entry names are made from the paths as given, so relative paths are needed to get names like
    // "folder\a.xml". The working folder belongs to the whole process and is set back at the end.
    ASSERT_EQ(chdir(m_Disk.Path().c_str()), 0);
    CTwArchiveCreatorV4 creator;
    creator.CreateDefault("out.twa");
    // Folder and mask match whatever their case. The mask keeps "skip.txt" out here, while the
    // empty mask in the next calls takes in files of other kinds.
    EXPECT_TRUE(creator.AddFolder("folder", "*.XML", false));
    EXPECT_TRUE(creator.AddFolder("FOLDER\\sub", "", true));
    EXPECT_TRUE(creator.AddFolder("kept", "", false, kArchiveTimeFromSource));
    EXPECT_TRUE(creator.AddFile("Folder/skip.txt", kArchiveTimeFromSource));
    CMemoryStream source;
    source.Write("d", 1);
    EXPECT_TRUE(creator.AddStream("d.xml", source, 0x01D0000012345678ull));
    EXPECT_TRUE(creator.Finish());
    // Opened in upper case although it was created in lower case: the archive's own path is also
    // found regardless of case.
    std::unique_ptr<CTwArchiveFileV4> archive = OpenArchive("OUT.TWA", 0);
    std::vector<CStr> names;
    archive->ListAll(names, EnumerateNoDirectories);
    EXPECT_EQ(names, (std::vector<CStr>{"folder\\a.xml", "folder\\sub\\b.png", "kept\\c.xml", "folder\\skip.txt",
                                        "d.xml"}));
    // A file read from the disk goes through a memory stream, whose time is 0.
    EXPECT_EQ(archive->GetFileInfo("folder\\a.xml", 0, nullptr).Time, 0u);
    EXPECT_EQ(archive->GetFileInfo("folder\\sub\\b.png", 0, nullptr).Time, 0u);
    const uint64_t diskTime = GetOSFileSystem().GetFileInfo("Kept/C.xml", 0, nullptr).Time;
    // If the disk gave 0 here, the comparison below could not tell a kept time from one that was
    // not stored.
    EXPECT_NE(diskTime, 0u);
    EXPECT_EQ(archive->GetFileInfo("kept\\c.xml", 0, nullptr).Time, diskTime);
    EXPECT_EQ(archive->GetFileInfo("folder\\skip.txt", 0, nullptr).Time,
              GetOSFileSystem().GetFileInfo("Folder/skip.txt", 0, nullptr).Time);
    EXPECT_EQ(archive->GetFileInfo("d.xml", 0, nullptr).Time, 0x01D0000012345678ull);
    ASSERT_EQ(chdir(saved), 0);
}

// The decoded length of each stored chunk of a chunked entry.
std::vector<uint32_t> StoredChunkSizes(const std::vector<uint8_t>& file, const CTwArchiveFileV4::SEntryInfo& info) {
    const auto key = CodecKeyBytes(GetArchiveCodecSettings().ChunkKey);
    std::vector<uint32_t> sizes;
    // A chunked entry is a row of frames, each a 4-byte length and a block of that many bytes. The
    // step of 4 + length leads from one frame to the next.
    for (uint64_t at = info.Position; at < info.Position + info.StoredSize;) {
        const uint32_t length = LoadLE32(file.data() + at);
        // The block is deciphered in place, so it is copied out first and the file's bytes stay as
        // they are for the CRC checks of the caller.
        std::vector<uint8_t> block(file.begin() + static_cast<std::ptrdiff_t>(at + 4),
                                   file.begin() + static_cast<std::ptrdiff_t>(at + 4 + length));
        EXPECT_TRUE(MixBlockHead(block.data(), length, key.data(), 16, false));
        // The raw length is the second word of the block and can be read only once the head has
        // been deciphered.
        sizes.push_back(LoadLE32(block.data() + 4));
        at += 4 + length;
    }
    return sizes;
}

TEST_F(ArchiveTest, ChunkedEntriesOfNoBytesOrWholeMebibytesEndWithAnEmptyChunkAndReadBack) {
    struct SCase {
        const char* Name;
        uint32_t Size;
        std::vector<uint32_t> Chunks;
    };
    // A chunk shorter than kArchiveChunkSize closes an entry. Two whole chunks are therefore
    // followed by an empty one, while one byte more than a chunk gives a second chunk of 1 that
    // closes the entry itself. No contents at all still need one empty chunk.
    const SCase cases[] = {
        {"empty.bin", 0, {0}},
        {"one.bin", kArchiveChunkSize, {kArchiveChunkSize, 0}},
        {"two.bin", 2 * kArchiveChunkSize, {kArchiveChunkSize, kArchiveChunkSize, 0}},
        {"more.bin", kArchiveChunkSize + 1, {kArchiveChunkSize, 1}},
        {"less.bin", kArchiveChunkSize - 1, {kArchiveChunkSize - 1}},
    };
    CTwArchiveCreatorV4 creator;
    creator.CreateDefault(Path("chunks.twa").c_str());
    std::vector<std::string> contents;
    for (const SCase& c : cases) {
        contents.push_back(SampleText(c.Size, c.Size));
        CChunkedMemStream chunked;
        chunked.Write(contents.back().data(), c.Size);
        EXPECT_TRUE(creator.AddChunked(c.Name, chunked));
    }
    ASSERT_TRUE(creator.Finish());
    const std::vector<uint8_t> file = Bytes(Path("chunks.twa"));
    Testing::SArchiveParts parts;
    ASSERT_TRUE(Testing::DecodeArchiveDirectory(file, parts));

    // Also the form without the empty last chunk, as older writers stored it.
    Testing::SArchiveParts older = parts;
    {
        std::unique_ptr<CTwArchiveFileV4> archive = OpenArchive(Path("chunks.twa").c_str(), 0);
        for (size_t i = 0; i < std::size(cases); ++i) {
            const SCase& c = cases[i];
            SCOPED_TRACE(c.Name);
            CTwArchiveFileV4::SEntryInfo info;
            ASSERT_TRUE(archive->GetEntryInfo(c.Name, info));
            EXPECT_EQ(info.Method, 2u);
            EXPECT_EQ(StoredChunkSizes(file, info), c.Chunks);
            // The stored CRC covers every chunk without its length word.
            uint32_t storedCrc = 0;
            // The same sums without a closing empty chunk, to patch into the older form of the
            // directory.
            uint32_t withoutEmpty = 0;
            uint32_t withoutEmptySize = 0;
            for (uint64_t at = info.Position; at < info.Position + info.StoredSize;) {
                const uint32_t length = LoadLE32(file.data() + at);
                // Skips a frame when it is the last one and the case ends in an empty chunk. For
                // "one.bin" the first chunk is counted and the second left out; for "empty.bin"
                // nothing is counted, and size and CRC stay 0.
                if (c.Chunks.back() != 0 || at + 4 + length < info.Position + info.StoredSize) {
                    withoutEmpty = UpdateCrc32(file.data() + at + 4, length, withoutEmpty);
                    withoutEmptySize += 4 + length;
                }
                storedCrc = UpdateCrc32(file.data() + at + 4, length, storedCrc);
                at += 4 + length;
            }
            EXPECT_EQ(info.StoredCrc, storedCrc);
            CMemoryStream whole;
            ASSERT_TRUE(archive->ReadWholeFile(whole, c.Name, kOpenFlagsDefault));
            // Compared as a truth value, as EXPECT_EQ would print two texts of a mebibyte or more
            // on a failure.
            EXPECT_TRUE(Text(whole) == contents[i]);

            const uint32_t entry = Testing::DirectoryEntryAt(
                older.Directory, static_cast<uint32_t>(Testing::DirectoryEntryIndex(older.Directory, c.Name)));
            // Just the size and the CRC in the entry change. The empty chunk's bytes stay in the
            // data, but the entry no longer reaches them.
            StoreLE32(older.Directory.data() + entry + kEntryStoredSizeOffset, withoutEmptySize);
            StoreLE32(older.Directory.data() + entry + kEntryStoredCrcOffset, withoutEmpty);
        }
    }
    WriteBytes(Path("older.twa"), Testing::AssembleArchive(older));
    std::unique_ptr<CTwArchiveFileV4> archive = OpenArchive(Path("older.twa").c_str(), 0);
    // The unpacked sizes in the directory are still the same, so the reader has to accept an entry
    // that is complete without its closing chunk.
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].Name);
        CMemoryStream whole;
        ASSERT_TRUE(archive->ReadWholeFile(whole, cases[i].Name, kOpenFlagsDefault));
        EXPECT_TRUE(Text(whole) == contents[i]);
    }
}

TEST_F(ArchiveTest, RawCopies) {
    CTwArchiveCreatorV4 creator;
    creator.CreateDefault(Path("raw.twa").c_str());
    AddText(creator, "a.png", "plain");
    AddText(creator, "b.xml", "coded");
    ASSERT_TRUE(creator.Finish());
    const std::vector<uint8_t> file = Bytes(Path("raw.twa"));
    std::unique_ptr<CTwArchiveFileV4> archive = OpenArchive(Path("raw.twa").c_str(), 0);

    CMemoryStream headers;
    // One byte in front shows that the copy goes on from the stream's position instead of
    // replacing its contents: 1 + 80 = 81.
    headers.Write("x", 1);
    archive->CopyRawHeaders(headers);
    ASSERT_EQ(headers.GetSize(), 81u);
    EXPECT_EQ(memcmp(headers.GetData() + 1, file.data(), 80), 0);
    CMemoryStream directory;
    uint64_t position = 0;
    archive->CopyRawDirectory(directory, position);
    EXPECT_EQ(position, archive->GetDirectoryPosition());
    // The directory is the last thing in the file, so its position and size add up to the file's
    // length.
    EXPECT_EQ(position + directory.GetSize(), file.size());
    // The bytes are compared with the file, not with the decoded directory: the copy is still
    // packed and enciphered.
    EXPECT_EQ(memcmp(directory.GetData(), file.data() + position, directory.GetSize()), 0);

    CMemoryStream entry;
    ASSERT_TRUE(archive->CopyRawEntry(entry, "a.png", kOpenFlagsDefault));
    // For a plain entry the copy is a record of 16 bytes and not the contents: the 8-byte position
    // in the archive and two words that are 0 here.
    ASSERT_EQ(entry.GetSize(), 16u);
    EXPECT_EQ(LoadLE64(entry.GetData()), 80u);
    EXPECT_EQ(LoadLE32(entry.GetData() + 8), 0u);
    EXPECT_EQ(LoadLE32(entry.GetData() + 12), 0u);
    // No codec registers an export operation: coded entries cannot be copied.
    EXPECT_FALSE(archive->CopyRawEntry(entry, "b.xml", kOpenFlagsDefault));
    EXPECT_FALSE(archive->CopyRawEntry(entry, "missing", kOpenFlagsDefault));
    EXPECT_FALSE(archive->CopyRawEntry(entry, ".", kOpenFlagsDefault));
}

TEST_F(ArchiveTest, GameDirectoryCodecWithTheTestEncoderAndOtherKeys) {
    {
        CTwArchiveCreatorV4 creator;
        try {
            creator.Create(Path("game.twa").c_str(), kGameDirectoryCodecId, false, CStr());
            ADD_FAILURE() << "created without an encoder";
        } catch (const CException& e) {
            EXPECT_EQ(e.GetMessage(), "Archive creator failed to get directory encoder!");
        }
    }
    CTwArchiveCreatorV4 creator;
    // Has to come before Create, which looks for the encoder at once and throws without one, as
    // shown above.
    creator.SetDirectoryEncoder(Testing::EncodeGameDirectoryBlock);
    creator.Create(Path("game.twa").c_str(), kGameDirectoryCodecId, false, CStr());
    AddText(creator, "config\\language.xml", "<root/>");
    ASSERT_TRUE(creator.Finish());
    std::unique_ptr<CTwArchiveFileV4> archive = OpenArchive(Path("game.twa").c_str(), kGameDirectoryCodecId);
    CMemoryStream whole;
    ASSERT_TRUE(archive->ReadWholeFile(whole, "config\\language.xml", kOpenFlagsDefault));
    EXPECT_EQ(Text(whole), "<root/>");
    // The archive is in order, but the caller insists on another directory codec. Passing 0 or the
    // right id opens it.
    ExpectInvalid(Path("game.twa"), kDefaultDirectoryCodecId);

    // Archives are readable only with the keys they were written with.
    const SArchiveCodecSettings original = GetArchiveCodecSettings();
    SArchiveCodecSettings other = original;
    // The test encoder also reads this key when it runs, so the change must come after the archive
    // has been written.
    other.BlockKey2[0] ^= 1;
    SetArchiveCodecSettings(other);
    ExpectInvalid(Path("game.twa"));
    // Starts from the original again; otherwise the first changed key would still be in place and
    // could be the cause of the second refusal.
    other = original;
    other.HeaderKey[3] ^= 0x100;
    SetArchiveCodecSettings(other);
    ExpectInvalid(Path("game.twa"));
    // Other tests in the same process use these settings. Opening the archive once more proves
    // that they are back and that the file itself was good throughout.
    SetArchiveCodecSettings(original);
    EXPECT_NO_THROW(OpenArchive(Path("game.twa").c_str(), 0));
}

TEST_F(ArchiveTest, ArchivesInMemoryAndVersionFour) {
    CTwArchiveCreatorV4 creator;
    creator.CreateDefault(Path("v.twa").c_str());
    AddText(creator, "a.png", "abc");
    ASSERT_TRUE(creator.Finish());

    // Version 4 enciphers the copy of the second header in the directory.
    Testing::SArchiveParts parts;
    ASSERT_TRUE(Testing::DecodeArchiveDirectory(Bytes(Path("v.twa")), parts));
    StoreLE32(parts.Header.data() + kHeaderVersionOffset, 4);
    const uint32_t a = Testing::DirectoryWord(parts.Directory, 0);
    // The header copy has to carry version 4 as well, as it is compared with the header in front.
    memcpy(parts.Directory.data() + a, parts.Header.data(), 16);
    // The copy of the second header lies behind the 16 bytes of the first. It is enciphered with
    // the changed header as key, so the version must have been set before this line.
    ASSERT_TRUE(GetEncipher(kHeaderCipherId)(parts.Directory.data() + a + 16, 64, parts.Header.data(), 16));
    const std::vector<uint8_t> file = Testing::AssembleArchive(parts);
    WriteBytes(Path("v4.twa"), file);
    EXPECT_NO_THROW(OpenArchive(Path("v4.twa").c_str(), 0));

    // The test keeps its own share of the stream to be able to shorten it later, while the archive
    // reads from it.
    auto memory = std::make_shared<CMemoryStream>();
    memory->Write(file.data(), static_cast<uint32_t>(file.size()));
    std::unique_ptr<CTwArchiveFileV4> archive = OpenArchiveFromStream(memory, "in memory", 0);
    CMemoryStream whole;
    ASSERT_TRUE(archive->ReadWholeFile(whole, "a.png", kOpenFlagsDefault));
    EXPECT_EQ(Text(whole), "abc");
    RawFileHandle handle;
    uint32_t size;
    EXPECT_FALSE(archive->OpenRaw("a.png", handle, size));  // no disk file

    // Copy errors reach the caller.
    memory->SetSize(40);
    CMemoryStream copy;
    uint64_t position = 0;
    EXPECT_THROW(archive->CopyRawHeaders(copy), CFileException);
    EXPECT_THROW(archive->CopyRawDirectory(copy, position), CFileException);
}

// --- corrupted archives --------------------------------------------------------

class CorruptArchiveTest : public ArchiveTest {
protected:
    // Builds one good archive with a packed, a plain and a chunked entry and takes it apart. The
    // base part must run first, because the block encoder used here is found among the registered
    // codecs.
    void SetUp() override {
        ArchiveTest::SetUp();
        // "b.png" holds one chunk frame that decodes to nothing: [length][empty block].
        const auto chunkKey = CodecKeyBytes(GetArchiveCodecSettings().ChunkKey);
        // An input of no bytes still gives a block with a head, so there is something to store, to
        // sum and to damage.
        m_EmptyChunk = Testing::EncodeWith(GetBlockEncoder(kMixingCodecId), {}, chunkKey.data(), 16);
        std::string emptyChunk(4, '\0');
        StoreLE32(emptyChunk.data(), static_cast<uint32_t>(m_EmptyChunk.size()));
        emptyChunk.append(m_EmptyChunk.begin(), m_EmptyChunk.end());

        CTwArchiveCreatorV4 creator;
        creator.CreateDefault(Path("good.twa").c_str());
        AddText(creator, "a\\one.xml", SampleText(3000, 7));
        AddText(creator, "b.png", emptyChunk);
        CChunkedMemStream chunked;
        // Longer than one chunk, so the entry has a second chunk of 100 bytes.
        const std::string big = SampleText(kArchiveChunkSize + 100, 8);
        chunked.Write(big.data(), static_cast<uint32_t>(big.size()));
        EXPECT_TRUE(creator.AddChunked("c.bin", chunked));
        ASSERT_TRUE(creator.Finish());
        m_Good = Bytes(Path("good.twa"));
        ASSERT_TRUE(Testing::DecodeArchiveDirectory(m_Good, m_Parts));
    }

    // Gives the offset of an entry in the decoded directory. It holds for copies of the parts as
    // well, as long as the entries in them have not been moved.
    uint32_t Entry(const char* name) const {
        const int32_t index = Testing::DirectoryEntryIndex(m_Parts.Directory, name);
        EXPECT_GE(index, 0) << name;
        return Testing::DirectoryEntryAt(m_Parts.Directory, static_cast<uint32_t>(index));
    }
    // These read the untouched parts of the fixture. A case can overwrite words 0, 4 or 8 in its
    // own copy and still calculate from the good offsets.
    uint32_t A() const { return Testing::DirectoryWord(m_Parts.Directory, 0); }
    uint32_t B() const { return Testing::DirectoryWord(m_Parts.Directory, 4); }
    uint32_t C() const { return Testing::DirectoryWord(m_Parts.Directory, 8); }
    void Set(Testing::SArchiveParts& parts, uint32_t at, uint32_t value) const {
        StoreLE32(parts.Directory.data() + at, value);
    }

    std::vector<uint8_t> m_Good;
    // Left as it is by the tests: each case changes a copy, so no damage carries over to the next
    // one.
    Testing::SArchiveParts m_Parts;
    std::vector<uint8_t> m_EmptyChunk;
};

TEST_F(CorruptArchiveTest, BrokenFilesAndDirectoriesAreInvalid) {
    // The unchanged archive opens, so each refusal below is due to the case's own change.
    EXPECT_NO_THROW(OpenArchive(Path("good.twa").c_str(), 0));
    struct SCase {
        const char* Name;
        std::function<void(Testing::SArchiveParts&)> Mutate;
    };
    const uint32_t one = Entry("a\\one.xml");
    const uint32_t root = Entry(".");
    // The changes are made to decoded parts, and the directory's size and CRC are calculated again
    // afterwards. What refuses these archives is therefore a check of the contents and not a
    // checksum.
    const SCase cases[] = {
        {"entry count beyond the entry block", [&](auto& p) { Set(p, B(), 0x7FFFFFFF); }},
        {"entry count one too many", [&](auto& p) { Set(p, B(), Testing::DirectoryWord(p.Directory, B()) + 1); }},
        {"header copy block beyond the directory",
         [&](auto& p) { Set(p, 0, static_cast<uint32_t>(p.Directory.size())); }},
        {"header copy block before the directory header", [&](auto& p) { Set(p, 0, 8); }},
        {"entry block inside the header copy block", [&](auto& p) { Set(p, 4, A() + 50); }},
        {"hash table beyond the directory", [&](auto& p) { Set(p, 8, static_cast<uint32_t>(p.Directory.size()) - 2); }},
        {"hash table before the entry block", [&](auto& p) { Set(p, 8, B()); }},
        {"name length of 5000", [&](auto& p) { Set(p, one + kEntryNameLengthOffset, 5000); }},
        {"name length of 0", [&](auto& p) { Set(p, one + kEntryNameLengthOffset, 0); }},
        {"file name beyond the name", [&](auto& p) { Set(p, one + kEntryFileNameOffset, 300); }},
        {"first child inside an entry", [&](auto& p) { Set(p, root + kEntryFirstChildOffset, 4); }},
        {"next sibling beyond the entries", [&](auto& p) { Set(p, one + kEntryNextSiblingOffset, 0x7FFFFFF0); }},
        {"slot count not a power of two", [&](auto& p) { Set(p, C(), 3); }},
        {"slot count beyond the directory", [&](auto& p) { Set(p, C(), 0x10000000); }},
        {"slot naming no entry",
         [&](auto& p) {
             // The slots start behind the count word and are 8 bytes each. The used ones, with a
             // CRC other than 0, get offset 6, which lies inside the first entry and is the start
             // of none.
             for (uint32_t at = C() + 4; at < p.Directory.size(); at += 8) {
                 if (Testing::DirectoryWord(p.Directory, at) != 0) Set(p, at + 4, 6);
             }
         }},
        {"entry inside the headers", [&](auto& p) { StoreLE64(p.Directory.data() + one + kEntryPositionOffset, 40); }},
        {"entry reaching into the directory",
         [&](auto& p) { Set(p, one + kEntryStoredSizeOffset, static_cast<uint32_t>(p.Data.size()) + 1); }},
        {"entry beyond the file",
         [&](auto& p) { StoreLE64(p.Directory.data() + one + kEntryPositionOffset, 1ull << 40); }},
        {"unknown codec in the codec table", [&](auto& p) { Set(p, A() + 80 + 4 * 3, 0x12345678); }},
        {"header copy differs", [&](auto& p) { p.Directory[A() + 1] ^= 1; }},
        {"second header copy differs", [&](auto& p) { p.Directory[A() + 40] ^= 1; }},
        {"directory too short for its header", [&](auto& p) { p.Directory.resize(40); }},
        {"version 6",
         [&](auto& p) {
             // Header and copy get the same version; with just one changed, the comparison of the
             // two would already refuse the archive.
             StoreLE32(p.Header.data() + 4, 6);
             StoreLE32(p.Directory.data() + A() + 4, 6);
         }},
        {"unknown header cipher", [&](auto& p) { StoreLE32(p.Header.data() + 12, 0x1234); }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Testing::SArchiveParts parts = m_Parts;
        c.Mutate(parts);
        std::vector<uint8_t> file;
        if (LoadLE32(parts.Header.data() + kHeaderCipherOffset) != kHeaderCipherId) {
            // Without its cipher the second header cannot be put together: change the header only.
            file = m_Good;
            memcpy(file.data(), parts.Header.data(), kArchiveHeaderSize);
        } else {
            file = Testing::AssembleArchive(parts);
        }
        WriteBytes(Path("bad.twa"), file);
        ExpectInvalid(Path("bad.twa"));
    }

    // Damage to the file itself.
    struct SFileCase {
        const char* Name;
        std::function<void(std::vector<uint8_t>&)> Mutate;
    };
    // These changes are made to the finished bytes with nothing calculated again, so here the
    // length, magic, cipher and CRC checks themselves are reached.
    const SFileCase fileCases[] = {
        {"one byte appended", [](auto& f) { f.push_back(0); }},
        {"last byte cut", [](auto& f) { f.pop_back(); }},
        {"directory byte flipped (its CRC)", [](auto& f) { f[f.size() - 3] ^= 0x10; }},
        {"second header flipped", [](auto& f) { f[20] ^= 0x10; }},
        {"no magic", [](auto& f) { f[0] = 'X'; }},
        {"only the header", [](auto& f) { f.resize(16); }},
        {"too short for a header", [](auto& f) { f.resize(5); }},
        {"empty", [](auto& f) { f.clear(); }},
        {"prefix magic without the rest",
         [](auto& f) {
             // A correct start of a prefix, but 8 bytes long, so the file must be refused before
             // anything behind the magic is relied on.
             f.assign({'D', 'U', 'Z', 'O', 1, 0, 0, 0});
         }},
    };
    for (const SFileCase& c : fileCases) {
        SCOPED_TRACE(c.Name);
        std::vector<uint8_t> file = m_Good;
        c.Mutate(file);
        WriteBytes(Path("bad file.twa"), file);
        ExpectInvalid(Path("bad file.twa"));
    }
    try {
        OpenArchive(Path("missing.twa").c_str(), 0);
        ADD_FAILURE() << "opened a missing archive";
    } catch (const CFileException& e) {
        // A missing archive is told apart from a damaged one by its kind.
        EXPECT_EQ(e.GetKind(), FileErrorNotFound);
    }
}

TEST_F(CorruptArchiveTest, BrokenEntriesAreInvalidWhenRead) {
    // Turns the position in the directory into an index in the parts' data, which starts at byte
    // 80 of the file. This fits because the fixture's archive has no prefix.
    const auto storedAt = [&](const char* name) {
        return LoadLE64(m_Parts.Directory.data() + Entry(name) + kEntryPositionOffset) - kArchiveDataStart;
    };
    struct SCase {
        const char* Name;
        const char* Entry;
        std::function<void(Testing::SArchiveParts&)> Mutate;
    };
    const SCase cases[] = {
        {"stored byte of a coded entry flipped", "a\\one.xml",
         [&](auto& p) { p.Data[storedAt("a\\one.xml") + 20] ^= 1; }},
        {"stored byte of a plain entry flipped", "b.png", [&](auto& p) { p.Data[storedAt("b.png") + 5] ^= 1; }},
        {"stored byte of a chunk flipped", "c.bin", [&](auto& p) { p.Data[storedAt("c.bin") + 30] ^= 1; }},
        {"block claiming a raw length of 4 GiB", "a\\one.xml",
         [&](auto& p) {
             // Re-frame the entry's block with word 1 = 0xFFFFFFFF and a matching stored CRC.
             const uint32_t entry = Entry("a\\one.xml");
             // The first 64 bytes of the directory entry are the key of its own block, so they are
             // needed both to open the frame and to close it again.
             uint8_t key[64];
             memcpy(key, p.Directory.data() + entry, 64);
             uint8_t* block = p.Data.data() + storedAt("a\\one.xml");
             const uint32_t stored = LoadLE32(p.Directory.data() + entry + kEntryStoredSizeOffset);
             std::vector<uint8_t> frame(block, block + stored);
             uint8_t* out = nullptr;
             uint32_t length = 0;
             // Decoding leaves the frame deciphered in place.
             ASSERT_TRUE(
                 GetBlockDecoder(kMixingCodecId)(frame.data(), stored, &out, &length, CheckedAlloc, key, 64, 100000));
             // The unpacked contents are of no use here. The frame that was deciphered on the way
             // is what gets changed.
             CheckedFree(out);
             // Word 1 of a block is its raw length, so the block now claims 4 GiB less one byte
             // while holding the same packed bytes.
             StoreLE32(frame.data() + 4, 0xFFFFFFFFu);
             ASSERT_TRUE(MixBlockHead(frame.data(), stored, key, 64, true));
             memcpy(block, frame.data(), stored);
             // Without a new stored CRC the entry would be refused for its checksum, and the
             // claimed length would never be looked at.
             Set(p, entry + kEntryStoredCrcOffset, UpdateCrc32(block, stored, 0));
         }},
        {"chunk length beyond the file", "c.bin",
         [&](auto& p) { StoreLE32(p.Data.data() + storedAt("c.bin"), 0x7FFFFFF0); }},
        {"chunk length of zero", "c.bin", [&](auto& p) { StoreLE32(p.Data.data() + storedAt("c.bin"), 0); }},
        {"chunk that decodes to nothing", "b.png",
         [&](auto& p) {
             const uint32_t entry = Entry("b.png");
             // The plain contents of "b.png" are already a length word and a block, so a new
             // method in the flags turns them into a chunked entry. It claims 5 bytes, but its
             // chunk gives none.
             Set(p, entry + kEntryFlagsOffset, ArchiveMethodChunked);
             Set(p, entry + kEntrySizeOffset, 5);
             // For chunked entries the CRC leaves out the length words, so it is taken over the
             // block alone.
             Set(p, entry + kEntryStoredCrcOffset,
                 UpdateCrc32(m_EmptyChunk.data(), static_cast<uint32_t>(m_EmptyChunk.size()), 0));
         }},
        {"chunks behind the empty last chunk", "b.png",
         [&](auto& p) {
             // b.png becomes a chunked entry of 5 bytes stored at the end of the
             // data: [5 bytes][empty chunk][one chunk too many], its CRC over
             // the first two, so only the stored size tells.
             const auto key = CodecKeyBytes(GetArchiveCodecSettings().ChunkKey);
             const std::vector<uint8_t> five =
                 Testing::EncodeWith(GetBlockEncoder(kMixingCodecId), {'a', 'b', 'c', 'd', 'e'}, key.data(), 16);
             const uint32_t entry = Entry("b.png");
             // Taken before the frames are appended, so it points at the first of them. The
             // directory moves back by their size when the archive is assembled.
             const uint64_t position = kArchiveDataStart + p.Data.size();
             uint32_t storedCrc = 0;
             uint32_t storedSize = 0;
             const std::vector<uint8_t>* chunks[] = {&five, &m_EmptyChunk, &m_EmptyChunk};
             for (size_t i = 0; i < std::size(chunks); ++i) {
                 const std::vector<uint8_t>& chunk = *chunks[i];
                 uint8_t length[4];
                 StoreLE32(length, static_cast<uint32_t>(chunk.size()));
                 p.Data.insert(p.Data.end(), length, length + 4);
                 p.Data.insert(p.Data.end(), chunk.begin(), chunk.end());
                 if (i < 2) storedCrc = UpdateCrc32(chunk.data(), static_cast<uint32_t>(chunk.size()), storedCrc);
                 // Counts all three frames, unlike the CRC above.
                 storedSize += 4 + static_cast<uint32_t>(chunk.size());
             }
             Set(p, entry + kEntryFlagsOffset, ArchiveMethodChunked);
             Set(p, entry + kEntrySizeOffset, 5);
             StoreLE64(p.Directory.data() + entry + kEntryPositionOffset, position);
             Set(p, entry + kEntryStoredSizeOffset, storedSize);
             Set(p, entry + kEntryStoredCrcOffset, storedCrc);
         }},
        {"entry size larger than its chunks", "c.bin",
         [&](auto& p) { Set(p, Entry("c.bin") + kEntrySizeOffset, kArchiveChunkSize + 101); }},
        {"chunked entry claiming 4 GiB", "c.bin",
         [&](auto& p) { Set(p, Entry("c.bin") + kEntrySizeOffset, 0xFFFFFFFFu); }},
        {"entry size smaller than its block", "a\\one.xml",
         [&](auto& p) { Set(p, Entry("a\\one.xml") + kEntrySizeOffset, 2999); }},
        {"method without a codec", "a\\one.xml", [&](auto& p) { Set(p, Entry("a\\one.xml") + kEntryFlagsOffset, 5); }},
    };
    // Also inside one lookup burst, where every case writes another file at
    // the same path.
    for (const bool inBurst : {false, true}) {
        // The optional keeps the burst alive to the end of the loop body, over all cases, and
        // leaves it out in the first round.
        std::optional<CFileLookupBurst> burst;
        if (inBurst) burst.emplace();
        for (const SCase& c : cases) {
            SCOPED_TRACE(c.Name);
            SCOPED_TRACE(inBurst ? "in a burst" : "outside a burst");
            Testing::SArchiveParts parts = m_Parts;
            c.Mutate(parts);
            WriteBytes(Path("bad entry.twa"), Testing::AssembleArchive(parts));
            // Stands outside the try block: opening has to succeed, as the damage is to be found
            // when the entry is read.
            std::unique_ptr<CTwArchiveFileV4> archive = OpenArchive(Path("bad entry.twa").c_str(), 0);
            CMemoryStream whole;
            try {
                archive->ReadWholeFile(whole, c.Entry, kOpenFlagsDefault);
                ADD_FAILURE() << "read";
            } catch (const CFileException& e) {
                EXPECT_EQ(e.GetKind(), FileErrorInvalid);
                EXPECT_EQ(e.GetPath(), (Path("bad entry.twa") + "\\" + c.Entry).c_str());
            }
        }
    }
}

// In a lookup burst an archive's bytes are read in blocks that are kept until
// the burst ends.  Entries smaller and larger than a block, stored, coded and
// chunked, read in any order and alternately from two archives of the same
// layout, are what was stored; a change made on the disk shows in the next
// burst and outside a burst.
TEST_F(ArchiveTest, EntriesReadInALookupBurstAreWhatTheDiskHolds) {
    const char* files[2] = {"first.twa", "second.twa"};
    std::map<std::string, std::string> contents[2];
    for (uint32_t a = 0; a < 2; ++a) {
        CTwArchiveCreatorV4 creator;
        creator.CreateDefault(Path(files[a]).c_str());
        const uint32_t sizes[] = {1, 700, 3000, 20000, 70000, 300000};
        for (uint32_t i = 0; i < std::size(sizes); ++i) {
            for (const char* extension : {".xml", ".png"}) {
                const std::string name = "data\\" + std::to_string(i) + extension;
                // Both archives have the same names and raw sizes, but seeds 100 apart, so bytes
                // kept from the one and handed out for the other would show.
                contents[a][name] = SampleText(sizes[i], 100 * a + i);
                AddText(creator, name.c_str(), contents[a][name]);
            }
        }
        const std::string big = SampleText(kArchiveChunkSize + 5000, 50 + a);
        contents[a]["save\\big.bin"] = big;
        CChunkedMemStream chunked;
        chunked.Write(big.data(), static_cast<uint32_t>(big.size()));
        EXPECT_TRUE(creator.AddChunked("save\\big.bin", chunked));
        ASSERT_TRUE(creator.Finish());
    }
    std::unique_ptr<CTwArchiveFileV4> archives[2] = {OpenArchive(Path(files[0]).c_str(), 0),
                                                     OpenArchive(Path(files[1]).c_str(), 0)};
    {
        CFileLookupBurst burst;
        // The second pass finds every block kept.
        for (int pass = 0; pass < 2; ++pass) {
            // Goes through the names backwards and takes each from both archives in turn, so reads
            // jump about in the files instead of running along them.
            for (auto it = contents[0].rbegin(); it != contents[0].rend(); ++it) {
                for (uint32_t a = 0; a < 2; ++a) {
                    SCOPED_TRACE(files[a] + (" " + it->first));
                    CMemoryStream whole;
                    ASSERT_TRUE(archives[a]->ReadWholeFile(whole, it->first.c_str(), kOpenFlagsDefault));
                    EXPECT_EQ(Text(whole), contents[a][it->first]);
                }
            }
        }
    }

    CTwArchiveFileV4::SEntryInfo info;
    ASSERT_TRUE(archives[0]->GetEntryInfo("data\\2.xml", info));
    // Makes sure that the byte changed below, the eleventh stored one, still belongs to this
    // entry.
    ASSERT_GT(info.StoredSize, 10u);
    const auto read = [&] {
        CMemoryStream whole;
        archives[0]->ReadWholeFile(whole, "data\\2.xml", kOpenFlagsDefault);
        return Text(whole);
    };
    {
        CFileLookupBurst burst;
        // A burst that ends before the change. What it kept of this entry must not be used again
        // by the next one.
        EXPECT_EQ(read(), contents[0]["data\\2.xml"]);
    }
    // A stored byte of the entry changed in place, in the file the archive has open.
    FILE* file = fopen(Path(files[0]).c_str(), "r+b");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(fseek(file, static_cast<long>(info.Position + 10), SEEK_SET), 0);
    const int old = fgetc(file);
    // The read moved on by one byte, so it has to be undone. On a stream opened for both, C also
    // asks for a seek between reading and writing.
    ASSERT_EQ(fseek(file, static_cast<long>(info.Position + 10), SEEK_SET), 0);
    fputc(old ^ 1, file);
    // Closing writes out the buffered byte, which must be on the disk before the archive reads
    // again.
    fclose(file);
    for (const bool inBurst : {true, false}) {
        SCOPED_TRACE(inBurst ? "in the next burst" : "outside a burst");
        std::optional<CFileLookupBurst> burst;
        if (inBurst) burst.emplace();
        try {
            // Contents that read well would mean that old bytes were used, so the refusal proves
            // that the disk was read again.
            read();
            ADD_FAILURE() << "read";
        } catch (const CFileException& e) {
            EXPECT_EQ(e.GetKind(), FileErrorInvalid);
        }
    }
}

}  // namespace
