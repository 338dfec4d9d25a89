/*
 * Numbers the render switches and pairs most of them with the name of a script function.
 * CRenderSettings keeps the bits and finds one by dividing its number by 32 for the word and
 * taking the remainder for the place in it. A new flag needs an enum value below the count and, if
 * scripts are to reach it, a row in the table.
 */
#pragma once
// The render flags: 35 bits, a set bit switches its pass off.  Bits 0-31
// live in the first word, 32-34 in the low bits of the second.  Most have a
// script setter "SetRender<Name>"; bit 34 only marks the screenshot view.

#include <cstdint>

namespace ED {

// The values are bit positions, not masks: they go to IsFlagSet and SetFlag as they are and must
// not be combined with a bitwise or.
enum ERenderFlag : uint32_t {
    RenderFlagDecals = 0,
    RenderFlagDecalsAtomics = 1,
    RenderFlagDecalsDoodads = 2,
    RenderFlagShadows = 3,
    RenderFlagDecalsSelections = 4,
    RenderFlagEffects = 5,
    RenderFlagFogOfWar = 6,
    RenderFlagLandscape = 7,
    RenderFlagLandscapeFogOfWar = 8,
    RenderFlagTerrain = 9,
    RenderFlagLandscapeTerrainLayers1 = 10,
    RenderFlagLandscapeTerrainLayers2 = 11,
    RenderFlagLandscapeTerrainLayers3 = 12,
    RenderFlagWater = 13,
    // Has no row in the setter table; neither do bits 21, 29 and 34.
    RenderFlagShoreWaves = 14,
    RenderFlagBatches = 15,
    RenderFlagObjects = 16,
    RenderFlagObjectsAlphaBlendPass = 17,
    RenderFlagObjectsAlphaTestPass = 18,
    RenderFlagObjectsNonAlpha = 19,
    RenderFlagObjectsOrnamentalItems = 20,
    RenderFlagEntityIteratorKind2 = 21,
    RenderFlagParticles = 22,
    RenderFlagBorderPins = 23,
    RenderFlagSky = 24,
    RenderFlagSpeedTrees = 25,
    RenderFlagClutter = 26,
    RenderFlagRoads = 27,
    RenderFlagInvisibleObjects = 28,
    RenderFlagUnused29 = 29,
    RenderFlagUseBatching = 30,
    RenderFlagUseOrnamentalItemsSystem = 31,
    // First bit of the second word: 32 / 32 = 1 and 32 % 32 = 0.
    RenderFlagUpdateMorphAnim = 32,
    RenderFlagUpdateParticles = 33,
    RenderFlagScreenshotView = 34,
    // Has to stay one past the highest bit, because CRenderSettings reads a bit at or above it as
    // clear and ignores attempts to set it.
    RenderFlagCount = 35,
};

// One row of the table below, tying a script function name to the bit it controls.
struct SRenderFlagSetter {
    const char* FunctionName;  // "SetRender..."
    ERenderFlag Flag;
};

// The 31 flags with a script setter, in bit order.
inline constexpr SRenderFlagSetter kRenderFlagSetters[] = {
    {"SetRenderDecals", RenderFlagDecals},
    {"SetRenderDecalsAtomics", RenderFlagDecalsAtomics},
    {"SetRenderDecalsDoodads", RenderFlagDecalsDoodads},
    {"SetRenderShadows", RenderFlagShadows},
    {"SetRenderDecalsSelections", RenderFlagDecalsSelections},
    {"SetRenderEffects", RenderFlagEffects},
    {"SetRenderFogOfWar", RenderFlagFogOfWar},
    {"SetRenderLandscape", RenderFlagLandscape},
    {"SetRenderLandscapeFogOfWar", RenderFlagLandscapeFogOfWar},
    {"SetRenderTerrain", RenderFlagTerrain},
    {"SetRenderLandscapeTerrainLayers1", RenderFlagLandscapeTerrainLayers1},
    {"SetRenderLandscapeTerrainLayers2", RenderFlagLandscapeTerrainLayers2},
    {"SetRenderLandscapeTerrainLayers3", RenderFlagLandscapeTerrainLayers3},
    {"SetRenderWater", RenderFlagWater},
    {"SetRenderBatches", RenderFlagBatches},
    {"SetRenderObjects", RenderFlagObjects},
    {"SetRenderObjectsAlphaBlendPass", RenderFlagObjectsAlphaBlendPass},
    {"SetRenderObjectsAlphaTestPass", RenderFlagObjectsAlphaTestPass},
    {"SetRenderObjectsNonAlpha", RenderFlagObjectsNonAlpha},
    {"SetRenderObjectsOrnamentalItems", RenderFlagObjectsOrnamentalItems},
    {"SetRenderParticles", RenderFlagParticles},
    {"SetRenderBorderPins", RenderFlagBorderPins},
    {"SetRenderSky", RenderFlagSky},
    {"SetRenderSpeedTrees", RenderFlagSpeedTrees},
    {"SetRenderClutter", RenderFlagClutter},
    {"SetRenderRoads", RenderFlagRoads},
    {"SetRenderInvisibleObjects", RenderFlagInvisibleObjects},
    {"SetRenderUseBatching", RenderFlagUseBatching},
    {"SetRenderUseOrnamentalItemsSystem", RenderFlagUseOrnamentalItemsSystem},
    {"SetRenderUpdateMorphAnim", RenderFlagUpdateMorphAnim},
    {"SetRenderUpdateParticles", RenderFlagUpdateParticles},
};

}  // namespace ED
