// The body of the particle effects: textured quads or point sprites whose
// colour comes from the vertices or from one constant colour, as the
// particle renderer sets it.  The including effect #defines
// TW_PARTICLE_DEST_BLEND (InvSrcAlpha to blend, One to add light).
// The effects of both folders include it; includes resolve inside the
// including effect's folder, so "ps13" keeps a copy of it (a test keeps
// the two alike).

float4x4 WorldViewProjection : WorldViewProjection;
float4x4 WorldView : WorldView;
texture Diffuse0 : Diffuse0;
// The particle renderer's colour source: the tank's constant colour, or
// each vertex's colour.
float4 PrtConstantColor : PrtConstantColor = {1, 1, 1, 1};
float PrtConstantColorEnable : PrtConstantColorEnable = 0;
float PrtVertexColorEnable : PrtVertexColorEnable = 1;

sampler2D ParticleSampler {
    Texture = <Diffuse0>;
    MinFilter = Linear; MagFilter = Linear; MipFilter = Linear;
    AddressU = Clamp; AddressV = Clamp;
}

glsl_vertex ParticleVS {{
layout(location = TW_LOC_POSITION) in vec3 inPosition;
layout(location = TW_LOC_COLOR0) in vec4 inColour;
layout(location = TW_LOC_TEXCOORD0) in vec2 inUV;
out vec4 vColour;
out vec2 vUV;
out float vFog;
void main() {
    vec4 p = vec4(inPosition, 1.0);
    vec4 colour = mix(vec4(1.0), inColour, clamp(PrtVertexColorEnable, 0.0, 1.0));
    vColour = mix(colour, PrtConstantColor, clamp(PrtConstantColorEnable, 0.0, 1.0));
    vUV = inUV;
    vFog = tw_FogFactor((WorldView * p).z);
    tw_Output(WorldViewProjection * p);
}
}}

glsl_fragment ParticlePS {{
in vec4 vColour;
in vec2 vUV;
in float vFog;
void main() {
    vec4 colour = texture(ParticleSampler, vUV) * vColour;
    // Fog fades particles out rather than tinting them.
    tw_FragColor = tw_Fragment(vec4(colour.rgb, colour.a * vFog));
}
}}

technique Particles requires(vs >= 1.1, ps >= 1.3) {
    pass P0 {
        VertexShader = ParticleVS; PixelShader = ParticlePS;
        ZEnable = true; ZWriteEnable = false; CullMode = None;
        AlphaBlendEnable = true; SrcBlend = SrcAlpha; DestBlend = TW_PARTICLE_DEST_BLEND;
        AlphaTestEnable = true; AlphaFunc = Greater; AlphaRef = 0;
    }
}
