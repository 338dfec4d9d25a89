// The stored form of the movement behaviors and their props: rotation
// speeds in degrees, the turn radius limit, the settler's speed modifiers
// and stored path indices that do not fit their lists.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>
#include <string>

#include "EGameLogic/Movement/MovementBehaviorProps.h"
#include "EGameLogic/Movement/SettlerMovementBehavior.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

using SerializeFunction = std::function<void(Tw::ISerializer*)>;

// Wraps whatever the callback writes in one "root" block. Read opens a block with the same name
// and numbers, so the two have to be changed together.
void Write(const SerializeFunction& write, uint32_t mode, Tw::CMemoryStream& stream) {
    std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(mode, &stream, false));
    writer->BeginOfBlock("root", 1, 1, 0);
    write(writer.get());
    writer->EndOfBlock();
    writer->Finish();
}

// The stream stands at its end after Write, so it is rewound first. No mode is passed although the
// tests write both XML and binary, so the format has to be told from the stream itself.
void Read(Tw::CMemoryStream& stream, const SerializeFunction& read) {
    stream.SetPosition(0);
    std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReaderFromStream(stream, false));
    reader->BeginOfBlock("root", 1, 1, 0);
    read(reader.get());
    reader->EndOfBlock();
}

// Each call works on a fresh stream, so the bytes of one mode never mix with those of another.
void RoundTrip(const SerializeFunction& write, const SerializeFunction& read, uint32_t mode) {
    Tw::CMemoryStream stream;
    Write(write, mode, stream);
    Read(stream, read);
}

// Takes the length from the stream rather than from a terminator, so zero bytes would be kept.
std::string Text(const Tw::CMemoryStream& stream) {
    return std::string(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize());
}

TEST(MovementProps, TheTypeFileGivesTheRotationSpeedInDegreesAndTheTurnRadiusIsLimited) {
    // The move task list is stored by name.
    std::unique_ptr<Tw::CIDManager> taskLists;
    // A manager is made only when none is found under the key. The pointer sits outside the block
    // so that the manager lives until the test ends.
    if (Tw::GetIDManagerByKey(EGL::kTaskListsIDManagerKey) == nullptr) {
        taskLists = std::make_unique<Tw::CIDManager>(EGL::kTaskListsIDManagerKey, "MovementTest");
    }
    // The radius of 9 lies above the limit on purpose, and there is no MoveTaskList entry.
    const std::string text =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n<Speed>320</Speed><RotationSpeed>90</RotationSpeed>"
        "<StraightenPath>true</StraightenPath><SpeedFactorRoad>1.4</SpeedFactorRoad><TurnRadius>9</TurnRadius>"
        "<InfiniteRotationSpeed>true</InfiniteRotationSpeed></root>\n";
    auto stream = std::make_unique<Tw::CMemoryStream>();
    stream->Write(text.data(), static_cast<uint32_t>(text.size()));
    stream->SetPosition(0);
    // release() gives up the test's ownership of the stream, so the test must not use or free it
    // after this.
    std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReader(stream.release(), true, false));
    EGL::CBehaviorDefaultMovementProps props;
    reader->BeginOfBlock("root", 1, 1, 0);
    props.Serialize(reader.get(), 1);
    reader->EndOfBlock();
    EXPECT_FLOAT_EQ(props.Speed, 320.0f);
    // 90 degrees are pi / 2 = 1.5707964 radians; the tolerance leaves room for the rounding of the
    // conversion.
    EXPECT_NEAR(props.RotationSpeed, 1.5707964f, 1e-5f);
    EXPECT_TRUE(props.StraightenPath);
    EXPECT_FLOAT_EQ(props.SpeedFactorRoad, 1.4f);
    // The 9 in the text is brought down to the limit instead of being refused.
    EXPECT_EQ(props.TurnRadius, EGL::CMovementBehaviorProps::kMaxTurnRadius);
    EXPECT_TRUE(props.InfiniteRotationSpeed);
    // The text names no task list, so the member stays 0.
    EXPECT_EQ(props.MoveTaskList, 0u);
}

TEST(MovementState, TheSettlerMovementKeepsItsSpeedsAndDropsPathIndicesOutsideTheirLists) {
    EGL::CSettlerMovement movement;
    // The sign is dropped: -250 is kept as 250.
    movement.SetSpeed(-250.0f);
    EXPECT_EQ(movement.DefaultSpeed, 250.0f);
    movement.ForcedSpeed = 400.0f;
    movement.SetSpeedFactor(0.5f);
    // The forced speed is above 0 and replaces the normal one: 0.5 * 400 = 200, where the normal
    // speed would give 125. The qualified call runs the base class's rule even if the settler
    // overrides it.
    EXPECT_FLOAT_EQ(movement.CMovementBehaviorBase::GetCurrentSpeed(), 200.0f);
    // The three factors differ from each other, so a mix-up in their stored order would show.
    movement.CartRoadFactor = 0.0f;
    movement.ExtraFactor = 1.25f;
    movement.AlarmFactor = 2.0f;
    movement.FineWPs = {EGL::C2DVector(100, 100), EGL::C2DVector(200, 100)};
    // The list has two points, so 0 and 1 are its valid indices and 7 is outside.
    movement.FineWayPointIndex = 7;
    movement.CoarseWPs = {EGL::C2DVector(900, 900)};
    // The counterpart that must survive: 0 is the one valid index of a list with a single point.
    movement.CoarseWaypointIndex = 0;
    movement.StartCart();
    for (uint32_t mode : {Tw::SerializationModeXml, Tw::SerializationModeBinary}) {
        // A new object for each mode, so that nothing read in the first pass can satisfy the
        // checks of the second.
        EGL::CSettlerMovement read;
        RoundTrip([&](Tw::ISerializer* s) { movement.Serialize(s, 1); },
                  [&](Tw::ISerializer* s) { read.Serialize(s, 1); }, mode);
        EXPECT_EQ(read.DefaultSpeed, 250.0f);
        EXPECT_EQ(read.ForcedSpeed, 400.0f);
        EXPECT_EQ(read.CartRoadFactor, 0.0f);
        EXPECT_EQ(read.ExtraFactor, 1.25f);
        EXPECT_EQ(read.AlarmFactor, 2.0f);
        EXPECT_TRUE(read.CartNotBackpackActive);
        // The test never sets this distance; 300 is what a settler movement has without that.
        EXPECT_EQ(read.SplineControlDistance, 300.0f);
        // The fine index lies outside its list: that list is dropped.
        EXPECT_TRUE(read.FineWPs.empty());
        // The index goes to -1 together with the emptied list, so it points at no waypoint.
        EXPECT_EQ(read.FineWayPointIndex, -1);
        ASSERT_EQ(read.CoarseWPs.size(), 1u);
        EXPECT_EQ(read.CoarseWaypointIndex, 0);
    }
}

// The stored text of a settler movement: the straighten flag under its
// stored name, both waypoint lists, and the three speed factors as twelve
// raw bytes.
TEST(MovementState, TheStoredTextNamesTheListsAndHoldsTheFactorsAsTwelveBytes) {
    EGL::CSettlerMovement movement;
    movement.CartRoadFactor = 0.0f;
    movement.ExtraFactor = 1.25f;
    movement.AlarmFactor = 2.0f;
    movement.SetStraighten(false);
    movement.FineWPs = {EGL::C2DVector(100, 100), EGL::C2DVector(200, 100)};
    // Both indices fit their lists this time, so both lists must come back whole.
    movement.FineWayPointIndex = 1;
    movement.CoarseWPs = {EGL::C2DVector(900, 900)};
    movement.CoarseWaypointIndex = 0;
    Tw::CMemoryStream stream;
    Write([&](Tw::ISerializer* s) { movement.Serialize(s, 1); }, Tw::SerializationModeXml, stream);
    const std::string text = Text(stream);
    // The tag is spelt "Straigthen" in the stored form. Correcting the spelling would change the
    // format.
    EXPECT_NE(text.find("<StraigthenPath>false</StraigthenPath>"), std::string::npos) << text;
    // The closing bracket is left out so that attributes on the tag do not matter.
    EXPECT_NE(text.find("<FineWPs"), std::string::npos);
    EXPECT_NE(text.find("<CoarseWPs"), std::string::npos);
    const size_t open = text.find("<SpeedModifiers>");
    const size_t close = text.find("</SpeedModifiers>");
    // These stop the test on failure, because the offsets below would be meaningless with npos.
    ASSERT_NE(open, std::string::npos);
    ASSERT_NE(close, std::string::npos);
    // 16 is the length of the opening tag "<SpeedModifiers>".
    std::string bytes = text.substr(open + 16, close - open - 16);
    // Spacing and letter case of the hex digits are evened out, so the comparison is about the
    // bytes alone.
    bytes.erase(std::remove(bytes.begin(), bytes.end(), ' '), bytes.end());
    for (char& c : bytes) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // 1.25 is 0x3fa00000 and 2.0 is 0x40000000, each with its lowest byte first; twelve bytes make
    // 24 digits.
    EXPECT_EQ(bytes, "000000000000a03f00000040");  // 0.0, 1.25, 2.0 as little-endian floats

    EGL::CSettlerMovement read;
    Read(stream, [&](Tw::ISerializer* s) { read.Serialize(s, 1); });
    EXPECT_FALSE(read.GetStraighten());
    EXPECT_EQ(read.FineWPs, movement.FineWPs);
    EXPECT_EQ(read.FineWayPointIndex, 1);
    EXPECT_EQ(read.CoarseWPs, movement.CoarseWPs);
    EXPECT_EQ(read.ExtraFactor, 1.25f);
    EXPECT_EQ(read.AlarmFactor, 2.0f);
}

// Props written and read again keep their rotation speed, which the text
// gives in degrees (the text reader takes the first entry of a name, so
// every entry written carries degrees), and a turn radius of 7 comes back
// as 5.
TEST(MovementProps, StoredPropsKeepTheirRotationSpeedAndLimitTheTurnRadius) {
    std::unique_ptr<Tw::CIDManager> taskLists;
    if (Tw::GetIDManagerByKey(EGL::kTaskListsIDManagerKey) == nullptr) {
        taskLists = std::make_unique<Tw::CIDManager>(EGL::kTaskListsIDManagerKey, "MovementTest");
    }
    EGL::CBehaviorDefaultMovementProps props;
    props.Speed = 320.0f;
    props.RotationSpeed = 1.5707964f;
    // Above the limit in memory; the limit has to show in what is read back.
    props.TurnRadius = 7;
    props.SpeedFactorRoad = 1.4f;
    for (uint32_t mode : {Tw::SerializationModeXml, Tw::SerializationModeBinary}) {
        EGL::CBehaviorDefaultMovementProps read;
        RoundTrip([&](Tw::ISerializer* s) { props.Serialize(s, 1); }, [&](Tw::ISerializer* s) { read.Serialize(s, 1); },
                  mode);
        // The mode is printed with a failure to tell which of the two formats broke.
        EXPECT_FLOAT_EQ(read.Speed, 320.0f) << mode;
        EXPECT_NEAR(read.RotationSpeed, 1.5707964f, 1e-5f) << mode;
        EXPECT_EQ(read.TurnRadius, 5u) << mode;
        EXPECT_FLOAT_EQ(read.SpeedFactorRoad, 1.4f) << mode;
    }
    Tw::CMemoryStream stream;
    Write([&](Tw::ISerializer* s) { props.Serialize(s, 1); }, Tw::SerializationModeXml, stream);
    const std::string text = Text(stream);
    // Matches 90 with whatever decimals follow.
    EXPECT_NE(text.find("<RotationSpeed>9"), std::string::npos) << text;
    // Rules out an entry of the same name in radians, wherever it might stand in the text.
    EXPECT_EQ(text.find("<RotationSpeed>1.57"), std::string::npos) << text;
}

}  // namespace
