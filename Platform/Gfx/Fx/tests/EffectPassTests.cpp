// Techniques and passes: validation against capability profiles, the usage
// rule, what Begin/BeginPass/CommitChanges send and where, and the
// interface a placeholder effect implements.

#include <cstring>

#include "Platform/Common/FailPoints.h"
#include "Platform/Gfx/VertexFormat.h"
#include "Platform/Gfx/Caps.h"
#include "Platform/Gfx/Fx/tests/FxTestSupport.h"

namespace Platform::Gfx::Fx::Testing {
namespace {

// These tests drive one effect through SetTechnique, ValidateTechnique, Begin, BeginPass,
// CommitChanges, EndPass and End on a recording device, and judge it by what those calls leave
// behind. The evidence comes from three places: the device's trace, the call list of a state
// manager, and the device state read back. The fixture builds a new effect for each test with a
// texture already bound, and Open goes as far as an open pass, which the test then has to end.
// Tests clear the trace or the call list just before the step they measure, so the order of
// clearing and calling matters. The closing part needs no device and checks a do-nothing effect
// through the same interface.
class PassTest : public FxTest {
public:
    // The base SetUp runs first and the include text is registered before Make, so both are in
    // place when the effect is built. The ASSERT on the effect ends SetUp before a null pointer is
    // used.
    void SetUp() override {
        FxTest::SetUp();
        include.files["Common.fxh"] = kCommonInclude;
        effect = Make(kPassEffect);
        ASSERT_TRUE(effect);
        ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, texture.ReleaseAndGetAddressOf()), S_OK);
        // With a texture bound here, opening High sends a SetTexture for stage 0, and the commit
        // test can later swap in a second texture as a real change.
        ASSERT_EQ(effect->SetTexture(P("Diffuse0"), texture.Get()), S_OK);
    }
    // P and T look names up in the fixture's effect. A test that builds an effect of its own has
    // to ask that one for its handles.
    Handle P(const char* name) { return effect->GetParameterByName(nullptr, name); }
    Handle T(const char* name) { return effect->GetTechniqueByName(name); }
    // Counts the records of group "gfx" only. The effect writes its own records, such as
    // Effect.CommitChanges, to the same trace, and they must not count here, or the zero expected
    // with a state manager could not hold.
    size_t DeviceCalls() const {
        size_t n = 0;
        for (const TraceRecord& r : device->GetTrace()) n += r.group == "gfx" ? 1 : 0;
        return n;
    }
    // Leaves the technique begun and the pass open. Validating first means the programs are
    // compiled before Begin. An ASSERT that fails in here returns from this helper only, so the
    // calling test carries on.
    void Open(const char* technique, uint32_t pass = 0) {
        ASSERT_EQ(effect->SetTechnique(T(technique)), S_OK);
        ASSERT_EQ(effect->ValidateTechnique(T(technique)), S_OK);
        ASSERT_EQ(effect->Begin(nullptr, FX_DONOTSAVESTATE), S_OK);
        ASSERT_EQ(effect->BeginPass(pass), S_OK);
    }

    ComPtr<IEffect> effect;
    ComPtr<ITexture> texture;
};

// A parameter counts as used when a program names it in code, when a sampler that a program names
// is bound to it, or when a pass state takes its value. A mention in a comment does not count:
// Tint is used by High and not by Low, although PSLow's text contains the word.
TEST_F(PassTest, IsParameterUsedFollowsTheOneRule) {
    const struct {
        const char* parameter;
        // Expected answers for the techniques High, Low and Fixed, in that order.
        bool high, low, fixed;
        const char* why;
    } cases[] = {
        {"ViewProjection", true, true, false, "named by the common block of programmed passes"},
        {"World", true, true, false, "named by the vertex program"},
        {"Tint", true, false, false, "named by PSHigh; only a comment of PSLow"},
        {"Unused", false, false, false, "named nowhere"},
        {"Diffuse0", true, false, true, "bound through DiffuseSampler; Fixed's Texture[0] state"},
        {"Detail", false, true, false, "bound through DetailSampler, which only PSLow names"},
        {"CutOff", false, false, true, "a state's value"},
        {"TreePosition", true, true, false, "a register the vertex program names"},
        {"PixelConst", true, false, false, "a pixel register PSHigh names"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(effect->IsParameterUsed(P(c.parameter), T("High")), c.high) << c.parameter << ": " << c.why;
        EXPECT_EQ(effect->IsParameterUsed(P(c.parameter), T("Low")), c.low) << c.parameter << ": " << c.why;
        EXPECT_EQ(effect->IsParameterUsed(P(c.parameter), T("Fixed")), c.fixed) << c.parameter << ": " << c.why;
    }
    // A handle to one array element is accepted like a whole parameter: Instances[2] counts as
    // used by Low.
    EXPECT_TRUE(effect->IsParameterUsed(effect->GetParameterElement(P("Instances"), 2), T("Low")));
    // The table has World used by High, so the false here can come only from the kind of handle
    // passed.
    EXPECT_FALSE(effect->IsParameterUsed(P("World"), effect->GetPass(T("High"), 0)));  // a pass is no technique
}

// The techniques have no passes, so nothing is compiled and each answer depends on the
// requirements alone. A list of requirements holds only if all its entries do, and None, which
// asks for nothing, validates on each profile.
TEST_F(PassTest, ValidationChecksRequirementsAgainstTheProfile) {
    const std::string text = std::string("// tw-effect 1\n") +
                             "technique VS30 requires(vs >= 3.0) { }\n"
                             "technique PS20 requires(ps >= 2.0) { }\n"
                             "technique PS14 requires(ps >= 1.4) { }\n"
                             "technique Inst requires(format INST) { }\n"
                             "technique DF24 requires(format DF24) { }\n"
                             "technique D16 requires(format D16) { }\n"
                             "technique Instancing requires(instancing) { }\n"
                             "technique All requires(vs >= 1.1, ps >= 1.4, format NULL) { }\n"
                             "technique None { }\n";
    // This profile is noInst with the INST format switched on and a new name. Against the noInst
    // row the letters change at Inst and Instancing only, while VS30 stays n: the format is enough
    // for instancing without vertex shader 3.0.
    Platform::Profile sm2Inst = *MakeProfile("noInst");
    SetProfileFormat(sm2Inst, FMT_INST, true);
    sm2Inst.SetName("sm2Inst");
    const struct {
        Platform::Profile profile;
        const char* expected;  // one letter per technique: y validates, n does not
    } cases[] = {
        {*MakeProfile("default"), "yyyynyyyy"},
        {*MakeProfile("ps14"), "nnynnynyy"},
        {*MakeProfile("noInst"), "nyynnynyy"},
        {sm2Inst, "nyyynyyyy"},  // instancing through the INST switch
    };
    for (const auto& c : cases) {
        DeviceParams params;
        // The parameters take the profile's address, so the profile has to be a named object that
        // outlives the call. The cases array, and the ps14 copy further down, provide that.
        params.profile = &c.profile;
        // Make is given no device, so replacing the fixture's member is how the new profile
        // reaches the effect built next. The fixture's own effect is not used again in this test.
        device = Recording::Device::Create(params);
        const ComPtr<IEffect> e = Make(text);
        ASSERT_TRUE(e);
        std::string got;
        // Letter t of the string belongs to technique t in order of declaration. A technique added
        // to the text needs this bound and each expected string extended.
        for (uint32_t t = 0; t < 9; ++t) got += e->ValidateTechnique(e->GetTechnique(t)) == S_OK ? 'y' : 'n';
        EXPECT_EQ(got, c.expected) << c.profile.Name();
    }

    // The forward walk on the ps14 card.
    DeviceParams params;
    const Platform::Profile ps14 = *MakeProfile("ps14");
    params.profile = &ps14;
    device = Recording::Device::Create(params);
    const ComPtr<IEffect> e = Make(text);
    Handle next = nullptr;
    // A null start means from the beginning. The ps14 row, nnynnynyy, has its first two y at PS14
    // and D16, which are the two stops checked here.
    ASSERT_EQ(e->FindNextValidTechnique(nullptr, &next), S_OK);
    EXPECT_EQ(next, e->GetTechniqueByName("PS14"));
    // The start handle is passed by value, so the same variable can hold both the start and the
    // result.
    ASSERT_EQ(e->FindNextValidTechnique(next, &next), S_OK);
    EXPECT_EQ(next, e->GetTechniqueByName("D16"));
    // None is the last technique. Running off the end is a success with a null handle, not an
    // error.
    ASSERT_EQ(e->FindNextValidTechnique(e->GetTechniqueByName("None"), &next), S_OK);
    EXPECT_EQ(next, nullptr);
}

TEST_F(PassTest, ALostDeviceAnswersDeviceLost) {
    device->SimulateLost();
    EXPECT_EQ(effect->ValidateTechnique(T("Low")), ERR_DEVICELOST);
    // Starts as a valid handle, so the null found afterwards shows that the failing call clears
    // its output.
    Handle next = T("High");
    EXPECT_EQ(effect->FindNextValidTechnique(nullptr, &next), ERR_DEVICELOST);
    EXPECT_EQ(next, nullptr);
    device->TestCooperativeLevel();
    PresentParameters present;
    ASSERT_EQ(device->Reset(&present), S_OK);
    // Resetting the device is enough here, without OnResetDevice, because the effect was never
    // told of the loss.
    EXPECT_EQ(effect->ValidateTechnique(T("Low")), S_OK);

    // The effect also keeps a lost state of its own: the device works at this point, yet
    // validation is refused from OnLostDevice until OnResetDevice.
    EXPECT_EQ(effect->OnLostDevice(), S_OK);
    EXPECT_EQ(effect->ValidateTechnique(T("Low")), ERR_DEVICELOST);
    EXPECT_EQ(effect->OnResetDevice(), S_OK);
    EXPECT_EQ(effect->ValidateTechnique(T("Low")), S_OK);
}

TEST_F(PassTest, ProgramsCompileAtValidationAndAFailedCompileFails) {
    {
        // The failure is in force only inside these braces, so the validations below can succeed.
        FailPoints::Scoped fail("gfx.CreatePixelShader");
        EXPECT_EQ(effect->ValidateTechnique(T("High")), E_FAIL);
    }
    // The vertex program was created, and recorded once, although the pixel program then failed.
    EXPECT_EQ(Count(device->GetTrace(), "CreateVertexShader(Fixture/High/P0=*)"), 1u);
    EXPECT_EQ(effect->ValidateTechnique(T("High")), S_OK);
    EXPECT_EQ(effect->ValidateTechnique(T("High")), S_OK);  // compiled once
    // One record after three validations: the failed creation leaves none, the second attempt
    // leaves one, and the third finds the program ready.
    EXPECT_EQ(Count(device->GetTrace(), "CreatePixelShader(Fixture/High/P0=*)"), 1u);
    EXPECT_EQ(effect->ValidateTechnique(T("Fixed")), S_OK);
    // The wildcard covers vertex and pixel programs, and a fixed-function technique creates
    // neither.
    EXPECT_EQ(Count(device->GetTrace(), "Create*Shader(Fixture/Fixed*"), 0u);

    const std::string vertex = Effect::From(effect.Get())->PassSource(effect->GetPass(T("High"), 0), true);
    // Parameters placed in registers share one block whose index is the register number. The first
    // gap fills 0 to 11, TreePosition is 12, the second gap fills 13 to 19, and Instances takes 20
    // to 22. The same 12 and 20 appear as start registers in the state manager's calls. Tint is
    // declared here too, although it is the pixel program that names it.
    for (const char* part : {"#version 330 core\n", "#define TW_VERTEX 1\n", "#define TW_LOC_TEXCOORD0 4\n",
                             "uniform mat4 World;\n", "uniform vec4 Tint;\n", "uniform sampler2D DiffuseSampler;\n",
                             "layout(std140) uniform TwVsRegisters {\n    vec4 tw_VsGap0[12];\n    vec4 TreePosition;\n"
                             "    vec4 tw_VsGap13[7];\n    vec4 Instances[3];\n};\n",
                             "void tw_Output(vec4 clipPosition)", "vec4 ToClip(vec4 p)", "TreePosition.xyz"}) {
        EXPECT_NE(vertex.find(part), std::string::npos) << part;
    }
    // A parameter in the register block must not also be declared as a plain uniform, since GLSL
    // would see the name twice.
    EXPECT_EQ(vertex.find("uniform vec4 TreePosition"), std::string::npos);
    const std::string fragment = Effect::From(effect.Get())->PassSource(effect->GetPass(T("High"), 0), false);
    EXPECT_NE(fragment.find("out vec4 tw_FragColor;"), std::string::npos);
    EXPECT_NE(fragment.find("vec4 PixelConst;"), std::string::npos);
    // The clip position helper belongs to the vertex text alone.
    EXPECT_EQ(fragment.find("tw_Output"), std::string::npos);
}

TEST_F(PassTest, ProgramsBuiltOnBeginAreLeftByValidationToTheFirstBegin) {
    // The switch is a free function and not part of the effect, so it outlasts this test unless it
    // is turned back.
    SetProgramsBuiltOnBegin(true);
    struct SOff {
        // Turning it back in a destructor also covers the early return of a failed ASSERT, so
        // later tests see the switch off.
        ~SOff() { SetProgramsBuiltOnBegin(false); }
    } off;
    {
        // Validation checks the requirements only: a program that would
        // fail is not built yet; the first Begin builds it and fails.
        FailPoints::Scoped fail("gfx.CreatePixelShader");
        EXPECT_EQ(effect->ValidateTechnique(T("High")), S_OK);
        EXPECT_EQ(FxCount("Create*Shader(Fixture/High/*"), 0u);
        ASSERT_EQ(effect->SetTechnique(T("High")), S_OK);
        // A failed Begin leaves the technique closed. The next Begin succeeds, whereas a Begin
        // inside an open one gets ERR_INVALIDCALL.
        EXPECT_EQ(effect->Begin(nullptr, FX_DONOTSAVESTATE), E_FAIL);
    }
    // The failed creation leaves no record, so the single one counted below is the later success.
    EXPECT_EQ(FxCount("CreatePixelShader(Fixture/High/P0=*)"), 0u);
    // The next Begin builds them again and succeeds; later ones build nothing.
    ASSERT_EQ(effect->Begin(nullptr, FX_DONOTSAVESTATE), S_OK);
    ASSERT_EQ(effect->End(), S_OK);
    ASSERT_EQ(effect->Begin(nullptr, FX_DONOTSAVESTATE), S_OK);
    ASSERT_EQ(effect->End(), S_OK);
    EXPECT_EQ(FxCount("CreatePixelShader(Fixture/High/P0=*)"), 1u);
    // Begin builds the programs of the current technique only, so Low stays unbuilt.
    EXPECT_EQ(FxCount("Create*Shader(Fixture/Low/*"), 0u);
}

TEST_F(PassTest, WithAStateManagerEveryCallGoesToItAndNoneToTheDevice) {
    const auto manager = ListStateManager::Create();
    ASSERT_EQ(effect->SetStateManager(manager.Get()), S_OK);
    const Vec4 position{1, 2, 3, 4};
    effect->SetVector(P("TreePosition"), &position);
    ASSERT_EQ(effect->ValidateTechnique(T("High")), S_OK);
    // Creating the programs is device work even with a state manager. It is done by now, and
    // clearing the trace keeps it out of the zero expected below.
    device->GetTrace().Clear();
    uint32_t passes = 0;
    ASSERT_EQ(effect->Begin(&passes, FX_DONOTSAVESTATE), S_OK);
    EXPECT_EQ(passes, 1u);
    ASSERT_EQ(effect->BeginPass(0), S_OK);
    // The same value again, so the commit that follows adds nothing and register 12 appears once
    // in the list.
    effect->SetVector(P("TreePosition"), &position);
    ASSERT_EQ(effect->CommitChanges(), S_OK);
    ASSERT_EQ(effect->EndPass(), S_OK);
    ASSERT_EQ(effect->End(), S_OK);
    EXPECT_EQ(DeviceCalls(), 0u) << device->GetTrace().Dump();
    // The order is part of what is checked: programs, render states, texture, sampler states, then
    // constants. Constant calls show the start register, the count and, for vertex registers, the
    // values: 12,1 carries the four floats of TreePosition, and 20,3 carries twelve floats for
    // three Instances. World, ViewProjection and Tint are missing because they go as uniform
    // uploads, which do not pass through the manager.
    EXPECT_EQ(manager->calls, (std::vector<std::string>{
                                  "SetVertexShader(Fixture/High/P0)",
                                  "SetPixelShader(Fixture/High/P0)",
                                  "SetRenderState(CULLMODE,3)",
                                  "SetRenderState(ZWRITEENABLE,1)",
                                  "SetTexture(0,tex)",
                                  "SetSamplerState(0,MINFILTER,2)",
                                  "SetSamplerState(0,MAGFILTER,2)",
                                  "SetSamplerState(0,ADDRESSU,1)",
                                  "SetVertexShaderConstantF(12,1,1,2,3,4)",
                                  "SetVertexShaderConstantF(20,3,0,0,0,0,0,0,0,0,0,0,0,0)",
                                  "SetPixelShaderConstantF(2,1)",
                              }));
    IStateManager* got = nullptr;
    EXPECT_EQ(effect->GetStateManager(&got), S_OK);
    EXPECT_EQ(got, manager.Get());
    // The getter hands out a reference of its own, which the caller has to release.
    got->Release();
}

TEST_F(PassTest, WithoutAStateManagerTheDeviceGetsTheCallsAndDrawsReadTheProgramLabel) {
    const Vec4 position{5, 6, 7, 8};
    effect->SetVector(P("TreePosition"), &position);
    ComPtr<IVertexBuffer> vertices;
    ComPtr<IIndexBuffer> indices;
    // Four vertices of 12 bytes each, the stride given to SetStreamSource below.
    ASSERT_EQ(device->CreateVertexBuffer(4 * 12, 0, 0x2, POOL_MANAGED, vertices.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(device->CreateIndexBuffer(12, 0, FMT_INDEX16, POOL_MANAGED, indices.ReleaseAndGetAddressOf()), S_OK);
    void* data = nullptr;
    ASSERT_EQ(indices->Lock(0, 0, &data, 0), S_OK);
    // Six 16-bit indices fill the 12-byte buffer and make the two triangles the draw asks for.
    const uint16_t quad[6] = {0, 1, 2, 2, 1, 3};
    std::memcpy(data, quad, sizeof quad);
    ASSERT_EQ(indices->Unlock(), S_OK);
    ASSERT_EQ(device->SetFVF(0x2), S_OK);
    ASSERT_EQ(device->SetStreamSource(0, vertices.Get(), 0, 12), S_OK);
    ASSERT_EQ(device->SetIndices(indices.Get()), S_OK);
    ASSERT_EQ(device->BeginScene(), S_OK);
    Open("High");
    ASSERT_EQ(device->DrawIndexedPrimitive(PT_TRIANGLELIST, 0, 0, 4, 0, 2), S_OK);
    // The state is the one captured with the draw, so it shows what the draw really used.
    const Recording::StateSnapshot& state = device->LastDraw().State();
    EXPECT_EQ(state.VertexShaderLabel(), "Fixture/High/P0");
    EXPECT_EQ(state.PixelShaderLabel(), "Fixture/High/P0");
    EXPECT_EQ(state.RenderState(RS_CULLMODE), CULL_CCW);
    EXPECT_EQ(state.SamplerState(0, SAMP_MINFILTER), TEXF_LINEAR);
    EXPECT_TRUE(state.Texture(0).object != nullptr);
    float c12[4] = {};
    ASSERT_EQ(device->GetVertexShaderConstantF(12, c12, 1), S_OK);
    // The third component of {5, 6, 7, 8}. The vector was set before Open, so BeginPass sent it
    // without a commit.
    EXPECT_EQ(c12[2], 7.0f);
    // End is accepted while the pass is still open.
    ASSERT_EQ(effect->End(), S_OK);

    // A fixed-function pass sets no programs.
    Open("Fixed");
    // The labels named High's programs a moment ago and End restores nothing, so opening this pass
    // must have unset them.
    EXPECT_EQ(device->CurrentState().VertexShaderLabel(), "");
    // The value comes from CutOff, a float parameter that arrives as the integer 100.
    EXPECT_EQ(device->CurrentState().RenderState(RS_ALPHAREF), 100u);
    EXPECT_EQ(device->CurrentState().StageState(0, TSS_COLOROP), TOP_MODULATE);
    ASSERT_EQ(effect->End(), S_OK);
    ASSERT_EQ(device->EndScene(), S_OK);
}

TEST_F(PassTest, CommitChangesSendsOnlyWhatChanged) {
    const auto manager = ListStateManager::Create();
    // Set before Open, so the calls of BeginPass go to the manager as well and the device's
    // registers stay untouched.
    effect->SetStateManager(manager.Get());
    Open("High");
    const size_t uploadsAtBegin = FxCount("Effect.Upload(Fixture/High/P0,*)");
    EXPECT_EQ(uploadsAtBegin, 3u);  // ViewProjection, World and Tint, once

    // Clears both logs first, so what follows shows this one commit only. It uses EXPECT because a
    // failing ASSERT returns without a value, which a lambda returning the call list cannot do.
    const auto commit = [&] {
        manager->calls.clear();
        device->GetTrace().Clear();
        EXPECT_EQ(effect->CommitChanges(), S_OK);
        return manager->calls;
    };
    // BeginPass has already sent everything, so nothing is left to commit.
    EXPECT_TRUE(commit().empty());
    const Vec4 zero{};
    effect->SetVector(P("TreePosition"), &zero);  // the value it had
    const Matrix identity{};
    effect->SetMatrix(P("World"), &identity);
    // Setting a parameter to the value it already has is no change: values are compared, and calls
    // to the setters are not counted.
    EXPECT_TRUE(commit().empty());
    // Uniform uploads do not reach the manager's list, so the trace has to be checked too.
    EXPECT_EQ(FxCount("Effect.Upload"), 0u);

    const Vec4 moved{1, 0, 0, 0};
    effect->SetVector(P("TreePosition"), &moved);
    // Only register 12 goes. The block at 20 and the pixel register are not sent again.
    EXPECT_EQ(commit(), (std::vector<std::string>{"SetVertexShaderConstantF(12,1,1,0,0,0)"}));
    Matrix world{};
    world.m[0][0] = 2;
    effect->SetMatrix(P("World"), &world);
    // The returned list is of no use here, since World is a uniform and shows only in the trace.
    commit();
    EXPECT_TRUE(ExpectSequence(device->GetTrace(), {"Effect.CommitChanges", "Effect.Upload(Fixture/High/P0,World)"}));
    EXPECT_EQ(FxCount("Effect.Upload"), 1u);

    ComPtr<ITexture> other;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, other.ReleaseAndGetAddressOf()), S_OK);
    effect->SetTexture(P("Diffuse0"), other.Get());
    // A new texture goes alone, without the sampler states of its stage.
    EXPECT_EQ(commit(), (std::vector<std::string>{"SetTexture(0,tex)"}));

    // A register the caller sets directly keeps its value through a commit.
    ASSERT_EQ(device->SetVertexShaderConstantF(12, &zero.x, 1), S_OK);
    // Removing the manager in an open pass sends later calls to the device, but does not mark the
    // parameters as changed.
    effect->SetStateManager(nullptr);
    EXPECT_EQ(effect->CommitChanges(), S_OK);
    float c12[4] = {9, 9, 9, 9};
    device->GetVertexShaderConstantF(12, c12, 1);
    // TreePosition holds 1 in x while the caller wrote 0. Reading 0 shows that the commit did not
    // send the unchanged parameter again, and the nines show that the read filled the array.
    EXPECT_EQ(c12[0], 0.0f);
    ASSERT_EQ(effect->End(), S_OK);

    // A state bound to a parameter goes again only when the parameter changed.
    effect->SetStateManager(manager.Get());
    Open("Fixed");
    effect->SetFloat(P("CutOff"), 100.0f);
    // CutOff was 100 already, so this is no change either.
    EXPECT_TRUE(commit().empty());
    effect->SetFloat(P("CutOff"), 50.0f);
    EXPECT_EQ(commit(), (std::vector<std::string>{"SetRenderState(ALPHAREF,50)"}));
    ASSERT_EQ(effect->End(), S_OK);
}

// BeginPass needs an open Begin, CommitChanges and EndPass need an open pass, and neither Begin
// nor BeginPass nests. A refused call changes nothing, so the sequence goes on from where it was.
TEST_F(PassTest, CallsOutOfOrderAreRefused) {
    EXPECT_EQ(effect->BeginPass(0), ERR_INVALIDCALL);
    EXPECT_EQ(effect->CommitChanges(), ERR_INVALIDCALL);
    EXPECT_EQ(effect->End(), ERR_INVALIDCALL);
    ASSERT_EQ(effect->SetTechnique(T("Low")), S_OK);
    EXPECT_EQ(effect->GetCurrentTechnique(), T("Low"));
    uint32_t passes = 0;
    ASSERT_EQ(effect->Begin(&passes, FX_DONOTSAVESTATE | FX_DONOTSAVESHADERSTATE), S_OK);
    EXPECT_EQ(passes, 2u);
    // The two flags combine to 3, and the effect keeps and records them as given.
    EXPECT_EQ(Effect::From(effect.Get())->BeginFlags(), 3u);
    EXPECT_EQ(Count(device->GetTrace(), "Effect.Begin(Fixture,Low,3)"), 1u);
    EXPECT_EQ(effect->Begin(&passes, 0), ERR_INVALIDCALL);
    // The technique is fixed between Begin and End, even when no pass is open.
    EXPECT_EQ(effect->SetTechnique(T("High")), ERR_INVALIDCALL);
    // Low has two passes, so 0 and 1 are the valid indices.
    EXPECT_EQ(effect->BeginPass(2), ERR_INVALIDCALL);
    // Begin alone is not enough for a commit, and the refused BeginPass(2) opened nothing.
    EXPECT_EQ(effect->CommitChanges(), ERR_INVALIDCALL);
    // Passes may be opened in any order; this one starts with the second.
    ASSERT_EQ(effect->BeginPass(1), S_OK);
    EXPECT_EQ(effect->BeginPass(0), ERR_INVALIDCALL);
    EXPECT_EQ(effect->EndPass(), S_OK);
    EXPECT_EQ(effect->EndPass(), ERR_INVALIDCALL);
    // End restores nothing: the effect saves no state.
    device->GetTrace().Clear();
    EXPECT_EQ(effect->End(), S_OK);
    EXPECT_EQ(DeviceCalls(), 0u);
    // End closes the technique but leaves it current, so another Begin needs no SetTechnique.
    EXPECT_EQ(effect->GetCurrentTechnique(), T("Low"));
}

// What the display's placeholder for a missing effect looks like: every
// call of the public interface has an answer.
class NopEffect final : public RefCounted<IEffect> {
public:
    // IID_IUnknown is answered too, although it is not in this list. A successful query adds a
    // reference that the caller releases.
    Result QueryInterface(const InterfaceId& id, void** object) override {
        return AnswerQuery(this, id, object, {&IID_IBaseEffect, &IID_IEffect});
    }
    // The answers fall into two groups. Descriptions, parameter access and parameter blocks fail
    // or give null and leave outputs untouched, while the calls around a draw, from Begin to End,
    // succeed so that a drawing loop runs through.
    Result GetDesc(EffectDesc*) override { return E_FAIL; }
    Result GetParameterDesc(Handle, ParameterDesc*) override { return E_FAIL; }
    Result GetTechniqueDesc(Handle, TechniqueDesc*) override { return E_FAIL; }
    Result GetPassDesc(Handle, PassDesc*) override { return E_FAIL; }
    Handle GetParameter(Handle, uint32_t) override { return nullptr; }
    Handle GetParameterByName(Handle, const char*) override { return nullptr; }
    Handle GetParameterBySemantic(Handle, const char*) override { return nullptr; }
    Handle GetParameterElement(Handle, uint32_t) override { return nullptr; }
    Handle GetTechnique(uint32_t) override { return nullptr; }
    Handle GetTechniqueByName(const char*) override { return nullptr; }
    Handle GetPass(Handle, uint32_t) override { return nullptr; }
    Handle GetPassByName(Handle, const char*) override { return nullptr; }
    Handle GetAnnotation(Handle, uint32_t) override { return nullptr; }
    Handle GetAnnotationByName(Handle, const char*) override { return nullptr; }
    Result SetValue(Handle, const void*, uint32_t) override { return E_FAIL; }
    Result GetValue(Handle, void*, uint32_t) override { return E_FAIL; }
    Result SetBool(Handle, bool) override { return E_FAIL; }
    Result GetBool(Handle, bool*) override { return E_FAIL; }
    Result SetBoolArray(Handle, const bool*, uint32_t) override { return E_FAIL; }
    Result GetBoolArray(Handle, bool*, uint32_t) override { return E_FAIL; }
    Result SetInt(Handle, int32_t) override { return E_FAIL; }
    Result GetInt(Handle, int32_t*) override { return E_FAIL; }
    Result SetIntArray(Handle, const int32_t*, uint32_t) override { return E_FAIL; }
    Result GetIntArray(Handle, int32_t*, uint32_t) override { return E_FAIL; }
    Result SetFloat(Handle, float) override { return E_FAIL; }
    Result GetFloat(Handle, float*) override { return E_FAIL; }
    Result SetFloatArray(Handle, const float*, uint32_t) override { return E_FAIL; }
    Result GetFloatArray(Handle, float*, uint32_t) override { return E_FAIL; }
    Result SetVector(Handle, const Vec4*) override { return E_FAIL; }
    Result GetVector(Handle, Vec4*) override { return E_FAIL; }
    Result SetVectorArray(Handle, const Vec4*, uint32_t) override { return E_FAIL; }
    Result GetVectorArray(Handle, Vec4*, uint32_t) override { return E_FAIL; }
    Result SetMatrix(Handle, const Matrix*) override { return E_FAIL; }
    Result GetMatrix(Handle, Matrix*) override { return E_FAIL; }
    Result SetMatrixArray(Handle, const Matrix*, uint32_t) override { return E_FAIL; }
    Result GetMatrixArray(Handle, Matrix*, uint32_t) override { return E_FAIL; }
    Result SetString(Handle, const char*) override { return E_FAIL; }
    Result GetString(Handle, const char**) override { return E_FAIL; }
    Result SetTexture(Handle, IBaseTexture*) override { return E_FAIL; }
    Result GetTexture(Handle, IBaseTexture**) override { return E_FAIL; }
    Result GetPool(IEffectPool**) override { return E_FAIL; }
    // Null is what the lookups above return, so a caller that passes on the result of
    // GetTechniqueByName gets S_OK. A handle from another effect is refused.
    Result SetTechnique(Handle technique) override { return technique == nullptr ? S_OK : E_FAIL; }
    Handle GetCurrentTechnique() override { return nullptr; }
    Result ValidateTechnique(Handle technique) override { return technique == nullptr ? S_OK : E_FAIL; }
    // Success with null is also how a real effect reports the end of the walk. The output pointer
    // is written unchecked and must be valid.
    Result FindNextValidTechnique(Handle, Handle* next) override {
        *next = nullptr;
        return S_OK;
    }
    bool IsParameterUsed(Handle, Handle) override { return false; }
    // Reporting one pass lets a loop over the passes run once, so the caller's draws are still
    // issued. Here passes must not be null, whereas the real effect accepts null, as Open shows.
    Result Begin(uint32_t* passes, uint32_t) override {
        *passes = 1;
        return S_OK;
    }
    // No state is kept, so any index and any order of calls is accepted.
    Result BeginPass(uint32_t) override { return S_OK; }
    Result CommitChanges() override { return S_OK; }
    Result EndPass() override { return S_OK; }
    Result End() override { return S_OK; }
    Result GetDevice(IDevice**) override { return E_FAIL; }
    Result OnLostDevice() override { return S_OK; }
    Result OnResetDevice() override { return S_OK; }
    Result SetStateManager(IStateManager*) override { return E_FAIL; }
    Result GetStateManager(IStateManager**) override { return E_FAIL; }
    Result BeginParameterBlock() override { return E_FAIL; }
    Handle EndParameterBlock() override { return nullptr; }
    Result ApplyParameterBlock(Handle) override { return E_FAIL; }
    Result DeleteParameterBlock(Handle) override { return ERR_INVALIDCALL; }
    Result CloneEffect(IDevice*, IEffect**) override { return E_FAIL; }
};

TEST(FxPlaceholderTest, APlaceholderImplementsThePublicInterface) {
    // Adopt takes over the reference the object is born with and adds none, so the count starts at
    // 1.
    const auto nop = ComPtr<NopEffect>::Adopt(new NopEffect());
    IEffect* effect = nop.Get();
    void* object = nullptr;
    for (const InterfaceId* id : {&IID_IUnknown, &IID_IBaseEffect, &IID_IEffect}) {
        ASSERT_EQ(effect->QueryInterface(*id, &object), S_OK);
        // Balances the reference of each successful query. One missed would show in the final
        // count.
        effect->Release();
    }
    // A refused query adds no reference, so no Release follows.
    EXPECT_EQ(effect->QueryInterface(IID_IStateManager, &object), E_NOINTERFACE);
    uint32_t passes = 0;
    EXPECT_EQ(effect->Begin(&passes, 0), S_OK);
    EXPECT_EQ(passes, 1u);
    EXPECT_EQ(effect->DeleteParameterBlock(nullptr), ERR_INVALIDCALL);
    EffectDesc desc{};
    EXPECT_EQ(effect->GetDesc(&desc), E_FAIL);
    EXPECT_EQ(nop->RefCount(), 1u);
}

}  // namespace
}  // namespace Platform::Gfx::Fx::Testing
