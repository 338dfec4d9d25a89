#pragma once
// The colour a city house's part is drawn with: the roof's own colour, the
// dirt that the inhabitants' unmet need brings, the brown of a house
// knocked down, the darkening of damaged floors (the top floors first) and
// of the roof, and the red of a highlighted house.

#include <cstdint>

namespace ED {

class CCityBuildingProps;

struct SCityColourInput {
    float Need = 1.0f;  // the need value shown
    float NeedCritical = 0.5f, NeedAttention = 0.9f;
    bool IsRoof = false, IsGable = false;
    int32_t Floor = -1;  // the floor index of the part, -1 for other parts
    uint32_t FloorCount = 1;
    bool RoofDestroyed = false;
    bool KnockedDown = false;
    float Health = 1.0f, Progress = 1.0f;
    bool Highlighted = false;
    // The display's option that blends the dirt into the colour itself.
    bool ColourDirt = false;
};

struct SCityColourOutput {
    float Colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float Dirt = 0.0f;  // 0 clean .. 1 dirtiest
};

// The dirt of a need value v: 1 below the critical level, 0 from the
// attention level on, falling in between.
float CityBuildingDirt(float need, float critical, float attention);
SCityColourOutput ComputeCityBuildingColour(const CCityBuildingProps& props, const SCityColourInput& in);

}  // namespace ED
