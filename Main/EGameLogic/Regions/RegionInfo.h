#pragma once
// EGL::CRegionInfo: the logic-wide counters of changes to the entities that
// the display batches per region (ornaments, batched items and trees,
// speed trees).  Every counted change of a region of the global grid also
// counts here, so the display can tell at a glance whether any region
// changed; the per-region counters are those of the global grid's regions
// (0 for a region outside it or while no grid is installed).

#include <cstdint>

namespace EGL {

class IRegionInfo {
public:
    virtual ~IRegionInfo() = default;
    virtual uint32_t GetRegionOrnamentalCounter(int32_t column, int32_t row) const = 0;
    virtual uint32_t GetOrnamentalCounter() const = 0;
    virtual uint32_t GetRegionBatchedCounter(int32_t column, int32_t row) const = 0;
    virtual uint32_t GetBatchedCounter() const = 0;
    virtual uint32_t GetRegionSpeedTreeCounter(int32_t column, int32_t row) const = 0;
    virtual uint32_t GetSpeedTreeCounter() const = 0;
};

class CRegionInfo final : public IRegionInfo {
public:
    uint32_t GetRegionOrnamentalCounter(int32_t column, int32_t row) const override;
    uint32_t GetOrnamentalCounter() const override { return OrnamentalItemsUpdateCounter; }
    uint32_t GetRegionBatchedCounter(int32_t column, int32_t row) const override;
    uint32_t GetBatchedCounter() const override { return BatchedItemsUpdateCounter; }
    uint32_t GetRegionSpeedTreeCounter(int32_t column, int32_t row) const override;
    uint32_t GetSpeedTreeCounter() const override { return SpeedTreesUpdateCounter; }

    uint32_t OrnamentalItemsUpdateCounter = 0;
    uint32_t BatchedItemsUpdateCounter = 0;
    uint32_t SpeedTreesUpdateCounter = 0;
};

}  // namespace EGL
