// tw-effect 1
// The fog of war over water surfaces given in world positions (the water
// regions' vertices): what lies below darkened by the fog texture's
// luminance (TexFogOfWar, stirred by the clouds of TexFogOfWarCloud, mapped from world x and y by
// FogOfWarTextureTransform), tinted towards the climate zone's fog colour
// (g_ColorModifierFoW).
#include "Common.fxh"

string EffectProperty_PS13Effect = "";
string EffectProperty_FallbackEffect = "";

texture TexFogOfWar : TexFogOfWar;
texture TexFogOfWarCloud : TexFogOfWarCloud;
float4x4 FogOfWarTextureTransform : FogOfWarTextureTransform;
float4 g_ColorModifierFoW = {0, 0, 0, 1};
float4 MapMetrics : MapMetrics = {0, 0, 0, 3200};

sampler2D FogSampler {
    Texture = <TexFogOfWar>;
    MinFilter = Linear; MagFilter = Linear; MipFilter = None;
    AddressU = Clamp; AddressV = Clamp;
}

sampler2D CloudSampler {
    Texture = <TexFogOfWarCloud>;
    MinFilter = Linear; MagFilter = Linear; MipFilter = None;
    AddressU = Wrap; AddressV = Wrap;
}

glsl_vertex FogVS {{
layout(location = TW_LOC_POSITION) in vec3 inPosition;
out vec2 vFogUV;
void main() {
    vec4 world = vec4(inPosition, 1.0);
    vFogUV = (FogOfWarTextureTransform * world).xy;
    tw_Output(ViewProjection * world);
}
}}

glsl_fragment FogPS {{
in vec2 vFogUV;
void main() {
    float light = texture(FogSampler, vFogUV).r;
    // The clouds stir the fog where the player does not see.
    light = mix(light, 1.0, 1.0 - mix(0.9, 1.0, texture(CloudSampler, vFogUV * 8.0).r));
    vec3 colour = mix(g_ColorModifierFoW.rgb, vec3(1.0), light);
    tw_FragColor = tw_Fragment(vec4(colour * light, 1.0));
}
}}

technique Shader13 requires(vs >= 1.1, ps >= 1.3) {
    pass P0 {
        VertexShader = FogVS; PixelShader = FogPS;
        ZEnable = true; ZWriteEnable = false; ZFunc = LessEqual; CullMode = None;
        AlphaBlendEnable = true; SrcBlend = Zero; DestBlend = SrcColor;
        AlphaTestEnable = false;
    }
}
