/*
 * Checks the terrain cache: the sides and counts of its entries, the memory budget that limits
 * them, the choice of an entry for a map region, and the effect of resets, device loss and quality
 * changes. The fixture feeds a cache through callbacks and signals, so a test steers it by setting
 * fake hardware values or firing a signal. The choice of entries follows a frame cycle: Acquire
 * picks the current entry, NeedsBake tells whether it must be drawn again, and Age moves on to the
 * next frame.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "EDisplay/Services/Landscape/TerrainCache.h"
#include "EDisplay/Services/Quality/RenderQualityOptions.h"
#include "Platform/Gfx/Caps.h"
#include "Platform/Kit/Raster/Raster.h"
#include "Platform/Kit/Scene/Camera.h"
#include "Platform/Kit/Testing/KitTest.h"
#include "TwLib/Events/Signal.h"

namespace {

namespace Kit = Platform::Kit;
namespace Gfx = Platform::Gfx;

// The hardware values, messages and signals are fixture members while the caches are locals of the
// test bodies, so whatever the parameters point to outlives the cache.
class TerrainCacheTest : public Kit::Testing::KitDeviceTest {
protected:
    ED::STerrainCacheParams Params(int32_t quality, bool screenshot = false) {
        ED::STerrainCacheParams params;
        params.Quality = quality;
        params.ScreenshotMode = screenshot;
        // The callback reads m_Hardware when it is called, so a test must set the values before it
        // builds the cache that should see them.
        params.Hardware = [this] { return m_Hardware; };
        params.Message = [this](const char* text) { m_Messages.emplace_back(text); };
        params.DeviceLost = &m_Lost;
        params.DeviceRestored = &m_Restored;
        return params;
    }
    // Counts by side, not by level, which works only while the levels differ in side: at quality 3
    // levels 3 and 4 are both 2048 and would be counted together.
    int CountSide(const ED::CTerrainCache& cache, int32_t side) {
        int n = 0;
        for (const auto& entry : cache.GetEntries()) n += entry->GetSide() == side ? 1 : 0;
        return n;
    }

    ED::STerrainCacheHardware m_Hardware;
    std::vector<std::string> m_Messages;
    Tw::CSignal0 m_Lost, m_Restored;
};

TEST(TerrainCacheSides, SidesShiftByQualityAndCountsFollowTheTable) {
    struct Case {
        int32_t quality;
        bool screenshot;
        int32_t sides[5];
    };
    // Level 0 ignores the quality and changes only for screenshots. The other levels double with
    // each quality step up to 2048: level 4 starts at 512, and at quality 3 it would reach 4096,
    // so it stays at 2048.
    const Case cases[] = {
        {0, false, {16, 32, 128, 256, 512}},
        {1, false, {16, 64, 256, 512, 1024}},
        {2, false, {16, 128, 512, 1024, 2048}},
        {2, true, {64, 128, 512, 1024, 2048}},
        {3, false, {16, 256, 1024, 2048, 2048}},
    };
    for (const Case& c : cases) {
        for (int32_t level = 0; level < 5; ++level)
            EXPECT_EQ(ED::TerrainCacheSide(level, c.quality, c.screenshot), c.sides[level])
                << "quality " << c.quality << " level " << level;
    }
    // The counts take no quality, so a quality step changes the memory use through the sides
    // alone. Screenshot mode raises levels 0 to 2 and leaves levels 3 and 4 as they are.
    const int32_t normal[] = {441, 4, 16, 9, 4}, screenshot[] = {576, 64, 25, 9, 4};
    for (int32_t level = 0; level < 5; ++level) {
        EXPECT_EQ(ED::TerrainCacheEntryCount(level, false), normal[level]);
        EXPECT_EQ(ED::TerrainCacheEntryCount(level, true), screenshot[level]);
    }
}

// The budget is the video memory less the texture estimate. Where that is zero or less, 100 MB is
// used instead: 300 - 400 gives 100 MB, and so does 300 - 300.
TEST(TerrainCacheSides, TheBudgetIs64BitAndNeverNegative) {
    ED::STerrainCacheHardware h;
    h.VideoMemory = 6LL << 30;  // 6 GB: above what an int holds
    h.TextureEstimate = 1LL << 30;
    EXPECT_EQ(ED::TerrainCacheBudget(h), 5LL << 30);
    h.VideoMemory = 300LL << 20;
    h.TextureEstimate = 400LL << 20;  // more than there is
    EXPECT_EQ(ED::TerrainCacheBudget(h), 100LL << 20);
    h.TextureEstimate = 300LL << 20;  // exactly nothing left
    EXPECT_EQ(ED::TerrainCacheBudget(h), 100LL << 20);
}

TEST_F(TerrainCacheTest, SetUpMakesTheTableWithinTheBudget) {
    ED::CTerrainCache cache(Params(0));
    // The constructor alone makes the cache the global one; no further call is needed.
    EXPECT_EQ(ED::GetTerrainCache(), &cache);
    EXPECT_EQ(cache.GetQuality(), 0);
    EXPECT_EQ(CountSide(cache, 16), 441);
    EXPECT_EQ(CountSide(cache, 32), 4);
    EXPECT_EQ(CountSide(cache, 128), 16);
    EXPECT_EQ(CountSide(cache, 256), 9);
    EXPECT_EQ(CountSide(cache, 512), 4);
    for (int32_t level = 0; level < 5; ++level) ASSERT_NE(cache.GetScratch(level), nullptr);
    // An entry's rasters are made when it is first taken.
    for (const auto& entry : cache.GetEntries()) ASSERT_FALSE(entry->HasRasters());
    // Level 0's stand-ins are textures the CPU writes, the bakes render
    // targets.
    for (const int32_t level : {0, 4}) {
        ASSERT_TRUE(cache.Acquire(0, 0, level));
        const auto& entry = *cache.GetCurrentEntry();
        ASSERT_TRUE(entry.HasRasters());
        EXPECT_EQ(entry.IsMadeOnCpu(), level == 0);
        // Raster 0 has 2 bytes a texel and raster 1 has 4, so the top level of a side-512 entry
        // takes 512 * 512 * 6 bytes, 1.5 MB.
        EXPECT_EQ(entry.GetRaster(0)->GetFormat(), Kit::RFMT_565);
        EXPECT_EQ(entry.GetRaster(1)->GetFormat(), Kit::RFMT_8888);
        const uint32_t type = level == 0 ? Kit::RASTER_TEXTURE : Kit::RASTER_CAMERATEXTURE;
        EXPECT_EQ(entry.GetRaster(0)->GetType(), type);
        EXPECT_EQ(entry.GetRaster(1)->GetType(), type);
    }
    EXPECT_TRUE(m_Messages.empty());
}

// Too little memory is met in two stages: first the quality drops, here from 2 past 1 to 0, and at
// quality 0 entries are left out, the finer levels first.
TEST_F(TerrainCacheTest, ASmallBudgetLowersTheQualityThenMakesFewerEntries) {
    m_Hardware.VideoMemory = 30LL << 20;  // below the 49 MB of quality 1
    {
        ED::CTerrainCache cache(Params(2));
        EXPECT_EQ(cache.GetQuality(), 0);
        EXPECT_EQ(CountSide(cache, 512), 4);
    }
    // 1.5 MB: the scratch rasters (1.4 MB) and level 0's entries as far as
    // they fit; nothing of the finer levels.
    m_Hardware.VideoMemory = 1536 * 1024;
    ED::CTerrainCache cache(Params(0));
    EXPECT_LE(cache.GetBytesUsed(), cache.GetBudget());
    // At 6 bytes a texel a side-16 entry takes 16 * 16 * 6 = 1536 bytes, so all 441 would need
    // about 0.65 MB. The scratch rasters leave less than 0.2 MB, hence some entries but not the
    // full count.
    EXPECT_GT(CountSide(cache, 16), 0);
    EXPECT_LT(CountSide(cache, 16), 441);
    EXPECT_EQ(CountSide(cache, 512), 0);
    // Asked for level 4, the region falls back to level 0.
    ASSERT_TRUE(cache.Acquire(0, 0, 4));
    EXPECT_EQ(cache.GetCurrentEntry()->GetSide(), 16);

    // With no entries even the fallback to level 0 finds nothing, so Acquire has to return false.
    m_Hardware.VideoMemory = 0;
    ED::CTerrainCache none(Params(0));
    EXPECT_TRUE(none.GetEntries().empty());
    EXPECT_FALSE(none.Acquire(0, 0, 4));
}

TEST_F(TerrainCacheTest, AnUnsupportedQualityIsReducedWithTheWarning) {
    // 1 GB is enough for the quality 2 table, so the texture width alone forces the step: level 4
    // needs 2048 at quality 2 and 1024 at quality 1.
    m_Hardware.VideoMemory = 1LL << 30;
    m_Hardware.MaxTextureWidth = 1024;
    ED::CTerrainCache cache(Params(2));
    EXPECT_EQ(cache.GetQuality(), 1);
    EXPECT_EQ(cache.GetSide(4), 1024);
    ASSERT_EQ(m_Messages.size(), 1u);
    EXPECT_EQ(m_Messages[0], ED::kTerrainQualityReducedMessage);
}

TEST_F(TerrainCacheTest, TheDeviceProfileWithSmallTexturesReducesTheQuality) {
    // The fixture's kit is already running on its own device, so it is shut down before it starts
    // again with the profile.
    Kit::Testing::ShutKitDown();
    const auto profile = Gfx::MakeProfile("maxTexture1024");
    ASSERT_TRUE(profile.has_value());
    ASSERT_TRUE(Kit::Testing::StartKit(&*profile));
    ED::STerrainCacheParams params = Params(2);
    params.Hardware = nullptr;  // read from the device
    ED::CTerrainCache cache(params);
    EXPECT_EQ(cache.GetQuality(), 1);
    EXPECT_EQ(m_Messages.size(), 1u);
}

TEST_F(TerrainCacheTest, AcquireKeepsHeldEntriesAndNeverTakesOnesHandedOutThisFrame) {
    ED::CTerrainCache cache(Params(0));
    // Level 4 has four entries at quality 0, so these regions use them all up. Age 1000 marks an
    // entry as handed out in this frame and keeps it from other regions until Age lowers it.
    for (int32_t c = 0; c < 4; ++c) {
        ASSERT_TRUE(cache.Acquire(c, 0, 4));
        EXPECT_TRUE(cache.NeedsBake());
        EXPECT_EQ(cache.GetCurrentEntry()->GetSide(), 512);
        EXPECT_EQ(cache.GetCurrentEntry()->GetAge(), 1000);
    }
    // A fifth region at level 4 in the same frame gets a coarser entry.
    ASSERT_TRUE(cache.Acquire(4, 0, 4));
    EXPECT_EQ(cache.GetCurrentEntry()->GetSide(), 256);
    EXPECT_TRUE(cache.NeedsBake());

    // Next frame: the held entries come back without a bake.
    cache.Age();
    for (int32_t c = 0; c < 4; ++c) {
        ASSERT_TRUE(cache.Acquire(c, 0, 4));
        EXPECT_FALSE(cache.NeedsBake());
        EXPECT_EQ(cache.GetCurrentEntry()->GetColumn(), c);
    }
    // The region at level 3 already holds a level-3 bake.
    ASSERT_TRUE(cache.Acquire(4, 0, 3));
    EXPECT_FALSE(cache.NeedsBake());
    // Age: every age above 0 drops by one.
    cache.Age();
    // The five entries asked for since the last Age stood at 1000 and are now at 999. The
    // untouched ones stay at 0.
    for (const auto& entry : cache.GetEntries()) EXPECT_TRUE(entry->GetAge() == 999 || entry->GetAge() == 0);
}

// Acquire finds held entries through an index: over many frames of
// regions coming and going, resets and ageing, it hands out the entry a
// plain walk over the entries (the rule as written) would, with the same
// bake decision.
TEST_F(TerrainCacheTest, AcquireThroughTheIndexChoosesAsTheWalkOverTheEntries) {
    ED::CTerrainCache cache(Params(0));
    // Holds what the choice depends on. Age 0 with region -1, -1 means free, and assigning {Side}
    // brings an entry back to that state.
    struct SModel {
        int32_t Side, Age = 0, Column = -1, Row = -1;
    };
    std::vector<SModel> model;
    for (const auto& entry : cache.GetEntries()) model.push_back({entry->GetSide()});
    ASSERT_GT(model.size(), 8u);
    // The rule as written, on the model: answers the entry and the bake.
    const auto walk = [&](int32_t c, int32_t r, int32_t level, bool& bake) -> int64_t {
        bake = true;
        const int32_t side = cache.GetSide(level);
        // Both walks run from the last entry to the first. The direction decides between entries
        // of equal age, so the cache has to follow it for the pointer comparison below to hold.
        for (int64_t i = static_cast<int64_t>(model.size()) - 1; i >= 0; --i) {
            SModel& m = model[static_cast<size_t>(i)];
            if (m.Column == c && m.Row == r && m.Side == side) {
                bake = false;
                m.Age = 1000;
                return i;
            }
        }
        int64_t chosen = -1;
        // The age must be strictly below 1000, so an entry handed out in this frame is never
        // chosen. If a whole level is taken, the loop goes on to the next coarser one, such as
        // from level 4 to level 3.
        int32_t best = 1000, tried = level;
        for (int32_t n = level; n >= 0 && chosen < 0; --n) {
            tried = n;
            for (int64_t i = static_cast<int64_t>(model.size()) - 1; i >= 0; --i) {
                const SModel& m = model[static_cast<size_t>(i)];
                if (m.Side == cache.GetSide(n) && m.Age < best) chosen = i, best = m.Age;
                // The index is clamped because chosen is -1 until a first candidate turns up. The
                // walk stops early at age 0, which nothing can beat, or at a candidate that
                // already holds the region.
                const SModel& k = model[static_cast<size_t>(std::max<int64_t>(chosen, 0))];
                if (chosen >= 0 && ((k.Column == c && k.Row == r) || best == 0)) break;
            }
        }
        if (chosen < 0) return -1;
        SModel& m = model[static_cast<size_t>(chosen)];
        // Must come before the next line overwrites the region. It applies after a fallback: level
        // 4 was asked for, but the level 3 entry chosen already holds this region's bake.
        if (m.Column == c && m.Row == r && m.Side == cache.GetSide(tried)) bake = false;
        m = {m.Side, 1000, c, r};
        return chosen;
    };
    uint32_t seed = 17;
    const auto next = [&seed](uint32_t n) {
        // The fixed seed makes every run repeat the same requests. The product wraps at 32 bits,
        // and the low bits of such a generator repeat quickly, so the next line shifts them out.
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    for (int frame = 0; frame < 300; ++frame) {
        // Every change is made to the cache and the model in step; a difference in ages would make
        // later choices drift apart.
        cache.Age();
        for (SModel& m : model) m.Age = std::max(m.Age - 1, 0);
        if (next(20) == 0) {
            cache.ResetAll();
            for (SModel& m : model) m = {m.Side};
        }
        for (int k = 0; k < 3; ++k) {
            const int32_t c = static_cast<int32_t>(next(12)), r = static_cast<int32_t>(next(12));
            cache.ResetRegion(c, r);
            for (SModel& m : model)
                if (m.Column == c && m.Row == r) m = {m.Side};
        }
        for (int k = 0; k < 40; ++k) {
            const int32_t c = static_cast<int32_t>(next(12)), r = static_cast<int32_t>(next(12));
            // Level 0 is reached by fallback only: levels 1 to 4 have 4 + 16 + 9 + 4 = 33 entries,
            // fewer than the 40 requests of a frame.
            const int32_t level = 1 + static_cast<int32_t>(next(4));
            bool bake = true;
            const int64_t expected = walk(c, r, level, bake);
            ASSERT_EQ(cache.Acquire(c, r, level), expected >= 0) << "frame " << frame;
            if (expected < 0) continue;
            ASSERT_EQ(cache.GetCurrentEntry(), cache.GetEntries()[static_cast<size_t>(expected)].get())
                << "frame " << frame << " region " << c << "," << r << " level " << level;
            ASSERT_EQ(cache.NeedsBake(), bake) << "frame " << frame;
        }
    }
}

TEST_F(TerrainCacheTest, ResetsForgetRegionsAndTheDeviceLossBlocksAcquire) {
    ED::CTerrainCache cache(Params(0));
    ASSERT_TRUE(cache.Acquire(1, 2, 4));
    ASSERT_TRUE(cache.Acquire(3, 3, 4));
    std::vector<std::pair<int32_t, int32_t>> before;
    for (const auto& e : cache.GetEntries()) before.emplace_back(e->GetColumn(), e->GetAge());
    cache.ResetRegion(7, 7);  // held by no entry
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(cache.GetEntries()[i]->GetColumn(), before[i].first);
        EXPECT_EQ(cache.GetEntries()[i]->GetAge(), before[i].second);
    }
    cache.ResetRegion(1, 2);
    cache.Age();
    ASSERT_TRUE(cache.Acquire(3, 3, 4));
    EXPECT_FALSE(cache.NeedsBake());
    ASSERT_TRUE(cache.Acquire(1, 2, 4));
    EXPECT_TRUE(cache.NeedsBake());

    // The loss blocks Acquire and drops the rasters. The restore only lifts the block; the next
    // Acquire makes the rasters.
    Tw::InvokeSlots0(m_Lost);
    EXPECT_FALSE(cache.Acquire(3, 3, 4));
    EXPECT_EQ(cache.GetEntries().back()->GetRaster(0), nullptr);
    Tw::InvokeSlots0(m_Restored);
    // The rasters come back as the entries are taken again.
    EXPECT_EQ(cache.GetEntries().back()->GetRaster(0), nullptr);
    cache.Age();
    ASSERT_TRUE(cache.Acquire(3, 3, 4));
    EXPECT_TRUE(cache.NeedsBake());  // every region is baked again
    EXPECT_NE(cache.GetCurrentEntry()->GetRaster(0), nullptr);

    cache.Age();
    // Region (3, 3) was acquired just before, so without the reset the next call would find it
    // held and want no bake.
    cache.ResetAll();
    ASSERT_TRUE(cache.Acquire(3, 3, 4));
    EXPECT_TRUE(cache.NeedsBake());
}

TEST_F(TerrainCacheTest, RenderStepsDropTheAnisotropyWhileOpen) {
    // The value is an exponent: 3 stands for 1 << 3 = 8, which the samplers show once a step has
    // ended.
    m_Hardware.Anisotropy = 3;
    ED::CTerrainCache cache(Params(0));
    // BeginRenderToEntry points the camera at a raster of the current entry, so one must be
    // acquired first.
    ASSERT_TRUE(cache.Acquire(0, 0, 2));
    auto anisotropy = [](uint32_t sampler) {
        uint32_t value = 0;
        Kit::Engine::GetDevice()->GetSamplerState(sampler, Gfx::SAMP_MAXANISOTROPY, &value);
        return value;
    };
    cache.BeginRenderToEntry(1, true);
    for (uint32_t s = 0; s < 3; ++s) EXPECT_EQ(anisotropy(s), 1u);
    EXPECT_EQ(cache.GetCamera()->GetRaster(), cache.GetCurrentEntry()->GetRaster(1));
    cache.BeginRenderToScratch(2, false);  // a step is open: ignored
    EXPECT_EQ(cache.GetCamera()->GetRaster(), cache.GetCurrentEntry()->GetRaster(1));
    cache.EndRender();
    for (uint32_t s = 0; s < 3; ++s) EXPECT_EQ(anisotropy(s), 8u);

    cache.BeginRenderToScratch(2, false);
    EXPECT_EQ(cache.GetCamera()->GetRaster(), cache.GetScratch(2));
    const uint64_t draws = Device()->DrawCount();
    cache.DrawScreenQuad();
    ASSERT_EQ(Device()->DrawCount(), draws + 1);
    EXPECT_EQ(Device()->LastDraw().primitiveCount, 2u);
    cache.EndRender();
    const auto quad = Device()->Contents(cache.GetScreenQuad());
    // Six vertices of three floats, 72 bytes: the triangles (0,0), (1,0), (0,1) and (1,0), (1,1),
    // (0,1) cover the unit square.
    ASSERT_EQ(quad.size(), 72u);
    const float* p = reinterpret_cast<const float*>(quad.data());
    EXPECT_EQ(std::vector<float>(p, p + 18),
              (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1}));
}

TEST_F(TerrainCacheTest, AQualityChangeSetsTheCacheUpAgain) {
    ED::SQualityHardware hardware;
    hardware.UsableVideoMemory = hardware.LocalVideoMemory = 2048LL << 20;
    ED::CRenderQualityOptions options(hardware, nullptr);
    options.SetUserOption(ED::QualityTerrainQuality, 0);
    ED::STerrainCacheParams params = Params(0);
    params.Options = &options;
    // Leaves room for quality 1, so that the budget does not pull the new quality back down.
    m_Hardware.VideoMemory = 1LL << 30;
    ED::CTerrainCache cache(params);
    ASSERT_TRUE(cache.Acquire(0, 0, 4));
    EXPECT_EQ(cache.GetSide(4), 512);
    options.SetUserOption(ED::QualityTerrainQuality, 1);
    ASSERT_EQ(options.Get(ED::QualityTerrainQuality), 1);
    EXPECT_EQ(cache.GetQuality(), 1);
    EXPECT_EQ(cache.GetSide(4), 1024);
    EXPECT_EQ(CountSide(cache, 1024), 4);
    // The change makes the entries anew, so there is no current entry until the next Acquire.
    EXPECT_EQ(cache.GetCurrentEntry(), nullptr);
    ASSERT_TRUE(cache.Acquire(0, 0, 4));
    EXPECT_TRUE(cache.NeedsBake());
}

}  // namespace
