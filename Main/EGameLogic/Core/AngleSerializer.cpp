/*
 * Gives angle members two serializer tables that share the binary functions and differ only in
 * their text forms. The table entries forward to the public text functions, so the wrapped and the
 * plain rule each live in one place. The binary path copies the float's bits unchanged, so -1.5
 * stays -1.5 there, while the wrapped text form brings it back as about 4.78.
 */
#include "EGameLogic/Core/AngleSerializer.h"

#include <cstdio>
#include <cstring>

#include "TwLib/Serialization/TextValues.h"
#include "TwLib/Streams/Stream.h"

namespace EGL {
namespace {

constexpr double kDegreesPerRadian = 57.29577791868205;
constexpr float kRadiansPerDegree = 0.017453293005625408f;

void ParseAngle(void* object, const char* text) { *static_cast<float*>(object) = ParseAngleText(text); }

void FormatAngle(Tw::ISerializer* /*serializer*/, char* buffer, uint32_t bufferSize, const void* object) {
    FormatAngleText(*static_cast<const float*>(object), buffer, bufferSize);
}

// Assembles the value from its low byte up, the order WriteAngle stores, so the stream does not
// depend on the machine's byte order.
void ReadAngle(Tw::ISerializer* /*serializer*/, void* object, Tw::IStream& stream) {
    uint8_t bytes[4];
    stream.Read(bytes, 4, 0);
    const uint32_t bits =
        uint32_t{bytes[0]} | (uint32_t{bytes[1]} << 8) | (uint32_t{bytes[2]} << 16) | (uint32_t{bytes[3]} << 24);
    float value;
    static_assert(sizeof value == sizeof bits);
    // memcpy keeps the bit pattern; a plain assignment would convert the integer to a number
    // instead.
    memcpy(&value, &bits, sizeof value);
    *static_cast<float*>(object) = value;
}

void WriteAngle(Tw::ISerializer* /*serializer*/, Tw::IStream& stream, const void* object) {
    uint32_t bits;
    memcpy(&bits, object, sizeof bits);
    const uint8_t bytes[4] = {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8),
                              static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 24)};
    stream.Write(bytes, 4);
}

const Tw::SValueSerializer s_AngleSerializer = {&ParseAngle, &FormatAngle, &ReadAngle, &WriteAngle};

void ParsePlainAngle(void* object, const char* text) { *static_cast<float*>(object) = ParsePlainAngleText(text); }

void FormatPlainAngle(Tw::ISerializer* /*serializer*/, char* buffer, uint32_t bufferSize, const void* object) {
    FormatPlainAngleText(*static_cast<const float*>(object), buffer, bufferSize);
}

const Tw::SValueSerializer s_PlainAngleSerializer = {&ParsePlainAngle, &FormatPlainAngle, &ReadAngle, &WriteAngle};

}  // namespace

const Tw::SValueSerializer* GetAngleSerializer() { return &s_AngleSerializer; }
const Tw::SValueSerializer* GetPlainAngleSerializer() { return &s_PlainAngleSerializer; }

void FormatPlainAngleText(float radians, char* buffer, uint32_t bufferSize) {
    if (buffer == nullptr || bufferSize == 0) return;
    snprintf(buffer, bufferSize, "%e", static_cast<double>(radians) * kDegreesPerRadian);
}

float ParsePlainAngleText(const char* text) {
    return Tw::NarrowToFloat(Tw::ParseFloatText(text != nullptr ? text : "")) * kRadiansPerDegree;
}

void FormatAngleText(float radians, char* buffer, uint32_t bufferSize) {
    if (buffer == nullptr || bufferSize == 0) return;
    double degrees = static_cast<double>(radians) * kDegreesPerRadian;
    // One turn is added and no more: -90 prints as 270, but -450 prints as -90.
    if (degrees < 0.0) degrees += 360.0;
    snprintf(buffer, bufferSize, "%e", degrees);
}

float ParseAngleText(const char* text) {
    float degrees = Tw::NarrowToFloat(Tw::ParseFloatText(text != nullptr ? text : ""));
    // Input out of range is dropped, not wrapped: 400 gives 0, not 40. Both ends pass, so 360
    // stays a full turn and -360 becomes 0 below.
    if (!(degrees >= -360.0f && degrees <= 360.0f)) degrees = 0.0f;  // NaN too
    if (degrees < 0.0f) degrees += 360.0f;
    return degrees * kRadiansPerDegree;
}

}  // namespace EGL
