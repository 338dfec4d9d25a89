// tw-effect 1
// Ground clutter: camera-facing billboards of the clutter texture.  Each
// blade is six vertices: position (x, y, z, item index), the ground normal,
// a colour (top or bottom tint; alpha the clutter type's season-visibility
// mask), the texture coordinates, (corner 0 .. 3, width, height) and
// (sway weight, phase).  g_BillboardVertices are the four corner offsets
// turned towards the camera, g_LODAndWindParameters (far distance d, 1 /
// transition length, wind on, 0): blades fade out over the transition
// length before d.  g_SeasonVisibility[mask].x is how much of a mask shows
// in the current season, g_ColorModifier the climate's clutter tint (0.5
// leaves the colour as it is).  The fog of war darkens the blades as it
// darkens the ground under them (TexFogOfWar stirred by TexFogOfWarCloud,
// mapped from world x and y by FogOfWarTextureTransform).
#include "Common.fxh"
#include "Properties.fxh"

string EffectProperty_PS13Effect = "Clutter";
string EffectProperty_FallbackEffect = "";
string EffectProperty_ShadowMapEffect = "";
string EffectProperty_PlanarShadowEffect = "";
string EffectProperty_FoWEffect = "";

texture Diffuse0 : Diffuse0;
float4 g_BillboardVertices[4];
float4 g_LODAndWindParameters = {9000, 0.0003, 1, 0};
float4 g_ColorModifier = {0.5, 0.5, 0.5, 1};
float4 g_SeasonVisibility[16];
texture TexFogOfWar : TexFogOfWar;
texture TexFogOfWarCloud : TexFogOfWarCloud;
float4x4 FogOfWarTextureTransform : FogOfWarTextureTransform;

sampler2D ClutterSampler {
    Texture = <Diffuse0>;
    MinFilter = Linear; MagFilter = Linear; MipFilter = Linear;
    AddressU = Clamp; AddressV = Clamp;
}

sampler2D ClutterFogSampler {
    Texture = <TexFogOfWar>;
    MinFilter = Linear; MagFilter = Linear; MipFilter = None;
    AddressU = Clamp; AddressV = Clamp;
}

sampler2D ClutterCloudSampler {
    Texture = <TexFogOfWarCloud>;
    MinFilter = Linear; MagFilter = Linear; MipFilter = None;
    AddressU = Wrap; AddressV = Wrap;
}

glsl_vertex ClutterVS {{
layout(location = TW_LOC_POSITION) in vec4 inPosition;
layout(location = TW_LOC_NORMAL) in vec3 inNormal;
layout(location = TW_LOC_COLOR0) in vec4 inColour;
layout(location = TW_LOC_TEXCOORD0) in vec2 inUV;
layout(location = TW_LOC_TEXCOORD1) in vec3 inCorner;
layout(location = TW_LOC_TEXCOORD2) in vec2 inSway;
out vec2 vUV;
out vec3 vColour;
out float vFade;
out float vFog;
out vec2 vFogOfWarUV;
void main() {
    int corner = clamp(int(inCorner.x + 0.5), 0, 3);
    vec4 offset = g_BillboardVertices[corner];
    vec3 p = inPosition.xyz;
    p.xy += offset.xy * inCorner.y / 1.5;
    p.z += offset.z * inCorner.z;
    float wind = g_LODAndWindParameters.z * (0.5 + g_WeatherValues.x);
    p.xy += vec2(0.7, 0.7) * inSway.x * 6.0 * wind * sin(Time * 1.7 + inSway.y * 6.2831853);
    vec3 camera = ViewInverse[3].xyz;
    float distance = length(p.xy - camera.xy);
    vFade = clamp((g_LODAndWindParameters.x - distance) * g_LODAndWindParameters.y, 0.0, 1.0);
    int mask = clamp(int(inColour.a * 255.0 + 0.5), 0, 15);
    vFade *= g_SeasonVisibility[mask].x;
    vUV = inUV;
    vColour = inColour.rgb * g_ColorModifier.rgb * 2.0 * tw_Lighting(normalize(inNormal));
    vec4 world = vec4(p, 1.0);
    vFogOfWarUV = (FogOfWarTextureTransform * vec4(inPosition.xyz, 1.0)).xy;
    vFog = tw_FogFactor((View * world).z);
    tw_Output(ViewProjection * world);
}
}}

glsl_fragment ClutterPS {{
in vec2 vUV;
in vec3 vColour;
in float vFade;
in float vFog;
in vec2 vFogOfWarUV;
void main() {
    vec4 texel = texture(ClutterSampler, vUV);
    float alpha = texel.a * vFade;
    if (alpha < 0.5) discard;
    float light = texture(ClutterFogSampler, vFogOfWarUV).r;
    light = mix(light, 1.0, 1.0 - mix(0.9, 1.0, texture(ClutterCloudSampler, vFogOfWarUV * 8.0).r));
    tw_FragColor = tw_Fragment(vec4(tw_ApplyFog(texel.rgb * vColour * light, vFog), 1.0));
}
}}

technique Shader13 requires(vs >= 1.1, ps >= 1.3) {
    pass P0 {
        VertexShader = ClutterVS; PixelShader = ClutterPS;
        ZEnable = true; ZWriteEnable = true; CullMode = None;
        AlphaBlendEnable = false; AlphaTestEnable = false;
    }
}
