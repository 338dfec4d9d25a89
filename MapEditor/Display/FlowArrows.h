#pragma once
// The editor display's flow arrows: the water vectors tool shows the
// water's flow and its stored directions as arrows over the water.  An
// arrow starts at a hi-res position's world point (position x 100), at the
// water height of the position's low-res cell, and runs along a world
// vector; its head is two strokes back from the tip.  The arrows are drawn
// as lines over everything (no depth test), so water and hills never hide
// them.

#include <cstdint>
#include <utility>
#include <vector>

#include "Platform/Kit/Im3D/Im3D.h"

namespace ED {
class ILandscape;
}

namespace Editor {

struct SFlowArrow {
    uint32_t Color = 0xFFFFFFFF;  // 0xAARRGGBB
    int32_t X = 0;                // hi-res position
    int32_t Y = 0;
    float VectorX = 0.0f;         // world units
    float VectorY = 0.0f;
    friend bool operator==(const SFlowArrow&, const SFlowArrow&) = default;
};

// How far above the water the arrows are drawn.
inline constexpr float kFlowArrowLift = 8.0f;

// The arrow's three lines (shaft, then the head's two strokes: six
// vertices) at the given water height; nothing for a vector of no length.
void BuildFlowArrowLines(const SFlowArrow& arrow, float waterHeight, std::vector<Platform::Kit::Im3DVertex>& lines);

// Draws the arrows now, inside a camera's update; heights from the display
// landscape (null: at height 0).  False when nothing was drawn.
bool DrawFlowArrows(const std::vector<SFlowArrow>& arrows, const ED::ILandscape* heights);

// The display's landscape regions (32 x 32 squares) that the last main
// view showed, as (column, row); none without a display.
std::vector<std::pair<int32_t, int32_t>> GetVisibleLandscapeRegions();

}  // namespace Editor
