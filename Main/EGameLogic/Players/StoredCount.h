#pragma once
// The element count of a collection read from a file, checked before
// anything is made for it: no count can be larger than the input still to
// be read (every element takes at least a byte), so a forged count ends in
// Tw::CException instead of a huge allocation.

#include <cstdint>

#include "TwLib/Errors/Exception.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {

inline void CheckStoredCount(Tw::ISerializer* serializer, uint32_t count, const char* what) {
    if (serializer->IsReading() && count > serializer->GetInputBytesLeft()) {
        Tw::ThrowFormattedError("%s: %u elements are more than the input holds", what, count);
    }
}

}  // namespace EGL
