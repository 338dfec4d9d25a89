// tw-effect 1
// Tree leaves into the depth shadow map, placed as SpeedTreeLeaf
// places them (the cards face the light): depth only, with the caster bias
// of the other shadow casters; the leaf map's cut-outs cast no shadow.
#include "Common.fxh"
#include "SpeedTree.fxh"

string EffectProperty_PS13Effect = "";
string EffectProperty_FallbackEffect = "";

texture g_texCompositeLeafMap;

sampler2D CasterSampler {
    Texture = <g_texCompositeLeafMap>;
    MinFilter = Point; MagFilter = Point; MipFilter = None;
    AddressU = Clamp; AddressV = Clamp;
}

glsl_vertex TreeLeafCasterVS {{
layout(location = TW_LOC_POSITION) in vec3 inCentre;
layout(location = TW_LOC_TEXCOORD0) in vec2 inUV;
layout(location = TW_LOC_TEXCOORD1) in vec2 inWind;
layout(location = TW_LOC_TEXCOORD2) in vec3 inCorner;
out vec2 vUV;
void main() {
    vUV = inUV;
    tw_Output(ViewProjection * tw_TreeLeafWorld(inCentre, inWind, inCorner, false));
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
        VertexShader = TreeLeafCasterVS; PixelShader = TreeCasterPS;
        ZEnable = true; ZWriteEnable = true; ZFunc = LessEqual; CullMode = None;
        AlphaBlendEnable = false; AlphaTestEnable = true; AlphaFunc = Greater;
        DepthBias = 0.0005; SlopeScaleDepthBias = 2.0;
    }
}

technique Shader13 requires(vs >= 1.1, ps >= 1.3) {
    pass P0 {
        VertexShader = TreeLeafCasterVS; PixelShader = TreeCasterPS;
        ZEnable = true; ZWriteEnable = true; ZFunc = LessEqual; CullMode = None;
        AlphaBlendEnable = false; AlphaTestEnable = true; AlphaFunc = Greater;
        DepthBias = 0.0005; SlopeScaleDepthBias = 2.0;
    }
}
