// Effects on the GL device: programs compiled and linked by the driver at
// validation (with the driver's messages named by file and line on
// failure), plain uniforms uploaded only when they change, one register
// store for register-bound parameters and direct constant calls, shadow
// samplers on depth textures, and the fx_techniques golden.

#include <gtest/gtest.h>

#include <map>

#include "Platform/Gfx/Backends/GL/tests/GLTestSupport.h"
#include "Platform/Gfx/Fx/Effect.h"
#include "Platform/Gfx/Fx/Testing/FxFixtures.h"
#include "Platform/Gfx/Testing/GoldenTest.h"

namespace Platform::Gfx::GL {
namespace {

using namespace Testing;

// Serves includes from memory, so a test can put a file's text next to the effect that uses it.
class EfInclude final : public Fx::IInclude {
public:
    // Names match exactly, case included. Fill the map before creating the effect.
    std::map<std::string, std::string> files;
    // Hands out a pointer into the stored string without a copy, so an entry must not be changed
    // or erased while it is open. Close therefore has nothing to free.
    Result Open(uint32_t, const char* name, const void*, const void** data, uint32_t* bytes) override {
        const auto it = files.find(name);
        if (it == files.end()) return E_FAIL;
        *data = it->second.data();
        *bytes = static_cast<uint32_t>(it->second.size());
        return S_OK;
    }
    Result Close(const void*) override { return S_OK; }
};

// Creates an effect from a string with `name` as its file name, which is the name that later
// messages carry. A failure is only recorded with EXPECT, because a function that returns a value
// cannot use ASSERT; callers check the returned pointer before going on.
ComPtr<Fx::IEffect> EfCreate(IDevice* device, const std::string& source, const char* name,
                             Fx::IEffectPool* pool = nullptr, Fx::IInclude* include = nullptr,
                             std::string* errors = nullptr) {
    ComPtr<Fx::IEffect> effect;
    std::string messages;
    const Result r = Fx::CreateEffect(device, source.data(), static_cast<uint32_t>(source.size()), nullptr, include, 0,
                                      pool, effect.ReleaseAndGetAddressOf(), &messages, name);
    EXPECT_EQ(r, S_OK) << messages;
    if (errors != nullptr) *errors = messages;
    return effect;
}

// A clip-space quad (POSITION float3 and TEXCOORD0 float2) in a vertex
// buffer with its declaration.
struct EfQuad {
    ComPtr<IVertexBuffer> buffer;
    ComPtr<IVertexDeclaration> declaration;

    // Two triangles of five floats per vertex. Corner (x0, y0) gets texture coordinate (0, 0) and
    // (x1, y1) gets (1, 1), so y0 has to be the upper edge, the larger y in clip space, for v to
    // run down the screen.
    EfQuad(IDevice* device, float x0, float y0, float x1, float y1, float z = 0.5f) {
        const float v[] = {x0, y0, z, 0, 0, x1, y0, z, 1, 0, x0, y1, z, 0, 1, x1, y0, z, 1, 0, x1, y1, z, 1, 1, x0, y1, z, 0, 1};
        EXPECT_EQ(device->CreateVertexBuffer(sizeof v, USAGE_WRITEONLY, 0, POOL_MANAGED, buffer.ReleaseAndGetAddressOf()), S_OK);
        void* data = nullptr;
        buffer->Lock(0, 0, &data, 0);
        std::memcpy(data, v, sizeof v);
        buffer->Unlock();
        const VertexElement elements[] = {{0, 0, DECLTYPE_FLOAT3, 0, DECLUSAGE_POSITION, 0},
                                          {0, 12, DECLTYPE_FLOAT2, 0, DECLUSAGE_TEXCOORD, 0},
                                          DeclEnd()};
        EXPECT_EQ(device->CreateVertexDeclaration(elements, declaration.ReleaseAndGetAddressOf()), S_OK);
    }
    // Binds only geometry; the programs are those of the pass that is active or set by the caller.
    // The stride of 20 is three position floats plus two texture coordinate floats.
    void Draw(IDevice* device) const {
        device->SetVertexDeclaration(declaration.Get());
        device->SetStreamSource(0, buffer.Get(), 0, 20);
        EXPECT_EQ(device->DrawPrimitive(PT_TRIANGLELIST, 0, 2), S_OK);
    }
};

// Runs every pass of the current technique around `draw`.
template <class Draw>
void EfRun(Fx::IEffect* effect, Draw&& draw) {
    // The assertion leaves this helper only, not the calling test: when Begin fails, `draw` is not
    // run and the test goes on to its pixel checks, which then fail as well.
    uint32_t passes = 0;
    // Nothing is saved, so states set by a pass are still on the device after End.
    ASSERT_EQ(effect->Begin(&passes, Fx::FX_DONOTSAVESTATE), S_OK);
    for (uint32_t p = 0; p < passes; ++p) {
        effect->BeginPass(p);
        draw();
        effect->EndPass();
    }
    effect->End();
}

// Vertex program shared by several tests. An effect that includes it must declare Offset itself,
// plain or bound to a register. The offset is added in clip space, where 1 is half the target: 16
// pixels on the 32-pixel device of the fixture.
const char* const kEfPrograms =
    "glsl_vertex VS {{\n"
    "  layout(location = TW_LOC_POSITION) in vec3 p;  layout(location = TW_LOC_TEXCOORD0) in vec2 t;\n"
    "  out vec2 uv;\n"
    "  void main() { uv = t; tw_Output(vec4(p.xy + Offset.xy, p.z, 1.0)); }\n"
    "}}\n";

// Gives each test a fresh 32 x 32 device, cleared to black and inside a scene, so pixels that no
// draw touched read back as (0, 0, 0).
class GLEffects : public ::testing::Test {
protected:
    void SetUp() override {
        device = MakeGLDevice(32, 32);
        ASSERT_TRUE(device);
        gl = Device::From(device.Get());
        // With depth testing off, later quads cover earlier ones although they all share z 0.5,
        // and with culling off their winding does not matter.
        device->SetRenderState(RS_ZENABLE, ZB_FALSE);
        device->SetRenderState(RS_CULLMODE, CULL_NONE);
        device->Clear(0, nullptr, CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        device->BeginScene();
    }
    // GoogleTest runs TearDown even when an assertion in SetUp failed, so the device may be null
    // here.
    void TearDown() override {
        if (device) device->EndScene();
    }
    ComPtr<IDevice> device;
    // A plain pointer to the same device for its statistics and program calls. It holds no
    // reference and is valid only as long as `device`.
    Device* gl = nullptr;
};

// Unlike the effects of the sample data, where a technique may miss a requirement, each technique
// here has to validate. The driver's messages are printed when one does not.
TEST_F(GLEffects, EveryTechniqueOfTheTestEffectsCompilesAndLinksAtValidation) {
    EfInclude include;
    include.files["Common.fxh"] = Fx::Testing::kCommonInclude;
    for (const char* source : {Fx::Testing::kPassEffect, Fx::Testing::kExampleEffect}) {
        ComPtr<Fx::IEffect> effect = EfCreate(device.Get(), source, "test.fx", nullptr, &include);
        ASSERT_TRUE(effect);
        Fx::EffectDesc desc{};
        effect->GetDesc(&desc);
        for (uint32_t t = 0; t < desc.Techniques; ++t) {
            EXPECT_EQ(effect->ValidateTechnique(effect->GetTechnique(t)), S_OK)
                << Fx::Effect::From(effect.Get())->CompileErrors();
        }
    }
}

// Creating the effect succeeds even with broken GLSL, since the driver sees the programs only at
// validation; EfCreate would report a failure otherwise. The test covers an error in the effect
// itself and one in an included file.
TEST_F(GLEffects, AGlslErrorFailsValidationWithTheDriversMessageAtItsFileAndLine) {
    EfInclude include;
    include.files["Broken.fxh"] = "// a shared body\nglsl_common {{ vec4 Broken() {\n  return vec4(missingName); } }}\n";
    const std::string source =
        "// tw-effect 1\n"
        "float4 Offset;\n"
        "glsl_vertex VS {{ layout(location = TW_LOC_POSITION) in vec3 p;\n"
        "  void main() { tw_Output(vec4(p, 1.0) * notDeclared); } }}\n"
        "glsl_fragment PS {{ void main() { tw_FragColor = tw_Fragment(vec4(1.0)); } }}\n"
        "technique Bad { pass P0 { VertexShader = VS; PixelShader = PS; } }\n";
    ComPtr<Fx::IEffect> effect = EfCreate(device.Get(), source, "graphics/effects/bad.fx");
    ASSERT_TRUE(effect);
    EXPECT_EQ(effect->ValidateTechnique(effect->GetTechnique(0)), E_FAIL);
    const std::string& errors = Fx::Effect::From(effect.Get())->CompileErrors();
    // notDeclared is on the fourth line of the source: the header comment, Offset and the opening
    // line of the vertex program come before it.
    EXPECT_NE(errors.find("graphics/effects/bad.fx(4): vertex program:"), std::string::npos) << errors;
    EXPECT_NE(errors.find("notDeclared"), std::string::npos) << errors;
    // Begin fails the same way; a draw without the programs makes no GL
    // error.
    uint32_t passes = 0;
    EXPECT_EQ(effect->Begin(&passes, 0), E_FAIL);

    const std::string withInclude =
        "// tw-effect 1\n#include \"Broken.fxh\"\n"
        "glsl_vertex VS {{ layout(location = TW_LOC_POSITION) in vec3 p; void main() { tw_Output(Broken()); } }}\n"
        "glsl_fragment PS {{ void main() { tw_FragColor = tw_Fragment(vec4(1.0)); } }}\n"
        "technique Bad { pass P0 { VertexShader = VS; PixelShader = PS; } }\n";
    effect = EfCreate(device.Get(), withInclude, "shadow.fx", nullptr, &include);
    ASSERT_TRUE(effect);
    EXPECT_EQ(effect->ValidateTechnique(effect->GetTechnique(0)), E_FAIL);
    const std::string& included = Fx::Effect::From(effect.Get())->CompileErrors();
    EXPECT_NE(included.find("Broken.fxh(3)"), std::string::npos) << included;
    EXPECT_NE(included.find("missingName"), std::string::npos) << included;
}

// Counts uploads at two levels: the effect's own counter for its parameters and the device's
// counter, which also sees built-in uniforms.
TEST_F(GLEffects, PlainUniformsUploadOnlyWhenTheyChange) {
    const std::string source = std::string("// tw-effect 1\nfloat4 Offset;\nfloat4 Tint = {1, 0, 0, 1};\nfloat4 Idle;\n") +
                               kEfPrograms +
                               "glsl_fragment PS {{ in vec2 uv; void main() { tw_FragColor = tw_Fragment(Tint); } }}\n"
                               "technique T { pass P0 { VertexShader = VS; PixelShader = PS; } }\n";
    ComPtr<Fx::IEffect> effect = EfCreate(device.Get(), source, "tint.fx");
    ASSERT_TRUE(effect);
    Fx::Effect* ours = Fx::Effect::From(effect.Get());
    // The top left quarter, pixels 0 to 15 both ways.
    const EfQuad quad(device.Get(), -1, 1, 0, 0);
    uint32_t passes = 0;
    ASSERT_EQ(effect->Begin(&passes, 0), S_OK);
    ASSERT_EQ(effect->BeginPass(0), S_OK);
    quad.Draw(device.Get());
    // Offset and Tint went up once (Idle is used by no pass).
    EXPECT_EQ(ours->UniformUploads(), 2u);
    // Taken after the first draw, so the built-ins uploaded for that draw are already in the
    // baseline and only uploads from here on count.
    const uint64_t deviceUploads = gl->GetStats().uniformUploads;
    // A commit with no change since the last one must upload nothing, so the count checked below
    // stays at 2.
    effect->CommitChanges();
    quad.Draw(device.Get());
    const Vec4 same{1, 0, 0, 1};
    effect->SetVector(effect->GetParameterByName(nullptr, "Tint"), &same);  // the value it has: no change
    effect->CommitChanges();
    EXPECT_EQ(ours->UniformUploads(), 2u);
    const Vec4 green{0, 1, 0, 1};
    effect->SetVector(effect->GetParameterByName(nullptr, "Tint"), &green);
    // The first commit uploads the new Tint and the second finds nothing left to do, so the count
    // goes from 2 to 3 and not to 4.
    effect->CommitChanges();
    effect->CommitChanges();
    EXPECT_EQ(ours->UniformUploads(), 3u);
    const EfQuad right(device.Get(), 0, 1, 1, 0);
    right.Draw(device.Get());
    EXPECT_EQ(gl->GetStats().uniformUploads - deviceUploads, 1u);  // Tint once; no built-in uploaded again
    effect->EndPass();
    effect->End();
    const Image image = ReadBack(device.Get());
    // The left quad was drawn before Tint changed and stays red. The right one, pixels 16 to 31
    // across, is green, and (20, 20) lies below both quads and keeps the clear colour.
    EXPECT_PIXEL(image, 4, 4, Rgb(255, 0, 0));
    EXPECT_PIXEL(image, 20, 4, Rgb(0, 255, 0));
    EXPECT_PIXEL(image, 20, 20, Rgb(0, 0, 0));
}

// Passes with the same sources share one linked program, yet each keeps
// its own uniform values: each effect uploads its values once, and draws
// that alternate between the effects still show each effect's own.
TEST_F(GLEffects, PassesWithEqualSourcesShareAProgramButNotTheirUniforms) {
    const std::string source = std::string("// tw-effect 1\nfloat4 Offset;\nfloat4 Tint = {1, 0, 0, 1};\n") +
                               kEfPrograms +
                               "glsl_fragment PS {{ in vec2 uv; void main() { tw_FragColor = tw_Fragment(Tint); } }}\n"
                               "technique T { pass P0 { VertexShader = VS; PixelShader = PS; } }\n";
    // Only the difference from this count is checked, so programs linked earlier on the device do
    // not matter.
    const uint64_t linked = gl->GetStats().hostProgramsLinked;
    ComPtr<Fx::IEffect> red = EfCreate(device.Get(), source, "red.fx");
    ComPtr<Fx::IEffect> green = EfCreate(device.Get(), source, "green.fx");
    ASSERT_TRUE(red && green);
    const Vec4 greenTint{0, 1, 0, 1};
    green->SetVector(green->GetParameterByName(nullptr, "Tint"), &greenTint);
    const Vec4 right{1, 0, 0, 0};
    // Moves green's quads right by half the target: x from -1 to 0 becomes 0 to 1. Both effects
    // can then draw the same quad without covering each other, and a leaked Offset would show as a
    // quad on the wrong side.
    green->SetVector(green->GetParameterByName(nullptr, "Offset"), &right);
    // Top left red, top right green, then red again on the bottom left
    // (moved by a later change), then green again on the bottom right.
    const EfQuad top(device.Get(), -1, 1, 0, 0);
    const EfQuad bottom(device.Get(), -1, 0, 0, -1);
    EfRun(red.Get(), [&] { top.Draw(device.Get()); });
    EfRun(green.Get(), [&] { top.Draw(device.Get()); });
    const Vec4 blue{0, 0, 1, 1};
    EfRun(red.Get(), [&] { bottom.Draw(device.Get()); });
    EfRun(green.Get(), [&] { bottom.Draw(device.Get()); });
    // Set after all four corner draws, so only the middle quad may turn blue.
    red->SetVector(red->GetParameterByName(nullptr, "Tint"), &blue);
    // Covers pixels 8 to 23 both ways, which leaves the points checked near the corners, at 2 and
    // 29, untouched.
    const EfQuad middle(device.Get(), -0.5f, 0.5f, 0.5f, -0.5f);
    EfRun(red.Get(), [&] { middle.Draw(device.Get()); });
    // One upload each for Tint and Offset. Green ran twice with a run of red between, so its
    // values must survive another effect's use of the same program.
    EXPECT_EQ(Fx::Effect::From(green.Get())->UniformUploads(), 2u);
    // Two effects were created and drawn, but their equal sources link only once.
    EXPECT_EQ(gl->GetStats().hostProgramsLinked - linked, 1u);
    const Image image = ReadBack(device.Get());
    EXPECT_PIXEL(image, 2, 2, Rgb(255, 0, 0));
    EXPECT_PIXEL(image, 29, 2, Rgb(0, 255, 0));
    EXPECT_PIXEL(image, 2, 29, Rgb(255, 0, 0));
    EXPECT_PIXEL(image, 29, 29, Rgb(0, 255, 0));
    EXPECT_PIXEL(image, 16, 16, Rgb(0, 0, 255));
    // Another source links a program of its own.
    const std::string other = source.substr(0, source.find("tw_Fragment(Tint)")) + "tw_Fragment(Tint * 0.5); } }}\n" +
                              "technique T { pass P0 { VertexShader = VS; PixelShader = PS; } }\n";
    ComPtr<Fx::IEffect> half = EfCreate(device.Get(), other, "half.fx");
    ASSERT_TRUE(half);
    EfRun(half.Get(), [&] { top.Draw(device.Get()); });
    EXPECT_EQ(gl->GetStats().hostProgramsLinked - linked, 2u);
    // The shared program outlives either of its effects.
    green.Reset();
    // Red's Tint is still blue from the change above. The half effect painted this quarter dark
    // red just before, so a blue pixel proves that this draw took place.
    EfRun(red.Get(), [&] { top.Draw(device.Get()); });
    EXPECT_PIXEL(ReadBack(device.Get()), 2, 2, Rgb(0, 0, 255));
}

// The stages of a program linked before still pair with a stage of
// another program.
TEST_F(GLEffects, AStageOfASharedProgramPairsWithAnotherProgramsStage) {
    // Makes a description with a fixed label and vertex source, so two results differ only in
    // their fragment. The sources are complete GLSL, without the effect system's additions.
    const auto desc = [](const char* fragment) {
        ProgramDesc made;
        made.label = "pair";
        made.vertexSource = "#version 330 core\nlayout(location = 0) in vec3 p;\nvoid main() { gl_Position = vec4(p, 1.0); }\n";
        made.fragmentSource = fragment;
        return made;
    };
    const ProgramDesc red = desc("#version 330 core\nout vec4 tw_FragColor;\nvoid main() { tw_FragColor = vec4(1, 0, 0, 1); }\n");
    const ProgramDesc green = desc("#version 330 core\nout vec4 tw_FragColor;\nvoid main() { tw_FragColor = vec4(0, 1, 0, 1); }\n");
    ComPtr<IVertexShader> firstVertex, secondVertex, greenVertex;
    ComPtr<IPixelShader> firstPixel, secondPixel, greenPixel;
    ASSERT_EQ(gl->CreateProgram(red, firstVertex.ReleaseAndGetAddressOf(), firstPixel.ReleaseAndGetAddressOf(), nullptr), S_OK);
    // The same description again, so this pair comes from a program that has been linked before.
    ASSERT_EQ(gl->CreateProgram(red, secondVertex.ReleaseAndGetAddressOf(), secondPixel.ReleaseAndGetAddressOf(), nullptr), S_OK);
    ASSERT_EQ(gl->CreateProgram(green, greenVertex.ReleaseAndGetAddressOf(), greenPixel.ReleaseAndGetAddressOf(), nullptr), S_OK);
    // Releasing the first pair before any draw checks that the second pair keeps the shared
    // program usable by itself.
    firstVertex.Reset();
    firstPixel.Reset();
    const EfQuad left(device.Get(), -1, 1, 0, -1);
    const EfQuad right(device.Get(), 0, 1, 1, -1);
    // Crosses the stages: the vertex shader of the red program with the pixel shader of the green
    // one. The right half then uses the reverse pairing.
    device->SetVertexShader(secondVertex.Get());
    device->SetPixelShader(greenPixel.Get());
    left.Draw(device.Get());
    device->SetVertexShader(greenVertex.Get());
    device->SetPixelShader(secondPixel.Get());
    right.Draw(device.Get());
    // Leaves no shader bound when the test's own handles are released at the end of its scope.
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    const Image image = ReadBack(device.Get());
    // Both vertex shaders do the same, so the colour tells which fragment ran: green on the left,
    // red on the right.
    EXPECT_PIXEL(image, 4, 16, Rgb(0, 255, 0));
    EXPECT_PIXEL(image, 28, 16, Rgb(255, 0, 0));
}

// Offset is bound to vertex register 4 and Colour to pixel register 2. The test first sets them
// through the effect and then overwrites them through the device.
TEST_F(GLEffects, RegisterBoundParametersAndDirectConstantCallsShareOneStore) {
    const std::string source = std::string("// tw-effect 1\nfloat4 Offset : register(c4);\n"
                                            "float4 Colour : register(pc2) = {1, 1, 0, 1};\n") +
                               kEfPrograms +
                               "glsl_fragment PS {{ in vec2 uv; void main() { tw_FragColor = tw_Fragment(Colour); } }}\n"
                               "technique T { pass P0 { VertexShader = VS; PixelShader = PS; } }\n";
    ComPtr<Fx::IEffect> effect = EfCreate(device.Get(), source, "registers.fx");
    ASSERT_TRUE(effect);
    const Vec4 offset{1, 0, 0, 0};
    effect->SetVector(effect->GetParameterByName(nullptr, "Offset"), &offset);
    const EfQuad quad(device.Get(), -1, 1, 0, 0);  // the top left quarter, moved right by the offset
    uint32_t passes = 0;
    ASSERT_EQ(effect->Begin(&passes, 0), S_OK);
    ASSERT_EQ(effect->BeginPass(0), S_OK);
    float read[4] = {};
    // Reading through the device while the pass is active shows that the effect's value went into
    // the device's own register.
    device->GetVertexShaderConstantF(4, read, 1);
    EXPECT_EQ(read[0], 1.0f);
    quad.Draw(device.Get());
    // A direct call writes the same register: the next draw moves down.
    const float down[4] = {0, -1, 0, 0};
    const float cyan[4] = {0, 1, 1, 1};
    // Replaces the whole register, so the shift to the right is gone too: the second quad lands at
    // the bottom left, not the bottom right. No CommitChanges follows; the draw must pick up both
    // registers by itself.
    device->SetVertexShaderConstantF(4, down, 1);
    device->SetPixelShaderConstantF(2, cyan, 1);
    quad.Draw(device.Get());
    effect->EndPass();
    effect->End();
    const Image image = ReadBack(device.Get());
    // Yellow at the top right is the effect's own offset and colour, cyan at the bottom left the
    // direct calls. The top left stays black, because neither draw left the quad in its unshifted
    // place.
    EXPECT_PIXEL(image, 20, 4, Rgb(255, 255, 0));
    EXPECT_PIXEL(image, 4, 20, Rgb(0, 255, 255));
    EXPECT_PIXEL(image, 4, 4, Rgb(0, 0, 0));
}

// The fragment writes uv.x as alpha, so alpha rises from left to right across a quad that fills
// the target. The alpha test comes from the pass's states, the clip plane from the device.
TEST_F(GLEffects, AlphaTestAndClipPlanesReachEffectPrograms) {
    const std::string source = std::string("// tw-effect 1\nfloat4 Offset;\n") + kEfPrograms +
                               "glsl_fragment PS {{ in vec2 uv; void main() { tw_FragColor = tw_Fragment(vec4(1.0, 1.0, 1.0, uv.x)); } }}\n"
                               "technique T { pass P0 { VertexShader = VS; PixelShader = PS; AlphaTestEnable = true; "
                               "AlphaFunc = Greater; AlphaRef = 128; } }\n";
    ComPtr<Fx::IEffect> effect = EfCreate(device.Get(), source, "alpha.fx");
    ASSERT_TRUE(effect);
    // A clip-space plane keeping y < 0.5.
    const float plane[4] = {0, -1, 0, 0.5f};
    device->SetClipPlane(0, plane);
    device->SetRenderState(RS_CLIPPLANEENABLE, CLIPPLANE0);
    const EfQuad quad(device.Get(), -1, 1, 1, -1);
    EfRun(effect.Get(), [&] { quad.Draw(device.Get()); });
    device->SetRenderState(RS_CLIPPLANEENABLE, 0);
    const Image image = ReadBack(device.Get());
    // Alpha at column 4 is 4.5 / 32, about 36 of 255, and fails Greater 128. At column 28 it is
    // 28.5 / 32, about 227, and passes.
    EXPECT_PIXEL(image, 4, 20, Rgb(0, 0, 0));         // alpha below the reference
    EXPECT_PIXEL(image, 28, 20, Rgb(255, 255, 255));  // alpha above it
    EXPECT_PIXEL(image, 28, 2, Rgb(0, 0, 0));         // clipped
}

// A depth texture sampled through sampler2DShadow compares: the left half
// holds depth 0.25, the right half 1; the reference 0.5 passes (LEQUAL)
// only on the right.  For D16 and D24 depth textures.
TEST_F(GLEffects, DepthTexturesCompareThroughShadowSamplers) {
    const std::string source =
        "// tw-effect 1\nfloat4 Offset;\ntexture Depth;\n"
        "sampler2DShadow DepthSampler { Texture = <Depth>; MinFilter = Point; MagFilter = Point; }\n" +
        std::string(kEfPrograms) +
        "glsl_fragment PS {{ in vec2 uv; void main() {\n"
        "  float lit = texture(DepthSampler, vec3(uv, 0.5));\n"
        "  tw_FragColor = tw_Fragment(vec4(lit, lit, lit, 1.0)); } }}\n"
        "technique T { pass P0 { VertexShader = VS; PixelShader = PS; } }\n";
    for (const Format format : {FMT_D16, FMT_D24S8}) {
        ComPtr<ITexture> depth, colour;
        ASSERT_EQ(device->CreateTexture(32, 32, 1, USAGE_DEPTHSTENCIL, format, POOL_DEFAULT, depth.ReleaseAndGetAddressOf()), S_OK);
        // The depth pass needs a colour target of matching size but no colour output, hence the
        // FMT_NULL texture.
        ASSERT_EQ(device->CreateTexture(32, 32, 1, USAGE_RENDERTARGET, FMT_NULL, POOL_DEFAULT, colour.ReleaseAndGetAddressOf()), S_OK);
        ComPtr<ISurface> depthSurface, colourSurface, back, backDepth;
        depth->GetSurfaceLevel(0, depthSurface.ReleaseAndGetAddressOf());
        colour->GetSurfaceLevel(0, colourSurface.ReleaseAndGetAddressOf());
        // Keeps the device's own target and depth surface so that they can be put back after the
        // depth pass.
        device->GetRenderTarget(0, back.ReleaseAndGetAddressOf());
        device->GetDepthStencilSurface(backDepth.ReleaseAndGetAddressOf());
        // The depth pass: a colourless target, depth 0.25 on the left half.
        device->SetRenderTarget(0, colourSurface.Get());
        device->SetDepthStencilSurface(depthSurface.Get());
        // Fills the whole depth texture with 1, the value the right half keeps.
        device->Clear(0, nullptr, CLEAR_ZBUFFER, 0, 1.0f, 0);
        // Depth is written only while depth testing is on. It goes off again right after the draw,
        // so the quad that samples the texture is not tested itself.
        device->SetRenderState(RS_ZENABLE, ZB_TRUE);
        DrawT(device.Get(), Rectangle(0, 0, 16, 32, 0xFFFFFFFF, 0.25f));
        device->SetRenderState(RS_ZENABLE, ZB_FALSE);
        // The depth texture must no longer be attached when the effect samples it; reading a
        // texture that is also the current depth target is undefined in GL.
        device->SetRenderTarget(0, back.Get());
        device->SetDepthStencilSurface(backDepth.Get());
        ComPtr<Fx::IEffect> effect = EfCreate(device.Get(), source, "shadow.fx");
        ASSERT_TRUE(effect);
        effect->SetTexture(effect->GetParameterByName(nullptr, "Depth"), depth.Get());
        // Fills the target with opaque pixels, so the second format's round covers the first one's
        // result and needs no clear.
        const EfQuad quad(device.Get(), -1, 1, 1, -1);
        EfRun(effect.Get(), [&] { quad.Draw(device.Get()); });
        // Unbinds the depth texture before the next round creates its own and renders to it.
        device->SetTexture(0, nullptr);
        const Image image = ReadBack(device.Get());
        EXPECT_PIXEL(image, 4, 10, Rgb(0, 0, 0)) << FormatName(format);
        EXPECT_PIXEL(image, 28, 10, Rgb(255, 255, 255)) << FormatName(format);
    }
}

// ------------------------------------------------------------------ the golden
// One effect with two techniques chosen by SetTechnique ("Lit": the base
// colour times the light colour; "Fogged": the base colour toward the fog
// colour by a quarter), whose shared values (light and fog colours) are set
// only through a second effect created with the same pool.
const char* const kEfShared =
    "shared float4 LightColour : LIGHT_COLOUR;\n"
    "shared float4 FogColour : FOG_COLOUR;\n";
// Both techniques share the vertex program, Base and the pattern and differ only in the fragment.
// The passes set CullMode themselves, because the golden test runs without the fixture that turns
// culling off.
const char* const kEfTechniques =
    "// tw-effect 1\n#include \"Shared.fxh\"\n"
    "float4 Base = {1, 0.5, 0.25, 1};\n"
    "float4 Offset;\n"
    "texture Pattern;\n"
    "sampler2D PatternSampler { Texture = <Pattern>; MinFilter = Point; MagFilter = Point; AddressU = Wrap; AddressV = Wrap; }\n"
    "glsl_vertex VS {{\n"
    "  layout(location = TW_LOC_POSITION) in vec3 p;  layout(location = TW_LOC_TEXCOORD0) in vec2 t;\n"
    "  out vec2 uv;\n"
    "  void main() { uv = t; tw_Output(vec4(p.xy + Offset.xy, p.z, 1.0)); }\n"
    "}}\n"
    "glsl_fragment PSLit {{ in vec2 uv; void main() {\n"
    "  tw_FragColor = tw_Fragment(Base * LightColour * texture(PatternSampler, uv)); } }}\n"
    "glsl_fragment PSFog {{ in vec2 uv; void main() {\n"
    "  tw_FragColor = tw_Fragment(mix(Base * texture(PatternSampler, uv), FogColour, 0.25)); } }}\n"
    "technique Lit <string option = \"+Lit\";> { pass P0 { VertexShader = VS; PixelShader = PSLit; CullMode = None; } }\n"
    "technique Fogged <string option = \"-Lit\";> { pass P0 { VertexShader = VS; PixelShader = PSFog; CullMode = None; } }\n";
// Serves only as the place where the shared values are set and is never drawn. Multiplying
// LightColour by 0.0 makes the vertex program use that parameter without moving the position.
const char* const kEfDefault =
    "// tw-effect 1\n#include \"Shared.fxh\"\n"
    "glsl_vertex VS {{ layout(location = TW_LOC_POSITION) in vec3 p; void main() { tw_Output(vec4(p, 1.0) + LightColour * 0.0); } }}\n"
    "glsl_fragment PS {{ void main() { tw_FragColor = tw_Fragment(FogColour); } }}\n"
    "technique Default { pass P0 { VertexShader = VS; PixelShader = PS; } }\n";

TEST(GoldenFxTechniques, TwoTechniquesOfOneEffectWithSharedValuesSetThroughAnother) {
    ComPtr<IDevice> device = MakeGLDevice(128, 128);
    ASSERT_TRUE(device);
    EfInclude include;
    include.files["Shared.fxh"] = kEfShared;
    ComPtr<Fx::IEffectPool> pool;
    ASSERT_EQ(Fx::CreateEffectPool(pool.ReleaseAndGetAddressOf()), S_OK);
    // Both effects are created with the same pool and include the same declarations of the shared
    // parameters, which is what joins their values.
    ComPtr<Fx::IEffect> effect = EfCreate(device.Get(), kEfTechniques, "Techniques.fx", pool.Get(), &include);
    ComPtr<Fx::IEffect> defaults = EfCreate(device.Get(), kEfDefault, "Default.fx", pool.Get(), &include);
    ASSERT_TRUE(effect && defaults);
    const Vec4 light{0.5f, 1.0f, 1.0f, 1.0f}, fog{0.0f, 0.0f, 1.0f, 1.0f};
    // Found by semantic and set on `defaults` alone. `effect` is never given these values, so
    // correct colours below prove that they came through the pool.
    defaults->SetVector(defaults->GetParameterBySemantic(nullptr, "LIGHT_COLOUR"), &light);
    defaults->SetVector(defaults->GetParameterBySemantic(nullptr, "FOG_COLOUR"), &fog);
    // A 4 x 4 pattern: white with a grey cross.
    ComPtr<ITexture> pattern = MakeTexture(device.Get(), 4, 4, [](uint32_t x, uint32_t y) {
        // Column 1 and row 2 are grey, the other texels white.
        return x == 1 || y == 2 ? 0xFF808080u : 0xFFFFFFFFu;
    });
    effect->SetTexture(effect->GetParameterByName(nullptr, "Pattern"), pattern.Get());

    device->SetRenderState(RS_ZENABLE, ZB_FALSE);
    device->Clear(0, nullptr, CLEAR_TARGET, 0xFF203020u, 1.0f, 0);
    device->BeginScene();
    // Spans x 6.4 to 57.6 and y 6.4 to 121.6 in pixels, so a texel is 28.8 pixels high and row 12
    // of the checks lies in pattern row 0.
    const EfQuad quad(device.Get(), -0.9f, 0.9f, -0.1f, -0.9f);
    for (const char* technique : {"Lit", "Fogged"}) {
        ASSERT_EQ(effect->SetTechnique(effect->GetTechniqueByName(technique)), S_OK);
        ASSERT_EQ(effect->ValidateTechnique(effect->GetCurrentTechnique()), S_OK);
        // An offset of 1 is 64 pixels on this target, so the Fogged quad starts at x 70.4 and does
        // not touch the Lit one, which ends at 57.6.
        const Vec4 offset{std::string(technique) == "Lit" ? 0.0f : 1.0f, 0, 0, 0};
        effect->SetVector(effect->GetParameterByName(nullptr, "Offset"), &offset);
        EfRun(effect.Get(), [&] { quad.Draw(device.Get()); });
    }
    device->EndScene();
    const Image image = ReadBack(device.Get());
    // Pattern texel (0, 0) is white, texel (1, 0) grey; each texel is
    // 12.8 pixels of the 51-pixel quads starting at x 6 and 70, y 6.
    const auto lit = [](float p) { return Rgb(static_cast<uint8_t>(std::lround(255 * 0.5f * p)), static_cast<uint8_t>(std::lround(255 * 0.5f * p)),
                                              static_cast<uint8_t>(std::lround(255 * 0.25f * p))); };
    // Works out mix(Base * p, fog, 0.25) by channel: three quarters of the base colour times the
    // pattern value, plus a quarter of the fog, which adds to blue only. With p = 1 this gives
    // (191, 96, 112).
    const auto fogged = [](float p) {
        return Rgb(static_cast<uint8_t>(std::lround(255 * 0.75f * p)), static_cast<uint8_t>(std::lround(255 * 0.75f * 0.5f * p)),
                   static_cast<uint8_t>(std::lround(255 * (0.75f * 0.25f * p + 0.25f))));
    };
    // The pattern's 0x80 as the shader reads it, about 0.502. It makes lit(grey) come to (64, 64,
    // 32).
    const float grey = 128.0f / 255.0f;
    // Column 12 is (12.5 - 6.4) / 12.8 = 0.48 texels into the quad, so texel 0, and column 25 is
    // 1.49 texels in, so texel 1. Columns 76 and 89 are the same two points shifted by 64.
    EXPECT_PIXEL(image, 12, 12, lit(1.0f));
    EXPECT_PIXEL(image, 25, 12, lit(grey));
    EXPECT_PIXEL(image, 76, 12, fogged(1.0f));
    EXPECT_PIXEL(image, 89, 12, fogged(grey));
    // Lies in the gap between the two quads and keeps the clear colour.
    EXPECT_PIXEL(image, 64, 64, Rgb(0x20, 0x30, 0x20));
    // Compares the whole image after the single pixels, so a wrong colour is first reported with
    // its position and expected value.
    Gfx::Testing::ExpectGolden(TW_GOLDEN_DIR, TW_BINARY_DIR, "fx_techniques", image);
}

}  // namespace
}  // namespace Platform::Gfx::GL
