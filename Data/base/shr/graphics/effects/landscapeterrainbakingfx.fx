// tw-effect 1
// The effect-layer bake of a terrain region's texture layers into a
// terrain cache entry's second raster: red and blue the ground's normal
// (x and y, 0.5 for 0), the region's vertex normal bent by the layer's
// bump map (Diffuse1), for the terrain pass to light; green where in the
// terrain's dynamic colours the layer's season colour pair lies, alpha the
// layer's cover.  Green is not blended: the region draws each blended
// layer a second time writing green alone where the cover reaches one half
// (alpha test at 128).  Registers as in "LandscapeTerrainBakingColor",
// plus the pixel register
//   c0   (the colour pair's coordinate, the width of a colour column, 0, 0)
// Passes: 0 the ground's own normal under every cell (red and blue only,
// so that a layer blended in where no base lies bends a normal that is
// there); 1 the full base cells; 2 and 3 a layer blended in through the
// alpha of the transition atlas (Diffuse2).
#include "Common.fxh"

string EffectProperty_PS13Effect = "LandscapeTerrainBakingFX";
string EffectProperty_FallbackEffect = "";

texture Diffuse0 : Diffuse0;
texture Diffuse1 : Diffuse1;
texture Diffuse2 : Diffuse2;
float4 g_LayerTiling : register(c13) = {1, 1, 0, 0};
float4 g_RegionOrigin : register(c14) = {0, 0, 0, 0};
float4 g_FractionToClip : register(c15) = {2, -2, -1, 1};
float4 g_ColorCoordinate : register(pc0) = {0, 0, 0, 0};

sampler2D BumpSampler {
    Texture = <Diffuse1>;
    MinFilter = Linear; MagFilter = Linear; MipFilter = Linear;
    AddressU = Wrap; AddressV = Wrap;
}

sampler2D AtlasSampler {
    Texture = <Diffuse2>;
    MinFilter = Linear; MagFilter = Linear; MipFilter = None;
    AddressU = Clamp; AddressV = Clamp;
}

glsl_vertex BakeVS {{
layout(location = TW_LOC_POSITION) in vec3 inPosition;
layout(location = TW_LOC_NORMAL) in vec3 inNormal;
layout(location = TW_LOC_TEXCOORD0) in vec2 inAtlas;
out vec2 vBump;
out vec2 vAtlas;
out vec3 vNormal;
void main() {
    vec2 world = inPosition.xy + g_RegionOrigin.xy / 3200.0;
    vBump = world * g_LayerTiling.y;
    vAtlas = inAtlas;
    vNormal = inNormal;
    tw_Output(vec4(inPosition.xy * g_FractionToClip.xy + g_FractionToClip.zw, 0.5, 1.0));
}
}}

glsl_common {{
// The ground's normal, x and y, as the raster keeps them.
vec2 EncodedNormal(vec3 normal) {
    return normalize(normal).xy * 0.5 + 0.5;
}

// The vertex normal bent by the layer's bump map (x and y around 0.5).
vec2 BentNormal(vec3 normal, vec2 bumpCoordinate) {
    vec2 bump = texture(BumpSampler, bumpCoordinate).rg * 2.0 - 1.0;
    vec3 n = normalize(normal);
    return EncodedNormal(n + vec3(bump, 0.0) * n.z);
}
}}

glsl_fragment GroundPS {{
in vec2 vBump;
in vec2 vAtlas;
in vec3 vNormal;
void main() {
    vec2 normal = EncodedNormal(vNormal);
    tw_FragColor = tw_Fragment(vec4(normal.x, 0.0, normal.y, 0.0));
}
}}

glsl_fragment BasePS {{
in vec2 vBump;
in vec2 vAtlas;
in vec3 vNormal;
void main() {
    vec2 normal = BentNormal(vNormal, vBump);
    tw_FragColor = tw_Fragment(vec4(normal.x, g_ColorCoordinate.x, normal.y, 1.0));
}
}}

glsl_fragment BlendPS {{
in vec2 vBump;
in vec2 vAtlas;
in vec3 vNormal;
void main() {
    vec2 normal = BentNormal(vNormal, vBump);
    tw_FragColor = tw_Fragment(vec4(normal.x, g_ColorCoordinate.x, normal.y, texture(AtlasSampler, vAtlas).a));
}
}}

technique Shader20 requires(vs >= 2.0, ps >= 2.0) {
    pass P0 {
        VertexShader = BakeVS; PixelShader = GroundPS;
        ZEnable = false; ZWriteEnable = false; CullMode = None;
        AlphaBlendEnable = false; AlphaTestEnable = false;
    }
    pass P1 {
        VertexShader = BakeVS; PixelShader = BasePS;
        ZEnable = false; ZWriteEnable = false; CullMode = None;
        AlphaBlendEnable = false; AlphaTestEnable = false;
    }
    pass P2 {
        VertexShader = BakeVS; PixelShader = BlendPS;
        ZEnable = false; ZWriteEnable = false; CullMode = None;
        AlphaBlendEnable = true; SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha;
        AlphaTestEnable = false; AlphaFunc = GreaterEqual;
    }
    pass P3 {
        VertexShader = BakeVS; PixelShader = BlendPS;
        ZEnable = false; ZWriteEnable = false; CullMode = None;
        AlphaBlendEnable = true; SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha;
        AlphaTestEnable = false; AlphaFunc = GreaterEqual;
    }
}

technique Shader13 requires(vs >= 1.1, ps >= 1.3) {
    pass P0 {
        VertexShader = BakeVS; PixelShader = GroundPS;
        ZEnable = false; ZWriteEnable = false; CullMode = None;
        AlphaBlendEnable = false; AlphaTestEnable = false;
    }
    pass P1 {
        VertexShader = BakeVS; PixelShader = BasePS;
        ZEnable = false; ZWriteEnable = false; CullMode = None;
        AlphaBlendEnable = false; AlphaTestEnable = false;
    }
    pass P2 {
        VertexShader = BakeVS; PixelShader = BlendPS;
        ZEnable = false; ZWriteEnable = false; CullMode = None;
        AlphaBlendEnable = true; SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha;
        AlphaTestEnable = false; AlphaFunc = GreaterEqual;
    }
    pass P3 {
        VertexShader = BakeVS; PixelShader = BlendPS;
        ZEnable = false; ZWriteEnable = false; CullMode = None;
        AlphaBlendEnable = true; SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha;
        AlphaTestEnable = false; AlphaFunc = GreaterEqual;
    }
}
