/*
 * Turns the game logic's clutter items into thinned blocks per region and draws the blocks of the
 * cells in view in one effect pass. Update refills a region when the logic's change counter no
 * longer matches its stamp; a later draw builds the grids not marked as built. The terrain, player
 * and quality signals just alter or discard region data, and the next Update or draw makes up for
 * it. Update has to run before a draw for a newly seen region to appear, and drawing resets the
 * age that Update raises.
 */
#include "EDisplay/Services/Clutter/ClutterRegions.h"

#include <algorithm>
#include <cmath>

#include "EDisplay/Config/ClutterTypes.h"
#include "EDisplay/Services/Culling/VisibleCellSet.h"
#include "EGameLogic/Landscape/ClutterRegions.h"
#include "Platform/Kit/D3D9/Driver.h"
#include "Platform/Kit/Raster/Raster.h"
#include "Platform/Kit/Raster/Texture.h"
#include "Platform/Kit/Scene/Camera.h"
#include "Platform/Kit/Scene/Frame.h"
#include "TwRwExt/Effects/EffectIDs.h"
#include "TwRwExt/Effects/Effects.h"

namespace Gfx = Platform::Gfx;
namespace Kit = Platform::Kit;

namespace ED {
namespace {

const TwRw::CStaticEffectID g_EffectID_Clutter("Clutter");

// The column takes the high 16 bits, so keys stay distinct while the row is below 65536: column 1,
// row 2 gives 65538.
uint32_t ClutterRegionKey(uint32_t column, uint32_t row) { return (column << 16) | row; }

// Stands in for the kit's find callback during a reload: finding nothing makes the read go to the
// file.
Kit::Texture* ClutterFindNothing(const char*) { return nullptr; }

}  // namespace

uint32_t ClutterDensityStep(int32_t option) {
    switch (option) {
        case 4: return 0;
        case 3: return 1;
        case 2: return 3;
        // Options outside 2 to 4, such as 0 or 5, also end here and keep one item in eight.
        default: return 7;
    }
}

void CClutterRegion::Clear() {
    m_Blocks.clear();
    m_ItemCount = 0;
}

void CClutterRegion::AddItem(uint32_t type, float x, float y, const uint8_t colour[3], uint32_t step,
                             const std::function<float(float, float)>& height) {
    // The test is for inequality, so the counter must never be above the step. With step 3 it runs
    // 0, 1, 2, 3: three items are passed over and the fourth is kept.
    if (m_Skip != step) {
        ++m_Skip;
        return;
    }
    m_Skip = 0;
    // Item 7999 goes to block 0; item 8000 gives 8000 / 8000 = 1 and opens the next block, where
    // its index starts at 0 again.
    const uint32_t block = m_ItemCount / kClutterBlockItems;
    while (m_Blocks.size() <= block) m_Blocks.push_back(std::make_unique<SBlock>());
    SBlock& target = *m_Blocks[block];
    SClutterBlockItem item;
    item.X = x, item.Y = y;
    item.Z = height ? height(x, y) : 0.0f;
    item.R = colour[0] / 255.0f, item.G = colour[1] / 255.0f, item.B = colour[2] / 255.0f, item.A = 1.0f;
    item.Index = m_ItemCount % kClutterBlockItems;
    target.Items[type].push_back(item);
    // A grid built earlier lacks this item, so it is marked for building at the next draw.
    target.Grid.ClearBuilt();
    ++m_ItemCount;
}

// Only Z is sampled again; the items, their order and the skip counter stay, so new terrain
// heights do not change which items were kept.
void CClutterRegion::UpdateHeights(const std::function<float(float, float)>& height) {
    for (auto& block : m_Blocks) {
        for (auto& [type, items] : block->Items) {
            for (SClutterBlockItem& item : items) item.Z = height ? height(item.X, item.Y) : 0.0f;
        }
        block->Grid.ClearBuilt();
    }
}

CClutterRegions::CClutterRegions(SClutterRegionsParams params) : m_Params(std::move(params)) {
    // The density is read here and in OnQualityChanged, not per item, so one step holds for whole
    // regions.
    m_Step = ClutterDensityStep(m_Params.Density ? m_Params.Density() : 4);
    if (m_Params.Effects != nullptr) {
        m_Effect = m_Params.Effects->GetResourceProxyByID(g_EffectID_Clutter.GetID());
        Tw::ResolveResourceProxy(m_Effect);
    }
    // With the default filled in here, LoadTexture can call the reader without testing it.
    if (!m_Params.ReadTexture) m_Params.ReadTexture = [](const char* name) { return Kit::Texture::Read(name, nullptr); };
    if (m_Params.TerrainChanged != nullptr) Tw::Connect(*m_Params.TerrainChanged, this, &CClutterRegions::OnTerrainChanged);
    if (m_Params.ViewingPlayerChanged != nullptr)
        Tw::Connect(*m_Params.ViewingPlayerChanged, this, &CClutterRegions::OnViewingPlayerChanged);
    if (m_Params.QualityChanged != nullptr) Tw::Connect(*m_Params.QualityChanged, this, &CClutterRegions::OnQualityChanged);
}

CClutterRegions::~CClutterRegions() {
    // The signals are held as plain pointers and used again here, so they must outlive this
    // object.
    if (m_Params.TerrainChanged != nullptr) Tw::DisconnectSlotsOf(*m_Params.TerrainChanged, this);
    if (m_Params.ViewingPlayerChanged != nullptr) Tw::DisconnectSlotsOf(*m_Params.ViewingPlayerChanged, this);
    if (m_Params.QualityChanged != nullptr) Tw::DisconnectSlotsOf(*m_Params.QualityChanged, this);
    ReleaseTexture();
    m_Regions.clear();
}

const CClutterRegion* CClutterRegions::FindRegion(uint32_t column, uint32_t row) const {
    const auto it = m_Regions.find(ClutterRegionKey(column, row));
    // An entry can outlast its region: a dropped region leaves its key with a null pointer, which
    // gives the same result as a missing key.
    return it != m_Regions.end() ? it->second.get() : nullptr;
}

void CClutterRegions::Update(const CVisibleCellSet& cells, uint32_t turn) {
    for (auto& [key, region] : m_Regions) {
        if (region != nullptr) region->Visible = false;
    }
    // Ageing counts changes of the turn, not frames: several updates within one turn add nothing,
    // and a jump from turn 5 to 9 adds one.
    if (turn != m_LastTurn) {
        for (auto& [key, region] : m_Regions) {
            // The age is raised before the test, so a region at 30 stays and is dropped at 31.
            // Resetting the pointer instead of erasing the entry keeps the iteration valid.
            if (region != nullptr && ++region->Age > kClutterRegionMaxAge) region.reset();
        }
        m_LastTurn = turn;
    }
    for (const CVisibleCellSet::SCell& cell : cells.GetList()) {
        // The display keeps a grid of 32 x 32 regions; a larger map's
        // further regions are not shown.
        if (cell.Column >= kClutterRegionGrid || cell.Row >= kClutterRegionGrid) continue;
        RebuildIfNeeded(cell.Column, cell.Row);
        // Looked up afresh because RebuildIfNeeded makes no entry when the logic has no region
        // there.
        const auto it = m_Regions.find(ClutterRegionKey(cell.Column, cell.Row));
        if (it != m_Regions.end() && it->second != nullptr) it->second->Visible = true;
    }
}

void CClutterRegions::RebuildIfNeeded(uint32_t column, uint32_t row) {
    const EGL::IClutterRegionsDisplay* logic = m_Params.LogicRegions ? m_Params.LogicRegions() : nullptr;
    const EGL::IClutterRegionDisplay* source = logic != nullptr ? logic->GetRegionAt(column, row) : nullptr;
    // Without a logic region, whatever the display already holds for this cell is left as it is.
    if (source == nullptr) return;
    const uint32_t stamp = source->GetChangeCounter();
    std::unique_ptr<CClutterRegion>& region = m_Regions[ClutterRegionKey(column, row)];
    // A dropped region has a null pointer and is therefore filled again even when the logic's
    // counter has not moved.
    if (region != nullptr && region->Stamp == stamp) return;
    if (region == nullptr) region = std::make_unique<CClutterRegion>(column, row);
    region->Clear();
    std::vector<uint32_t> types;
    source->CollectClutterTypes(types);
    const EGL::C2DVector& origin = source->GetMinCorner();
    for (uint32_t type : types) {
        // Items of a type the clutter types do not know are not shown.
        if (m_Params.Types == nullptr || m_Params.Types->Find(type) == nullptr) continue;
        const std::vector<EGL::SClutterItem>* items = source->GetItems(type);
        if (items == nullptr) continue;
        for (const EGL::SClutterItem& item : *items) {
            // Items left out here never reach AddItem, so they do not advance the thinning count.
            if (item.Cover != 1) continue;
            const uint8_t colour[3] = {item.Red, item.Green, item.Blue};
            // Item offsets are relative to the region's minimum corner; adding it gives the map
            // position that the height function expects.
            region->AddItem(type, origin.X + static_cast<float>(item.X), origin.Y + static_cast<float>(item.Y), colour,
                            m_Step, m_Params.Height);
        }
    }
    region->Stamp = stamp;
}

void CClutterRegions::OnTerrainChanged() {
    for (auto& [key, region] : m_Regions) {
        if (region == nullptr) continue;
        // Without this test function every region held gets its heights sampled again.
        if (m_Params.TerrainChangedAt &&
            !m_Params.TerrainChangedAt(static_cast<int32_t>(region->GetColumn()), static_cast<int32_t>(region->GetRow())))
            continue;
        region->UpdateHeights(m_Params.Height);
    }
}

void CClutterRegions::OnViewingPlayerChanged() {
    for (auto& [key, region] : m_Regions) {
        if (region == nullptr) continue;
        // Stamp 0 differs from any nonzero change counter, so the next Update that sees the region
        // fills it again; until then it draws nothing.
        region->Stamp = 0;
        region->Clear();
    }
}

void CClutterRegions::OnQualityChanged() {
    m_Step = ClutterDensityStep(m_Params.Density ? m_Params.Density() : 4);
    // Regions are dropped rather than cleared because Clear keeps the skip counter. A counter of 5
    // left from step 7 would already be past a new step of 1, and AddItem would go on skipping.
    for (auto& [key, region] : m_Regions) region.reset();
}

void CClutterRegions::LoadTexture() {
    // A failed read leaves the pointer null, so the next frame tries again; a loaded texture is
    // kept until ReleaseTexture.
    if (m_Texture != nullptr) return;
    const char* name = m_Params.TextureName ? m_Params.TextureName() : nullptr;
    if (name == nullptr || name[0] == '\0') return;
    m_Texture = m_Params.ReadTexture(name);
}

void CClutterRegions::ReleaseTexture() {
    if (m_Texture != nullptr) Kit::Texture::Destroy(m_Texture);
    m_Texture = nullptr;
}

void CClutterRegions::ReloadClutterTexture() {
    // The release comes first, since LoadTexture returns at once while a texture is held.
    ReleaseTexture();
    const Kit::Texture::FindCallBack find = Kit::Texture::GetFindCallBack();
    Kit::Texture::SetFindCallBack(ClutterFindNothing);
    LoadTexture();
    Kit::Texture::SetFindCallBack(find);
}

void CClutterRegions::Render(const CVisibleCellSet& cells, Kit::Camera* camera, float time) {
    (void)time;
    m_Triangles = 0;
    if (camera == nullptr || camera->GetFrame() == nullptr) return;
    const Kit::Matrix* frame = camera->GetFrame()->GetLTM();
    const Kit::Vec2& window = camera->GetViewWindow();
    const Gfx::Vec3 vectors[4] = {{frame->pos.x, frame->pos.y, frame->pos.z},
                                  {frame->at.x, frame->at.y, frame->at.z},
                                  {frame->up.x, frame->up.y, frame->up.z},
                                  {frame->right.x, frame->right.y, frame->right.z}};
    // The view window holds the tangents of the half angles, hence the arctangent: a window of 0.5
    // by 0.375 gives atan(0.5) and the ratio 0.75. A width of 0 falls back to ratio 1 instead of
    // dividing by it.
    RenderFromView(cells, vectors, std::atan(window.x), window.x > 0.0f ? window.y / window.x : 1.0f);
}

uint32_t CClutterRegions::RenderFromView(const CVisibleCellSet& cells, const Gfx::Vec3 vectors[4],
                                         float halfFieldOfView, float ratio) {
    m_Triangles = 0;
    const SClutterEnvironment environment = m_Params.Environment ? m_Params.Environment() : SClutterEnvironment{};
    // Snow pulls the far distance in: strength 0.25 with 10000 leaves 7500, and strength 1 leaves
    // 0.
    const float d = (1.0f - environment.SnowStrength) * environment.FarDistance;
    // The inverse of the transition length, or 0 when there is none, which avoids a division by
    // zero.
    const float c = environment.TransitionLength > 0.0f ? 1.0f / environment.TransitionLength : 0.0f;
    SClutterViewState& view = GetClutterViewState();
    view.Update(vectors[0], vectors[1], vectors[2], vectors[3], halfFieldOfView, ratio, d, c);
    LoadTexture();
    TwRw::CEffect* effect = Tw::ResolveResourceProxy(m_Effect);
    // RenderRegions dereferences the clutter types without a test, so a null pointer has to stop
    // here.
    if (effect == nullptr || !effect->IsDrawable() || m_Params.Types == nullptr) return 0;
    if (m_Params.PrepareEffect) m_Params.PrepareEffect(effect);
    TwRw::Fx::IEffect* fx = effect->GetD3DXEffect();
    if (fx != nullptr && effect->m_Handles[TwRw::EffectHandle_Diffuse0] != nullptr) {
        Kit::Raster* raster = m_Texture != nullptr ? m_Texture->GetRaster() : nullptr;
        fx->SetTexture(effect->m_Handles[TwRw::EffectHandle_Diffuse0], raster != nullptr ? raster->GetD3DTexture() : nullptr);
    }
    if (!effect->BeginFirstPass()) return 0;
    Gfx::Vec4 corners[4];
    for (int i = 0; i < 4; ++i) corners[i] = {1.5f * view.Corners[i].x, 1.5f * view.Corners[i].y, view.Corners[i].z, 0.0f};
    TwRw::SetEffectVectorArrayByName(m_BillboardVertices, effect, "g_BillboardVertices", corners, 4);
    Gfx::Vec4 seasons[16];
    for (uint32_t i = 0; i < 16; ++i) {
        // Slot i holds the factor for mask i + 1, so mask 6 is read from slot 5. Slot 15 has no
        // mask and stays at 1.
        const float factor = i < 15 ? (environment.SeasonFactor ? environment.SeasonFactor(i + 1) : 1.0f) : 1.0f;
        seasons[i] = {factor, 0.0f, 0.0f, 0.0f};
    }
    TwRw::SetEffectVectorArrayByName(m_SeasonVisibility, effect, "g_SeasonVisibility", seasons, 16);
    const float lod[4] = {d, c, 1.0f, 0.0f};
    TwRw::SetEffectVectorByName(m_LODAndWind, effect, "g_LODAndWindParameters", lod);
    TwRw::SetEffectVectorByName(m_ColorModifier, effect, "g_ColorModifier", environment.ColorModifier);
    // The parameters were set after the pass had begun, and D3DX passes such changes to the device
    // only on a commit.
    effect->CommitChanges();
    Kit::D3D9::SetFVF(ClutterVertexFormat());
    RenderRegions(cells, view);
    effect->End();
    return m_Triangles;
}

void CClutterRegions::RenderRegions(const CVisibleCellSet& cells, const SClutterViewState& view) {
    const float time = m_Params.RenderTime ? m_Params.RenderTime() : 0.0f;
    for (const CVisibleCellSet::SCell& cell : cells.GetList()) {
        if (cell.Value == 0) continue;
        const auto it = m_Regions.find(ClutterRegionKey(cell.Column, cell.Row));
        if (it == m_Regions.end() || it->second == nullptr) continue;
        CClutterRegion& region = *it->second;
        // Being drawn, not merely being in Update's visible cells, is what keeps a region from
        // ageing out.
        region.Age = 0;
        for (auto& block : region.Blocks()) {
            // Grids are built on their first draw after a change, so regions that are filled but
            // not drawn cost no vertex buffers.
            if (!block->Grid.IsBuilt()) {
                block->Grid.Build(block->Items, *m_Params.Types, m_Params.TerrainNormal);
                block->Grid.FillVertexBuffers(region.GetRow(), time);
            }
            m_Triangles += block->Grid.Draw(view);
        }
    }
}

}  // namespace ED
