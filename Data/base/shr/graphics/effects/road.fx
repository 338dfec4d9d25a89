// tw-effect 1
// Roads and trails: the road meshes lie on the terrain in world space; the
// first pass draws the body textures, the second the border textures
// (Diffuse0 the colour, Diffuse1 the mask whose alpha shapes the road,
// Diffuse2 the normal map, not used here).  g_BaseColor tints the road
// the road tool places where it may not go.
#include "Common.fxh"
#include "Properties.fxh"

string EffectProperty_PS13Effect = "Road";
string EffectProperty_FallbackEffect = "";
string EffectProperty_ShadowMapEffect = "";
string EffectProperty_PlanarShadowEffect = "";
string EffectProperty_FoWEffect = "";

texture Diffuse0 : Diffuse0;
texture Diffuse1 : Diffuse1;
texture Diffuse2 : Diffuse2;
float4 g_BaseColor = {1, 1, 1, 0};

sampler2D RoadColourSampler {
    Texture = <Diffuse0>;
    MinFilter = Linear; MagFilter = Linear; MipFilter = Linear;
    AddressU = Wrap; AddressV = Clamp;
}

sampler2D RoadMaskSampler {
    Texture = <Diffuse1>;
    MinFilter = Linear; MagFilter = Linear; MipFilter = Linear;
    AddressU = Wrap; AddressV = Clamp;
}

glsl_vertex RoadVS {{
layout(location = TW_LOC_POSITION) in vec3 inPosition;
layout(location = TW_LOC_TEXCOORD0) in vec2 inUV;
out vec2 vUV;
out float vFog;
void main() {
    vec4 p = vec4(inPosition, 1.0);
    vUV = inUV;
    vFog = tw_FogFactor((View * p).z);
    tw_Output(ViewProjection * p);
}
}}

glsl_fragment RoadPS {{
in vec2 vUV;
in float vFog;
void main() {
    vec3 colour = texture(RoadColourSampler, vUV).rgb * tw_Lighting(vec3(0.0, 0.0, 1.0)) * g_BaseColor.rgb;
    float mask = texture(RoadMaskSampler, vUV).a;
    tw_FragColor = tw_Fragment(vec4(tw_ApplyFog(colour, vFog), mask));
}
}}

technique Shader20 requires(vs >= 2.0, ps >= 2.0) {
    pass P0 {
        VertexShader = RoadVS; PixelShader = RoadPS;
        ZEnable = true; ZWriteEnable = false; CullMode = None;
        AlphaBlendEnable = true; SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha;
        AlphaTestEnable = false;
    }
}

technique Shader13 requires(vs >= 1.1, ps >= 1.3) {
    pass P0 {
        VertexShader = RoadVS; PixelShader = RoadPS;
        ZEnable = true; ZWriteEnable = false; CullMode = None;
        AlphaBlendEnable = true; SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha;
        AlphaTestEnable = false;
    }
}
