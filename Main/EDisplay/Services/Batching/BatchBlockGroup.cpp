/*
 * Sorts placed instances into one batch per template and passes draws, picks and buffer work on to
 * those batches. Batches are made on the first instance of their template and live in a map that
 * owns them. Drawing sets the idle count back to zero while ageing raises it, and a group left
 * undrawn too long drops its batches and zeroes its block's stamp.
 */
#include "EDisplay/Services/Batching/BatchBlockGroup.h"

#include <utility>

namespace ED {

namespace {

// The first instance's template, when the batch has instances.
const IBatchTemplate* BatchFirstTemplate(const IInstanceBatch& batch) {
    const std::vector<SBatchInstance*>& instances = batch.GetInstances();
    return instances.empty() || instances.front() == nullptr ? nullptr : instances.front()->Template;
}

}  // namespace

// Packs the block into one key, X in the high 16 bits: block (2, 3) gives 131075. Keys stay
// distinct only while blockY is below 65536.
CBatchBlockGroup::CBatchBlockGroup(uint32_t blockX, uint32_t blockY, FMakeInstanceBatch make,
                                   std::map<uint32_t, uint32_t>* stamps)
    : m_Key(blockX * 65536u + blockY), m_Make(std::move(make)), m_Stamps(stamps) {}

// Leaves the block's stamp alone, unlike Release.
CBatchBlockGroup::~CBatchBlockGroup() { DeleteBatches(); }

void CBatchBlockGroup::AddInstance(SBatchInstance* instance) {
    if (instance == nullptr) return;
    if (IInstanceBatch* batch = GetOrCreateBatch(instance->Template)) batch->Append(instance);
}

IInstanceBatch* CBatchBlockGroup::GetOrCreateBatch(const IBatchTemplate* batchTemplate) {
    // The lookup inserts a null entry that stays when no batch can be made, hence the null tests
    // in the loops; a later call tries again.
    std::unique_ptr<IInstanceBatch>& batch = m_Batches[batchTemplate];
    if (batch == nullptr && m_Make) batch = m_Make(batchTemplate);
    return batch.get();
}

void CBatchBlockGroup::DrawBatches(int32_t mode, SBatchDrawContext& context) {
    m_Idle = 0;
    for (auto& [key, batch] : m_Batches) {
        if (batch == nullptr) continue;
        const IBatchTemplate* first = BatchFirstTemplate(*batch);
        // One template speaks for the whole batch, since batches are keyed by it. An empty batch
        // is passed over in modes 0 and 2.
        const bool draw = mode == 1 || mode == 3 || (mode == 0 && first != nullptr && first->CastsShadow()) ||
                          (mode == 2 && first != nullptr && first->UsesAlphaBlending());
        if (draw) batch->Draw(context);
    }
}

void CBatchBlockGroup::CollectShadowCasterCorners(std::vector<Platform::Gfx::Vec3>& points) const {
    for (const auto& [key, batch] : m_Batches) {
        const IBatchTemplate* first = batch != nullptr ? BatchFirstTemplate(*batch) : nullptr;
        if (first != nullptr && first->CastsShadow()) batch->AppendBoxCorners(points);
    }
}

void CBatchBlockGroup::PickNearestInstance(const SBatchProbe& probe, float& best, uint32_t& id) const {
    for (const auto& [key, batch] : m_Batches) {
        if (batch == nullptr) continue;
        for (const SBatchInstance* instance : batch->GetInstances()) {
            if (instance == nullptr) continue;
            const float distance = batch->DistanceTo(*instance, probe);
            // Strictly nearer, so on a tie the earlier hit stays.
            if (distance < best) {
                best = distance;
                id = instance->ID;
            }
        }
    }
}

void CBatchBlockGroup::RefillBatches() {
    for (auto& [key, batch] : m_Batches) {
        if (batch != nullptr) batch->RefillVertexBuffer();
    }
}

void CBatchBlockGroup::ReleaseVertexBuffers() {
    for (auto& [key, batch] : m_Batches) {
        if (batch != nullptr) batch->ReleaseVertexBuffer();
    }
}

void CBatchBlockGroup::DeleteBatches() { m_Batches.clear(); }

void CBatchBlockGroup::Release() {
    DeleteBatches();
    if (m_Stamps != nullptr) {
        // Looked up with find so that no stamp is added for an unknown block.
        const auto found = m_Stamps->find(m_Key);
        if (found != m_Stamps->end()) found->second = 0;
    }
}

void CBatchBlockGroup::Age() {
    if (m_Batches.empty()) return;
    // Counts before comparing: 30 undrawn passes keep the batches, the 31st releases them.
    if (++m_Idle > kMaxIdleAgeing) Release();
}

}  // namespace ED
