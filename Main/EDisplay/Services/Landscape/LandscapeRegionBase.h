#pragma once
// What every region of the landscape (its terrain and its water) offers the
// decals and overlays: the surface of a rectangle of its corners, written
// as 20-byte vertices (x, y, z, u, v) and two triangles per square through
// cursors into locked buffers (CountSurface gives what they must hold).

#include <cstdint>

#include "EDisplay/Services/Landscape/TerrainRegionGeometry.h"

namespace ED {

class ILandscapeRegionBase {
public:
    virtual ~ILandscapeRegionBase() = default;
    // Every corner of the rectangle; `height` is the terrain's height
    // offset (the water's regions read it as their height-source flag).
    virtual void WriteSurface(const SSurfaceRect& rect, SSurfaceVertex*& vertices, uint16_t*& indices,
                              uint32_t baseIndex, float height) const = 0;
    // Every second corner (first corners lowered, last ones raised to even).
    virtual void WriteSurfaceCoarse(const SSurfaceRect& rect, SSurfaceVertex*& vertices, uint16_t*& indices,
                                    uint32_t baseIndex, float height) const = 0;
};

}  // namespace ED
