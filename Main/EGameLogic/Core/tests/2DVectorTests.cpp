/*
 * Checks the arithmetic of C2DVector and the conversion of angles between memory, text and binary
 * form. Two helpers take a vector through XML: WriteVector fills a memory stream through a
 * serialization writer and returns the bytes as a string, and ReadVector feeds a string to a
 * reader and returns the vector as it stands afterwards. The round-trip test chains the two, while
 * hand-written XML given to ReadVector covers absent elements. Angles are radians in memory and
 * degrees in text.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <string>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Core/AngleSerializer.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

using EGL::C2DVector;

constexpr float kPi = 3.1415927f;

TEST(TwoDVector, IsNearlyEqualIsStrict) {
    // The distance equals the tolerance here and still does not count as near, because the
    // comparison is "less than".
    EXPECT_FALSE(C2DVector(0, 0).IsNearlyEqual(C2DVector(0.5f, 0), 0.5f));
    EXPECT_TRUE(C2DVector(0, 0).IsNearlyEqual(C2DVector(0.5f, 0), 0.51f));
    EXPECT_FALSE(C2DVector(0, 0).IsNearlyEqual(C2DVector(0, 0.5f), 0.5f));
    EXPECT_TRUE(C2DVector(0, 0).IsNearlyZero(1e-10f));
    EXPECT_FALSE(C2DVector(1e-9f, 0).IsNearlyZero(1e-10f));
}

TEST(TwoDVector, AnglesOfTheAxesAndNearlyFullTurn) {
    struct SCase {
        C2DVector v;
        float expected;
    };
    // The last two cases have no usable direction: the zero vector and one of about 1.4e-6 length
    // both answer 0, so the tiny diagonal does not give pi / 4.
    const SCase cases[] = {
        {{1, 0}, 0.0f},    {{0, 1}, kPi / 2},       {{-1, 0}, kPi},         {{0, -1}, 3 * kPi / 2},
        {{1, 1}, kPi / 4}, {{-1, -1}, 5 * kPi / 4}, {{-1, 1}, 3 * kPi / 4}, {{1, -1}, 7 * kPi / 4},
        {{0, 0}, 0.0f},    {{1e-6f, 1e-6f}, 0.0f},
    };
    for (const SCase& c : cases) {
        const float a = c.v.GetAngle();
        EXPECT_NEAR(a, c.expected, 1e-5f) << c.v.X << "," << c.v.Y;
        EXPECT_GE(a, 0.0f);
        // The upper bound is exclusive: 6.2831855 is 2 pi as a float, so a full turn has to come
        // out as 0.
        EXPECT_LT(a, 6.2831855f);
    }
    // Exactly 0 for the positive x axis, never 2 pi.
    EXPECT_EQ(C2DVector(1, 0).GetAngle(), 0.0f);
    EXPECT_EQ(C2DVector(250, 0).GetAngle(), 0.0f);
    // Just below the x axis the angle is about 2 pi - 0.0001 = 6.28309, which must neither turn
    // negative nor round up to the full turn.
    const float nearlyFull = C2DVector(1, -0.0001f).GetAngle();
    EXPECT_GT(nearlyFull, 6.28f);
    EXPECT_LT(nearlyFull, 6.2831855f);
    // The angle is that of the difference (0, 100), not of either position.
    EXPECT_NEAR(C2DVector(100, 100).GetAngleTo(C2DVector(100, 200)), kPi / 2, 1e-6f);
}

TEST(TwoDVector, RotationLengthsAndBoxCorners) {
    C2DVector v(1, 0);
    // A positive angle turns from the x axis towards the y axis. The checks need a tolerance
    // because kPi is rounded, so its sine and cosine are not exact.
    v.Rotate(kPi / 2);
    EXPECT_NEAR(v.X, 0.0f, 1e-6f);
    EXPECT_NEAR(v.Y, 1.0f, 1e-6f);
    const C2DVector r = C2DVector(3, 4).GetRotated(kPi);
    EXPECT_NEAR(r.X, -3.0f, 1e-5f);
    EXPECT_NEAR(r.Y, -4.0f, 1e-5f);

    EXPECT_FLOAT_EQ(C2DVector(3, 4).GetLength(), 5.0f);
    EXPECT_FLOAT_EQ(C2DVector(1, 1).GetDistance(C2DVector(4, 5)), 5.0f);
    EXPECT_FLOAT_EQ(C2DVector(1, 1).GetSquaredDistance(C2DVector(4, 5)), 25.0f);
    const C2DVector n = C2DVector(0, -7).GetNormalized();
    EXPECT_FLOAT_EQ(n.X, 0.0f);
    EXPECT_FLOAT_EQ(n.Y, -1.0f);

    // Each component is chosen on its own, so the result (2, -1) is neither of the two inputs.
    EXPECT_EQ(C2DVector::ComponentMin(C2DVector(3, -1), C2DVector(2, 5)), C2DVector(2, -1));
    EXPECT_EQ(C2DVector::ComponentMax(C2DVector(3, -1), C2DVector(2, 5)), C2DVector(3, 5));
}

std::string WriteVector(C2DVector v) {
    Tw::CMemoryStream stream;
    {
        // The inner block destroys the writer before the stream's bytes are taken, and so before
        // the stream it points to is gone.
        std::unique_ptr<Tw::ISerializationWriter> writer(
            Tw::CreateSerializationWriter(Tw::SerializationModeXml, &stream, false));
        writer->BeginOfBlock("root", 1, 1, 0);
        EGL::SerializeC2DVector(writer.get(), v, "Position");
        writer->EndOfBlock();
        writer->Finish();
    }
    return std::string(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize());
}

// start supplies the values to keep where the XML has none and is also the result. The optional
// flag is what lets the whole block be absent.
C2DVector ReadVector(const std::string& xml, C2DVector start = {}) {
    Tw::CMemoryStream stream;
    stream.Write(xml.data(), static_cast<uint32_t>(xml.size()));
    std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReaderFromStream(stream, false));
    reader->BeginOfBlock("root", 1, 1, 0);
    EGL::SerializeC2DVector(reader.get(), start, "Position", Tw::SerializationFlagOptional);
    reader->EndOfBlock();
    return start;
}

TEST(TwoDVector, XmlBlockRoundTripAndOptionalCoordinates) {
    const std::string xml = WriteVector(C2DVector(-12.5f, 300.25f));
    EXPECT_NE(xml.find("<Position>"), std::string::npos) << xml;
    EXPECT_EQ(ReadVector(xml), C2DVector(-12.5f, 300.25f));
    // A missing coordinate keeps its value; a missing block keeps both.
    EXPECT_EQ(ReadVector("<?xml version=\"1.0\"?><root><Position><Y>7</Y></Position></root>", C2DVector(3, 4)),
              C2DVector(3, 7));
    EXPECT_EQ(ReadVector("<?xml version=\"1.0\"?><root></root>", C2DVector(3, 4)), C2DVector(3, 4));
}

TEST(AngleSerializer, DegreesInTextRadiansInMemory) {
    char text[64];
    EGL::FormatAngleText(kPi / 2, text, sizeof text);
    EXPECT_NEAR(std::strtod(text, nullptr), 90.0, 1e-4);
    EXPECT_NE(std::string(text).find('e'), std::string::npos) << text;
    // Formatting wraps as well: -90 degrees is written as 270.
    EGL::FormatAngleText(-kPi / 2, text, sizeof text);
    EXPECT_NEAR(std::strtod(text, nullptr), 270.0, 1e-4);

    struct SCase {
        const char* text;
        float radians;
    };
    // Negative angles gain a turn, so -90 reads as 270 and -360 as 0. 360 itself stays a full
    // turn, but 361 and -400 lie outside +-360 and read as 0, as do nan and -inf.
    const SCase cases[] = {
        {"90", kPi / 2}, {"-90", 3 * kPi / 2}, {"360", 2 * kPi},      {"-360", 0.0f},
        {"361", 0.0f},   {"-400", 0.0f},       {"1.800000e+02", kPi}, {"nan", 0.0f}, {"-inf", 0.0f},
    };
    for (const SCase& c : cases) EXPECT_NEAR(EGL::ParseAngleText(c.text), c.radians, 1e-5f) << c.text;
    EXPECT_ANY_THROW(EGL::ParseAngleText("north"));

    // Binary forms hold the float as it is.
    Tw::CMemoryStream stream;
    float angle = 1.25f;
    EGL::GetAngleSerializer()->writeBinary(nullptr, stream, &angle);
    EXPECT_EQ(stream.GetSize(), 4u);
    // Writing left the position behind the four bytes, so it goes back to the start before
    // reading.
    stream.SetPosition(0);
    float back = 0;
    EGL::GetAngleSerializer()->readBinary(nullptr, &back, stream);
    EXPECT_EQ(back, 1.25f);
}

TEST(TwoDVector, ClampDivideAndAbsoluteTurns) {
    C2DVector v(5.0f, -7.0f);
    v.ClampX(-1.0f, 2.0f);
    v.ClampY(-1.0f, 2.0f);
    EXPECT_EQ(v, C2DVector(2.0f, -1.0f));
    C2DVector inverted(1.0f, 1.0f);
    inverted.ClampX(3.0f, 2.0f);  // raised to lo first, then lowered to hi
    EXPECT_EQ(inverted.X, 2.0f);
    EXPECT_EQ(C2DVector(3.0f, -6.0f) / 3.0f, C2DVector(1.0f, -2.0f));
    C2DVector d(3.0f, -6.0f);
    d /= -3.0f;
    EXPECT_EQ(d, C2DVector(-1.0f, 2.0f));
    C2DVector a(1.0f, 0.0f);
    C2DVector b(1.0f, 0.0f);
    // Only the size of the angle counts here: -pi / 2 turns the same way as Rotate(pi / 2), down
    // to exact equality.
    a.RotateByAbsoluteAngle(-kPi / 2);
    b.Rotate(kPi / 2);
    EXPECT_EQ(a, b);
}

}  // namespace
