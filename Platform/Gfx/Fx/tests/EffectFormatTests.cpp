// The effect file format: preprocessing, includes, macros, and the errors
// that compiling reports with file and line.

#include "Platform/Gfx/Fx/tests/FxTestSupport.h"

namespace Platform::Gfx::Fx::Testing {
namespace {

using FormatTest = FxTest;

const std::string kHead = "// tw-effect 1\n";

// Compiles a complete effect and reads it back through the interface: an annotation, a negative
// integer, a validated technique and the label of its shader.
TEST_F(FormatTest, AnEffectAsTheDisplayWritesThemCompiles) {
    include.files["Common.fxh"] = kCommonInclude;
    // The path matters: the trace below expects the effect to be called SkyDome, without folders
    // or extension.
    const ComPtr<IEffect> effect = Make(kExampleEffect, nullptr, "graphics\\effects\\SkyDome.fx");
    ASSERT_TRUE(effect);
    const char* option = nullptr;
    EXPECT_EQ(effect->GetString(effect->GetAnnotationByName(effect->GetTechnique(1), "option"), &option), S_OK);
    // Technique 1 is the second one in the file, Low, whose option begins with a minus sign.
    EXPECT_STREQ(option, "-HighQuality");
    int32_t priority = 0;
    EXPECT_EQ(effect->GetInt(effect->GetParameterByName(nullptr, "EffectProperty_Priority"), &priority), S_OK);
    EXPECT_EQ(priority, -2);
    EXPECT_EQ(effect->ValidateTechnique(effect->GetTechnique(0)), S_OK);
    // The label is effect, technique and pass name, as ProgramLabel joins them. Exactly one vertex
    // shader may have been created under it by now.
    EXPECT_EQ(Count(device->GetTrace(), "CreateVertexShader(SkyDome/High/P0=*)"), 1u);
    // A technique without passes is legal and must still be found by name.
    EXPECT_NE(effect->GetTechniqueByName("nop"), nullptr);
}

// Follows an include inside an include and checks the handler's bookkeeping along with the
// parameters declared at all three levels.
TEST_F(FormatTest, IncludesNestThroughTheHandlerWithBalancedOpensAndCloses) {
    include.files["Outer.fxh"] = "#include \"Inner.fxh\"\nfloat4 Outer;\n";
    include.files["Inner.fxh"] = "#define INNER_SIZE 3\nfloat Inner[INNER_SIZE];\n";
    const ComPtr<IEffect> effect = Make(kHead + "#include \"Outer.fxh\"\nfloat Main;\n");
    ASSERT_TRUE(effect);
    // Files are opened in the order in which their directives are met, so the outer file comes
    // first.
    EXPECT_EQ(include.opened, (std::vector<std::string>{"Outer.fxh", "Inner.fxh"}));
    EXPECT_EQ(include.closes, 2);
    EXPECT_TRUE(include.open.empty());
    ParameterDesc desc{};
    ASSERT_EQ(effect->GetParameterDesc(effect->GetParameterByName(nullptr, "Inner"), &desc), S_OK);
    EXPECT_EQ(desc.Elements, 3u);  // the macro of the inner file reached the line after it
    EXPECT_NE(effect->GetParameterByName(nullptr, "Outer"), nullptr);
    EXPECT_NE(effect->GetParameterByName(nullptr, "Main"), nullptr);
}

// Covers the two ways in which includes could go on without end, and checks that files already
// open are closed again when compiling fails.
TEST_F(FormatTest, IncludeCyclesAndDeepNestingFailAndCloseEveryOpenedFile) {
    include.files["A.fxh"] = "#include \"B.fxh\"\n";
    include.files["B.fxh"] = "float b;\n#include \"A.fxh\"\n";
    EXPECT_EQ(Fail(kHead + "#include \"A.fxh\"\n"), "B.fxh(2): include cycle: \"A.fxh\" includes itself");
    EXPECT_EQ(include.closes, static_cast<int>(include.opened.size()));

    // Level n includes level n + 1: 32 levels are allowed, 33 are not.
    for (int n = 1; n <= 33; ++n) {
        // Files 1 to 32 are written as links to the next one, active only when DEEPER is defined,
        // and file 33 ends the chain. Level 32 is then replaced twice below, to test each side of
        // the limit with the same chain.
        include.files["L" + std::to_string(n) + ".fxh"] =
            n < 33 ? "#ifdef DEEPER\n#include \"L" + std::to_string(n + 1) + ".fxh\"\n#endif\n" : "float deepest;\n";
    }
    // Ends the chain at level 32, the deepest one allowed, so this compile must succeed.
    include.files["L32.fxh"] = "float level32;\n";
    EXPECT_TRUE(Make(kHead + "#define DEEPER\n#include \"L1.fxh\"\n"));
    // Now level 32 asks for one more. The error names the file that holds the refused directive
    // and the file it wanted.
    include.files["L32.fxh"] = "#include \"L33.fxh\"\n";
    const std::string error = Fail(kHead + "#define DEEPER\n#include \"L1.fxh\"\n");
    EXPECT_EQ(error, "L32.fxh(1): includes nested deeper than 32 levels at \"L33.fxh\"");
    EXPECT_TRUE(include.open.empty());
    // The counts run over all compiles of this test, so a file left open by any of them would show
    // here.
    EXPECT_EQ(include.closes, static_cast<int>(include.opened.size()));
}

// An include without a handler must fail with a readable reason instead of a call through a null
// pointer.
TEST_F(FormatTest, IncludesNeedTheHandler) {
    const std::string text = kHead + "#include \"Common.fxh\"\n";
    std::string errors;
    ComPtr<IEffect> effect;
    // Calls CreateEffect directly, because the fixture's own Make goes through its include
    // handler, which this test must do without.
    EXPECT_EQ(CreateEffect(device.Get(), text.data(), static_cast<uint32_t>(text.size()), nullptr, nullptr, 0, nullptr,
                           effect.ReleaseAndGetAddressOf(), &errors, "NoHandler.fx"),
              E_FAIL);
    // The reason after the last colon tells this case from a handler that does not have the file;
    // that message stops after the file name.
    EXPECT_EQ(errors, "NoHandler.fx(2): cannot open include file \"Common.fxh\": no include handler");
}

// Runs one text under several creation flags, to check which of them defines TW_DEBUG and that
// macros from the caller are seen by the conditions.
TEST_F(FormatTest, ConditionsMacrosAndFlags) {
    // Each part checks one rule. The comment after "COUNT 2" must not become part of the macro, a
    // macro name inside a string stays as written, and directives within a block comment are
    // ignored; if they were read, the #ifdef there would lack its #endif.
    const std::string text = kHead +
                             "#ifdef TW_DEBUG\nbool Debug = true;\n#else\nbool Debug = false;\n#endif\n"
                             "#ifndef FROM_CALLER\nint Caller = 0;\n#else\nint Caller = FROM_CALLER;\n#endif\n"
                             "#define COUNT 2 // two of them\nfloat4 Pair[COUNT];\n"
                             "#define SELF SELF\nstring Self = \"SELF\";\n"
                             "/* #define HIDDEN\n#ifdef nothing here */\n";
    // The list has no count, so the pair of null pointers marks its end.
    const Macro macros[] = {{"FROM_CALLER", "7"}, {nullptr, nullptr}};
    struct Case {
        uint32_t flags;
        // Whether TW_DEBUG should be defined for these flags. Only the last case expects it; the
        // other flag values must leave it undefined.
        bool debug;
    } cases[] = {{0, false}, {0x8000, false}, {0x10020, false}, {FXCREATE_DEBUG | FXCREATE_SKIPOPTIMIZATION, true}};
    for (const Case& c : cases) {
        const ComPtr<IEffect> effect = Make(text, nullptr, "Flags.fx", c.flags, macros);
        ASSERT_TRUE(effect);
        // Starts as the opposite of what is expected, so a GetBool that writes nothing cannot pass
        // by luck.
        bool debug = !c.debug;
        EXPECT_EQ(effect->GetBool(effect->GetParameterByName(nullptr, "Debug"), &debug), S_OK);
        EXPECT_EQ(debug, c.debug) << c.flags;
        // The flags must come back unchanged, including those that have no effect on the macros.
        EXPECT_EQ(Effect::From(effect.Get())->CreateFlags(), c.flags);
        int32_t caller = 0;
        EXPECT_EQ(effect->GetInt(effect->GetParameterByName(nullptr, "Caller"), &caller), S_OK);
        // The caller's macro takes the #else branch and its text 7 becomes the initialiser; the
        // other branch would have given 0.
        EXPECT_EQ(caller, 7);
        ParameterDesc desc{};
        EXPECT_EQ(effect->GetParameterDesc(effect->GetParameterByName(nullptr, "Pair"), &desc), S_OK);
        EXPECT_EQ(desc.Elements, 2u);
        const char* self = nullptr;
        EXPECT_EQ(effect->GetString(effect->GetParameterByName(nullptr, "Self"), &self), S_OK);
        EXPECT_STREQ(self, "SELF");  // strings are not expanded
    }
}

// Checks two separate limits on expansion: the length of the expanded line and the depth of
// nesting.
TEST_F(FormatTest, RunawayMacrosEndInAnError) {
    std::string text = kHead;
    // Each level doubles the text: 2^20 words, far past a line's bound.
    for (int i = 0; i < 20; ++i) text += "#define M" + std::to_string(i) + " M" + std::to_string(i + 1) + " M" + std::to_string(i + 1) + "\n";
    text += "float M0;\n";
    EXPECT_EQ(Fail(text), "Bad.fx(22): line too long after macro expansion");

    text = kHead;
    // Here each macro expands to a single word, so the line stays short and only the depth limit
    // can stop it.
    for (int i = 0; i < 40; ++i) text += "#define N" + std::to_string(i) + " N" + std::to_string(i + 1) + "\n";
    text += "float N0;\n";
    EXPECT_EQ(Fail(text), "Bad.fx(42): macros nested too deeply at \"N32\"");
}

// Each bad effect names its file and line and what is wrong.
TEST_F(FormatTest, BadEffectsFailWithFileLineAndReason) {
    include.files["Broken.fxh"] = "float ok;\nhalf4 notOurs;\n";
    const std::string programs = kFxPassThroughPrograms;
    // Several cases sit just past a limit: 4097 elements against 4096, and a[4] at c10, which
    // covers c10 to c13 and so meets b at c13. The literals -3e9, 1e30 and 1e39 all lie outside
    // the whole numbers a state accepts, and 1e39 is also beyond the range of a float. Unclosed
    // constructs are reported at the line where they begin.
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"float x;\n", "Bad.fx(1): the first line must be \"// tw-effect 1\""},
        {kHead + "float5 x;\n", "Bad.fx(2): unknown type 'float5'"},
        {kHead + "#include \"Broken.fxh\"\n", "Broken.fxh(2): unknown type 'half4'"},
        {kHead + "#include \"Missing.fxh\"\n", "Bad.fx(2): cannot open include file \"Missing.fxh\""},
        {kHead + "#pragma once\n", "Bad.fx(2): unknown directive \"#pragma\""},
        {kHead + "#ifdef A\nfloat x;\n", "Bad.fx(2): #ifdef or #ifndef without #endif"},
        {kHead + "#endif\n", "Bad.fx(2): #endif without #ifdef or #ifndef"},
        {kHead + "float x @;\n", "Bad.fx(2): unexpected character '@'"},
        {kHead + "float4 a[4097];\n", "Bad.fx(2): the array size must be a whole number from 1 to 4096"},
        {kHead + "float3 v : register(c4);\n",
         "Bad.fx(2): register-bound parameter 'v' must be a float4 or a float4 array, not float3"},
        {kHead + "float4x4 m : register(c0);\n",
         "Bad.fx(2): register-bound parameter 'm' must be a float4 or a float4 array, not float4x4"},
        {kHead + "float4 a[4] : register(c10);\nfloat4 b : register(c13);\n",
         "Bad.fx(3): registers of 'b' overlap those of 'a'"},
        {kHead + "float4 x = {1, 2, 3};\n", "Bad.fx(2): the initialiser has 3 values, 4 expected"},
        {kHead + "float x;\nfloat x;\n", "Bad.fx(3): 'x' is declared twice"},
        {kHead + "glsl_vertex VS {{ void main() { gl_Position = vec4(0.0); } }}\n",
         "Bad.fx(2): vertex program 'VS' does not end through tw_Output"},
        {kHead + "glsl_fragment PS {{ void main() {\n  tw_FragColor = vec4(1.0); // tw_Fragment(x)\n} }}\n",
         "Bad.fx(2): fragment program 'PS' does not end through tw_Fragment"},
        {kHead + "glsl_vertex VS {{ void main() { tw_Output(vec4(0.0)); }\n", "Bad.fx(2): GLSL block not closed with }}"},
        {kHead + programs + "technique T { pass P { VertexShader = Nope; PixelShader = PS; } }\n",
         "Bad.fx(4): unknown vertex program 'Nope'"},
        {kHead + programs + "technique T { pass P { VertexShader = VS; } }\n",
         "Bad.fx(4): pass 'P' names a vertex program but no fragment program; name both or neither"},
        {kHead + programs + "technique T { pass P { PixelShader = PS; } }\n",
         "Bad.fx(4): pass 'P' names a fragment program but no vertex program; name both or neither"},
        {kHead + "technique T { pass P {\n  Banana = 1; } }\n", "Bad.fx(3): unknown state 'Banana'"},
        {kHead + "technique T { pass P {\n  SrcBlend = Banana; } }\n",
         "Bad.fx(3): unknown value 'Banana' for state 'SrcBlend'"},
        {kHead + "technique T { pass P { CullMode = SrcAlpha; } }\n",
         "Bad.fx(2): unknown value 'SrcAlpha' for state 'CullMode'"},
        {kHead + "technique T { pass P { ZEnable = <Missing>; } }\n", "Bad.fx(2): unknown parameter 'Missing'"},
        {kHead + "float4x4 World;\ntechnique T { pass P { ZEnable = <World>; } }\n",
         "Bad.fx(3): state 'ZEnable' needs a bool, int or float parameter, 'World' is float4x4"},
        {kHead + "technique T { pass P { ColorOp = Modulate; } }\n",
         "Bad.fx(2): state 'ColorOp' needs an index, e.g. ColorOp[0]"},
        {kHead + "technique T { pass P { ZEnable = true } }\n", "Bad.fx(2): expected ';' after the state, found '}'"},
        {kHead + "sampler2D S { MinFilter = Linear; Blur = 2; }\n", "Bad.fx(2): unknown sampler state 'Blur'"},
        {kHead + "sampler2D S { MinFilter = 1e30; }\n",
         "Bad.fx(2): state 'MinFilter' needs a whole number from -2147483648 to 4294967295"},
        {kHead + "technique T { pass P { StencilRef = -3e9; } }\n",
         "Bad.fx(2): state 'StencilRef' needs a whole number from -2147483648 to 4294967295"},
        {kHead + "technique T { pass P { StencilRef = 1e39; } }\n",
         "Bad.fx(2): state 'StencilRef' needs a whole number from -2147483648 to 4294967295"},
        {kHead + "float t;\nsampler2D S { Texture = <t>; }\n",
         "Bad.fx(3): state 'Texture' needs a texture parameter, 't' is float"},
        {kHead + "technique T requires(gs >= 4.0) { }\n", "Bad.fx(2): unknown requirement 'gs'"},
        {kHead + "technique T requires(vs >= two) { }\n", "Bad.fx(2): expected a shader version such as 2.0, found 'two'"},
        {kHead + "technique T { }\ntechnique T { }\n", "Bad.fx(3): technique 'T' is declared twice"},
        {kHead + "float tw_Thing;\n", "Bad.fx(2): names beginning with tw_ are reserved"},
        {kHead + "string s = \"open\n", "Bad.fx(2): string not closed on its line"},
    };
    // The text is printed with a mismatch, because all cases share this line and could not be told
    // apart otherwise.
    for (const auto& c : cases) EXPECT_EQ(Fail(c.text), c.error) << c.text;
}

// Effects in one pool share a parameter by name, so its type and array size must agree in all of
// them.
TEST_F(FormatTest, SharedParameterRedeclaredWithAnotherTypeFails) {
    ComPtr<IEffectPool> pool;
    ASSERT_EQ(CreateEffectPool(pool.ReleaseAndGetAddressOf()), S_OK);
    // The returned effect is not kept in a variable here; the checks below rest on what the pool
    // has recorded about Fog and View.
    ASSERT_TRUE(Make(kHead + "shared float4 Fog;\nshared float4x4 View[2];\n", pool.Get(), "First.fx"));
    EXPECT_EQ(Fail(kHead + "float x;\nshared float3 Fog;\n", "Second.fx", pool.Get()),
              "Second.fx(3): shared parameter 'Fog' is float3 here but float4 in the pool");
    // The element count is part of the shape: the same matrix type with 3 elements does not match
    // the 2 in the pool.
    EXPECT_EQ(Fail(kHead + "shared float4x4 View[3];\n", "Third.fx", pool.Get()),
              "Third.fx(2): shared parameter 'View' is float4x4[3] here but float4x4[2] in the pool");
    // The same shape is fine, and a parameter that is not shared may reuse the name.
    EXPECT_TRUE(Make(kHead + "shared float4 Fog;\n", pool.Get(), "Fourth.fx"));
    // Without "shared" the parameter belongs to its effect alone, so float2 does not clash with
    // the pool's float4.
    EXPECT_TRUE(Make(kHead + "float2 Fog;\n", pool.Get(), "Fifth.fx"));
}

// Sets states from each kind of value and reads them back from the device, which covers the name
// tables, the literal parsing and the parameter lookup together.
TEST_F(FormatTest, StateValuesTakeLiteralsEnumeratorsFlagsAndParameters) {
    // The odd spellings of destblend are deliberate and show that state names and values ignore
    // case. Bias and Ref are parameters, so their states get a value when the pass is applied.
    const ComPtr<IEffect> effect = Make(kHead +
                                        "float Bias = 0.5;\nint Ref = 80;\n"
                                        "technique T { pass P {\n"
                                        "  AlphaBlendEnable = true; SrcBlend = SrcAlpha; destblend = INVSRCALPHA;\n"
                                        "  ZFunc = LessEqual; CullMode = CCW; AlphaRef = <Ref>; DepthBias = <Bias>;\n"
                                        "  FogStart = 10; ColorWriteEnable = Red | Green | Alpha;\n"
                                        "  ColorOp[1] = Modulate; ColorArg1[1] = Texture | Complement; StencilRef = 0x10;\n"
                                        "} }\n");
    ASSERT_TRUE(effect);
    // No technique is chosen first; the effect has just one, and its states are expected on the
    // device after BeginPass.
    ASSERT_EQ(effect->Begin(nullptr, 0), S_OK);
    ASSERT_EQ(effect->BeginPass(0), S_OK);
    // Taken while the pass is still active, before End is called.
    const Recording::StateSnapshot state = device->CurrentState();
    EXPECT_EQ(state.RenderState(RS_ALPHABLENDENABLE), 1u);
    EXPECT_EQ(state.RenderState(RS_SRCBLEND), BLEND_SRCALPHA);
    EXPECT_EQ(state.RenderState(RS_DESTBLEND), BLEND_INVSRCALPHA);
    EXPECT_EQ(state.RenderState(RS_ZFUNC), CMP_LESSEQUAL);
    EXPECT_EQ(state.RenderState(RS_CULLMODE), CULL_CCW);
    // An int parameter reaches a whole-number state as its plain value.
    EXPECT_EQ(state.RenderState(RS_ALPHAREF), 80u);
    // DepthBias is a float state, so the device holds the bit pattern of 0.5f and not a number
    // converted to an integer.
    EXPECT_EQ(state.RenderState(RS_DEPTHBIAS), FloatBits(0.5f));
    // The literal is written as 10 without a point, yet it is stored as a float because the state,
    // not the literal, decides the form.
    EXPECT_EQ(state.RenderState(RS_FOGSTART), FloatBits(10.0f));
    EXPECT_EQ(state.RenderState(RS_COLORWRITEENABLE), COLORWRITEENABLE_RED | COLORWRITEENABLE_GREEN | COLORWRITEENABLE_ALPHA);
    // The hexadecimal literal 0x10 is 16.
    EXPECT_EQ(state.RenderState(RS_STENCILREF), 16u);
    EXPECT_EQ(state.StageState(1, TSS_COLOROP), TOP_MODULATE);
    // The index in brackets picks the texture stage, here 1, and the two flags are joined into one
    // value.
    EXPECT_EQ(state.StageState(1, TSS_COLORARG1), TA_TEXTURE | TA_COMPLEMENT);
    EXPECT_EQ(effect->End(), S_OK);
}

}  // namespace
}  // namespace Platform::Gfx::Fx::Testing
