// tw-effect 1
// Batched models: the copies of one static model drawn by instancing.
// Stream 0 is the model batch's mesh (position, normal, texture
// coordinates stored at half their value as 16-bit numbers, which
// TextureCoordinateMultiplyer restores); stream 1 gives each copy its
// transform (TEXCOORD1 to 3: the rows of its world matrix, x, y and height
// in the fourth column) and TEXCOORD4 (its fog-of-war value, x, y, 0).
// Diffuse0 is the model's texture; lit and fogged as the other models
// are.
#include "Common.fxh"
#include "Properties.fxh"

string EffectProperty_PS13Effect = "";
string EffectProperty_FallbackEffect = "";
string EffectProperty_ShadowMapEffect = "BatchedObjectShadow";
string EffectProperty_PlanarShadowEffect = "";
string EffectProperty_FoWEffect = "";

float TextureCoordinateMultiplyer = 2;
texture Diffuse0 : Diffuse0;

sampler2D BatchedSampler {
    Texture = <Diffuse0>;
    MinFilter = Linear; MagFilter = Linear; MipFilter = Linear;
    AddressU = Wrap; AddressV = Wrap;
}

glsl_vertex BatchedVS {{
layout(location = TW_LOC_POSITION) in vec3 inPosition;
layout(location = TW_LOC_NORMAL) in vec3 inNormal;
layout(location = TW_LOC_TEXCOORD0) in vec2 inUV;
layout(location = TW_LOC_TEXCOORD1) in vec4 inRow0;
layout(location = TW_LOC_TEXCOORD2) in vec4 inRow1;
layout(location = TW_LOC_TEXCOORD3) in vec4 inRow2;
out vec2 vUV;
out vec3 vLight;
out float vFog;
void main() {
    vec4 local = vec4(inPosition, 1.0);
    vec4 p = vec4(dot(inRow0, local), dot(inRow1, local), dot(inRow2, local), 1.0);
    vec3 n = vec3(dot(inRow0.xyz, inNormal), dot(inRow1.xyz, inNormal), dot(inRow2.xyz, inNormal));
    vUV = inUV * TextureCoordinateMultiplyer;
    vLight = tw_Lighting(normalize(n + vec3(0.0, 0.0, 1e-4)));
    vFog = tw_FogFactor((View * p).z);
    tw_Output(ViewProjection * p);
}
}}

glsl_fragment BatchedPS {{
in vec2 vUV;
in vec3 vLight;
in float vFog;
void main() {
    vec4 texel = texture(BatchedSampler, vUV);
    tw_FragColor = tw_Fragment(vec4(tw_ApplyFog(texel.rgb * vLight, vFog), texel.a));
}
}}

technique Shader20 requires(vs >= 2.0, ps >= 2.0) {
    pass P0 {
        VertexShader = BatchedVS; PixelShader = BatchedPS;
        ZEnable = true; ZWriteEnable = true; CullMode = None;
    }
}

technique Shader13 requires(vs >= 1.1, ps >= 1.3) {
    pass P0 {
        VertexShader = BatchedVS; PixelShader = BatchedPS;
        ZEnable = true; ZWriteEnable = true; CullMode = None;
    }
}
