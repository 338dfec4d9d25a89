// tw-effect 1
// The scattering lookup texture (512 x 8): across it the distance along a
// view ray as a fraction of the far distance; its upper half holds the
// light that is left of what comes from there (exp(-ScatterTerms[0] s)),
// its lower half the light the air scatters towards the eye on that
// stretch, down the half by the angle between the view and the light (cos
// -1 at the top to 1 at the bottom).  The terms: 0 extinction times
// length, 1 sun over extinction, 2 and 3 the two haze coefficients with
// their phase constants, 4 (1 + g^2, 2g) of the Henyey-Greenstein phase.
// Each pass draws the unit square into the half OutScaling names.

float4 ScatterTerms[5];
float4x4 MatViewInverse;
float4 OutScaling = {1, 0.5, 0, 0};
float ScatterLengthFactor = 1;

glsl_vertex ScatterVS {{
layout(location = TW_LOC_POSITION) in vec3 inPosition;
out vec2 vUV;
void main() {
    vUV = inPosition.xy;
    vec2 target = inPosition.xy * OutScaling.xy + OutScaling.zw;
    tw_Output(vec4(target.x * 2.0 - 1.0, 1.0 - target.y * 2.0, 0.5, 1.0));
}
}}

glsl_fragment ScatterPS {{
in vec2 vUV;
void main() {
    float s = vUV.x;
    vec3 extinction = exp(-ScatterTerms[0].rgb * s);
    vec3 colour = extinction;
    if (OutScaling.w > 0.25) {
        float c = vUV.y * 2.0 - 1.0;
        vec3 air = ScatterTerms[2].rgb * (1.0 + c * c);
        vec3 haze = ScatterTerms[3].rgb / pow(max(ScatterTerms[4].x - ScatterTerms[4].y * c, 1e-4), 1.5);
        colour = (air + haze) * ScatterTerms[1].rgb * (1.0 - extinction);
    }
    tw_FragColor = tw_Fragment(vec4(colour, 1.0));
}
}}

technique Shader13 requires(vs >= 1.1, ps >= 1.3) {
    pass P0 {
        VertexShader = ScatterVS; PixelShader = ScatterPS;
        ZEnable = false; ZWriteEnable = false; CullMode = None;
        AlphaBlendEnable = false; AlphaTestEnable = false;
    }
    pass P1 {
        VertexShader = ScatterVS; PixelShader = ScatterPS;
        ZEnable = false; ZWriteEnable = false; CullMode = None;
        AlphaBlendEnable = false; AlphaTestEnable = false;
    }
}
