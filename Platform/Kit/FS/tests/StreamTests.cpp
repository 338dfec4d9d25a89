// Kit streams: chunk headers and versions, FindChunk, short data.

#include <cstring>
#include <vector>

#include "Platform/Kit/FS/Stream.h"
#include "Platform/Kit/Testing/KitTest.h"
#include "Platform/Kit/Writer/ChunkWriter.h"

namespace {

using namespace Platform::Kit;
using KitStreams = Platform::Kit::Testing::KitDataTest;
using Platform::Kit::Writer::ChunkWriter;

// The version word holds the marker 0x5457 in its high half, the major in the next byte and the
// minor in the lowest, so (2, 7) gives 0x54570207.
TEST_F(KitStreams, ChunkHeadersAreTwelveLittleEndianBytesWithOurVersionWord) {
    EXPECT_EQ(kStreamVersion, 0x54570100u);
    EXPECT_EQ(MakeStreamVersion(2, 7), 0x54570207u);
    Stream* out = Stream::OpenMemory(nullptr, 0, true);
    ASSERT_TRUE(out->WriteChunkHeader(0x10, 0x0102, MakeStreamVersion(1, 3)));
    // Type, size and version follow one another as three 32-bit words, low byte first: size 0x0102
    // is stored as 02 01 00 00.
    const std::vector<uint8_t> expected = {0x10, 0, 0, 0, 0x02, 0x01, 0, 0, 0x03, 0x01, 0x57, 0x54};
    EXPECT_EQ(out->Memory(), expected);
    out->Close();
}

TEST_F(KitStreams, FindChunkSkipsOtherChunksAndRefusesForeignOrNewerOnes) {
    ChunkWriter w;
    w.Begin(0x1B).U32(1).U32(2).End();
    w.Begin(0x2B).End();
    w.Begin(0x10, MakeStreamVersion(1, 9)).U32(0xABCD).End();  // a newer minor is fine
    w.Begin(0x10, MakeStreamVersion(2, 0)).End();
    const std::vector<uint8_t> bytes = w.Take();
    Stream* s = Stream::OpenMemory(bytes.data(), static_cast<uint32_t>(bytes.size()));
    uint32_t size = 0, version = 0, value = 0;
    // The search steps over the 8-byte payload of 0x1B and the empty 0x2B before it accepts the
    // first 0x10.
    ASSERT_TRUE(s->FindChunk(0x10, &size, &version));
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(version, MakeStreamVersion(1, 9));
    // Clump::StreamRead relies on this equality to tell that its chunk has already been found.
    EXPECT_EQ(s->LastChunk().payloadStart, s->Tell());
    // Reading the 4 payload bytes leaves the stream at the next header, so the second search meets
    // the major 2 chunk.
    ASSERT_EQ(s->Read(&value, 4), 4u);
    EXPECT_EQ(value, 0xABCDu);
    EXPECT_FALSE(s->FindChunk(0x10, &size, &version));  // major 2
    EXPECT_NE(GetLastErrorMessage().find("newer"), std::string::npos);
    s->Close();

    // Another marker is not ours, wherever it stands.
    ChunkWriter foreign;
    // The high half of 0x00000310 is 0, not the marker, so the search fails here and does not go
    // on to the valid 0x10 behind it.
    foreign.Begin(0x1B, 0x00000310).End();
    foreign.Begin(0x10).End();
    const std::vector<uint8_t> other = foreign.Take();
    s = Stream::OpenMemory(other.data(), static_cast<uint32_t>(other.size()));
    EXPECT_FALSE(s->FindChunk(0x10, nullptr, nullptr));
    Error e{};
    EXPECT_EQ(GetLastError(&e)->errorCode, ERR_BAD_DATA);
    s->Close();
}

TEST_F(KitStreams, ShortDataEndsTheSearchCleanly) {
    ChunkWriter w;
    w.Begin(0x1B).U32(1).End();
    std::vector<uint8_t> bytes = w.Take();
    struct Case {
        const char* what;
        size_t keep;
        int32_t code;
    };
    // Missing chunk, cut header, a chunk running past the end.
    for (const Case& c : {Case{"no chunk", bytes.size(), ERR_NOT_FOUND}, Case{"cut header", 7, ERR_BAD_DATA},
                          Case{"cut payload", 14, ERR_BAD_DATA}}) {
        // The whole buffer is 16 bytes, a 12-byte header and one u32: 7 bytes cut the header, and
        // 14 leave 2 of the 4 payload bytes.
        SCOPED_TRACE(c.what);
        Stream* s = Stream::OpenMemory(bytes.data(), static_cast<uint32_t>(c.keep));
        EXPECT_FALSE(s->FindChunk(0x10, nullptr, nullptr));
        Error e{};
        EXPECT_EQ(GetLastError(&e)->errorCode, c.code);
        s->Close();
    }
    Stream* s = Stream::OpenMemory(bytes.data(), static_cast<uint32_t>(bytes.size()));
    EXPECT_TRUE(s->Skip(10));
    // After skipping 10 of 16 bytes 6 are left; asking for 7 fails, yet the stream moves to its
    // end.
    EXPECT_FALSE(s->Skip(7));
    EXPECT_EQ(s->Remaining(), 0u);
    EXPECT_FALSE(s->Write("x", 1));  // read streams do not write
    s->Close();
}

}  // namespace
