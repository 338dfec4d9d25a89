// tw-effect 1
// The shadow casters into the depth shadow map: depth only (the map's
// pass writes no colour), with a bias that keeps lit surfaces from
// shadowing themselves; texels the material's alpha leaves out (below the
// pass's alpha reference) cast no shadow.
#include "Common.fxh"

string EffectProperty_PS13Effect = "";
string EffectProperty_FallbackEffect = "";

float4x4 WorldViewProjection : WorldViewProjection;
texture Diffuse0 : Diffuse0;

sampler2D DiffuseSampler {
    Texture = <Diffuse0>;
    MinFilter = Point; MagFilter = Point; MipFilter = None;
    AddressU = Wrap; AddressV = Wrap;
}

glsl_vertex CasterVS {{
layout(location = TW_LOC_POSITION) in vec3 inPosition;
layout(location = TW_LOC_TEXCOORD0) in vec2 inUV;
out vec2 vUV;
void main() {
    vUV = inUV;
    tw_Output(WorldViewProjection * vec4(inPosition, 1.0));
}
}}

glsl_fragment CasterPS {{
in vec2 vUV;
void main() {
    tw_FragColor = tw_Fragment(vec4(0.0, 0.0, 0.0, texture(DiffuseSampler, vUV).a));
}
}}

technique Shader20 requires(vs >= 2.0, ps >= 2.0) {
    pass P0 {
        VertexShader = CasterVS; PixelShader = CasterPS;
        ZEnable = true; ZWriteEnable = true; ZFunc = LessEqual; CullMode = None;
        AlphaBlendEnable = false; AlphaTestEnable = true; AlphaFunc = Greater;
        DepthBias = 0.0005; SlopeScaleDepthBias = 2.0;
    }
}

technique Shader13 requires(vs >= 1.1, ps >= 1.3) {
    pass P0 {
        VertexShader = CasterVS; PixelShader = CasterPS;
        ZEnable = true; ZWriteEnable = true; ZFunc = LessEqual; CullMode = None;
        AlphaBlendEnable = false; AlphaTestEnable = true; AlphaFunc = Greater;
        DepthBias = 0.0005; SlopeScaleDepthBias = 2.0;
    }
}
