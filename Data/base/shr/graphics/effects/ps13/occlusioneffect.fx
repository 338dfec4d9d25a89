// tw-effect 1
// The occlusion pass: a full-screen quad in the viewing player's colour
// over the pixels the frame's stencil set-up leaves open (hidden objects).
#include "Common.fxh"

string EffectProperty_PS13Effect = "OcclusionEffect";
string EffectProperty_FallbackEffect = "";

float4 g_OcclusionColor = {1, 1, 1, 1};

glsl_vertex QuadVS {{
layout(location = TW_LOC_POSITION) in vec3 inPosition;
void main() {
    tw_Output(vec4(inPosition.xy, inPosition.z, 1.0));
}
}}

glsl_fragment OcclusionPS {{
void main() {
    tw_FragColor = tw_Fragment(vec4(g_OcclusionColor.rgb, 0.5));
}
}}

technique Shader13 requires(vs >= 1.1, ps >= 1.3) {
    pass P0 {
        VertexShader = QuadVS; PixelShader = OcclusionPS;
        ZEnable = false; ZWriteEnable = false; CullMode = None;
        AlphaBlendEnable = true; SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha;
        AlphaTestEnable = false;
    }
}
