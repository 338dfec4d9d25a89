// tw-effect 1
// A whole tree as one card standing upright and turned to the camera, up
// to 30 trees a draw: a vertex is a corner of the card (x across, y up, in
// tree units) with its texture coordinates in the composite leaf map and
// its copy's number.  The tree renderer loads and holds it; trees are
// drawn with their full geometry at every distance, so nothing draws it.
#include "Common.fxh"
#include "Properties.fxh"
#include "SpeedTree.fxh"

string EffectProperty_PS13Effect = "";
string EffectProperty_FallbackEffect = "";
string EffectProperty_ShadowMapEffect = "";
string EffectProperty_PlanarShadowEffect = "";
string EffectProperty_FoWEffect = "";

texture g_texCompositeLeafMap;

sampler2D BillboardSampler {
    Texture = <g_texCompositeLeafMap>;
    MinFilter = Linear; MagFilter = Linear; MipFilter = Linear;
    AddressU = Clamp; AddressV = Clamp;
}

glsl_vertex TreeBillboardVS {{
layout(location = TW_LOC_POSITION) in vec3 inCorner;
layout(location = TW_LOC_TEXCOORD0) in vec2 inUV;
out vec2 vUV;
out float vFog;
void main() {
    vec4 tree = g_vTreePosition[tw_TreeCopy(inCorner.z)];
    vec3 right = normalize(vec3(View[0][0], View[1][0], 0.0) + vec3(1e-4, 0.0, 0.0));
    vec3 offset = (right * inCorner.x + vec3(0.0, 0.0, inCorner.y)) * TW_TREE_SCALE * tree.w;
    vec4 p = vec4(tree.xyz + offset, 1.0);
    vUV = inUV;
    vFog = tw_FogFactor((View * p).z);
    tw_Output(ViewProjection * p);
}
}}

glsl_fragment TreeBillboardPS {{
in vec2 vUV;
in float vFog;
void main() {
    vec4 texel = texture(BillboardSampler, vUV);
    vec3 colour = texel.rgb * g_vMaterialDiffuse.rgb * g_ColorModifier.rgb;
    tw_FragColor = tw_Fragment(vec4(tw_ApplyFog(tw_TreeShade(colour), vFog), texel.a));
}
}}

technique Shader20 requires(vs >= 2.0, ps >= 2.0) {
    pass P0 {
        VertexShader = TreeBillboardVS; PixelShader = TreeBillboardPS;
        ZEnable = true; ZWriteEnable = true; CullMode = None;
        AlphaBlendEnable = false; AlphaTestEnable = true; AlphaFunc = GreaterEqual; AlphaRef = 84;
    }
}

technique Shader13 requires(vs >= 1.1, ps >= 1.3) {
    pass P0 {
        VertexShader = TreeBillboardVS; PixelShader = TreeBillboardPS;
        ZEnable = true; ZWriteEnable = true; CullMode = None;
        AlphaBlendEnable = false; AlphaTestEnable = true; AlphaFunc = GreaterEqual; AlphaRef = 84;
    }
}
