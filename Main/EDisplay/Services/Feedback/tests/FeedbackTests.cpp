// The display's feedback services: command acknowledgement markers and
// their ageing, the aura quads and their one vertex buffer on the
// recording device, and the player colour tables over a fake logic.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "EDisplay/Services/Display/DisplayNeighbours.h"
#include "EDisplay/Services/Feedback/Auras.h"
#include "EDisplay/Services/Feedback/CommandAcknowledgments.h"
#include "EDisplay/Services/Feedback/PlayerColors.h"
#include "EDisplay/Services/Utils/ClumpDisplayData.h"
#include "Platform/Common/Trace.h"
#include "Platform/Kit/D3D9/Driver.h"
#include "Platform/Kit/Raster/Texture.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/Geometry.h"
#include "Platform/Kit/Scene/World.h"
#include "Platform/Kit/Testing/KitTest.h"
#include "TwRwExt/Effects/tests/EffectTestSupport.h"
#include "TwRwExt/Engine/AtomData.h"
#include "TwRwExt/Pipeline/EffectPipeline.h"

namespace {

namespace Kit = Platform::Kit;

class CommandAcknowledgments : public Kit::Testing::KitDataTest {
protected:
    void SetUp() override {
        KitDataTest::SetUp();
        ASSERT_GE(TwRw::RegisterAtomDataPlugin(), 0);
        m_World = Kit::World::Create(Kit::BBox{{10000, 10000, 10000}, {-10000, -10000, -10000}});
        m_Settings.Model = 4;
        m_Settings.Duration = 2.0f;
        m_Settings.Instantiate = [this](uint32_t model) -> Kit::Clump* {
            if (model != 4) return nullptr;
            Kit::Clump* clump = Kit::Clump::Create();
            clump->SetFrame(Kit::Frame::Create());
            Kit::Geometry* geometry = Kit::Geometry::Create(3, 1, Kit::GEO_POSITIONS, 1);
            Kit::Atomic* atomic = Kit::Atomic::Create();
            atomic->SetGeometry(geometry, 0)->SetFrame(clump->GetFrame());
            Kit::Geometry::Destroy(geometry);
            clump->AddAtomic(atomic);
            ++m_Made;
            return clump;
        };
        m_Settings.SurfaceHeight = [](float x, float) { return x / 100.0f; };
        m_Settings.World = [this] { return m_World; };
    }
    void TearDown() override {
        Kit::World::Destroy(m_World);
        KitDataTest::TearDown();
    }
    Kit::World* m_World = nullptr;
    ED::SAcknowledgmentSettings m_Settings;
    int m_Made = 0;
};

TEST_F(CommandAcknowledgments, MarkersStandOnTheSurfaceAndGoOldestFirstWhenTheirTimeIsUp) {
    const uint8_t red[4] = {200, 10, 20, 255};
    {
        ED::CCommandAcknowledgments acks(m_Settings);
        acks.Update(10.0f);
        acks.Add(500, 0, red);
        acks.Update(11.0f);
        acks.Add(700, 0, red);
        ASSERT_EQ(acks.GetCount(), 2u);
        Kit::Clump* first = acks.GetMarker(0);
        EXPECT_EQ(first->GetWorld(), m_World);
        EXPECT_FLOAT_EQ(first->GetFrame()->GetLTM()->pos.z, 5.0f);
        EXPECT_EQ(TwRw::GetAtomData(first->Atomics()[0])->Color[0], 200);
        // The first marker goes at 12 (made at 10, two seconds long), the
        // second, still young, stays and stops the removal.
        acks.Update(11.99f);
        EXPECT_EQ(acks.GetCount(), 2u);
        acks.Update(12.0f);
        ASSERT_EQ(acks.GetCount(), 1u);
        EXPECT_FLOAT_EQ(acks.GetMarker(0)->GetFrame()->GetLTM()->pos.x, 700.0f);
        EXPECT_EQ(m_World->Clumps().size(), 1u);
        acks.Update(13.0f);
        EXPECT_EQ(acks.GetCount(), 0u);
        // The destructor takes what is left out of the world.
        acks.Add(1, 1, red);
    }
    EXPECT_TRUE(m_World->Clumps().empty());
    // No model, or one that cannot be made: nothing.
    for (uint32_t model : {0u, 9u}) {
        m_Settings.Model = model;
        ED::CCommandAcknowledgments acks(m_Settings);
        acks.Add(1, 1, red);
        EXPECT_EQ(acks.GetCount(), 0u);
    }
}

// A trivial "Aura" effect for the recording device.
std::string AuraEffectText() {
    return "// tw-effect 1\n#include \"Common.fxh\"\ntexture Diffuse0 : Diffuse0;\ntechnique T { pass P0 { } }\n";
}

class Auras : public TwRwTest::CEffectsTest {
protected:
    void SetUp() override {
        CEffectsTest::SetUp();
        Add("Aura.fx", AuraEffectText());
        ASSERT_NE(Create(), nullptr);
        ASSERT_GE(TwRw::RegisterAtomDataPlugin(), 0);
        ASSERT_TRUE(ED::RegisterClumpDisplayDataPlugin());
    }
    ED::SAuraSettings Settings(bool texture = true) {
        ED::SAuraSettings settings;
        settings.AuraRadius = 100.0f;
        settings.AuraHeight = 20.0f;
        settings.Texture = texture ? Kit::Texture::Create(nullptr) : nullptr;
        settings.Effects = m_Effects;
        settings.SurfaceHeight = [](float, float y) { return y / 10.0f; };
        settings.DeviceLost = &m_DeviceLost;
        return settings;
    }
    static size_t Buffers() { return Platform::Count(DeviceTrace(), "CreateVertexBuffer"); }
    // The auras' step of a frame.
    static void Draw(ED::CAuras& auras) {
        Device()->BeginScene();
        auras.Render();
        Device()->EndScene();
    }
    Tw::CSignal0 m_DeviceLost;
};

TEST_F(Auras, EachSetMaskBitIsOneQuadInItsColumn) {
    ED::CAuras auras(Settings());
    // Mask 0x5: columns 0 and 2; radius 0 takes AuraRadius; the height is
    // the surface plus AuraHeight.
    auras.AddAura(1000, 500, 0x5, 0, 0, 0);
    auras.AddAura(0, 0, 0x0, 10, 10, 0);
    const std::vector<float> v = auras.BuildVertices();
    ASSERT_EQ(v.size(), 2u * 6u * 6u);
    // First quad, column 0: left-bottom then right-bottom.
    EXPECT_FLOAT_EQ(v[0], 900.0f);
    EXPECT_FLOAT_EQ(v[1], 400.0f);
    EXPECT_FLOAT_EQ(v[2], 50.0f + 20.0f);
    EXPECT_FLOAT_EQ(v[4], 0.0f);
    EXPECT_FLOAT_EQ(v[6], 1100.0f);
    EXPECT_FLOAT_EQ(v[10], 0.25f);
    // Second quad, column 2: u from 0.5 to 0.75.
    EXPECT_FLOAT_EQ(v[36 + 4], 0.5f);
    EXPECT_FLOAT_EQ(v[36 + 6 + 4], 0.75f);

    // A quarter turn takes the right-bottom corner (dx, dy) = (r, -r) to
    // (r, r); moving keeps the height; an index beyond the list is ignored.
    auras.ClearAuras();
    auras.AddAura(0, 0, 0x1, 30, 10, 0);
    auras.MoveAura(0, 100, 0, static_cast<float>(M_PI / 2));
    auras.MoveAura(5, 0, 0, 0);
    const std::vector<float> turned = auras.BuildVertices();
    ASSERT_EQ(turned.size(), 36u);
    EXPECT_NEAR(turned[6], 100.0f + 10.0f, 1e-4f);
    EXPECT_NEAR(turned[7], 30.0f, 1e-4f);
    EXPECT_FLOAT_EQ(turned[8], 20.0f);

    // An entity aura sits at the clump on its ground height with its mask.
    Kit::Clump* clump = Kit::Clump::Create();
    clump->SetFrame(Kit::Frame::Create());
    clump->GetFrame()->Translate({40, 50, 60}, Kit::Combine::Replace);
    ED::GetClumpDisplayData(clump)->GroundHeight = 3.0f;
    ED::GetClumpDisplayData(clump)->Aura = 0x8;
    auras.AddEntityAura(clump, 0.0f);
    ASSERT_EQ(auras.GetEntityAuras().size(), 1u);
    const ED::SAura& aura = auras.GetEntityAuras()[0];
    EXPECT_FLOAT_EQ(aura.X, 40.0f);
    EXPECT_FLOAT_EQ(aura.Z, 3.0f);
    EXPECT_EQ(aura.Mask, 0x8);
    // Entity auras come before position auras in a column; radius 0 gives
    // AuraRadius.
    auras.AddAura(0, 0, 0x8, 5, 5, 0);
    const std::vector<float> both = auras.BuildVertices();
    ASSERT_EQ(both.size(), 36u * 3u);
    EXPECT_FLOAT_EQ(both[36], 40.0f - 100.0f);
    EXPECT_FLOAT_EQ(both[72], -5.0f);
    Kit::Clump::Destroy(clump);
}

TEST_F(Auras, OneBufferServesUntilTheQuadCountChangesOrTheDeviceResets) {
    ED::CAuras auras(Settings());
    const size_t before = Buffers();
    Draw(auras);  // nothing to draw: no buffer
    EXPECT_EQ(Buffers(), before);
    auras.AddAura(0, 0, 0x3, 0, 0, 0);
    const uint64_t draws = Device()->DrawCount();
    Draw(auras);
    Draw(auras);
    EXPECT_EQ(Buffers(), before + 1);
    EXPECT_EQ(auras.GetBufferBytes(), 2u * ED::kAuraQuadBytes);
    EXPECT_EQ(Device()->DrawCount(), draws + 2);
    EXPECT_EQ(Device()->LastDraw().primitiveCount, 4u);
    auras.AddAura(0, 0, 0x1, 0, 0, 0);
    Draw(auras);
    EXPECT_EQ(Buffers(), before + 2);
    Tw::InvokeSlots0(m_DeviceLost);
    EXPECT_EQ(auras.GetBufferBytes(), 0u);
    Draw(auras);
    EXPECT_EQ(Buffers(), before + 3);
    EXPECT_EQ(auras.GetBufferBytes(), 3u * ED::kAuraQuadBytes);
    // Depth writes are on again after the auras.
    uint32_t zwrite = 0;
    Kit::D3D9::GetRenderState(Platform::Gfx::RS_ZWRITEENABLE, &zwrite);
    EXPECT_EQ(zwrite, 1u);

    // Without texture nothing is drawn.
    ED::CAuras bare(Settings(false));
    bare.AddAura(0, 0, 0x1, 0, 0, 0);
    Draw(bare);
    EXPECT_EQ(Buffers(), before + 3);
}

// The logic's indices per player (a negative one: not set).
class CColourLogic final : public ED::IDisplayGameLogic {
public:
    void GetTerrainNodeSize(int32_t& width, int32_t& height) const override { width = height = 0; }
    ED::IDisplayWeatherHandler* GetWeatherHandler() const override { return nullptr; }
    const void* GetPlayerExplorationHandler(uint32_t) const override { return nullptr; }
    void GetPlayerColorIndices(uint32_t player, int32_t& color, int32_t& logo, int32_t& pattern) const override {
        color = Colors[player], logo = Logos[player], pattern = Patterns[player];
    }
    std::array<int32_t, 9> Colors{-1, -1, -1, -1, -1, -1, -1, -1, -1};
    std::array<int32_t, 9> Logos{-1, -1, -1, -1, -1, -1, -1, -1, -1};
    std::array<int32_t, 9> Patterns{-1, -1, -1, -1, -1, -1, -1, -1, -1};
};

ED::SPlayerColorLists ColourLists() {
    ED::SPlayerColorLists lists;
    // Blue, green, red, alpha from the lowest byte up: colour k has red k,
    // green 10 + k and blue 20 + k.
    for (uint32_t k = 0; k < 10; ++k) lists.Colors.push_back((k << 16) | ((10 + k) << 8) | (20 + k));
    lists.Logos = {101, 102, 103};
    lists.Patterns = {201, 202};
    lists.MiniMapColors = {0xFF000001u, 0xFF000002u, 0xFF000003u};
    return lists;
}

TEST(PlayerColors, TheLogicsIndicesPickTheTableEntriesAndANotificationRestoresTheDefaults) {
    Tw::TSignal1<bool> notification;
    ED::CPlayerColors colours(ColourLists(), &notification);
    CColourLogic logic;
    colours.SetGameLogic(&logic);
    logic.Colors[2] = 7;
    logic.Logos[2] = 2;
    logic.Patterns[2] = 1;
    colours.UpdatePlayerColors();
    // Player 2 took colour 7: bytes red, green, blue, 255; packed as
    // b3 << 24 | b0 << 16 | b1 << 8 | b2.
    EXPECT_EQ(colours.GetColorBytes(2), (std::array<uint8_t, 4>{7, 17, 27, 255}));
    EXPECT_EQ(colours.GetPackedColor(2), 0xFF07111Bu);
    EXPECT_FLOAT_EQ(colours.GetFloatColor(2)[1], 17.0f / 255.0f);
    EXPECT_EQ(colours.GetLogoTexture(2), 103u);
    EXPECT_EQ(colours.GetPatternTexture(2), 202u);
    // Colour index 7 lies beyond the minimap colours: the first one.
    EXPECT_EQ(colours.GetMiniMapColor(2), 0xFF000001u);
    // -1: the player's own number, logo and pattern 0.
    EXPECT_EQ(colours.GetColorBytes(5)[0], 5);
    EXPECT_EQ(colours.GetLogoTexture(5), 101u);
    EXPECT_EQ(colours.GetMiniMapColor(1), 0xFF000002u);
    // The float table is what the effect pipeline tints with.
    EXPECT_EQ(TwRw::GetPlayerColorTable(), colours.GetFloatColor(0));
    EXPECT_EQ(ED::GetPackedPlayerColors()[2], 0xFF07111Bu);

    Tw::EmitSignal1(notification, true);
    EXPECT_EQ(colours.GetColorBytes(2)[0], 2);
    EXPECT_EQ(colours.GetLogoTexture(2), 101u);
}

TEST(PlayerColors, IndicesOutsideTheListsFallBackToTheDefaults) {
    ED::CPlayerColors colours(ColourLists(), nullptr);
    CColourLogic logic;
    colours.SetGameLogic(&logic);
    logic.Colors[3] = 10;  // one past the table
    logic.Logos[3] = 3;
    logic.Patterns[3] = 1000;
    colours.UpdatePlayerColors();
    EXPECT_EQ(colours.GetColorBytes(3)[0], 3);
    EXPECT_EQ(colours.GetLogoTexture(3), 101u);
    EXPECT_EQ(colours.GetPatternTexture(3), 201u);
    // A table shorter than the players: a player beyond it takes entry 0.
    ED::SPlayerColorLists few = ColourLists();
    few.Colors.resize(4);
    ED::CPlayerColors short_(few, nullptr);
    EXPECT_EQ(short_.GetColorBytes(6)[0], 0);
    EXPECT_EQ(short_.GetColorBytes(3)[0], 3);
    // Copying between players inside the tables; others change nothing.
    colours.CopyPlayerColors(0, 3);
    EXPECT_EQ(colours.GetColorBytes(0)[0], 3);
    colours.CopyPlayerColors(9, 3);
    colours.CopyPlayerColors(1, 12);
    EXPECT_EQ(colours.GetColorBytes(1)[0], 1);
}

}  // namespace
