#pragma once
// The ground mesh of an embedded entity, as plain data: the band between the
// terrain contour (the ring of tile corners around the model) and the seam
// contour (the ring where the model meets the ground), cut into triangles
// piece by piece (or as one polygon), with triangles that would span a cliff
// lowered, and one quad per footprint tile textured from the 4 x 4
// transition atlas.  The embedded entity turns it into a kit geometry.

#include <cstdint>
#include <vector>

#include "EDisplay/Services/DisplayEntities/PolygonTessellator.h"
#include "EDisplay/Services/Landscape/ModelOutline.h"
#include "Platform/Kit/Core/Types.h"

namespace ED {

// What the ground mesh reads of the landscape.
class IEmbeddedGroundQueries {
public:
    virtual ~IEmbeddedGroundQueries() = default;
    virtual float GetTerrainHeight(float x, float y) const = 0;
    // The landscape normal at a grid point.
    virtual Platform::Kit::Vec3 GetNormal(int32_t x, int32_t y) const = 0;
    // Tile flag 0 keeps a tile out of the quads; tile flag 1 of a corner is
    // its bit of the transition pattern.
    virtual bool HasTileFlag0(int32_t x, int32_t y) const = 0;
    virtual bool HasTileFlag1(int32_t x, int32_t y) const = 0;
};

// The footprint of an embedded model placed on the map.
struct SEmbeddedFootprint {
    std::vector<SOutlinePoint> Seam;     // the model's seam ring (world)
    std::vector<SOutlinePoint> Terrain;  // the ring of tile corners (world)
    int32_t SeamIndex = -1;              // where the seam's second part starts, or -1
    std::vector<SOutlineSquare> Tiles;   // ordered by x, then y
    float HeightThreshold = 0.0f;
    uint32_t UpperTexture = 0, LowerTexture = 0;  // terrain texture records
};

struct SGroundMesh {
    std::vector<SOutlinePoint> Vertices;  // terrain ring, seam ring, lowered copies, quad corners
    std::vector<Platform::Kit::Vec2> TexCoords;
    std::vector<Platform::Kit::RGBA> Prelit;
    std::vector<TessTriangle> Triangles;  // the band, then two per quad
};

// The triangles of the band over the vertices A (terrain, indices 0 ..
// nA - 1) then B (seam, nA ..); none when a ring has fewer than three
// vertices.  `singlePolygon` tells which form was used: band pieces from a
// vertex in the middle of an axis-aligned straight run of A, or, without
// such a run, both rings as one polygon.
std::vector<TessTriangle> TessellateBandTriangles(const std::vector<SOutlinePoint>& terrain,
                                                  const std::vector<SOutlinePoint>& seam, bool& singlePolygon);

// The terrain vertices of one band piece from vertex o: up to four
// consecutive vertices within a tile's diagonal of the first, ending before
// a right turn and after trying the start vertex.
std::vector<size_t> GetBandChain(const std::vector<SOutlinePoint>& terrain, size_t o, size_t start);

// The step above which a band triangle spans a cliff, and whether the
// repair runs at all (never with a seam index of -1).
struct SCliffRepair {
    bool Run = false;
    float Threshold = 0.0f;
};
SCliffRepair GetCliffRepair(const std::vector<SOutlinePoint>& seam, int32_t seamIndex, bool singlePolygon);

// Replaces every corner of a triangle that lies more than the threshold
// above the triangle's lowest corner by a lowered copy (normal (0, 0, 1))
// appended to `vertices`.
void RepairCliffTriangles(std::vector<SOutlinePoint>& vertices, std::vector<TessTriangle>& triangles,
                          float threshold);

// The transition atlas cell of a corner pattern (0 .. 15): u and v ranges,
// inset by 0.005 on every side.
struct SAtlasCell {
    float U0, U1, V0, V1;
};
SAtlasCell GetTransitionCell(uint32_t pattern);

// The whole mesh; false (and an empty mesh) when a ring has fewer than
// three vertices, the band has no triangle and there is no quad, or the mesh
// would need more vertices than 16-bit indices reach (logged).
bool BuildEmbeddedGroundMesh(const SEmbeddedFootprint& footprint, const IEmbeddedGroundQueries& ground,
                             SGroundMesh& out);

}  // namespace ED
