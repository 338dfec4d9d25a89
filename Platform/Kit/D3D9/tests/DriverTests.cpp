// The driver layer: state caches and their flush, the kit's default states,
// blend values, device loss and reset, the dynamic vertex buffer.

#include <functional>
#include <string>
#include <vector>

#include "Platform/Gfx/Names.h"
#include "Platform/Kit/D3D9/Driver.h"
#include "Platform/Kit/D3D9/RenderState.h"
#include "Platform/Kit/Raster/Raster.h"
#include "Platform/Kit/Scene/Camera.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Testing/KitTest.h"

namespace {

using namespace Platform;
using namespace Platform::Kit;
using KitDriver = Platform::Kit::Testing::KitDeviceTest;

// Runs each setter through the same steps. Counts add up within a case: 1 after two equal sets, 2
// after a new value, 3 after the flush. set(0) must give a value the cache does not already hold,
// or the first count would be 0.
TEST_F(KitDriver, EqualSetsReachTheDeviceOnceUntilTheCacheIsFlushed) {
    struct CacheCase {
        const char* name;
        // The asterisk stands for the value, so sets of both values are counted together.
        const char* pattern;
        std::function<void(uint32_t)> set;
    };
    const std::vector<CacheCase> cases = {
        {"render state", "SetRenderState(ZWRITEENABLE,*)", [](uint32_t v) { D3D9::SetRenderState(Gfx::RS_ZWRITEENABLE, v); }},
        {"stage state", "SetTextureStageState(1,COLOROP,*)",
         [](uint32_t v) { D3D9::SetTextureStageState(1, Gfx::TSS_COLOROP, v + 2); }},
        {"sampler state", "SetSamplerState(2,ADDRESSU,*)",
         [](uint32_t v) { D3D9::SetSamplerState(2, Gfx::SAMP_ADDRESSU, v + 1); }},
        {"vertex format", "SetFVF", [](uint32_t v) { D3D9::SetFVF(0x102 + v * 0x10); }},
    };
    for (const CacheCase& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceTrace().Clear();
        c.set(0);
        c.set(0);
        EXPECT_EQ(Count(DeviceTrace(), c.pattern), 1u);
        c.set(1);
        EXPECT_EQ(Count(DeviceTrace(), c.pattern), 2u);
        // Skipped as equal to the cached value. The same call after the flush must get through; if
        // the flush forgot nothing, the count would stay at 2.
        c.set(1);
        D3D9::RenderStateFlushCache();
        c.set(1);
        EXPECT_EQ(Count(DeviceTrace(), c.pattern), 3u);
    }
}

TEST_F(KitDriver, GetsReadTheCacheAndAfterAFlushTheDevice) {
    // Cache and device are made to disagree, 10 against 99, so the number read back tells which of
    // them answered.
    D3D9::SetRenderState(Gfx::RS_ALPHAREF, 10);
    // A change behind the cache (as an effect's own device calls make).
    Engine::GetDevice()->SetRenderState(Gfx::RS_ALPHAREF, 99);
    uint32_t value = 0;
    D3D9::GetRenderState(Gfx::RS_ALPHAREF, &value);
    EXPECT_EQ(value, 10u);
    // The flush only forgets. It does not write the cached 10 back to the device, so the 99 is
    // still there to be read.
    D3D9::RenderStateFlushCache();
    D3D9::GetRenderState(Gfx::RS_ALPHAREF, &value);
    EXPECT_EQ(value, 99u);
    // Known again: a set of the same value is skipped.
    DeviceTrace().Clear();
    D3D9::SetRenderState(Gfx::RS_ALPHAREF, 99);
    EXPECT_EQ(Count(DeviceTrace(), "SetRenderState"), 0u);
}

TEST_F(KitDriver, ResetRenderStatesSetsTheKitDefaultsOnTheDevice) {
    // Moves three states off their defaults first, so the values found later must come from the
    // reset and not from what was there before.
    D3D9::SetRenderState(Gfx::RS_ZENABLE, 0);
    D3D9::SetRenderState(Gfx::RS_CULLMODE, Gfx::CULL_NONE);
    D3D9::SetTextureStageState(0, Gfx::TSS_COLOROP, Gfx::TOP_ADD);
    DeviceTrace().Clear();
    D3D9::ResetRenderStates();
    // Every default reaches the device, known or not.
    EXPECT_TRUE(ExpectSubsequence(DeviceTrace(), {"SetRenderState(ZENABLE,1)", "SetRenderState(CULLMODE,2)",
                                                  "SetTextureStageState(0,COLOROP,4)"}))
        << DeviceTrace().Dump();
    // The trace shows that calls were made; the snapshot shows the state they left behind,
    // including states this test did not touch beforehand.
    const Gfx::Recording::StateSnapshot state = Device()->CurrentState();
    EXPECT_EQ(state.RenderState(Gfx::RS_ZENABLE), 1u);
    EXPECT_EQ(state.RenderState(Gfx::RS_ZWRITEENABLE), 1u);
    EXPECT_EQ(state.RenderState(Gfx::RS_ZFUNC), Gfx::CMP_LESSEQUAL);
    EXPECT_EQ(state.RenderState(Gfx::RS_ALPHABLENDENABLE), 0u);
    EXPECT_EQ(state.RenderState(Gfx::RS_SRCBLEND), Gfx::BLEND_SRCALPHA);
    EXPECT_EQ(state.RenderState(Gfx::RS_DESTBLEND), Gfx::BLEND_INVSRCALPHA);
    EXPECT_EQ(state.RenderState(Gfx::RS_LIGHTING), 0u);
    EXPECT_EQ(state.StageState(0, Gfx::TSS_COLOROP), Gfx::TOP_MODULATE);
    // In the fixed-function pipeline a disabled stage ends the texture cascade, so by default only
    // stage 0 contributes colour.
    EXPECT_EQ(state.StageState(1, Gfx::TSS_COLOROP), Gfx::TOP_DISABLE);
    EXPECT_EQ(state.StageState(3, Gfx::TSS_TEXCOORDINDEX), 3u);
}

TEST_F(KitDriver, KitRenderStatesUseTheDevicesBlendValues) {
    const uint32_t blends[] = {BLEND_ZERO, BLEND_ONE, BLEND_SRCALPHA, BLEND_INVSRCALPHA, BLEND_DESTALPHA, BLEND_INVDESTALPHA};
    // Plain numbers instead of the Gfx constants, so the test would notice if the kit and Gfx
    // values changed together.
    const uint32_t device[] = {1, 2, 5, 6, 7, 8};
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(RenderStateSet(RS::SrcBlend, blends[i]));
        // Destination walks the list backwards while source walks forwards. With six entries the
        // two differ on each pass, for example 1 and 8 on the first, so swapping the two states
        // would be caught.
        ASSERT_TRUE(RenderStateSet(RS::DestBlend, blends[5 - i]));
        EXPECT_EQ(Device()->CurrentState().RenderState(Gfx::RS_SRCBLEND), device[i]);
        EXPECT_EQ(Device()->CurrentState().RenderState(Gfx::RS_DESTBLEND), device[5 - i]);
    }
    EXPECT_FALSE(RenderStateSet(RS::SrcBlend, 0));
    ASSERT_TRUE(RenderStateSet(RS::ZWriteEnable, 0));
    ASSERT_TRUE(RenderStateSet(RS::VertexAlphaEnable, 1));
    ASSERT_TRUE(RenderStateSet(RS::CullMode, CULLMODE_NONE));
    // Starts at 7 so that a get which wrote nothing could not pass for the expected 0.
    uintptr_t v = 7;
    ASSERT_TRUE(RenderStateGet(RS::ZWriteEnable, &v));
    EXPECT_EQ(v, 0u);
    EXPECT_EQ(Device()->CurrentState().RenderState(Gfx::RS_ALPHABLENDENABLE), 1u);
    EXPECT_EQ(Device()->CurrentState().RenderState(Gfx::RS_CULLMODE), Gfx::CULL_NONE);
}

// DeviceCallback is a plain function pointer, so the lambdas passed as callbacks cannot capture
// anything and must record into a global. Tests that use it clear it first, since it outlives each
// of them.
std::vector<std::string> g_DeviceEvents;

// Drives the whole loss cycle through a camera: the first BeginUpdate meets the lost device and
// fails after the release steps, and the second resets it and draws.
TEST_F(KitDriver, DeviceLossReleasesResetsRecreatesAndRestoresInOrder) {
    g_DeviceEvents.clear();
    D3D9::SetDeviceReleaseCallBack([] { g_DeviceEvents.push_back("release"); });
    D3D9::SetDeviceRestoreCallBack([] { g_DeviceEvents.push_back("restore"); });
    Raster* target = Raster::Create(64, 64, 32, RASTER_CAMERATEXTURE);
    Raster* depth = Raster::Create(64, 64, 16, RASTER_ZBUFFER);
    Raster* dynamic = Raster::Create(16, 16, 32, RASTER_TEXTURE | RASTER_DYNAMIC);
    ASSERT_NE(target, nullptr);
    ASSERT_NE(depth, nullptr);
    ASSERT_NE(dynamic, nullptr);
    Gfx::IVertexBuffer* ring = nullptr;
    void* data = nullptr;
    // Brings the shared dynamic buffer in as the fourth kind of default-pool resource, beside the
    // camera texture, depth buffer and dynamic texture. baseVertex may be null when the caller
    // does not need it.
    ASSERT_TRUE(D3D9::DynamicVertexBufferLock(20, 6, &ring, &data, nullptr));
    D3D9::DynamicVertexBufferUnlock(ring);
    // Leaves a default-pool texture bound when the loss comes, so the later live count of 0 also
    // covers a resource still in use by a stage.
    D3D9::SetRasterTexture(0, dynamic);
    EXPECT_GE(Device()->LiveCount(Gfx::POOL_DEFAULT), 4u);

    Camera* camera = Camera::Create();
    Frame* frame = Frame::Create();
    camera->SetFrame(frame)->SetRaster(target)->SetZRaster(depth);
    // With 1, the device still counts as lost at the first BeginUpdate and can be reset at the
    // second.
    Device()->SimulateLost(1);
    // Lost: the program is told once, nothing draws.
    EXPECT_EQ(camera->BeginUpdate(), nullptr);
    EXPECT_EQ(g_DeviceEvents, std::vector<std::string>{"release"});
    EXPECT_EQ(target->GetD3DTexture(), nullptr);
    // Direct3D 9 refuses a reset while default-pool resources are alive, so they must all be gone
    // before the second attempt. The Raster objects themselves stay; only their device textures
    // go.
    EXPECT_EQ(Device()->LiveCount(Gfx::POOL_DEFAULT), 0u);
    // Can be reset now: reset, recreate, restore, and draw.
    ASSERT_NE(camera->BeginUpdate(), nullptr) << GetLastErrorMessage();
    camera->EndUpdate();
    EXPECT_EQ(g_DeviceEvents, (std::vector<std::string>{"release", "restore"}));
    EXPECT_TRUE(ExpectSequence(Engine::CallLog(), {"DeviceReleaseCallBack", "ReleaseDefaultResources", "Reset",
                                                   "RecreateDefaultResources", "DeviceRestoreCallBack"}))
        << Engine::CallLog().Dump();
    EXPECT_FALSE(Device()->IsLost());
    EXPECT_NE(target->GetD3DTexture(), nullptr);
    EXPECT_NE(dynamic->GetD3DTexture(), nullptr);
    EXPECT_EQ(Count(DeviceTrace(), "Reset"), 1u);
    // The kit's defaults are back on the device and in the cache.
    EXPECT_EQ(Device()->CurrentState().RenderState(Gfx::RS_ZENABLE), 1u);
    // The camera goes first because it still refers to the frame and rasters destroyed after it.
    Camera::Destroy(camera);
    Frame::Destroy(frame);
    Raster::Destroy(target);
    Raster::Destroy(depth);
    Raster::Destroy(dynamic);
}

// A window that takes a new size resizes the back buffer through the same
// steps as a reset after a loss; default-pool resources are released before
// the reset (the recording device refuses a reset while any live) and come
// back after it.
TEST_F(KitDriver, ResizingTheBackBufferReleasesResetsToTheNewSizeAndRestores) {
    g_DeviceEvents.clear();
    D3D9::SetDeviceReleaseCallBack([] { g_DeviceEvents.push_back("release"); });
    D3D9::SetDeviceRestoreCallBack([] { g_DeviceEvents.push_back("restore"); });
    Raster* target = Raster::Create(64, 64, 32, RASTER_CAMERATEXTURE);
    ASSERT_NE(target, nullptr);
    ASSERT_GE(Device()->LiveCount(Gfx::POOL_DEFAULT), 1u);

    // The device is not lost here, yet both callbacks must run, as their resources have to make
    // way for this reset too.
    ASSERT_TRUE(D3D9::ResizeBackBuffer(320, 200)) << GetLastErrorMessage();
    EXPECT_EQ(g_DeviceEvents, (std::vector<std::string>{"release", "restore"}));
    EXPECT_TRUE(ExpectSequence(Engine::CallLog(), {"DeviceReleaseCallBack", "ReleaseDefaultResources", "Reset",
                                                   "RecreateDefaultResources", "DeviceRestoreCallBack"}))
        << Engine::CallLog().Dump();
    Gfx::PresentParameters present{};
    Device()->GetPresentParameters(&present);
    EXPECT_EQ(present.BackBufferWidth, 320u);
    EXPECT_EQ(present.BackBufferHeight, 200u);
    Gfx::ISurface* back = nullptr;
    ASSERT_EQ(Device()->GetBackBuffer(&back), Platform::S_OK);
    Gfx::SurfaceDesc desc{};
    back->GetDesc(&desc);
    // GetBackBuffer adds a reference that the caller must give back; a surface still held would
    // block a later reset. The description is a copy and stays readable.
    back->Release();
    EXPECT_EQ(desc.Width, 320u);
    EXPECT_EQ(desc.Height, 200u);
    EXPECT_NE(target->GetD3DTexture(), nullptr);
    EXPECT_EQ(Count(DeviceTrace(), "Reset"), 1u);

    // The same size again changes nothing; no size is refused.
    ASSERT_TRUE(D3D9::ResizeBackBuffer(320, 200));
    // The trace has not been cleared since the first resize, so a count still at 1 means the equal
    // size caused no second reset.
    EXPECT_EQ(Count(DeviceTrace(), "Reset"), 1u);
    EXPECT_FALSE(D3D9::ResizeBackBuffer(0, 200));
    // Still the first resize's two events: neither the repeated size nor the zero width ran a
    // callback.
    EXPECT_EQ(g_DeviceEvents.size(), 2u);
    Raster::Destroy(target);
}

TEST_F(KitDriver, TheDynamicVertexBufferAppendsAndDiscardsWhenItWraps) {
    Gfx::IVertexBuffer* buffer = nullptr;
    void* data = nullptr;
    // A value no lock here should return, so the check for 0 proves that the lock wrote it.
    uint32_t base = 99;
    ASSERT_TRUE(D3D9::DynamicVertexBufferLock(20, 6, &buffer, &data, &base));
    D3D9::DynamicVertexBufferUnlock(buffer);
    EXPECT_EQ(base, 0u);
    // The next range starts at a multiple of the new stride.
    ASSERT_TRUE(D3D9::DynamicVertexBufferLock(32, 4, &buffer, &data, &base));
    D3D9::DynamicVertexBufferUnlock(buffer);
    EXPECT_EQ(base, 4u);  // 120 bytes used, rounded up to 128
    Gfx::VertexBufferDesc desc{};
    buffer->GetDesc(&desc);
    EXPECT_EQ(desc.Pool, Gfx::POOL_DEFAULT);
    EXPECT_EQ(desc.Usage, Gfx::USAGE_DYNAMIC | Gfx::USAGE_WRITEONLY);
    // Filling the rest wraps: the next lock discards and starts at 0.
    const uint32_t rest = (desc.Size - 256) / 256;
    ASSERT_TRUE(D3D9::DynamicVertexBufferLock(256, rest, &buffer, &data, &base));
    D3D9::DynamicVertexBufferUnlock(buffer);
    ASSERT_TRUE(D3D9::DynamicVertexBufferLock(256, 2, &buffer, &data, &base));
    D3D9::DynamicVertexBufferUnlock(buffer);
    EXPECT_EQ(base, 0u);
    const std::vector<Gfx::Recording::LockRecord>& locks = Device()->Locks(buffer);
    // Locks are recorded per buffer, so finding four under the last pointer also shows that
    // changing strides did not bring in another buffer.
    ASSERT_EQ(locks.size(), 4u);
    EXPECT_EQ(locks[0].flags, Gfx::LOCK_DISCARD);
    EXPECT_EQ(locks[1].flags, Gfx::LOCK_NOOVERWRITE);
    EXPECT_EQ(locks[1].offset, 128u);
    EXPECT_EQ(locks[2].flags, Gfx::LOCK_NOOVERWRITE);
    EXPECT_EQ(locks[3].flags, Gfx::LOCK_DISCARD);
    EXPECT_EQ(locks[3].offset, 0u);
    // A stride of 0 is refused, since no vertex index can be worked out from it.
    EXPECT_FALSE(D3D9::DynamicVertexBufferLock(0, 4, &buffer, &data, &base));
    // Buffers of their own are managed and survive a device reset.
    Gfx::IVertexBuffer* own = nullptr;
    uint32_t offset = 7;
    ASSERT_TRUE(D3D9::CreateVertexBuffer(32, 3200, &own, &offset));
    EXPECT_EQ(offset, 0u);
    own->GetDesc(&desc);
    EXPECT_EQ(desc.Pool, Gfx::POOL_MANAGED);
    EXPECT_EQ(desc.Size, 3200u);
    // Gives back the caller's one reference; the shared buffer above gets no such call because it
    // stays the kit's.
    own->Release();
}

TEST_F(KitDriver, QualityAndMultisamplingStayInTheirRanges) {
    // Out-of-range levels are clamped and not ignored: 7 becomes 3 and -2 becomes 0.
    D3D9::SetTextureQualityReduction(7);
    EXPECT_EQ(D3D9::GetTextureQualityReduction(), 3);
    D3D9::SetTextureQualityReduction(-2);
    EXPECT_EQ(D3D9::GetTextureQualityReduction(), 0);
    EXPECT_EQ(D3D9::GetMaxMultiSamplingLevels(), 4u);
    D3D9::SetMultiSamplingLevels(9);
    EXPECT_EQ(D3D9::GetMultiSamplingLevels(), 4u);
    // Levels take effect at Start.
    Testing::ShutKitDown();
    // Takes a copy of the default profile, so lowering its maximum to 2 changes only this test's
    // device.
    Profile profile = *Gfx::MakeProfile("default");
    profile.SetNumber(Gfx::ProfileKey::MaxMultiSample, 2);
    Engine::SetDeviceBackend(Gfx::BackendKind::Recording, &profile);
    EngineOpenParams open;
    ASSERT_TRUE(Engine::Init(nullptr, 0, 0) && Engine::Open(&open));
    // Set between Open and Start, when the new profile is already in force: 3 is lowered to 2,
    // where the default profile's maximum of 4 would have let it through.
    D3D9::SetMultiSamplingLevels(3);
    EXPECT_EQ(D3D9::GetMultiSamplingLevels(), 2u);
    ASSERT_TRUE(Engine::Start());
    Gfx::PresentParameters present{};
    Engine::GetDevice()->GetPresentParameters(&present);
    // Checks both ends: the parameters the device was started with, and those the driver keeps for
    // the next reset.
    EXPECT_EQ(present.MultiSampleType, 2u);
    EXPECT_EQ(D3D9::PresentParameters().type, 2u);
}

}  // namespace
