// tw-effect 1
// The swarms: one quad an agent, standing upright and facing the camera
// around the agent's position.  A quad's vertices carry its corner in x
// and y and its agent's index in z; g_StateData holds the agents'
// positions (x, y, z) in world space.  Diffuse0 is the agents' texture.
#include "Common.fxh"
#include "Properties.fxh"

string EffectProperty_PS13Effect = "Swarm";
string EffectProperty_FallbackEffect = "";
string EffectProperty_ShadowMapEffect = "";
string EffectProperty_PlanarShadowEffect = "";
string EffectProperty_FoWEffect = "";

float4 g_StateData[200];
texture Diffuse0 : Diffuse0;

sampler2D SwarmSampler {
    Texture = <Diffuse0>;
    MinFilter = Linear; MagFilter = Linear; MipFilter = Linear;
    AddressU = Clamp; AddressV = Clamp;
}

glsl_vertex SwarmVS {{
layout(location = TW_LOC_POSITION) in vec3 inPosition;
layout(location = TW_LOC_TEXCOORD0) in vec2 inUV;
out vec2 vUV;
out float vFog;
void main() {
    int agent = clamp(int(inPosition.z + 0.5), 0, 199);
    // The camera's right and up in world space: the rows of the view's
    // rotation.
    vec3 right = vec3(View[0][0], View[1][0], View[2][0]);
    vec3 up = vec3(View[0][1], View[1][1], View[2][1]);
    vec4 p = vec4(g_StateData[agent].xyz + right * inPosition.x + up * inPosition.y, 1.0);
    vUV = inUV;
    vFog = tw_FogFactor((View * p).z);
    tw_Output(ViewProjection * p);
}
}}

glsl_fragment SwarmPS {{
in vec2 vUV;
in float vFog;
void main() {
    vec4 colour = texture(SwarmSampler, vUV);
    tw_FragColor = tw_Fragment(vec4(tw_ApplyFog(colour.rgb, vFog), colour.a));
}
}}

technique Shader13 requires(vs >= 1.1, ps >= 1.3) {
    pass P0 {
        VertexShader = SwarmVS; PixelShader = SwarmPS;
        ZEnable = true; ZWriteEnable = false; CullMode = None;
        AlphaBlendEnable = true; SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha;
        AlphaTestEnable = false;
    }
}
