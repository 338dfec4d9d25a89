/*
 * Checks the class that draws pairs of terrain colour sets into a small texture.
 * GetColorCoordinate lists up to six sets and turns a pair into a horizontal coordinate; Render
 * asks a callback for the colour of each listed set and draws 36 columns, one for each ordered
 * pair. Both share the list, so a set must have been asked for before Render can use its colour.
 * The tests read draws, shader constants and vertices back from a recording device.
 */
#include <gtest/gtest.h>

#include <map>

#include "EDisplay/Services/Landscape/TerrainDynamicColors.h"
#include "Platform/Kit/Raster/Raster.h"
#include "TwRwExt/Effects/tests/EffectTestSupport.h"

namespace {

namespace Gfx = Platform::Gfx;

class TerrainDynamicColorsTest : public TwRwTest::CEffectsTest {
protected:
    void SetUp() override {
        CEffectsTest::SetUp();
        const char* file = "landscapeterraindynamiccolors.fx";
        Add("LandscapeTerrainDynamicColors.fx",
            TwRwTest::ReadSourceFile(std::string("Data/base/shr/graphics/effects/") + file));
        m_Folder->files[std::string(TwRw::kEffectFolderPS13) + "LandscapeTerrainDynamicColors.fx"] =
            TwRwTest::ReadSourceFile(std::string("Data/base/shr/graphics/effects/ps13/") + file);
        // The files must be in place before this. A failed assertion here keeps the test body from
        // running without the effect.
        ASSERT_NE(Create(), nullptr);
        ASSERT_NE(Load("LandscapeTerrainDynamicColors"), nullptr);
    }
    static Gfx::Recording::Device* Device() {
        return Gfx::Recording::Device::From(Platform::Kit::Engine::GetDevice());
    }
    Tw::CSignal0 m_Lost, m_Restored;
};

TEST_F(TerrainDynamicColorsTest, CoordinatesListSetsInOrderOfFirstUseUpToSix) {
    ED::CTerrainDynamicColors colors(m_Effects, &m_Lost, &m_Restored);
    // The first set's index counts sixths and the second's thirty-sixths. 100 is listed first as
    // index 0 and 200 as 1, giving 1/36; swapped, the pair gives 1/6.
    EXPECT_FLOAT_EQ(colors.GetColorCoordinate(100, 200), 0.0f / 6 + 1.0f / 36);
    EXPECT_FLOAT_EQ(colors.GetColorCoordinate(200, 100), 1.0f / 6 + 0.0f / 36);
    EXPECT_FLOAT_EQ(colors.GetColorCoordinate(100, 100), 0.0f);
    // Adds 300 to 600, which fills the list to six and gives 600 the index 5 used below.
    for (uint32_t set = 300; set < 700; set += 100) colors.GetColorCoordinate(set, set);
    ASSERT_EQ(colors.GetColorSets().size(), 6u);
    // A seventh set shares index 0 and is not listed.
    EXPECT_FLOAT_EQ(colors.GetColorCoordinate(999, 600), 0.0f / 6 + 5.0f / 36);
    EXPECT_EQ(colors.GetColorSets().size(), 6u);
}

TEST_F(TerrainDynamicColorsTest, RenderDrawsTheColumnsWithTheSetColours) {
    ED::CTerrainDynamicColors colors(m_Effects, &m_Lost, &m_Restored);
    ASSERT_NE(colors.GetRaster(), nullptr);
    EXPECT_EQ(colors.GetRaster()->GetWidth(), 1024);
    EXPECT_EQ(colors.GetRaster()->GetHeight(), 4);

    int asked = 0;
    const uint64_t before = Device()->DrawCount();
    colors.Render([&](uint32_t) {
        ++asked;
        return ED::SColor4{1, 0, 0, 1};
    });
    ASSERT_EQ(Device()->DrawCount(), before + 1);
    EXPECT_EQ(asked, 0);  // no set listed yet
    {
        const auto& draw = Device()->LastDraw();
        // 36 columns of 4 vertices and 2 triangles each.
        EXPECT_EQ(draw.numVertices, 144u);
        EXPECT_EQ(draw.primitiveCount, 72u);
        float c[7][4];
        // Register 15, read as scale and offset, takes (0, 0) to (-1, 1) and (1, 1) to (1, -1).
        // The six after it hold the set colours, grey with alpha 0 while no set is listed.
        Device()->GetVertexShaderConstantF(15, &c[0][0], 7);
        EXPECT_EQ(std::vector<float>(c[0], c[0] + 4), (std::vector<float>{2, -2, -1, 1}));
        for (int i = 1; i < 7; ++i)
            EXPECT_EQ(std::vector<float>(c[i], c[i] + 4), (std::vector<float>{0.5f, 0.5f, 0.5f, 0.0f})) << i;
    }

    const std::map<uint32_t, ED::SColor4> sets = {{7, {1, 0, 0, 1}}, {9, {0, 0, 1, 0.5f}}};
    // Set 9 comes first in the call, so its colour goes to register 16 and that of set 7 to 17,
    // whatever their order in the map.
    colors.GetColorCoordinate(9, 7);
    colors.Render([&](uint32_t id) { return sets.at(id); });
    float c[2][4];
    Device()->GetVertexShaderConstantF(16, &c[0][0], 2);
    EXPECT_EQ(std::vector<float>(c[0], c[0] + 4), (std::vector<float>{0, 0, 1, 0.5f}));
    EXPECT_EQ(std::vector<float>(c[1], c[1] + 4), (std::vector<float>{1, 0, 0, 1}));

    // The quads: column k from set k / 6 to set k mod 6.
    Platform::ComPtr<Gfx::IVertexBuffer> stream;
    uint32_t offset = 0, stride = 0;
    Device()->GetStreamSource(0, stream.ReleaseAndGetAddressOf(), &offset, &stride);
    EXPECT_EQ(stride, 12u);
    const auto bytes = Device()->Contents(stream.Get());
    ASSERT_EQ(bytes.size(), 1728u);
    // A quad is 4 vertices of 3 floats. Quad 8 = 1 * 6 + 2 starts at 1/6 + 2/36 = 8/36, the
    // coordinate of that pair; the third float is set 1 on the left and 2 on the right.
    const float* q = reinterpret_cast<const float*>(bytes.data()) + 8 * 12;  // quad 8: sets 1 and 2
    EXPECT_NEAR(q[0], 8.0f / 36, 1e-5);
    EXPECT_EQ(q[2], 1.0f);
    EXPECT_NEAR(q[3], 9.0f / 36, 1e-5);
    EXPECT_EQ(q[5], 2.0f);
    EXPECT_EQ(q[7], 1.0f);  // the lower edge
}

TEST_F(TerrainDynamicColorsTest, TheTextureGoesWithTheDeviceAndNothingIsDrawnWithoutIt) {
    ED::CTerrainDynamicColors colors(m_Effects, &m_Lost, &m_Restored);
    Tw::InvokeSlots0(m_Lost);
    EXPECT_EQ(colors.GetRaster(), nullptr);
    const uint64_t before = Device()->DrawCount();
    // A null callback works here because no set is listed, so there is no colour to ask for.
    colors.Render(nullptr);
    EXPECT_EQ(Device()->DrawCount(), before);
    Tw::InvokeSlots0(m_Restored);
    ASSERT_NE(colors.GetRaster(), nullptr);
    colors.Render(nullptr);
    EXPECT_EQ(Device()->DrawCount(), before + 1);

    // Without the effect nothing is drawn either.
    ED::CTerrainDynamicColors none(nullptr, nullptr, nullptr);
    none.Render(nullptr);
    EXPECT_EQ(Device()->DrawCount(), before + 1);
}

}  // namespace
