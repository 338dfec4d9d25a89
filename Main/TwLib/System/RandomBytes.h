#pragma once
// Bytes from the system's random source (getrandom, else /dev/urandom), fit
// for keys and unique identifiers.

#include <cstddef>

namespace Tw {

// False when no random source answered in full; the bytes are then not to
// be used.
bool FillSystemRandom(void* bytes, size_t count);

}  // namespace Tw
