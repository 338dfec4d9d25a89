// tw-effect 1
// The build aid's building area and approach point, drawn into the
// build-aid target: positions are the target's own (x and y from -0.5 to
// 0.5 across it), the colour is the vertex colour times Diffuse0.  The
// drawing code sets the blending of each quad.
#include "Common.fxh"
#include "Properties.fxh"

string EffectProperty_PS13Effect = "BuildAid";
string EffectProperty_FallbackEffect = "";
string EffectProperty_ShadowMapEffect = "";
string EffectProperty_PlanarShadowEffect = "";
string EffectProperty_FoWEffect = "";

texture Diffuse0 : Diffuse0;

sampler2D BuildAidSampler {
    Texture = <Diffuse0>;
    MinFilter = Linear; MagFilter = Linear; MipFilter = Linear;
    AddressU = Clamp; AddressV = Clamp;
}

glsl_vertex BuildAidVS {{
layout(location = TW_LOC_POSITION) in vec3 inPosition;
layout(location = TW_LOC_COLOR0) in vec4 inColour;
layout(location = TW_LOC_TEXCOORD0) in vec2 inUV;
out vec4 vColour;
out vec2 vUV;
void main() {
    vColour = inColour;
    vUV = inUV;
    tw_Output(vec4(inPosition.x * 2.0, inPosition.y * -2.0, inPosition.z, 1.0));
}
}}

glsl_fragment BuildAidPS {{
in vec4 vColour;
in vec2 vUV;
void main() {
    tw_FragColor = tw_Fragment(texture(BuildAidSampler, vUV) * vColour);
}
}}

technique Shader13 requires(vs >= 1.1, ps >= 1.3) {
    pass P0 {
        VertexShader = BuildAidVS; PixelShader = BuildAidPS;
        ZEnable = false; ZWriteEnable = false; CullMode = None;
        AlphaBlendEnable = true; SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha;
        AlphaTestEnable = false;
    }
}
