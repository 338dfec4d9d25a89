// tw-effect 1
// The sky dome around the camera: the haze and the light the air scatters
// towards the eye (the second half of the scattering texture, by the angle
// between the view and the light), the sun (g_SunTexture seen through
// g_SunTransform, which looks from the camera at the sun) and the first
// cloud layer (g_CloudTexture, its colour g_CloudColor0 and cover
// g_CloudCover0.x).  The dome's vertices are directions from the camera:
// it is drawn at the far plane, behind everything else, and only where
// nothing was drawn before.
#include "Common.fxh"

string EffectProperty_PS13Effect = "SkyDome";
string EffectProperty_FallbackEffect = "";

float4x4 World : World;
texture g_CloudTexture;
texture g_SunTexture;
float4x4 g_SunTransform;
float4 g_CloudColor0 = {1, 1, 1, 1};
float4 g_CloudCover0 = {0, 0, 0, 0};

sampler2D CloudSampler {
    Texture = <g_CloudTexture>;
    MinFilter = Linear; MagFilter = Linear; MipFilter = Linear;
    AddressU = Wrap; AddressV = Wrap;
}

sampler2D SunSampler {
    Texture = <g_SunTexture>;
    MinFilter = Linear; MagFilter = Linear; MipFilter = None;
    AddressU = Clamp; AddressV = Clamp;
}

sampler2D ScatterSampler {
    Texture = <ScatteringTexture>;
    MinFilter = Linear; MagFilter = Linear; MipFilter = None;
    AddressU = Clamp; AddressV = Clamp;
}

glsl_common {{
// The light scattered towards the eye from the far end of a view ray at
// `cosine` to the light.
vec3 tw_SkyInscatter(float cosine) {
    float v = 0.5 + 0.5 * clamp(cosine * 0.5 + 0.5, 0.0625, 0.9375);
    return texture(ScatterSampler, vec2(0.999, v)).rgb;
}
}}

glsl_vertex SkyVS {{
layout(location = TW_LOC_POSITION) in vec3 inPosition;
out vec3 vDirection;
void main() {
    vDirection = (World * vec4(inPosition, 0.0)).xyz;
    vec4 clip = ViewProjection * vec4(vDirection, 0.0);
    clip.z = clip.w * 0.99999;
    tw_Output(clip);
}
}}

glsl_fragment SkyPS {{
in vec3 vDirection;
void main() {
    vec3 d = normalize(vDirection);
    float up = clamp(d.z, -1.0, 1.0);
    // Brighter haze at the horizon, the sky's own colour overhead.
    vec3 sky = mix(g_SkyColor.rgb * 1.5, g_SkyColor.rgb, smoothstep(0.0, 0.5, up));
    vec3 light = normalize(g_ScatterLightDirection + vec3(0.0, 0.0, -1e-6));
    sky += tw_SkyInscatter(dot(d, light));
    // The sun: in front of the sun's view, its texture across the view.
    vec3 s = (g_SunTransform * vec4(d, 0.0)).xyz;
    if (s.z > 0.0) {
        vec4 sun = texture(SunSampler, s.xy / s.z * 3.0 + 0.5);
        sky = mix(sky, sun.rgb, sun.a);
    }
    // The first cloud layer, thinning out towards the horizon.
    vec2 cloudUV = d.xy / max(d.z, 0.08) * 0.35 + vec2(Time * 0.004, 0.0);
    float cloud = texture(CloudSampler, cloudUV).r;
    float amount = clamp((cloud - (1.0 - g_CloudCover0.x)) * 2.0, 0.0, 1.0) * smoothstep(0.0, 0.25, up);
    sky = mix(sky, g_CloudColor0.rgb, amount * g_CloudColor0.a);
    tw_FragColor = tw_Fragment(vec4(sky, 1.0));
}
}}

technique Shader13 requires(vs >= 1.1, ps >= 1.3) {
    pass P0 {
        VertexShader = SkyVS; PixelShader = SkyPS;
        ZEnable = true; ZWriteEnable = false; ZFunc = LessEqual; CullMode = None;
        AlphaBlendEnable = false; AlphaTestEnable = false;
    }
}
