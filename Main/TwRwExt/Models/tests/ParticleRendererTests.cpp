// The particle render function: vertex formats, the effect's constant-colour
// parameters, blends saved and restored, and the draw runs.

#include <gtest/gtest.h>

#include <cstring>

#include "Platform/Gfx/VertexFormat.h"
#include "Platform/Kit/D3D9/Driver.h"
#include "Platform/Kit/Particles/Particles.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "TwRwExt/Effects/tests/EffectTestSupport.h"
#include "TwRwExt/Models/ParticleRenderer.h"
#include "TwRwExt/Pipeline/EffectPipeline.h"

namespace Kit = Platform::Kit;
namespace Gfx = Platform::Gfx;
namespace D3D9 = Platform::Kit::D3D9;
namespace Fx = TwRw::Fx;

namespace {

// The colour and its switch start at 9, a value that no test expects, so a parameter the renderer
// did not write is noticed.
constexpr const char* kParticleEffect =
    "// tw-effect 1\n"
    "float4 PrtConstantColor : PrtConstantColor = {9, 9, 9, 9};\n"
    "float PrtConstantColorEnable : PrtConstantColorEnable = 9;\n"
    "bool PrtVertexColorEnable : PrtVertexColorEnable = false;\n"
    "technique T { pass P0 { } }\n";

// The rows show what each part adds: a position takes 12 bytes, a normal 12 more, a colour 4 and a
// texture coordinate pair 8. The last row has position, point size, colour and coordinates: 12 + 4
// + 4 + 8 = 28. A constant UV gives the same vertex as a UV per particle.
TEST(ParticleVertexFormat, FollowsTheTankFlags) {
    const struct {
        uint32_t data, platform, size, fvf;
    } cases[] = {
        {Kit::PTANK_DATA_POSITION, 0, 12, 0x2},
        {Kit::PTANK_DATA_POSITION | Kit::PTANK_DATA_NORMAL, 0, 24, 0x12},
        {Kit::PTANK_DATA_POSITION | Kit::PTANK_DATA_COLOR, 0, 16, 0x42},
        {Kit::PTANK_DATA_POSITION | Kit::PTANK_DATA_UV, 0, 20, 0x102},
        {Kit::PTANK_DATA_POSITION | Kit::PTANK_DATA_CONSTANT_UV, 0, 20, 0x102},
        {Kit::PTANK_DATA_POSITION | Kit::PTANK_DATA_COLOR | Kit::PTANK_DATA_UV, Kit::PTANK_POINTSIZE, 28, 0x162},
    };
    for (const auto& c : cases) {
        Kit::PTank* tank = Kit::PTank::Create(1, c.data, c.platform);
        const TwRw::SParticleVertexFormat f = TwRw::GetParticleVertexFormat(tank);
        EXPECT_EQ(f.Size, c.size) << c.data;
        EXPECT_EQ(f.Fvf, c.fvf) << c.data;
        EXPECT_EQ(f.Size, Gfx::FvfVertexSize(f.Fvf));
        EXPECT_EQ(tank->VertexStride(), f.Size);  // the kit's copy has the same layout
        Kit::PTank::Destroy(tank);
    }
}

// Opens a scene and an effect scope around each test, because the renderer draws with the effect
// that is current. The tests then read back the effect parameters, the device states and the trace
// of device calls.
class ParticleRendererTest : public TwRwTest::CEffectsTest {
protected:
    void SetUp() override {
        CEffectsTest::SetUp();
        AddBoth("Particle.fx", kParticleEffect);
        // Has to be set before Create(), since the effect manager builds its pipeline through this
        // maker.
        TwRw::SetEffectPipelineMaker(&TwRw::CreateEffectPipeline);
        ASSERT_NE(Create(), nullptr);
        m_Effect = Load("Particle");
        ASSERT_NE(m_Effect, nullptr);
        Platform::Kit::Engine::GetDevice()->BeginScene();
        ASSERT_TRUE(TwRw::BeginEffectScope(m_Effect));
    }
    // Runs even when an ASSERT stopped SetUp() half way, hence the null checks. The effect scope
    // is closed before the scene, and the tanks go before the base class takes the engine down.
    void TearDown() override {
        if (m_Effect != nullptr) TwRw::EndEffectScope(m_Effect);
        if (Platform::Kit::Engine::GetDevice() != nullptr) Platform::Kit::Engine::GetDevice()->EndScene();
        for (Kit::PTank* tank : m_Tanks) Kit::PTank::Destroy(tank);
        TwRw::SetParticleEffect(nullptr);
        CEffectsTest::TearDown();
    }
    // The fixture owns the tank and destroys it in TearDown(). All its particles are active, so
    // the particle count is also the number drawn.
    Kit::PTank* MakeTank(int particles, uint32_t data, uint32_t platform = 0) {
        Kit::PTank* tank = Kit::PTank::Create(particles, data, platform);
        tank->SetActiveCount(particles);
        m_Tanks.push_back(tank);
        return tank;
    }
    Gfx::Vec4 Vector(const char* name) {
        Fx::IEffect* fx = m_Effect->GetD3DXEffect();
        Gfx::Vec4 v{};
        fx->GetVector(fx->GetParameterByName(nullptr, name), &v);
        return v;
    }
    // Starts at -1, so a failed lookup cannot pass for the 0 or 1 that the tests expect.
    float Float(const char* name) {
        Fx::IEffect* fx = m_Effect->GetD3DXEffect();
        float v = -1;
        fx->GetFloat(fx->GetParameterByName(nullptr, name), &v);
        return v;
    }
    bool Bool(const char* name) {
        Fx::IEffect* fx = m_Effect->GetD3DXEffect();
        bool v = false;
        fx->GetBool(fx->GetParameterByName(nullptr, name), &v);
        return v;
    }
    static uint32_t State(uint32_t state) {
        uint32_t v = 0;
        D3D9::GetRenderState(state, &v);
        return v;
    }
    static uint32_t StageState(uint32_t type) {
        uint32_t v = 0;
        D3D9::GetTextureStageState(0, type, &v);
        return v;
    }

    TwRw::CEffect* m_Effect = nullptr;
    std::vector<Kit::PTank*> m_Tanks;
};



TEST_F(ParticleRendererTest, VertexColoursOrTheTanksConstantColour) {
    // Sets the shade mode to a value other than the one the renderer draws with, so that both the
    // switch to 1 and the return to 2 appear in the trace.
    D3D9::SetRenderState(Gfx::RS_SHADEMODE, Gfx::SHADE_GOURAUD);
    Kit::PTank* coloured = MakeTank(2, Kit::PTANK_DATA_POSITION | Kit::PTANK_DATA_COLOR);
    ASSERT_TRUE(TwRw::RenderParticleTank(coloured, nullptr));
    // A tank with vertex colours must also clear the constant colour, or the values of an earlier
    // tank would stay in the effect.
    EXPECT_EQ(Vector("PrtConstantColor"), (Gfx::Vec4{0, 0, 0, 0}));
    EXPECT_FLOAT_EQ(Float("PrtConstantColorEnable"), 0.0f);
    EXPECT_TRUE(Bool("PrtVertexColorEnable"));
    EXPECT_EQ(StageState(Gfx::TSS_COLOROP), Gfx::TOP_SELECTARG2);  // no texture
    EXPECT_EQ(StageState(Gfx::TSS_COLORARG2), Gfx::TA_DIFFUSE);
    EXPECT_EQ(State(Gfx::RS_SHADEMODE), Gfx::SHADE_GOURAUD);  // restored
    EXPECT_TRUE(Platform::ExpectSubsequence(DeviceTrace(), {"SetRenderState(SHADEMODE,1)", "DrawIndexedPrimitive",
                                                            "SetRenderState(SHADEMODE,2)"}));

    Kit::PTank* plain = MakeTank(2, Kit::PTANK_DATA_POSITION);
    // Each channel is divided by 255, so 51 becomes 0.2. The effect gets an alpha of 1 although
    // the tank has 128; that alpha goes to the texture factor, whose bytes are alpha, red, green,
    // blue: 80 FF 33 00.
    plain->SetConstantColour({255, 51, 0, 128});
    ASSERT_TRUE(TwRw::RenderParticleTank(plain, nullptr));
    const Gfx::Vec4 c = Vector("PrtConstantColor");
    EXPECT_FLOAT_EQ(c.x, 1.0f);
    EXPECT_FLOAT_EQ(c.y, 0.2f);
    EXPECT_FLOAT_EQ(c.w, 1.0f);
    EXPECT_FLOAT_EQ(Float("PrtConstantColorEnable"), 1.0f);
    EXPECT_FALSE(Bool("PrtVertexColorEnable"));
    EXPECT_EQ(State(Gfx::RS_TEXTUREFACTOR), 0x80FF3300u);
    EXPECT_EQ(StageState(Gfx::TSS_COLORARG2), Gfx::TA_TFACTOR);
    EXPECT_EQ(State(Gfx::RS_SHADEMODE), Gfx::SHADE_GOURAUD);
}

// Source and destination blend return to their earlier values after the draw. The alpha blend
// switch does not: it stays at 1 after the tank with its own blend and is set to 0 by the next
// tank, which has none.
TEST_F(ParticleRendererTest, ATanksOwnBlendIsSavedAndRestored) {
    D3D9::SetRenderState(Gfx::RS_SRCBLEND, 2);
    D3D9::SetRenderState(Gfx::RS_DESTBLEND, 1);
    Kit::PTank* own = MakeTank(1, Kit::PTANK_DATA_POSITION);
    own->SetBlend(5, 6);
    // Drops the two SetRenderState calls made above, so the trace holds only what the renderer
    // does.
    DeviceTrace().Clear();
    ASSERT_TRUE(TwRw::RenderParticleTank(own, nullptr));
    EXPECT_TRUE(Platform::ExpectSubsequence(DeviceTrace(), {"SetRenderState(SRCBLEND,5)", "DrawIndexedPrimitive",
                                                            "SetRenderState(SRCBLEND,2)"}));
    EXPECT_EQ(State(Gfx::RS_SRCBLEND), 2u);
    EXPECT_EQ(State(Gfx::RS_DESTBLEND), 1u);
    EXPECT_EQ(State(Gfx::RS_ALPHABLENDENABLE), 1u);

    Kit::PTank* model = MakeTank(1, Kit::PTANK_DATA_POSITION);  // the model's blend only: no BLENDSET
    ASSERT_TRUE(TwRw::RenderParticleTank(model, nullptr));
    EXPECT_EQ(State(Gfx::RS_ALPHABLENDENABLE), 0u);
    EXPECT_EQ(State(Gfx::RS_SRCBLEND), 2u);
}

// A quad has four vertices, and 16-bit indices reach 16383 whole quads: 65532 vertices and 32766
// triangles. Each run raises the base vertex by 65532 instead of using larger indices. Four runs
// draw 4 * 16383 = 65532 particles, and the last one draws the 3 that are left with 12 vertices
// and 6 triangles.
TEST_F(ParticleRendererTest, DrawsInRunsThe16BitIndicesAllow) {
    Kit::PTank* quads = MakeTank(65535, Kit::PTANK_DATA_POSITION);
    DeviceTrace().Clear();
    ASSERT_TRUE(TwRw::RenderParticleTank(quads, nullptr));
    EXPECT_TRUE(Platform::ExpectSubsequence(
        DeviceTrace(), {"DrawIndexedPrimitive(TRIANGLELIST,0,0,65532,0,32766)",
                        "DrawIndexedPrimitive(TRIANGLELIST,65532,0,65532,0,32766)",
                        "DrawIndexedPrimitive(TRIANGLELIST,131064,0,65532,0,32766)",
                        "DrawIndexedPrimitive(TRIANGLELIST,196596,0,65532,0,32766)",
                        "DrawIndexedPrimitive(TRIANGLELIST,262128,0,12,0,6)"}));
    EXPECT_EQ(Platform::Count(DeviceTrace(), "DrawIndexedPrimitive"), 5u);

    Kit::PTank* sprites = MakeTank(65535, Kit::PTANK_DATA_POSITION, Kit::PTANK_POINTSIZE);
    sprites->SetPointSize(4.0f);
    DeviceTrace().Clear();
    ASSERT_TRUE(TwRw::RenderParticleTank(sprites, nullptr));
    // A point sprite takes one vertex and no indices, so the index limit does not apply and one
    // call draws all 65535.
    EXPECT_EQ(Platform::Count(DeviceTrace(), "DrawPrimitive(POINTLIST,0,65535)"), 1u);
    EXPECT_EQ(Platform::Count(DeviceTrace(), "DrawPrimitive"), 1u);
    // Both point states must be off again, or later draws would inherit them.
    EXPECT_EQ(State(Gfx::RS_POINTSPRITEENABLE), 0u);
    EXPECT_EQ(State(Gfx::RS_POINTSCALEENABLE), 0u);
}

// Goes through the tank's own Render(), which shows that the callback was really installed on the
// emitter's tank. Three particles give 12 vertices and 6 triangles.
TEST_F(ParticleRendererTest, ParticleAtomicsTanksUseTheRenderer) {
    Kit::Atomic* atomic = Kit::Atomic::Create();
    atomic->SetParticleData(new Kit::ParticleData);
    Kit::EmitterProps props;
    props.maxParticles = 3;
    atomic->GetParticleData()->emitters.emplace_back(new Kit::Emitter(props));
    TwRw::UseParticleRenderer(atomic, nullptr);
    // This tank belongs to the emitter. It is not added to m_Tanks, since TearDown() would then
    // destroy it a second time.
    Kit::PTank* tank = atomic->GetParticleData()->emitters[0]->GetTank();
    EXPECT_EQ(tank->GetRenderCallBack(), &TwRw::RenderParticleTank);
    tank->SetActiveCount(3);
    DeviceTrace().Clear();
    EXPECT_TRUE(tank->Render());
    EXPECT_EQ(Platform::Count(DeviceTrace(), "DrawIndexedPrimitive(TRIANGLELIST,0,0,12,0,6)"), 1u);
    Kit::Atomic::Destroy(atomic);
}

}  // namespace
