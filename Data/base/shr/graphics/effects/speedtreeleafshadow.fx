// tw-effect 1
// Tree leaves into the depth shadow map, up to 30 trees a draw: the leaf
// effect's cards, turned towards the shadow map's camera (the light), so
// the crown casts its leaves' outline; the leaf texture's alpha cuts the
// cards.
#include "Common.fxh"
#include "SpeedTree.fxh"

string EffectProperty_PS13Effect = "";
string EffectProperty_FallbackEffect = "";

texture g_texCompositeLeafMap;

sampler2D LeafSampler {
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
    vec4 tree = g_vTreePosition[tw_TreeCopy(inCorner.z)];
    int corner = clamp(int(inCorner.x + 0.5), 0, 47);
    vec2 offset = g_avLeafClusters[corner].xy * inCorner.y;
    vec3 local = tw_TreeWind(inCentre, inWind.x, inWind.y) * TW_TREE_SCALE * tree.w;
    vec3 right = vec3(View[0][0], View[1][0], View[2][0]);
    vec3 up = vec3(View[0][1], View[1][1], View[2][1]);
    vUV = inUV;
    tw_Output(ViewProjection * vec4(tree.xyz + local + (offset.x * right + offset.y * up) * TW_TREE_SCALE * tree.w, 1.0));
}
}}

glsl_fragment TreeLeafCasterPS {{
in vec2 vUV;
void main() {
    tw_FragColor = tw_Fragment(vec4(0.0, 0.0, 0.0, texture(LeafSampler, vUV).a));
}
}}

technique Shader20 requires(vs >= 2.0, ps >= 2.0) {
    pass P0 {
        VertexShader = TreeLeafCasterVS; PixelShader = TreeLeafCasterPS;
        ZEnable = true; ZWriteEnable = true; ZFunc = LessEqual; CullMode = None;
        AlphaBlendEnable = false; AlphaTestEnable = true; AlphaFunc = Greater;
        DepthBias = 0.0005; SlopeScaleDepthBias = 2.0;
    }
}

technique Shader13 requires(vs >= 1.1, ps >= 1.3) {
    pass P0 {
        VertexShader = TreeLeafCasterVS; PixelShader = TreeLeafCasterPS;
        ZEnable = true; ZWriteEnable = true; ZFunc = LessEqual; CullMode = None;
        AlphaBlendEnable = false; AlphaTestEnable = true; AlphaFunc = Greater;
        DepthBias = 0.0005; SlopeScaleDepthBias = 2.0;
    }
}
