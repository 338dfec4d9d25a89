// tw-effect 1
// The rain's splashes on the ground: the crown a drop throws up, standing
// upright and facing the camera, rising and fading.  The mesh holds the
// model "XD_Raindrop" once a splash (its crown one unit high, from -1 to 1
// across); a vertex's normal x is its splash's slot.  g_StateData holds
// the slots: (x, y, z, t), x = 0 for an empty slot, the fraction of t how
// far the splash has run.  Diffuse0 is "RainDrops", whose right half holds
// the crown.
#include "Common.fxh"
#include "Properties.fxh"

string EffectProperty_PS13Effect = "GroundSplash";
string EffectProperty_FallbackEffect = "";
string EffectProperty_ShadowMapEffect = "";
string EffectProperty_PlanarShadowEffect = "";
string EffectProperty_FoWEffect = "";

float4 g_StateData[200];
texture Diffuse0 : Diffuse0;

sampler2D SplashSampler {
    Texture = <Diffuse0>;
    MinFilter = Linear; MagFilter = Linear; MipFilter = Linear;
    AddressU = Clamp; AddressV = Clamp;
}

glsl_vertex GroundSplashVS {{
layout(location = TW_LOC_POSITION) in vec3 inPosition;
layout(location = TW_LOC_NORMAL) in vec3 inNormal;
layout(location = TW_LOC_TEXCOORD0) in vec2 inUV;
out vec2 vUV;
out float vAlpha;
out float vFog;
void main() {
    vec4 state = g_StateData[clamp(int(inNormal.x + 0.5), 0, 199)];
    float live = state.x != 0.0 ? 1.0 : 0.0;
    float run = fract(state.w);
    float size = (8.0 + 10.0 * run) * live;
    // The camera's right in world space; the crown stands up along z.
    vec3 right = vec3(View[0][0], View[1][0], View[2][0]);
    vec4 p = vec4(state.xyz + right * inPosition.x * size + vec3(0.0, 0.0, inPosition.z * size), 1.0);
    vUV = inUV;
    vAlpha = (1.0 - run) * live;
    vFog = tw_FogFactor((View * p).z);
    tw_Output(ViewProjection * p);
}
}}

glsl_fragment GroundSplashPS {{
in vec2 vUV;
in float vAlpha;
in float vFog;
void main() {
    vec4 colour = texture(SplashSampler, vUV);
    tw_FragColor = tw_Fragment(vec4(tw_ApplyFog(colour.rgb, vFog), colour.a * vAlpha));
}
}}

technique Shader13 requires(vs >= 1.1, ps >= 1.3) {
    pass P0 {
        VertexShader = GroundSplashVS; PixelShader = GroundSplashPS;
        ZEnable = true; ZWriteEnable = false; CullMode = None;
        AlphaBlendEnable = true; SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha;
        AlphaTestEnable = false;
    }
}
