/*
 * Keeps one square of terrain, 32 cells a side, ready to draw: its geometry, its layered mesh, a
 * separate stream of node heights, and the draws that bake it into colour and effect textures.
 * SetChanged only records what is out of date; the work is done by Rebuild, which PrepareLayers
 * and RenderWhole call. The two bakes bind the mesh as it was last built and do not rebuild it, so
 * PrepareLayers has to come before them for recorded changes to show. MakeStandIn goes another
 * way, straight from the geometry to a result made without the mesh.
 */
#include "EDisplay/Services/Landscape/TerrainRegion.h"

#include <algorithm>
#include <cstring>

#include "EDisplay/Services/Globals/DisplayGlobals.h"
#include "EDisplay/Services/Landscape/LandscapeResources.h"
#include "EDisplay/Services/Landscape/TerrainDynamicColorSource.h"
#include "EDisplay/Services/Landscape/TerrainStandIn.h"
#include "EDisplay/Services/Landscape/TerrainTextures.h"
#include "EDisplay/Services/Settings/RenderSettings.h"
#include "EGameLogic/Landscape/TerrainHiRes.h"
#include "EGameLogic/Landscape/TerrainLowRes.h"
#include "TwRwExt/Effects/Effect.h"
#include "TwRwExt/Resources/RasterUtils.h"

namespace ED {

namespace Gfx = Platform::Gfx;

namespace {

constexpr uint32_t kNodeCount = CTerrainRegionGeometry::kNodes * CTerrainRegionGeometry::kNodes;
// One float of height for each node.
constexpr uint32_t kHeightStreamBytes = kNodeCount * 4;
// 32 cells of 100 units, matching the factors in the constructor; changing one without the other
// would shift or stretch the region.
constexpr float kRegionSize = 3200.0f;

}  // namespace

// Region indices become cell indices and then world units: region column 2 starts at cell 64 and
// at x = 6400. Resources may be null, in which case no height stream is made, but the vertex data
// is still computed if the high-resolution terrain is given.
CTerrainRegion::CTerrainRegion(int32_t regionColumn, int32_t regionRow, CLandscapeResources* resources,
                               const EGL::CTerrainHiResDisplay* hiRes, const EGL::CTerrainLowResDisplay* lowRes)
    : m_FirstColumn(32 * regionColumn),
      m_FirstRow(32 * regionRow),
      m_Resources(resources),
      m_HiRes(hiRes),
      m_LowRes(lowRes),
      m_Geometry(32 * regionColumn, 32 * regionRow),
      m_Mesh(resources, resources != nullptr ? resources->GetVertexPool() : nullptr),
      m_OriginX(100.0f * static_cast<float>(32 * regionColumn)),
      m_OriginY(100.0f * static_cast<float>(32 * regionRow)) {
    Gfx::IDevice* device = m_Resources != nullptr ? m_Resources->GetDevice() : nullptr;
    if (device != nullptr &&
        Platform::Failed(device->CreateVertexBuffer(kHeightStreamBytes, 0, 0, Gfx::POOL_MANAGED,
                                                    m_HeightStream.ReleaseAndGetAddressOf())))
        m_HeightStream.Reset();
    UpdateVertexData();
}

CTerrainRegion::~CTerrainRegion() = default;

void CTerrainRegion::SetChanged(bool heights, bool terrainTypes, bool vertexColors, bool water, bool block3) {
    // Changes add up until the next rebuild: a region told of new heights
    // and, before it was drawn again, of new terrain types needs both.
    m_Changes.Heights = m_Changes.Heights || heights;
    m_Changes.TerrainTypes = m_Changes.TerrainTypes || terrainTypes;
    m_Changes.VertexColors = m_Changes.VertexColors || vertexColors;
    m_Changes.Water = m_Changes.Water || water;
    m_Changes.Block3 = m_Changes.Block3 || block3;
    // Kept apart from m_Changes because MakeStandIn may refresh the vertex data long before the
    // layers are rebuilt. Terrain types and block3 do not set it.
    if (heights || vertexColors || water) m_VertexDataStale = true;
}

void CTerrainRegion::UpdateVertexData() {
    if (m_HiRes == nullptr) return;
    m_Geometry.ComputeVertexData(*m_HiRes);
    m_VertexDataStale = false;
    if (!m_HeightStream) return;
    void* data = nullptr;
    if (Platform::Failed(m_HeightStream->Lock(0, kHeightStreamBytes, &data, 0)) || data == nullptr) return;
    const std::vector<float>& heights = m_Geometry.GetHeights();
    // The copy is bounded by both sizes, so neither the vector is overread nor the buffer overrun.
    std::memcpy(data, heights.data(), std::min<size_t>(heights.size() * 4, kHeightStreamBytes));
    m_HeightStream->Unlock();
}

// Brings the mesh up to date with the recorded changes, and returns early when they ask for no new
// layers. With a source of data missing it also returns early but keeps the changes, so they still
// count on the next call.
void CTerrainRegion::Rebuild() {
    // A lost mesh replaces whatever was recorded with the default set of changes, before the test
    // below looks at it.
    if (m_Mesh.IsLost()) m_Changes = SRegionChanges();
    if (!m_Changes.NeedLayers()) return;
    if (m_HiRes == nullptr || m_LowRes == nullptr || m_Resources == nullptr) return;
    if (m_Changes.NeedVertexData()) UpdateVertexData();
    CTerrainTextures& textures = m_Resources->GetTerrainTextures();
    m_Geometry.BuildLayers(*m_HiRes, *m_LowRes, textures);
    // The textures of the layers just built are requested here, ahead of the bakes that look them
    // up.
    for (const SRegionLayer& layer : m_Geometry.GetLayers()) textures.EnsureTextures(layer.Texture);
    // A mesh that could not be written is tried again next time.
    if (UploadLayers()) m_Changes = SRegionChanges{false, false, false, false, false};
}

bool CTerrainRegion::UploadLayers() {
    const std::vector<SRegionMeshVertex>& vertices = m_Geometry.GetMeshVertices();
    // The last argument counts the vertices in groups of 25, so 250 vertices are passed as 10.
    return m_Mesh.Fill(vertices, m_Geometry.GetMeshIndices(), static_cast<uint32_t>(vertices.size() / 25));
}

// False means that the mesh could not be bound and there is nothing to bake from.
bool CTerrainRegion::PrepareLayers() {
    Rebuild();
    return m_Mesh.Bind();
}

// Leaves m_Changes alone, so the next Rebuild still does its full work. When it returns false, out
// has not been touched.
bool CTerrainRegion::MakeStandIn(int32_t side, ITerrainDynamicColors* colors, STerrainStandIn& out) {
    if (m_HiRes == nullptr || m_LowRes == nullptr || m_Resources == nullptr) return false;
    // The layers wait for the region's own bake; the vertex data (normals)
    // is needed now, when it changed since it was last computed.
    if (m_VertexDataStale) UpdateVertexData();
    MakeTerrainStandIn(m_Geometry, m_FirstColumn, m_FirstRow, *m_HiRes, *m_LowRes, m_Resources->GetTerrainTextures(),
                       colors, side, out);
    return true;
}

void CTerrainRegion::BindHeights(uint32_t stream) {
    // The stride is 4 bytes, one float a node. Without a height stream the device keeps whatever
    // was bound to that slot before.
    if (m_HeightStream && m_Resources != nullptr) m_Resources->SetStreamSource(stream, m_HeightStream.Get(), 0, 4);
}

void CTerrainRegion::SetVertexConstant(uint32_t reg, float x, float y, float z, float w) {
    Gfx::IDevice* device = m_Resources != nullptr ? m_Resources->GetDevice() : nullptr;
    const float value[4] = {x, y, z, w};
    if (device != nullptr) device->SetVertexShaderConstantF(reg, value, 1);
}

// Chooses no effect or pass of its own: it draws the full range with whatever the caller has set
// up, adding only the region's origin and size in register 16.
void CTerrainRegion::RenderWhole() {
    SetVertexConstant(16, m_OriginX, m_OriginY, kRegionSize, kRegionSize);
    Rebuild();
    if (!m_Mesh.Bind()) return;
    m_Mesh.Draw(m_Geometry.GetWholeRange());
}

// A set flag switches the pass off. Without globals or settings nothing is switched off, so the
// layers are drawn.
bool CTerrainRegion::IsLayerPassOff(uint32_t renderFlag) const {
    const SDisplayGlobals* globals = GetDisplayGlobals();
    const CRenderSettings* settings = globals != nullptr ? globals->RenderSettings : nullptr;
    return settings != nullptr && settings->IsFlagSet(renderFlag);
}

void CTerrainRegion::SelectBakePass(TwRw::CEffect* effect, uint32_t pass) {
    effect->SetPass(pass);
    // A pass sends the effect's own register values when it begins: the
    // region's go in after it.
    SetVertexConstant(14, m_OriginX, m_OriginY, 0.0f, 0.0f);
    // Read as scale and then offset, these take 0..1 to clip space with y turned over: 0.25
    // becomes -0.5 in x and 0.5 in y.
    SetVertexConstant(15, 2.0f, -2.0f, -1.0f, 1.0f);
}

namespace {

Gfx::IBaseTexture* TextureOf(const CTerrainTextures& textures, uint32_t textureId) {
    return TwRw::GetD3DTextureOfRwTexture(textures.GetTexture(textureId));
}

// The base texture of the default terrain type.
Gfx::IBaseTexture* DefaultTexture(const CTerrainTextures& textures) {
    return TextureOf(textures, textures.GetRecord(textures.GetBlackTerrainType()).BaseTexture);
}

void SetTexture(TwRw::CEffect* effect, TwRw::EEffectHandle handle, Gfx::IBaseTexture* texture) {
    Gfx::Fx::IEffect* fx = effect->GetD3DXEffect();
    // An effect that lacks this parameter has a null handle and is passed over.
    if (fx != nullptr && effect->m_Handles[handle] != nullptr) fx->SetTexture(effect->m_Handles[handle], texture);
}

}  // namespace

// Paints the layers in three rounds, each over the result of the one before: the base areas, then
// the edges that use the shared transitions texture, then those with a transitions texture of
// their own. Within a round the order of the layer list decides what lies on top. Layer 0 is drawn
// in none of them.
void CTerrainRegion::BakeColor(TwRw::CEffect* effect) {
    if (effect == nullptr || m_Resources == nullptr || !m_Mesh.Bind()) return;
    const CTerrainTextures& textures = m_Resources->GetTerrainTextures();
    Gfx::IBaseTexture* defaultTexture = DefaultTexture(textures);
    const std::vector<SRegionLayer>& layers = m_Geometry.GetLayers();
    auto draw = [&](const SRegionLayer& layer, const SDrawRange& range, Gfx::IBaseTexture* second) {
        const STerrainTextureRecord& record = textures.GetRecord(layer.Texture);
        // The scales are multiplied by the region's side, which turns a scale per unit into one
        // for the whole region: 0.0025 becomes 8.
        SetVertexConstant(13, kRegionSize * record.BaseTextureScale, kRegionSize * record.BumpTextureScale, 0.0f,
                          0.0f);
        SetTexture(effect, TwRw::EffectHandle_Diffuse0, TextureOf(textures, record.BaseTexture));
        SetTexture(effect, TwRw::EffectHandle_Diffuse1, second);
        // The pass is already active, so the textures set above reach the device only through this
        // call; without it the draw would use those of the previous layer.
        effect->CommitChanges();
        m_Mesh.Draw(range);
    };
    // The pass depends on the layer's own texture record, so the transition rounds select a pass
    // for each layer rather than once.
    auto blendPass = [&](const SRegionLayer& layer) {
        return textures.GetRecord(layer.Texture).TransitionsColorModulate != 0 ? kBakePassBlendModulate
                                                                              : kBakePassBlend;
    };

    SelectBakePass(effect, kBakePassBase);
    if (!IsLayerPassOff(RenderFlagLandscapeTerrainLayers1)) {
        for (size_t i = 1; i < layers.size(); ++i)
            if (!layers[i].Base.IsEmpty()) draw(layers[i], layers[i].Base, defaultTexture);
    }

    SelectBakePass(effect, kBakePassTransitions);
    if (!IsLayerPassOff(RenderFlagLandscapeTerrainLayers2)) {
        Gfx::IBaseTexture* transitions = TextureOf(textures, textures.GetStandardTransitionsTexture());
        // Without the shared transitions texture the default terrain's base texture takes its
        // place, so the sampler is not left empty.
        if (transitions == nullptr) transitions = defaultTexture;
        for (size_t i = 1; i < layers.size(); ++i) {
            if (layers[i].Standard.IsEmpty()) continue;
            SelectBakePass(effect, blendPass(layers[i]));
            draw(layers[i], layers[i].Standard, transitions);
        }
    }

    m_Resources->SetRenderState(Gfx::RS_DESTBLEND, Gfx::BLEND_INVSRCALPHA);
    if (!IsLayerPassOff(RenderFlagLandscapeTerrainLayers3)) {
        for (size_t i = 1; i < layers.size(); ++i) {
            if (layers[i].Own.IsEmpty()) continue;
            Gfx::IBaseTexture* own = TextureOf(textures, textures.GetRecord(layers[i].Texture).TransitionsTexture);
            SelectBakePass(effect, blendPass(layers[i]));
            // Selecting a pass applies the states that pass declares, so the destination blend has
            // to be set again after it for every layer.
            m_Resources->SetRenderState(Gfx::RS_DESTBLEND, Gfx::BLEND_INVSRCALPHA);
            draw(layers[i], layers[i].Own, own != nullptr ? own : defaultTexture);
        }
    }
}

// Lays down the ground normal and then the same three rounds of layers as BakeColor, with each
// layer's bump texture and the coordinate of its colour pair. It changes colour write, alpha test
// and blend states along the way, and each stretch that narrows them puts them back for the next
// draw.
void CTerrainRegion::BakeEffectLayer(TwRw::CEffect* effect, ITerrainDynamicColors* colors) {
    if (effect == nullptr || m_Resources == nullptr || !m_Mesh.Bind()) return;
    Gfx::IDevice* device = m_Resources->GetDevice();
    const CTerrainTextures& textures = m_Resources->GetTerrainTextures();
    const uint32_t defaultRecord = textures.GetBlackTerrainType();
    Gfx::IBaseTexture* defaultTexture = DefaultTexture(textures);
    const std::vector<SRegionLayer>& layers = m_Geometry.GetLayers();
    auto draw = [&](const SRegionLayer& layer, const SDrawRange& range, Gfx::IBaseTexture* transition) {
        const STerrainTextureRecord& record = textures.GetRecord(layer.Texture);
        // The second season set comes first in the pair and so picks the group of six columns.
        // Asking may also add a set to the list, so this call is not a pure lookup. Without
        // colours the first column is used.
        const float coordinate =
            colors != nullptr ? colors->GetColorCoordinate(record.SeasonColorSet2, record.SeasonColorSet) : 0.0f;
        // A column is 1/36 wide; 1/360 is a tenth of that and 1/45 eight tenths. For column 15
        // this starts at 0.4194 and reaches 0.4417, short of column 16 at 0.4444, so filtering
        // does not pick up the neighbouring pair.
        const float pixel[4] = {coordinate + 1.0f / 360.0f, 1.0f / 45.0f, 0.0f, 0.0f};
        device->SetPixelShaderConstantF(0, pixel, 1);
        SetVertexConstant(13, kRegionSize * record.BaseTextureScale, kRegionSize * record.BumpTextureScale, 0.0f,
                          0.0f);
        SetTexture(effect, TwRw::EffectHandle_Diffuse0, TextureOf(textures, record.BaseTexture));
        SetTexture(effect, TwRw::EffectHandle_Diffuse1, TextureOf(textures, record.BaseBumpTexture));
        SetTexture(effect, TwRw::EffectHandle_Diffuse2, transition);
        effect->CommitChanges();
        m_Mesh.Draw(range);
    };
    // Layers of the default terrain type are left out here, wherever they stand in the list;
    // BakeColor leaves out only layer 0.
    auto drawn = [&](const SRegionLayer& layer, const SDrawRange& range) {
        return layer.Texture != defaultRecord && !range.IsEmpty();
    };
    // The draw helper uses the device unchecked, so this test must stay ahead of the first draw.
    if (device == nullptr) return;
    const uint32_t allChannels = Gfx::COLORWRITEENABLE_RED | Gfx::COLORWRITEENABLE_GREEN | Gfx::COLORWRITEENABLE_BLUE |
                                 Gfx::COLORWRITEENABLE_ALPHA;

    // The ground's own normal under every cell first (red and blue only),
    // so that a layer blended in where no base lies bends a normal that is
    // there.
    SelectBakePass(effect, kBakePassGround);
    m_Resources->SetRenderState(Gfx::RS_COLORWRITEENABLE, Gfx::COLORWRITEENABLE_RED | Gfx::COLORWRITEENABLE_BLUE);
    effect->CommitChanges();
    m_Mesh.Draw(m_Geometry.GetWholeRange());
    // The layers that follow write all four channels, so the narrowing made for the ground must
    // end here.
    m_Resources->SetRenderState(Gfx::RS_COLORWRITEENABLE, allChannels);

    SelectBakePass(effect, kBakePassBase);
    if (!IsLayerPassOff(RenderFlagLandscapeTerrainLayers1)) {
        for (size_t i = 1; i < layers.size(); ++i)
            if (drawn(layers[i], layers[i].Base)) draw(layers[i], layers[i].Base, defaultTexture);
    }

    // This pass serves both transition rounds. The last round selects none itself, so the
    // selection has to stay outside the flag test below, or switching the second round off would
    // leave the base pass active for the third.
    SelectBakePass(effect, kBakePassBlend);
    if (!IsLayerPassOff(RenderFlagLandscapeTerrainLayers2)) {
        Gfx::IBaseTexture* transitions = TextureOf(textures, textures.GetStandardTransitionsTexture());
        if (transitions == nullptr) transitions = defaultTexture;
        for (size_t i = 1; i < layers.size(); ++i)
            if (drawn(layers[i], layers[i].Standard)) draw(layers[i], layers[i].Standard, transitions);
    }

    if (!IsLayerPassOff(RenderFlagLandscapeTerrainLayers3)) {
        for (size_t i = 1; i < layers.size(); ++i) {
            if (!drawn(layers[i], layers[i].Own)) continue;
            Gfx::IBaseTexture* own = TextureOf(textures, textures.GetRecord(layers[i].Texture).TransitionsTexture);
            // Red, blue and alpha blend in; green (which colour pair) is
            // written whole where the layer covers at least half.
            m_Resources->SetRenderState(Gfx::RS_COLORWRITEENABLE, Gfx::COLORWRITEENABLE_RED |
                                                                     Gfx::COLORWRITEENABLE_BLUE |
                                                                     Gfx::COLORWRITEENABLE_ALPHA);
            draw(layers[i], layers[i].Own, own != nullptr ? own : defaultTexture);
            // The second draw reuses the textures and constants that draw() has just set. Blending
            // is off so that green is replaced and not mixed: a value halfway between two column
            // coordinates would point at an unrelated pair.
            m_Resources->SetRenderState(Gfx::RS_ALPHAREF, 128);
            m_Resources->SetRenderState(Gfx::RS_ALPHATESTENABLE, 1);
            m_Resources->SetRenderState(Gfx::RS_ALPHABLENDENABLE, 0);
            m_Resources->SetRenderState(Gfx::RS_COLORWRITEENABLE, Gfx::COLORWRITEENABLE_GREEN);
            m_Mesh.Draw(layers[i].Own);
            // Put back before the next layer, whose first draw has to blend and must not lose its
            // faint pixels to the alpha test.
            m_Resources->SetRenderState(Gfx::RS_ALPHATESTENABLE, 0);
            m_Resources->SetRenderState(Gfx::RS_ALPHABLENDENABLE, 1);
            m_Resources->SetRenderState(Gfx::RS_ALPHAREF, 0);
        }
    }
    // The last layer leaves only green writable, which would carry over into whatever is drawn
    // next.
    m_Resources->SetRenderState(Gfx::RS_COLORWRITEENABLE, allChannels);
}

// Node coordinates count from the region's own corner and are clamped to its edge, so x = -1 reads
// node 0. Before any vertex data exists the answer is straight up.
Gfx::Vec3 CTerrainRegion::GetNormal(int32_t x, int32_t y) const {
    const std::vector<SRegionVertex>& vertices = m_Geometry.GetVertices();
    if (vertices.empty()) return {0.0f, 0.0f, 1.0f};
    const int32_t n = CTerrainRegionGeometry::kNodes;
    // Vertices are stored row by row, so y is multiplied by the nodes in a row.
    const SRegionVertex& v = vertices[std::clamp(y, 0, n - 1) * n + std::clamp(x, 0, n - 1)];
    return {v.nx, v.ny, v.nz};
}

// Both pointers are passed on by reference, so any advance the geometry makes is seen by the
// caller, who can go on writing from there.
void CTerrainRegion::WriteSurface(const SSurfaceRect& rect, SSurfaceVertex*& vertices, uint16_t*& indices,
                                  uint32_t baseIndex, float height) const {
    m_Geometry.WriteSurface(rect, vertices, indices, baseIndex, height);
}

void CTerrainRegion::WriteSurfaceCoarse(const SSurfaceRect& rect, SSurfaceVertex*& vertices, uint16_t*& indices,
                                        uint32_t baseIndex, float height) const {
    m_Geometry.WriteSurfaceCoarse(rect, vertices, indices, baseIndex, height);
}

// Unlike the two above it takes no height, and it writes the vertex type of the region's mesh.
void CTerrainRegion::WriteSurfaceWithNormals(SRegionMeshVertex*& vertices, uint16_t*& indices,
                                             const SSurfaceRect& rect, uint32_t baseIndex) const {
    m_Geometry.WriteSurfaceWithNormals(vertices, indices, rect, baseIndex);
}

}  // namespace ED
