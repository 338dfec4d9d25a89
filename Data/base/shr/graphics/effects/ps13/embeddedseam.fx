// tw-effect 1
// The ground seam of embedded entities: the band between a model's seam
// and the terrain around it, and the quads of the footprint's tiles, drawn
// with the decals over the terrain.  The two terrain textures above and
// below the seam are tiled by world position and tinted by their colour
// modifiers; a vertex's green picks between them (1 above, 0 below).  The
// band is opaque; a tile quad (alpha 1) shows as much as the transition
// atlas's cell covers.  The fog of war darkens it as the landscape's fog
// pass darkens the terrain (TexFogOfWar stirred by TexFogOfWarCloud, mapped
// from world x and y by FogOfWarTextureTransform, tinted towards
// g_ColorModifierFoW); with the fog off its texture is white.  The entity
// sets
//   g_DeltaTextureCoordinatePerXY  texture coordinates per world unit (x, y)
//   g_GroundTexture, g_GroundTexture2  the upper and the lower texture
//   g_TransitionTexture  the 4 x 4 transition atlas
//   g_UpperColorModifier0/1, g_LowerColorModifier0/1  the season colours
#define TW_DECAL true
#include "Common.fxh"
#include "Properties.fxh"

string EffectProperty_PS13Effect = "EmbeddedSeam";
string EffectProperty_FallbackEffect = "";
string EffectProperty_ShadowMapEffect = "";
string EffectProperty_PlanarShadowEffect = "";
string EffectProperty_FoWEffect = "";

float4x4 WorldViewProjection : WorldViewProjection;
float4x4 WorldView : WorldView;
float4x4 World : World;
float4 g_DeltaTextureCoordinatePerXY = {0.0025, 0.0025, 0, 0};
float4 g_UpperColorModifier0 = {0.5, 0.5, 0.5, 0};
float4 g_UpperColorModifier1 = {0.5, 0.5, 0.5, 0};
float4 g_LowerColorModifier0 = {0.5, 0.5, 0.5, 0};
float4 g_LowerColorModifier1 = {0.5, 0.5, 0.5, 0};
texture g_GroundTexture;
texture g_GroundTexture2;
texture g_TransitionTexture;
texture TexFogOfWar : TexFogOfWar;
texture TexFogOfWarCloud : TexFogOfWarCloud;
float4x4 FogOfWarTextureTransform : FogOfWarTextureTransform;
float4 g_ColorModifierFoW = {0, 0, 0, 1};

sampler2D UpperSampler {
    Texture = <g_GroundTexture>;
    MinFilter = Linear; MagFilter = Linear; MipFilter = Linear;
    AddressU = Wrap; AddressV = Wrap;
}

sampler2D LowerSampler {
    Texture = <g_GroundTexture2>;
    MinFilter = Linear; MagFilter = Linear; MipFilter = Linear;
    AddressU = Wrap; AddressV = Wrap;
}

sampler2D TransitionSampler {
    Texture = <g_TransitionTexture>;
    MinFilter = Linear; MagFilter = Linear; MipFilter = None;
    AddressU = Clamp; AddressV = Clamp;
}

sampler2D SeamFogSampler {
    Texture = <TexFogOfWar>;
    MinFilter = Linear; MagFilter = Linear; MipFilter = None;
    AddressU = Clamp; AddressV = Clamp;
}

sampler2D SeamCloudSampler {
    Texture = <TexFogOfWarCloud>;
    MinFilter = Linear; MagFilter = Linear; MipFilter = None;
    AddressU = Wrap; AddressV = Wrap;
}

glsl_vertex SeamVS {{
layout(location = TW_LOC_POSITION) in vec3 inPosition;
layout(location = TW_LOC_NORMAL) in vec3 inNormal;
layout(location = TW_LOC_COLOR0) in vec4 inColour;
layout(location = TW_LOC_TEXCOORD0) in vec2 inUV;
out vec2 vGroundUV;
out vec2 vAtlasUV;
out vec4 vColour;
out vec3 vNormal;
out float vFog;
out vec2 vFogOfWarUV;
void main() {
    vec4 p = vec4(inPosition, 1.0);
    vec4 world = World * p;
    vGroundUV = world.xy * g_DeltaTextureCoordinatePerXY.xy;
    vFogOfWarUV = (FogOfWarTextureTransform * world).xy;
    vAtlasUV = inUV;
    vColour = inColour;
    vNormal = (World * vec4(inNormal, 0.0)).xyz;
    vFog = tw_FogFactor((WorldView * p).z);
    tw_Output(WorldViewProjection * p);
}
}}

glsl_fragment SeamPS {{
in vec2 vGroundUV;
in vec2 vAtlasUV;
in vec4 vColour;
in vec3 vNormal;
in float vFog;
in vec2 vFogOfWarUV;
void main() {
    // A colour modifier of 0.5 leaves the texture as it is.
    vec3 upper = texture(UpperSampler, vGroundUV).rgb * (g_UpperColorModifier0.rgb + g_UpperColorModifier1.rgb);
    vec3 lower = texture(LowerSampler, vGroundUV).rgb * (g_LowerColorModifier0.rgb + g_LowerColorModifier1.rgb);
    vec3 colour = mix(lower, upper, clamp(vColour.g, 0.0, 1.0)) * tw_Lighting(vNormal);
    float light = texture(SeamFogSampler, vFogOfWarUV).r;
    light = mix(light, 1.0, 1.0 - mix(0.9, 1.0, texture(SeamCloudSampler, vFogOfWarUV * 8.0).r));
    colour *= mix(g_ColorModifierFoW.rgb, vec3(1.0), light) * light;
    float alpha = mix(1.0, texture(TransitionSampler, vAtlasUV).a, clamp(vColour.a, 0.0, 1.0));
    tw_FragColor = tw_Fragment(vec4(tw_ApplyFog(colour, vFog), alpha));
}
}}

technique Shader13 requires(vs >= 1.1, ps >= 1.3) {
    pass P0 {
        VertexShader = SeamVS; PixelShader = SeamPS;
        ZEnable = true; ZWriteEnable = false; CullMode = None;
        AlphaBlendEnable = true; SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha;
        AlphaTestEnable = false;
    }
}
