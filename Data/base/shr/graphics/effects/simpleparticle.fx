// tw-effect 1
// Particles blended over the scene.
#define TW_PARTICLE_EFFECT true
#define TW_PARTICLE_DEST_BLEND InvSrcAlpha
#include "Common.fxh"
#include "Properties.fxh"

string EffectProperty_PS13Effect = "SimpleParticle";
string EffectProperty_FallbackEffect = "";
string EffectProperty_ShadowMapEffect = "";
string EffectProperty_PlanarShadowEffect = "";
string EffectProperty_FoWEffect = "";

#include "Particle.fxh"
