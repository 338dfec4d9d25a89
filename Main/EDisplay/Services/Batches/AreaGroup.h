#pragma once
// ED::CAreaGroup: the batched instances of one 2 x 2-cell landscape area
// within a texture group, one instanced batch a model batch, with an age
// that grows at every change of turn and goes back to 0 when it is drawn.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "EDisplay/Services/Batches/Batch.h"

namespace ED {

// An area group that holds instances and went undrawn for more turn
// changes than this loses them.
inline constexpr int32_t kAreaGroupMaxAge = 30;

// The passes: 0 shadows, 1 the main (alpha-tested) and reflection pass, 2
// the second alpha pass, 3 refraction.
inline constexpr uint32_t kBatchPassShadow = 0;
inline constexpr uint32_t kBatchPassMain = 1;
inline constexpr uint32_t kBatchPassAlpha = 2;
inline constexpr uint32_t kBatchPassRefraction = 3;

class CAreaGroup {
public:
    // `removed` runs whenever the group removes its instances.
    explicit CAreaGroup(std::function<void()> removed) : m_Removed(std::move(removed)) {}

    void Add(std::unique_ptr<CBatchInstance> instance);
    void RemoveInstances();
    void Fill();
    void Age();
    void ReleaseDeviceObjects();
    void AddShadowCasterPoints(std::vector<Platform::Gfx::Vec3>& points) const;
    void Pick(const Platform::Gfx::Vec3& start, const Platform::Gfx::Vec3& direction, uint32_t& bestID,
              float& bestDistance) const;
    // The age goes back to 0; each batch draws in the passes it belongs to.
    void Draw(uint32_t pass, TwRw::CEffect* effect, const SBatchDeclarations& declarations);

    size_t GetBatchCount() const { return m_Batches.size(); }
    size_t GetInstanceCount() const {
        size_t n = 0;
        for (const auto& [model, batch] : m_Batches) n += batch->GetSize();
        return n;
    }
    int32_t GetAge() const { return m_Age; }

private:
    std::map<const CModelBatch*, std::unique_ptr<CBatch>> m_Batches;
    int32_t m_Age = 0;
    std::function<void()> m_Removed;
};

}  // namespace ED
