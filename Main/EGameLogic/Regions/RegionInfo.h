#pragma once
// EGL::CRegionInfo: the logic-wide counters of changes to the entities that
// the display batches per region (ornaments, batched items and trees,
// speed trees).  Every counted change of a region of the global grid also
// counts here, so the display can tell at a glance whether any region
// changed.

#include <cstdint>

namespace EGL {

class IRegionInfo {
public:
    virtual ~IRegionInfo() = default;
    virtual uint32_t GetOrnamentalItemsUpdateCounter() const = 0;
    virtual uint32_t GetBatchedItemsUpdateCounter() const = 0;
    virtual uint32_t GetSpeedTreesUpdateCounter() const = 0;
};

class CRegionInfo final : public IRegionInfo {
public:
    uint32_t GetOrnamentalItemsUpdateCounter() const override { return OrnamentalItemsUpdateCounter; }
    uint32_t GetBatchedItemsUpdateCounter() const override { return BatchedItemsUpdateCounter; }
    uint32_t GetSpeedTreesUpdateCounter() const override { return SpeedTreesUpdateCounter; }

    uint32_t OrnamentalItemsUpdateCounter = 0;
    uint32_t BatchedItemsUpdateCounter = 0;
    uint32_t SpeedTreesUpdateCounter = 0;
};

}  // namespace EGL
