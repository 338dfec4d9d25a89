// tw-effect 1
// The shared-parameter effect: the engine sets the pool's shared
// parameters through it.  It draws as a plain lit, textured model.
#include "Common.fxh"
#include "Properties.fxh"

string EffectProperty_PS13Effect = "Default";
string EffectProperty_FallbackEffect = "Fallback";
string EffectProperty_ShadowMapEffect = "";
string EffectProperty_PlanarShadowEffect = "";
string EffectProperty_FoWEffect = "";

#include "Object.fxh"
