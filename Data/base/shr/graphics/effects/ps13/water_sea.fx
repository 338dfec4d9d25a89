// tw-effect 1
// The water of the water type "Sea" (Config\Water.xml): the shared water
// surface of water.fxh.
#include "Water.fxh"

string EffectProperty_PS13Effect = "Water_Sea";
string EffectProperty_FallbackEffect = "";
