// tw-effect 1
// The terrain once more, darkened where the depth shadow map
// (ShadowMap, mapped by ShadowMapViewProjection) holds something nearer
// the light; for the views that draw the terrain without its own effect
// (the reflections).  The geometry is the regions' whole terrain in
// region fractions, c16 the region's origin and size.
#include "Common.fxh"

string EffectProperty_PS13Effect = "LandscapeShadowPlanar";
string EffectProperty_FallbackEffect = "";

float4 g_RegionTransform : register(c16) = {0, 0, 3200, 3200};

sampler2DShadow ShadowSampler {
    Texture = <ShadowMap>;
    MinFilter = Linear; MagFilter = Linear; MipFilter = None;
    AddressU = Clamp; AddressV = Clamp;
}

glsl_vertex ShadowVS {{
layout(location = TW_LOC_POSITION) in vec3 inPosition;
out vec4 vShadow;
void main() {
    vec4 world = vec4(inPosition.xy * g_RegionTransform.zw + g_RegionTransform.xy, inPosition.z, 1.0);
    vShadow = ShadowMapViewProjection * world;
    tw_Output(ViewProjection * world);
}
}}

glsl_fragment ShadowPS {{
in vec4 vShadow;
void main() {
    float lit = tw_ShadowLight(ShadowSampler, vShadow);
    tw_FragColor = tw_Fragment(vec4(vec3(mix(0.55, 1.0, lit)), 1.0));
}
}}

technique Shader20 requires(vs >= 2.0, ps >= 2.0) {
    pass P0 {
        VertexShader = ShadowVS; PixelShader = ShadowPS;
        ZEnable = true; ZWriteEnable = false; ZFunc = LessEqual; CullMode = None;
        AlphaBlendEnable = true; SrcBlend = Zero; DestBlend = SrcColor;
        AlphaTestEnable = false;
    }
}

technique Shader13 requires(vs >= 1.1, ps >= 1.3) {
    pass P0 {
        VertexShader = ShadowVS; PixelShader = ShadowPS;
        ZEnable = true; ZWriteEnable = false; ZFunc = LessEqual; CullMode = None;
        AlphaBlendEnable = true; SrcBlend = Zero; DestBlend = SrcColor;
        AlphaTestEnable = false;
    }
}
