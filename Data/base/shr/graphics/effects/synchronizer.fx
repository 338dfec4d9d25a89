// tw-effect 1
// The synchronizer's marker triangle: drawn behind everything, it writes
// nothing the view shows.
#include "Common.fxh"

string EffectProperty_PS13Effect = "Synchronizer";
string EffectProperty_FallbackEffect = "";

glsl_vertex MarkerVS {{
layout(location = TW_LOC_POSITION) in vec3 inPosition;
void main() {
    tw_Output(vec4(inPosition.xy, 0.0, 1.0));
}
}}

glsl_fragment MarkerPS {{
void main() {
    tw_FragColor = tw_Fragment(vec4(0.0));
}
}}

technique Shader20 requires(vs >= 2.0, ps >= 2.0) {
    pass P0 {
        VertexShader = MarkerVS; PixelShader = MarkerPS;
        ZEnable = false; ZWriteEnable = false; CullMode = None;
        AlphaBlendEnable = true; SrcBlend = Zero; DestBlend = One; AlphaTestEnable = false;
    }
}

technique Shader13 requires(vs >= 1.1, ps >= 1.3) {
    pass P0 {
        VertexShader = MarkerVS; PixelShader = MarkerPS;
        ZEnable = false; ZWriteEnable = false; CullMode = None;
        AlphaBlendEnable = true; SrcBlend = Zero; DestBlend = One; AlphaTestEnable = false;
    }
}
