// tw-effect 1
// The placement preview of a wall: the model as SimpleObject draws it,
// tinted by g_BaseColor (red where it may not stand) and see-through
// unless the preview is of an embedded entity.
#define TW_PREVIEW
#include "Common.fxh"
#include "Properties.fxh"

string EffectProperty_PS13Effect = "WallPlacement";
string EffectProperty_FallbackEffect = "";
string EffectProperty_ShadowMapEffect = "";
string EffectProperty_PlanarShadowEffect = "";
string EffectProperty_FoWEffect = "";

#include "Object.fxh"
