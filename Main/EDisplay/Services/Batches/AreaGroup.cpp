/*
 * Sorts batch instances by their model batch and passes building, drawing, picking and shadow work
 * on to each resulting batch. Instances come in through Add and need Fill before they can be
 * drawn. Draw keeps the group young, while Age counts up and finally drops the instances.
 */
#include "EDisplay/Services/Batches/AreaGroup.h"

namespace ED {

void CAreaGroup::Add(std::unique_ptr<CBatchInstance> instance) {
    if (instance == nullptr) return;
    // The map makes an empty entry for a new model batch, which the next line fills.
    std::unique_ptr<CBatch>& batch = m_Batches[&instance->GetModelBatch()];
    if (batch == nullptr) batch = std::make_unique<CBatch>();
    batch->Add(std::move(instance));
}

void CAreaGroup::RemoveInstances() {
    m_Batches.clear();
    if (m_Removed) m_Removed();
}

void CAreaGroup::Fill() {
    for (auto& [model, batch] : m_Batches) batch->Build();
}

void CAreaGroup::Age() {
    if (m_Batches.empty()) return;
    // The 31st call in a row without a Draw passes the limit of 30.
    if (++m_Age > kAreaGroupMaxAge) RemoveInstances();
}

void CAreaGroup::ReleaseDeviceObjects() {
    for (auto& [model, batch] : m_Batches) batch->ReleaseDeviceObjects();
}

void CAreaGroup::AddShadowCasterPoints(std::vector<Platform::Gfx::Vec3>& points) const {
    for (const auto& [model, batch] : m_Batches) {
        if (batch->CastsShadow()) batch->AddShadowCasterPoints(points);
    }
}

void CAreaGroup::Pick(const Platform::Gfx::Vec3& start, const Platform::Gfx::Vec3& direction, uint32_t& bestID,
                      float& bestDistance) const {
    for (const auto& [model, batch] : m_Batches) batch->Pick(start, direction, bestID, bestDistance);
}

void CAreaGroup::Draw(uint32_t pass, TwRw::CEffect* effect, const SBatchDeclarations& declarations) {
    // Any pass resets the age, even one in which no batch draws.
    m_Age = 0;
    for (auto& [model, batch] : m_Batches) {
        const bool drawn = pass == kBatchPassShadow  ? batch->CastsShadow()
                           : pass == kBatchPassAlpha ? batch->UsesAlphaBlending()
                                                     : pass == kBatchPassMain || pass == kBatchPassRefraction;
        if (drawn) batch->Render(effect, declarations);
    }
}

}  // namespace ED
