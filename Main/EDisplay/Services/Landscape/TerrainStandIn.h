#pragma once
// ED::MakeTerrainStandIn: the coarsest bake of a terrain region (the
// terrain cache's smallest level), made on the CPU instead of drawn.  That
// level only stands in for a region whose own bake has not been made yet,
// or for a far region the cache has no larger entry left for; drawing it
// would build the bake effects' programs before the first frame shows.
// At 16 texels a region a texel covers two squares each way, where the
// bake's texture detail has faded to the terrain type's own colour: the
// stand-in blends the colours of the terrain types at the cells' corners,
// as the transitions blend them.  It fills both rasters as the bake leaves
// them:
//   the colour (565), upside down as the merge leaves the colour raster;
//   the effect layer (A8R8G8B8), as drawn: red and blue the ground's
//   normal (x and y, around one half), green where in the terrain's dynamic
//   colours the season colour pair of the type nearest the texel lies,
//   alpha 255 where ground is drawn and 0 over holes and the default
//   ("black") type, which the terrain pass's alpha test leaves out.

#include <cstdint>
#include <vector>

namespace EGL {
class CTerrainHiResDisplay;
class CTerrainLowResDisplay;
}  // namespace EGL

namespace ED {

class CTerrainRegionGeometry;
class CTerrainTextures;
class ITerrainDynamicColors;

struct STerrainStandIn {
    int32_t Side = 0;
    std::vector<uint16_t> Colour;  // Side x Side, row by row
    std::vector<uint32_t> Layer;   // Side x Side, row by row
};

// The region whose first square is (firstColumn, firstRow), its vertex
// data computed; colors may be null (green 0).
void MakeTerrainStandIn(const CTerrainRegionGeometry& geometry, int32_t firstColumn, int32_t firstRow,
                        const EGL::CTerrainHiResDisplay& hiRes, const EGL::CTerrainLowResDisplay& lowRes,
                        const CTerrainTextures& textures, ITerrainDynamicColors* colors, int32_t side,
                        STerrainStandIn& out);

}  // namespace ED
