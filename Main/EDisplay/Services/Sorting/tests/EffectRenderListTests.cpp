/*
 * Drives ED::CEffectRenderList with small atomics whose render callback writes down what was drawn
 * and which effect was current at that moment. The fixture sets up the effect texts, the two
 * plugins and the services. A test then builds atomics, adds them to the list, runs one pass or
 * prepares single atomics, and compares the recording, the effect parameters and the D3D9 render
 * states with what it expects. The recording lives in two globals shared by the tests, so it has
 * to be cleared before each stretch that is checked.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EDisplay/Services/Models/LoadedModel.h"
#include "EDisplay/Services/Sorting/EffectRenderList.h"
#include "EDisplay/Services/Utils/ClumpDisplayData.h"
#include "Platform/Kit/D3D9/Driver.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/Geometry.h"
#include "TwRwExt/Effects/Effect.h"
#include "TwRwExt/Engine/AtomData.h"
#include "TwRwExt/Pipeline/EffectPipeline.h"
#include "TwRwExt/Effects/tests/EffectTestSupport.h"

namespace EffectRenderListTests {

namespace Kit = Platform::Kit;
namespace Gfx = Platform::Gfx;
namespace Fx = TwRw::Fx;

// Global because the render callback is a plain function pointer with no room for a test object.
// The two vectors grow together, one entry per draw; a test that clears one of them can no longer
// match them by index.
std::vector<Kit::Atomic*> g_Drawn;
std::vector<std::string> g_DrawnUnder;  // the current effect's name at each draw

Kit::Atomic* RecordDraw(Kit::Atomic* atomic) {
    g_Drawn.push_back(atomic);
    // A draw with no current effect is recorded as the empty string, so the entry count still
    // matches g_Drawn.
    TwRw::CEffect* current = TwRw::GetCurrentEffect();
    g_DrawnUnder.push_back(current != nullptr ? current->GetName() : "");
    return atomic;
}

// An effect with a sort key and the properties the passes read.
std::string EffectText(int priority, const std::string& extra = "") {
    // The extra text lands between the priority and the technique, so it must hold whole
    // declarations, each with its semicolon. EffectText(-3) yields the line "int
    // EffectProperty_Priority = -3;".
    return "// tw-effect 1\n#include \"Common.fxh\"\nint EffectProperty_Priority = " + std::to_string(priority) +
           ";\n" + extra + "technique T { pass P0 { } }\n";
}

// Stands in for the game entity behind a clump. Tests set its answers through the public fields.
// With the default ClipHeight of -1 a model is drawn whole.
class CClipEntity final : public ED::IDisplayEntityView {
public:
    uint32_t GetEntityID() const override { return 1; }
    float GetDisplayHeight() const override { return 0.0f; }
    void SetCloseUpHidden(bool) override {}
    bool IsVisibleInFoW() const override { return Visible; }
    // Keeps each pass it is told about, in call order, so a test can see both the number of calls
    // and their argument.
    void PrepareAtomicForPass(Kit::Atomic*, int32_t pass) override { Passes.push_back(pass); }
    float GetClipHeight(Kit::Clump*) const override { return ClipHeight; }
    Kit::Vec3 GetDirection(Kit::Clump* /*clump*/) const override { return Direction; }
    bool IsModelSwapPending() const override { return SwapPending; }
    bool Visible = true;
    float ClipHeight = -1.0f;
    Kit::Vec3 Direction{0, 0, -1};
    bool SwapPending = false;
    std::vector<int32_t> Passes;
};

// Owns the clumps and loose atomics its helpers make; tests don't destroy them themselves.
class EffectRenderListTest : public TwRwTest::CEffectsTest {
protected:
    void SetUp() override {
        CEffectsTest::SetUp();
        // EffA carries the fog parameter and names an occlusion effect, EffB names a fog-of-war
        // effect, EffC names neither. Occ and FoWB are added as effects of their own so that those
        // names lead somewhere.
        Add("EffA.fx", EffectText(5, "bool EffectProperty_FoWVisibility = true;\nfloat4 g_VisibleInFoW;\n"
                                      "string EffectProperty_OcclusionEffect = \"Occ\";\n"));
        Add("EffB.fx", EffectText(-3, "string EffectProperty_FoWEffect = \"FoWB\";\n"));
        Add("EffC.fx", EffectText(9));
        Add("Occ.fx", EffectText(0));
        Add("FoWB.fx", EffectText(0));
        ASSERT_NE(Create(), nullptr);
        ASSERT_GE(TwRw::RegisterAtomDataPlugin(), 0);
        ASSERT_TRUE(ED::RegisterClumpDisplayDataPlugin());
        // Set after Create(), once the effects exist. The list gets a pointer to m_Services, so
        // callbacks a test assigns later are still seen by it.
        m_Services.Effects = m_Effects;
        m_List.SetServices(&m_Services);
        // Draws of the previous test would otherwise still be in the globals.
        g_Drawn.clear();
        g_DrawnUnder.clear();
    }
    void TearDown() override {
        for (Kit::Clump* clump : m_Clumps) Kit::Clump::Destroy(clump);
        for (Kit::Atomic* atomic : m_Loose) {
            // The frame has to be fetched while the atomic still exists. Loose atomics made their
            // own frame, so it is destroyed here too.
            Kit::Frame* frame = atomic->GetFrame();
            Kit::Atomic::Destroy(atomic);
            Kit::Frame::Destroy(frame);
        }
        CEffectsTest::TearDown();
    }

    // With a clump the atomic shares the clump's frame and is not entered in m_Loose, so TearDown
    // doesn't destroy it a second time. A null effect leaves the atom data without one, which puts
    // the atomic in bucket 0.
    Kit::Atomic* MakeAtomic(const char* effect, Kit::Clump* clump = nullptr) {
        Kit::Geometry* geometry = Kit::Geometry::Create(3, 1, 0, 0);
        // Radius 10 around the local origin; the shadow caster test gets its 90 and 110 from this.
        geometry->GetMorphTarget(0)->boundingSphere = {{0, 0, 0}, 10};
        Kit::Atomic* atomic = Kit::Atomic::Create();
        atomic->SetGeometry(geometry, 0);
        // Gives up the creator's reference; the atomic keeps the geometry in use.
        Kit::Geometry::Destroy(geometry);
        if (clump != nullptr) {
            atomic->SetFrame(clump->GetFrame());
            clump->AddAtomic(atomic);
        } else {
            atomic->SetFrame(Kit::Frame::Create());
            m_Loose.push_back(atomic);
        }
        atomic->SetRenderCallBack(&RecordDraw);
        if (effect != nullptr) TwRw::GetAtomData(atomic)->Effect = m_Effects->GetProxyByName(effect);
        return atomic;
    }
    Kit::Clump* MakeClump(float z) {
        Kit::Clump* clump = Kit::Clump::Create();
        clump->SetFrame(Kit::Frame::Create());
        clump->GetFrame()->Translate({0, 0, z}, Kit::Combine::Replace);
        m_Clumps.push_back(clump);
        return clump;
    }

    TwRw::CEffect* Effect(const char* name) { return Load(name); }
    // Reads the state back from the device layer, so tests see what a pass really left set.
    static uint32_t State(uint32_t state) {
        uint32_t value = 0;
        Kit::D3D9::GetRenderState(state, &value);
        return value;
    }

    ED::SRenderListServices m_Services;
    ED::CEffectRenderList m_List;
    std::vector<Kit::Clump*> m_Clumps;
    std::vector<Kit::Atomic*> m_Loose;
};

TEST_F(EffectRenderListTest, EffectsGetBucketsInTheOrderTheyComeEachFrame) {
    ASSERT_TRUE(Effect("EffA")->IsDrawable());
    Kit::Atomic* a1 = MakeAtomic("EffA");
    Kit::Atomic* b = MakeAtomic("EffB");
    Kit::Atomic* a2 = MakeAtomic("EffA");
    Kit::Atomic* none = MakeAtomic(nullptr);
    // The counter is static and outlives any list. Starting a frame therefore takes two steps,
    // zeroing it and resetting the list; the indices expected below depend on both.
    ED::CSceneSorter::EffectBucketCounter() = 0;
    m_List.Reset();
    for (Kit::Atomic* atomic : {a1, b, a2, none}) m_List.Add(atomic);
    EXPECT_EQ(m_List.GetAtomicCount(), 4u);
    ASSERT_EQ(m_List.Buckets().size(), 3u);
    // Bucket 0 is kept for atomics without an effect, although this one was added last. EffA came
    // first and got index 1, EffB index 2.
    EXPECT_EQ(m_List.Buckets()[0].Atomics, std::vector<Kit::Atomic*>{none});
    EXPECT_EQ(m_List.Buckets()[1].Atomics, (std::vector<Kit::Atomic*>{a1, a2}));
    EXPECT_EQ(m_List.Buckets()[2].Atomics, std::vector<Kit::Atomic*>{b});
    // A new frame starts again at index 1 for whichever effect comes first.
    ED::CSceneSorter::EffectBucketCounter() = 0;
    m_List.Reset();
    m_List.Add(b);
    m_List.Add(a1);
    EXPECT_EQ(m_List.GetAtomicCount(), 2u);
    EXPECT_EQ(m_List.Buckets()[1].Atomics, std::vector<Kit::Atomic*>{b});
    EXPECT_EQ(m_List.Buckets()[2].Atomics, std::vector<Kit::Atomic*>{a1});
    // A second list of the same frame keeps the frame's numbering apart.
    ED::CEffectRenderList other;
    // The counter is not zeroed here. EffA held index 2 in m_List, but this list draws the next
    // number, 3, and so has 3 + 1 = 4 buckets.
    other.Add(a2);
    EXPECT_EQ(other.Buckets().size(), 4u);
    EXPECT_EQ(other.Buckets()[3].Atomics, std::vector<Kit::Atomic*>{a2});
}

TEST_F(EffectRenderListTest, BucketsDrawOncePerEffectInSortKeyOrder) {
    Kit::Atomic* a1 = MakeAtomic("EffA");  // key 5
    Kit::Atomic* c = MakeAtomic("EffC");   // key 9
    Kit::Atomic* b = MakeAtomic("EffB");   // key -3
    Kit::Atomic* a2 = MakeAtomic("EffA");
    Kit::Atomic* none = MakeAtomic(nullptr);
    m_List.Reset();
    for (Kit::Atomic* atomic : {a1, c, b, a2, none}) m_List.Add(atomic);
    std::vector<std::string> begun;
    // The callback runs once per effect, not per atomic: EffA has two atomics but appears once.
    // Bucket 0 has no effect to report and is drawn without a call.
    m_List.RenderEffectBuckets(0xFFFFFFFFu, 0xC0, [&](TwRw::CEffect* e) { begun.emplace_back(e->GetName()); });
    EXPECT_EQ(begun, (std::vector<std::string>{"EffB", "EffA", "EffC"}));
    // Keys -3, 5, 9 give the order B, A, C after bucket 0. Within a bucket the order of adding
    // holds, so a1 comes before a2.
    EXPECT_EQ(g_Drawn, (std::vector<Kit::Atomic*>{none, b, a1, a2, c}));
    EXPECT_EQ(g_DrawnUnder, (std::vector<std::string>{"", "EffB", "EffA", "EffA", "EffC"}));
    EXPECT_EQ(TwRw::GetCurrentEffect(), nullptr);
    // A pass mask other than all leaves bucket 0 out; buckets whose flags
    // miss the mask are skipped.
    g_Drawn.clear();
    m_List.RenderEffectBuckets(TwRw::EffectFlag_Valid, 0);
    EXPECT_EQ(g_Drawn, (std::vector<Kit::Atomic*>{b, a1, a2, c}));
    g_Drawn.clear();
    // Differs from the call before in the second argument alone, and that is enough to leave out
    // all three effects.
    m_List.RenderEffectBuckets(TwRw::EffectFlag_Valid, TwRw::EffectFlag_Valid);
    EXPECT_TRUE(g_Drawn.empty());
}

TEST_F(EffectRenderListTest, TheEntitysClipHeightCutsOrHidesTheModel) {
    ED::CLoadedModel model;
    model.Box = {{0, 0, 300}, {0, 0, 0}};  // from 0 to 300 above the clump
    // Drawn is the result expected from SetupAtomicClipping, Plane whether a clip plane should be
    // on afterwards. The normal points to the side that is kept. Clip height 500 puts the plane at
    // 1500, above the model's top at 1300: pointing down keeps everything, pointing up keeps
    // nothing. Clip height 100 puts it at 1100, inside the model.
    struct SCase {
        float ClipHeight;
        Kit::Vec3 Direction;
        bool SwapPending;
        bool Drawn;
        bool Plane;
    };
    // The clump stands at 1000 on ground 1000.
    const SCase cases[] = {
        {-1.0f, {0, 0, -1}, false, true, false},   // no clip height: drawn whole
        {0.0f, {0, 0, 1}, false, true, true},      // cut at the ground less 0.5
        {0.0f, {0, 0, -1}, false, false, false},   // the part below the ground: nothing
        {500.0f, {0, 0, -1}, false, true, true},   // above the top, normal down: drawn
        {500.0f, {0, 0, 1}, false, false, false},  // above the top, normal up: hidden
        {500.0f, {0, 0, -1}, true, false, false},  // the swap turns the normal up
        {100.0f, {0, 0, 1}, false, true, true},    // through the model
        {500.0f, {1, 0, 0}, false, true, true},    // a horizontal normal never hides
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ClipHeight << " " << c.Direction.z << " " << c.SwapPending);
        Kit::Clump* clump = MakeClump(1000.0f);
        Kit::Atomic* atomic = MakeAtomic("EffC", clump);
        CClipEntity entity;
        entity.ClipHeight = c.ClipHeight;
        entity.Direction = c.Direction;
        entity.SwapPending = c.SwapPending;
        ED::SClumpDisplayData* data = ED::GetClumpDisplayData(clump);
        data->DisplayEntity = static_cast<ED::IDisplayEntityView*>(&entity);
        data->LoadedModel = &model;
        data->GroundHeight = 1000.0f;
        // Both states start from known values, so that a 1 in the cull mode or an 8 in the plane
        // mask must come from the call under test and not from the case before.
        Kit::D3D9::SetRenderState(Gfx::RS_CLIPPLANEENABLE, 0);
        Kit::D3D9::SetRenderState(Gfx::RS_CULLMODE, 2);
        EXPECT_EQ(m_List.SetupAtomicClipping(atomic, Effect("EffC")), c.Drawn);
        // The state is a bit mask of planes; 8 is bit 3, that is clip plane 3. Cull mode 1 is
        // D3DCULL_NONE, so a cut model is drawn from both sides.
        EXPECT_EQ(State(Gfx::RS_CLIPPLANEENABLE), c.Plane ? 8u : 0u);
        if (c.Plane) EXPECT_EQ(State(Gfx::RS_CULLMODE), 1u);
        // The pass restores the clip-plane state and draws what is not hidden.
        g_Drawn.clear();
        Kit::D3D9::SetRenderState(Gfx::RS_CLIPPLANEENABLE, 0);
        // Despite its name this call also draws the atomic, through its render callback.
        m_List.PrepareAtomicEffect(atomic, Effect("EffC"), ED::RenderPassMain);
        EXPECT_EQ(g_Drawn.size(), c.Drawn ? 1u : 0u);
        EXPECT_EQ(State(Gfx::RS_CLIPPLANEENABLE), 0u);
        // The entity hears of the pass even when its model ends up hidden. The single entry also
        // shows that SetupAtomicClipping alone does not notify it.
        EXPECT_EQ(entity.Passes, std::vector<int32_t>{ED::RenderPassMain});
        // The entity dies with this iteration and the model with the test, while the clump lives
        // until TearDown; its data must not keep pointers to them.
        data->DisplayEntity = nullptr;
        data->LoadedModel = nullptr;
    }
}

TEST_F(EffectRenderListTest, TheMainPassSetsCullingAndTheFogVisibility) {
    TwRw::CEffect* a = Effect("EffA");
    Fx::Handle visible = a->GetD3DXEffect()->GetParameterByName(nullptr, "g_VisibleInFoW");
    ASSERT_NE(visible, nullptr);
    // Reads the live effect parameter after each draw: 0 for an entity in view, 1 for one that is
    // not.
    const auto fog = [&] {
        Gfx::Vec4 v{};
        a->GetD3DXEffect()->GetVector(visible, &v);
        return v.x;
    };
    Kit::Clump* clump = MakeClump(0.0f);
    Kit::Atomic* atomic = MakeAtomic("EffA", clump);
    CClipEntity entity;
    ED::SClumpDisplayData* data = ED::GetClumpDisplayData(clump);
    data->DisplayEntity = static_cast<ED::IDisplayEntityView*>(&entity);
    data->Flags = 0x04;  // culling off
    m_List.PrepareAtomicEffect(atomic, a, ED::RenderPassMain);
    EXPECT_EQ(State(Gfx::RS_CULLMODE), 1u);
    EXPECT_EQ(fog(), 0.0f);
    // Remembered in fog, or an atomic carrying the fog flag: visible 1.
    entity.Visible = false;
    data->Flags = 0;
    m_List.PrepareAtomicEffect(atomic, a, ED::RenderPassMain);
    EXPECT_EQ(State(Gfx::RS_CULLMODE), 2u);
    EXPECT_EQ(fog(), 1.0f);
    entity.Visible = true;
    m_List.PrepareAtomicEffect(atomic, a, ED::RenderPassMain);
    EXPECT_EQ(fog(), 0.0f);
    // The entity is visible again here, so the 1 below can come from nothing but the atomic's own
    // PlayerColor.
    TwRw::GetAtomData(atomic)->PlayerColor = 0x83;
    m_List.PrepareAtomicEffect(atomic, a, ED::RenderPassMain);
    EXPECT_EQ(fog(), 1.0f);
    // Outside the main pass the cull mode is left alone.
    Kit::D3D9::SetRenderState(Gfx::RS_CULLMODE, 3);
    m_List.PrepareAtomicEffect(atomic, a, ED::RenderPassOcclusion);
    EXPECT_EQ(State(Gfx::RS_CULLMODE), 3u);
    // An atomic without clump takes its own fog flag.
    Kit::Atomic* loose = MakeAtomic("EffA");
    // The parameter still holds 1 from the earlier draws. Reading 0 afterwards shows that it is
    // written for each atomic, not just when fog applies.
    m_List.PrepareAtomicEffect(loose, a, ED::RenderPassMain);
    EXPECT_EQ(fog(), 0.0f);
    // One draw for each of the six PrepareAtomicEffect calls above, the occlusion one included.
    EXPECT_EQ(g_Drawn.size(), 6u);
    data->DisplayEntity = nullptr;
}

// A clump with the preview mark gets its tint before it is drawn in the
// main pass; other clumps and passes do not ask for it.
TEST_F(EffectRenderListTest, PreviewClumpsAreTintedInTheMainPass) {
    std::vector<Kit::Clump*> tinted;
    m_Services.PreviewLook = [&](Kit::Clump* clump) { tinted.push_back(clump); };
    Kit::Clump* preview = MakeClump(0.0f);
    Kit::Clump* plain = MakeClump(0.0f);
    Kit::Atomic* a = MakeAtomic("EffA", preview);
    Kit::Atomic* b = MakeAtomic("EffA", plain);
    ED::GetClumpDisplayData(preview)->Flags = ED::kClumpFlagPreview;
    for (Kit::Atomic* atomic : {a, b}) m_List.PrepareAtomicEffect(atomic, Effect("EffA"), ED::RenderPassMain);
    // The preview atomic is drawn a second time in another pass: it appears twice in g_Drawn but
    // its clump once in tinted.
    m_List.PrepareAtomicEffect(a, Effect("EffA"), ED::RenderPassOcclusion);
    EXPECT_EQ(tinted, std::vector<Kit::Clump*>{preview});
    EXPECT_EQ(g_Drawn, (std::vector<Kit::Atomic*>{a, b, a}));
}

TEST_F(EffectRenderListTest, OcclusionAndFogOfWarPassesDrawUnderTheNamedEffects) {
    Kit::Atomic* none = MakeAtomic(nullptr);
    Kit::Atomic* a = MakeAtomic("EffA");  // names Occ
    Kit::Atomic* b = MakeAtomic("EffB");  // names FoWB
    Kit::Atomic* c = MakeAtomic("EffC");  // names neither
    m_List.Reset();
    for (Kit::Atomic* atomic : {none, a, b, c}) m_List.Add(atomic);
    // Atomics are drawn under the effect that their own effect names, so a is recorded under Occ
    // and not EffA. Atomics whose effect names none are skipped, as is the one without an effect.
    m_List.RenderOcclusionPass();
    EXPECT_EQ(g_Drawn, std::vector<Kit::Atomic*>{a});
    EXPECT_EQ(g_DrawnUnder, std::vector<std::string>{"Occ"});
    g_Drawn.clear();
    g_DrawnUnder.clear();
    std::vector<std::string> bound;
    // The hook receives the substitute effect FoWB, not EffB, so whatever it binds goes to the
    // effect that draws.
    m_Services.BindFogOfWar = [&](TwRw::CEffect* e) { bound.emplace_back(e->GetName()); };
    m_List.RenderFoWPass();
    EXPECT_EQ(g_Drawn, std::vector<Kit::Atomic*>{b});
    EXPECT_EQ(g_DrawnUnder, std::vector<std::string>{"FoWB"});
    EXPECT_EQ(bound, std::vector<std::string>{"FoWB"});
    EXPECT_EQ(TwRw::GetCurrentEffect(), nullptr);
}

TEST_F(EffectRenderListTest, ShadowCasterCornersAndCollectingFromAnotherList) {
    Kit::Atomic* a = MakeAtomic("EffA");
    a->GetFrame()->Translate({100, 0, 0}, Kit::Combine::Replace);
    Kit::Atomic* left = MakeAtomic("EffC");
    TwRw::GetAtomData(left)->Flags = 0x40;  // left out of the caster bounds
    Kit::Atomic* none = MakeAtomic(nullptr);
    m_List.Reset();
    for (Kit::Atomic* atomic : {a, left, none}) m_List.Add(atomic);
    std::vector<Kit::Vec3> points;
    m_List.CollectShadowCasterCorners(points);
    // Eight corners are one box, so just one atomic counted: the flagged one and the one without
    // an effect add nothing. The box encloses the sphere at x = 100 with radius 10, from 90 at the
    // first corner to 110 at the last.
    ASSERT_EQ(points.size(), 8u);
    EXPECT_EQ(points[0].x, 90.0f);
    EXPECT_EQ(points[7].x, 110.0f);
    EXPECT_EQ(points[7].z, 10.0f);
    ED::CEffectRenderList collected;
    // The filter is given the sphere in world space: its local centre is 0, and only the frame
    // moves it to x = 100. The other two stay at 0 and fail the test.
    collected.CollectFrom(m_List, [](const Kit::Sphere& s) { return s.center.x > 50.0f; });
    EXPECT_EQ(collected.GetAtomicCount(), 1u);
}

TEST_F(EffectRenderListTest, ParticleAtomicsAdvanceOutOfStepByAtMostATenthOfASecond) {
    std::vector<std::pair<Kit::Atomic*, float>> steps;
    m_Services.AdvanceParticles = [&steps](Kit::Atomic* atomic, float seconds) { steps.emplace_back(atomic, seconds); };
    std::vector<Kit::Atomic*> four;
    // The same effect for all four puts them in one bucket, where the position decides the step.
    for (int i = 0; i < 4; ++i) four.push_back(MakeAtomic("EffA"));
    Kit::Atomic* plain = MakeAtomic(nullptr);
    m_List.Reset();
    for (Kit::Atomic* atomic : four) m_List.Add(atomic);
    m_List.Add(plain);
    // Half a second is capped at 0.1: the bucket of four gets 0.095,
    // 0.0975, 0.1 and 0.1025; the default bucket's one atomic 0.095.
    m_List.UpdateParticleAtomics(0.5f);
    ASSERT_EQ(steps.size(), 5u);
    // The default bucket is advanced first although its atomic was added last, so the four start
    // at index 1.
    EXPECT_EQ(steps[0].first, plain);
    EXPECT_FLOAT_EQ(steps[0].second, 0.095f);
    // The capped 0.1 is multiplied by 0.95, 0.975, 1 and 1.025. The cap comes before the factor,
    // which is why the last step may exceed 0.1.
    const float expected[4] = {0.095f, 0.0975f, 0.1f, 0.1025f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(steps[1 + i].first, four[i]);
        EXPECT_FLOAT_EQ(steps[1 + i].second, expected[i]) << i;
    }
    steps.clear();
    m_List.UpdateParticleAtomics(0.02f);
    // Below the cap the same factors apply to the real time: 0.02 * 0.95 = 0.019 and 0.02 * 0.975
    // = 0.0195.
    EXPECT_FLOAT_EQ(steps[1].second, 0.019f);
    EXPECT_FLOAT_EQ(steps[2].second, 0.0195f);
}

}  // namespace EffectRenderListTests
