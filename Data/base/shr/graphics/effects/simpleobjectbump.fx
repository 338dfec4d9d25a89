// tw-effect 1
// Models with a relief texture in their second texture set: the effect
// pipeline adds a tangent to each vertex.
#define TW_OCCLUSION_RECEIVER true
#define TW_OCCLUSION_CASTER true
#define TW_REQUIRES_TANGENTS true
#include "Common.fxh"
#include "Properties.fxh"

string EffectProperty_PS13Effect = "SimpleObjectBump";
string EffectProperty_FallbackEffect = "SimpleObject";
string EffectProperty_ShadowMapEffect = "GenerateHWShadowMap";
string EffectProperty_PlanarShadowEffect = "ShadowMapPlanarGenerate";
string EffectProperty_FoWEffect = "";

#include "Object.fxh"
