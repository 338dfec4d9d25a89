#pragma once
// The instanced models of one map block, grouped by instance template into
// batches that draw all instances of a template at once.  A group is drawn
// in the main pass (mode 1), the shadow-map pass (mode 0: shadow casters
// only), the alpha pass (mode 2: alpha-blended templates only) or a pass
// that takes everything (mode 3); every draw keeps it alive.  The batch
// manager ages its groups: a group not drawn for more than 30 ageing
// passes lets its batches go and clears the manager's stamp of its block,
// so that the block's instances are gathered again when it is next needed.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "Platform/Gfx/Math/MathTypes.h"

namespace ED {

// What a batch reads of an instance template (the model record's flags).
class IBatchTemplate {
public:
    virtual ~IBatchTemplate() = default;
    virtual bool CastsShadow() const = 0;
    virtual bool UsesAlphaBlending() const = 0;
};

// One placed instance: its template first.
struct SBatchInstance {
    const IBatchTemplate* Template = nullptr;
    uint32_t ID = 0;
};

// What a batch draws with: the pass's effect state (the batch's own).
struct SBatchDrawContext {
    void* Pass = nullptr;
};

// A pick probe: the segment from Start to End.
struct SBatchProbe {
    Platform::Gfx::Vec3 Start{}, End{};
};

// The batch of one template: its instances, per-instance vertex buffer,
// bounding box and draw.
class IInstanceBatch {
public:
    virtual ~IInstanceBatch() = default;
    // Appends the instance and counts it.
    virtual void Append(SBatchInstance* instance) = 0;
    virtual const std::vector<SBatchInstance*>& GetInstances() const = 0;
    virtual void Draw(SBatchDrawContext& context) = 0;
    // The eight corners of the batch's bounding box.
    virtual void AppendBoxCorners(std::vector<Platform::Gfx::Vec3>& points) const = 0;
    // The instance's distance to the probe; the largest float when none.
    virtual float DistanceTo(const SBatchInstance& instance, const SBatchProbe& probe) const = 0;
    virtual void RefillVertexBuffer() = 0;
    // Releases the vertex buffer and marks the batch for rebuilding.
    virtual void ReleaseVertexBuffer() = 0;
};

using FMakeInstanceBatch = std::function<std::unique_ptr<IInstanceBatch>(const IBatchTemplate* batchTemplate)>;

class CBatchBlockGroup {
public:
    static constexpr uint32_t kMaxIdleAgeing = 30;

    // stamps: the manager's block stamps (null: none), cleared for the
    // group's key on release.
    CBatchBlockGroup(uint32_t blockX, uint32_t blockY, FMakeInstanceBatch make, std::map<uint32_t, uint32_t>* stamps);
    ~CBatchBlockGroup();
    CBatchBlockGroup(const CBatchBlockGroup&) = delete;
    CBatchBlockGroup& operator=(const CBatchBlockGroup&) = delete;

    void AddInstance(SBatchInstance* instance);
    IInstanceBatch* GetOrCreateBatch(const IBatchTemplate* batchTemplate);
    // Mode 0 shadow casters, 1 all, 2 alpha-blended, 3 all; others none.
    void DrawBatches(int32_t mode, SBatchDrawContext& context);
    void CollectShadowCasterCorners(std::vector<Platform::Gfx::Vec3>& points) const;
    // Where an instance lies nearer than `best`, best and id become its.
    void PickNearestInstance(const SBatchProbe& probe, float& best, uint32_t& id) const;
    void RefillBatches();
    void ReleaseVertexBuffers();
    void DeleteBatches();
    // DeleteBatches, then the block's stamp goes to 0.
    void Release();
    // Counts an ageing pass without a draw; past 30 the group releases.
    void Age();

    uint32_t GetKey() const { return m_Key; }
    uint32_t GetIdleCount() const { return m_Idle; }
    size_t GetBatchCount() const { return m_Batches.size(); }

private:
    std::map<const IBatchTemplate*, std::unique_ptr<IInstanceBatch>> m_Batches;
    uint32_t m_Key;
    uint32_t m_Idle = 0;
    FMakeInstanceBatch m_Make;
    std::map<uint32_t, uint32_t>* m_Stamps;
};

}  // namespace ED
