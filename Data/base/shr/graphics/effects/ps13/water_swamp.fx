// tw-effect 1
// The water of the water type "Swamp" (Config\Water.xml): the shared water
// surface of water.fxh.
#include "Water.fxh"

string EffectProperty_PS13Effect = "Water_Swamp";
string EffectProperty_FallbackEffect = "";
