#include "EDisplay/Services/Batches/EffectBatch.h"

#include <set>

#include "EDisplay/Services/Culling/VisibleCellSet.h"
#include "Platform/Kit/Raster/Raster.h"

namespace ED {

void CEffectBatch::AddInstance(std::unique_ptr<CBatchInstance> instance, uintptr_t sortKey, uint32_t area) {
    std::unique_ptr<CAreaGroup>& group = m_Groups[sortKey][area];
    if (group == nullptr) {
        group = std::make_unique<CAreaGroup>([this, area] {
            if (m_Removed) m_Removed(area);
        });
    }
    group->Add(std::move(instance));
}

void CEffectBatch::RemoveArea(uint32_t area) {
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
        const uint32_t area = BatchAreaKey(static_cast<int32_t>(cell.Column), static_cast<int32_t>(cell.Row));
        for (const auto& [key, areas] : m_Groups) {
            const auto found = areas.find(area);
            if (found != areas.end()) found->second->AddShadowCasterPoints(points);
        }
    }
}

void CEffectBatch::Pick(const Platform::Gfx::Vec3& start, const Platform::Gfx::Vec3& direction, uint32_t& bestID,
                        float& bestDistance) const {
    ForEachArea([&](const CAreaGroup& group) { group.Pick(start, direction, bestID, bestDistance); });
}

const CAreaGroup* CEffectBatch::FindArea(uintptr_t sortKey, uint32_t area) const {
    const auto group = m_Groups.find(sortKey);
    if (group == m_Groups.end()) return nullptr;
    const auto found = group->second.find(area);
    return found != group->second.end() ? found->second.get() : nullptr;
}

void CEffectBatch::Render(uint32_t pass, const CVisibleCellSet& cells, const SBatchDeclarations& declarations) {
    TwRw::CEffect* effect = Tw::ResolveResourceProxy(m_Effect);
    if (effect == nullptr || !effect->IsDrawable() || !effect->BeginFirstPass()) return;
    for (auto& [key, areas] : m_Groups) {
        auto* raster = reinterpret_cast<Platform::Kit::Raster*>(key);
        if (effect->GetD3DXEffect() != nullptr && effect->m_Handles[TwRw::EffectHandle_Diffuse0] != nullptr)
            effect->GetD3DXEffect()->SetTexture(effect->m_Handles[TwRw::EffectHandle_Diffuse0],
                                                raster != nullptr ? raster->GetD3DTexture() : nullptr);
        effect->CommitChanges();
        std::set<uint32_t> seen;
        for (const CVisibleCellSet::SCell& cell : cells.GetList()) {
            const uint32_t area = BatchAreaKey(static_cast<int32_t>(cell.Column), static_cast<int32_t>(cell.Row));
            if (!seen.insert(area).second) continue;
            const auto found = areas.find(area);
            if (found != areas.end()) found->second->Draw(pass, effect, declarations);
        }
    }
    effect->End();
}

}  // namespace ED
