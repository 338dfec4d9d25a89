// The map properties: their stored form, the city levels brought to the
// number of players, and numbers of players outside 0 to 8.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EGameLogic/Core/TypedObjectReader.h"
#include "EGameLogic/MapData/MapProps.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Testing/TestSupport.h"

namespace {

using Tw::Testing::MessageOf;
using Tw::Testing::StreamWith;

// Wraps the body in a minimal document and reads it as a map load would, through
// ReadObjectOfClass. The class name is a parameter so that a test can name a class other than the
// expected one. The stream is declared before the reader and therefore outlives it.
std::unique_ptr<EGL::CMapProps> ReadProps(const std::string& body, const char* classname = "EGL::CMapProps") {
    const std::string xml = std::string("<?xml version=\"1.0\"?>\r\n<root><MapProps classname=\"") + classname + "\">" +
                            body + "</MapProps></root>";
    auto stream = StreamWith(xml);
    std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReaderFromStream(*stream, false));
    reader->BeginOfBlock("root", 1, 1, 0);
    std::unique_ptr<EGL::CMapProps> props = EGL::ReadObjectOfClass<EGL::CMapProps>(reader.get(), "MapProps", 0);
    reader->EndOfBlock();
    return props;
}

// Writes one Height element per number, in order, with no count of its own.
std::string Levels(const std::vector<int>& levels) {
    std::string text = "<CityLevels>";
    for (int level : levels) text += "<Height>" + std::to_string(level) + "</Height>";
    return text + "</CityLevels>";
}

TEST(MapProps, CityLevelsFollowTheNumberOfPlayers) {
    EXPECT_EQ(EGL::CMapProps().CityLevels, std::vector<int32_t>(8, -1));
    // The rows cover too few levels, too many, none wanted, and counts beyond both bounds. In the
    // second row all three levels pass the limit of eight while reading, and the later resize to 2
    // drops the 3.
    const struct {
        int number;
        std::vector<int> levels;
        int expectedNumber;
        std::vector<int32_t> expected;
    } cases[] = {
        {4, {3, 5}, 4, {3, 5, -1, -1}},
        {2, {1, 2, 3}, 2, {1, 2}},
        {0, {1}, 0, {}},
        // Numbers outside 0 to 8 are bounded before anything is sized.
        {-5, {1, 2}, 0, {}},
        {2000000000, {7}, 8, {7, -1, -1, -1, -1, -1, -1, -1}},
    };
    for (const auto& c : cases) {
        std::unique_ptr<EGL::CMapProps> props =
            ReadProps("<NumberOfPlayer>" + std::to_string(c.number) + "</NumberOfPlayer>" + Levels(c.levels));
        // Stops the test on null, since the next lines dereference the pointer. The streamed
        // number tells which row failed.
        ASSERT_NE(props, nullptr);
        EXPECT_EQ(props->NumberOfPlayer, c.expectedNumber) << c.number;
        EXPECT_EQ(props->CityLevels, c.expected) << c.number;
    }
    // Without values: eight players.
    EXPECT_EQ(ReadProps("")->CityLevels, std::vector<int32_t>(8, -1));
}

TEST(MapProps, WrittenAndReadBackAndOtherClassesRefused) {
    EGL::CMapProps props;
    props.NumberOfPlayer = 3;
    // The unset level stands in the middle, so the round trip shows that -1 is stored like other
    // levels and not dropped or moved.
    props.CityLevels = {4, -1, 2};
    // The reader is created the same way for both modes and is not told which one was written.
    for (uint32_t mode : {Tw::SerializationModeXml, Tw::SerializationModeLeanBinary}) {
        Tw::CMemoryStream stream;
        {
            // The inner scope destroys the writer before the stream is rewound and read.
            std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(mode, &stream, false));
            writer->BeginOfBlock("root", 1, 1, 0);
            writer->WriteObject(&props, "MapProps", 0);
            writer->EndOfBlock();
            writer->Finish();
        }
        // Writing leaves the position behind the data, so reading has to start again from 0.
        stream.SetPosition(0);
        std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReaderFromStream(stream, false));
        reader->BeginOfBlock("root", 1, 1, 0);
        std::unique_ptr<EGL::CMapProps> read = EGL::ReadObjectOfClass<EGL::CMapProps>(reader.get(), "MapProps", 0);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->NumberOfPlayer, 3);
        EXPECT_EQ(read->CityLevels, props.CityLevels);
    }
    // A map file cannot make an object of another class.
    EXPECT_NE(MessageOf([] { ReadProps("", "EGL::CQuestLoader"); }), "<no exception>");
}

}  // namespace
