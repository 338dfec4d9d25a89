/*
 * Works out the tint and dirt amount for one part of a city house from its need, health and state
 * flags. Each step of ComputeCityBuildingColour multiplies or blends what the earlier ones left,
 * so their order matters: the roof colour replaces the start value and must come first.
 */
#include "EDisplay/Services/DisplayEntities/CityBuildingColour.h"

#include <algorithm>

#include "EDisplay/Props/CityBuildingProps.h"

namespace ED {

// With critical 0.5 and attention 0.9, a need of 0.7 gives 1 - 0.2 / 0.4 = 0.5. If attention is
// not above critical, the first test or the last return catches the need, so the division never
// sees zero.
float CityBuildingDirt(float need, float critical, float attention) {
    if (critical > need) return 1.0f;
    if (need < attention) return 1.0f - (need - critical) / (attention - critical);
    return 0.0f;
}

SCityColourOutput ComputeCityBuildingColour(const CCityBuildingProps& props, const SCityColourInput& in) {
    SCityColourOutput out;
    float* c = out.Colour;
    out.Dirt = CityBuildingDirt(in.Need, in.NeedCritical, in.NeedAttention);
    if (in.IsRoof && !in.RoofDestroyed) {
        const CFloatColorRGBA& roof = props.RoofColorMultiply;
        c[0] = roof.Red, c[1] = roof.Green, c[2] = roof.Blue, c[3] = roof.Alpha;
    }
    if (in.ColourDirt) {
        const float dirt[3] = {props.DirtColor.Red, props.DirtColor.Green, props.DirtColor.Blue};
        for (int i = 0; i < 3; ++i) c[i] += (dirt[i] - c[i]) * out.Dirt * 0.4f;
    }
    if (in.KnockedDown) {
        c[0] *= 0.56f, c[1] *= 0.41f, c[2] *= 0.2f;
    }
    if (in.Health < 1.0f && in.Progress >= 1.0f) {
        const float spread = (1.0f - in.Health) * static_cast<float>(in.FloorCount);
        float m = 0.0f;
        if (in.IsGable || (in.IsRoof && !in.RoofDestroyed)) {
            m = std::max(0.0f, std::min(spread, props.MaxRoofDarknessFactor));
        } else if (in.Floor >= 0) {
            // At health 0.5 with 4 floors the spread is 2: floors 3 and 2 get 2 and 1 before the
            // cap, floor 1 gets 0.
            const auto fromTop = static_cast<float>(static_cast<int32_t>(in.FloorCount) - 1 - in.Floor);
            m = std::max(0.0f, std::min(spread - fromTop, props.MaxFloorDarknessFactor));
        }
        for (int i = 0; i < 3; ++i) c[i] *= 1.0f - m;
    }
    if (in.Highlighted) {
        c[0] *= 2.0f, c[1] *= 0.5f, c[2] *= 0.5f;
    }
    return out;
}

}  // namespace ED
