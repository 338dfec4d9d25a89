#pragma once
// The value serializer of angle members ("Orientation", "O"): radians in
// memory, degrees in the text forms, the 4-byte float in the binary forms.

#include "TwLib/Serialization/Serializer.h"

namespace EGL {

// The process-wide serializer of a float angle.
const Tw::SValueSerializer* GetAngleSerializer();
// The serializer of a plain angle ("RotationSpeed"): degrees in text as
// well, but neither wrapped nor limited when read.
const Tw::SValueSerializer* GetPlainAngleSerializer();

// Text form of an angle: radians x 57.29577791868205, plus 360 when negative,
// printed with "%e".
void FormatAngleText(float radians, char* buffer, uint32_t bufferSize);
// Degrees back to radians: values below -360 or above 360 become 0, negative
// values get 360 added.
float ParseAngleText(const char* text);
// The plain forms: radians x 57.29577791868205 with "%e"; degrees x
// 0.017453293005625408 back.
void FormatPlainAngleText(float radians, char* buffer, uint32_t bufferSize);
float ParsePlainAngleText(const char* text);

}  // namespace EGL
