// tw-effect 1
// The terrain below a water level for the water's refraction: the shared
// grid of a region (stream 0, region fractions) raised by the region's
// height stream (stream 1, read as texture coordinate 0), coloured by the
// region's baked colour (Diffuse0) and lit by the shared lights; what lies
// above the level (g_WaterHeight) is left out, and the ground fades towards
// the water's colour (g_WaterColor: colour and transparency) with its
// depth below the level.  The region sets
//   c15  its world origin
//   c16  the region's size in world units (3200, 3200)
#include "Common.fxh"

string EffectProperty_PS13Effect = "";
string EffectProperty_FallbackEffect = "";

texture Diffuse0 : Diffuse0;
float4 g_RegionOrigin : register(c15) = {0, 0, 0, 0};
float4 g_RegionSize : register(c16) = {3200, 3200, 0, 0};
float g_WaterHeight = 0;
float4 g_WaterColor = {0.2, 0.35, 0.45, 0.01};

sampler2D BakedSampler {
    Texture = <Diffuse0>;
    MinFilter = Linear; MagFilter = Linear; MipFilter = None;
    AddressU = Clamp; AddressV = Clamp;
}

glsl_vertex RefractionVS {{
layout(location = TW_LOC_POSITION) in vec3 inPosition;
layout(location = TW_LOC_TEXCOORD0) in float inHeight;
out vec2 vUV;
out float vHeight;
void main() {
    vec4 world = vec4(inPosition.xy * g_RegionSize.xy + g_RegionOrigin.xy, inHeight, 1.0);
    vUV = vec2(inPosition.x, 1.0 - inPosition.y);
    vHeight = inHeight;
    tw_Output(ViewProjection * world);
}
}}

glsl_fragment RefractionPS {{
in vec2 vUV;
in float vHeight;
void main() {
    float depth = g_WaterHeight - vHeight;
    if (depth < 0.0) discard;
    vec3 ground = texture(BakedSampler, vUV).rgb * tw_Lighting(vec3(0.0, 0.0, 1.0));
    float murk = clamp(depth * max(g_WaterColor.a, 0.0) * 0.5, 0.0, 0.85);
    tw_FragColor = tw_Fragment(vec4(mix(ground, g_WaterColor.rgb, murk), 1.0));
}
}}

technique Shader20 requires(vs >= 2.0, ps >= 2.0) {
    pass P0 {
        VertexShader = RefractionVS; PixelShader = RefractionPS;
        ZEnable = true; ZWriteEnable = true; CullMode = None;
        AlphaBlendEnable = false; AlphaTestEnable = false;
    }
}

technique Shader13 requires(vs >= 1.1, ps >= 1.3) {
    pass P0 {
        VertexShader = RefractionVS; PixelShader = RefractionPS;
        ZEnable = true; ZWriteEnable = true; CullMode = None;
        AlphaBlendEnable = false; AlphaTestEnable = false;
    }
}
