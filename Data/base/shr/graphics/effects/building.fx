// tw-effect 1
// Buildings: static models that gather dirt and snow.
#define TW_BUILDING
#define TW_OCCLUSION_RECEIVER true
#define TW_OCCLUSION_CASTER true
#include "Common.fxh"
#include "Properties.fxh"

string EffectProperty_PS13Effect = "Building";
string EffectProperty_FallbackEffect = "Fallback";
string EffectProperty_ShadowMapEffect = "GenerateHWShadowMap";
string EffectProperty_PlanarShadowEffect = "ShadowMapPlanarGenerate";
string EffectProperty_FoWEffect = "";

#include "Object.fxh"
