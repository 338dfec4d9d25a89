// Embedded entities: the outline transitions and the corner emitter of the
// footprint, the footprint of a seam on a real landscape, and the entity
// that builds its ground clump from it and builds it again when the
// terrain around it changes.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "EDisplay/Props/EmbeddedEntityProps.h"
#include "EDisplay/Services/DisplayEntities/DisplayEntityFactory.h"
#include "EDisplay/Services/DisplayEntities/EmbeddedEntity.h"
#include "EDisplay/Services/DisplayEntities/EmbeddedFootprint.h"
#include "EDisplay/Services/DisplayEntities/EntityContext.h"
#include "EDisplay/Services/DisplayEntities/tests/OddRuleCover.h"
#include "EDisplay/Services/Landscape/Landscape.h"
#include "EDisplay/Services/Models/LoadedModel.h"
#include "EDisplay/Services/Sorting/SceneSorting.h"
#include "EDisplay/Services/Utils/ClumpDisplayData.h"
#include "EGameLogic/Entities/EntityDisplay.h"
#include "EGameLogic/Landscape/TerrainHiRes.h"
#include "EGameLogic/Landscape/TerrainLowRes.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/Geometry.h"
#include "Platform/Kit/Scene/World.h"
#include "Platform/Kit/Testing/KitTest.h"
#include "TwLib/Events/Signal.h"
#include "TwRwExt/Effects/Effects.h"
#include "TwRwExt/Effects/tests/EffectTestSupport.h"
#include "TwRwExt/Engine/AtomData.h"

namespace {

namespace Kit = Platform::Kit;

TEST(OutlineTransitions, EveryStateAndTurnOfAChain) {
    struct SRow {
        int32_t First, Second;
        uint8_t Previous, Next;
        std::vector<int32_t> Steps;
        int32_t NextFirst, NextSecond;
    };
    const std::vector<SRow> rows = {
        {1, 2, 1, 1, {0, 3, 2}, 3, 0}, {1, 2, 1, 2, {0, 3}, 0, 1},    {1, 2, 1, 4, {0}, 1, 2},
        {1, 2, 1, 8, {}, 2, 3},        {2, 1, 1, 1, {3, 0, 1}, 0, 3}, {2, 1, 1, 2, {}, 1, 0},
        {2, 1, 1, 4, {3}, 2, 1},       {2, 1, 1, 8, {3, 0}, 3, 2},    {2, 3, 2, 1, {}, 3, 0},
        {2, 3, 2, 2, {1, 0, 3}, 0, 1}, {2, 3, 2, 4, {1, 0}, 1, 2},    {2, 3, 2, 8, {1}, 2, 3},
        {3, 2, 2, 1, {0, 1}, 0, 3},    {3, 2, 2, 2, {0, 1, 2}, 1, 0}, {3, 2, 2, 4, {}, 2, 1},
        {3, 2, 2, 8, {0}, 3, 2},       {0, 3, 4, 1, {1}, 0, 3},       {0, 3, 4, 2, {1, 2}, 1, 0},
        {0, 3, 4, 4, {1, 2, 3}, 2, 1}, {0, 3, 4, 8, {}, 3, 2},        {3, 0, 4, 1, {2}, 3, 0},
        {3, 0, 4, 2, {}, 0, 1},        {3, 0, 4, 4, {2, 1, 0}, 1, 2}, {3, 0, 4, 8, {2, 1}, 2, 3},
        {0, 1, 8, 1, {3, 2}, 3, 0},    {0, 1, 8, 2, {3}, 0, 1},       {0, 1, 8, 4, {}, 1, 2},
        {0, 1, 8, 8, {3, 2, 1}, 2, 3}, {1, 0, 8, 1, {}, 0, 3},        {1, 0, 8, 2, {2}, 1, 0},
        {1, 0, 8, 4, {2, 3}, 2, 1},    {1, 0, 8, 8, {2, 3, 0}, 3, 2},
    };
    for (const SRow& row : rows) {
        const ED::SOutlineTransition* entry = ED::FindOutlineTransition(row.First, row.Second, row.Previous, row.Next);
        ASSERT_NE(entry, nullptr) << row.First << row.Second << " " << int(row.Previous) << " " << int(row.Next);
        std::vector<int32_t> steps;
        for (int32_t step : entry->Steps)
            if (step >= 0) steps.push_back(step);
        EXPECT_EQ(steps, row.Steps) << row.First << row.Second << " " << int(row.Previous) << " " << int(row.Next);
        EXPECT_EQ(entry->NextFirst, row.NextFirst);
        EXPECT_EQ(entry->NextSecond, row.NextSecond);
    }
    // A tile repeated in the chain (no direction) or an edge that is no
    // tile edge has no entry.
    EXPECT_EQ(ED::FindOutlineTransition(1, 2, 0, 1), nullptr);
    EXPECT_EQ(ED::FindOutlineTransition(0, 2, 8, 1), nullptr);
}

TEST(OutlineTransitions, ARingEdgeBetweenTwoChainTilesIsRefused) {
    const std::vector<ED::SOutlineSquare> chain = {{2, 2}, {3, 2}, {3, 1}, {4, 1}};
    // +x along y = 2 from (3, 2): between tiles (3, 2) and (3, 1), both in the chain.
    EXPECT_FALSE(ED::MayEmitOutlineCorner(chain, {3, 2}, {4, 2}));
    EXPECT_FALSE(ED::MayEmitOutlineCorner(chain, {4, 2}, {3, 2}));
    // +y along x = 3 from (3, 2): between (2, 2) and (3, 2).
    EXPECT_FALSE(ED::MayEmitOutlineCorner(chain, {3, 2}, {3, 3}));
    // Along y = 3: only (3, 2) is a chain tile.
    EXPECT_TRUE(ED::MayEmitOutlineCorner(chain, {3, 3}, {4, 3}));
    // Not one grid step apart: always accepted.
    EXPECT_TRUE(ED::MayEmitOutlineCorner(chain, {3, 2}, {3, 2}));
    EXPECT_TRUE(ED::MayEmitOutlineCorner(chain, {3, 2}, {5, 4}));
    // A diagonal step is judged by its x step alone: from (3, 2) to (4, 3)
    // as along y = 2.
    EXPECT_FALSE(ED::MayEmitOutlineCorner(chain, {3, 2}, {4, 3}));
    EXPECT_TRUE(ED::MayEmitOutlineCorner(chain, {3, 3}, {4, 4}));
    EXPECT_FALSE(ED::AreBothTilesInChain({}, {1, 1}, {1, 1}));
    EXPECT_TRUE(ED::AreBothTilesInChain(chain, {4, 1}, {2, 2}));
}

// Heights 10 a tile east, normals by grid point, tile flag 0 on the world
// tiles in `Flagged`.
class CEmbeddedSlopeGround : public ED::IEmbeddedGroundQueries {
public:
    float GetTerrainHeight(float x, float) const override { return x / 10.0f; }
    Kit::Vec3 GetNormal(int32_t x, int32_t y) const override { return {static_cast<float>(x), static_cast<float>(y), 1}; }
    bool HasTileFlag0(int32_t x, int32_t y) const override { return Flagged.count({x, y}) != 0; }
    bool HasTileFlag1(int32_t, int32_t) const override { return false; }
    std::set<std::pair<int32_t, int32_t>> Flagged;
};

TEST(OutlineTransitions, CornersBecomeRingVerticesAndGatherTheirTiles) {
    CEmbeddedSlopeGround ground;
    ground.Flagged.insert({7, 9});  // local tile (5, 6) with the origin (200, 300)
    const ED::COutlineTransitionCases cases(ground);
    const std::vector<ED::SOutlineSquare> chain = {{5, 5}, {6, 5}};
    std::vector<ED::SOutlinePoint> ring;
    std::vector<ED::SOutlineSquare> tiles;
    ED::SOutlineHandlerArgs args;
    args.Square = {5, 5};
    args.Chain = &chain;
    args.Points = &ring;
    args.Squares = &tiles;
    args.OriginX = 200.0f;
    args.OriginY = 300.0f;
    args.HeightThreshold = 75.0f;
    // An empty ring takes its first corner; corner 0 leaves its own tile out.
    ASSERT_TRUE(cases.EmitCorner(0, args));
    EXPECT_EQ(tiles, (std::vector<ED::SOutlineSquare>{{4, 4}, {4, 5}, {5, 4}}));
    ASSERT_EQ(ring.size(), 1u);
    EXPECT_FLOAT_EQ(ring[0].x, 500.0f);  // local
    EXPECT_FLOAT_EQ(ring[0].z, 70.0f);   // the height at world x 700
    EXPECT_EQ(ring[0].flag, 0);          // below the threshold
    EXPECT_FLOAT_EQ(ring[0].nx, 7.0f);   // the normal of world grid point (7, 8)
    EXPECT_FLOAT_EQ(ring[0].ny, 8.0f);
    // Corner 3 at (5, 6): all four tiles around it but the flagged one,
    // each once.
    ASSERT_TRUE(cases.EmitCorner(3, args));
    EXPECT_EQ(tiles, (std::vector<ED::SOutlineSquare>{{4, 4}, {4, 5}, {4, 6}, {5, 4}, {5, 5}}));
    // Corner 2 at (6, 6) would run along y = 6 between (5, 6) and (5, 5):
    // (5, 6) is no chain tile, so it is accepted; its tiles follow.
    ASSERT_TRUE(cases.EmitCorner(2, args));
    EXPECT_EQ(ring.size(), 3u);
    EXPECT_EQ(ring[2].flag, 1);  // 80 is above the threshold
    // From (6, 6) back down to (6, 5) runs between chain tiles (5, 5) and
    // (6, 5): refused, nothing added; the steps after it are not tried.
    EXPECT_FALSE(cases.EmitCorner(1, args));
    EXPECT_EQ(ring.size(), 3u);
    const size_t tileCount = tiles.size();
    ED::SOutlineTransition entry;
    entry.Steps[0] = 1;
    entry.Steps[1] = 0;
    EXPECT_FALSE(cases.RunSteps(entry, args));
    EXPECT_EQ(ring.size(), 3u);
    EXPECT_EQ(tiles.size(), tileCount);

    // Resuming: only after a corner on the ring's last vertex (6, 6).
    entry.Steps[0] = 0;  // (5, 5): not the last vertex
    entry.Steps[1] = 3;  // (5, 6): not emitted, and not the last vertex either
    entry.Steps[2] = -1;
    EXPECT_FALSE(cases.ResumeSteps(entry, args));
    EXPECT_EQ(ring.size(), 3u);
    entry.Steps[0] = 2;  // (6, 6): the last vertex
    entry.Steps[1] = 3;  // emitted again
    EXPECT_TRUE(cases.ResumeSteps(entry, args));
    EXPECT_EQ(ring.size(), 4u);
    std::vector<ED::SOutlinePoint> none;
    args.Points = &none;
    EXPECT_FALSE(cases.ResumeSteps(entry, args));
}

// A 41 x 41 node map 100 high, terrain type 2.
struct SEmbeddedMap {
    SEmbeddedMap() : HiRes(41, 41), LowRes(11, 11) {
        for (int32_t y = -1; y <= 41; ++y)
            for (int32_t x = -1; x <= 41; ++x) HiRes.SetHeight(x, y, 100);
        for (int32_t y = 0; y < 11; ++y)
            for (int32_t x = 0; x < 11; ++x) LowRes.SetTerrainType({x, y}, 2);
        Terrain.Landscape = &Landscape;
        Terrain.LowRes = &LowRes;
    }

    // A closed seam ring of 12 points around the origin, 40 below the
    // ground, counter-clockwise.
    static ED::CModelOutline PitOutline(float radius, int sides = 12, float phase = 0.2f) {
        ED::CModelOutline outline;
        for (int i = 0; i < sides; ++i) {
            const float a = phase + static_cast<float>(i) * 2.0f * static_cast<float>(M_PI) / static_cast<float>(sides);
            outline.Points.push_back({radius * std::cos(a), radius * std::sin(a), -40.0f, 0, 0, 1, 0});
        }
        return outline;
    }

    EGL::CTerrainHiRes HiRes;
    EGL::CTerrainLowRes LowRes;
    ED::CLandscape Landscape{nullptr, &HiRes, &LowRes};
    ED::SOutlineTerrain Terrain;
};

class EmbeddedMapTest : public ::testing::Test {
protected:
    SEmbeddedMap m_Map;
};

bool InsideRing(const std::vector<ED::SOutlinePoint>& ring, float x, float y) {
    bool inside = false;
    for (size_t i = 0, n = ring.size(); i < n; ++i) {
        const auto& a = ring[i];
        const auto& b = ring[(i + 1) % n];
        if ((a.y > y) != (b.y > y) && x < a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y)) inside = !inside;
    }
    return inside;
}

TEST_F(EmbeddedMapTest, TheFootprintRingsTheSeamWithTileCorners) {
    ED::CModelOutline outline = SEmbeddedMap::PitOutline(230.0f);
    CEmbeddedSlopeGround flags;
    ED::SEmbeddedFootprint footprint;
    ASSERT_TRUE(ED::BuildEmbeddedFootprint(outline, 2050.0f, 2050.0f, 0.0f, m_Map.Terrain, flags, footprint));
    ASSERT_FALSE(footprint.Tiles.empty());
    const ED::SOutlineSquare flagged = footprint.Tiles[footprint.Tiles.size() / 2];
    flags.Flagged.insert({flagged.x, flagged.y});
    ASSERT_TRUE(ED::BuildEmbeddedFootprint(outline, 2050.0f, 2050.0f, 0.0f, m_Map.Terrain, flags, footprint));
    ASSERT_EQ(footprint.Seam.size(), 12u);
    EXPECT_EQ(footprint.SeamIndex, -1);
    EXPECT_FLOAT_EQ(footprint.Seam[0].z, 60.0f);  // 40 below the ground at 100
    ASSERT_GE(footprint.Terrain.size(), 8u);
    for (const ED::SOutlinePoint& v : footprint.Terrain) {
        // World grid points around the seam, outside it, at the ground's
        // height there (the queries' 10 a tile east).
        EXPECT_EQ(std::fmod(v.x, 100.0f), 0.0f) << v.x;
        EXPECT_EQ(std::fmod(v.y, 100.0f), 0.0f) << v.y;
        EXPECT_FALSE(InsideRing(footprint.Seam, v.x, v.y)) << v.x << "," << v.y;
        EXPECT_FLOAT_EQ(v.z, v.x / 10.0f);
    }
    for (const ED::SOutlinePoint& s : footprint.Seam) EXPECT_TRUE(InsideRing(footprint.Terrain, s.x, s.y));
    // Consecutive ring vertices are neighbouring grid points.
    for (size_t i = 0; i < footprint.Terrain.size(); ++i) {
        const auto& a = footprint.Terrain[i];
        const auto& b = footprint.Terrain[(i + 1) % footprint.Terrain.size()];
        EXPECT_LE(std::abs(a.x - b.x) + std::abs(a.y - b.y), 200.0f) << i;
    }
    // The tiles, sorted and each once, are in world coordinates and leave
    // a flagged one out.
    for (size_t i = 1; i < footprint.Tiles.size(); ++i) {
        const auto& a = footprint.Tiles[i - 1];
        const auto& b = footprint.Tiles[i];
        EXPECT_TRUE(a.x < b.x || (a.x == b.x && a.y < b.y));
    }
    for (const ED::SOutlineSquare& t : footprint.Tiles) {
        EXPECT_GE(t.x, 16);
        EXPECT_LE(t.x, 23);
        EXPECT_FALSE(t == flagged);
    }
    EXPECT_EQ(footprint.UpperTexture, 2u);
    EXPECT_EQ(footprint.LowerTexture, 2u);
    // The band between the rings is covered once, by the odd rule: for
    // this seam and for the sample's pit (24 sides from a grid corner).
    for (const auto& [name, seam] : {std::pair{"12 sides", outline}, std::pair{"24 sides", SEmbeddedMap::PitOutline(230.0f, 24, 0.0f)}}) {
        ED::CModelOutline ring = seam;
        ASSERT_TRUE(ED::BuildEmbeddedFootprint(ring, 2000.0f, 2000.0f, 0.0f, m_Map.Terrain, flags, footprint));
        bool single = true;
        const std::vector<ED::TessTriangle> band = ED::TessellateBandTriangles(footprint.Terrain, footprint.Seam, single);
        EXPECT_FALSE(single) << name;
        EmbeddedTest::Ring terrainRing, seamRing;
        for (const auto& v : footprint.Terrain) terrainRing.emplace_back(v.x, v.y);
        for (const auto& v : footprint.Seam) seamRing.emplace_back(v.x, v.y);
        EmbeddedTest::ExpectOddRuleCover({terrainRing, seamRing}, band, name);
    }
    // A seam beyond the map places nothing.
    EXPECT_FALSE(ED::BuildEmbeddedFootprint(outline, -5000.0f, 100.0f, 0.0f, m_Map.Terrain, flags, footprint));
}

// ---- the entity

class CEmbeddedLogicEntity final : public EGL::IEntityDisplay {
public:
    EGL::ISlot* GetTypeSlotValue(uint32_t) const override { return nullptr; }
    void GetIDs(uint32_t& id, uint32_t& type, uint32_t& model, float& x, float& y) const override {
        id = ID, type = Type, model = 0, x = X, y = Y;
    }
    void GetIdentity(uint32_t& type, uint32_t& id, int32_t& player, uint32_t& model) const override {
        type = Type, id = ID, player = 1, model = 0;
    }
    void GetPlacement(float& x, float& y, float& height, float& orientation, float& scale, uint8_t& flags) override {
        x = X, y = Y, height = 0, orientation = 0, scale = 1, flags = 0;
    }
    bool IsDoNotExecute() const override { return false; }
    uint32_t GetAccessCategoryMask() const override { return 0x800; }
    bool IsVisible() const override { return true; }

    uint32_t ID = 0x10021, Type = 4;
    float X = 2050.0f, Y = 2050.0f;
};

// The ground over the test map, with changed blocks set by hand.
class CEmbeddedTestGround final : public ED::IEmbeddedGroundServices {
public:
    explicit CEmbeddedTestGround(const ED::SOutlineTerrain& terrain) : m_Terrain(terrain) {}
    float GetTerrainHeight(float x, float y) const override { return m_Terrain.Landscape->GetHeight(x, y); }
    Kit::Vec3 GetNormal(int32_t, int32_t) const override { return {0, 0, 1}; }
    bool HasTileFlag0(int32_t, int32_t) const override { return false; }
    bool HasTileFlag1(int32_t, int32_t) const override { return false; }
    const ED::SOutlineTerrain* GetOutlineTerrain() const override { return &m_Terrain; }
    void RequestTerrainTexture(uint32_t record) override { Requested.push_back(record); }
    ED::SGroundTexture GetTerrainTexture(uint32_t record) const override {
        const auto found = Textures.find(record);
        return found != Textures.end() ? found->second : ED::SGroundTexture{};
    }
    Kit::Texture* GetTransitionTexture() const override { return nullptr; }
    ED::SColor4 GetColorModifier(uint32_t id) override { return Colors.count(id) != 0 ? Colors[id] : ED::SColor4{}; }
    Tw::CSignal0* GetTerrainChangedSignal() override { return &Changed; }
    bool IsBlockChanged(int32_t column, int32_t row) const override { return Blocks.count({column, row}) != 0; }

    Tw::CSignal0 Changed;
    std::set<std::pair<int32_t, int32_t>> Blocks;
    std::vector<uint32_t> Requested;
    std::map<uint32_t, ED::SGroundTexture> Textures;
    std::map<uint32_t, ED::SColor4> Colors;

private:
    const ED::SOutlineTerrain& m_Terrain;
};

// The entity over the map, with the effects on the recording device: the
// model's atomic draws with an effect of a colour factor, the ground with
// the data's "EmbeddedSeam".
class EmbeddedEntityTest : public TwRwTest::CEffectsTest {
protected:
    void SetUp() override {
        CEffectsTest::SetUp();
        AddBoth("Properties.fxh", TwRwTest::ReadSourceFile("Data/base/shr/graphics/effects/properties.fxh"));
        Add("EmbeddedSeam.fx", TwRwTest::ReadSourceFile("Data/base/shr/graphics/effects/embeddedseam.fx"));
        Add("Factor.fx", "// tw-effect 1\n#include \"Common.fxh\"\n"
                         "float4 MultiplyColor : MultiplyColor = {2, 0.5, 0.5, 1};\ntechnique T { pass P0 { } }\n");
        ASSERT_NE(Create(), nullptr);
        ASSERT_GE(TwRw::RegisterAtomDataPlugin(), 0);
        ASSERT_TRUE(ED::RegisterClumpDisplayDataPlugin());
        m_World = Kit::World::Create(Kit::BBox{{10000, 10000, 10000}, {-10000, -10000, -10000}});
        m_Props.Model = 9;
        m_Props.Class = ED::CEmbeddedEntity::kClassId;
        m_All.SetProps(m_Logic.Type, &m_Props);
        m_Model.Clump = Kit::Clump::Create();
        m_Model.Clump->SetFrame(Kit::Frame::Create());
        Kit::Geometry* g = Kit::Geometry::Create(3, 0, 0, 0);
        Kit::Atomic* atomic = Kit::Atomic::Create();
        atomic->SetGeometry(g, 0)->SetFrame(m_Model.Clump->GetFrame());
        m_Model.Clump->AddAtomic(atomic);
        Kit::Geometry::Destroy(g);
        TwRw::GetAtomData(atomic)->Effect = m_Effects->GetProxyByName("Factor");
        m_Model.Name = "D_Pit";
        m_Model.Footprint = std::make_unique<ED::CModelOutline>(SEmbeddedMap::PitOutline(230.0f));
        m_Context.EntitiesProps = &m_All;
        m_Context.World = m_World;
        m_Context.GetModel = [this](uint32_t id) { return id == 9 ? &m_Model : nullptr; };
        m_Context.IsValidEntity = [this](uint32_t) { return m_Valid; };
        m_Context.TerrainHeight = [this](float x, float y) { return m_Map.Landscape.GetHeight(x, y); };
        m_Context.EmbeddedGround = &m_Ground;
        m_Context.Effects = m_Effects;
        m_Factory = std::make_unique<ED::CDisplayEntityFactory>(m_Context);
    }
    void TearDown() override {
        if (m_Model.Clump != nullptr) Kit::Clump::Destroy(m_Model.Clump);
        m_Model.Clump = nullptr;
        if (m_World != nullptr) Kit::World::Destroy(m_World);
        CEffectsTest::TearDown();
    }
    std::unique_ptr<ED::CEmbeddedEntity> Make() {
        std::unique_ptr<ED::IVisibleDisplayEntity> made = m_Factory->CreateDisplayEntity(m_Props.Class, m_Logic);
        return std::unique_ptr<ED::CEmbeddedEntity>(dynamic_cast<ED::CEmbeddedEntity*>(made.release()));
    }

    SEmbeddedMap m_Map;
    Kit::World* m_World = nullptr;
    CEmbeddedLogicEntity m_Logic;
    bool m_Valid = true;
    ED::CEmbeddedEntityProps m_Props;
    ED::CEntitiesProps m_All;
    ED::CLoadedModel m_Model;
    CEmbeddedTestGround m_Ground{m_Map.Terrain};
    ED::SEntityDisplayContext m_Context;
    std::unique_ptr<ED::CDisplayEntityFactory> m_Factory;
};

TEST_F(EmbeddedEntityTest, TheGroundClumpJoinsTheWorldAsAGroundSeamOfTheEntity) {
    auto entity = Make();
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(entity->GetEmbeddedProps(), &m_Props);
    Kit::Clump* ground = entity->GetGroundClump();
    ASSERT_NE(ground, nullptr);
    EXPECT_EQ(ground->GetWorld(), m_World);
    EXPECT_EQ(m_World->Clumps().size(), 2u);  // the model and its ground
    ASSERT_EQ(ground->GetNumAtomics(), 1);
    Kit::Atomic* atomic = ground->Atomics()[0];
    // Not drawn with its clump: the render lists take it as a ground seam.
    EXPECT_EQ(atomic->GetFlags() & Kit::ATOMIC_RENDER, 0);
    EXPECT_NE(TwRw::GetAtomData(atomic)->Flags & ED::kAtomDisplayDecalCandidate, 0);
    EXPECT_NE(atomic->GetFrame(), ground->GetFrame());
    EXPECT_EQ(atomic->GetFrame()->GetParent(), ground->GetFrame());
    const ED::SClumpDisplayData* data = ED::GetClumpDisplayData(ground);
    EXPECT_EQ(data->DisplayEntity, static_cast<ED::IDisplayEntityView*>(entity.get()));
    EXPECT_EQ(data->LoadedModel, &m_Model);
    // The band (seam and terrain ring) and the footprint's tile quads; both
    // terrain textures were asked to load.
    Kit::Geometry* geometry = atomic->GetGeometry();
    ED::SEmbeddedFootprint footprint;
    ASSERT_TRUE(ED::BuildEmbeddedFootprint(*m_Model.Footprint, m_Logic.X, m_Logic.Y, 0.0f, m_Map.Terrain, m_Ground,
                                           footprint));
    EXPECT_EQ(geometry->GetNumVertices(),
              static_cast<int>(footprint.Seam.size() + footprint.Terrain.size() + 4 * footprint.Tiles.size()));
    EXPECT_EQ(geometry->GetNumMaterials(), 2);
    EXPECT_EQ(m_Ground.Requested, (std::vector<uint32_t>{2, 2}));

    entity.reset();
    EXPECT_TRUE(m_World->Clumps().empty());
    EXPECT_EQ(m_Ground.Changed.GetSlotCount(), 0u);  // it stopped listening
}

TEST_F(EmbeddedEntityTest, AModelWithoutFootprintOrALandscapeBuildsNoGround) {
    m_Model.Footprint.reset();
    EXPECT_EQ(Make()->GetGroundClump(), nullptr);
    m_Model.Footprint = std::make_unique<ED::CModelOutline>(SEmbeddedMap::PitOutline(230.0f));
    m_Context.EmbeddedGround = nullptr;
    m_Factory = std::make_unique<ED::CDisplayEntityFactory>(m_Context);
    auto entity = Make();
    ASSERT_NE(entity->GetMainClump(), nullptr);
    EXPECT_EQ(entity->GetGroundClump(), nullptr);
}

TEST_F(EmbeddedEntityTest, ATerrainChangeNearbyRebuildsTheGroundAndAGoneEntityDropsIt) {
    auto entity = Make();
    ASSERT_NE(entity->GetGroundClump(), nullptr);
    EXPECT_EQ(m_Ground.Changed.GetSlotCount(), 1u);
    // The entity stands in block (0, 0): a change two blocks away leaves it.
    m_Ground.Requested.clear();
    m_Ground.Blocks = {{2, 0}, {0, 2}};
    Tw::InvokeSlots0(m_Ground.Changed);
    EXPECT_TRUE(m_Ground.Requested.empty());
    // A change in a neighbouring block builds it again.
    for (const std::pair<int32_t, int32_t> block : {std::pair{1, -1}, std::pair{-1, 1}, std::pair{0, 0}}) {
        m_Ground.Requested.clear();
        m_Ground.Blocks = {block};
        Tw::InvokeSlots0(m_Ground.Changed);
        EXPECT_EQ(m_Ground.Requested.size(), 2u) << block.first << "," << block.second;
        ASSERT_NE(entity->GetGroundClump(), nullptr);
        EXPECT_EQ(m_World->Clumps().size(), 2u);
    }
    // The logic entity has gone: the ground goes with the next change.
    m_Valid = false;
    m_Ground.Blocks.clear();
    Tw::InvokeSlots0(m_Ground.Changed);
    EXPECT_EQ(entity->GetGroundClump(), nullptr);
    EXPECT_EQ(m_World->Clumps().size(), 1u);
}

// Drawing: the model's atomic takes neutral colour factors in the main
// pass only; the ground atomic takes the terrain textures' scale and
// colours of its upper and lower records.
TEST_F(EmbeddedEntityTest, TheMainPassSetsTheColourFactorsAndTheSeamsTerrain) {
    m_Ground.Textures[2] = {nullptr, 0.0025f, {11, 12}};
    m_Ground.Colors[11] = {0.25f, 0.5f, 0.75f, 1.0f};
    m_Ground.Colors[12] = {0.1f, 0.2f, 0.3f, 0.4f};
    auto entity = Make();
    Kit::Atomic* model = entity->GetMainClump()->Atomics()[0];
    TwRw::CEffect* factor = Load("Factor");
    ASSERT_TRUE(factor != nullptr && factor->IsDrawable());
    Platform::Gfx::Fx::IEffect* fx = factor->GetD3DXEffect();
    const Platform::Gfx::Fx::Handle handle = factor->m_Handles[TwRw::EffectHandle_MultiplyColor];
    ASSERT_NE(handle, nullptr);
    Platform::Gfx::Vec4 value{};
    entity->PrepareAtomicForPass(model, 1);
    fx->GetVector(handle, &value);
    EXPECT_FLOAT_EQ(value.x, 2.0f);  // not in the refraction pass
    entity->PrepareAtomicForPass(model, 2);
    fx->GetVector(handle, &value);
    EXPECT_FLOAT_EQ(value.x, 1.0f);
    EXPECT_FLOAT_EQ(value.y, 1.0f);
    EXPECT_FLOAT_EQ(value.w, 1.0f);

    // The ground draws with the seam effect, a decal effect.
    ASSERT_NE(entity->GetGroundClump(), nullptr);
    Kit::Atomic* ground = entity->GetGroundClump()->Atomics()[0];
    TwRw::CEffect* seam = Tw::ResolveResourceProxy(TwRw::GetAtomData(ground)->Effect);
    ASSERT_NE(seam, nullptr);
    EXPECT_STREQ(seam->GetName(), "EmbeddedSeam");
    EXPECT_NE(seam->GetFlags() & TwRw::EffectFlag_Decal, 0u);
    entity->PrepareAtomicForPass(ground, 2);
    Platform::Gfx::Fx::IEffect* seamFx = seam->GetD3DXEffect();
    ASSERT_NE(seamFx, nullptr);
    const auto read = [&](const char* name) {
        Platform::Gfx::Vec4 v{};
        EXPECT_EQ(seamFx->GetVector(seamFx->GetParameterByName(nullptr, name), &v), Platform::S_OK) << name;
        return v;
    };
    const Platform::Gfx::Vec4 delta = read("g_DeltaTextureCoordinatePerXY");
    EXPECT_FLOAT_EQ(delta.x, 0.0025f);
    EXPECT_FLOAT_EQ(delta.y, 0.0025f);
    EXPECT_FLOAT_EQ(delta.z, 0.0f);
    EXPECT_FLOAT_EQ(read("g_UpperColorModifier0").z, 0.75f);
    EXPECT_FLOAT_EQ(read("g_UpperColorModifier1").w, 0.4f);
    EXPECT_FLOAT_EQ(read("g_LowerColorModifier0").x, 0.25f);  // one record above and below
}

}  // namespace
