// tw-effect 1
// The terrain once more, multiplied by the planar shadow map
// (g_TexShadowMap, a silhouette map seen through g_ShadowMapTransform):
// darker under the casters' silhouettes, unchanged elsewhere.  The
// geometry is the regions' whole terrain in region fractions, c16 the
// region's origin and size.
#include "Common.fxh"

string EffectProperty_PS13Effect = "LandscapeShadowPlanar";
string EffectProperty_FallbackEffect = "";

texture g_TexShadowMap;
shared float4x4 g_ShadowMapTransform;
float4 g_RegionTransform : register(c16) = {0, 0, 3200, 3200};

sampler2D SilhouetteSampler {
    Texture = <g_TexShadowMap>;
    MinFilter = Linear; MagFilter = Linear; MipFilter = None;
    AddressU = Clamp; AddressV = Clamp;
}

glsl_vertex ShadowVS {{
layout(location = TW_LOC_POSITION) in vec3 inPosition;
out vec4 vMap;
void main() {
    vec4 world = vec4(inPosition.xy * g_RegionTransform.zw + g_RegionTransform.xy, inPosition.z, 1.0);
    vMap = g_ShadowMapTransform * world;
    tw_Output(ViewProjection * world);
}
}}

glsl_fragment ShadowPS {{
in vec4 vMap;
void main() {
    // Beyond the map no caster stands: light.
    vec2 uv = vMap.xy / vMap.w;
    float inside = step(0.0, uv.x) * step(uv.x, 1.0) * step(0.0, uv.y) * step(uv.y, 1.0);
    float lit = mix(1.0, texture(SilhouetteSampler, uv).r, inside);
    tw_FragColor = tw_Fragment(vec4(vec3(mix(0.55, 1.0, lit)), 1.0));
}
}}

technique Shader13 requires(vs >= 1.1, ps >= 1.3) {
    pass P0 {
        VertexShader = ShadowVS; PixelShader = ShadowPS;
        ZEnable = true; ZWriteEnable = false; ZFunc = LessEqual; CullMode = None;
        AlphaBlendEnable = true; SrcBlend = Zero; DestBlend = SrcColor;
        AlphaTestEnable = false;
    }
}
