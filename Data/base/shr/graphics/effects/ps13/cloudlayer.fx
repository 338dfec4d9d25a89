// tw-effect 1
// The cloud dome inside the sky dome: two more cloud layers of the cloud
// texture, each tiled (g_TilingFactorN.x) and drifting (g_CloudSpeedN.x)
// on its own, covering as much of the sky as g_CloudCoverN.x asks, in the
// layer's colour (g_CloudColorN), blended over the sky.  Drawn at the far
// plane like the sky dome.
#include "Common.fxh"

string EffectProperty_PS13Effect = "CloudLayer";
string EffectProperty_FallbackEffect = "";

float4x4 World : World;
texture g_CloudTexture;
float4 g_CloudColor1 = {1, 1, 1, 1};
float4 g_CloudCover1 = {0, 0, 0, 0};
float4 g_CloudSpeed1 = {0, 0, 0, 0};
float4 g_TilingFactor1 = {1, 0, 0, 0};
float4 g_CloudColor2 = {1, 1, 1, 1};
float4 g_CloudCover2 = {0, 0, 0, 0};
float4 g_CloudSpeed2 = {0, 0, 0, 0};
float4 g_TilingFactor2 = {1, 0, 0, 0};

sampler2D CloudSampler {
    Texture = <g_CloudTexture>;
    MinFilter = Linear; MagFilter = Linear; MipFilter = Linear;
    AddressU = Wrap; AddressV = Wrap;
}

glsl_common {{
// How much of a layer covers the sky in direction d (the layer's cover
// in x of `cover`), and its cloud texel.
float tw_CloudAmount(vec3 d, vec4 tiling, vec4 speed, vec4 cover) {
    vec2 uv = d.xy / max(d.z, 0.08) * 0.05 * tiling.x + vec2(Time, Time * 0.5) * speed.x;
    float cloud = texture(CloudSampler, uv).r;
    return clamp((cloud - (1.0 - cover.x)) * 2.0, 0.0, 1.0) * smoothstep(0.0, 0.25, d.z);
}
}}

glsl_vertex CloudVS {{
layout(location = TW_LOC_POSITION) in vec3 inPosition;
out vec3 vDirection;
void main() {
    vDirection = (World * vec4(inPosition, 0.0)).xyz;
    vec4 clip = ViewProjection * vec4(vDirection, 0.0);
    clip.z = clip.w * 0.99999;
    tw_Output(clip);
}
}}

glsl_fragment CloudPS {{
in vec3 vDirection;
void main() {
    vec3 d = normalize(vDirection);
    float a1 = tw_CloudAmount(d, g_TilingFactor1, g_CloudSpeed1, g_CloudCover1) * g_CloudColor1.a;
    float a2 = tw_CloudAmount(d, g_TilingFactor2, g_CloudSpeed2, g_CloudCover2) * g_CloudColor2.a;
    float alpha = a1 + a2 * (1.0 - a1);
    vec3 colour = (g_CloudColor1.rgb * a1 + g_CloudColor2.rgb * a2 * (1.0 - a1)) / max(alpha, 1e-4);
    tw_FragColor = tw_Fragment(vec4(colour, alpha));
}
}}

technique Shader13 requires(vs >= 1.1, ps >= 1.3) {
    pass P0 {
        VertexShader = CloudVS; PixelShader = CloudPS;
        ZEnable = true; ZWriteEnable = false; ZFunc = LessEqual; CullMode = None;
        AlphaBlendEnable = true; SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha;
        AlphaTestEnable = false;
    }
}
