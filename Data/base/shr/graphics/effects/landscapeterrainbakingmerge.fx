// tw-effect 1
// The last step of a terrain bake: the colour layers baked into the
// cache's scratch raster (Diffuse0) copied into the entry's colour raster
// over the cache's screen quad (unit-square corners).  c14 and c15 map the
// corners to clip space: (2, -2, -1, 1).
#include "Common.fxh"

string EffectProperty_PS13Effect = "LandscapeTerrainBakingMerge";
string EffectProperty_FallbackEffect = "";

texture Diffuse0 : Diffuse0;
float4 g_QuadToClip : register(c15) = {2, -2, -1, 1};

sampler2D ScratchSampler {
    Texture = <Diffuse0>;
    MinFilter = Point; MagFilter = Point; MipFilter = None;
    AddressU = Clamp; AddressV = Clamp;
}

glsl_vertex MergeVS {{
layout(location = TW_LOC_POSITION) in vec3 inPosition;
out vec2 vUV;
void main() {
    vUV = vec2(inPosition.x, 1.0 - inPosition.y);
    tw_Output(vec4(inPosition.xy * g_QuadToClip.xy + g_QuadToClip.zw, 0.5, 1.0));
}
}}

glsl_fragment MergePS {{
in vec2 vUV;
void main() {
    tw_FragColor = tw_Fragment(vec4(texture(ScratchSampler, vUV).rgb, 1.0));
}
}}

technique Shader20 requires(vs >= 2.0, ps >= 2.0) {
    pass P0 {
        VertexShader = MergeVS; PixelShader = MergePS;
        ZEnable = false; ZWriteEnable = false; CullMode = None;
        AlphaBlendEnable = false; AlphaTestEnable = false;
    }
}

technique Shader13 requires(vs >= 1.1, ps >= 1.3) {
    pass P0 {
        VertexShader = MergeVS; PixelShader = MergePS;
        ZEnable = false; ZWriteEnable = false; CullMode = None;
        AlphaBlendEnable = false; AlphaTestEnable = false;
    }
}
