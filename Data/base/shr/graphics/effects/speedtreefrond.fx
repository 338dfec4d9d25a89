// tw-effect 1
// Tree fronds, up to 30 trees a draw, from the composite leaf map.
#include "Common.fxh"
#include "Properties.fxh"
#include "SpeedTree.fxh"

string EffectProperty_PS13Effect = "";
string EffectProperty_FallbackEffect = "";
string EffectProperty_ShadowMapEffect = "";
string EffectProperty_PlanarShadowEffect = "";
string EffectProperty_FoWEffect = "";

texture Diffuse0 : Diffuse0;
texture g_texCompositeLeafMap;

sampler2D TreeSampler {
    Texture = <g_texCompositeLeafMap>;
    MinFilter = Linear; MagFilter = Linear; MipFilter = Linear;
    AddressU = Wrap; AddressV = Wrap;
}

glsl_vertex TreeStripVS {{
layout(location = TW_LOC_POSITION) in vec3 inPosition;
layout(location = TW_LOC_NORMAL) in vec3 inNormal;
layout(location = TW_LOC_TEXCOORD0) in vec4 inUV;
layout(location = TW_LOC_TEXCOORD1) in vec3 inWind;
out vec2 vUV;
out vec3 vLight;
out float vFog;
void main() {
    vec3 normal = inNormal;
    vec4 p = tw_TreeStripWorld(inPosition, inWind, false);
    vUV = inUV.xy;
    vLight = g_vMaterialAmbient.rgb * 0.35 + g_vMaterialDiffuse.rgb * tw_Lighting(normalize(normal));
    vFog = tw_FogFactor((View * p).z);
    tw_Output(ViewProjection * p);
}
}}

glsl_fragment TreeStripPS {{
in vec2 vUV;
in vec3 vLight;
in float vFog;
void main() {
    vec4 texel = texture(TreeSampler, vUV);
    tw_FragColor = tw_Fragment(vec4(tw_ApplyFog(tw_TreeShade(texel.rgb * vLight), vFog), texel.a));
}
}}

technique Shader20 requires(vs >= 2.0, ps >= 2.0) {
    pass P0 {
        VertexShader = TreeStripVS; PixelShader = TreeStripPS;
        ZEnable = true; ZWriteEnable = true; CullMode = None;
        AlphaBlendEnable = false; AlphaTestEnable = true; AlphaFunc = GreaterEqual; AlphaRef = 84;
    }
}

technique Shader13 requires(vs >= 1.1, ps >= 1.3) {
    pass P0 {
        VertexShader = TreeStripVS; PixelShader = TreeStripPS;
        ZEnable = true; ZWriteEnable = true; CullMode = None;
        AlphaBlendEnable = false; AlphaTestEnable = true; AlphaFunc = GreaterEqual; AlphaRef = 84;
    }
}
