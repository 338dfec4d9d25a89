#pragma once
// The random source of the type props: the game logic's 16-bit generator,
// asked for with a text naming the caller (the logic traces every draw).
// The game logic installs its getter; until then a process-wide generator
// of its own stands in.

#include "TwLib/System/Random16.h"

namespace EGL {

using Random16Getter = Tw::CRandom16& (*)(const char* caller);

// Installs the getter (null restores the stand-in); answers the previous one.
Random16Getter SetRandom16Getter(Random16Getter getter);
Tw::CRandom16& GetLogicRandom16(const char* caller);

}  // namespace EGL
