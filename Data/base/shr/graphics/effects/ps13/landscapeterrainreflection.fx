// tw-effect 1
// The terrain as the water reflects it: the shared grid of a region (stream
// 0, region fractions) raised by the region's height stream (stream 1, read
// as texture coordinate 0), coloured by the region's baked terrain
// (Diffuse0) and lit by the shared lights, fogged.  The region sets
//   c15  its world origin
//   c16  the region's size in world units (3200, 3200)
#include "Common.fxh"

string EffectProperty_PS13Effect = "LandscapeTerrainReflection";
string EffectProperty_FallbackEffect = "";

texture Diffuse0 : Diffuse0;
float4 g_RegionOrigin : register(c15) = {0, 0, 0, 0};
float4 g_RegionSize : register(c16) = {3200, 3200, 0, 0};

sampler2D BakedSampler {
    Texture = <Diffuse0>;
    MinFilter = Linear; MagFilter = Linear; MipFilter = None;
    AddressU = Clamp; AddressV = Clamp;
}

glsl_vertex ReflectionVS {{
layout(location = TW_LOC_POSITION) in vec3 inPosition;
layout(location = TW_LOC_TEXCOORD0) in float inHeight;
out vec2 vUV;
out float vFog;
void main() {
    vec4 world = vec4(inPosition.xy * g_RegionSize.xy + g_RegionOrigin.xy, inHeight, 1.0);
    vUV = vec2(inPosition.x, 1.0 - inPosition.y);
    vec4 view = View * world;
    vFog = tw_FogFactor(view.z);
    tw_Output(ViewProjection * world);
}
}}

glsl_fragment ReflectionPS {{
in vec2 vUV;
in float vFog;
void main() {
    vec3 colour = texture(BakedSampler, vUV).rgb * tw_Lighting(vec3(0.0, 0.0, 1.0));
    tw_FragColor = tw_Fragment(vec4(tw_ApplyFog(colour, vFog), 1.0));
}
}}

technique Shader13 requires(vs >= 1.1, ps >= 1.3) {
    pass P0 {
        VertexShader = ReflectionVS; PixelShader = ReflectionPS;
        ZEnable = true; ZWriteEnable = true; CullMode = None;
        AlphaBlendEnable = false; AlphaTestEnable = false;
    }
}
