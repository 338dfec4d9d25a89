// The body of the model effects: an atomic drawn lit by the shared lights,
// textured by its material, fogged.  Before including it an effect may
// #define
//   TW_UV_ANIM     texture coordinates moved by the material's UV animation
//   TW_SKINNED     positions and normals blended from the bone palette
//   TW_UNTEXTURED  no texture: the material colour alone (for geometry
//                  without texture coordinates)
//   TW_WALL_SLOPE  a wall stretched between two ends: each vertex raised
//                  by g_SlopeInfo (the model's start x, the left end's
//                  height over the centre's, the rise from the left end to
//                  the right one, one over the model's length) so that the
//                  wall follows the ground from end to end
//   TW_BUILDING    a building's part: the dirt its inhabitants' unmet needs
//                  bring (HygieneValues) and the snow that stays on its
//                  upward faces (SnowFactor times the falling snow)
//   TW_WELL        a well's water: the surface sinks with the water left
//                  (g_WaterLevel) and is gone when the well is empty
//   TW_PREVIEW     the placement preview: tinted by g_BaseColor, see-through
//                  unless g_BaseColor's alpha is 1, blended over the scene
// Two techniques: per-pixel light for shader model 2 cards, light per
// vertex for the older ones.  Skinned geometry reads the blend weights and
// indices the effect pipeline adds; other geometry has none, and the
// programs leave them unread.

// Set by the effect pipeline for each atomic, when the technique uses them.
float4x4 World : World;
float4x4 WorldView : WorldView;
float4x4 WorldViewProjection : WorldViewProjection;
float4 ObjectSpaceLightDirection : ObjectSpaceLightDirection = {0, 0, -1, 0};
float4 ObjectSpaceEyePosition : ObjectSpaceEyePosition = {0, 0, 0, 1};
float4 BoundingSphere : BoundingSphere = {0, 0, 0, 1};
float4 PlayerColor : PlayerColor = {1, 1, 1, 1};
float TextureCoordinateMultiplyer : TextureCoordinateMultiplyer = 1;
// Set by the display.
float4 MaterialDiffuseAmbient : MaterialDiffuseAmbient = {1, 1, 1, 1};
float4 MaterialEmissive : MaterialEmissive = {0, 0, 0, 0};
float4 MultiplyColor : MultiplyColor = {1, 1, 1, 1};
float Luminance : Luminance = 1;
float4 g_VisibleInFoW = {1, 0, 0, 0};
float g_ShadowTransparency = 0;
#ifdef TW_PREVIEW
// rgb the tint; alpha 1 draws the model solid, 0 at 60 %.
float4 g_BaseColor = {1, 1, 1, 0};
#endif

#ifdef TW_WALL_SLOPE
float4 g_SlopeInfo = {0, 0, 0, 0};
#endif

#ifdef TW_BUILDING
// Set by the buildings' main pass for each part: the dirt's colour (rgb)
// and how dirty the part is (w, 0 clean .. 1), and how much of the falling
// snow stays on it.
float4 HygieneValues : HygieneValues = {0.4, 0.5, 0.3, 0};
float SnowFactor : SnowFactor = 0;
bool EffectProperty_SnowReciever = true;
#endif

#ifdef TW_WELL
// Set by the well for each of its atomics: (water, capacity, how full the
// lowest part is, how full the upper part is), the last two 0 .. 1.
float4 g_WaterLevel = {0, 0, 0, 0};
#endif

#ifdef TW_UV_ANIM
float4x4 TextureTransform0 : TextureTransform0;
#endif

#ifdef TW_SKINNED
// Three rows a bone (the transposed 3 x 4 of bone-to-skin times the bone's
// world matrix), at most 56 bones; which two of the four bone indices and
// weights a vertex uses (0, 1 for the full skeleton, 2, 3 for the reduced).
float4 Bones[168] : Bones;
float4 BoneLodOffset : BoneLodOffset = {0, 1, 0, 0};
#endif

#ifndef TW_UNTEXTURED
texture Diffuse0 : Diffuse0;
sampler2D DiffuseSampler {
    Texture = <Diffuse0>;
    MinFilter = Linear; MagFilter = Linear; MipFilter = Linear;
    AddressU = Wrap; AddressV = Wrap;
}
#endif

glsl_common {{
// Where a model's vertex goes: clip position, world normal, fog factor and
// texture coordinates.
struct TwObjectVertex {
    vec4 clip;
    vec3 normal;
    float fog;
    vec2 uv;
};

#ifdef TW_SKINNED
// A point (w 1) or direction (w 0) through one bone of the palette.
vec3 tw_BoneTransform(int bone, vec4 v) {
    return vec3(dot(Bones[bone * 3], v), dot(Bones[bone * 3 + 1], v), dot(Bones[bone * 3 + 2], v));
}
#endif

// `weights` and `indices` as they arrive: weights as a colour (B, G, R, A
// bytes), indices as bytes.
TwObjectVertex tw_ObjectVertex(vec3 position, vec3 normal, vec2 uv, vec4 weights, vec4 indices) {
    TwObjectVertex v;
    vec4 p = vec4(position, 1.0);
#ifdef TW_WALL_SLOPE
    p.z += g_SlopeInfo.y + (position.x - g_SlopeInfo.x) * g_SlopeInfo.z * g_SlopeInfo.w;
#endif
#ifdef TW_WELL
    // The surface stands at its full height when the upper part is full
    // and sinks to a fifth of it as the well runs dry.
    p.z *= 0.2 + 0.8 * g_WaterLevel.w;
#endif
#ifdef TW_SKINNED
    vec4 w = weights.zyxw;
    int i0 = int(BoneLodOffset.x);
    int i1 = int(BoneLodOffset.y);
    int bone0 = int(indices[i0] + 0.5);
    int bone1 = int(indices[i1] + 0.5);
    float w0 = w[i0];
    float w1 = w[i1];
    float sum = max(w0 + w1, 1e-4);
    vec4 n = vec4(normal, 0.0);
    vec4 world = vec4((tw_BoneTransform(bone0, p) * w0 + tw_BoneTransform(bone1, p) * w1) / sum, 1.0);
    v.normal = (tw_BoneTransform(bone0, n) * w0 + tw_BoneTransform(bone1, n) * w1) / sum;
    v.fog = tw_FogFactor((View * world).z);
    v.clip = ViewProjection * world;
#else
    v.normal = (World * vec4(normal, 0.0)).xyz;
    v.fog = tw_FogFactor((WorldView * p).z);
    v.clip = WorldViewProjection * p;
#endif
    v.uv = uv * TextureCoordinateMultiplyer;
#ifdef TW_UV_ANIM
    v.uv = (TextureTransform0 * vec4(v.uv, 1.0, 0.0)).xy;
#endif
    return v;
}

// The texture's colour (white without one).
vec4 tw_ObjectTexel(vec2 uv) {
#ifdef TW_UNTEXTURED
    return vec4(1.0);
#else
    return texture(DiffuseSampler, uv);
#endif
}

vec3 tw_ObjectLight(vec3 normal) {
    return tw_Lighting(normal) * MaterialDiffuseAmbient.rgb + MaterialEmissive.rgb;
}

#ifdef TW_BUILDING
// The part's own colour under its dirt and, on faces turned up by `up`
// (the normal's z), the snow.
vec3 tw_BuildingSurface(vec3 colour, float up) {
    colour *= mix(vec3(1.0), HygieneValues.rgb, clamp(HygieneValues.w, 0.0, 1.0) * 0.4);
    float snow = clamp(g_WeatherValues.z * SnowFactor, 0.0, 1.0) * smoothstep(0.3, 0.8, up);
    return mix(colour, vec3(0.92, 0.94, 0.98), snow);
}
#endif

vec4 tw_ObjectColour(vec4 texel, vec3 light, float fog) {
    vec3 colour = texel.rgb * light * MultiplyColor.rgb * Luminance;
    float alpha = texel.a * MaterialDiffuseAmbient.a;
#ifdef TW_BUILDING
    // The colour's alpha fades a part in and out (a house's luxury items).
    alpha *= MultiplyColor.a;
#endif
#ifdef TW_WELL
    // An empty well shows no water.
    alpha *= step(0.001, g_WaterLevel.z);
#endif
#ifdef TW_PREVIEW
    colour *= g_BaseColor.rgb;
    return vec4(tw_ApplyFog(colour, fog), alpha * mix(0.6, 1.0, g_BaseColor.a));
#else
    return vec4(tw_ApplyFog(colour, fog), alpha);
#endif
}
}}

// Per-pixel light.
glsl_vertex ObjectVS {{
layout(location = TW_LOC_POSITION) in vec3 inPosition;
layout(location = TW_LOC_NORMAL) in vec3 inNormal;
layout(location = TW_LOC_TEXCOORD0) in vec2 inUV;
layout(location = TW_LOC_BLENDWEIGHT) in vec4 inWeights;
layout(location = TW_LOC_BLENDINDICES) in vec4 inIndices;
out vec2 vUV;
out vec3 vNormal;
out float vFog;
void main() {
    TwObjectVertex v = tw_ObjectVertex(inPosition, inNormal, inUV, inWeights, inIndices);
    vUV = v.uv;
    vNormal = v.normal;
    vFog = v.fog;
    tw_Output(v.clip);
}
}}

glsl_fragment ObjectPS {{
in vec2 vUV;
in vec3 vNormal;
in float vFog;
void main() {
    vec4 texel = tw_ObjectTexel(vUV);
#ifdef TW_BUILDING
    texel.rgb = tw_BuildingSurface(texel.rgb, normalize(vNormal + vec3(0.0, 0.0, 1e-6)).z);
#endif
    tw_FragColor = tw_Fragment(tw_ObjectColour(texel, tw_ObjectLight(vNormal), vFog));
}
}}

// Light per vertex.
glsl_vertex ObjectVSLow {{
layout(location = TW_LOC_POSITION) in vec3 inPosition;
layout(location = TW_LOC_NORMAL) in vec3 inNormal;
layout(location = TW_LOC_TEXCOORD0) in vec2 inUV;
layout(location = TW_LOC_BLENDWEIGHT) in vec4 inWeights;
layout(location = TW_LOC_BLENDINDICES) in vec4 inIndices;
out vec2 vUV;
out vec3 vLight;
out float vFog;
#ifdef TW_BUILDING
out float vUp;
#endif
void main() {
    TwObjectVertex v = tw_ObjectVertex(inPosition, inNormal, inUV, inWeights, inIndices);
    vUV = v.uv;
    vLight = tw_ObjectLight(v.normal);
#ifdef TW_BUILDING
    vUp = normalize(v.normal + vec3(0.0, 0.0, 1e-6)).z;
#endif
    vFog = v.fog;
    tw_Output(v.clip);
}
}}

glsl_fragment ObjectPSLow {{
in vec2 vUV;
in vec3 vLight;
in float vFog;
#ifdef TW_BUILDING
in float vUp;
#endif
void main() {
    vec4 texel = tw_ObjectTexel(vUV);
#ifdef TW_BUILDING
    texel.rgb = tw_BuildingSurface(texel.rgb, vUp);
#endif
    tw_FragColor = tw_Fragment(tw_ObjectColour(texel, vLight, vFog));
}
}}

technique Shader20 requires(vs >= 2.0, ps >= 2.0) {
    pass P0 {
        VertexShader = ObjectVS; PixelShader = ObjectPS;
#ifdef TW_PREVIEW
        ZEnable = true; ZWriteEnable = false; CullMode = CW;  // the kit's back faces
        AlphaBlendEnable = true; SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha;
        AlphaTestEnable = true; AlphaFunc = Greater; AlphaRef = 0;
#else
        ZEnable = true; ZWriteEnable = true; CullMode = CW;  // the kit's back faces
        AlphaTestEnable = true; AlphaFunc = GreaterEqual; AlphaRef = 128;
#endif
    }
}

technique Shader13 requires(vs >= 1.1, ps >= 1.3) {
    pass P0 {
        VertexShader = ObjectVSLow; PixelShader = ObjectPSLow;
#ifdef TW_PREVIEW
        ZEnable = true; ZWriteEnable = false; CullMode = CW;  // the kit's back faces
        AlphaBlendEnable = true; SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha;
        AlphaTestEnable = true; AlphaFunc = Greater; AlphaRef = 0;
#else
        ZEnable = true; ZWriteEnable = true; CullMode = CW;  // the kit's back faces
        AlphaTestEnable = true; AlphaFunc = GreaterEqual; AlphaRef = 128;
#endif
    }
}
