#pragma once
// The selection tool's rubber band: the rectangle between two pixels of the
// 3D view, drawn as a thin white frame over everything while the left
// button is dragged.  Its corners stand just beyond the camera's near plane
// on the rays through the pixels, so the frame shows where the pixels are
// whatever the camera looks at.

#include "Platform/Kit/Core/Types.h"

namespace Platform::Kit {
class Camera;
}

// The band's corners in world space, round the rectangle from the first
// pixel: (x0, y0), (x1, y0), (x1, y1), (x0, y1).  False without a camera
// that can give pixel rays.
bool SelectionBandCorners(Platform::Kit::Camera* camera, float x0, float y0, float x1, float y1,
                          Platform::Kit::Vec3 (&corners)[4]);

// Draws the band with the current kit camera (inside its update), the
// depth test off and the render states given back as they were; false when
// nothing was drawn.
bool RenderSelectionBand(float x0, float y0, float x1, float y1);
