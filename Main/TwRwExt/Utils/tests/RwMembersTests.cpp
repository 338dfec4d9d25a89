// The kit value types in the configuration files: member names and order.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"
#include "TwRwExt/Utils/RwMembers.h"

namespace {

// Takes a non-const reference because one Serialize method serves both directions and may write to
// the value.
template <class T>
std::string WriteXml(T& value) {
    // Declared outside the inner scope so that it outlives the writer, which is finished and
    // destroyed before the bytes are taken.
    Tw::CMemoryStream out;
    {
        std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(0, &out, false));
        writer->BeginOfBlock("Value", 1, 1, 0);
        value.Serialize(writer.get(), 1);
        writer->EndOfBlock();
        writer->Finish();
    }
    return std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
}

// The block name and version numbers must match those in WriteXml.
template <class T>
T ReadXml(const std::string& text) {
    auto* stream = new Tw::CMemoryStream();
    stream->Write(text.data(), static_cast<uint32_t>(text.size()));
    // Writing left the position at the end; reading has to start at the first byte.
    stream->SetPosition(0);
    std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReader(stream, true, false));
    T value;
    reader->BeginOfBlock("Value", 1, 1, 0);
    value.Serialize(reader.get(), 1);
    reader->EndOfBlock();
    return value;
}

TEST(RwMembers, V3dWritesItsFirstComponentAsY) {
    TwRw::CRwV3d v{1, 2, 3};
    const std::string xml = WriteXml(v);
    // Checks the text itself, since a round trip alone would still succeed if both directions used
    // other names.
    const size_t y = xml.find("<Y>1.</Y>"), x = xml.find("<X>2.</X>"), z = xml.find("<Z>3.</Z>");
    ASSERT_NE(y, std::string::npos) << xml;
    ASSERT_NE(x, std::string::npos) << xml;
    ASSERT_NE(z, std::string::npos) << xml;
    // The positions in the text show the order of the members: Y, then X, then Z.
    EXPECT_LT(y, x);
    EXPECT_LT(x, z);
    const TwRw::CRwV3d read = ReadXml<TwRw::CRwV3d>(xml);
    EXPECT_EQ(read.x, 1.0f);
    EXPECT_EQ(read.y, 2.0f);
    EXPECT_EQ(read.z, 3.0f);
}

TEST(RwMembers, RGBAWritesRGBAInOrder) {
    TwRw::CRwRGBA c{10, 20, 30, 40};
    const std::string xml = WriteXml(c);
    const size_t r = xml.find("<R>10</R>"), g = xml.find("<G>20</G>"), b = xml.find("<B>30</B>"),
                 a = xml.find("<A>40</A>");
    // Checking the last tag is enough: npos is the largest size_t, so a missing earlier tag breaks
    // the ordering chain below.
    ASSERT_NE(a, std::string::npos) << xml;
    EXPECT_TRUE(r < g && g < b && b < a) << xml;
    const TwRw::CRwRGBA read = ReadXml<TwRw::CRwRGBA>(xml);
    EXPECT_EQ(read.R, 10);
    EXPECT_EQ(read.G, 20);
    EXPECT_EQ(read.B, 30);
    EXPECT_EQ(read.A, 40);
}

}  // namespace
