// tw-effect 1
// The placement preview of a wall: the model as SimpleObject draws it,
// bent to the ground between the segment's ends by g_SlopeInfo as the wall
// is, tinted by g_BaseColor (red where it may not stand) and see-through
// unless the preview is of an embedded entity.
#define TW_PREVIEW
#define TW_WALL_SLOPE
#include "Common.fxh"
#include "Properties.fxh"

string EffectProperty_PS13Effect = "WallPlacement";
string EffectProperty_FallbackEffect = "";
string EffectProperty_ShadowMapEffect = "";
string EffectProperty_PlanarShadowEffect = "";
string EffectProperty_FoWEffect = "";

#include "Object.fxh"
