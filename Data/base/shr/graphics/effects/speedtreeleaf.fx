// tw-effect 1
// Tree leaves, up to 30 trees a draw.
// Leaves are cards facing the camera: a vertex is a leaf's centre, its
// corner's offset comes from g_avLeafClusters (cluster x 4 + corner),
// scaled by the leaf level's size and rocked by the leaf-angle matrices;
// the colour is the season's (g_ColorModifier).
#include "Common.fxh"
#include "Properties.fxh"
#include "SpeedTree.fxh"

string EffectProperty_PS13Effect = "";
string EffectProperty_FallbackEffect = "";
string EffectProperty_ShadowMapEffect = "SpeedTreeLeafShadow";
string EffectProperty_PlanarShadowEffect = "";
string EffectProperty_FoWEffect = "";

texture g_texCompositeLeafMap;

sampler2D LeafSampler {
    Texture = <g_texCompositeLeafMap>;
    MinFilter = Linear; MagFilter = Linear; MipFilter = Linear;
    AddressU = Clamp; AddressV = Clamp;
}

glsl_vertex TreeLeafVS {{
layout(location = TW_LOC_POSITION) in vec3 inCentre;
layout(location = TW_LOC_NORMAL) in vec3 inNormal;
layout(location = TW_LOC_TEXCOORD0) in vec2 inUV;
layout(location = TW_LOC_TEXCOORD1) in vec2 inWind;
layout(location = TW_LOC_TEXCOORD2) in vec3 inCorner;
out vec2 vUV;
out vec3 vLight;
out float vFog;
void main() {
    vec3 normal = inNormal;
    vec4 p = tw_TreeLeafWorld(inCentre, inWind, inCorner, false);
    vUV = inUV;
    vLight = g_vMaterialAmbient.rgb * 0.4 + g_vMaterialDiffuse.rgb * tw_Lighting(normalize(normal));
    vFog = tw_FogFactor((View * p).z);
    tw_Output(ViewProjection * p);
}
}}

glsl_fragment TreeLeafPS {{
in vec2 vUV;
in vec3 vLight;
in float vFog;
void main() {
    vec4 texel = texture(LeafSampler, vUV);
    vec3 colour = texel.rgb * vLight * g_ColorModifier.rgb;
    tw_FragColor = tw_Fragment(vec4(tw_ApplyFog(tw_TreeShade(colour), vFog), texel.a));
}
}}

technique Shader20 requires(vs >= 2.0, ps >= 2.0) {
    pass P0 {
        VertexShader = TreeLeafVS; PixelShader = TreeLeafPS;
        ZEnable = true; ZWriteEnable = true; CullMode = None;
        AlphaBlendEnable = false; AlphaTestEnable = true; AlphaFunc = GreaterEqual; AlphaRef = 84;
    }
}

technique Shader13 requires(vs >= 1.1, ps >= 1.3) {
    pass P0 {
        VertexShader = TreeLeafVS; PixelShader = TreeLeafPS;
        ZEnable = true; ZWriteEnable = true; CullMode = None;
        AlphaBlendEnable = false; AlphaTestEnable = true; AlphaFunc = GreaterEqual; AlphaRef = 84;
    }
}
