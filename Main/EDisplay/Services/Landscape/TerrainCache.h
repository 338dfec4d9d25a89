#pragma once
// ED::CTerrainCache: the baked terrain textures of the landscape regions.
// A region's layers are baked once into a square render texture whose side
// depends on the region's distance (levels 0 to 4, 4 the finest) and drawn
// from it until the entry is taken by another region or the region (or its
// textures) changes; the bake holds no light.  The entries of level 0, the
// stand-ins for regions still waiting for their own bake, are plain
// textures the CPU fills (MakeTerrainStandIn), not render targets.  The cache fixes the sides
// and entry counts per level, keeps the entries within the video-memory
// budget, chooses entries by age and owns the camera, scratch rasters and
// screen quad of the bake.

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "Platform/Common/ComPtr.h"
#include "Platform/Gfx/Device.h"

namespace Platform::Kit {
class Camera;
class Frame;
class Raster;
}  // namespace Platform::Kit

namespace Tw {
template <class Slot>
class TSignal;
class ISlot0;
using CSignal0 = TSignal<ISlot0>;
}  // namespace Tw

namespace ED {

class CRenderQualityOptions;

inline constexpr int32_t kTerrainCacheLevels = 5;
inline constexpr int32_t kTerrainCacheMaxSide = 2048;
inline constexpr const char* kTerrainQualityReducedMessage =
    "Graphics hardware does not support chosen terrain quality.\nTerrain quality has been reduced.";

// The side of a level's texture for a quality (capped at 2048).
int32_t TerrainCacheSide(int32_t level, int32_t quality, bool screenshot);
// How many entries of a level are made.
int32_t TerrainCacheEntryCount(int32_t level, bool screenshot);

// What the budget is computed from (bytes).
struct STerrainCacheHardware {
    int64_t VideoMemory = 256LL << 20;
    int64_t TextureEstimate = 0;
    int64_t FixedEstimate = 0;
    int64_t ReflectionEstimate = 0;
    int64_t ShadowMapEstimate = 0;
    uint32_t MaxTextureWidth = 4096;
    // 2 to this power is the samplers' anisotropy outside a bake.
    int32_t Anisotropy = 0;
};
// The engine's video memory, the device's largest texture and the quality
// options' estimates.
STerrainCacheHardware ReadTerrainCacheHardware(const CRenderQualityOptions* options);

// The budget: what the estimates leave of the video memory; a third of it
// when nothing (or less than nothing) is left.
int64_t TerrainCacheBudget(const STerrainCacheHardware& hardware);

class CTerrainCacheEntry {
public:
    // madeOnCpu: plain textures written through locks (level 0).
    explicit CTerrainCacheEntry(int32_t side, bool madeOnCpu = false);
    virtual ~CTerrainCacheEntry();
    CTerrainCacheEntry(const CTerrainCacheEntry&) = delete;
    CTerrainCacheEntry& operator=(const CTerrainCacheEntry&) = delete;

    int32_t GetSide() const { return m_Side; }
    bool IsMadeOnCpu() const { return m_MadeOnCpu; }
    int32_t GetAge() const { return m_Age; }
    int32_t GetColumn() const { return m_Column; }
    int32_t GetRow() const { return m_Row; }
    bool Holds(int32_t column, int32_t row) const { return m_Column == column && m_Row == row; }
    // 0: the baked colour (565), 1: the baked effect layer (8888); null
    // until the entry is first taken.
    Platform::Kit::Raster* GetRaster(int index) const { return m_Rasters[index & 1]; }
    bool HasRasters() const { return m_Rasters[0] != nullptr || m_Rasters[1] != nullptr; }

    void Forget() {
        m_Age = 0;
        m_Column = m_Row = -1;
    }
    void Take(int32_t column, int32_t row) {
        m_Age = 1000;
        m_Column = column;
        m_Row = row;
    }
    void Age() {
        if (m_Age > 0) --m_Age;
    }
    void ReleaseRasters();
    void CreateRasters();

private:
    int32_t m_Side;
    bool m_MadeOnCpu;
    int32_t m_Age = 0;
    int32_t m_Column = -1, m_Row = -1;
    Platform::Kit::Raster* m_Rasters[2] = {nullptr, nullptr};
};

struct STerrainCacheParams {
    int32_t Quality = 0;
    bool ScreenshotMode = false;
    // Null: read from the engine and the options below.
    std::function<STerrainCacheHardware()> Hardware;
    CRenderQualityOptions* Options = nullptr;  // its changed signal re-sets the cache
    Tw::CSignal0* DeviceLost = nullptr;
    Tw::CSignal0* DeviceRestored = nullptr;
    // The program's message output (null: the log).
    std::function<void(const char*)> Message;
};

class CTerrainCache {
public:
    explicit CTerrainCache(const STerrainCacheParams& params);
    ~CTerrainCache();
    CTerrainCache(const CTerrainCache&) = delete;
    CTerrainCache& operator=(const CTerrainCache&) = delete;

    bool Acquire(int32_t column, int32_t row, int32_t level);
    // Whether an entry of the level's side holds the region, without
    // taking it.
    bool Holds(int32_t column, int32_t row, int32_t level) const;
    void ResetAll();
    void ResetRegion(int32_t column, int32_t row);
    void Age();

    void BeginRenderToEntry(int raster, bool clear);
    void BeginRenderToScratch(int32_t level, bool clear);
    void EndRender();
    void DrawScreenQuad();

    void OnDeviceLost();
    void OnDeviceRestored();
    // Tears the cache down and sets it up with the options' terrain quality.
    void OnQualityChanged();

    int32_t GetQuality() const { return m_Quality; }
    bool IsScreenshotMode() const { return m_ScreenshotMode; }
    bool NeedsBake() const { return m_NeedsBake; }
    bool IsDeviceLost() const { return m_DeviceLost; }
    CTerrainCacheEntry* GetCurrentEntry() const { return m_Current; }
    const std::vector<std::unique_ptr<CTerrainCacheEntry>>& GetEntries() const { return m_Entries; }
    Platform::Kit::Raster* GetScratch(int32_t level) const {
        return level >= 0 && level < kTerrainCacheLevels ? m_Scratch[level] : nullptr;
    }
    int64_t GetBytesUsed() const { return m_BytesUsed; }
    int64_t GetBudget() const { return m_Budget; }
    int32_t GetSide(int32_t level) const { return TerrainCacheSide(level, m_Quality, m_ScreenshotMode); }
    Platform::Kit::Camera* GetCamera() const { return m_Camera; }
    Platform::Gfx::IVertexBuffer* GetScreenQuad() const { return m_Quad.Get(); }

    // The bakes the landscape regions drew and the stand-ins they made on
    // the CPU (counted by them).
    void CountBake() { ++m_Bakes; }
    uint64_t GetBakeCount() const { return m_Bakes; }
    void CountStandIn() { ++m_StandIns; }
    uint64_t GetStandInCount() const { return m_StandIns; }

private:
    void SetUp(int32_t quality);
    void TearDown();
    void SetAnisotropy(uint32_t value);
    void BeginRender(Platform::Kit::Raster* raster, bool clear);
    // The entry at `index` takes the region (the holder index follows).
    void Hold(uint32_t index, int32_t column, int32_t row);
    void RebuildHolders();
    static int64_t RegionKey(int32_t column, int32_t row) {
        return static_cast<int64_t>(static_cast<uint64_t>(static_cast<uint32_t>(column)) << 32 |
                                    static_cast<uint32_t>(row));
    }

    STerrainCacheParams m_Params;
    int32_t m_Quality = 0;
    std::vector<std::unique_ptr<CTerrainCacheEntry>> m_Entries;
    // The entries (indices) by the region each holds, unused ones under
    // (-1, -1): Acquire finds a held entry without walking them all.  Only
    // the cache takes and forgets regions.
    std::unordered_map<int64_t, std::vector<uint32_t>> m_Holders;
    // The runs of entries of one side (made level by level, so each side
    // is one run): [first, end) in the entry list.
    struct SSideRange {
        int32_t Side;
        uint32_t First, End;
    };
    std::vector<SSideRange> m_SideRanges;
    int64_t m_BytesUsed = 0;
    int64_t m_Budget = 0;
    CTerrainCacheEntry* m_Current = nullptr;
    bool m_Rendering = false;
    bool m_NeedsBake = true;
    bool m_DeviceLost = false;
    Platform::Kit::Camera* m_Camera = nullptr;
    Platform::Kit::Frame* m_Frame = nullptr;
    Platform::Kit::Raster* m_Scratch[kTerrainCacheLevels] = {};
    Platform::ComPtr<Platform::Gfx::IVertexDeclaration> m_QuadDeclaration;
    Platform::ComPtr<Platform::Gfx::IVertexBuffer> m_Quad;
    bool m_ScreenshotMode = false;
    int32_t m_Anisotropy = 0;
    uint64_t m_Bakes = 0;
    uint64_t m_StandIns = 0;
};

// The process-wide cache: set by the first creation, cleared by its
// destruction.
CTerrainCache* GetTerrainCache();

}  // namespace ED
