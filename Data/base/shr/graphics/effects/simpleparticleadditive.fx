// tw-effect 1
// Particles that add their light (fire, sparks).
#define TW_PARTICLE_EFFECT true
#define TW_PARTICLE_DEST_BLEND One
#include "Common.fxh"
#include "Properties.fxh"

string EffectProperty_PS13Effect = "SimpleParticleAdditive";
string EffectProperty_FallbackEffect = "";
string EffectProperty_ShadowMapEffect = "";
string EffectProperty_PlanarShadowEffect = "";
string EffectProperty_FoWEffect = "";

#include "Particle.fxh"
