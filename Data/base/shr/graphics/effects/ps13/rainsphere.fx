// tw-effect 1
// The rain around the camera: the inside of the rain sphere (drawn at 30
// times its size around the camera and leant with the wind), its streak
// texture tiled round it and falling with the time.  A second, finer layer
// falls faster behind the first.  g_RainParameters.x is 1 less the rain's
// strength: the streaks fade with it, and they thin out towards the
// sphere's poles, where they would run together.  Diffuse0 is the streak
// texture ("FX_Raindrop01").
#include "Common.fxh"
#include "Properties.fxh"

string EffectProperty_PS13Effect = "RainSphere";
string EffectProperty_FallbackEffect = "";
string EffectProperty_ShadowMapEffect = "";
string EffectProperty_PlanarShadowEffect = "";
string EffectProperty_FoWEffect = "";

float4x4 World : World;
float4 g_RainParameters = {1, 0, 0, 0};
texture Diffuse0 : Diffuse0;

sampler2D StreakSampler {
    Texture = <Diffuse0>;
    MinFilter = Linear; MagFilter = Linear; MipFilter = Linear;
    AddressU = Wrap; AddressV = Wrap;
}

glsl_vertex RainSphereVS {{
layout(location = TW_LOC_POSITION) in vec3 inPosition;
layout(location = TW_LOC_TEXCOORD0) in vec2 inUV;
out vec2 vNear;
out vec2 vFar;
out float vAlpha;
out float vFog;
void main() {
    vec4 p = World * vec4(inPosition, 1.0);
    vNear = inUV + vec2(0.0, -Time * 1.3);
    vFar = inUV * vec2(2.0, 1.5) + vec2(0.37, -Time * 2.1);
    float pole = abs(normalize(inPosition).z);
    vAlpha = clamp(1.0 - g_RainParameters.x, 0.0, 1.0) * (1.0 - pole * pole * pole);
    vFog = tw_FogFactor((View * p).z);
    tw_Output(ViewProjection * p);
}
}}

glsl_fragment RainSpherePS {{
in vec2 vNear;
in vec2 vFar;
in float vAlpha;
in float vFog;
void main() {
    vec4 near = texture(StreakSampler, vNear);
    vec4 far = texture(StreakSampler, vFar);
    float alpha = max(near.a, far.a * 0.6) * vAlpha;
    vec3 colour = near.a >= far.a * 0.6 ? near.rgb : far.rgb;
    tw_FragColor = tw_Fragment(vec4(tw_ApplyFog(colour, vFog), alpha));
}
}}

technique Shader13 requires(vs >= 1.1, ps >= 1.3) {
    pass P0 {
        VertexShader = RainSphereVS; PixelShader = RainSpherePS;
        ZEnable = true; ZWriteEnable = false; CullMode = None;
        AlphaBlendEnable = true; SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha;
        AlphaTestEnable = false;
    }
}
