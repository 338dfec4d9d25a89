// tw-effect 1
// The build-aid areas: the ground under the decal drawn again in world space
// with the decal's texture coordinates, which TextureTransform0 widens
// about the decal's centre (a margin of 35 units); Diffuse0 is the decal's
// texture, tinted with PlayerColor (its alpha the decal's).
#include "Common.fxh"
#include "Properties.fxh"

string EffectProperty_PS13Effect = "DecalBuildAid";
string EffectProperty_FallbackEffect = "";
string EffectProperty_ShadowMapEffect = "";
string EffectProperty_PlanarShadowEffect = "";
string EffectProperty_FoWEffect = "";

texture Diffuse0 : Diffuse0;
float4 PlayerColor : PlayerColor = {1, 1, 1, 1};
float4x4 TextureTransform0 : TextureTransform0;

sampler2D DecalSampler {
    Texture = <Diffuse0>;
    MinFilter = Linear; MagFilter = Linear; MipFilter = Linear;
    AddressU = Clamp; AddressV = Clamp;
}

glsl_vertex DecalVS {{
layout(location = TW_LOC_POSITION) in vec3 inPosition;
layout(location = TW_LOC_TEXCOORD0) in vec2 inUV;
out vec2 vUV;
out float vFog;
void main() {
    vec4 p = vec4(inPosition, 1.0);
    vUV = (TextureTransform0 * vec4(inUV, 0.0, 1.0)).xy;
    vFog = tw_FogFactor((View * p).z);
    tw_Output(ViewProjection * p);
}
}}

glsl_fragment DecalPS {{
in vec2 vUV;
in float vFog;
void main() {
    vec4 texel = texture(DecalSampler, vUV);
    tw_FragColor = tw_Fragment(vec4(texel.rgb * PlayerColor.rgb, texel.a * PlayerColor.a * vFog));
}
}}

technique Shader13 requires(vs >= 1.1, ps >= 1.3) {
    pass P0 {
        VertexShader = DecalVS; PixelShader = DecalPS;
        ZEnable = true; ZWriteEnable = false; CullMode = None;
        AlphaBlendEnable = true; SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha;
        AlphaTestEnable = false;
    }
}
