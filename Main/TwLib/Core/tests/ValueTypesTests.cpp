/*
 * Writes a holder of the four value types and reads it back, checking the XML text first and then
 * the values in each of three writer modes. One member table drives both directions: Write and
 * Read pass it to a writer or a reader inside a "Holder" block opened with the same arguments.
 * Read gets the bytes but not the mode, so the reader has to tell the form from the data.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TwLib/Core/ValueTypes.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

// A holder with one member object of each value type.
struct SHolder {
    Tw::CARGB m_Colour;
    Tw::CVector3F m_Position;
    Tw::CGUID m_Guid;
    Tw::CUniqueID m_Unique;

    static Tw::CMemberTable& Table() {
        // Built once, at the first call; the descriptors hold offsets, so one table serves every
        // SHolder.
        static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
            Tw::InitMemberDescMemberObject<Tw::CARGB>(b.Next(), TW_MEMBER_OFFSET(SHolder, m_Colour), "Colour", 0);
            Tw::InitMemberDescMemberObject<Tw::CVector3F>(b.Next(), TW_MEMBER_OFFSET(SHolder, m_Position), "Position", 0);
            Tw::InitMemberDescMemberObject<Tw::CGUID>(b.Next(), TW_MEMBER_OFFSET(SHolder, m_Guid), "Guid", 0);
            Tw::InitMemberDescMemberObject<Tw::CUniqueID>(b.Next(), TW_MEMBER_OFFSET(SHolder, m_Unique), "Unique", 0);
        });
        return table;
    }
};

std::string Write(uint32_t mode, SHolder& holder) {
    Tw::CMemoryStream out;
    std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(mode, &out, mode == 1));
    writer->BeginOfBlock("Holder", 1, 1, 0);
    SHolder::Table().Serialize(writer.get(), &holder);
    writer->EndOfBlock();
    writer->Finish();
    // The length is passed explicitly, since a zero byte in the output must not end the copy.
    return std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
}

SHolder Read(const std::string& bytes) {
    auto* stream = new Tw::CMemoryStream();
    stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    // Writing has moved the position to the end; the reader has to start at the first byte.
    stream->SetPosition(0);
    std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReader(stream, true, true));
    // Starts with zeros and an empty text, so the expected values can only come from the stream.
    SHolder holder;
    reader->BeginOfBlock("Holder", 1, 1, 0);
    SHolder::Table().Serialize(reader.get(), &holder);
    reader->EndOfBlock();
    return holder;
}

TEST(ValueTypes, XmlFormAndRoundTripInEveryForm) {
    SHolder holder;
    holder.m_Colour = {10, 20, 30, 255};
    holder.m_Position = {1.5f, -2.0f, 100.0f};
    holder.m_Guid.GUID = "{0F8A3C2E-1B6D-4E7F-9A01-23456789ABCD}";
    holder.m_Unique.UniqueID = 4711;

    const std::string xml = Write(0, holder);
    // Whole floats keep the point without a digit behind it: -2.0f becomes "-2." and 100.0f
    // becomes "100.".
    for (const char* expected : {"<Colour>", "<Blue>10</Blue>", "<Green>20</Green>", "<Red>30</Red>",
                                 "<Alpha>255</Alpha>", "<X>1.5</X>", "<Y>-2.</Y>", "<Z>100.</Z>",
                                 "<GUID>{0F8A3C2E-1B6D-4E7F-9A01-23456789ABCD}</GUID>", "<UniqueID>4711</UniqueID>"}) {
        EXPECT_NE(xml.find(expected), std::string::npos) << expected << "\n" << xml;
    }
    EXPECT_LT(xml.find("<Blue>"), xml.find("<Alpha>"));

    for (uint32_t mode : {0u, 1u, 2u}) {
        const SHolder read = Read(Write(mode, holder));
        EXPECT_EQ(read.m_Colour.Blue, 10) << mode;
        EXPECT_EQ(read.m_Colour.Alpha, 255) << mode;
        // These values are exact in binary, so comparing floats with == is sound here.
        EXPECT_EQ(read.m_Position.Y, -2.0f) << mode;
        EXPECT_EQ(read.m_Position.Z, 100.0f) << mode;
        EXPECT_STREQ(read.m_Guid.GUID.c_str(), holder.m_Guid.GUID.c_str()) << mode;
        EXPECT_EQ(read.m_Unique.UniqueID, 4711u) << mode;
    }
}

}  // namespace
