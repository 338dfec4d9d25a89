// tw-effect 1
// Models whose materials move their texture coordinates (water falls, flags).
#define TW_UV_ANIM
#define TW_OCCLUSION_RECEIVER true
#include "Common.fxh"
#include "Properties.fxh"

string EffectProperty_PS13Effect = "SimpleObjectUVAnim";
string EffectProperty_FallbackEffect = "Fallback";
string EffectProperty_ShadowMapEffect = "GenerateHWShadowMap";
string EffectProperty_PlanarShadowEffect = "ShadowMapPlanarGenerate";
string EffectProperty_FoWEffect = "";

#include "Object.fxh"
