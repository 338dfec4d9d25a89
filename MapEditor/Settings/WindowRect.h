#pragma once
// SWindowRect: a window's rectangle in screen coordinates, stored as the
// values "Bottom", "Left", "Right" and "Top".

#include <cstdint>

namespace Tw {
class ISerializer;
}

struct SWindowRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;

    bool operator==(const SWindowRect&) const = default;
    void Serialize(Tw::ISerializer* serializer);
};
