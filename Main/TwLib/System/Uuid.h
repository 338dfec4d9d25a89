#pragma once
#include "TwLib/Strings/Str.h"

namespace Tw {

// A new random unique identifier (version 4, from the system's random
// source) in its text form: 8-4-4-4-12 lower-case hexadecimal digits.
void CreateUuidString(CStr& result);

}  // namespace Tw
