// Shared parameters and helpers of every effect.  Parameters declared
// "shared" live once in the effect pool: the engine sets them once a frame
// through "Default" (camera, fog, sky and ground colours, the two
// directional lights, the shadow light, weather, scattering, time and depth
// biases) and every effect sees the same values.  Names and semantics are
// the ones the engine looks them up by.
// The effects of both folders include it; includes resolve inside the
// including effect's folder, so "ps13" keeps a copy of it (a test keeps
// the two alike).

shared float4x4 View : View;
shared float4x4 ViewInverse : ViewInverse;
shared float4x4 Projection : Projection;
shared float4x4 ViewProjection : ViewProjection;
shared float4x4 ShadowMapViewProjection : ShadowMapViewProjection;
shared texture ShadowMap : ShadowMap;

shared float FogStart : FogStart = 20000;
shared float FogEnd : FogEnd = 45000;

shared float4 g_SkyColor = {0.2, 0.2, 0.5, 1.0};
shared float4 g_GroundColor = {0.1, 0.3, 0.1, 1.0};
shared float4 g_WeatherValues = {0, 0, 0, 0};

shared float4 LightDirectDiffuse0 : LIGHT_DIRECT_DIFFUSE_0 = {0.5, 0.5, 0.5, 1.0};
shared float4 LightDirectDiffuse1 : LIGHT_DIRECT_DIFFUSE_1 = {0.5, 0.5, 0.5, 1.0};
shared float4 LightDirectDir0 : LIGHT_DIRECT_DIR_0 = {0, 0, -1, 1};
shared float4 LightDirectDir1 : LIGHT_DIRECT_DIR_1 = {0, 0, -1, 1};
shared float4 LightDirectIntensity0 : LIGHT_DIRECT_INTENSITY_0 = {1, 1, 1, 1};
shared float4 LightDirectIntensity1 : LIGHT_DIRECT_INTENSITY_1 = {1, 1, 1, 1};
shared float4 g_ShadowLightDirection = {0, 0, -1, 1};
shared float4 g_LightApproximation = {0, 0, 0, 0};
shared float4 g_SkywardColorDiffuse = {0, 0, 0, 1};
shared float4 g_SkywardColorGlobal = {0, 0, 0, 1};
shared int g_SkywardColorGlobalEx = 0;

// Atmospheric scattering: (parameter, light direction); the five terms; the
// light direction; the scattering texture.
shared float4 g_ScatteringParameter = {0, 0, 0, -1};
shared float4 g_ScatterTerms[5];
shared float3 g_ScatterLightDirection = {0, 0, -1};
shared texture ScatteringTexture : ScatteringTexture;

shared float Time : Time = 0;
shared float g_DepthBias = 0;
shared float g_DepthBiasEx = 0;
shared float g_SlopeScaleDepthBias = 0;
shared float g_SlopeScaleDepthBiasEx = 0;

glsl_common {{
// Diffuse light of a world-space normal: the hemisphere between ground and
// sky colour plus both directional lights.
// `lit` (0 .. 1) scales the directional lights: what a shadow leaves of them.
vec3 tw_LightingShadowed(vec3 normal, float lit) {
    vec3 n = normalize(normal + vec3(0.0, 0.0, 1e-6));
    vec3 ambient = mix(g_GroundColor.rgb, g_SkyColor.rgb, n.z * 0.5 + 0.5);
    float d0 = max(dot(n, -LightDirectDir0.xyz), 0.0);
    float d1 = max(dot(n, -LightDirectDir1.xyz), 0.0);
    return ambient + (LightDirectDiffuse0.rgb * d0 + LightDirectDiffuse1.rgb * d1) * lit;
}

vec3 tw_Lighting(vec3 normal) { return tw_LightingShadowed(normal, 1.0); }

// How lit a point is under the depth shadow map, through the map's texture
// matrix: 1 in the light, 0 in the shadow, between at the edges (the card
// filters neighbouring depths).  A small bias keeps lit ground from
// shadowing itself.
float tw_ShadowLight(sampler2DShadow map, vec4 shadow) {
    vec4 p = shadow;
    p.z -= 0.002 * p.w;
    return textureProj(map, p);
}

// 1 near the camera, 0 at the fog's end, for a point's distance in view space.
float tw_FogFactor(float viewDepth) {
    return clamp((FogEnd - viewDepth) / max(FogEnd - FogStart, 1.0), 0.0, 1.0);
}

// A colour seen through the fog, which takes the sky's colour.
vec3 tw_ApplyFog(vec3 colour, float fog) {
    return mix(g_SkyColor.rgb, colour, fog);
}
}}
