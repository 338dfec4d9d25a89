// tw-effect 1
// The auras: flat quads on the ground under selected entities and at marked
// positions, in world space (the positions' fourth component is 0 and not
// used), textured by one column of the aura texture each and blended over
// the scene without writing depth.  Diffuse0 is the aura texture.
#include "Common.fxh"
#include "Properties.fxh"

string EffectProperty_PS13Effect = "Aura";
string EffectProperty_FallbackEffect = "";
string EffectProperty_ShadowMapEffect = "";
string EffectProperty_PlanarShadowEffect = "";
string EffectProperty_FoWEffect = "";

texture Diffuse0 : Diffuse0;

sampler2D AuraSampler {
    Texture = <Diffuse0>;
    MinFilter = Linear; MagFilter = Linear; MipFilter = Linear;
    AddressU = Clamp; AddressV = Clamp;
}

glsl_vertex AuraVS {{
layout(location = TW_LOC_POSITION) in vec4 inPosition;
layout(location = TW_LOC_TEXCOORD0) in vec2 inUV;
out vec2 vUV;
out float vFog;
void main() {
    vec4 p = vec4(inPosition.xyz, 1.0);
    vUV = inUV;
    vFog = tw_FogFactor((View * p).z);
    tw_Output(ViewProjection * p);
}
}}

glsl_fragment AuraPS {{
in vec2 vUV;
in float vFog;
void main() {
    vec4 colour = texture(AuraSampler, vUV);
    tw_FragColor = tw_Fragment(vec4(colour.rgb, colour.a * vFog));
}
}}

technique Shader20 requires(vs >= 2.0, ps >= 2.0) {
    pass P0 {
        VertexShader = AuraVS; PixelShader = AuraPS;
        ZEnable = true; ZWriteEnable = false; CullMode = None;
        AlphaBlendEnable = true; SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha;
        AlphaTestEnable = false;
    }
}

technique Shader13 requires(vs >= 1.1, ps >= 1.3) {
    pass P0 {
        VertexShader = AuraVS; PixelShader = AuraPS;
        ZEnable = true; ZWriteEnable = false; CullMode = None;
        AlphaBlendEnable = true; SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha;
        AlphaTestEnable = false;
    }
}
