#pragma once
// What the effect-layer bake of a terrain region asks of the terrain's
// dynamic colours: where the colour pair of two season colour sets lies in
// their texture.

#include <cstdint>

namespace ED {

class ITerrainDynamicColors {
public:
    virtual ~ITerrainDynamicColors() = default;
    // The texture coordinate of the pair (set a, set b); a set not seen
    // before is taken into the list when there is room.
    virtual float GetColorCoordinate(uint32_t colorSetA, uint32_t colorSetB) = 0;
};

}  // namespace ED
