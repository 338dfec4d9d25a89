// tw-effect 1
// What atomics without texture coordinates, and effects that cannot run,
// are drawn with: the material colour, lit.
#define TW_UNTEXTURED
#include "Common.fxh"
#include "Properties.fxh"

string EffectProperty_PS13Effect = "Fallback";
string EffectProperty_FallbackEffect = "";
string EffectProperty_ShadowMapEffect = "";
string EffectProperty_PlanarShadowEffect = "";
string EffectProperty_FoWEffect = "";

#include "Object.fxh"
