// tw-effect 1
// Tree trunks and branches into the depth shadow map, placed as SpeedTreeBranch
// places them: depth only, with the caster bias of the other shadow
// casters; the texture's cut-outs cast no shadow.
#include "Common.fxh"
#include "SpeedTree.fxh"

string EffectProperty_PS13Effect = "";
string EffectProperty_FallbackEffect = "";

texture Diffuse0 : Diffuse0;

sampler2D CasterSampler {
    Texture = <Diffuse0>;
    MinFilter = Point; MagFilter = Point; MipFilter = None;
    AddressU = Wrap; AddressV = Wrap;
}

glsl_vertex TreeStripCasterVS {{
layout(location = TW_LOC_POSITION) in vec3 inPosition;
layout(location = TW_LOC_TEXCOORD0) in vec4 inUV;
layout(location = TW_LOC_TEXCOORD1) in vec3 inWind;
out vec2 vUV;
void main() {
    vUV = inUV.xy;
    tw_Output(ViewProjection * tw_TreeStripWorld(inPosition, inWind, false));
}
}}

glsl_fragment TreeCasterPS {{
in vec2 vUV;
void main() {
    tw_FragColor = tw_Fragment(vec4(0.0, 0.0, 0.0, texture(CasterSampler, vUV).a));
}
}}

technique Shader20 requires(vs >= 2.0, ps >= 2.0) {
    pass P0 {
        VertexShader = TreeStripCasterVS; PixelShader = TreeCasterPS;
        ZEnable = true; ZWriteEnable = true; ZFunc = LessEqual; CullMode = None;
        AlphaBlendEnable = false; AlphaTestEnable = true; AlphaFunc = Greater;
        DepthBias = 0.0005; SlopeScaleDepthBias = 2.0;
    }
}

technique Shader13 requires(vs >= 1.1, ps >= 1.3) {
    pass P0 {
        VertexShader = TreeStripCasterVS; PixelShader = TreeCasterPS;
        ZEnable = true; ZWriteEnable = true; ZFunc = LessEqual; CullMode = None;
        AlphaBlendEnable = false; AlphaTestEnable = true; AlphaFunc = Greater;
        DepthBias = 0.0005; SlopeScaleDepthBias = 2.0;
    }
}
