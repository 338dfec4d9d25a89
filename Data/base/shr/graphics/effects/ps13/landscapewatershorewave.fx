// tw-effect 1
// The shore waves: strips along the coast (position, corner, colour, the
// texture coordinates along and across the strip, and the phase and flow
// pair), drawn with the shore wave's texture (Diffuse0) and foam (Diffuse1)
// sliding up the shore by the key-frame animation: g_TexOffsets holds two
// frames (0, position, alpha, 1 / scale), half a cycle apart, so that one
// wave runs up while the other fades.
#include "Common.fxh"

string EffectProperty_PS13Effect = "";
string EffectProperty_FallbackEffect = "";

texture Diffuse0 : Diffuse0;
texture Diffuse1 : Diffuse1;
float4 g_TexOffsets[2];

sampler2D WaveSampler {
    Texture = <Diffuse0>;
    MinFilter = Linear; MagFilter = Linear; MipFilter = Linear;
    AddressU = Wrap; AddressV = Clamp;
}

sampler2D FoamSampler {
    Texture = <Diffuse1>;
    MinFilter = Linear; MagFilter = Linear; MipFilter = Linear;
    AddressU = Wrap; AddressV = Clamp;
}

glsl_vertex ShoreWaveVS {{
layout(location = TW_LOC_POSITION) in vec3 inPosition;
layout(location = TW_LOC_COLOR0) in vec4 inColour;
layout(location = TW_LOC_TEXCOORD0) in vec2 inUV;
layout(location = TW_LOC_TEXCOORD1) in vec2 inUV2;
out vec2 vUV;
out vec2 vUV2;
out float vShade;
out float vFog;
void main() {
    vec4 world = vec4(inPosition + vec3(0.0, 0.0, 2.0), 1.0);
    vUV = inUV;
    vUV2 = inUV2;
    vShade = inColour.r;
    vFog = tw_FogFactor((View * world).z);
    tw_Output(ViewProjection * world);
}
}}

glsl_fragment ShoreWavePS {{
in vec2 vUV;
in vec2 vUV2;
in float vShade;
in float vFog;
void main() {
    float phase = vUV2.x;
    vec4 a = texture(WaveSampler, vec2(vUV.x, (vUV.y - g_TexOffsets[0].y) * g_TexOffsets[0].w + 0.5));
    vec4 b = texture(FoamSampler, vec2(vUV.x + phase, (vUV.y - g_TexOffsets[1].y) * g_TexOffsets[1].w + 0.5));
    float alpha = a.a * g_TexOffsets[0].z + b.a * g_TexOffsets[1].z;
    vec3 colour = mix(b.rgb, a.rgb, clamp(a.a, 0.0, 1.0)) * tw_Lighting(vec3(0.0, 0.0, 1.0));
    tw_FragColor = tw_Fragment(vec4(tw_ApplyFog(colour, vFog), clamp(alpha * 0.6 * max(vShade, 0.5), 0.0, 1.0)));
}
}}

technique Shader13 requires(vs >= 1.1, ps >= 1.3) {
    pass P0 {
        VertexShader = ShoreWaveVS; PixelShader = ShoreWavePS;
        ZEnable = true; ZWriteEnable = false; ZFunc = LessEqual; CullMode = None;
        AlphaBlendEnable = true; SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha;
        AlphaTestEnable = false;
    }
}
