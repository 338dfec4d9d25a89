// tw-effect 1
// Wall segments: static models sheared to the ground between their two
// ends.
#define TW_WALL_SLOPE
#define TW_OCCLUSION_RECEIVER true
#define TW_OCCLUSION_CASTER true
#include "Common.fxh"
#include "Properties.fxh"

string EffectProperty_PS13Effect = "Wall";
string EffectProperty_FallbackEffect = "Fallback";
string EffectProperty_ShadowMapEffect = "GenerateHWShadowMap";
string EffectProperty_PlanarShadowEffect = "ShadowMapPlanarGenerate";
string EffectProperty_FoWEffect = "";

#include "Object.fxh"
