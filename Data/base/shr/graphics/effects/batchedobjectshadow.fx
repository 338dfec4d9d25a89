// tw-effect 1
// Batched models into the depth shadow map: the copies placed as
// BatchedObject places them, depth only, with the caster bias of the other
// shadow casters.
#include "Common.fxh"

string EffectProperty_PS13Effect = "";
string EffectProperty_FallbackEffect = "";

float TextureCoordinateMultiplyer = 2;
texture Diffuse0 : Diffuse0;

sampler2D DiffuseSampler {
    Texture = <Diffuse0>;
    MinFilter = Point; MagFilter = Point; MipFilter = None;
    AddressU = Wrap; AddressV = Wrap;
}

glsl_vertex BatchedCasterVS {{
layout(location = TW_LOC_POSITION) in vec3 inPosition;
layout(location = TW_LOC_TEXCOORD0) in vec2 inUV;
layout(location = TW_LOC_TEXCOORD1) in vec4 inRow0;
layout(location = TW_LOC_TEXCOORD2) in vec4 inRow1;
layout(location = TW_LOC_TEXCOORD3) in vec4 inRow2;
out vec2 vUV;
void main() {
    vec4 local = vec4(inPosition, 1.0);
    vUV = inUV * TextureCoordinateMultiplyer;
    tw_Output(ViewProjection * vec4(dot(inRow0, local), dot(inRow1, local), dot(inRow2, local), 1.0));
}
}}

glsl_fragment BatchedCasterPS {{
in vec2 vUV;
void main() {
    tw_FragColor = tw_Fragment(vec4(0.0, 0.0, 0.0, texture(DiffuseSampler, vUV).a));
}
}}

technique Shader20 requires(vs >= 2.0, ps >= 2.0) {
    pass P0 {
        VertexShader = BatchedCasterVS; PixelShader = BatchedCasterPS;
        ZEnable = true; ZWriteEnable = true; ZFunc = LessEqual; CullMode = None;
        AlphaBlendEnable = false; AlphaTestEnable = true; AlphaFunc = Greater;
        DepthBias = 0.0005; SlopeScaleDepthBias = 2.0;
    }
}

technique Shader13 requires(vs >= 1.1, ps >= 1.3) {
    pass P0 {
        VertexShader = BatchedCasterVS; PixelShader = BatchedCasterPS;
        ZEnable = true; ZWriteEnable = true; ZFunc = LessEqual; CullMode = None;
        AlphaBlendEnable = false; AlphaTestEnable = true; AlphaFunc = Greater;
        DepthBias = 0.0005; SlopeScaleDepthBias = 2.0;
    }
}
