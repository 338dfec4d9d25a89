// The terrain region on the recording device: its mesh buffer and ranges in
// the landscape's pool, lazy rebuilds, the height stream, the whole-region
// draw and both bakes with the data's bake effects (registers, passes,
// textures, colour masks and the render flags that switch layers off).

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "EDisplay/Props/TerrainDisplayProps.h"
#include "EDisplay/Services/Globals/DisplayGlobals.h"
#include "EDisplay/Services/Landscape/LandscapeResources.h"
#include "EDisplay/Services/Landscape/TerrainDynamicColorSource.h"
#include "EDisplay/Services/Landscape/TerrainRegion.h"
#include "EDisplay/Services/Landscape/TerrainStandIn.h"
#include "EDisplay/Services/Settings/RenderSettings.h"
#include "EGameLogic/Landscape/TerrainHiRes.h"
#include "EGameLogic/Landscape/TerrainLowRes.h"
#include "Platform/Gfx/Backends/Recording/RecordingDevice.h"
#include "Platform/Kit/Raster/Raster.h"
#include "Platform/Kit/Raster/Texture.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwRwExt/Effects/tests/EffectTestSupport.h"

namespace {

namespace Gfx = Platform::Gfx;
namespace Kit = Platform::Kit;
using Gfx::Recording::DrawRecord;

// Holds raw pointers to what TrReader made, null included. SetUp empties it before each test, so
// TextureNamed can only find textures that the current test's resources asked for.
std::map<std::string, Kit::Texture*> g_TrTextures;

// One small texture per name, kept by name so that tests can find it.
Kit::Texture* TrReader(const char* name, const char*) {
    Kit::Raster* raster = Kit::Raster::Create(4, 4, 32, Kit::RASTER_TEXTURE);
    Kit::Texture* texture = raster != nullptr ? Kit::Texture::Create(raster) : nullptr;
    // Stored even when creation failed, so a name can be present with a null texture; TextureNamed
    // checks for both cases.
    g_TrTextures[name] = texture;
    return texture;
}

// Answers each request with the same coordinate, which makes the value in pixel register 0
// predictable (0.25 + 1/360), and keeps the argument pairs in call order so that a test can check
// which colour sets were asked for.
class TrRecordingColors final : public ED::ITerrainDynamicColors {
public:
    float GetColorCoordinate(uint32_t a, uint32_t b) override {
        calls.push_back({a, b});
        return 0.25f;
    }
    std::vector<std::pair<uint32_t, uint32_t>> calls;
};

// A 65 x 65 node map of types A (2) and B (3) with their own transitions
// (B's modulating its colour), S (4) and Black (1, the default) with the
// standard ones: A everywhere, B in low-res row 1, S at low-res node (2, 0)
// and Black at (3, 0).
class TerrainRegionDeviceTest : public TwRwTest::CEffectsTest {
protected:
    // The order counts: the effect sources are added before Create, and the type table and maps
    // are filled before the landscape resources are made from them. A failed ASSERT here leaves
    // the rest of the set-up undone.
    void SetUp() override {
        CEffectsTest::SetUp();
        g_TrTextures.clear();
        // Each source is registered under its mixed-case name but read from a lower-case file
        // name, so a file system that minds case still finds it.
        for (const char* effect : {"LandscapeTerrainBakingColor", "LandscapeTerrainBakingFX"}) {
            std::string file = effect;
            for (char& c : file) c = static_cast<char>(std::tolower(c));
            Add(std::string(effect) + ".fx", TwRwTest::ReadSourceFile("Data/base/shr/graphics/effects/" + file + ".fx"));
        }
        ASSERT_NE(Create(), nullptr);
        m_Props.SetIDManagers(&m_Types, &m_TextureNames);
        // Entry 0 keeps its defaults. The four types sit at 1 to 4, the same numbers the low-res
        // map stores and the layers report as their Texture.
        m_Props.GetTerrainTypes().resize(5);
        const char* names[] = {"BlackInternalUseOnly", "A", "B", "S"};
        for (int i = 0; i < 4; ++i) {
            m_Types.RegisterID(names[i]);
            ED::CTerrainTypeProps& type = m_Props.GetTerrainTypes()[i + 1];
            type.Priority = i;
            type.BaseTexture = m_TextureNames.RegisterID((std::string(names[i]) + "_Base").c_str());
            // Makes Quads equal to the type's number, so the colour bake test can work out the
            // expected scale from the layer's texture alone.
            type.Quads = i + 1;
        }
        m_Props.GetTerrainTypes()[1].TransitionsTexture = m_TextureNames.RegisterID("Transitions01");
        // Looks up the ID that the line above registered, so types 1 and 4 share one transitions
        // texture. That line must therefore run first.
        m_Props.GetTerrainTypes()[4].TransitionsTexture = m_TextureNames.GetIDByName("Transitions01");
        m_Props.GetTerrainTypes()[2].TransitionsTexture = m_TextureNames.RegisterID("A_Trans");
        m_Props.GetTerrainTypes()[3].TransitionsTexture = m_TextureNames.RegisterID("B_Trans");
        // This flag is what sends B's blended ranges through pass P4 in the colour bake; the other
        // types use P3.
        m_Props.GetTerrainTypes()[3].TransitionsColorModulate = true;
        // Two different numbers, so a test can tell in which order the pair is passed on: the bake
        // asks for (9, 7), the second set first.
        m_Props.GetTerrainTypes()[3].SeasonColorSet = 7;
        m_Props.GetTerrainTypes()[3].SeasonColorSet2 = 9;
        // B alone has a bump texture. Draws of the other types in the effect bake must bind
        // BumpNone instead.
        m_Props.GetTerrainTypes()[3].BaseBumpTexture = m_TextureNames.RegisterID("B_Bump");
        for (int32_t y = 0; y < 17; ++y)
            for (int32_t x = 0; x < 17; ++x) m_LowRes.SetTerrainType({x, y}, y == 1 ? 3 : 2);
        m_LowRes.SetTerrainType({2, 0}, 4);
        m_LowRes.SetTerrainType({3, 0}, 1);
        // Heights rise by 10 a column and 1 a row, so each node's height can be worked out: node
        // (35, 34) has 10 * 36 + 34 = 394. The loops go one node past the map on each side, which
        // gives edge nodes neighbours for their normals.
        for (int32_t y = -1; y <= 65; ++y)
            for (int32_t x = -1; x <= 65; ++x) m_HiRes.SetHeight(x, y, static_cast<uint16_t>(10 * (x + 1) + y));

        m_Params.Device = Kit::Engine::GetDevice();
        m_Params.Terrain = &m_Props;
        m_Params.Reader = &TrReader;
        m_Params.TextureNames = &m_TextureNames;
        m_Params.Effects = m_Effects;
        m_Resources = std::make_unique<ED::CLandscapeResources>(m_Params);
        m_Globals.RenderSettings = &m_Settings;
        // The globals carry the render settings, which is how a flag set on m_Settings in a test
        // reaches the region's bakes.
        ED::SetDisplayGlobals(&m_Globals);
    }
    // Undoes SetUp backwards: the global pointer to a member of this fixture goes first, then the
    // resources, and the base fixture last, while what the resources were made from still exists.
    void TearDown() override {
        ED::SetDisplayGlobals(nullptr);
        m_Resources.reset();
        CEffectsTest::TearDown();
    }

    Gfx::IBaseTexture* TextureNamed(const char* name) {
        const auto it = g_TrTextures.find(name);
        return it != g_TrTextures.end() && it->second != nullptr ? it->second->GetRaster()->GetD3DTexture() : nullptr;
    }
    // Collects the device's own records from draw number first onwards. The pointers are only good
    // while the device keeps those records.
    std::vector<const DrawRecord*> DrawsSince(uint64_t first) {
        std::vector<const DrawRecord*> draws;
        for (uint64_t n = first; n < Device()->DrawCount(); ++n) draws.push_back(&Device()->Draw(n));
        return draws;
    }
    static std::string Pass(const DrawRecord& d) {
        const std::string& label = d.State().PixelShaderLabel();
        // Keeps what follows the last slash of the shader label. With no slash, rfind gives npos,
        // npos + 1 wraps to 0 and the whole label comes back.
        return label.substr(label.rfind('/') + 1);
    }
    static Gfx::Vec4 V(const DrawRecord& d, uint32_t reg) { return d.State().VertexConstantF(reg); }
    // Begins the effect, runs the bake and ends it; the draws it made.
    template <class Bake>
    std::vector<const DrawRecord*> RunBake(ED::ELandscapeEffect which, Bake bake) {
        TwRw::CEffect* effect = m_Resources->GetEffect(which);
        // EXPECT is used because ASSERT needs a function that returns void; the explicit return
        // below then keeps a null effect from being used, and the caller sees an empty list of
        // draws.
        EXPECT_NE(effect, nullptr) << m_Effects->m_LastErrors;
        if (effect == nullptr) return {};
        EXPECT_TRUE(effect->IsDrawable());
        // Taken before the scene opens, so the returned list holds this bake's draws and none from
        // earlier bakes in the same test.
        const uint64_t first = Device()->DrawCount();
        Device()->BeginScene();
        EXPECT_TRUE(effect->Begin());
        bake(effect);
        effect->End();
        Device()->EndScene();
        return DrawsSince(first);
    }

    Tw::CIDManager m_Types;
    Tw::CIDManager m_TextureNames;
    ED::CTerrainProps m_Props;
    // 65 nodes a side are 64 squares, and the 17 low-res nodes are 16 cells of 4 x 4 squares. A
    // region is 32 squares, or 8 cells, a side, so the map holds 2 x 2 regions.
    EGL::CTerrainHiRes m_HiRes{65, 65};
    EGL::CTerrainLowRes m_LowRes{17, 17};
    ED::SLandscapeResourcesParams m_Params;
    std::unique_ptr<ED::CLandscapeResources> m_Resources;
    ED::CRenderSettingsEx m_Settings;
    ED::SDisplayGlobals m_Globals;
};

TEST_F(TerrainRegionDeviceTest, TheMeshBufferHoldsTheLayersInRangesAndRebuildsLazily) {
    ED::CTerrainRegion region(0, 0, m_Resources.get(), &m_HiRes, &m_LowRes);
    ASSERT_TRUE(region.PrepareLayers());
    const ED::CTerrainRegionGeometry& g = region.GetGeometry();
    ED::CRegionMeshBuffer& mesh = region.GetMeshBuffer();
    // Each drawn cell writes its own 5 x 5 corners, so dividing by 25 counts cells. A cell with
    // blended layers counts once for its base and once more for each layer over it.
    const uint32_t cells = static_cast<uint32_t>(g.GetMeshVertices().size() / 25);
    EXPECT_EQ(mesh.GetVertexCount(), 25 * cells);
    EXPECT_EQ(mesh.GetIndexCount(), g.GetMeshIndices().size());
    EXPECT_EQ(mesh.GetVertexCapacity(), ED::RoundUpTo128(25 * cells));
    // 32 triangles are the 4 x 4 squares of a cell, two triangles each.
    EXPECT_EQ(mesh.GetTriangleCapacity(), ED::RoundUpTo128(32 * cells));
    EXPECT_EQ(mesh.GetVertexCapacity() % 128, 0u);
    // Ranges follow one another: each opens where the one before closed.
    uint32_t vertex = g.GetWholeRange().VertexCount, index = g.GetWholeRange().IndexCount;
    EXPECT_EQ(g.GetWholeRange().FirstVertex, 0u);
    // The whole range covers the base cells of all layers, so the walk starts at its end, then
    // takes each layer's standard range and after those each layer's own range. Empty ranges are
    // checked too: they add nothing but must still start at the running counts.
    for (auto range : {&ED::SRegionLayer::Standard, &ED::SRegionLayer::Own}) {
        for (const ED::SRegionLayer& layer : g.GetLayers()) {
            EXPECT_EQ((layer.*range).FirstVertex, vertex);
            EXPECT_EQ((layer.*range).FirstIndex, index);
            vertex += (layer.*range).VertexCount;
            index += (layer.*range).IndexCount;
        }
    }
    EXPECT_EQ(vertex, mesh.GetVertexCount());
    EXPECT_EQ(index, mesh.GetIndexCount());
    // The layer mesh went into the pool as built.
    const auto bytes = Device()->Contents(m_Resources->GetVertexPool()->Bucket(0)->Buffer());
    // 32 bytes is the vertex size. The mesh may start anywhere in the shared pool, so both the
    // size check and the copy count from its base vertex.
    ASSERT_GE(bytes.size(), (mesh.GetBaseVertex() + 1) * 32u);
    ED::SRegionMeshVertex first;
    std::memcpy(&first, bytes.data() + mesh.GetBaseVertex() * 32, 32);
    EXPECT_FLOAT_EQ(first.v.z, g.GetMeshVertices()[0].v.z);

    // Block 3 alone rebuilds nothing; terrain types do.
    const size_t locks = Device()->Locks(mesh.GetIndexBuffer()).size();
    // Locks on the index buffer serve as the sign of a rebuild: a prepare that rebuilds nothing
    // must leave their number as it was.
    region.SetChanged(false, false, false, false, true);
    ASSERT_TRUE(region.PrepareLayers());
    EXPECT_EQ(Device()->Locks(mesh.GetIndexBuffer()).size(), locks);
    // Changes add up until the rebuild.
    region.SetChanged(true, false, false, false, false);
    region.SetChanged(false, true, false, false, false);
    // The second call passed false for heights, which must not take back the change noted by the
    // first.
    EXPECT_TRUE(region.GetChanges().Heights);
    m_LowRes.SetTerrainType({0, 0}, 3);
    ASSERT_TRUE(region.PrepareLayers());
    // One lock more, although two changes were reported: both are served by a single rebuild.
    EXPECT_EQ(Device()->Locks(mesh.GetIndexBuffer()).size(), locks + 1);
    EXPECT_FALSE(region.GetChanges().NeedLayers());
    EXPECT_FALSE(region.GetChanges().Block3);

    // A device loss takes the pool's vertices: the next prepare rebuilds all.
    m_Resources->GetVertexPool()->OnDeviceRestored();
    // Until the vertices are written again the mesh must refuse to bind, or a draw would read pool
    // contents that are gone.
    EXPECT_TRUE(mesh.IsLost());
    EXPECT_FALSE(mesh.Bind());
    ASSERT_TRUE(region.PrepareLayers());
    EXPECT_FALSE(mesh.IsLost());
    EXPECT_EQ(mesh.GetIndexCount(), g.GetMeshIndices().size());
}

TEST_F(TerrainRegionDeviceTest, MeshCapacitiesGrowInStepsOf128AndOnlyWhenTooSmall) {
    ED::CRegionMeshBuffer mesh(m_Resources.get(), m_Resources->GetVertexPool());
    EXPECT_FALSE(mesh.Bind());  // nothing written yet
    // Both counts round up to the next multiple of 128: 100 vertices become 128 and 130 triangles
    // become 256.
    ASSERT_TRUE(mesh.EnsureCapacity(100, 130));
    EXPECT_EQ(mesh.GetVertexCapacity(), 128u);
    EXPECT_EQ(mesh.GetTriangleCapacity(), 256u);
    Gfx::IIndexBuffer* first = mesh.GetIndexBuffer();
    // 128 vertices fit exactly and 10 triangles fit easily, so the same index buffer must stay in
    // place.
    ASSERT_TRUE(mesh.EnsureCapacity(128, 10));
    EXPECT_EQ(mesh.GetIndexBuffer(), first);
    // Too few vertices: both capacities are taken from the request.
    ASSERT_TRUE(mesh.EnsureCapacity(129, 10));
    EXPECT_EQ(mesh.GetVertexCapacity(), 256u);
    // The triangle capacity goes down from 256 to 128 here, because 10 is rounded up afresh
    // instead of keeping the larger old value.
    EXPECT_EQ(mesh.GetTriangleCapacity(), 128u);
    // Counts beyond the capacities are cut to them.
    ASSERT_NE(mesh.LockVertices(), nullptr);
    ASSERT_NE(mesh.LockIndices(), nullptr);
    // Indices are cut by the triangle capacity: 3000 are asked for, but 128 triangles hold only 3
    // * 128 = 384.
    mesh.Unlock(1000, 3 * 1000);
    EXPECT_EQ(mesh.GetVertexCount(), 256u);
    EXPECT_EQ(mesh.GetIndexCount(), 3u * 128u);
    EXPECT_TRUE(mesh.Bind());
    // A range opens at the counts and closes with the differences.
    ED::SDrawRange range;
    ED::OpenDrawRange(range, 25, 96);
    ED::CloseDrawRange(range, 75, 96 + 192);
    // The range runs from vertex 25 to 75 and from index 96 to 288: 50 vertices and 192 indices,
    // which is two cells of 25 vertices and 32 triangles.
    EXPECT_EQ(range.FirstVertex, 25u);
    EXPECT_EQ(range.VertexCount, 50u);
    EXPECT_EQ(range.TriangleCount(), 64u);
}

TEST_F(TerrainRegionDeviceTest, HeightStreamAndTheWholeRegion) {
    ED::CTerrainRegion region(1, 1, m_Resources.get(), &m_HiRes, &m_LowRes);
    EXPECT_EQ(region.GetFirstColumn(), 32);
    EXPECT_EQ(region.GetSquareCountY(), 32);
    // The highest node is the region's last one, (64, 64): 10 * 65 + 64 = 714. The nodes at 65 are
    // higher but lie outside the region.
    EXPECT_EQ(region.GetMaxHeight(), 10 * 65 + 64);
    region.BindHeights(1);
    const auto& stream = Device()->CurrentState().Stream(1);
    EXPECT_TRUE(stream.buffer.Is(region.GetHeightStream()));
    EXPECT_EQ(stream.stride, 4u);
    const auto heights = Device()->Contents(region.GetHeightStream());
    // One float for each of 33 x 33 nodes: 32 squares need both their end nodes, so neighbouring
    // regions repeat the nodes on their shared edge.
    ASSERT_EQ(heights.size(), 33u * 33u * 4u);
    float h = 0;
    std::memcpy(&h, heights.data() + (2 * 33 + 3) * 4, 4);
    // Row 2, column 3 of the region is node (35, 34) of the map, with height 394.
    EXPECT_FLOAT_EQ(h, 10.0f * (32 + 3 + 1) + (32 + 2));
    const Gfx::Vec3 n = region.GetNormal(3, 2);
    // The ground rises with x, so the normal leans towards negative x. The slope is gentle, 10 up
    // for 100 across, which keeps z near 0.995.
    EXPECT_LT(n.x, 0.0f);
    EXPECT_GT(n.z, 0.9f);

    const uint64_t first = Device()->DrawCount();
    Device()->BeginScene();
    // No PrepareLayers call comes before this draw, so the mesh has to be built on the way.
    region.RenderWhole();
    Device()->EndScene();
    const auto draws = DrawsSince(first);
    ASSERT_EQ(draws.size(), 1u);
    const DrawRecord& d = *draws[0];
    // 3200 is 32 squares of 100 units. It is the side of a region and, for region (1, 1), also its
    // offset along both axes, so all four components agree.
    EXPECT_EQ(V(d, 16), (Gfx::Vec4{3200, 3200, 3200, 3200}));
    const ED::SDrawRange& whole = region.GetGeometry().GetWholeRange();
    EXPECT_EQ(d.startIndex, 0u);
    EXPECT_EQ(d.primitiveCount, whole.IndexCount / 3);
    // The indices count from the start of this mesh; the base vertex moves them to its place in
    // the shared pool.
    EXPECT_EQ(d.baseVertex, static_cast<int32_t>(region.GetMeshBuffer().GetBaseVertex()));
    EXPECT_EQ(d.State().Fvf(), ED::kTerrainRegionFVF);
    EXPECT_EQ(d.State().Stream(0).stride, 32u);
    EXPECT_EQ(whole.IndexCount, 64u * 96u);
}

TEST_F(TerrainRegionDeviceTest, TheColourBakeDrawsEveryRangeWithItsPassTexturesAndRegisters) {
    ED::CTerrainRegion region(0, 0, m_Resources.get(), &m_HiRes, &m_LowRes);
    ASSERT_TRUE(region.PrepareLayers());
    const auto& layers = region.GetGeometry().GetLayers();
    const auto draws = RunBake(ED::LandscapeEffectTerrainBakingColor, [&](TwRw::CEffect* e) { region.BakeColor(e); });
    // The expected draws: per layer its non-empty base, then standard, then
    // own ranges.
    struct SExpected {
        uint32_t Texture;
        const ED::SDrawRange* Range;
        const char* Pass;
        const char* Second;
    };
    const char* bases[] = {"", "BlackInternalUseOnly_Base", "A_Base", "B_Base", "S_Base"};
    std::vector<SExpected> expected;
    // Three separate loops give the order: the bases of all layers come before the first standard
    // range, and those before the first own range. Blended ranges mix with what is already in the
    // target, so every base must be there first.
    for (size_t i = 1; i < layers.size(); ++i)
        if (!layers[i].Base.IsEmpty()) expected.push_back({layers[i].Texture, &layers[i].Base, "P1", bases[1]});
    for (size_t i = 1; i < layers.size(); ++i)
        if (!layers[i].Standard.IsEmpty())
            expected.push_back({layers[i].Texture, &layers[i].Standard, layers[i].Texture == 3 ? "P4" : "P3",
                                "Transitions01"});
    for (size_t i = 1; i < layers.size(); ++i)
        if (!layers[i].Own.IsEmpty())
            expected.push_back({layers[i].Texture, &layers[i].Own, layers[i].Texture == 3 ? "P4" : "P3",
                                layers[i].Texture == 3 ? "B_Trans" : layers[i].Texture == 2 ? "A_Trans" : "Transitions01"});
    // Guards the loop below: with too few ranges the test would pass without having looked at
    // blended draws.
    ASSERT_GE(expected.size(), 4u);
    ASSERT_EQ(draws.size(), expected.size());
    for (size_t k = 0; k < draws.size(); ++k) {
        SCOPED_TRACE(k);
        const DrawRecord& d = *draws[k];
        const SExpected& e = expected[k];
        EXPECT_EQ(Pass(d), e.Pass);
        EXPECT_EQ(d.startIndex, e.Range->FirstIndex);
        EXPECT_EQ(d.primitiveCount, e.Range->IndexCount / 3);
        EXPECT_EQ(d.minIndex, e.Range->FirstVertex);
        EXPECT_EQ(d.numVertices, e.Range->VertexCount);
        const float quads = static_cast<float>(e.Texture);  // Quads = type - 1 + 1
        // For A (2) this is 3200 / 800 = 4, for B (3) about 2.67: a larger Quads value gives a
        // smaller scale.
        EXPECT_FLOAT_EQ(V(d, 13).x, 3200.0f / (400.0f * quads));
        EXPECT_EQ(V(d, 14), (Gfx::Vec4{0, 0, 0, 0}));
        EXPECT_EQ(V(d, 15), (Gfx::Vec4{2, -2, -1, 1}));
        EXPECT_TRUE(d.State().Texture(0).Is(TextureNamed(bases[e.Texture]))) << bases[e.Texture];
        if (std::string(e.Pass) != "P1") {
            EXPECT_TRUE(d.State().Texture(1).Is(TextureNamed(e.Second))) << e.Second;
            EXPECT_EQ(d.State().RenderState(Gfx::RS_DESTBLEND), Gfx::BLEND_INVSRCALPHA);
        }
    }

    // Each render flag switches its kind of layer off.
    const struct {
        // Setting a flag to true switches layers off. The string beside it only labels the trace
        // of a failure and tells which kind is gone.
        ED::ERenderFlag Flag;
        const char* PassLeft;
    } flags[] = {{ED::RenderFlagLandscapeTerrainLayers1, "P1"},
                 {ED::RenderFlagLandscapeTerrainLayers2, "standard"},
                 {ED::RenderFlagLandscapeTerrainLayers3, "own"}};
    size_t standard = 0, own = 0, base = 0;
    for (size_t i = 1; i < layers.size(); ++i) {
        base += !layers[i].Base.IsEmpty();
        standard += !layers[i].Standard.IsEmpty();
        own += !layers[i].Own.IsEmpty();
    }
    // Each non-empty range is one draw, so a flag must take away exactly the number of ranges of
    // its kind and leave the other two kinds alone.
    const size_t without[] = {standard + own, base + own, base + standard};
    for (size_t f = 0; f < 3; ++f) {
        SCOPED_TRACE(flags[f].PassLeft);
        m_Settings.SetFlag(flags[f].Flag, true);
        const auto off = RunBake(ED::LandscapeEffectTerrainBakingColor, [&](TwRw::CEffect* e) { region.BakeColor(e); });
        EXPECT_EQ(off.size(), without[f]);
        // Cleared again so that the next round tests its flag alone.
        m_Settings.SetFlag(flags[f].Flag, false);
    }
}

TEST_F(TerrainRegionDeviceTest, TheEffectLayerBakeSkipsTheDefaultTextureAndWritesGreenAlone) {
    // The ground's own normal goes under every cell first (red and blue);
    // the default texture covers cells when a standard-transition texture
    // lies in them: its base range must not be baked here.
    ED::CTerrainRegion region(0, 0, m_Resources.get(), &m_HiRes, &m_LowRes);
    ASSERT_TRUE(region.PrepareLayers());
    const auto& layers = region.GetGeometry().GetLayers();
    ASSERT_EQ(layers[1].Texture, 1u);
    // Without a base range for the default texture, the checks below that it is never drawn would
    // prove nothing.
    ASSERT_FALSE(layers[1].Base.IsEmpty());
    TrRecordingColors colors;
    const auto draws =
        RunBake(ED::LandscapeEffectTerrainBakingFX, [&](TwRw::CEffect* e) { region.BakeEffectLayer(e, &colors); });
    ASSERT_FALSE(draws.empty());
    const DrawRecord& ground = *draws[0];
    const ED::SDrawRange& whole = region.GetGeometry().GetWholeRange();
    // The first draw covers all base cells, the default texture's among them. Only the later draws
    // leave that texture out.
    EXPECT_EQ(Pass(ground), "P0");
    EXPECT_EQ(ground.startIndex, whole.FirstIndex);
    EXPECT_EQ(ground.primitiveCount, whole.IndexCount / 3);
    EXPECT_EQ(ground.State().RenderState(Gfx::RS_COLORWRITEENABLE),
              Gfx::COLORWRITEENABLE_RED | Gfx::COLORWRITEENABLE_BLUE);
    size_t ownDraws = 0;
    for (size_t k = 1; k < draws.size(); ++k) {
        SCOPED_TRACE(k);
        const DrawRecord& d = *draws[k];
        EXPECT_NE(d.startIndex, layers[1].Base.FirstIndex);
        // The check needs a non-empty range: an empty one starts at the same index as the range
        // after it, so it would match a draw that is allowed.
        if (!layers[1].Standard.IsEmpty()) EXPECT_NE(d.startIndex, layers[1].Standard.FirstIndex);
        EXPECT_TRUE(Pass(d) == "P1" || Pass(d) == "P3") << Pass(d);
        EXPECT_TRUE(d.State().Texture(0).Is(TextureNamed("BumpNone")) || d.State().Texture(0).Is(TextureNamed("B_Bump")));
        const Gfx::Vec4 c0 = d.State().PixelConstantF(0);
        EXPECT_FLOAT_EQ(c0.x, 0.25f + 1.0f / 360.0f);
        EXPECT_FLOAT_EQ(c0.y, 1.0f / 45.0f);
        // B's own transitions: drawn twice, the second time green alone
        // under the alpha test.
        if (d.startIndex == layers[3].Own.FirstIndex && !layers[3].Own.IsEmpty()) {
            // Both draws use the same range and can only be told apart by their order. The first
            // writes all channels but green (0xD). The second writes green with blending off, so a
            // texel that passes the alpha test takes the new value whole instead of a mix.
            ++ownDraws;
            EXPECT_TRUE(d.State().Texture(1).Is(TextureNamed("B_Trans")));
            const uint32_t mask = d.State().RenderState(Gfx::RS_COLORWRITEENABLE);
            if (ownDraws == 1) {
                EXPECT_EQ(mask, 0xDu);
                EXPECT_EQ(d.State().RenderState(Gfx::RS_ALPHATESTENABLE), 0u);
            } else {
                EXPECT_EQ(mask, Gfx::COLORWRITEENABLE_GREEN);
                EXPECT_EQ(d.State().RenderState(Gfx::RS_ALPHATESTENABLE), 1u);
                EXPECT_EQ(d.State().RenderState(Gfx::RS_ALPHAREF), 128u);
                EXPECT_EQ(d.State().RenderState(Gfx::RS_ALPHABLENDENABLE), 0u);
            }
        }
    }
    // Also fails when B has no own range at all, so the checks inside the loop cannot be skipped
    // unnoticed.
    EXPECT_EQ(ownDraws, 2u);
    // Set 2 first, then set 1.
    ASSERT_FALSE(colors.calls.empty());
    bool sawB = false;
    for (const auto& call : colors.calls) sawB = sawB || (call.first == 9 && call.second == 7);
    EXPECT_TRUE(sawB);
    // The bake narrows the colour mask, so it must put all four channels back or later draws would
    // lose some.
    EXPECT_EQ(Device()->CurrentState().RenderState(Gfx::RS_COLORWRITEENABLE), 0xFu);
}

// The stand-in for the coarsest bake, made on the CPU: the colours of the
// types at the cells' corners blended (the colour rows upside down, as the
// merge leaves them), green the colour pair of the type nearest the texel,
// the ground's normal, and no ground over holes or where the default type
// has most of the texel.
TEST_F(TerrainRegionDeviceTest, TheStandInBlendsTheCornerColoursAndLeavesHolesOut) {
    // Gives different pairs different values: (9, 7) yields 16 / 64 = 0.25 and (0, 0) yields 0, so
    // the green byte shows which type was chosen.
    struct SColors final : ED::ITerrainDynamicColors {
        float GetColorCoordinate(uint32_t a, uint32_t b) override { return static_cast<float>(a + b) / 64.0f; }
    } colors;
    const uint8_t rgb[5][3] = {{0, 0, 0}, {10, 10, 10}, {200, 0, 0}, {0, 200, 0}, {0, 0, 200}};
    for (int i = 1; i <= 4; ++i) {
        ED::CTerrainTypeProps& type = m_Props.GetTerrainTypes()[i];
        type.Color.R = rgb[i][0], type.Color.G = rgb[i][1], type.Color.B = rgb[i][2];
    }
    // Made again from the same parameters so that the resources are built with the new colours in
    // place.
    m_Resources = std::make_unique<ED::CLandscapeResources>(m_Params);
    // Holes under all of texel (10, 10) and a quarter of (11, 10).
    for (int32_t y = 20; y < 22; ++y)
        for (int32_t x = 20; x < 22; ++x) m_HiRes.SetFlags(x, y, 1);
    // 16 texels over 32 squares make a texel 2 x 2 squares, so this is one of the four squares of
    // texel (11, 10).
    m_HiRes.SetFlags(22, 20, 1);
    // Node (8, 8) is the region's far corner and so has its greatest weight in the last texel,
    // (15, 15).
    m_LowRes.SetTerrainType({8, 8}, 99);  // no type of the table: no layer holds it
    ED::CTerrainRegion region(0, 0, m_Resources.get(), &m_HiRes, &m_LowRes);
    ED::STerrainStandIn standIn;
    ASSERT_TRUE(region.MakeStandIn(16, &colors, standIn));
    ASSERT_EQ(standIn.Side, 16);
    ASSERT_EQ(standIn.Colour.size(), 256u);
    ASSERT_EQ(standIn.Layer.size(), 256u);
    const auto colour = [&](int32_t column, int32_t row) { return standIn.Colour[(15 - row) * 16 + column]; };
    const auto layer = [&](int32_t column, int32_t row) { return standIn.Layer[row * 16 + column]; };
    // Packs 5, 6 and 5 bits: 200 in red becomes 25 << 11 = 51200.
    const auto pack = [](int r, int g, int b) { return static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | b >> 3); };
    // The pair (0, 0) rounds to 1 and (9, 7) to 64. Because of the added 1/360, a type without
    // season colours still differs from the 0 that marks no colour pair.
    const auto coordinate = [](uint32_t a, uint32_t b) {
        return static_cast<uint32_t>(std::lround((static_cast<float>(a + b) / 64.0f + 1.0f / 360.0f) * 255.0f));
    };
    // Deep in A: its colour, its colour pair, ground.
    EXPECT_EQ(colour(12, 12), pack(200, 0, 0));
    EXPECT_EQ(layer(12, 12) >> 24, 0xFFu);
    EXPECT_EQ((layer(12, 12) >> 8) & 0xFF, coordinate(0, 0));
    // A quarter of the way from A's row of corners to B's: three quarters B,
    // B's colour pair (9, 7).
    EXPECT_EQ(colour(12, 1), pack(50, 150, 0));
    // The middle of texel row 1 is node row 3, and 3 of the 4 squares towards B's corners weigh B
    // at 0.75: red 200 * 0.25 = 50, green 200 * 0.75 = 150. B's corners are also the nearer ones,
    // so its colour pair is used.
    EXPECT_EQ((layer(12, 1) >> 8) & 0xFF, coordinate(9, 7));
    // Most of the texel over the default type, or over a type no layer
    // holds: no ground, no colour pair.
    for (const auto& [column, row] : {std::pair{5, 0}, {15, 15}}) {
        // The middle of texel (5, 0) lies at (2.75, 0.25) in cells, so the default type at (3, 0)
        // has 0.75 * 0.75 = 0.5625 of it. Type 99 at (8, 8) has the same share of texel (15, 15).
        EXPECT_EQ(layer(column, row) >> 24, 0u) << column << "," << row;
        EXPECT_EQ((layer(column, row) >> 8) & 0xFF, 0u) << column << "," << row;
    }
    // One texel further in, the corner's share is only 0.25 * 0.25 = 0.0625, so the ground stays.
    EXPECT_EQ(layer(14, 14) >> 24, 0xFFu);
    EXPECT_EQ(layer(10, 10) >> 24, 0u);
    // A hole under one square of four is not enough to take the ground away.
    EXPECT_EQ(layer(11, 10) >> 24, 0xFFu);
    // The ground rises to the east and the south: the normal at the node in
    // the texel's middle, x in red, y in blue.
    for (const auto& [column, row] : {std::pair{3, 7}, {12, 12}}) {
        const Gfx::Vec3 n = region.GetNormal(2 * column + 1, 2 * row + 1);
        const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        // Maps -1 to 1 onto 0 to 255. A component of 0 gives 127.5, which lround takes up to 128,
        // the value expected of flat ground below.
        const auto encode = [&](float v) { return static_cast<uint32_t>(std::lround((v / length * 0.5f + 0.5f) * 255.0f)); };
        EXPECT_EQ((layer(column, row) >> 16) & 0xFF, encode(n.x)) << column << "," << row;
        EXPECT_EQ(layer(column, row) & 0xFF, encode(n.y)) << column << "," << row;
        EXPECT_LT((layer(column, row) >> 16) & 0xFF, 128u);
    }
    // New heights reach the next stand-in: flat ground around texel (12, 12).
    for (int32_t y = 20; y <= 30; ++y)
        for (int32_t x = 20; x <= 30; ++x) m_HiRes.SetHeight(x, y, 500);
    region.SetChanged(true, false, false, false, false);
    ASSERT_TRUE(region.MakeStandIn(16, &colors, standIn));
    EXPECT_EQ((layer(12, 12) >> 16) & 0xFF, 128u);
    EXPECT_EQ(layer(12, 12) & 0xFF, 128u);
}

TEST_F(TerrainRegionDeviceTest, SurfaceWritersAdvanceTheirCursors) {
    ED::CTerrainRegion region(1, 0, m_Resources.get(), &m_HiRes, &m_LowRes);
    ED::SSurfaceRect rect;
    rect.FirstColumn = 1;
    rect.FirstRow = 1;
    rect.LastColumn = 5;
    rect.LastRow = 3;
    rect.UV[1][0] = rect.UV[1][1] = 1.0f;
    uint32_t vertexCount = 0, indexCount = 0;
    ED::CountSurface(rect, true, &vertexCount, &indexCount);
    EXPECT_EQ(vertexCount, 4u * 3u);  // corners 0, 2, 4, 6 by 0, 2, 4
    // Four by three corners enclose 3 x 2 coarse squares of six indices each, 36 in all.
    EXPECT_EQ(indexCount, 3u * 2u * 6u);
    // The writers get bare pointers with no sizes, so the buffers must be as large as CountSurface
    // says for the same rectangle and the same coarse setting.
    std::vector<ED::SSurfaceVertex> vertices(vertexCount);
    std::vector<uint16_t> indices(indexCount);
    ED::SSurfaceVertex* v = vertices.data();
    uint16_t* i = indices.data();
    const ED::ILandscapeRegionBase& base = region;
    // Takes both pointers by reference and leaves them just past what it wrote, so several
    // surfaces can be written one after another into one buffer.
    base.WriteSurfaceCoarse(rect, v, i, 0, 1.0f);
    EXPECT_EQ(v, vertices.data() + vertexCount);
    EXPECT_EQ(i, indices.data() + indexCount);
    EXPECT_FLOAT_EQ(vertices[1].x, 2.0f / 32.0f);
    // At full detail the rectangle is not widened: corners 1 to 5 by 1 to 3 are 15 vertices, and 4
    // x 2 squares give 48 indices.
    ED::CountSurface(rect, false, &vertexCount, &indexCount);
    std::vector<ED::SRegionMeshVertex> withNormals(vertexCount);
    indices.assign(indexCount, 0);
    ED::SRegionMeshVertex* w = withNormals.data();
    i = indices.data();
    region.WriteSurfaceWithNormals(w, i, rect, 7);
    EXPECT_EQ(w, withNormals.data() + 15);
    // The last argument is added to each index, so a surface can follow 7 vertices that are
    // already in the buffer.
    EXPECT_EQ(indices[0], 7u);
    EXPECT_FALSE(region.ReservedQuery(1, 2, 3, 4, 5));
}

}  // namespace
