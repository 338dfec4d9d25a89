// The index ring and the vertex pools on the recording device.

#include <gtest/gtest.h>

#include "Platform/Gfx/Backends/Recording/RecordingDevice.h"
#include "TwRwExt/Resources/DynamicIB16.h"
#include "TwRwExt/Resources/VBPool.h"

namespace Gfx = Platform::Gfx;
namespace Rec = Platform::Gfx::Recording;

namespace {

// The ring holds 0xFFF0 = 65520 indices of two bytes, a buffer of 131040 bytes. The test walks it
// once around, then asks for too much, then loses and restores the device.
TEST(DynamicIB16, RingUsesNoOverwriteThenWrapsWithDiscard) {
    auto device = Rec::Device::Create();
    TwRw::CDynamicIB16 ring(device.Get(), TwRw::kDynamicIB16Indices);
    uint16_t* data = nullptr;
    uint32_t first = 99;
    EXPECT_FALSE(ring.Lock(10, &data, &first)) << "no buffer before the restore";
    ring.OnDeviceRestored();
    ASSERT_NE(ring.Buffer(), nullptr);
    Gfx::IndexBufferDesc desc{};
    ring.Buffer()->GetDesc(&desc);
    EXPECT_EQ(desc.Usage, 0x208u);
    EXPECT_EQ(desc.Pool, Gfx::POOL_DEFAULT);
    EXPECT_EQ(desc.Format, Gfx::FMT_INDEX16);
    EXPECT_EQ(desc.Size, 0xFFF0u * 2);

    // Two locks of 30000 end at index 60000. A third would end at 90000, past 65520, so it starts
    // again at 0 and must discard the old contents instead of promising not to overwrite them.
    const uint32_t expectedFirst[] = {0, 30000, 0};
    for (uint32_t expected : expectedFirst) {
        ASSERT_TRUE(ring.Lock(30000, &data, &first));
        EXPECT_NE(data, nullptr);
        EXPECT_EQ(first, expected);
        ring.Unlock();
    }
    const auto& locks = device->Locks(ring.Buffer());
    ASSERT_EQ(locks.size(), 3u);
    EXPECT_EQ(locks[0].flags, Gfx::LOCK_NOOVERWRITE);
    EXPECT_EQ(locks[1].flags, Gfx::LOCK_NOOVERWRITE);
    // The device records bytes while `first` counts indices: index 30000 lies at byte 60000.
    EXPECT_EQ(locks[1].offset, 60000u);
    EXPECT_EQ(locks[2].flags, Gfx::LOCK_DISCARD);
    EXPECT_EQ(locks[2].offset, 0u);
    EXPECT_EQ(locks[2].size, 60000u);

    // A non-null value goes in so that the null afterwards proves the failed lock cleared the
    // pointer. 70000 indices exceed the whole ring, so wrapping can't help.
    data = reinterpret_cast<uint16_t*>(1);
    EXPECT_FALSE(ring.Lock(70000, &data, &first));
    EXPECT_EQ(data, nullptr);

    ring.OnDeviceLost();
    EXPECT_EQ(ring.Buffer(), nullptr);
    EXPECT_FALSE(ring.Lock(1, &data, &first));
    ring.OnDeviceRestored();
    // The last successful lock ended at index 30000, so a `first` of 0 shows that the position
    // starts over with the new buffer.
    ASSERT_TRUE(ring.Lock(5, &data, &first));
    EXPECT_EQ(first, 0u);
    ring.Unlock();
}

// Only one lock may be open at a time. The refused one nulls the caller's pointer and leaves the
// open one intact.
TEST(DynamicIB16, SecondLockWhileLockedFails) {
    auto device = Rec::Device::Create();
    TwRw::CDynamicIB16 ring(device.Get(), 100);
    ring.OnDeviceRestored();
    uint16_t* data = nullptr;
    uint32_t first = 0;
    ASSERT_TRUE(ring.Lock(10, &data, &first));
    EXPECT_FALSE(ring.Lock(10, &data, &first));
    EXPECT_EQ(data, nullptr);
    ring.Unlock();
    EXPECT_TRUE(ring.Lock(10, &data, &first));
    // 10 and not 20: the refused lock used up no indices.
    EXPECT_EQ(first, 10u);
    ring.Unlock();
}

using Ranges = std::vector<std::pair<uint32_t, uint32_t>>;
// Turns the ranges into pairs, which have the comparison EXPECT_EQ needs; SRange defines none.
Ranges RangesOf(const TwRw::CVBFreeList& list) {
    Ranges out;
    for (const auto& r : list.Ranges()) out.emplace_back(r.Offset, r.Size);
    return out;
}

// Ranges are half-open: (0, 100) covers bytes 0 to 99, so one that starts at 100 touches it
// without overlapping. Touching ranges merge, overlapping ones are dropped whole.
TEST(VBFreeList, FreeMergesNeighboursAndIgnoresOverlaps) {
    TwRw::CVBFreeList list;
    // After Clear the list has no free bytes, so the ranges below come from the Free calls alone.
    list.Clear();
    list.Free(0, 100);
    list.Free(200, 100);
    EXPECT_EQ(RangesOf(list), (Ranges{{0, 100}, {200, 100}}));
    list.Free(250, 100);  // overlaps the range before it
    list.Free(50, 100);   // overlaps the range before it
    list.Free(150, 51);   // runs one byte into the next range only
    EXPECT_EQ(RangesOf(list), (Ranges{{0, 100}, {200, 100}}));
    EXPECT_EQ(list.Total(), 200u);
    list.Free(150, 50);  // ends where the next one starts: merged
    EXPECT_EQ(RangesOf(list), (Ranges{{0, 100}, {150, 150}}));
    // Fills the gap from 100 to 150 and touches both neighbours, so three pieces become one range
    // of 300 bytes.
    list.Free(100, 50);
    EXPECT_EQ(RangesOf(list), (Ranges{{0, 300}}));
    EXPECT_EQ(list.Total(), 300u);

    uint32_t offset = 99;
    // Taking a range whole removes its entry; no range of size zero stays behind.
    EXPECT_TRUE(list.Take(300, &offset));
    EXPECT_EQ(offset, 0u);
    EXPECT_TRUE(list.Ranges().empty());
    EXPECT_FALSE(list.Take(1, &offset));
}

class VBPoolTest : public ::testing::Test {
protected:
    // The frame counter is shared by the whole process, so each test starts from a known frame and
    // TearDown puts it back to 0 for the tests that follow.
    void SetUp() override { TwRw::SetFrameNumber(10); }
    void TearDown() override { TwRw::SetFrameNumber(0); }
    // A pool of one bucket of 100 bytes.
    std::unique_ptr<TwRw::CVBPool> MakeSmallPool() {
        // 10 vertices of 10 bytes make the 100 bytes. A stride other than 0 is used as given, and
        // the bucket count stays at its default of 1.
        TwRw::SVBPoolDesc desc;
        desc.Device = m_Device.Get();
        desc.VerticesPerBucket = 10;
        desc.Stride = 10;
        return std::unique_ptr<TwRw::CVBPool>(TwRw::CreateVBPool(desc));
    }
    // As a fixture member it outlives the pools and allocations that are local to the test bodies.
    Platform::ComPtr<Rec::Device> m_Device = Rec::Device::Create();
};

// Stride stays 0 in the description, so the pool works it out from the format and Desc() reports
// the result. 16 vertices then need 512 bytes at a stride of 32 and 704 at 44.
TEST_F(VBPoolTest, StrideFollowsTheVertexFormat) {
    const std::pair<uint32_t, uint32_t> cases[] = {{0x242, 32}, {0x112, 32}, {0x252, 44}};
    for (const auto& [fvf, stride] : cases) {
        TwRw::SVBPoolDesc desc;
        desc.Device = m_Device.Get();
        desc.VerticesPerBucket = 16;
        desc.FVF = fvf;
        std::unique_ptr<TwRw::CVBPool> pool(TwRw::CreateVBPool(desc));
        EXPECT_EQ(pool->Desc().Stride, stride) << std::hex << fvf;
        Gfx::VertexBufferDesc vb{};
        // Nothing has been allocated yet: the first bucket's buffer is there as soon as the pool
        // is.
        pool->Bucket(0)->Buffer()->GetDesc(&vb);
        EXPECT_EQ(vb.Size, stride * 16);
        EXPECT_EQ(vb.FVF, fvf);
        EXPECT_EQ(vb.Pool, Gfx::POOL_DEFAULT);
    }
}

TEST_F(VBPoolTest, UsedAllocationsStayIdleOnesGiveWay) {
    std::unique_ptr<TwRw::CVBPool> pool = MakeSmallPool();
    // Declared after the pool and so destroyed before it, while the bucket they point to still
    // exists.
    TwRw::CVBAllocation busy, idle, late;
    void* data = nullptr;
    ASSERT_TRUE(pool->Allocate(&idle, 50, &data));
    EXPECT_EQ(idle.Refill, 1);
    TwRw::UnlockAllocation(&idle);
    EXPECT_EQ(idle.Refill, 0);
    ASSERT_TRUE(pool->Allocate(&busy, 50, &data));
    TwRw::UnlockAllocation(&busy);
    EXPECT_EQ(busy.Offset, 50u);
    for (uint32_t frame = 11; frame <= 13; ++frame) {
        TwRw::SetFrameNumber(frame);
        // Asking again with the same allocation renews its frame stamp, which keeps it from
        // counting as idle when room runs out.
        ASSERT_TRUE(pool->Allocate(&busy, 50, &data));
        EXPECT_EQ(busy.Offset, 50u);
        EXPECT_EQ(busy.Refill, 0) << "kept in place, its vertices are still there";
        TwRw::UnlockAllocation(&busy);
    }
    // Out of room: the allocation idle since frame 10 gives way.
    ASSERT_TRUE(pool->Allocate(&late, 50, &data));
    TwRw::UnlockAllocation(&late);
    EXPECT_EQ(late.Offset, 0u);
    EXPECT_EQ(idle.Bucket, nullptr);
    // The raised flag is how the owner learns that its vertices are gone and must be written
    // again.
    EXPECT_EQ(idle.Refill, 1);
    EXPECT_EQ(busy.Bucket, pool->Bucket(0));

    // Everything used recently: the last resort frees all.
    TwRw::CVBAllocation big;
    // 100 bytes need the whole bucket, but `busy` and `late` were both used in frame 13, so
    // freeing idle allocations yields nothing and both have to go.
    ASSERT_TRUE(pool->Allocate(&big, 100, &data));
    TwRw::UnlockAllocation(&big);
    EXPECT_EQ(busy.Bucket, nullptr);
    EXPECT_EQ(late.Bucket, nullptr);
    // One byte more than a bucket holds can't be placed even after everything is freed.
    EXPECT_FALSE(pool->Allocate(&late, 101, &data));
    EXPECT_EQ(late.Bucket, nullptr);
}

// Short of room, only allocations used neither in this frame nor in the
// one before give way.
TEST_F(VBPoolTest, AnAllocationOfThePreviousFrameIsStillInUse) {
    std::unique_ptr<TwRw::CVBPool> pool = MakeSmallPool();
    TwRw::CVBAllocation older, previous, current, late;
    void* data = nullptr;
    const struct {
        TwRw::CVBAllocation* Allocation;
        // 30 + 30 + 40 bytes fill the bucket, with one allocation from each of the frames 11, 12
        // and 13.
        uint32_t Frame, Size;
    } uses[] = {{&older, 11, 30}, {&previous, 12, 30}, {&current, 13, 40}};
    for (const auto& use : uses) {
        TwRw::SetFrameNumber(use.Frame);
        ASSERT_TRUE(pool->Allocate(use.Allocation, use.Size, &data));
        TwRw::UnlockAllocation(use.Allocation);
    }
    // The frame is still 13, so only the stamp 11 is older than the previous frame. Its 30 bytes
    // at offset 0 are just enough, and the last resort of freeing all isn't reached.
    ASSERT_TRUE(pool->Allocate(&late, 30, &data));
    TwRw::UnlockAllocation(&late);
    EXPECT_EQ(older.Bucket, nullptr) << "two frames ago: idle";
    EXPECT_EQ(previous.Bucket, pool->Bucket(0));
    EXPECT_EQ(current.Bucket, pool->Bucket(0));
    EXPECT_EQ(late.Offset, 0u);
}

// Allocations freed in any order (and again) leave the bucket knowing the
// others: losing the device still frees each of them, and their ranges all
// come back.
TEST_F(VBPoolTest, AllocationsFreedInAnyOrderStayAccountedFor) {
    std::unique_ptr<TwRw::CVBPool> pool = MakeSmallPool();
    TwRw::CVBAllocation a[5];
    void* data = nullptr;
    // Five times 20 bytes fill the bucket, with a[0] at offset 0 and a[1] at 20.
    for (TwRw::CVBAllocation& allocation : a) {
        ASSERT_TRUE(pool->Allocate(&allocation, 20, &data));
        TwRw::UnlockAllocation(&allocation);
    }
    TwRw::FreeAllocation(&a[1]);
    TwRw::FreeAllocation(&a[0]);
    // A second free of the same allocation must change nothing; the free range stays at 40 bytes.
    TwRw::FreeAllocation(&a[0]);
    EXPECT_EQ(RangesOf(pool->Bucket(0)->FreeList()), (Ranges{{0, 40}}));
    {
        // Goes out of scope while still placed. The bucket keeps plain pointers to its
        // allocations, so the destructor has to take this one off the list, or the device loss
        // below would reach a dead object.
        TwRw::CVBAllocation brief;
        ASSERT_TRUE(pool->Allocate(&brief, 10, &data));
        TwRw::UnlockAllocation(&brief);
    }
    pool->OnDeviceLost();
    for (const TwRw::CVBAllocation& allocation : a) EXPECT_EQ(allocation.Bucket, nullptr);
    EXPECT_TRUE(pool->Bucket(0)->IsEmpty());
    pool->OnDeviceRestored();
    EXPECT_EQ(RangesOf(pool->Bucket(0)->FreeList()), (Ranges{{0, 100}}));
}

TEST_F(VBPoolTest, DeviceLossFreesEverythingAndRestoreRebuilds) {
    // 10 vertices at the 32 bytes of this format give buckets of 320 bytes.
    TwRw::SVBPoolDesc desc;
    desc.Device = m_Device.Get();
    desc.VerticesPerBucket = 10;
    desc.Buckets = 2;
    desc.FVF = 0x112;
    std::unique_ptr<TwRw::CVBPool> pool(TwRw::CreateVBPool(desc));
    TwRw::CVBAllocation a;
    void* data = nullptr;
    ASSERT_TRUE(pool->Allocate(&a, 64, &data));
    TwRw::UnlockAllocation(&a);
    pool->OnDeviceLost();
    EXPECT_EQ(a.Bucket, nullptr);
    EXPECT_EQ(a.Refill, 1);
    EXPECT_EQ(pool->Bucket(0)->Buffer(), nullptr);
    EXPECT_FALSE(pool->Allocate(&a, 64, &data));
    pool->OnDeviceRestored();
    // The first bucket is made again at once, the second when an
    // allocation first needs it.
    ASSERT_NE(pool->Bucket(0)->Buffer(), nullptr);
    EXPECT_EQ(RangesOf(pool->Bucket(0)->FreeList()), (Ranges{{0, 320}}));
    EXPECT_EQ(pool->Bucket(1)->Buffer(), nullptr);
    // Fills the first bucket exactly, so the next allocation, even a small one, has to go to the
    // second.
    ASSERT_TRUE(pool->Allocate(&a, 320, &data));
    TwRw::UnlockAllocation(&a);
    EXPECT_EQ(pool->Bucket(1)->Buffer(), nullptr);
    TwRw::CVBAllocation b;
    ASSERT_TRUE(pool->Allocate(&b, 64, &data));
    TwRw::UnlockAllocation(&b);
    EXPECT_EQ(b.Bucket, pool->Bucket(1));
    ASSERT_NE(pool->Bucket(1)->Buffer(), nullptr);
    // `b` took the first 64 of 320 bytes, which leaves 256.
    EXPECT_EQ(RangesOf(pool->Bucket(1)->FreeList()), (Ranges{{64, 256}}));
}

}  // namespace
