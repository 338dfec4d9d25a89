// The territory borders over a territory manager of the test's own (a fake:
// territories with owners and border points): how the pins are bucketed by
// owner and cell, which are drawn and in which batches and colours, and the
// instanced copies of the pin model.

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "EDisplay/Config/DisplayProps.h"
#include "EDisplay/Services/Culling/VisibleCellSet.h"
#include "EDisplay/Services/Feedback/PlayerColors.h"
#include "EDisplay/Services/Overlays/TerritoryBorders.h"
#include "EDisplay/Services/Overlays/tests/OverlayTestSupport.h"
#include "EGameLogic/Territory/TerritoryManager.h"
#include "Platform/Kit/Raster/Texture.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/Geometry.h"
#include "Platform/Kit/Scene/Material.h"

namespace {

namespace Kit = Platform::Kit;

class CFakeTerritories final : public EGL::ITerritoryManagerDisplay {
public:
    struct STerritory {
        int32_t Owner = 0;
        std::vector<EGL::C2DVector> Pins;
    };
    uint32_t GetNumberOfTerritories() const override { return static_cast<uint32_t>(Territories.size()); }
    int32_t GetTerritoryPlayerID(uint32_t id) const override {
        const auto it = Territories.find(id);
        return it != Territories.end() ? it->second.Owner : 0;
    }
    const EGL::STerritoryRecord& GetTerritory(uint32_t) const override { return m_Record; }
    uint32_t GetTerritoryColor(uint32_t) const override { return 0xFFFFFFFFu; }
    uint32_t GetTerritoryIDAt(int32_t, int32_t) const override { return 256; }
    uint32_t GetChangeCounter() const override { return Counter; }
    bool IsValidTerritoryID(uint32_t id) const override { return id < 256; }
    const std::vector<EGL::C2DVector>& GetBorderPins(uint32_t id) const override {
        const auto it = Territories.find(id);
        return it != Territories.end() ? it->second.Pins : m_None;
    }
    const EGL::STerritoryRegionCover& GetRegionCover(uint32_t) const override { return m_Cover; }
    uint32_t GetFirstTerritoryID() const override { return Territories.empty() ? 256 : Territories.begin()->first; }
    uint32_t GetNextTerritoryID(uint32_t id) const override {
        const auto it = Territories.upper_bound(id);
        return it != Territories.end() ? it->first : 256;
    }
    void GetTerritoryBoundingBox(uint32_t, int32_t&, int32_t&, int32_t&, int32_t&) const override {}

    std::map<uint32_t, STerritory> Territories;
    uint32_t Counter = 42;

private:
    EGL::STerritoryRecord m_Record;
    EGL::STerritoryRegionCover m_Cover;
    std::vector<EGL::C2DVector> m_None;
};


// A pin of `quads` squares side by side, each with its own corners (the
// shared corners of neighbouring squares weld).
Kit::Clump* MakePinModel(int quads) {
    const int vertices = 4 * quads;
    Kit::Geometry* geometry = Kit::Geometry::Create(vertices, 2 * quads, Kit::GEO_POSITIONS | Kit::GEO_TEXTURED, 1);
    Kit::Vec3* positions = geometry->GetMorphTarget(0)->positions;
    Kit::Vec2* uvs = geometry->GetTexCoords(0);
    Kit::Material* material = Kit::Material::Create();
    for (int q = 0; q < quads; ++q) {
        const float x = static_cast<float>(q);
        const Kit::Vec3 corners[4] = {{x, 0, 0}, {x + 1, 0, 0}, {x + 1, 0, 1}, {x, 0, 1}};
        for (int c = 0; c < 4; ++c) {
            positions[4 * q + c] = corners[c];
            uvs[4 * q + c] = {0.5f, corners[c].z};
        }
        Kit::Triangle* t = geometry->GetTriangles() + 2 * q;
        geometry->TriangleSetVertexIndices(t, uint16_t(4 * q), uint16_t(4 * q + 1), uint16_t(4 * q + 2));
        geometry->TriangleSetVertexIndices(t + 1, uint16_t(4 * q), uint16_t(4 * q + 2), uint16_t(4 * q + 3));
        geometry->TriangleSetMaterial(t, material);
        geometry->TriangleSetMaterial(t + 1, material);
    }
    Kit::Material::Destroy(material);
    Kit::Clump* clump = Kit::Clump::Create();
    clump->SetFrame(Kit::Frame::Create());
    Kit::Atomic* atomic = Kit::Atomic::Create();
    atomic->SetGeometry(geometry, 0)->SetFrame(clump->GetFrame());
    Kit::Geometry::Destroy(geometry);
    clump->AddAtomic(atomic);
    return clump;
}

class TerritoryBordersTest : public OverlayTest::CRecordingEngineTest {
protected:
    void SetUp() override {
        AddEffect("BorderPins.fx", OverlayTest::TrivialEffect("float4 g_Positions[60];\nfloat4 PlayerColor;"));
        CRecordingEngineTest::SetUp();
        m_Pin = MakePinModel(1);
        m_Props.NeutralBorderPinColor = {51, 102, 153, 255};
    }
    void TearDown() override {
        Kit::Clump::Destroy(m_Pin);
        CRecordingEngineTest::TearDown();
    }
    ED::CTerritories Make() {
        ED::STerritoriesParams params;
        params.Effects = Effects();
        params.SurfaceHeight = [](float x, float y) { return x < 1000.0f ? 300.0f : y / 100.0f; };
        params.PinModel = [this] { return m_Pin; };
        params.DisplayProps = &m_Props;
        params.PlayerColors = &m_Colors;
        return ED::CTerritories(params);
    }
    std::vector<uint32_t> DrawnCopies(uint64_t since) const {
        std::vector<uint32_t> copies;
        for (uint64_t n = since; n < Device()->DrawCount(); ++n) copies.push_back(Device()->Draw(n).primitiveCount / 2);
        return copies;
    }

    static ED::SPlayerColorLists ColorLists() {
        ED::SPlayerColorLists lists;
        for (uint32_t k = 0; k < 9; ++k) lists.Colors.push_back(0xFF000000u | (k * 0x1F) << 16 | 0xC0u);
        return lists;
    }

    CFakeTerritories m_Territories;
    ED::CDisplayProps m_Props;
    ED::CPlayerColors m_Colors{ColorLists(), nullptr};
    Kit::Clump* m_Pin = nullptr;
};

// Pins go by owner and cell (3199.9 is still column 0, 3200 column 1) and
// stand on the surface; territory 0 has none, and a change of owner moves
// a territory's pins to the new owner at the next update.
TEST_F(TerritoryBordersTest, PinsAreBucketedByOwnerAndCell) {
    m_Territories.Territories[0].Pins = {{50, 50}};
    m_Territories.Territories[3] = {2, {{3199.9f, 500}, {3200, 500}, {500, 6500}}};
    m_Territories.Territories[4] = {0, {{7000, 7000}}};
    ED::CTerritories borders = Make();
    borders.Update(&m_Territories, OverlayTest::VisibleCells({{0, 0}}));
    const auto& map = borders.GetBorderMap();
    ASSERT_EQ(map.size(), 2u);
    const ED::CTerritories::TCellPins& three = map.at((3u << 16) | 2u);
    ASSERT_EQ(three.size(), 3u);
    EXPECT_EQ(three.at(0u).size(), 1u);
    EXPECT_FLOAT_EQ(three.at(0u)[0].z, 5.0f);
    EXPECT_EQ(three.at(1u << 16).size(), 1u);
    EXPECT_FLOAT_EQ(three.at(2u).at(0).z, 300.0f);  // the surface there
    EXPECT_EQ(map.at(4u << 16).at((2u << 16) | 2u).size(), 1u);

    EXPECT_EQ(borders.CollectPins(2).size(), 1u);  // only cell (0, 0) is in view
    borders.Update(&m_Territories, OverlayTest::VisibleCells({{0, 0}, {1, 0}, {0, 2}}));
    EXPECT_EQ(borders.CollectPins(2).size(), 3u);

    m_Territories.Territories[3].Owner = 5;  // without a counter change nothing moves
    borders.Update(&m_Territories, OverlayTest::VisibleCells({{0, 0}}));
    EXPECT_EQ(borders.CollectPins(5).size(), 0u);
    m_Territories.Counter++;
    borders.Update(&m_Territories, OverlayTest::VisibleCells({{0, 0}}));
    EXPECT_EQ(borders.CollectPins(2).size(), 0u);
    EXPECT_EQ(borders.CollectPins(5).size(), 1u);
}

// 61 visible pins of a player go in two draws of 60 and 1 in the player's
// colour; the neutral owner takes the neutral colour; a player without
// visible pins sets no colour and draws nothing.
TEST_F(TerritoryBordersTest, PinsAreDrawnSixtyAtATimeInTheirOwnersColour) {
    std::vector<EGL::C2DVector> pins;
    for (int k = 0; k < 61; ++k) pins.push_back({100.0f + 40.0f * float(k), 300.0f});
    m_Territories.Territories[7] = {0, {{5000, 5000}}};  // neutral, out of view
    ED::CTerritories borders = Make();
    borders.Update(&m_Territories, OverlayTest::VisibleCells({{0, 0}}));
    uint64_t since = Device()->DrawCount();
    Frame([&] { borders.Render(); });
    EXPECT_TRUE(DrawnCopies(since).empty());
    EXPECT_FLOAT_EQ(EffectVector("BorderPins", "PlayerColor").x, 0.0f);  // never set

    m_Territories.Territories[3] = {2, pins};
    m_Territories.Territories[7].Pins = {{500, 500}};
    m_Territories.Counter++;
    borders.Update(&m_Territories, OverlayTest::VisibleCells({{0, 0}}));
    since = Device()->DrawCount();
    Frame([&] { borders.Render(); });
    EXPECT_EQ(DrawnCopies(since), (std::vector<uint32_t>{1, 60, 1}));  // the neutral pin, then player 2
    EXPECT_EQ(borders.GetPinGeometry().Copies, 60u);
    const Platform::Gfx::Vec4 colour = EffectVector("BorderPins", "PlayerColor");  // player 2's, set last
    const float* two = m_Colors.GetFloatColor(2);
    EXPECT_FLOAT_EQ(colour.x, two[0]);
    EXPECT_FLOAT_EQ(colour.y, two[1]);
    EXPECT_FLOAT_EQ(colour.z, two[2]);
    EXPECT_FALSE(two[0] == 0.2f && two[1] == 0.4f && two[2] == 0.6f);

    m_Territories.Territories.erase(3);
    m_Territories.Counter++;
    borders.Update(&m_Territories, OverlayTest::VisibleCells({{0, 0}}));
    Frame([&] { borders.Render(); });
    const Platform::Gfx::Vec4 neutral = EffectVector("BorderPins", "PlayerColor");
    EXPECT_FLOAT_EQ(neutral.x, 0.2f);
    EXPECT_FLOAT_EQ(neutral.y, 0.4f);
    EXPECT_FLOAT_EQ(neutral.z, 0.6f);
}

// Without a usable pin model nothing is drawn and the model is asked for
// again at the next draw.
TEST_F(TerritoryBordersTest, WithoutAPinModelNothingIsDrawnUntilThereIsOne) {
    m_Territories.Territories[3] = {1, {{500, 500}}};
    int asked = 0;
    Kit::Clump* model = nullptr;
    ED::STerritoriesParams params;
    params.Effects = Effects();
    params.PinModel = [&] {
        ++asked;
        return model;
    };
    ED::CTerritories borders(params);
    borders.Update(&m_Territories, OverlayTest::VisibleCells({{0, 0}}));
    const uint64_t since = Device()->DrawCount();
    Frame([&] { borders.Render(); });
    Frame([&] { borders.Render(); });
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(Device()->DrawCount(), since);
    model = m_Pin;
    Frame([&] { borders.Render(); });
    EXPECT_EQ(Device()->DrawCount(), since + 1);
}

// The builder welds shared corners, makes as many copies as the limit
// takes (one when a single copy is larger), numbers each copy's vertices,
// and keeps every index within 16 bits after what the lists already hold.
TEST(InstancedGeometry, CopiesOfTheWeldedModelWithinTheLimits) {
    Kit::Testing::ShutKitDown();
    ASSERT_TRUE(Kit::Engine::Init(nullptr, 0, 16u << 20));
    Kit::Clump* strip = MakePinModel(3);  // 12 corners, 8 after welding
    std::vector<ED::SInstanceVertex> vertices;
    std::vector<uint16_t> indices;
    ED::SInstancedGeometry geometry;
    ASSERT_TRUE(ED::BuildInstancedGeometry(strip, vertices, indices, 8192, 60, false, geometry));
    EXPECT_EQ(geometry.VerticesPerCopy, 8u);
    EXPECT_EQ(geometry.IndicesPerCopy, 18u);
    EXPECT_EQ(geometry.Copies, 60u);
    EXPECT_EQ(vertices.size(), 480u);
    EXPECT_EQ(vertices[8].Copy, 1u);
    EXPECT_FLOAT_EQ(vertices[8].NZ, 1.0f);  // the model has no normals
    EXPECT_EQ(indices[18], indices[0] + 8);
    EXPECT_NEAR(geometry.Radius, std::sqrt(10.0f), 1e-5f);

    ED::SInstancedGeometry few;
    ASSERT_TRUE(ED::BuildInstancedGeometry(strip, vertices, indices, 20, 60, false, few));
    EXPECT_EQ(few.Copies, 2u);
    EXPECT_EQ(few.FirstVertex, 480u);
    EXPECT_EQ(few.StartIndex, 60u * 18u);
    ED::SInstancedGeometry large;
    ASSERT_TRUE(ED::BuildInstancedGeometry(strip, vertices, indices, 4, 60, true, large));
    EXPECT_EQ(large.Copies, 1u);

    // Near the end of the 16-bit range only the copies that fit are made.
    std::vector<ED::SInstanceVertex> full(65536 - 20);
    std::vector<uint16_t> fullIndices;
    ED::SInstancedGeometry tail;
    ASSERT_TRUE(ED::BuildInstancedGeometry(strip, full, fullIndices, 8192, 60, false, tail));
    EXPECT_EQ(tail.Copies, 2u);
    for (uint16_t index : fullIndices) EXPECT_LT(index, full.size());
    full.resize(65536);
    ED::SInstancedGeometry none;
    none.Copies = 77;
    EXPECT_FALSE(ED::BuildInstancedGeometry(strip, full, fullIndices, 8192, 60, false, none));
    EXPECT_EQ(none.Copies, 77u);
    EXPECT_FALSE(ED::BuildInstancedGeometry(nullptr, vertices, indices, 8192, 60, false, none));
    Kit::Clump::Destroy(strip);
    Kit::Testing::ShutKitDown();
}

}  // namespace
