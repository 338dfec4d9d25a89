// tw-effect 1
// Skinned models (settlers, animals): positions from the bone palette.
#define TW_SKINNED
#define TW_IS_UNIT true
#define TW_OCCLUSION_CASTER true
#include "Common.fxh"
#include "Properties.fxh"

string EffectProperty_PS13Effect = "SkinnedObject";
string EffectProperty_FallbackEffect = "Fallback";
string EffectProperty_ShadowMapEffect = "GenerateHWShadowMap";
string EffectProperty_PlanarShadowEffect = "ShadowMapPlanarGenerate";
string EffectProperty_FoWEffect = "";

#include "Object.fxh"
