// tw-effect 1
// Frozen water: the freezing water types' patches once more, the ice base
// texture (g_TexBase) over the surface where the vertices' ice weight (the
// colour's blue byte) is high, a little of the reflection (g_TexReflections)
// on it and the shadow map's texture (g_TexShadowMap) bound for the cards
// that use it.
#include "Common.fxh"

string EffectProperty_PS13Effect = "";
string EffectProperty_FallbackEffect = "";

texture g_TexReflections;
texture g_TexShadowMap;
texture g_TexBase;
float g_IceStrength = 1;

sampler2D IceSampler {
    Texture = <g_TexBase>;
    MinFilter = Linear; MagFilter = Linear; MipFilter = Linear;
    AddressU = Wrap; AddressV = Wrap;
}

sampler2D IceReflectionSampler {
    Texture = <g_TexReflections>;
    MinFilter = Linear; MagFilter = Linear; MipFilter = None;
    AddressU = Clamp; AddressV = Clamp;
}

glsl_vertex IceVS {{
layout(location = TW_LOC_POSITION) in vec3 inPosition;
layout(location = TW_LOC_COLOR0) in vec4 inColour;
layout(location = TW_LOC_TEXCOORD0) in vec2 inUV;
out vec2 vUV;
out vec4 vScreen;
out float vIce;
out float vFog;
void main() {
    vec4 world = vec4(inPosition + vec3(0.0, 0.0, 1.0), 1.0);
    vUV = inUV;
    vIce = inColour.b;
    vFog = tw_FogFactor((View * world).z);
    vScreen = ViewProjection * world;
    tw_Output(vScreen);
}
}}

glsl_fragment IcePS {{
in vec2 vUV;
in vec4 vScreen;
in float vIce;
in float vFog;
void main() {
    vec2 screen = vScreen.xy / max(vScreen.w, 1e-4) * 0.5 + 0.5;
    vec3 ice = texture(IceSampler, vUV * 4.0).rgb * tw_Lighting(vec3(0.0, 0.0, 1.0));
    vec3 mirrored = texture(IceReflectionSampler, vec2(screen.x, 1.0 - screen.y)).rgb;
    vec3 colour = mix(ice, mirrored, 0.15);
    tw_FragColor = tw_Fragment(vec4(tw_ApplyFog(colour, vFog), clamp(vIce * g_IceStrength, 0.0, 1.0)));
}
}}

technique Shader13 requires(vs >= 1.1, ps >= 1.3) {
    pass P0 {
        VertexShader = IceVS; PixelShader = IcePS;
        ZEnable = true; ZWriteEnable = false; ZFunc = LessEqual; CullMode = None;
        AlphaBlendEnable = true; SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha;
        AlphaTestEnable = false;
    }
}
