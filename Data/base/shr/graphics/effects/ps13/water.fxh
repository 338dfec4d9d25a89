// The water surface every water type's effect draws on the cards of the
// reduced effect set.  The water regions' vertices (position + diffuse +
// two texture-coordinate pairs) carry the water level as z, the depth below
// the surface (alpha byte: half a height unit a step) and the ice weight
// (blue byte) in the colour, the bump coordinates (repeating every 16
// squares) and the negated water flow.  These cards draw no refraction:
// the ground already drawn shows through the water's colour (tinted from
// the type's colour towards its deep colour as the water gets deeper),
// which covers it more as it gets deeper (the type's transparency factor x
// depth + offset, held between its minimum and maximum); the reflection
// (Diffuse1, mirrored about the surface) is mixed in by a Fresnel term, and
// the bump frame (Diffuse0) and the large normal map (g_TexBumpBig) ripple
// it.
#include "Common.fxh"

texture Diffuse0 : Diffuse0;
texture Diffuse1 : Diffuse1;
texture g_TexBumpBig;
texture g_TexSkyReflection;
texture g_TexWaterShadow;
texture g_TexEnvironmentMap;
float4 g_FlattenedLightDirection = {0, 0, -1, 1};
float4 g_CameraPos = {0, 0, 0, 1};
float4 g_WaterColor = {0.2, 0.35, 0.45, 1};
float4 g_DeepWaterColor = {0.05, 0.15, 0.25, 1};
float g_TransparencyFactor = 0.01;
float g_TransparencyOffset = 0;
float g_TransparencyMin = 0.25;
float g_TransparencyMax = 0.75;
float g_NormalFactor = 0.4;
float g_SmallNormalFactor = 0.06;

sampler2D BumpSampler {
    Texture = <Diffuse0>;
    MinFilter = Linear; MagFilter = Linear; MipFilter = Linear;
    AddressU = Wrap; AddressV = Wrap;
}

sampler2D BumpBigSampler {
    Texture = <g_TexBumpBig>;
    MinFilter = Linear; MagFilter = Linear; MipFilter = Linear;
    AddressU = Wrap; AddressV = Wrap;
}

sampler2D ReflectionSampler {
    Texture = <Diffuse1>;
    MinFilter = Linear; MagFilter = Linear; MipFilter = None;
    AddressU = Clamp; AddressV = Clamp;
}

glsl_vertex WaterVS {{
layout(location = TW_LOC_POSITION) in vec3 inPosition;
layout(location = TW_LOC_COLOR0) in vec4 inColour;
layout(location = TW_LOC_TEXCOORD0) in vec2 inUV;
layout(location = TW_LOC_TEXCOORD1) in vec2 inFlow;
out vec2 vUV;
out vec2 vFlow;
out vec3 vToCamera;
out vec4 vScreen;
out float vDepth;
out float vFog;
void main() {
    vec4 world = vec4(inPosition, 1.0);
    vUV = inUV;
    vFlow = inFlow;
    vToCamera = g_CameraPos.xyz - world.xyz;
    vDepth = inColour.a * 255.0 * 2.0;
    vFog = tw_FogFactor((View * world).z);
    vScreen = ViewProjection * world;
    tw_Output(vScreen);
}
}}

glsl_fragment WaterPS {{
in vec2 vUV;
in vec2 vFlow;
in vec3 vToCamera;
in vec4 vScreen;
in float vDepth;
in float vFog;
void main() {
    // The ripples: the animated bump frame drifting with the flow, and the
    // large normal map at a quarter of its scale.
    vec2 small = texture(BumpSampler, vUV * 4.0 + vFlow * Time * 0.05).rg * 2.0 - 1.0;
    vec2 large = texture(BumpBigSampler, vUV * 0.5 + vFlow * Time * 0.02).rg * 2.0 - 1.0;
    vec2 bent = small * g_SmallNormalFactor * 4.0 + large * g_NormalFactor;
    vec3 normal = normalize(vec3(bent, 1.0));
    vec2 screen = vScreen.xy / max(vScreen.w, 1e-4) * 0.5 + 0.5;
    vec2 ripple = bent * 0.03;
    // Below: the water's colour over the ground drawn before.
    float deep = clamp(vDepth / 400.0, 0.0, 1.0);
    vec3 waterColour = mix(g_WaterColor.rgb, g_DeepWaterColor.rgb, deep);
    float cover = clamp(g_TransparencyFactor * vDepth + g_TransparencyOffset, g_TransparencyMin, g_TransparencyMax);
    // Above: the mirrored view.
    vec3 above = texture(ReflectionSampler, clamp(vec2(screen.x, 1.0 - screen.y) + ripple, 0.0, 1.0)).rgb;
    vec3 eye = normalize(vToCamera);
    float fresnel = 0.2 + 0.6 * pow(1.0 - max(dot(eye, normal), 0.0), 3.0);
    // The reflection's share is drawn over the ground as the water's own.
    float opacity = cover + (1.0 - cover) * fresnel;
    vec3 colour = mix(waterColour, above, fresnel / max(opacity, 1e-3));
    // The shore fades into the ground.
    float alpha = opacity * clamp(vDepth / 40.0, 0.0, 1.0);
    tw_FragColor = tw_Fragment(vec4(tw_ApplyFog(colour * tw_Lighting(vec3(0.0, 0.0, 1.0)), vFog), alpha));
}
}}

technique Shader13 requires(vs >= 1.1, ps >= 1.3) {
    pass P0 {
        VertexShader = WaterVS; PixelShader = WaterPS;
        ZEnable = true; ZWriteEnable = false; ZFunc = LessEqual; CullMode = None;
        AlphaBlendEnable = true; SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha;
        AlphaTestEnable = false;
    }
}
