// tw-effect 1
// The water in a well: its surface sinks as the well runs dry.
#define TW_WELL
#define TW_OCCLUSION_RECEIVER true
#include "Common.fxh"
#include "Properties.fxh"

string EffectProperty_PS13Effect = "Well";
string EffectProperty_FallbackEffect = "Fallback";
string EffectProperty_ShadowMapEffect = "";
string EffectProperty_PlanarShadowEffect = "";
string EffectProperty_FoWEffect = "";

#include "Object.fxh"
