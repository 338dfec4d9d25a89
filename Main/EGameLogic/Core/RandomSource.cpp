/*
 * Passes each request for the 16-bit generator to the installed getter; while none is set, callers
 * share one static generator, built on first use.
 */
#include "EGameLogic/Core/RandomSource.h"

namespace EGL {

namespace {

Tw::CRandom16& StandInRandom16(const char* /*caller*/) {
    static Tw::CRandom16 random;
    return random;
}

Random16Getter g_Getter = nullptr;

}  // namespace

Random16Getter SetRandom16Getter(Random16Getter getter) {
    const Random16Getter previous = g_Getter;
    g_Getter = getter;
    return previous;
}

Tw::CRandom16& GetLogicRandom16(const char* caller) {
    return g_Getter != nullptr ? g_Getter(caller) : StandInRandom16(caller);
}

}  // namespace EGL
