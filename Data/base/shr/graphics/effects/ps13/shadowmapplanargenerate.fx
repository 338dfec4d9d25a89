// tw-effect 1
// The shadow casters into the planar shadow map: black silhouettes on the
// map's white, seen straight down through the shear that throws every
// height along the light onto the ground.  g_ShadowMapTexTrans maps world
// x and y onto the map; g_ShadowMapViewProjection and g_ShadowMapTransform
// (the same to texture space) are the map's, shared with the terrain's
// shadow effect.
#include "Common.fxh"

string EffectProperty_PS13Effect = "";
string EffectProperty_FallbackEffect = "";

float4x4 WorldViewProjection : WorldViewProjection;
float4x4 g_ShadowMapTexTrans;
shared float4x4 g_ShadowMapViewProjection;
shared float4x4 g_ShadowMapTransform;

glsl_vertex SilhouetteVS {{
layout(location = TW_LOC_POSITION) in vec3 inPosition;
void main() {
    tw_Output(WorldViewProjection * vec4(inPosition, 1.0));
}
}}

glsl_fragment SilhouettePS {{
void main() {
    tw_FragColor = tw_Fragment(vec4(0.0, 0.0, 0.0, 1.0));
}
}}

technique Shader13 requires(vs >= 1.1, ps >= 1.3) {
    pass P0 {
        VertexShader = SilhouetteVS; PixelShader = SilhouettePS;
        ZEnable = false; ZWriteEnable = false; CullMode = None;
        AlphaBlendEnable = false; AlphaTestEnable = false;
    }
}
