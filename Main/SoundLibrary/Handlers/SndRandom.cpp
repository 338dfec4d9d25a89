/*
 * Passes draws and seeds to the installed source, or to the built-in generator while none is
 * installed.
 */
#include "SoundLibrary/Handlers/SndRandom.h"

namespace {
CSndRandom g_Own;
ISndRandom* g_Installed = nullptr;

ISndRandom& Source() { return g_Installed != nullptr ? *g_Installed : g_Own; }
}  // namespace

// The mask holds any source to 15 bits: 32768 would become 0.
uint32_t SndRand() { return Source().Next() & kSndRandMax; }

void SndSeed(uint32_t seed) { Source().Seed(seed); }

ISndRandom* SetSndRandom(ISndRandom* source) {
    ISndRandom* previous = g_Installed;
    g_Installed = source;
    return previous;
}
