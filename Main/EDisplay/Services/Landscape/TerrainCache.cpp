/*
 * Keeps a budgeted set of terrain raster pairs, one pair per entry, and hands them out to map
 * regions. SetUp lowers the quality until it fits the hardware, then makes the scratch rasters and
 * the entries. Acquire leaves an entry in m_Current, with m_NeedsBake telling whether its content
 * must be made anew; the caller then draws between a BeginRender call and EndRender. m_Holders and
 * m_SideRanges refer to entries by their position in m_Entries, so they must follow each change of
 * an entry's region or of the list. Device loss empties the entries, and a quality change rebuilds
 * the whole set.
 */
#include "EDisplay/Services/Landscape/TerrainCache.h"

#include <algorithm>

#include "EDisplay/Services/Quality/RenderQualityOptions.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Kit/D3D9/Driver.h"
#include "Platform/Kit/Raster/Raster.h"
#include "Platform/Kit/Scene/Camera.h"
#include "Platform/Kit/Scene/Frame.h"
#include "TwLib/Events/Signal.h"
#include "TwLib/Log/LogWriter.h"
#include "TwRwExt/Engine/Engine.h"
#include "TwRwExt/Engine/Multisampling.h"
#include "TwRwExt/Engine/TextureQuality.h"

namespace ED {

namespace Gfx = Platform::Gfx;
namespace Kit = Platform::Kit;

namespace {

CTerrainCache* g_Cache = nullptr;

// Base side per level, from the coarsest to the finest; TerrainCacheSide scales it by the quality.
constexpr int32_t kBaseSides[kTerrainCacheLevels] = {16, 32, 128, 256, 512};
// Entries wanted per level: the first row for normal play, the second for screenshot mode. SetUp
// may make fewer when the budget runs out.
constexpr int32_t kCounts[2][kTerrainCacheLevels] = {{441, 4, 16, 9, 4}, {576, 64, 25, 9, 4}};

// Four bytes per pixel, so a side of 512 counts as 1048576 bytes. The cast comes before the
// product to keep it in 64 bits.
int64_t RasterBytes(int32_t side) { return static_cast<int64_t>(side) * side * 4; }

// Camera rasters are made without multisampling, at the texture quality
// level 2 - terrain quality.
class CRasterCreationScope {
public:
    // The old level is read before the body changes it, so the destructor can put it back on each
    // way out of the enclosing block.
    explicit CRasterCreationScope(int32_t quality) : m_Level(TwRw::GetTextureQualityLevel()) {
        TwRw::SuspendMultisampling();
        TwRw::SetTextureQualityLevel(2 - quality);
    }
    ~CRasterCreationScope() {
        TwRw::SetTextureQualityLevel(m_Level);
        TwRw::ResumeMultisampling();
    }
    // A copy would run the destructor twice and resume multisampling once too often.
    CRasterCreationScope(const CRasterCreationScope&) = delete;
    CRasterCreationScope& operator=(const CRasterCreationScope&) = delete;

private:
    int m_Level;
};

}  // namespace

int32_t TerrainCacheSide(int32_t level, int32_t quality, bool screenshot) {
    if (level < 0 || level >= kTerrainCacheLevels) return 0;
    quality = std::clamp(quality, 0, 7);
    int32_t base = kBaseSides[level];
    // Outside screenshot mode level 0 is shifted down first, so the shift up below cancels out: at
    // quality 2, 16 becomes 4 and then 16 again. Level 2 at quality 2 goes from 128 to 512,
    // subject to the maximum side.
    if (level == 0 && !screenshot) base >>= quality;
    return std::min(base << quality, kTerrainCacheMaxSide);
}

int32_t TerrainCacheEntryCount(int32_t level, bool screenshot) {
    return level >= 0 && level < kTerrainCacheLevels ? kCounts[screenshot ? 1 : 0][level] : 0;
}

STerrainCacheHardware ReadTerrainCacheHardware(const CRenderQualityOptions* options) {
    const SQualityHardware hardware = options != nullptr ? options->GetHardware() : ReadQualityHardware();
    STerrainCacheHardware out;
    out.VideoMemory = hardware.UsableVideoMemory;
    out.MaxTextureWidth = hardware.MaxTextureWidth;
    out.TextureEstimate = EstimateTextureMemory(hardware, hardware.TextureQuality);
    out.FixedEstimate = EstimateFixedMemory(hardware.LowShader);
    // Without options the reflection, shadow map and anisotropy fields keep the defaults of the
    // structure.
    if (options != nullptr) {
        out.ReflectionEstimate = EstimateReflectionMemory(options->Get(QualityReflections));
        out.ShadowMapEstimate = EstimateShadowMapMemory(options->Get(QualityShadowMapSize));
        out.Anisotropy = options->Get(QualityAnisotropy);
    }
    // A live device's own caps replace the texture width taken from the quality hardware.
    if (Gfx::IDevice* device = Kit::Engine::GetDevice()) {
        Gfx::Caps caps{};
        if (device->GetDeviceCaps(&caps) == Platform::S_OK) out.MaxTextureWidth = caps.MaxTextureWidth;
    }
    return out;
}

int64_t TerrainCacheBudget(const STerrainCacheHardware& h) {
    // The difference is signed because the estimates can exceed the memory. With 120 units of
    // memory and estimates adding up to 130 the rest is -10, and the budget becomes a third of the
    // memory, 40.
    const int64_t rest = h.VideoMemory - h.TextureEstimate - h.FixedEstimate - h.ReflectionEstimate - h.ShadowMapEstimate;
    return rest > 0 ? rest : h.VideoMemory / 3;
}

// --- entries --------------------------------------------------------------------------

CTerrainCacheEntry::CTerrainCacheEntry(int32_t side, bool madeOnCpu) : m_Side(side), m_MadeOnCpu(madeOnCpu) {}

CTerrainCacheEntry::~CTerrainCacheEntry() { ReleaseRasters(); }

// Each pointer is set to null after its raster is destroyed, so a repeated call, as from
// CreateRasters and then the destructor, destroys nothing twice.
void CTerrainCacheEntry::ReleaseRasters() {
    for (Kit::Raster*& raster : m_Rasters) {
        if (raster != nullptr) Kit::Raster::Destroy(raster);
        raster = nullptr;
    }
}

void CTerrainCacheEntry::CreateRasters() {
    ReleaseRasters();
    // SetUp marks the level 0 entries this way. They get plain textures, while the other levels
    // get camera textures that BeginRender can draw into.
    if (m_MadeOnCpu) {
        // One level each: the passes that read the bakes take no mipmaps.
        m_Rasters[0] = Kit::Raster::Create(m_Side, m_Side, 16, Kit::RASTER_TEXTURE | Kit::RFMT_565);
        m_Rasters[1] = Kit::Raster::Create(m_Side, m_Side, 32, Kit::RASTER_TEXTURE | Kit::RFMT_8888);
        return;
    }
    // A power of two shares no bit with the number below it: 256 & 255 is 0, but 384 & 383 is 256.
    // Automatic mipmaps are asked for on the first raster when this test passes.
    const bool powerOfTwo = m_Side > 0 && (m_Side & (m_Side - 1)) == 0;
    m_Rasters[0] = Kit::Raster::Create(m_Side, m_Side, 16,
                                       Kit::RASTER_CAMERATEXTURE | Kit::RFMT_565 | (powerOfTwo ? Kit::RASTER_AUTOMIPMAP : 0));
    m_Rasters[1] = Kit::Raster::Create(m_Side, m_Side, 32, Kit::RASTER_CAMERATEXTURE | Kit::RFMT_8888);
}

// --- the cache --------------------------------------------------------------------------

CTerrainCache* GetTerrainCache() { return g_Cache; }

CTerrainCache::CTerrainCache(const STerrainCacheParams& params)
    : m_Params(params), m_Quality(params.Quality), m_ScreenshotMode(params.ScreenshotMode) {
    // The first cache made becomes the global one; a later one leaves it alone, and the destructor
    // clears the pointer just for its own instance.
    if (g_Cache == nullptr) g_Cache = this;
    m_NeedsBake = true;
    SetUp(m_Quality);
    if (Gfx::IDevice* device = Kit::Engine::GetDevice()) {
        const Gfx::VertexElement elements[] = {
            {0, 0, Gfx::DECLTYPE_FLOAT3, 0, Gfx::DECLUSAGE_POSITION, 0},
            Gfx::DeclEnd(),
        };
        device->CreateVertexDeclaration(elements, m_QuadDeclaration.ReleaseAndGetAddressOf());
        // Six vertices of three floats make 72 bytes. In x and y the two triangles cover the unit
        // square.
        if (device->CreateVertexBuffer(72, 0, 0, Gfx::POOL_MANAGED, m_Quad.ReleaseAndGetAddressOf()) == Platform::S_OK &&
            m_Quad) {
            static const float kQuad[18] = {0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1};
            void* data = nullptr;
            if (m_Quad->Lock(0, 72, &data, 0) == Platform::S_OK && data != nullptr) {
                std::copy(std::begin(kQuad), std::end(kQuad), static_cast<float*>(data));
                m_Quad->Unlock();
            }
        }
    }
    // The signals are connected last, so a handler finds a cache that is already set up.
    if (m_Params.DeviceLost != nullptr) Tw::Connect(*m_Params.DeviceLost, this, &CTerrainCache::OnDeviceLost);
    if (m_Params.DeviceRestored != nullptr) Tw::Connect(*m_Params.DeviceRestored, this, &CTerrainCache::OnDeviceRestored);
    if (m_Params.Options != nullptr) Tw::Connect(m_Params.Options->m_Changed, this, &CTerrainCache::OnQualityChanged);
}

CTerrainCache::~CTerrainCache() {
    // Disconnecting comes first, so that no signal can call SetUp or touch the entries while they
    // are being torn down.
    if (m_Params.DeviceLost != nullptr) Tw::DisconnectSlotsOf(*m_Params.DeviceLost, this);
    if (m_Params.DeviceRestored != nullptr) Tw::DisconnectSlotsOf(*m_Params.DeviceRestored, this);
    if (m_Params.Options != nullptr) Tw::DisconnectSlotsOf(m_Params.Options->m_Changed, this);
    TearDown();
    if (g_Cache == this) g_Cache = nullptr;
}

void CTerrainCache::SetUp(int32_t quality) {
    const STerrainCacheHardware hardware =
        m_Params.Hardware ? m_Params.Hardware() : ReadTerrainCacheHardware(m_Params.Options);
    m_Anisotropy = hardware.Anisotropy;
    m_Quality = std::max(quality, 0);
    const int32_t requested = m_Quality;
    // Level 4 has the largest base side, so it decides whether the device's texture width
    // suffices. With a limit of 1024, quality 2 would need 2048 and is lowered to 1, provided the
    // maximum side does not cap it earlier.
    while (m_Quality > 0 && static_cast<int64_t>(hardware.MaxTextureWidth) < TerrainCacheSide(4, m_Quality, m_ScreenshotMode))
        --m_Quality;
    // Just the reduction for texture width is reported; the one for memory further down comes
    // after this test.
    if (m_Quality != requested) {
        if (m_Params.Message) {
            m_Params.Message(kTerrainQualityReducedMessage);
        } else {
            Tw::LogPrintf("%s\n", kTerrainQualityReducedMessage);
        }
    }

    m_Camera = Kit::Camera::Create();
    m_Frame = Kit::Frame::Create();
    if (m_Camera != nullptr && m_Frame != nullptr) m_Camera->SetFrame(m_Frame);
    std::fill(std::begin(m_Scratch), std::end(m_Scratch), nullptr);

    m_Budget = TerrainCacheBudget(hardware);
    while (m_Quality >= 1 && EstimateTerrainMemory(m_Quality, m_ScreenshotMode) > m_Budget) --m_Quality;

    CRasterCreationScope scope(m_Params.Quality);
    for (int32_t level = 0; level < kTerrainCacheLevels; ++level) {
        // Scratch rasters are paid for before the entries. The test looks at the bytes already
        // used, so the last one made may pass the budget, after which no entry fits.
        if (m_Scratch[level] != nullptr || m_BytesUsed >= m_Budget) continue;
        const int32_t side = GetSide(level);
        m_Scratch[level] = Kit::Raster::Create(side, side, 32, Kit::RASTER_CAMERATEXTURE);
        if (m_Scratch[level] != nullptr) m_BytesUsed += RasterBytes(side);
    }
    for (int32_t level = 0; level < kTerrainCacheLevels; ++level) {
        const int32_t side = GetSide(level);
        for (int32_t i = 0; i < TerrainCacheEntryCount(level, m_ScreenshotMode); ++i) {
            // Leaves this level alone; the next levels are still tried with their own side. The
            // bytes are counted here although the entry's rasters are not created until Acquire
            // first takes it.
            if (m_BytesUsed + RasterBytes(side) > m_Budget) break;
            m_BytesUsed += RasterBytes(side);
            m_Entries.push_back(std::make_unique<CTerrainCacheEntry>(side, level == 0));
        }
    }
    RebuildHolders();
}

// Derives both lookups from the entries. It is needed after SetUp fills the list and after all
// entries forget their regions at once; single moves go through Hold instead.
void CTerrainCache::RebuildHolders() {
    m_Holders.clear();
    m_SideRanges.clear();
    for (uint32_t i = 0; i < m_Entries.size(); ++i) {
        const CTerrainCacheEntry& entry = *m_Entries[i];
        m_Holders[RegionKey(entry.GetColumn(), entry.GetRow())].push_back(i);
        // Entries are appended level by level, so equal sides lie next to each other and form one
        // range, with End one past the last. Neighbouring levels capped to the same side share a
        // range.
        if (m_SideRanges.empty() || m_SideRanges.back().Side != entry.GetSide())
            m_SideRanges.push_back({entry.GetSide(), i, i});
        m_SideRanges.back().End = i + 1;
    }
}

// Moves one entry to a new region and keeps m_Holders in step. The old key has to be looked up
// before Take overwrites the entry's column and row. Empty lists are erased, so a key that is
// found has at least one holder, apart from the lists ResetRegion leaves.
void CTerrainCache::Hold(uint32_t index, int32_t column, int32_t row) {
    CTerrainCacheEntry& entry = *m_Entries[index];
    const auto old = m_Holders.find(RegionKey(entry.GetColumn(), entry.GetRow()));
    if (old != m_Holders.end()) {
        std::erase(old->second, index);
        if (old->second.empty()) m_Holders.erase(old);
    }
    entry.Take(column, row);
    m_Holders[RegionKey(column, row)].push_back(index);
}

void CTerrainCache::TearDown() {
    // A running update is ended while the camera still exists, since EndRender needs it.
    if (m_Rendering) EndRender();
    if (m_Camera != nullptr) {
        // The camera lets go of its raster and frame before any of them is destroyed.
        m_Camera->SetRaster(nullptr);
        m_Camera->SetFrame(nullptr);
        Kit::Camera::Destroy(m_Camera);
    }
    if (m_Frame != nullptr) Kit::Frame::Destroy(m_Frame);
    m_Camera = nullptr;
    m_Frame = nullptr;
    for (Kit::Raster*& raster : m_Scratch) {
        if (raster != nullptr) Kit::Raster::Destroy(raster);
        raster = nullptr;
    }
    m_Current = nullptr;
    m_Entries.clear();
    m_Holders.clear();
    // The count restarts at 0, otherwise the next SetUp would charge the destroyed rasters to its
    // budget.
    m_BytesUsed = 0;
}

bool CTerrainCache::Holds(int32_t column, int32_t row, int32_t level) const {
    const auto held = m_Holders.find(RegionKey(column, row));
    if (held == m_Holders.end()) return false;
    // Levels are told apart by side, so two levels capped to the same side answer alike.
    const int32_t side = GetSide(std::clamp(level, 0, kTerrainCacheLevels - 1));
    return std::any_of(held->second.begin(), held->second.end(),
                       [&](uint32_t i) { return m_Entries[i]->GetSide() == side; });
}

// Finds an entry for the region and makes it current. It first looks for one that already holds
// the region at the wanted side, then takes over the entry with the lowest age, falling back to
// lower levels when the wanted one has no candidate. False means the device is lost or no entry
// qualified, and then m_Current is not usable.
bool CTerrainCache::Acquire(int32_t column, int32_t row, int32_t level) {
    if (m_DeviceLost) return false;
    m_Current = nullptr;
    m_NeedsBake = true;
    level = std::clamp(level, 0, kTerrainCacheLevels - 1);
    const int32_t side = GetSide(level);
    // The last entry of the level's side that holds the region.
    if (const auto held = m_Holders.find(RegionKey(column, row)); held != m_Holders.end()) {
        int64_t last = -1;
        for (const uint32_t i : held->second)
            if (m_Entries[i]->GetSide() == side && static_cast<int64_t>(i) > last) last = i;
        if (last >= 0) {
            m_Current = m_Entries[static_cast<size_t>(last)].get();
            // This path does not check for rasters. It relies on OnDeviceRestored making all
            // entries forget their regions after their rasters were released.
            m_NeedsBake = false;
            m_Current->Take(column, row);
            return true;
        }
    }
    // The youngest entry of the level (or a coarser one), from the last:
    // only the entries of the level's side can be chosen.
    int64_t chosen = -1;
    // An entry of age 1000 or more is not taken over, as the comparison below is strict.
    int32_t best = 1000;
    int32_t tried = level;
    for (int32_t n = level; n >= 0 && chosen < 0; --n) {
        tried = n;
        const int32_t levelSide = GetSide(n);
        bool stop = false;
        for (auto range = m_SideRanges.rbegin(); range != m_SideRanges.rend() && !stop; ++range) {
            if (range->Side != levelSide) continue;
            for (int64_t i = static_cast<int64_t>(range->End) - 1; i >= static_cast<int64_t>(range->First); --i) {
                const CTerrainCacheEntry& entry = *m_Entries[static_cast<size_t>(i)];
                // Ties go to the higher index because the walk runs backwards: with ages 3, 1, 1
                // at indices 4, 5, 6, entry 6 is chosen and 5 does not replace it.
                if (entry.GetAge() < best) {
                    chosen = i;
                    best = entry.GetAge();
                }
                // The search ends early at an entry that holds the region already or has age 0.
                stop = chosen >= 0 && (m_Entries[static_cast<size_t>(chosen)]->Holds(column, row) || best == 0);
                if (stop) break;
            }
        }
    }
    if (chosen < 0) return false;
    CTerrainCacheEntry* entry = m_Entries[static_cast<size_t>(chosen)].get();
    // Can apply after falling back to a lower level, whose entry may hold the region; at the
    // wanted side such an entry was found above.
    if (entry->Holds(column, row) && entry->GetSide() == GetSide(tried)) m_NeedsBake = false;
    // An entry gets its rasters when it is first taken (a map seldom
    // needs them all), and again after the device was lost.
    if (!entry->HasRasters()) {
        CRasterCreationScope scope(m_Params.Quality);
        entry->CreateRasters();
        // New rasters have no content, so this overrides the decision just made.
        m_NeedsBake = true;
    }
    Hold(static_cast<uint32_t>(chosen), column, row);
    m_Current = entry;
    return true;
}

void CTerrainCache::ResetAll() {
    for (auto& entry : m_Entries) entry->Forget();
    RebuildHolders();
}

void CTerrainCache::ResetRegion(int32_t column, int32_t row) {
    const auto held = m_Holders.find(RegionKey(column, row));
    if (held == m_Holders.end()) return;
    // The key (-1, -1) lists the unused entries. They stay under that key, so the list is left as
    // it is.
    if (column == -1 && row == -1) {
        for (const uint32_t i : held->second) m_Entries[i]->Forget();
        return;
    }
    // The list is moved out and its key erased before the unused list is looked up, since that
    // lookup may insert into the map and invalidate the iterator.
    const std::vector<uint32_t> holders = std::move(held->second);
    m_Holders.erase(held);
    std::vector<uint32_t>& unused = m_Holders[RegionKey(-1, -1)];
    for (const uint32_t i : holders) {
        m_Entries[i]->Forget();
        unused.push_back(i);
    }
}

void CTerrainCache::Age() {
    for (auto& entry : m_Entries) entry->Age();
}

void CTerrainCache::SetAnisotropy(uint32_t value) {
    Gfx::IDevice* device = Kit::Engine::GetDevice();
    if (device == nullptr) return;
    for (uint32_t sampler = 0; sampler < 3; ++sampler) Kit::D3D9::SetSamplerState(sampler, Gfx::SAMP_MAXANISOTROPY, value);
}

// Points the shared camera at the raster and starts its update. Nothing happens while another
// render is running, and m_Rendering is set just after BeginUpdate succeeds, so EndRender after a
// failed start does nothing.
void CTerrainCache::BeginRender(Kit::Raster* raster, bool clear) {
    if (m_Rendering || m_Camera == nullptr || raster == nullptr) return;
    m_Camera->SetRaster(raster);
    if (m_Frame != nullptr) m_Camera->SetFrame(m_Frame);
    if (clear) {
        const Kit::RGBA black{0, 0, 0, 0};
        m_Camera->Clear(&black, Kit::CAMERA_CLEAR_IMAGE);
    }
    if (m_Camera->BeginUpdate() == nullptr) return;
    SetAnisotropy(1);
    m_Rendering = true;
}

void CTerrainCache::BeginRenderToEntry(int raster, bool clear) {
    if (m_Current == nullptr) return;
    BeginRender(m_Current->GetRaster(raster), clear);
}

void CTerrainCache::BeginRenderToScratch(int32_t level, bool clear) { BeginRender(GetScratch(level), clear); }

void CTerrainCache::EndRender() {
    if (!m_Rendering || m_Camera == nullptr) return;
    m_Camera->EndUpdate();
    // The stored setting is an exponent: 3 gives 8, and the clamp keeps the result between 1 and
    // 16. This undoes the value 1 set by BeginRender.
    SetAnisotropy(1u << std::clamp(m_Anisotropy, 0, 4));
    m_Rendering = false;
}

void CTerrainCache::DrawScreenQuad() {
    Gfx::IDevice* device = Kit::Engine::GetDevice();
    if (device == nullptr || !m_Quad) return;
    Kit::D3D9::SetVertexDeclaration(m_QuadDeclaration.Get());
    // The stride of 12 is one position of three floats, matching the declaration made in the
    // constructor.
    Kit::D3D9::SetStreamSource(0, m_Quad.Get(), 0, 12);
    device->DrawPrimitive(Gfx::PT_TRIANGLELIST, 0, 2);
}

void CTerrainCache::OnDeviceLost() {
    // The update must end before the rasters it may be drawing into are released. From here until
    // the device is restored, Acquire refuses all requests.
    if (m_Rendering) EndRender();
    for (auto& entry : m_Entries) entry->ReleaseRasters();
    m_Current = nullptr;
    m_DeviceLost = true;
}

void CTerrainCache::OnDeviceRestored() {
    // The entries hold nothing now; each gets its rasters when next taken.
    for (auto& entry : m_Entries) entry->Forget();
    RebuildHolders();
    m_DeviceLost = false;
}

void CTerrainCache::OnQualityChanged() {
    const int32_t quality = m_Params.Options != nullptr ? m_Params.Options->Get(QualityTerrainQuality) : m_Params.Quality;
    // Stored before SetUp, because the raster creation scopes read the quality from m_Params.
    m_Params.Quality = quality;
    TearDown();
    SetUp(quality);
}

}  // namespace ED
