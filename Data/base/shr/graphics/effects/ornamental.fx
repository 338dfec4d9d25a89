// tw-effect 1
// Ornamental items: one vertex buffer holds up to 20 copies of each
// ornamental model, each vertex carrying its copy's number (the blend
// indices' third component, as a colour byte).  Copy k takes four rows of
// g_Instances from 4k: rows 0 to 2 the 3x4 transform (x, y, height in the
// fourth column), row 3 the colour (0.5 leaves the texture as it is) and
// the distance fade.  Diffuse0 is the model's texture; the fade goes into
// the alpha, so far items fade out in the alpha-blend pass.
#include "Common.fxh"
#include "Properties.fxh"

string EffectProperty_PS13Effect = "Ornamental";
string EffectProperty_FallbackEffect = "";
string EffectProperty_ShadowMapEffect = "";
string EffectProperty_PlanarShadowEffect = "";
string EffectProperty_FoWEffect = "";
bool EffectProperty_IgnoreNormals = false;

texture Diffuse0 : Diffuse0;
float4 g_Instances[80];

sampler2D OrnamentalSampler {
    Texture = <Diffuse0>;
    MinFilter = Linear; MagFilter = Linear; MipFilter = Linear;
    AddressU = Wrap; AddressV = Wrap;
}

glsl_vertex OrnamentalVS {{
layout(location = TW_LOC_POSITION) in vec3 inPosition;
layout(location = TW_LOC_BLENDINDICES) in vec4 inCopy;
layout(location = TW_LOC_NORMAL) in vec3 inNormal;
layout(location = TW_LOC_TEXCOORD0) in vec2 inUV;
out vec2 vUV;
out vec3 vLight;
out vec4 vColour;
out float vFog;
void main() {
    int copy = clamp(int(inCopy.z * 255.0 + 0.5), 0, 19);
    vec4 r0 = g_Instances[4 * copy];
    vec4 r1 = g_Instances[4 * copy + 1];
    vec4 r2 = g_Instances[4 * copy + 2];
    vec4 local = vec4(inPosition, 1.0);
    vec4 p = vec4(dot(r0, local), dot(r1, local), dot(r2, local), 1.0);
    vec3 n = normalize(vec3(dot(r0.xyz, inNormal), dot(r1.xyz, inNormal), dot(r2.xyz, inNormal)) + vec3(0.0, 0.0, 1e-4));
    vUV = inUV;
    vLight = tw_Lighting(n);
    vColour = g_Instances[4 * copy + 3];
    vFog = tw_FogFactor((View * p).z);
    tw_Output(ViewProjection * p);
}
}}

glsl_fragment OrnamentalPS {{
in vec2 vUV;
in vec3 vLight;
in vec4 vColour;
in float vFog;
void main() {
    vec4 texel = texture(OrnamentalSampler, vUV);
    vec3 colour = texel.rgb * clamp(2.0 * vColour.rgb, 0.0, 2.0) * vLight;
    tw_FragColor = tw_Fragment(vec4(tw_ApplyFog(colour, vFog), texel.a * clamp(vColour.a, 0.0, 1.0)));
}
}}

technique Shader20 requires(vs >= 2.0, ps >= 2.0) {
    pass P0 {
        VertexShader = OrnamentalVS; PixelShader = OrnamentalPS;
        ZEnable = true; CullMode = None;
    }
}

technique Shader13 requires(vs >= 1.1, ps >= 1.3) {
    pass P0 {
        VertexShader = OrnamentalVS; PixelShader = OrnamentalPS;
        ZEnable = true; CullMode = None;
    }
}
