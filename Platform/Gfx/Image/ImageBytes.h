#pragma once
// Little helpers shared by the image readers.

#include <cstdint>
#include <string>

#include "Platform/Gfx/Types.h"

namespace Platform::Gfx {

inline uint16_t ImageReadLE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

inline uint32_t ImageReadLE32(const uint8_t* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

// ERR_INVALIDDATA, with "<kind>: <message>" in `error` when it is given.
inline Result ImageFail(std::string* error, const char* kind, const std::string& message) {
    if (error != nullptr) *error = std::string(kind) + ": " + message;
    return ERR_INVALIDDATA;
}

}  // namespace Platform::Gfx
