// tw-effect 1
// The colour bake of a terrain region's texture layers into the terrain
// cache's scratch raster.  The region's layer mesh comes in region
// fractions (x, y in 0..1, z the height) with the transition atlas'
// coordinates; the region sets
//   c13  the layer's tiling: (3200 / base texture repeat, 3200 / bump texture repeat)
//   c14  the region's world origin
//   c15  fractions to clip space: (2, -2, -1, 1)
// Passes: 0 and 1 the full base cells (Diffuse0 the layer's base texture);
// 2 and 3 a layer blended in through the alpha of the transition atlas
// (Diffuse1); 4 the same with the atlas' colour modulating the base
// texture.
#include "Common.fxh"

string EffectProperty_PS13Effect = "LandscapeTerrainBakingColor";
string EffectProperty_FallbackEffect = "";

texture Diffuse0 : Diffuse0;
texture Diffuse1 : Diffuse1;
float4 g_LayerTiling : register(c13) = {1, 1, 0, 0};
float4 g_RegionOrigin : register(c14) = {0, 0, 0, 0};
float4 g_FractionToClip : register(c15) = {2, -2, -1, 1};

sampler2D BaseSampler {
    Texture = <Diffuse0>;
    MinFilter = Linear; MagFilter = Linear; MipFilter = Linear;
    AddressU = Wrap; AddressV = Wrap;
}

sampler2D AtlasSampler {
    Texture = <Diffuse1>;
    MinFilter = Linear; MagFilter = Linear; MipFilter = None;
    AddressU = Clamp; AddressV = Clamp;
}

glsl_vertex BakeVS {{
layout(location = TW_LOC_POSITION) in vec3 inPosition;
layout(location = TW_LOC_TEXCOORD0) in vec2 inAtlas;
out vec2 vBase;
out vec2 vAtlas;
void main() {
    // Region fractions plus the origin in region units: the tiling runs on
    // across region borders.
    vec2 world = inPosition.xy + g_RegionOrigin.xy / 3200.0;
    vBase = world * g_LayerTiling.x;
    vAtlas = inAtlas;
    tw_Output(vec4(inPosition.xy * g_FractionToClip.xy + g_FractionToClip.zw, 0.5, 1.0));
}
}}

glsl_fragment BasePS {{
in vec2 vBase;
in vec2 vAtlas;
void main() {
    tw_FragColor = tw_Fragment(vec4(texture(BaseSampler, vBase).rgb, 1.0));
}
}}

glsl_fragment BlendPS {{
in vec2 vBase;
in vec2 vAtlas;
void main() {
    tw_FragColor = tw_Fragment(vec4(texture(BaseSampler, vBase).rgb, texture(AtlasSampler, vAtlas).a));
}
}}

glsl_fragment BlendModulatePS {{
in vec2 vBase;
in vec2 vAtlas;
void main() {
    vec4 atlas = texture(AtlasSampler, vAtlas);
    tw_FragColor = tw_Fragment(vec4(clamp(texture(BaseSampler, vBase).rgb * atlas.rgb * 2.0, 0.0, 1.0), atlas.a));
}
}}

technique Shader13 requires(vs >= 1.1, ps >= 1.3) {
    pass P0 {
        VertexShader = BakeVS; PixelShader = BasePS;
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
        AlphaBlendEnable = true; SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha; AlphaTestEnable = false;
    }
    pass P3 {
        VertexShader = BakeVS; PixelShader = BlendPS;
        ZEnable = false; ZWriteEnable = false; CullMode = None;
        AlphaBlendEnable = true; SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha; AlphaTestEnable = false;
    }
    pass P4 {
        VertexShader = BakeVS; PixelShader = BlendModulatePS;
        ZEnable = false; ZWriteEnable = false; CullMode = None;
        AlphaBlendEnable = true; SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha; AlphaTestEnable = false;
    }
}
