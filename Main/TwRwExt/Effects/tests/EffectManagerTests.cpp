// The effect manager over an in-memory effect folder on the recording
// device: construction, loading, properties, handles, technique choice,
// passes, device events and reloading.

#include <set>
#include <string>

#include "Platform/Gfx/Math/Matrix.h"
#include "Platform/Kit/D3D9/Driver.h"
#include "Platform/Common/FailPoints.h"
#include "Platform/Common/Violations.h"
#include "Platform/Gfx/Fx/Effect.h"
#include "TwRwExt/Effects/EffectIDs.h"
#include "TwRwExt/Effects/IncludeManager.h"
#include "TwRwExt/Effects/tests/EffectTestSupport.h"

namespace {

using namespace TwRwTest;
namespace Gfx = Platform::Gfx;
namespace Fx = Platform::Gfx::Fx;
namespace D3D9 = Platform::Kit::D3D9;
using TwRw::CEffect;

// First line of every .fx source in these tests apart from the empty one. Include files go without
// it.
const std::string kHead = "// tw-effect 1\n";
// Minimal programs without parameters: the position passes through and the pixel is white.
// Techniques built from them differ only in their annotations and requirements.
const std::string kPrograms =
    "glsl_vertex VS {{ layout(location = TW_LOC_POSITION) in vec3 p; void main() { tw_Output(vec4(p, 1.0)); } }}\n"
    "glsl_fragment PS {{ void main() { tw_FragColor = tw_Fragment(vec4(1.0)); } }}\n";

// Techniques annotated "X" and "-X" that need a pixel shader 2.0, then "nop".
const std::string kThreeTechniques = kHead + kPrograms +
                                     "technique On <string option = \"X\";> requires(ps >= 2.0) { pass P0 { "
                                     "VertexShader = VS; PixelShader = PS; } }\n"
                                     "technique Off <string option = \"-X\";> requires(ps >= 2.0) { pass P0 { "
                                     "VertexShader = VS; PixelShader = PS; } }\n"
                                     "technique nop { }\n";

// Two passes, each setting states.
const std::string kTwoPasses = kHead +
                               "bool EffectProperty_SaveStates2 = false;\n"
                               "technique T { pass P0 { AlphaBlendEnable = true; } pass P1 { ZWriteEnable = false; } }\n";

// The PS13 set is used for either of two reasons, a device that cannot run the ps20 effects or the
// force switch, and the log tells which. Each case builds the kit and the manager afresh, because
// the choice is made during construction.
TEST_F(CEffectsTest, ConstructionFollowsTheProfileAndTheForceSwitch) {
    struct Case {
        const char* profile;
        bool force;
        const char* log;
        const char* folder;
    };
    const Case cases[] = {
        {"default", false, "Using ps20 effects.\n", TwRw::kEffectFolder},
        {"ps14", false, "Using ps13 effects, because graphics card is not able to handle ps20 effects.\n",
         TwRw::kEffectFolderPS13},
        {"default", true, "Using ps13 effects, because ForcePS13 is set.\n", TwRw::kEffectFolderPS13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.profile) + (c.force ? " forced" : ""));
        // The manager is released before the kit below it is shut down, and the profile and the
        // switch are set before Create reads them.
        if (m_Effects != nullptr) m_Effects->Release();
        m_Effects = nullptr;
        Platform::Kit::Testing::ShutKitDown();
        m_Profile = *Gfx::MakeProfile(c.profile);
        TwRw::SetForcePS13(c.force);
        // Without this the read count checked below would include the reads of the previous round.
        m_Folder->reads.clear();
        Create();
        EXPECT_NE(Log().find(c.log), std::string::npos) << Log();
        EXPECT_STREQ(m_Effects->m_EffectFolder.c_str(), c.folder);
        EXPECT_EQ(m_Effects->m_ForcePS13, std::string(c.folder) == TwRw::kEffectFolderPS13);
        // "Default" came from the chosen folder.
        EXPECT_EQ(m_Folder->reads[std::string(c.folder) + "Default.fx"], 1);
        ASSERT_NE(m_Effects->SharedEffect(), nullptr);
    }
}

TEST_F(CEffectsTest, TextureStagesAreTheDevicesButAtLeastFourAndTheMatricesStartAsIdentity) {
    // The stage count is the larger of four and the device's own limit: 2 gives 4, and 8 later
    // stays 8. The profile has to be changed before Create, since the device is made from it.
    m_Profile.SetNumber(Gfx::ProfileKey::MaxSimultaneousTextures, 2);
    {
        // The known state covers four stages, two more than this device has.
        Platform::ExpectViolations beyond("texture.stage-limit");
        Create();
    }
    EXPECT_EQ(m_Effects->m_TextureStages, 4u);
    m_Effects->Release();
    Platform::Kit::Testing::ShutKitDown();
    m_Profile.SetNumber(Gfx::ProfileKey::MaxSimultaneousTextures, 8);
    Create();
    EXPECT_EQ(m_Effects->m_TextureStages, 8u);

    // This manager is only constructed and never goes through Create, so the identity matrices
    // must come from its constructor.
    TwRw::IEffects fresh;
    for (const Gfx::Matrix* m : {&fresh.m_View, &fresh.m_ViewInverse, &fresh.m_Projection, &fresh.m_ViewProjection,
                                 &fresh.m_ShadowMapViewProjection}) {
        EXPECT_TRUE(Gfx::MatrixIsIdentity(m));
    }
}

TEST_F(CEffectsTest, TheStaticNamesAreRegisteredWithUnloadedProxiesAndOnlyDefaultIsLoaded) {
    Create();
    size_t declarations = 0;
    std::set<std::string> names;
    std::set<uint32_t> ids;
    for (Tw::SNamedID* r = TwRw::GetStaticEffectIDList().first; r != nullptr; r = r->next) {
        ++declarations;
        names.insert(r->name);
        ids.insert(r->number);
        EXPECT_NE(r->number, 0u) << r->name;
        EXPECT_STREQ(m_Effects->GetEffectName(r->number), r->name);
    }
    // Of 53 declarations two repeat a name already declared, which leaves 51 names. There are also
    // 51 numbers, so declarations of the same name share one number.
    EXPECT_EQ(declarations, 53u);
    EXPECT_EQ(names.size(), 51u);
    EXPECT_EQ(ids.size(), 51u);
    // One more than the 51 names: the names take the numbers from 1 upwards, and number 0 is no
    // effect, as its empty proxy below shows.
    EXPECT_EQ(m_Effects->GetIDManager().GetNumberOfIDs(), 52u);
    for (uint32_t id = 1; id <= 51; ++id) {
        Tw::TResourceProxyBase<CEffect*>* proxy = m_Effects->GetResourceProxyByID(id).Get();
        ASSERT_NE(proxy, nullptr) << id;
        // Both sides are booleans: the proxy holds an effect exactly when its number is that of
        // Default. All the others wait until they are first resolved.
        EXPECT_EQ(proxy->m_Resource != nullptr, id == TwRw::g_EffectID_Default.GetID()) << id;
    }
    EXPECT_TRUE(m_Effects->GetResourceProxyByID(0).IsEmpty());
    EXPECT_TRUE(m_Effects->GetResourceProxyByID(999).IsEmpty());
    EXPECT_STREQ(m_Effects->GetEffectName(999), "");
    // A later part's effect without a file resolves to null.
    EXPECT_EQ(m_Effects->ResolveEffect(m_Effects->GetIDManager().GetIDByName("SkyDome")), nullptr);
}

// Four causes lead to the same result: no file, an empty file, a state the compiler does not know
// and an include that cannot be found. A proxy exists in each case but resolves to null, so
// callers have to check the effect and not the proxy.
TEST_F(CEffectsTest, MissingEmptyAndBrokenFilesGiveNoEffect) {
    Add("Empty.fx", "");
    Add("Broken.fx", kHead + "technique T { pass P0 { NoSuchState = 1; } }\n");
    Add("BadInclude.fx", kHead + "#include \"Missing.fxh\"\ntechnique T { pass P0 { } }\n");
    Create();
    for (const char* name : {"Missing", "Empty", "Broken", "BadInclude"}) {
        SCOPED_TRACE(name);
        // The same name must give the same proxy, and resolving a second time after a failure must
        // again give null.
        TwRw::CEffectProxyRef first = m_Effects->GetProxyByName(name);
        TwRw::CEffectProxyRef second = m_Effects->GetProxyByName(name);
        EXPECT_EQ(first.Get(), second.Get());
        EXPECT_EQ(Tw::ResolveResourceProxy(first), nullptr);
        EXPECT_EQ(Tw::ResolveResourceProxy(second), nullptr);
    }
    // The include's name is in the (unreported) compiler text.
    Load("BadInclude");
    EXPECT_NE(m_Effects->m_LastErrors.find("Missing.fxh"), std::string::npos) << m_Effects->m_LastErrors;
    EXPECT_EQ(Log().find("Missing.fxh"), std::string::npos);
    // Only the low 16 bits are compared; the test makes no demand on the upper ones.
    EXPECT_EQ(m_Folder->lastFlags & 0xFFFFu, TwRw::kEffectFileOpenFlags);
}

TEST_F(CEffectsTest, IncludesResolveBelowTheEffectFolderThroughAChain) {
    Add("A.fxh", "#include \"B.fxh\"\n");
    Add("B.fxh", "float FromB = 2;\n");
    Add("Chain.fx", kHead + "#include \"A.fxh\"\ntechnique T { pass P0 { } }\n");
    Add("Escape.fx", kHead + "#include \"..\\Outside.fxh\"\ntechnique T { pass P0 { } }\n");
    // The file exists just outside the effect folder, so when Escape fails to load, the cause is
    // the path and not a missing file.
    m_Folder->files["graphics\\Outside.fxh"] = "float Outside = 1;\n";
    Create();
    CEffect* chain = Load("Chain");
    ASSERT_NE(chain, nullptr);
    // FromB is declared two includes down, so finding it shows that A.fxh was opened and that its
    // own include was resolved too.
    EXPECT_NE(chain->GetD3DXEffect()->GetParameterByName(nullptr, "FromB"), nullptr);
    EXPECT_EQ(Load("Escape"), nullptr);
    // The outside path was not even read, so the include is refused before the file system is
    // asked for it.
    EXPECT_EQ(m_Folder->reads.count("graphics\\effects\\..\\Outside.fxh"), 0u);
}

TEST_F(CEffectsTest, CompileFlagsFollowPs13AndTheDebugShadersFlagWithARetry) {
    Add("Plain.fx", kHead + "technique T { pass P0 { } }\n");
    // Fails only when compiled with debug information.
    Add("DebugFails.fx", kHead +
                               "#ifdef TW_DEBUG\ntechnique T { pass P0 { NoSuchState = 1; } }\n#else\n"
                               "technique T { pass P0 { } }\n#endif\n");
    Create();
    // Reads the flags the effect was really created with, so the checks see the outcome of a retry
    // as well as the first choice.
    auto flags = [](CEffect* e) { return Fx::Effect::From(e->GetD3DXEffect())->CreateFlags(); };
    EXPECT_EQ(flags(Load("Plain")), TwRw::kEffectCompileFlags);
    // The switch is read when an effect is compiled, so the loaded effect keeps its old flags
    // until ReloadEffect builds it again.
    m_Effects->m_ForcePS13 = true;
    m_Effects->ReloadEffect("Plain");
    EXPECT_EQ(flags(Load("Plain")), TwRw::kEffectCompileFlagsPS13);
    m_Effects->m_ForcePS13 = false;

    // The debug switch lives on the engine and not on the manager, so this part needs an engine
    // object, which is released at the end.
    auto* engine = new TwRw::CEngine();
    engine->m_DebugShaders = true;
    m_Effects->ReloadEffect("Plain");
    EXPECT_EQ(flags(Load("Plain")), TwRw::kEffectCompileFlags | TwRw::kEffectCompileFlagsDebug);
    // The first compile defines TW_DEBUG and meets the unknown state; the second leaves out the
    // debug flag and takes the other branch. The effect therefore loads with the plain flags
    // although the switch is still on.
    CEffect* retried = Load("DebugFails");
    ASSERT_NE(retried, nullptr);
    EXPECT_EQ(flags(retried), TwRw::kEffectCompileFlags);
    engine->Release();
}

TEST_F(CEffectsTest, TheStateManagerFollowsTheSaveProperties) {
    Add("Default2.fx", kHead + "technique T { pass P0 { } }\n");
    Add("Plain.fx", kHead + "bool EffectProperty_DoNotSaveStates = true;\ntechnique T { pass P0 { } }\n");
    Add("Second.fx", kHead +
                         "bool EffectProperty_SaveStates2 = true;\nbool EffectProperty_DoNotSaveStates = true;\n"
                         "technique T { pass P0 { } }\n");
    Create();
    struct Case {
        const char* name;
        TwRw::IEffectStateManager* manager;
        uint32_t flags;
    };
    // Without a property an effect saves states. DoNotSaveStates selects the plain manager and
    // clears both flags, but SaveStates2 wins when a file sets both, as Second.fx does.
    const Case cases[] = {{"Default2", m_Effects->m_StateManager.Get(), TwRw::EffectFlag_SaveStates},
                          {"Plain", m_Effects->m_StateManagerPlain.Get(), 0},
                          {"Second", m_Effects->m_StateManager2.Get(), TwRw::EffectFlag_SaveStates2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CEffect* e = Load(c.name);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->m_StateManager.Get(), c.manager);
        EXPECT_EQ(e->m_Flags & (TwRw::EffectFlag_SaveStates | TwRw::EffectFlag_SaveStates2), c.flags);
        // GetStateManager hands out a counted reference, so it is released after the comparison.
        // The check makes sure that the inner effect uses the same manager as the wrapper records.
        Fx::IStateManager* held = nullptr;
        ASSERT_EQ(e->GetD3DXEffect()->GetStateManager(&held), Platform::S_OK);
        EXPECT_EQ(held, static_cast<Fx::IStateManager*>(c.manager));
        held->Release();
    }
}

TEST_F(CEffectsTest, PropertiesGiveExactlyTheirFlagsAndStringsAndPriority) {
    // Long enough to show that a string property is kept whole and not cut to a fixed buffer.
    const std::string longName(5000, 'q');
    Add("AllBools.fx", kHead +
                           "bool EffectProperty_IsUnit = true;\nbool EffectProperty_SaveShaderState = true;\n"
                           "bool EffectProperty_OcclusionReceiver = true;\nbool EffectProperty_OcclusionCaster = "
                           "true;\nbool EffectProperty_RequiresTangents = true;\nbool EffectProperty_PostEffect = "
                           "true;\nbool EffectProperty_Decal = true;\nstring EffectProperty_PS13Effect = \"Low\";\n"
                           "string EffectProperty_FallbackEffect = \"" +
                           longName + "\";\nint EffectProperty_Priority = -7;\ntechnique nop { }\n");
    Add("NoProps.fx", kHead + "technique nop { }\n");
    Create();
    CEffect* all = Load("AllBools");
    ASSERT_NE(all, nullptr);
    // Eight bits for seven bool properties: the remaining one is the save-states flag, which is on
    // unless a property turns it off, as NoProps shows below.
    EXPECT_EQ(all->m_Flags, 0x1u | 0x2u | 0x20u | 0x40u | 0x80u | 0x200u | 0x400u | 0x800u);
    EXPECT_EQ(all->m_PS13Effect, "Low");
    EXPECT_EQ(all->m_FallbackEffect, longName);
    EXPECT_EQ(all->m_Priority, -7);
    CEffect* none = Load("NoProps");
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->m_Flags, TwRw::EffectFlag_SaveStates);
    EXPECT_EQ(none->m_Priority, 0);
    EXPECT_TRUE(none->m_PS13Effect.empty());
    // The file's only technique is the nop, which is never chosen, so the index stays at -1 for no
    // technique.
    EXPECT_EQ(none->m_Technique, -1);
}

TEST_F(CEffectsTest, HandlesAreLookedUpOnceAndDiffuseStandsInForDiffuse0) {
    Add("Handles.fx", kHead +
                          "float4x4 World : World;\ntexture Tex : Diffuse;\nfloat4 Vis = {1,0,0,0};\n"
                          "float4 g_VisibleInFoW;\nfloat L : Luminance = 1;\ntechnique T { pass P0 { } }\n");
    Add("Both.fx", kHead + "texture A : Diffuse;\ntexture B : Diffuse0;\ntechnique T { pass P0 { } }\n");
    Create();
    CEffect* e = Load("Handles");
    ASSERT_NE(e, nullptr);
    Fx::IEffect* fx = e->GetD3DXEffect();
    EXPECT_EQ(e->m_Handles[TwRw::EffectHandle_World], fx->GetParameterByName(nullptr, "World"));
    // The parameter is called Tex, so it can only have been found by its semantic. Diffuse fills
    // the Diffuse0 slot here because the file has no Diffuse0 of its own.
    EXPECT_EQ(e->m_Handles[TwRw::EffectHandle_Diffuse0], fx->GetParameterByName(nullptr, "Tex"));
    // This parameter has no semantic and is found by its name.
    EXPECT_EQ(e->m_Handles[TwRw::EffectHandle_VisibleInFoW], fx->GetParameterByName(nullptr, "g_VisibleInFoW"));
    EXPECT_EQ(e->m_Handles[TwRw::EffectHandle_Bones], nullptr);
    EXPECT_EQ(e->m_Luminance.m_Handle, fx->GetParameterByName(nullptr, "L"));
    CEffect* both = Load("Both");
    ASSERT_NE(both, nullptr);
    // With both semantics present the exact one wins, although Diffuse is declared first.
    EXPECT_EQ(both->m_Handles[TwRw::EffectHandle_Diffuse0], both->GetD3DXEffect()->GetParameterByName(nullptr, "B"));
}

TEST_F(CEffectsTest, ShadowAndFogOfWarEffectsAreProxiesOfTheNamedEffects) {
    Add("Caster.fx", kHead +
                         "string EffectProperty_ShadowMapEffect = \"CasterShadow\";\n"
                         "string EffectProperty_FoWEffect = \"CasterFoW\";\ntechnique T { pass P0 { } }\n");
    Add("CasterShadow.fx", kHead + "technique T { pass P0 { } }\n");
    Create();
    CEffect* without = Load("Caster");
    ASSERT_NE(without, nullptr);
    // Which property names the shadow effect is a setting of the manager. Until it is set to the
    // property used in this file, the shadow proxy stays empty, while the fog of war property is
    // read either way.
    EXPECT_TRUE(without->m_ShadowEffect.IsEmpty());
    EXPECT_EQ(without->m_FoWEffect.Get(), m_Effects->GetProxyByName("CasterFoW").Get());
    m_Effects->m_ShadowEffectProperty = "EffectProperty_ShadowMapEffect";
    // The property is read while loading, so the new setting reaches the effect only through a
    // reload.
    m_Effects->ReloadEffect("Caster");
    CEffect* with = Load("Caster");
    ASSERT_NE(with, nullptr);
    EXPECT_EQ(with->m_ShadowEffect.Get(), m_Effects->GetProxyByName("CasterShadow").Get());
    EXPECT_NE(Tw::ResolveResourceProxy(with->m_ShadowEffect), nullptr);
    // There is no CasterFoW.fx, so the proxy exists but resolves to null. Naming a missing effect
    // does not stop the naming effect from loading.
    EXPECT_EQ(Tw::ResolveResourceProxy(with->m_FoWEffect), nullptr);
}

TEST_F(CEffectsTest, OptionsChooseTheTechniqueAndNopEndsTheWalk) {
    Add("Three.fx", kThreeTechniques);
    Add("NopFirst.fx", kHead + "technique NOP { }\ntechnique T { pass P0 { } }\n");
    Create();
    m_Effects->GetOptions()->SetOption("X", 1);
    CEffect* e = Load("Three");
    ASSERT_NE(e, nullptr);
    // Techniques are tried in file order and the first that qualifies is taken: with X at 1 this
    // is "X" at index 0, with X at 0 it is "-X" at index 1.
    EXPECT_EQ(e->m_Technique, 0);
    EXPECT_TRUE(e->IsDrawable());
    m_Effects->GetOptions()->SetOption("X", 0);
    m_Effects->CheckEffectOptions();
    EXPECT_EQ(e->m_Technique, 1);
    EXPECT_TRUE(e->IsDrawable());
    CEffect* nop = Load("NopFirst");
    ASSERT_NE(nop, nullptr);
    EXPECT_FALSE(nop->IsDrawable());
    // The walk stops at the nop, so T behind it is never reached although nothing keeps it from
    // qualifying. The name is written in capitals here, so the comparison ignores case.
    EXPECT_EQ(nop->m_Technique, -1);
    EXPECT_FALSE(nop->BeginFirstPass());
}

TEST_F(CEffectsTest, OptionNamesBeyondTheOptionsRoomAskNothing) {
    std::string annotations;
    // Builds thirty annotations of the form o0 = "+Name0", each asking for an option of its own.
    for (int i = 0; i < 30; ++i) annotations += "string o" + std::to_string(i) + " = \"+Name" + std::to_string(i) + "\";";
    Add("Many.fx", kHead + "technique T <" + annotations + "> { pass P0 { } }\n");
    Create();
    TwRw::IEffectOptions* options = m_Effects->GetOptions();
    for (int i = 0; i < 23; ++i) options->SetOption(("Name" + std::to_string(i)).c_str(), 1);
    CEffect* e = Load("Many");
    ASSERT_NE(e, nullptr);
    // 23 names have switches (all on); the other seven are ignored.
    EXPECT_TRUE(e->IsDrawable());
    // Bits 1 to 23 are set, one for each name that found room. Bit 0 stays clear, because 0 is
    // what GetOptionID returns for a name without an option.
    EXPECT_EQ(e->m_OptionMask, 0xFFFFFEu);
    EXPECT_EQ(options->GetOptionID("Name29"), 0u);
}

TEST_F(CEffectsTest, WhenEveryQualifyingTechniqueFailsValidationNothingIsDrawn) {
    // The profile cannot meet the requirement for pixel shader 2.0, so the technique that the
    // option allows fails and the walk runs on to the nop.
    m_Profile = *Gfx::MakeProfile("ps14");
    Add("Three.fx", kThreeTechniques);
    AddBoth("Three.fx", kThreeTechniques);
    Create();
    CEffect* e = Load("Three");
    ASSERT_NE(e, nullptr);
    EXPECT_FALSE(e->IsDrawable());
    // Finding no technique is a final answer here. The pending flag is kept for choices that could
    // not be made, such as on a lost device.
    EXPECT_EQ(e->m_Flags & TwRw::EffectFlag_SelectPending, 0u);
    const uint64_t draws = Device()->DrawCount();
    EXPECT_FALSE(e->BeginFirstPass());
    EXPECT_EQ(Device()->DrawCount(), draws);
}

// A pixel program that cannot be built must lead to technique B in both modes. Built at
// validation, the failure is met during Load, which already gives 1; built on Begin, Load still
// gives 0 and BeginFirstPass moves on to 1.
TEST_F(CEffectsTest, ProgramsBuiltOnBeginLeadToTheTechniqueValidationWouldChoose) {
    // Two techniques with programs; the next pixel program built fails.
    const std::string twoTechniques = kHead + kPrograms +
                                      "technique A { pass P0 { VertexShader = VS; PixelShader = PS; } }\n"
                                      "technique B { pass P0 { VertexShader = VS; PixelShader = PS; } }\n";
    Add("Two.fx", twoTechniques);
    Add("TwoFail.fx", twoTechniques);
    Create();
    // Puts the global switch back in its destructor, so that it is reset even when an ASSERT
    // leaves the test early.
    struct SOff {
        ~SOff() { Fx::SetProgramsBuiltOnBegin(false); }
    } off;
    for (const bool onBegin : {false, true}) {
        SCOPED_TRACE(onBegin ? "built on Begin" : "built at validation");
        Fx::SetProgramsBuiltOnBegin(onBegin);
        // Each round uses a file name of its own, so that the effect is loaded and its technique
        // chosen afresh.
        const char* name = onBegin ? "Two" : "TwoFail";
        // Armed before Load, because in the first round the program is already built there.
        Platform::FailPoints::Arm("gfx.CreatePixelShader", 1);
        CEffect* e = Load(name);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->m_Technique, onBegin ? 0 : 1);
        ASSERT_TRUE(e->BeginFirstPass());
        EXPECT_EQ(e->m_Technique, 1);
        EXPECT_TRUE(e->IsDrawable());
        e->End();
        Platform::FailPoints::Reset();
    }
    // Every technique failing on Begin: nothing is begun, nothing drawn.
    Fx::SetProgramsBuiltOnBegin(true);
    Add("None.fx", twoTechniques);
    CEffect* none = Load("None");
    ASSERT_NE(none, nullptr);
    // From here on each creation fails, so A and B are both tried and given up. The effect then
    // has no technique left, and the second BeginFirstPass refuses as well.
    Platform::FailPoints::Arm("gfx.CreatePixelShader", -1);
    const uint64_t draws = Device()->DrawCount();
    EXPECT_FALSE(none->BeginFirstPass());
    EXPECT_FALSE(none->IsDrawable());
    EXPECT_EQ(none->m_Technique, -1);
    EXPECT_FALSE(none->BeginFirstPass());
    EXPECT_EQ(Device()->DrawCount(), draws);
    Platform::FailPoints::Reset();
}

TEST_F(CEffectsTest, ALostDeviceDuringValidationLeavesTheChoicePending) {
    Add("Plain.fx", kHead + "technique T { pass P0 { } }\n");
    Create();
    Device()->SimulateLost(1000);
    CEffect* e = Load("Plain");
    // The effect itself is created; only the choice of its technique waits. Callers therefore get
    // a valid pointer that is not drawable yet.
    ASSERT_NE(e, nullptr);
    EXPECT_FALSE(e->IsDrawable());
    EXPECT_NE(e->m_Flags & TwRw::EffectFlag_SelectPending, 0u);
}

TEST_F(CEffectsTest, TheChoiceStartsFromTheKnownDeviceState) {
    Add("Plain.fx", kHead + "technique T { pass P0 { } }\n");
    Create();
    // These four calls move the device away from the known state, so the values read below can
    // only be right if loading restored them.
    D3D9::SetRenderState(Gfx::RS_LIGHTING, 1);
    D3D9::SetRenderState(Gfx::RS_FOGENABLE, 1);
    D3D9::SetTextureStageState(3, Gfx::TSS_TEXCOORDINDEX, 0);
    D3D9::SetTextureStageState(1, Gfx::TSS_COLOROP, Gfx::TOP_MODULATE);
    ASSERT_NE(Load("Plain"), nullptr);
    // Starts at a value that none of the checks expects, so a query that wrote nothing would show
    // up.
    uint32_t value = 99;
    Gfx::IDevice* device = Platform::Kit::Engine::GetDevice();
    device->GetRenderState(Gfx::RS_LIGHTING, &value);
    EXPECT_EQ(value, 0u);
    device->GetRenderState(Gfx::RS_FOGENABLE, &value);
    EXPECT_EQ(value, 0u);
    device->GetTextureStageState(3, Gfx::TSS_TEXCOORDINDEX, &value);
    // In the known state each stage uses the coordinate set of its own number, so stage 3 goes
    // back from 0 to 3.
    EXPECT_EQ(value, 3u);
    device->GetTextureStageState(1, Gfx::TSS_COLOROP, &value);
    EXPECT_EQ(value, Gfx::TOP_DISABLE);
    device->GetTextureStageState(0, Gfx::TSS_COLOROP, &value);
    EXPECT_EQ(value, Gfx::TOP_SELECTARG2);
    device->GetTextureStageState(0, Gfx::TSS_ALPHAARG2, &value);
    EXPECT_EQ(value, Gfx::TA_DIFFUSE);
    // The cache was flushed: a set of the value the kit set before reaches
    // the device again.
    DeviceTrace().Clear();
    D3D9::SetRenderState(Gfx::RS_LIGHTING, 0);
    EXPECT_EQ(Platform::Count(DeviceTrace(), "SetRenderState(LIGHTING,0)"), 1u);
}

TEST_F(CEffectsTest, UsageBitsFollowTheChosenTechnique) {
    Add("Usage.fx", kHead +
                        "float4x4 World : World;\nfloat4x4 WorldView : WorldView;\ntexture T1 : Diffuse1;\n"
                        "texture T0 : Diffuse0;\n"
                        "sampler2D S1 { Texture = <T1>; }\n"
                        "glsl_vertex VS {{ layout(location = TW_LOC_POSITION) in vec3 p; void main() { "
                        "tw_Output(World * vec4(p, 1.0)); } }}\n"
                        "glsl_fragment PS {{ void main() { tw_FragColor = tw_Fragment(texture(S1, vec2(0.5))); } }}\n"
                        "technique T { pass P0 { VertexShader = VS; PixelShader = PS; } }\n");
    Create();
    CEffect* e = Load("Usage");
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(e->IsDrawable());
    // World and Diffuse1 are used by the technique's programs, the second through sampler S1.
    // WorldView and Diffuse0 are only declared, so their bits stay clear: a declaration alone does
    // not count as use.
    EXPECT_EQ(e->m_Flags & TwRw::kEffectUsageFlags, TwRw::EffectFlag_UsesWorld | TwRw::EffectFlag_UsesDiffuse1);
}

TEST_F(CEffectsTest, OptionChangesChooseAgainOnlyWhenTheEffectsTechniqueIsConcerned) {
    Add("Three.fx", kThreeTechniques);
    Create();
    TwRw::IEffectOptions* options = m_Effects->GetOptions();
    options->SetOption("X", 1);
    CEffect* e = Load("Three");
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->m_Technique, 0);
    // An option no technique names: nothing is done.
    options->SetOption("Unrelated", 1);
    DeviceTrace().Clear();
    // The effects are compared with the new options, but no annotation in this file names
    // Unrelated. The choice is therefore not repeated, which the empty device trace shows.
    m_Effects->CheckEffectOptions();
    EXPECT_EQ(DeviceTrace().Size(), 0u);
    EXPECT_EQ(e->m_Technique, 0);
    // An unchanged counter: no effect is looked at.
    const uint32_t optionState = e->m_OptionState;
    // Flipping the bit directly changes what the technique needs but leaves the counter alone.
    // CheckEffectOptions goes by the counter, so code that changes options has to use SetOption.
    // The bit is flipped back afterwards.
    options->m_Mask ^= 1u << options->GetOptionID("X");  // behind the counter's back
    m_Effects->CheckEffectOptions();
    EXPECT_EQ(e->m_OptionState, optionState);
    EXPECT_EQ(e->m_Technique, 0);
    options->m_Mask ^= 1u << options->GetOptionID("X");
    // The current technique stops qualifying; then an earlier one qualifies.
    options->SetOption("X", 0);
    m_Effects->CheckEffectOptions();
    EXPECT_EQ(e->m_Technique, 1);
    options->SetOption("X", 1);
    m_Effects->CheckEffectOptions();
    EXPECT_EQ(e->m_Technique, 0);
}

// An earlier technique that qualifies again is chosen although the current
// one still qualifies.
TEST_F(CEffectsTest, AnEarlierTechniqueQualifyingAgainOnItsOwnIsChosen) {
    // The second technique has no annotation and qualifies under any options, so asking only
    // whether the current technique still qualifies would never lead back to WithX.
    Add("Either.fx", kHead + kPrograms +
                         "technique WithX <string option = \"X\";> { pass P0 { VertexShader = VS; PixelShader = PS; } }\n"
                         "technique Always { pass P0 { VertexShader = VS; PixelShader = PS; } }\n");
    Create();
    TwRw::IEffectOptions* options = m_Effects->GetOptions();
    options->SetOption("X", 0);
    CEffect* e = Load("Either");
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->m_Technique, 1);
    options->SetOption("X", 1);
    m_Effects->CheckEffectOptions();
    EXPECT_EQ(e->m_Technique, 0);
}

TEST_F(CEffectsTest, PassesBeginEndAndRefuseTheOpenPass) {
    Add("Two.fx", kTwoPasses);
    Add("Shader.fx", kHead + "bool EffectProperty_SaveShaderState = true;\ntechnique T { pass P0 { } }\n");
    Create();
    CEffect* e = Load("Two");
    ASSERT_NE(e, nullptr);
    // The begin depth is a member of the extended manager, hence the cast. It counts the effects
    // begun but not yet ended, so it has to be back at 0 after each End and after each refused
    // begin.
    auto* manager = static_cast<TwRw::CEffectStateManagerEx*>(e->m_StateManager.Get());
    ASSERT_TRUE(e->BeginFirstPass());
    EXPECT_EQ(manager->m_BeginDepth, 1);
    // The inner effect saves neither device states nor shader state. Shader.fx below asks for the
    // shader state to be saved, and then only the first of the two flags remains.
    EXPECT_EQ(Fx::Effect::From(e->GetD3DXEffect())->BeginFlags(),
              Fx::FX_DONOTSAVESTATE | Fx::FX_DONOTSAVESHADERSTATE);
    DeviceTrace().Clear();
    // Pass 0 is already open, so the call returns false and nothing reaches the device.
    EXPECT_FALSE(e->SetPass(0));
    EXPECT_EQ(DeviceTrace().Size(), 0u);
    // Switching passes must end the open pass before the next one begins.
    EXPECT_TRUE(e->SetPass(1));
    EXPECT_TRUE(Platform::ExpectSubsequence(DeviceTrace(), {"Effect.EndPass", "Effect.BeginPass"}));
    EXPECT_EQ(e->m_CurrentPass, 1);
    // The cache was flushed after the pass: a set reaches the device.
    DeviceTrace().Clear();
    D3D9::SetRenderState(Gfx::RS_ZWRITEENABLE, 0);
    EXPECT_EQ(Platform::Count(DeviceTrace(), "SetRenderState(ZWRITEENABLE,0)"), 1u);
    e->End();
    EXPECT_EQ(manager->m_BeginDepth, 0);
    EXPECT_EQ(e->m_CurrentPass, -1);
    EXPECT_EQ(e->m_PassCount, 0u);

    // A refused begin: the pass data is reset and the end hook called.
    uint32_t passes = 0;
    // Begins the inner effect behind the wrapper's back, so that the wrapper's own begin is
    // refused. The direct End further down closes this call again.
    ASSERT_EQ(e->GetD3DXEffect()->Begin(&passes, 0), Platform::S_OK);
    EXPECT_FALSE(e->BeginFirstPass());
    EXPECT_EQ(manager->m_BeginDepth, 0);
    EXPECT_EQ(e->m_CurrentPass, -1);
    EXPECT_EQ(e->m_PassCount, 0u);
    e->GetD3DXEffect()->End();

    CEffect* shader = Load("Shader");
    ASSERT_TRUE(shader->BeginFirstPass());
    EXPECT_EQ(Fx::Effect::From(shader->GetD3DXEffect())->BeginFlags(), Fx::FX_DONOTSAVESTATE);
    shader->End();
}

// Losing the device marks each loaded effect, a choice made meanwhile is only noted as pending,
// and restoring clears both flags and makes the noted choice. Drawing is possible again without
// another call by the user.
TEST_F(CEffectsTest, DeviceEventsReachEveryLoadedEffect) {
    Add("Plain.fx", kHead + "technique T { pass P0 { } }\n");
    Create();
    CEffect* e = Load("Plain");
    ASSERT_NE(e, nullptr);
    m_Effects->OnDeviceLost();
    EXPECT_NE(e->m_Flags & TwRw::EffectFlag_DeviceLost, 0u);
    // A choice while lost waits for the reset.
    e->SelectTechnique(false);
    EXPECT_FALSE(e->IsDrawable());
    EXPECT_NE(e->m_Flags & TwRw::EffectFlag_SelectPending, 0u);
    D3D9::SetTextureStageState(2, Gfx::TSS_TEXTURETRANSFORMFLAGS, 2);
    // Stage 6 lies beyond the first four, so its return to coordinate set 6 shows that the restore
    // covers the device's further stages too.
    D3D9::SetTextureStageState(6, Gfx::TSS_TEXCOORDINDEX, 1);
    DeviceTrace().Clear();
    m_Effects->OnDeviceRestored();
    EXPECT_EQ(e->m_Flags & (TwRw::EffectFlag_DeviceLost | TwRw::EffectFlag_SelectPending), 0u);
    EXPECT_TRUE(e->IsDrawable());
    // At least one, because the manager also holds effects other than this one.
    EXPECT_GE(Platform::Count(DeviceTrace(), "Effect.OnResetDevice"), 1u);
    uint32_t value = 9;
    Platform::Kit::Engine::GetDevice()->GetTextureStageState(2, Gfx::TSS_TEXTURETRANSFORMFLAGS, &value);
    EXPECT_EQ(value, 0u);
    Platform::Kit::Engine::GetDevice()->GetTextureStageState(6, Gfx::TSS_TEXCOORDINDEX, &value);
    EXPECT_EQ(value, 6u);
}

// Here the engine creates the manager and passes on its own device events: OnDeviceRelease sets
// the lost flag on the loaded effect and OnDeviceRestore clears it.
TEST_F(CEffectsTest, TheEnginesDeviceHooksReachTheManager) {
    Add("Plain.fx", kHead + "technique T { pass P0 { } }\n");
    Platform::Kit::Engine::SetDeviceBackend(Gfx::BackendKind::Recording, &m_Profile);
    TwRw::CEngineOptions options;
    options.Display.GammaEnabled = 0;
    TwRw::CEngine* engine = TwRw::CreateEngine(&options);
    ASSERT_NE(engine, nullptr);
    auto* effects = static_cast<TwRw::IEffects*>(engine->m_Effects);
    ASSERT_NE(effects, nullptr);
    CEffect* e = Tw::ResolveResourceProxy(effects->GetProxyByName("Plain"));
    ASSERT_NE(e, nullptr);
    // No call goes to the manager directly, so the flag can only change if the engine forwards the
    // event.
    engine->OnDeviceRelease();
    EXPECT_NE(e->m_Flags & TwRw::EffectFlag_DeviceLost, 0u);
    engine->OnDeviceRestore();
    EXPECT_EQ(e->m_Flags & TwRw::EffectFlag_DeviceLost, 0u);
    engine->Release();
}

TEST_F(CEffectsTest, CachedHandlesFollowTheEffectsSerialNumber) {
    Add("Vec.fx", kHead + "float4 Colour = {0,0,0,0};\nfloat4 g_VisibleInFoW;\ntechnique T { pass P0 { } }\n");
    Create();
    CEffect* e = Load("Vec");
    ASSERT_NE(e, nullptr);
    TwRw::CEffectParameterHandle handle;
    const float red[4] = {1, 0, 0, 1};
    EXPECT_TRUE(TwRw::SetEffectVectorByName(handle, e, "Colour", red));
    // The handle remembers which effect it was looked up in by that effect's serial number. A
    // handle of the inner effect is of no use after a reload, so the number decides whether the
    // name is looked up again.
    const uint32_t firstSerial = handle.m_Serial;
    EXPECT_EQ(firstSerial, e->m_Serial);
    m_Effects->ReloadEffect("Vec");
    CEffect* reloaded = Load("Vec");
    ASSERT_NE(reloaded->m_Serial, firstSerial);
    // The same handle object is used on the reloaded effect. Its serial differs, so the lookup is
    // repeated and both the handle and the serial are replaced.
    EXPECT_TRUE(TwRw::SetEffectVectorByName(handle, reloaded, "Colour", red));
    EXPECT_EQ(handle.m_Handle, reloaded->GetD3DXEffect()->GetParameterByName(nullptr, "Colour"));
    EXPECT_EQ(handle.m_Serial, reloaded->m_Serial);
    // Without an effect the call returns false and drops the cached handle, so no handle of the
    // earlier effect is left behind.
    EXPECT_FALSE(TwRw::SetEffectVectorByName(handle, nullptr, "Colour", red));
    EXPECT_EQ(handle.m_Handle, nullptr);
    // A missing parameter: false, nothing set.
    TwRw::CEffectParameterHandle missing;
    DeviceTrace().Clear();
    EXPECT_FALSE(TwRw::SetEffectVectorByName(missing, reloaded, "NoSuch", red));
    EXPECT_FALSE(TwRw::SetEffectBoolByName(missing, reloaded, "NoSuch", true));
    EXPECT_EQ(Platform::Count(DeviceTrace(), "Effect.Set*"), 0u);
    // Visible in the fog of war: (1 or 0, 0, 0, 0).
    Gfx::Vec4 v{};
    EXPECT_TRUE(reloaded->SetVisibleInFoW(false));
    reloaded->GetD3DXEffect()->GetVector(reloaded->m_Handles[TwRw::EffectHandle_VisibleInFoW], &v);
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_TRUE(reloaded->SetVisibleInFoW(true));
    reloaded->GetD3DXEffect()->GetVector(reloaded->m_Handles[TwRw::EffectHandle_VisibleInFoW], &v);
    EXPECT_EQ(v.x, 1.0f);
    EXPECT_EQ(v.y + v.z + v.w, 0.0f);
}

TEST_F(CEffectsTest, FloatPairsAreSetOnlyWhenTheValueDiffers) {
    Add("Lum.fx", kHead + "float L : Luminance = 1;\ntechnique T { pass P0 { } }\n");
    Create();
    CEffect* e = Load("Lum");
    ASSERT_NE(e, nullptr);
    // The comparison starts from the default in the file, which is 1, so setting 1 sends nothing.
    // 0.5 differs and is sent once; the repeated call returns false. False therefore means that
    // nothing was sent and not that something failed.
    EXPECT_FALSE(e->SetLuminance(1.0f));
    EXPECT_TRUE(e->SetLuminance(0.5f));
    EXPECT_FALSE(e->SetLuminance(0.5f));
    float value = 0;
    e->GetD3DXEffect()->GetFloat(e->m_Luminance.m_Handle, &value);
    EXPECT_EQ(value, 0.5f);
}

TEST_F(CEffectsTest, ReloadingChangesNothingForUnknownDeletedOrEscapingNames) {
    Add("Plain.fx", kHead + "technique T { pass P0 { } }\n");
    Create();
    CEffect* before = Load("Plain");
    ASSERT_NE(before, nullptr);
    const uint32_t serial = before->m_Serial;
    const uint32_t ids = m_Effects->GetIDManager().GetNumberOfIDs();
    // With its file gone the reload cannot build a replacement, and the effect already loaded
    // stays in place: same pointer, same serial number.
    Remove("Plain.fx");
    m_Effects->ReloadEffect("Plain");
    EXPECT_EQ(Load("Plain"), before);
    EXPECT_EQ(before->m_Serial, serial);
    m_Effects->ReloadEffect("NeverHeardOf");
    // Reloading a name that was never asked for must not register it, so the number of IDs stays
    // the same.
    EXPECT_EQ(m_Effects->GetIDManager().GetNumberOfIDs(), ids);
    m_Folder->files["graphics\\Outside.fx"] = kHead + "technique T { pass P0 { } }\n";
    // The refused forms are the parent folder with either slash, a subfolder, a drive letter and a
    // leading backslash. GetProxyByName registers each name first, so ReloadEffect cannot turn it
    // away merely for being unknown.
    for (const char* name : {"..\\Outside", "../Outside", "sub\\Plain", "C:Plain", "\\Plain"}) {
        m_Effects->GetProxyByName(name);
        m_Effects->ReloadEffect(name);
        EXPECT_EQ(m_Effects->GetProxyByName(name).Get()->m_Resource, nullptr) << name;
    }
    EXPECT_EQ(m_Folder->reads.count("graphics\\effects\\..\\Outside.fx"), 0u);
    EXPECT_NE(Log().find("Effect name \"..\\Outside\" refused"), std::string::npos) << Log();
}

// A full reload replaces the pool that holds the shared parameters, and a new pool starts without
// the colours set earlier. The manager therefore has to send its stored values again, or effects
// would read defaults until the next SetAmbientColors.
TEST_F(CEffectsTest, ReloadAllReloadsEveryNameAndSendsTheStoredValuesToTheNewPool) {
    Add("Plain.fx", kHead + "technique T { pass P0 { } }\n");
    Add("Reader.fx", kHead + "shared float4 g_SkyColor;\ntechnique T { pass P0 { } }\n");
    Create();
    CEffect* plain = Load("Plain");
    const uint32_t serial = plain->m_Serial;
    m_Effects->SetAmbientColors({0.0f, 0.2f, 0.4f, 1.0f}, {0.1f, 0.1f, 0.1f, 1.0f});
    Fx::IEffectPool* oldPool = m_Effects->m_Pool.Get();
    // The extra reference keeps the old pool alive over the reload. Otherwise the new pool could
    // be given the same address, and comparing the pointers would prove nothing.
    oldPool->AddRef();
    m_Effects->ReloadAllEffects();
    EXPECT_NE(m_Effects->m_Pool.Get(), oldPool);
    oldPool->Release();
    CEffect* reloaded = Load("Plain");
    ASSERT_NE(reloaded, nullptr);
    // Serial numbers grow with each load, so a handle cached before the reload cannot match the
    // new effect.
    EXPECT_GT(reloaded->m_Serial, serial);
    // An effect loaded now shares the stored sky colour.
    CEffect* reader = Load("Reader");
    ASSERT_NE(reader, nullptr);
    Gfx::Vec4 sky{};
    reader->GetD3DXEffect()->GetVector(reader->GetD3DXEffect()->GetParameterByName(nullptr, "g_SkyColor"), &sky);
    // SetAmbientColors was not called again after the reload, so this value can only have come
    // from what the manager stored.
    EXPECT_FLOAT_EQ(sky.z, m_Effects->m_SkyColor.z);
    EXPECT_FLOAT_EQ(sky.y, m_Effects->m_SkyColor.y);
}

TEST_F(CEffectsTest, ThePlaceholderEffectNeverDraws) {
    Create();
    // The placeholder is there right after construction, with no file added for it by this test.
    // It is a real object that can be asked for its name and begun, but each begin is refused.
    ASSERT_NE(m_Effects->m_EffectNop, nullptr);
    EXPECT_STREQ(m_Effects->m_EffectNop->GetName(), "EffectNop");
    EXPECT_FALSE(m_Effects->m_EffectNop->IsDrawable());
    EXPECT_FALSE(m_Effects->m_EffectNop->BeginFirstPass());
}

}  // namespace
