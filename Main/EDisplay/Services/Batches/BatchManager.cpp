/*
 * Keeps hardware-instanced batches of static entities in step with the landscape and draws them.
 * Update goes over the 2 x 2 cell areas in view and hands those whose counter sum moved to
 * RebuildArea, which turns entities into instances filed by effect, then by diffuse raster and
 * area. The render calls build a pass context and give it to each effect batch. m_Built links the
 * two sides: when a batch drops an area's instances, a callback resets the entry there, so a later
 * Update can see the mismatch and rebuild.
 */
#include "EDisplay/Services/Batches/BatchManager.h"

#include <algorithm>

#include "EDisplay/Services/Culling/VisibleCellSet.h"
#include "Platform/Gfx/Types.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Kit/Scene/Camera.h"
#include "TwRwExt/Effects/Effects.h"

namespace ED {

namespace Gfx = Platform::Gfx;

// m_Step is worked out from m_Sources, not from the moved-from parameter, so m_Sources has to stay
// declared before m_Step. OnDeviceReset finds no effect batches at this point and only creates the
// declarations, if instancing is on.
CBatchManager::CBatchManager(SBatchManagerSources sources)
    : m_Sources(std::move(sources)), m_Step(BatchThinningStep(m_Sources.ClutterOption)) {
    OnDeviceReset();
}

CBatchManager::~CBatchManager() {
    m_ModelBatches.clear();
    OnDeviceLost();
    // Cleared in the body while m_Built is still alive, because the batches' callbacks look areas
    // up in it. Left to member destruction, m_Built would go before m_EffectBatches.
    m_EffectBatches.clear();
}

CEffectBatch& CBatchManager::GetEffectBatch(uint32_t effect) {
    std::unique_ptr<CEffectBatch>& batch = m_EffectBatches[effect];
    if (batch == nullptr) {
        TwRw::CEffectProxyRef proxy;
        if (m_Sources.Effects != nullptr) {
            proxy = m_Sources.Effects->GetResourceProxyByID(effect);
            Tw::ResolveResourceProxy(proxy);
        }
        // The callback uses find rather than operator[], so an area that was never built stays
        // absent instead of gaining an entry. It captures this, which holds because the manager
        // can't be copied and owns the batches.
        batch = std::make_unique<CEffectBatch>(proxy, [this](uint32_t area) {
            const auto found = m_Built.find(area);
            if (found != m_Built.end()) found->second = 0;
        });
    }
    return *batch;
}

const CModelBatch* CBatchManager::GetModelBatch(uint32_t model, const SBatchModel& source) {
    // The tangent flag is part of the key because it changes the vertex layout. The first source
    // seen for a key fixes the other flags. A batch whose mesh could not be built stays in the map
    // too, so the attempt isn't repeated for each entity.
    std::unique_ptr<CModelBatch>& batch = m_ModelBatches[{model, source.Tangents}];
    if (batch == nullptr) {
        SModelBatchSource made;
        made.Clump = source.Clump;
        made.CastShadow = source.CastShadow;
        made.Tangents = source.Tangents;
        made.AlphaBlending = source.AlphaBlending;
        made.NonRemovable = source.NonRemovable;
        batch = std::make_unique<CModelBatch>(made);
    }
    return batch.get();
}

// Sums are unsigned 32-bit values widened to 64 bits, so -1 can't equal a real sum and an unbuilt
// area always compares as changed.
int64_t CBatchManager::GetBuiltSum(uint32_t area) const {
    const auto found = m_Built.find(area);
    return found != m_Built.end() ? found->second : -1;
}

CEffectBatch* CBatchManager::FindEffectBatch(uint32_t effect) const {
    const auto found = m_EffectBatches.find(effect);
    return found != m_EffectBatches.end() ? found->second.get() : nullptr;
}

const CModelBatch* CBatchManager::FindModelBatch(uint32_t model, bool tangents) const {
    const auto found = m_ModelBatches.find({model, tangents});
    return found != m_ModelBatches.end() ? found->second.get() : nullptr;
}

void CBatchManager::Update(const CVisibleCellSet& cells, uint32_t turn) {
    // Returning here also leaves m_Turn alone, so ageing waits for the next call with cells inside
    // the region.
    if (cells.MaxColumn() < 0 || cells.MaxRow() < 0) return;
    // Halving turns cell bounds into inclusive area bounds: columns 3 to 8 give areas 1 to 4. The
    // minimum is raised to 0 first.
    const int32_t minColumn = std::max(cells.MinColumn(), 0) / 2, maxColumn = cells.MaxColumn() / 2;
    const int32_t minRow = std::max(cells.MinRow(), 0) / 2, maxRow = cells.MaxRow() / 2;
    if (turn != m_Turn) {
        for (auto& [effect, batch] : m_EffectBatches) batch->AgeAreas();
        m_Turn = turn;
    }
    for (int32_t row = minRow; row <= maxRow; ++row) {
        for (int32_t column = minColumn; column <= maxColumn; ++column) {
            // The sum takes in every cell of the area that lies in the region, visible or not, so
            // a change in a hidden neighbour also triggers a rebuild once one cell is in view.
            uint32_t sum = 0;
            bool visible = false;
            std::vector<bool> walk(4, false);
            for (int k = 0; k < 4; ++k) {
                const int32_t x = 2 * column + (k & 1), y = 2 * row + (k >> 1);
                // With an odd region size the last area hangs over the edge: 5 columns make area 2
                // cover columns 4 and 5, and 5 is skipped.
                if (x >= m_Sources.RegionColumns || y >= m_Sources.RegionRows) continue;
                sum += m_Sources.Counter ? m_Sources.Counter(x, y) : 0;
                visible = visible || cells.IsVisible(x, y);
                walk[k] = !(turn != 0 && m_Sources.CellUnchanged && m_Sources.CellUnchanged(x, y, turn));
            }
            const uint32_t area = (static_cast<uint32_t>(column) << 16) | static_cast<uint32_t>(row);
            if (visible && GetBuiltSum(area) != static_cast<int64_t>(sum)) RebuildArea(column, row, sum, walk);
        }
    }
}

void CBatchManager::RebuildArea(int32_t areaColumn, int32_t areaRow, uint32_t sum, const std::vector<bool>& walk) {
    // Leaves before m_Built is touched, so without instancing no area ever counts as built.
    if (!m_Sources.Instancing) return;
    const uint32_t area = (static_cast<uint32_t>(areaColumn) << 16) | static_cast<uint32_t>(areaRow);
    for (auto& [effect, batch] : m_EffectBatches) batch->RemoveArea(area);
    // Stored after the removal above, whose callback may set this entry to 0; the other way round,
    // the new sum would be lost.
    m_Built[area] = sum;
    ++m_Rebuilds;
    // Shared by the four cells and restarted for each rebuild, so the same entities in the same
    // order give the same thinning.
    uint32_t counter = 0;
    for (int k = 0; k < 4; ++k) {
        const int32_t x = 2 * areaColumn + (k & 1), y = 2 * areaRow + (k >> 1);
        if (!walk[k] || x >= m_Sources.RegionColumns || y >= m_Sources.RegionRows || !m_Sources.Entities) continue;
        m_Sources.Entities(x, y, [&](const SBatchEntity& entity) {
            SBatchModel model;
            if (!m_Sources.Model || !m_Sources.Model(entity.Model, model) || model.Effect == 0) return;
            const CModelBatch* batch = GetModelBatch(entity.Model, model);
            // The counter runs over every entity that reached its batch,
            // kept or thinned.
            const uint32_t at = counter++;
            if (batch == nullptr || !KeepBatchInstance(batch->IsRemovable(), at, m_Step)) return;
            const auto& heightOf = model.OnSurface ? m_Sources.SurfaceHeight : m_Sources.TerrainHeight;
            const float height = heightOf ? heightOf(entity.Placement.X, entity.Placement.Y) : 0.0f;
            // The raster's address is the sort key, which puts instances sharing a diffuse texture
            // into one group; CEffectBatch::Render casts it back.
            GetEffectBatch(model.Effect)
                .AddInstance(std::make_unique<CBatchInstance>(entity.ID, *batch, entity.Placement, height,
                                                              entity.FogOfWar, m_Sources.SeenLuminance),
                             reinterpret_cast<uintptr_t>(batch->GetDiffuseRaster()), area);
        });
    }
    // Runs once all four cells have been gone over, so each group is filled with its complete set
    // of instances.
    for (auto& [effect, batch] : m_EffectBatches) batch->CloseArea(area);
}

SBatchPassContext CBatchManager::PassContext() const {
    SBatchPassContext context;
    context.Effects = m_Sources.Effects;
    context.FogOfWarTexture = m_Sources.FogOfWarTexture ? m_Sources.FogOfWarTexture() : nullptr;
    context.PrepareEffect = m_Sources.PrepareEffect;
    return context;
}

void CBatchManager::Render(uint32_t pass, const CVisibleCellSet& cells) {
    if (!m_Sources.Instancing || !m_Declarations.IsReady()) return;
    if (Gfx::IDevice* device = Platform::Kit::Engine::GetDevice()) device->SetRenderState(Gfx::RS_CULLMODE, Gfx::CULL_CW);
    const SBatchPassContext context = PassContext();
    for (auto& [effect, batch] : m_EffectBatches) batch->Render(pass, cells, m_Declarations, context);
}

void CBatchManager::RenderWithWaterColor(const CVisibleCellSet& cells, TwRw::SEffectFloat& height,
                                         TwRw::CEffectParameterHandle& colourHandle, const float colour[4],
                                         const char* heightName) {
    if (!m_Sources.Instancing || !m_Declarations.IsReady()) return;
    SBatchPassContext context = PassContext();
    // These are pointers to the caller's arguments; they need to last only for this call, as the
    // context is local.
    context.Refraction = {heightName, &height, colour, &colourHandle};
    for (auto& [effect, batch] : m_EffectBatches) batch->Render(kBatchPassRefraction, cells, m_Declarations, context);
}

void CBatchManager::AddShadowCasterPoints(const CVisibleCellSet& cells, std::vector<Gfx::Vec3>& points) const {
    for (const auto& [effect, batch] : m_EffectBatches) batch->AddShadowCasterPoints(cells, points);
}

uint32_t CBatchManager::Pick(const Gfx::Vec3& start, const Gfx::Vec3& direction) const {
    uint32_t id = 0;
    // best and id go by reference through each effect batch in turn, so a hit in one batch
    // competes with hits in the others.
    float best = kBatchRayMiss;
    for (const auto& [effect, batch] : m_EffectBatches) batch->Pick(start, direction, id, best);
    return id;
}

uint32_t CBatchManager::Pick(Platform::Kit::Camera* camera, float x, float y) const {
    Platform::Kit::Line ray{};
    if (camera == nullptr || camera->CalcPixelRay(&ray, {x, y}) == nullptr) return 0;
    // The direction is not unit length; CBatchInstance::IntersectRay normalises it before
    // measuring.
    return Pick(Gfx::Vec3{ray.start.x, ray.start.y, ray.start.z},
                Gfx::Vec3{ray.end.x - ray.start.x, ray.end.y - ray.start.y, ray.end.z - ray.start.z});
}

void CBatchManager::OnDeviceLost() {
    m_Declarations.Release();
    for (auto& [effect, batch] : m_EffectBatches) batch->ReleaseDeviceObjects();
}

void CBatchManager::OnDeviceReset() {
    if (m_Sources.Instancing) m_Declarations.Create(Platform::Kit::Engine::GetDevice());
    for (auto& [effect, batch] : m_EffectBatches) batch->RestoreDeviceObjects();
}

}  // namespace ED
