/*
 * Runs the wrapping orientation serializer and the plain one over the same texts to show where
 * they differ. ParseWith and AngleText call a serializer's parse and format members directly; the
 * case table gives the degrees that each serializer should read, which are converted to radians
 * for the comparison.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "EGameLogic/Core/AngleSerializer.h"
#include "TwLib/Errors/Exception.h"

namespace {

constexpr float kRadiansPerDegree = 0.017453293005625408f;

std::string AngleText(const Tw::SValueSerializer* serializer, float radians) {
    char buffer[Tw::kFormattedValueBufferSize];
    serializer->format(nullptr, buffer, sizeof buffer, &radians);
    return buffer;
}

float ParseWith(const Tw::SValueSerializer* serializer, const char* text) {
    // The odd start value exposes a parse that leaves its target untouched, which a start of 0
    // would hide in the cases that expect 0.
    float value = 123.0f;
    serializer->parse(&value, text);
    return value;
}

// Orientations: degrees in text, wrapped into [0, 360] when read; values
// beyond +-360 read as 0.  Rotation speeds keep their sign and size.
TEST(AngleSerializers, OrientationsWrapAndPlainAnglesDoNot) {
    const Tw::SValueSerializer* orientation = EGL::GetAngleSerializer();
    const Tw::SValueSerializer* plain = EGL::GetPlainAngleSerializer();
    // 1e300 does not fit a float: the plain serializer answers infinity, while the orientation
    // counts it as beyond +-360 and answers 0.
    const struct {
        const char* Text;
        float OrientationDegrees;
        float PlainDegrees;
    } cases[] = {{"-90", 270.0f, -90.0f}, {"400", 0.0f, 400.0f},   {"-400", 0.0f, -400.0f},
                 {"90", 90.0f, 90.0f},    {"360", 360.0f, 360.0f}, {"-360", 0.0f, -360.0f},
                 {"1e300", 0.0f, INFINITY}};
    for (const auto& c : cases) {
        EXPECT_NEAR(ParseWith(orientation, c.Text), c.OrientationDegrees * kRadiansPerDegree, 1e-5f) << c.Text;
        EXPECT_FLOAT_EQ(ParseWith(plain, c.Text), c.PlainDegrees * kRadiansPerDegree) << c.Text;
    }
    EXPECT_FLOAT_EQ(ParseWith(orientation, "-90"), 4.712389f);
    EXPECT_FLOAT_EQ(ParseWith(plain, "-90"), -1.5707964f);

    EXPECT_EQ(AngleText(orientation, 1.5707964f), "9.000000e+01");
    EXPECT_EQ(AngleText(orientation, -1.5707964f), "2.700000e+02");
    EXPECT_EQ(AngleText(plain, -1.5707964f), "-9.000000e+01");
    // Malformed text is refused, not read as 0.
    EXPECT_THROW(ParseWith(orientation, "ninety"), Tw::CException);
    // The second character is the letter O, so a valid number with text behind it is refused too.
    EXPECT_THROW(ParseWith(plain, "9O"), Tw::CException);
}

}  // namespace
