/*
 * Tests the packed two-dimensional arrays of 1, 4 and 8 bits per element: where an element lies in
 * the buffer, how runs and discs are clipped, merging, and storage. The storage tests share the
 * helpers Write and Read, which put one object in a "root" block and fetch it back through the
 * class factory. The last test edits the XML that Write produced, to check that sizes which
 * contradict each other are refused.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EGameLogic/Core/2DBitArray.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

using EGL::C2DArray1Bit;
using EGL::C2DArray4Bit;
using EGL::C2DArray8Bit;

TEST(BitArray, LayoutOfTheElements) {
    C2DArray8Bit bytes;
    bytes.SetSize(5, 3);
    // The width of 5 is rounded up to a stride of 8, so three rows take 24 bytes.
    EXPECT_EQ(bytes.GetSizeXEx(), 8);
    EXPECT_EQ(bytes.GetBufferSize(), 24u);
    bytes.Set(4, 2, 0xAB);
    // Row 2 starts at byte 2 x 8 = 16, so x = 4 lands at byte 20.
    EXPECT_EQ(bytes.GetArray()[20], 0xAB);
    EXPECT_EQ(bytes.Get(4, 2), 0xABu);
    bytes.Set(5, 2, 1);  // outside the width: ignored
    EXPECT_EQ(bytes.Get(5, 2), 0u);

    C2DArray4Bit nibbles;
    nibbles.SetSize(3, 2);
    EXPECT_EQ(nibbles.GetSizeXEx(), 8);
    nibbles.Set(1, 1, 0xF);
    // Element 1 x 8 + 1 = 9 shares byte 4 with element 8; the odd one takes the high half.
    EXPECT_EQ(nibbles.GetArray()[4], 0xF0);

    C2DArray1Bit bits;
    bits.SetSize(40, 3);
    EXPECT_EQ(bits.GetSizeXEx(), 64);
    EXPECT_EQ(bits.GetBufferSize(), 24u);  // 6 words: an even number
    bits.Set(33, 1, 1);
    EXPECT_EQ(bits.GetArray()[12], 0x02);  // bit 97: word 3, bit 1
}

TEST(BitArray, RunsAndDiscs) {
    C2DArray1Bit bits;
    bits.SetSize(10, 10);
    // A run sets its start and the given number of cells after it: -3 with length 5 ends at 2, so
    // three cells remain inside the row.
    bits.SetRun(-3, 0, 5);
    for (int32_t x = 0; x < 10; ++x) EXPECT_EQ(bits.Get(x, 0), x <= 2 ? 1u : 0u) << x;
    bits.SetRun(8, 1, 5);  // clamped at the right
    EXPECT_EQ(bits.Get(8, 1) + bits.Get(9, 1), 2u);
    // Comparing the whole buffer also shows bits set in the padding past the width, which Get
    // would not report.
    const std::vector<uint8_t> before = bits.GetArray();
    bits.SetRun(-9, 2, 5);  // ends left of 0
    bits.SetRun(10, 2, 5);  // starts past the width
    bits.SetRun(0, 10, 5);  // past the height
    bits.SetRun(0, -1, 5);
    EXPECT_EQ(bits.GetArray(), before);

    C2DArray1Bit disc;
    disc.SetSize(32, 32);
    disc.FillCircle(5, 6, 0);
    int32_t set = 0;
    for (int32_t y = 0; y < 32; ++y) {
        for (int32_t x = 0; x < 32; ++x) set += static_cast<int32_t>(disc.Get(x, y));
    }
    EXPECT_EQ(set, 1);
    EXPECT_EQ(disc.Get(5, 6), 1u);
    // The disc test below expects 0 at (5, 6), so it relies on SetSize clearing the buffer even
    // when the size does not change.
    disc.SetSize(32, 32);
    disc.FillCircle(16, 16, 5);
    set = 0;
    for (int32_t y = 0; y < 32; ++y) {
        for (int32_t x = 0; x < 32; ++x) {
            const int32_t d2 = (x - 16) * (x - 16) + (y - 16) * (y - 16);
            // Cells with a squared distance from 17 to 48 are left unchecked here, since rounding
            // decides them; the count below bounds them as a group.
            if (d2 <= 16) EXPECT_EQ(disc.Get(x, y), 1u) << x << "," << y;   // well inside
            if (d2 >= 49) EXPECT_EQ(disc.Get(x, y), 0u) << x << "," << y;  // well outside
            set += static_cast<int32_t>(disc.Get(x, y));
        }
    }
    // The area is about 78.5, so counts from 59 to 98 pass.
    EXPECT_NEAR(set, 3.14159 * 25, 20);
    disc.FillCircle(0, 0, 4);  // clipped at the corner
    EXPECT_EQ(disc.Get(0, 0), 1u);
}

// The exact disc of the midpoint fill, row by row from the top: the half
// width of each row (the row covers centre - w to centre + w).
TEST(C2DBitArray, TheDiscFillSetsExactlyTheMidpointDisc) {
    // Compares every cell of the grid with a table of half widths, so a missing cell and an extra
    // one both fail. The centre (16, 15) leaves room for the largest radius, 6, and nothing is
    // clipped.
    struct SCase {
        int32_t radius;
        std::vector<int32_t> halfWidths;
    };
    const SCase cases[] = {
        {1, {0, 1, 0}},
        {2, {1, 2, 2, 2, 1}},
        {3, {1, 2, 3, 3, 3, 2, 1}},
        {4, {1, 3, 3, 4, 4, 4, 3, 3, 1}},
        {5, {2, 3, 4, 5, 5, 5, 5, 5, 4, 3, 2}},
        {6, {2, 3, 4, 5, 6, 6, 6, 6, 6, 5, 4, 3, 2}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.radius);
        C2DArray1Bit disc;
        disc.SetSize(32, 32);
        disc.FillCircle(16, 15, c.radius);
        for (int32_t y = 0; y < 32; ++y) {
            const int32_t dy = y - 15;
            // Rows of the disc index the table from its top: for radius 2, dy = -2 reads entry 0,
            // a half width of 1, so x from 15 to 17 is expected. Other rows get -1, which expects
            // no cell.
            const int32_t w = dy >= -c.radius && dy <= c.radius ? c.halfWidths[dy + c.radius] : -1;
            for (int32_t x = 0; x < 32; ++x) {
                const uint32_t expected = w >= 0 && x >= 16 - w && x <= 16 + w ? 1u : 0u;
                EXPECT_EQ(disc.Get(x, y), expected) << x << "," << y;
            }
        }
    }
}

std::unique_ptr<Tw::CMemoryStream> Write(Tw::IObject* object, uint32_t mode) {
    auto stream = std::make_unique<Tw::CMemoryStream>();
    std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(mode, stream.get(), false));
    writer->BeginOfBlock("root", 1, 1, 0);
    writer->WriteObject(object, "Array", 0);
    writer->EndOfBlock();
    writer->Finish();
    // Rewound so that Read starts at the first byte.
    stream->SetPosition(0);
    return stream;
}

// The block and object names must match those in Write. The caller owns the result; the tests wrap
// it in a unique_ptr at once.
Tw::IObject* Read(Tw::CMemoryStream& stream) {
    std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReaderFromStream(stream, false));
    reader->BeginOfBlock("root", 1, 1, 0);
    Tw::IObject* object = reader->ReadNewObject("Array", 0);
    reader->EndOfBlock();
    return object;
}

TEST(BitArray, LongRunsSetExactlyTheirBitsAndMapsMerge) {
    C2DArray1Bit bits;
    bits.SetSize(70, 3);
    // Runs within a byte, across bytes and words, and to the row's end.
    const int32_t runs[][2] = {{2, 3}, {5, 20}, {31, 1}, {40, 29}, {63, 100}};
    // Both ends are included: {31, 1} sets 31 and 32, on either side of a word boundary, {40, 29}
    // ends exactly at the last column, 69, and {63, 100} is cut off there.
    for (const auto& run : runs) {
        bits.Clear();
        bits.SetRun(run[0], 1, run[1]);
        for (int32_t x = 0; x < 70; ++x) {
            const bool inside = x >= run[0] && x <= run[0] + run[1];
            EXPECT_EQ(bits.Get(x, 1), inside ? 1u : 0u) << run[0] << "+" << run[1] << " at " << x;
            // The rows above and below must stay empty, which shows a run spilling out of its own
            // row.
            EXPECT_EQ(bits.Get(x, 0) + bits.Get(x, 2), 0u);
        }
    }
    C2DArray1Bit other;
    other.SetSize(70, 3);
    other.Set(69, 2, 1);
    // bits still holds the last run of the loop, 63 to 69 in row 1, so the merge has to add to it
    // and not overwrite it.
    EXPECT_TRUE(bits.MergeFrom(other));
    EXPECT_EQ(bits.Get(69, 2), 1u);
    EXPECT_EQ(bits.Get(63, 1), 1u);  // kept
    other.SetSize(71, 3);
    EXPECT_FALSE(bits.MergeFrom(other));  // sizes differ
}

TEST(BitArray, RoundTripsThroughTheClassFactory) {
    C2DArray1Bit bits;
    bits.SetSize(37, 5);
    // Radius 3 around row 2 reaches from row -1 to row 5, so the disc is clipped at the top and
    // the bottom.
    bits.FillCircle(18, 2, 3);
    C2DArray8Bit bytes;
    bytes.SetSize(5, 3);
    bytes.Set(4, 2, 200);
    // Read is not told the mode, so the reader has to recognise either form from the stream
    // itself.
    for (uint32_t mode : {Tw::SerializationModeXml, Tw::SerializationModeBinary}) {
        auto s1 = Write(&bits, mode);
        std::unique_ptr<Tw::IObject> r1(Read(*s1));
        // The cast gives null both for a missing object and for one of another class, so the
        // assertion below covers both.
        auto* readBits = dynamic_cast<C2DArray1Bit*>(r1.get());
        ASSERT_NE(readBits, nullptr) << mode;
        EXPECT_EQ(readBits->GetSizeX(), 37);
        EXPECT_EQ(readBits->GetArray(), bits.GetArray());
        auto s2 = Write(&bytes, mode);
        std::unique_ptr<Tw::IObject> r2(Read(*s2));
        auto* readBytes = dynamic_cast<C2DArray8Bit*>(r2.get());
        ASSERT_NE(readBytes, nullptr) << mode;
        EXPECT_EQ(readBytes->Get(4, 2), 200u);
        EXPECT_EQ(readBytes->GetBufferSize(), 24u);
    }
}

TEST(BitArray, BufferSmallerThanTheSizesIsRefused) {
    // A stored buffer that cannot hold stride x height elements would let
    // element access run past it.
    auto fields = [](int sizeX, int sizeY, int sizeXEx, int bytes) {
        const std::string next = "\r\n  ";
        return "<SizeX>" + std::to_string(sizeX) + "</SizeX>" + next + "<SizeY>" + std::to_string(sizeY) + "</SizeY>" +
               next + "<SizeXEx>" + std::to_string(sizeXEx) + "</SizeXEx>" + next + "<BufferSize>" +
               std::to_string(bytes) + "</BufferSize>";
    };
    C2DArray8Bit bytes;
    bytes.SetSize(5, 3);
    auto good = Write(&bytes, Tw::SerializationModeXml);
    const std::string written(reinterpret_cast<const char*>(good->GetData()), good->GetSize());
    ASSERT_NE(written.find("<SizeXEx>8</SizeXEx>"), std::string::npos) << written;
    const size_t from = written.find("<SizeX>");
    // 13 is the length of the closing tag, so the range includes it.
    const size_t to = written.find("</BufferSize>") + 13;
    // Makes sure the helper reproduces the writer's text exactly, line breaks and indentation
    // included; otherwise the edits below could fail to load for a reason other than the sizes.
    ASSERT_EQ(written.substr(from, to - from), fields(5, 3, 8, 24));
    // In turn: 16 bytes where 8 x 3 = 24 are needed, a stride of 4 below the width of 5, and a
    // negative width.
    for (const std::string& bad : {fields(5, 3, 8, 16), fields(5, 3, 4, 24), fields(-1, 3, 8, 24)}) {
        std::string edited = written;
        edited.replace(from, to - from, bad);
        Tw::CMemoryStream stream;
        stream.Write(edited.data(), static_cast<uint32_t>(edited.size()));
        stream.SetPosition(0);
        // The unique_ptr frees the object should Read return one instead of throwing.
        EXPECT_THROW(std::unique_ptr<Tw::IObject>(Read(stream)), Tw::CException) << edited;
    }
}

}  // namespace
