// tw-effect 1
// The terrain's dynamic colours: 36 quads, one per texture column, each
// running from the colour of its left set to the colour of its right set.
// A vertex is (u, v, set index); c15 maps (u, v) to clip space and c16 ..
// c21 hold the six sets' current colours.
#include "Common.fxh"

string EffectProperty_PS13Effect = "LandscapeTerrainDynamicColors";
string EffectProperty_FallbackEffect = "";

float4 g_TargetTransform : register(c15) = {2, -2, -1, 1};
float4 g_SetColors[6] : register(c16);

glsl_vertex ColumnsVS {{
layout(location = TW_LOC_POSITION) in vec3 inPosition;
out vec4 vColour;
void main() {
    vColour = g_SetColors[clamp(int(inPosition.z + 0.5), 0, 5)];
    vec2 xy = inPosition.xy * g_TargetTransform.xy + g_TargetTransform.zw;
    tw_Output(vec4(xy, 0.5, 1.0));
}
}}

glsl_fragment ColumnsPS {{
in vec4 vColour;
void main() {
    tw_FragColor = tw_Fragment(vColour);
}
}}

technique Shader13 requires(vs >= 1.1, ps >= 1.3) {
    pass P0 {
        VertexShader = ColumnsVS; PixelShader = ColumnsPS;
        ZEnable = false; ZWriteEnable = false; CullMode = None;
        AlphaBlendEnable = false; AlphaTestEnable = false;
    }
}
