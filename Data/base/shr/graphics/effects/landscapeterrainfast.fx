// tw-effect 1
// The terrain of the main view: the shared grid of a region (stream 0,
// region fractions) raised by the region's height stream (stream 1, read
// as texture coordinate 0), coloured by the region's baked colour
// (Diffuse0), tinted by the season colour pair its baked effect layer
// (Diffuse1, green) points to in the dynamic colours (Diffuse2), lit by the
// shared lights over the ground's normal the effect layer holds (red and
// blue: the vertex normals bent by the bump maps), fogged.  The light is
// not baked, so a turned sun needs no new bake.  The effect layer's alpha
// is the output alpha, so hole squares fail the alpha test.  While the
// depth shadow map is in use ("UseShadowMapNV"), the sun's light is taken
// away where the map (ShadowMap through ShadowMapViewProjection) holds a
// caster between the ground and the sun.  The region sets
//   c15  its world origin
//   c16  the region's size in world units (3200, 3200)
#include "Common.fxh"

string EffectProperty_PS13Effect = "LandscapeTerrainFast";
string EffectProperty_FallbackEffect = "";

texture Diffuse0 : Diffuse0;
texture Diffuse1 : Diffuse1;
texture Diffuse2 : Diffuse2;
float4 g_RegionOrigin : register(c15) = {0, 0, 0, 0};
float4 g_RegionSize : register(c16) = {3200, 3200, 0, 0};

sampler2D BakedSampler {
    Texture = <Diffuse0>;
    MinFilter = Linear; MagFilter = Linear; MipFilter = None;
    AddressU = Clamp; AddressV = Clamp;
}

sampler2D EffectLayerSampler {
    Texture = <Diffuse1>;
    MinFilter = Point; MagFilter = Point; MipFilter = None;
    AddressU = Clamp; AddressV = Clamp;
}

// The same layer filtered, for the normal.
sampler2D NormalSampler {
    Texture = <Diffuse1>;
    MinFilter = Linear; MagFilter = Linear; MipFilter = None;
    AddressU = Clamp; AddressV = Clamp;
}

sampler2DShadow ShadowSampler {
    Texture = <ShadowMap>;
    MinFilter = Linear; MagFilter = Linear; MipFilter = None;
    AddressU = Clamp; AddressV = Clamp;
}

sampler2D DynamicColorSampler {
    Texture = <Diffuse2>;
    MinFilter = Point; MagFilter = Point; MipFilter = None;
    AddressU = Clamp; AddressV = Clamp;
}

glsl_vertex TerrainVS {{
layout(location = TW_LOC_POSITION) in vec3 inPosition;
layout(location = TW_LOC_TEXCOORD0) in float inHeight;
out vec2 vUV;
out float vFog;
void main() {
    vec4 world = vec4(inPosition.xy * g_RegionSize.xy + g_RegionOrigin.xy, inHeight, 1.0);
    vUV = vec2(inPosition.x, 1.0 - inPosition.y);
    vec4 view = View * world;
    vFog = tw_FogFactor(view.z);
    tw_Output(ViewProjection * world);
}
}}

glsl_fragment TerrainPS {{
in vec2 vUV;
in float vFog;
void main() {
    // The effect layer holds the bake as drawn; the colour raster went
    // through the merge, which turns it upside down.
    vec2 layerUV = vec2(vUV.x, 1.0 - vUV.y);
    vec4 layer = texture(EffectLayerSampler, layerUV);
    vec2 bent = texture(NormalSampler, layerUV).rb * 2.0 - 1.0;
    vec3 normal = vec3(bent, sqrt(max(1.0 - dot(bent, bent), 0.0)));
    vec3 tint = texture(DynamicColorSampler, vec2(layer.g + 1.0 / 360.0, 0.5)).rgb * 2.0;
    vec3 colour = texture(BakedSampler, vUV).rgb * tint * tw_Lighting(normal);
    // The effect layer's alpha is 0 where the bake drew nothing (hole
    // squares): the pass's alpha test leaves those out.
    tw_FragColor = tw_Fragment(vec4(tw_ApplyFog(colour, vFog), layer.a));
}
}}

glsl_vertex TerrainShadowVS {{
layout(location = TW_LOC_POSITION) in vec3 inPosition;
layout(location = TW_LOC_TEXCOORD0) in float inHeight;
out vec2 vUV;
out float vFog;
out vec4 vShadow;
void main() {
    vec4 world = vec4(inPosition.xy * g_RegionSize.xy + g_RegionOrigin.xy, inHeight, 1.0);
    vUV = vec2(inPosition.x, 1.0 - inPosition.y);
    vec4 view = View * world;
    vFog = tw_FogFactor(view.z);
    vShadow = ShadowMapViewProjection * world;
    tw_Output(ViewProjection * world);
}
}}

glsl_fragment TerrainShadowPS {{
in vec2 vUV;
in float vFog;
in vec4 vShadow;
void main() {
    // The effect layer holds the bake as drawn; the colour raster went
    // through the merge, which turns it upside down.
    vec2 layerUV = vec2(vUV.x, 1.0 - vUV.y);
    vec4 layer = texture(EffectLayerSampler, layerUV);
    vec2 bent = texture(NormalSampler, layerUV).rb * 2.0 - 1.0;
    vec3 normal = vec3(bent, sqrt(max(1.0 - dot(bent, bent), 0.0)));
    vec3 tint = texture(DynamicColorSampler, vec2(layer.g + 1.0 / 360.0, 0.5)).rgb * 2.0;
    vec3 colour = texture(BakedSampler, vUV).rgb * tint * tw_LightingShadowed(normal, tw_ShadowLight(ShadowSampler, vShadow));
    // The effect layer's alpha is 0 where the bake drew nothing (hole
    // squares): the pass's alpha test leaves those out.
    tw_FragColor = tw_Fragment(vec4(tw_ApplyFog(colour, vFog), layer.a));
}
}}

technique Shader20 <string option = "-UseShadowMapNV";> requires(vs >= 2.0, ps >= 2.0) {
    pass P0 {
        VertexShader = TerrainVS; PixelShader = TerrainPS;
        ZEnable = true; ZWriteEnable = true; CullMode = None;
        AlphaBlendEnable = false; AlphaTestEnable = false;
    }
}

technique ShadowNV <string option = "+UseShadowMapNV";> requires(vs >= 2.0, ps >= 2.0) {
    pass P0 {
        VertexShader = TerrainShadowVS; PixelShader = TerrainShadowPS;
        ZEnable = true; ZWriteEnable = true; CullMode = None;
        AlphaBlendEnable = false; AlphaTestEnable = false;
    }
}

technique Shader13 requires(vs >= 1.1, ps >= 1.3) {
    pass P0 {
        VertexShader = TerrainVS; PixelShader = TerrainPS;
        ZEnable = true; ZWriteEnable = true; CullMode = None;
        AlphaBlendEnable = false; AlphaTestEnable = false;
    }
}
