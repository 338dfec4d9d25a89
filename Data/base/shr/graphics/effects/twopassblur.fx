// tw-effect 1
// Blurs a texture in two passes: pass 0 spreads the source (Diffuse0)
// horizontally into the temporary, pass 1 spreads the temporary (Diffuse1)
// vertically into the destination.  The quad comes in clip space.
#include "Common.fxh"

string EffectProperty_PS13Effect = "TwoPassBlur";
string EffectProperty_FallbackEffect = "";

texture Diffuse0 : Diffuse0;
texture Diffuse1 : Diffuse1;
float2 g_TexelSize = {0.00390625, 0.00390625};

sampler2D SourceSampler {
    Texture = <Diffuse0>;
    MinFilter = Point; MagFilter = Point; MipFilter = None;
    AddressU = Clamp; AddressV = Clamp;
}

sampler2D TemporarySampler {
    Texture = <Diffuse1>;
    MinFilter = Point; MagFilter = Point; MipFilter = None;
    AddressU = Clamp; AddressV = Clamp;
}

glsl_vertex QuadVS {{
layout(location = TW_LOC_POSITION) in vec3 inPosition;
layout(location = TW_LOC_TEXCOORD0) in vec2 inUV;
out vec2 vUV;
void main() {
    vUV = vec2(inUV.x, 1.0 - inUV.y);
    tw_Output(vec4(inPosition.xy, inPosition.z, 1.0));
}
}}

glsl_fragment BlurHorizontalPS {{
in vec2 vUV;
void main() {
    vec2 step = vec2(g_TexelSize.x, 0.0);
    vec4 sum = texture(SourceSampler, vUV - step) * 0.25 + texture(SourceSampler, vUV) * 0.5 +
               texture(SourceSampler, vUV + step) * 0.25;
    tw_FragColor = tw_Fragment(sum);
}
}}

glsl_fragment BlurVerticalPS {{
in vec2 vUV;
void main() {
    vec2 step = vec2(0.0, g_TexelSize.y);
    vec4 sum = texture(TemporarySampler, vUV - step) * 0.25 + texture(TemporarySampler, vUV) * 0.5 +
               texture(TemporarySampler, vUV + step) * 0.25;
    tw_FragColor = tw_Fragment(sum);
}
}}

technique Shader20 requires(vs >= 2.0, ps >= 2.0) {
    pass P0 {
        VertexShader = QuadVS; PixelShader = BlurHorizontalPS;
        ZEnable = false; ZWriteEnable = false; CullMode = None;
        AlphaBlendEnable = false; AlphaTestEnable = false;
    }
    pass P1 {
        VertexShader = QuadVS; PixelShader = BlurVerticalPS;
        ZEnable = false; ZWriteEnable = false; CullMode = None;
        AlphaBlendEnable = false; AlphaTestEnable = false;
    }
}

technique Shader13 requires(vs >= 1.1, ps >= 1.3) {
    pass P0 {
        VertexShader = QuadVS; PixelShader = BlurHorizontalPS;
        ZEnable = false; ZWriteEnable = false; CullMode = None;
        AlphaBlendEnable = false; AlphaTestEnable = false;
    }
    pass P1 {
        VertexShader = QuadVS; PixelShader = BlurVerticalPS;
        ZEnable = false; ZWriteEnable = false; CullMode = None;
        AlphaBlendEnable = false; AlphaTestEnable = false;
    }
}
