// tw-effect 1
// The territories' border pins: one vertex buffer holds 60 copies of the
// pin model, each vertex carrying its copy's number (the blend indices'
// third component, as a colour byte); copy k stands at g_Positions[k]
// (x, y, z; the fourth component is 0 and not used), lit from above and
// tinted with the owner's PlayerColor.  Diffuse0 is the pin's texture.
#include "Common.fxh"
#include "Properties.fxh"

string EffectProperty_PS13Effect = "BorderPins";
string EffectProperty_FallbackEffect = "";
string EffectProperty_ShadowMapEffect = "";
string EffectProperty_PlanarShadowEffect = "";
string EffectProperty_FoWEffect = "";

texture Diffuse0 : Diffuse0;
float4 PlayerColor : PlayerColor = {1, 1, 1, 1};
float4 g_Positions[60];

sampler2D BorderPinSampler {
    Texture = <Diffuse0>;
    MinFilter = Linear; MagFilter = Linear; MipFilter = Linear;
    AddressU = Wrap; AddressV = Wrap;
}

glsl_vertex BorderPinsVS {{
layout(location = TW_LOC_POSITION) in vec3 inPosition;
layout(location = TW_LOC_BLENDINDICES) in vec4 inCopy;
layout(location = TW_LOC_NORMAL) in vec3 inNormal;
layout(location = TW_LOC_TEXCOORD0) in vec2 inUV;
out vec2 vUV;
out vec3 vLight;
out float vFog;
void main() {
    int copy = clamp(int(inCopy.z * 255.0 + 0.5), 0, 59);
    vec4 p = vec4(inPosition + g_Positions[copy].xyz, 1.0);
    vUV = inUV;
    vLight = tw_Lighting(inNormal);
    vFog = tw_FogFactor((View * p).z);
    tw_Output(ViewProjection * p);
}
}}

glsl_fragment BorderPinsPS {{
in vec2 vUV;
in vec3 vLight;
in float vFog;
void main() {
    vec4 texel = texture(BorderPinSampler, vUV);
    vec3 colour = texel.rgb * PlayerColor.rgb * vLight;
    tw_FragColor = tw_Fragment(vec4(tw_ApplyFog(colour, vFog), 1.0));
}
}}

technique Shader20 requires(vs >= 2.0, ps >= 2.0) {
    pass P0 {
        VertexShader = BorderPinsVS; PixelShader = BorderPinsPS;
        ZEnable = true; ZWriteEnable = true; CullMode = None;
        AlphaBlendEnable = false; AlphaTestEnable = false;
    }
}

technique Shader13 requires(vs >= 1.1, ps >= 1.3) {
    pass P0 {
        VertexShader = BorderPinsVS; PixelShader = BorderPinsPS;
        ZEnable = true; ZWriteEnable = true; CullMode = None;
        AlphaBlendEnable = false; AlphaTestEnable = false;
    }
}
