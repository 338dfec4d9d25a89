#pragma once
// The editor display's screen rectangles: a rectangle in the main view's
// pixels (left, top to right, bottom), drawn over everything while a
// camera is current, in a colour (RGBA, alpha blended) that tints the
// texture laid over it once (none: the colour alone).  The terrain type
// tool shows the chosen type's texture so.

#include <cstdint>

namespace Platform::Kit {
class Texture;
}

namespace Editor {

struct SScreenRectColor {
    uint8_t R = 255, G = 255, B = 255, A = 255;
};

// False when the device took no draw (no device, no scene, or an empty
// rectangle).
bool DrawScreenRect(float left, float top, float right, float bottom, SScreenRectColor color,
                    Platform::Kit::Texture* texture);

// The display's texture of a terrain type, read first when it is not yet
// (null: no display landscape, or a type without one).
Platform::Kit::Texture* GetTerrainTypeTexture(uint32_t type);

}  // namespace Editor
