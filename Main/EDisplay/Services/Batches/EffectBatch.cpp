/*
 * Stores one effect's instances in a two-level map, diffuse raster first and area second, and
 * draws the areas in view. An area is filled in three steps, RemoveArea, then AddInstance for each
 * entity, then CloseArea. Groups stay in the map once made, so a rebuilt area reuses its group
 * under the same raster. When a group drops its instances, the notice passes up through m_Removed
 * with the area key.
 */
#include "EDisplay/Services/Batches/EffectBatch.h"

#include <set>

#include "EDisplay/Services/Culling/VisibleCellSet.h"
#include "Platform/Kit/Raster/Raster.h"
#include "TwRwExt/Effects/Effects.h"
#include "TwRwExt/Pipeline/EffectPipeline.h"

namespace ED {

namespace Fx = Platform::Gfx::Fx;

void CEffectBatch::AddInstance(std::unique_ptr<CBatchInstance> instance, uintptr_t sortKey, uint32_t area) {
    std::unique_ptr<CAreaGroup>& group = m_Groups[sortKey][area];
    if (group == nullptr) {
        // The group's callback captures this and the area key, so the effect batch must outlive
        // its groups at a fixed address.
        group = std::make_unique<CAreaGroup>([this, area] {
            if (m_Removed) m_Removed(area);
        });
    }
    group->Add(std::move(instance));
}

void CEffectBatch::RemoveArea(uint32_t area) {
    // One area can appear under several rasters, one for each diffuse texture its models use, so
    // each texture group has to be searched.
    for (auto& [key, areas] : m_Groups) {
        const auto found = areas.find(area);
        if (found != areas.end()) found->second->RemoveInstances();
    }
}

void CEffectBatch::CloseArea(uint32_t area) {
    for (auto& [key, areas] : m_Groups) {
        const auto found = areas.find(area);
        if (found != areas.end()) found->second->Fill();
    }
}

void CEffectBatch::AgeAreas() {
    // Ageing can make a group drop its instances and so run m_Removed in the middle of this loop;
    // that callback must not erase groups from m_Groups.
    ForEachArea([](CAreaGroup& group) { group.Age(); });
}

void CEffectBatch::ReleaseDeviceObjects() {
    ForEachArea([](CAreaGroup& group) { group.ReleaseDeviceObjects(); });
}

void CEffectBatch::RestoreDeviceObjects() {
    ForEachArea([](CAreaGroup& group) { group.Fill(); });
}

void CEffectBatch::AddShadowCasterPoints(const CVisibleCellSet& cells, std::vector<Platform::Gfx::Vec3>& points) const {
    for (const CVisibleCellSet::SCell& cell : cells.GetList()) {
        // Cells (6, 11) and (7, 10) both halve to area (3, 5), the key the manager built the
        // instances under.
        const uint32_t area = BatchAreaKey(static_cast<int32_t>(cell.Column), static_cast<int32_t>(cell.Row));
        for (const auto& [key, areas] : m_Groups) {
            const auto found = areas.find(area);
            if (found != areas.end()) found->second->AddShadowCasterPoints(points);
        }
    }
}

void CEffectBatch::Pick(const Platform::Gfx::Vec3& start, const Platform::Gfx::Vec3& direction, uint32_t& bestID,
                        float& bestDistance) const {
    // Goes through every area group, whether or not its cells are in view.
    ForEachArea([&](const CAreaGroup& group) { group.Pick(start, direction, bestID, bestDistance); });
}

const CAreaGroup* CEffectBatch::FindArea(uintptr_t sortKey, uint32_t area) const {
    const auto group = m_Groups.find(sortKey);
    if (group == m_Groups.end()) return nullptr;
    const auto found = group->second.find(area);
    return found != group->second.end() ? found->second.get() : nullptr;
}

TwRw::CEffect* CEffectBatch::PassEffect(uint32_t pass, TwRw::IEffects* effects) const {
    TwRw::CEffect* effect = Tw::ResolveResourceProxy(m_Effect);
    // The main effect has to be drawable even for the shadow pass. After that the passes differ: a
    // missing shadow effect means nothing is drawn, while a missing refraction effect falls back
    // to the main one.
    if (effect == nullptr || !effect->IsDrawable()) return nullptr;
    if (pass == kBatchPassShadow) {
        TwRw::CEffect* shadow = Tw::ResolveResourceProxy(effect->m_ShadowEffect);
        return shadow != nullptr && shadow->IsDrawable() ? shadow : nullptr;
    }
    if (pass == kBatchPassRefraction && effects != nullptr) {
        const char* name = effect->GetStringByName("EffectProperty_RefractionEffect");
        if (name != nullptr && *name != '\0') {
            TwRw::CEffect* refraction = Tw::ResolveResourceProxy(effects->GetProxyByName(name));
            if (refraction != nullptr && refraction->IsDrawable()) return refraction;
        }
    }
    return effect;
}

void CEffectBatch::Render(uint32_t pass, const CVisibleCellSet& cells, const SBatchDeclarations& declarations,
                          const SBatchPassContext& context) {
    TwRw::CEffect* effect = PassEffect(pass, context.Effects);
    if (effect == nullptr) return;
    if (context.PrepareEffect) context.PrepareEffect(effect, false);
    // Paired with the UseEffectPipelinePerAtomic call at the end. The return for a null effect
    // comes before it, and a scope that fails to begin still reaches the end, so the pair stays
    // balanced.
    TwRw::UseEffectPipelineCurrent(context.Effects);
    Fx::IEffect* fx = effect->GetD3DXEffect();
    if (pass == kBatchPassRefraction) {
        const SBatchRefraction& water = context.Refraction;
        if (water.Height != nullptr && water.HeightName != nullptr && fx != nullptr)
            TwRw::BindEffectFloat(fx, *water.Height, water.HeightName, false);
        if (water.Colour != nullptr && water.ColourHandle != nullptr)
            TwRw::SetEffectVectorByName(*water.ColourHandle, effect, "g_WaterColor", water.Colour);
    } else if (pass != kBatchPassShadow && (context.Effects == nullptr || !context.Effects->m_ForcePS13) &&
               fx != nullptr && effect->m_Handles[TwRw::EffectHandle_TexFogOfWarCloud] != nullptr) {
        fx->SetTexture(effect->m_Handles[TwRw::EffectHandle_TexFogOfWarCloud], context.FogOfWarTexture);
    }
    if (TwRw::BeginEffectScope(effect)) {
        // Second of two calls: the one before the scope passes false, this one adds the fog of
        // war's parameters, which the refraction pass goes without.
        if (pass != kBatchPassRefraction && context.PrepareEffect) context.PrepareEffect(effect, true);
        for (auto& [key, areas] : m_Groups) {
            auto* raster = reinterpret_cast<Platform::Kit::Raster*>(key);
            // Set even when the raster is null, so that a group without a texture doesn't draw
            // with the previous group's.
            if (fx != nullptr && effect->m_Handles[TwRw::EffectHandle_Diffuse0] != nullptr)
                fx->SetTexture(effect->m_Handles[TwRw::EffectHandle_Diffuse0],
                               raster != nullptr ? raster->GetD3DTexture() : nullptr);
            // Parameters changed inside an active effect pass reach the device only on a commit,
            // so this must follow the texture and precede the draws.
            effect->CommitChanges();
            // Starts empty for each texture group, since the same area may need drawing under
            // every raster. Within a group, cells (6, 10) and (7, 10) both give area (3, 5), and
            // the second is skipped.
            std::set<uint32_t> seen;
            for (const CVisibleCellSet::SCell& cell : cells.GetList()) {
                const uint32_t area = BatchAreaKey(static_cast<int32_t>(cell.Column), static_cast<int32_t>(cell.Row));
                if (!seen.insert(area).second) continue;
                const auto found = areas.find(area);
                if (found != areas.end()) found->second->Draw(pass, effect, declarations);
            }
        }
        TwRw::EndEffectScope(effect);
    }
    TwRw::UseEffectPipelinePerAtomic(context.Effects);
}

}  // namespace ED
