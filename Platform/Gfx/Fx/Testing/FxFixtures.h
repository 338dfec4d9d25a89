#pragma once
// Effect files of the tests, shared with the effect parser's fuzz target as
// seeds (header only, never linked into the library).

namespace Platform::Gfx::Fx::Testing {

// "Common.fxh": a shared parameter and a common GLSL block.
inline const char* const kCommonInclude =
    "shared float4x4 ViewProjection : VIEWPROJECTION;\n"
    "glsl_common {{ vec4 ToClip(vec4 p) { return ViewProjection * p; } }}\n";

// Three techniques over one include: programs with samplers, registers and
// uniforms, a two-pass technique, and a fixed-function pass whose states
// take parameters.  Includes "Common.fxh".
inline const char* const kPassEffect =
    "// tw-effect 1\n"
    "#include \"Common.fxh\"\n"
    "float4x4 World : WORLD;\n"
    "float4 Tint = {1, 1, 1, 1};\n"
    "float4 Unused;\n"
    "texture Diffuse0 : DIFFUSE0;\n"
    "texture Detail;\n"
    "float CutOff = 100;\n"
    "float4 TreePosition : register(c12);\n"
    "float4 Instances[3] : register(c20);\n"
    "float4 PixelConst : register(pc2) = {0.5, 0.5, 0.5, 1};\n"
    "sampler2D DiffuseSampler { Texture = <Diffuse0>; MinFilter = Linear; MagFilter = Linear; AddressU = Wrap; }\n"
    "sampler2D DetailSampler { Texture = <Detail>; MipFilter = Point; }\n"
    "glsl_vertex VS {{\n"
    "  layout(location = TW_LOC_POSITION) in vec3 p;\n"
    "  out vec2 uv;\n"
    "  void main() { uv = p.xy; tw_Output(ToClip(World * vec4(p + TreePosition.xyz + Instances[0].xyz, 1.0))); }\n"
    "}}\n"
    "glsl_fragment PSHigh {{ in vec2 uv;\n"
    "  void main() { tw_FragColor = tw_Fragment(texture(DiffuseSampler, uv) * Tint * PixelConst); } }}\n"
    "glsl_fragment PSLow {{ in vec2 uv;\n"
    "  void main() { tw_FragColor = tw_Fragment(texture(DetailSampler, uv)); /* Tint */ } }}\n"
    "technique High <string option = \"+High\";> requires(ps >= 2.0) {\n"
    "  pass P0 { VertexShader = VS; PixelShader = PSHigh; CullMode = CCW; ZWriteEnable = true; }\n"
    "}\n"
    "technique Low <string option = \"-High\";> {\n"
    "  pass P0 { VertexShader = VS; PixelShader = PSLow; }\n"
    "  pass P1 { VertexShader = VS; PixelShader = PSLow; AlphaTestEnable = true; }\n"
    "}\n"
    "technique Fixed { pass P0 { AlphaRef = <CutOff>; AlphaTestEnable = true; Texture[0] = <Diffuse0>; ColorOp[0] = Modulate; } }\n";

// Parameters of every type with semantics, annotations and initialisers.
inline const char* const kValueEffect =
    "// tw-effect 1\n"
    "shared float4x4 ViewProjection : VIEWPROJECTION;\n"
    "float4x4 World : WORLD <string UIName = \"World\"; int Order = 3; bool Hidden = true; float Scale = 2.5;>;\n"
    "float3 LightDir : LIGHT_DIRECT_DIR_0 = {0, 0, -1};\n"
    "float4 Bones[6] : BONES;\n"
    "float FogEnd : FogEnd = 1000;\n"
    "int Count = 4;\n"
    "bool Enabled = true;\n"
    "texture Diffuse0 : DIFFUSE0;\n"
    "string EffectProperty_FallbackEffect = \"Fallback\";\n"
    "technique Main <string option = \"+High\";> { pass P0 <int Index = 0;> { ZEnable = true; } pass P1 { } }\n"
    "technique Low { pass Only { } }\n";

// An effect as the display's are written: properties, a sampler, and two
// techniques chosen by an option.  Includes "Common.fxh".
inline const char* const kExampleEffect =
    "// tw-effect 1\n"
    "#include \"Common.fxh\"\n"
    "float4x4 World : WORLD;\n"
    "texture Diffuse0 : DIFFUSE0;\n"
    "bool EffectProperty_IsUnit = true;\n"
    "string EffectProperty_FallbackEffect = \"Fallback\";\n"
    "int EffectProperty_Priority = -2;\n"
    "sampler2D DiffuseSampler { Texture = <Diffuse0>; MinFilter = Linear; MagFilter = Linear; MipFilter = Linear;\n"
    "                           AddressU = Wrap; AddressV = Wrap; }\n"
    "glsl_vertex VS {{\n"
    "  layout(location = TW_LOC_POSITION) in vec3 inPosition;  layout(location = TW_LOC_TEXCOORD0) in vec2 inUV;\n"
    "  out vec2 uv;\n"
    "  void main() { uv = inUV; tw_Output(ViewProjection * (World * vec4(inPosition, 1.0))); }\n"
    "}}\n"
    "glsl_fragment PS {{ in vec2 uv; void main() { tw_FragColor = tw_Fragment(texture(DiffuseSampler, uv)); } }}\n"
    "technique High <string option = \"+HighQuality\";> requires(ps >= 2.0) {\n"
    "  pass P0 { VertexShader = VS; PixelShader = PS; CullMode = CCW; }\n"
    "}\n"
    "technique Low <string option = \"-HighQuality\";> { pass P0 { VertexShader = VS; PixelShader = PS; CullMode = CCW; } }\n"
    "technique nop { }\n";

// Programs that satisfy the compiler, for effects whose GLSL does not matter.
inline const char* const kFxPassThroughPrograms =
    "glsl_vertex VS {{ layout(location = TW_LOC_POSITION) in vec3 p; void main() { tw_Output(vec4(p, 1.0)); } }}\n"
    "glsl_fragment PS {{ void main() { tw_FragColor = tw_Fragment(vec4(1.0)); } }}\n";

}  // namespace Platform::Gfx::Fx::Testing
