// Resources: contents through locks, strict-driver violations, device loss,
// queries and capability answers.

#include <gtest/gtest-spi.h>

#include <functional>
#include <string>
#include <utility>

#include "Platform/Common/FailPoints.h"
#include "Platform/Gfx/Backends/Recording/tests/RecordingTestSupport.h"
#include "Platform/Gfx/Image/Image.h"

namespace {

using namespace Platform;
using namespace Platform::Gfx;
using namespace Platform::Gfx::Recording;
using Platform::Gfx::Recording::Testing::RecordingTest;

using RecordingResources = RecordingTest;

// Writes a distinct byte value through each kind of lock and reads the stored bytes back, so a
// byte shows which lock wrote it last. The texture parts then check the pitch and size arithmetic
// for plain and block-compressed formats.
TEST_F(RecordingResources, LockedBytesReadBackAndLockFlagsShapeTheContents) {
    ComPtr<IVertexBuffer> vb = MakeVertexBuffer(4, 0x112, USAGE_DYNAMIC | USAGE_WRITEONLY, POOL_DEFAULT);
    void* data = nullptr;
    // Offset 0 with size 0 locks the whole buffer, here four vertices of 32 bytes, so all 128
    // bytes may be written.
    ASSERT_EQ(vb->Lock(0, 0, &data, 0), S_OK);
    std::memset(data, 0x11, 128);
    ASSERT_EQ(vb->Unlock(), S_OK);
    // NOOVERWRITE: the rest stays.
    ASSERT_EQ(vb->Lock(32, 32, &data, LOCK_NOOVERWRITE), S_OK);
    std::memset(data, 0x22, 32);
    ASSERT_EQ(vb->Unlock(), S_OK);
    std::span<const uint8_t> bytes = device->Contents(vb.Get());
    ASSERT_EQ(bytes.size(), 128u);
    // The probes sit on the edges of the second lock: 32 and 63 are its first and last byte, 64 is
    // the first byte after it.
    EXPECT_EQ(bytes[0], 0x11);
    EXPECT_EQ(bytes[32], 0x22);
    EXPECT_EQ(bytes[63], 0x22);
    EXPECT_EQ(bytes[64], 0x11);
    // DISCARD: the whole buffer becomes the marker before the caller writes.
    ASSERT_EQ(vb->Lock(0, 16, &data, LOCK_DISCARD), S_OK);
    std::memset(data, 0x33, 16);
    ASSERT_EQ(vb->Unlock(), S_OK);
    // The contents are fetched again after the new lock, so the checks do not rely on the earlier
    // span still being current.
    bytes = device->Contents(vb.Get());
    EXPECT_EQ(bytes[0], 0x33);
    // Byte 16 is the first one the caller did not write after the discard, and 127 is the last of
    // the buffer.
    EXPECT_EQ(bytes[16], kDiscardMarker);
    EXPECT_EQ(bytes[127], kDiscardMarker);
    const std::vector<LockRecord>& locks = device->Locks(vb.Get());
    // Locks are recorded in call order, so entry 1 is the NOOVERWRITE lock and entry 2 the DISCARD
    // lock.
    ASSERT_EQ(locks.size(), 3u);
    EXPECT_EQ(locks[1].offset, 32u);
    EXPECT_EQ(locks[1].size, 32u);
    EXPECT_EQ(locks[1].flags, LOCK_NOOVERWRITE);
    EXPECT_EQ(locks[2].flags, LOCK_DISCARD);

    ComPtr<ITexture> texture;
    // A level count of 0 asks for the full mip chain: 8 x 4, 4 x 2, 2 x 1 and 1 x 1, which makes
    // four levels.
    ASSERT_EQ(device->CreateTexture(8, 4, 0, 0, FMT_A8R8G8B8, POOL_MANAGED, texture.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(texture->GetLevelCount(), 4u);
    LockedRect rect{};
    const Rect part{2, 1, 4, 3};
    ASSERT_EQ(texture->LockRect(0, &rect, &part, 0), S_OK);
    // The pitch is that of the whole level, 8 texels of 4 bytes, although the locked part is only
    // 2 texels wide.
    EXPECT_EQ(rect.Pitch, 32);
    static_cast<uint8_t*>(rect.Bits)[0] = 0xAB;  // texel (2, 1)
    ASSERT_EQ(texture->UnlockRect(0), S_OK);
    // Bits pointed at the corner of the locked part, so the byte lands at 1 * 32 + 2 * 4 = 40 in
    // the level.
    EXPECT_EQ(device->Texels(texture.Get(), 0)[1 * 32 + 2 * 4], 0xAB);
    EXPECT_EQ(device->Texels(texture.Get(), 3).size(), 4u);  // 1 x 1
    SurfaceDesc desc{};
    ASSERT_EQ(texture->GetLevelDesc(2, &desc), S_OK);
    // Each level halves both sides: 8 >> 2 is 2 and 4 >> 2 is 1.
    EXPECT_EQ(desc.Width, 2u);
    EXPECT_EQ(desc.Height, 1u);

    ComPtr<ITexture> dxt;
    ASSERT_EQ(device->CreateTexture(16, 8, 1, 0, FMT_DXT5, POOL_MANAGED, dxt.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(dxt->LockRect(0, &rect, nullptr, 0), S_OK);
    EXPECT_EQ(rect.Pitch, 64);  // four blocks of 16 bytes a block row
    ASSERT_EQ(dxt->UnlockRect(0), S_OK);
    // Eight texel rows are two block rows, so the level takes 2 * 64 bytes.
    EXPECT_EQ(device->Texels(dxt.Get(), 0).size(), 128u);
}

// One row a violation: what provokes it and the code it must report.
struct ViolationCase {
    const char* code;
    // Runs the calls against the fixture and returns a result that must differ from S_OK. It has
    // to cause exactly one violation, so it undoes its own locks and scenes without causing
    // another.
    std::function<Result(RecordingTest&)> provoke;
};

// The parameter is a row index into the case table and not the case itself, so the table can stay
// inside a function.
class RecordingViolations : public RecordingTest, public ::testing::WithParamInterface<int> {};

// The table is built on the first call and kept for the whole run, so the returned reference stays
// valid. The index is not checked: it must stay below the number of rows, which the Range of the
// instantiation has to match.
const ViolationCase& RecordingViolationCase(int i) {
    static const std::vector<ViolationCase> cases = {
        {"lock.relock",
         [](RecordingTest& t) {
             ComPtr<IVertexBuffer> vb = t.MakeVertexBuffer(4);
             void* data = nullptr;
             vb->Lock(0, 0, &data, 0);
             // The first lock is still held here, and the refused second one does not add to it,
             // so a single Unlock is enough.
             const Result r = vb->Lock(0, 0, &data, 0);
             vb->Unlock();
             return r;
         }},
        {"lock.relock",
         [](RecordingTest& t) {
             ComPtr<ITexture> tex;
             t.device->CreateTexture(4, 4, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, tex.ReleaseAndGetAddressOf());
             ComPtr<ISurface> level;
             tex->GetSurfaceLevel(0, level.ReleaseAndGetAddressOf());
             LockedRect rect{};
             tex->LockRect(0, &rect, nullptr, 0);
             // The lock belongs to the level, not to the interface used to reach it, so the
             // surface has to see the lock taken through the texture.
             const Result r = level->LockRect(&rect, nullptr, 0);  // the same level through its surface
             tex->UnlockRect(0);
             return r;
         }},
        {"lock.unlocked", [](RecordingTest& t) { return t.MakeIndexBuffer({0, 1, 2})->Unlock(); }},
        {"lock.static",
         [](RecordingTest& t) {
             ComPtr<IVertexBuffer> vb = t.MakeVertexBuffer(4);  // no USAGE_DYNAMIC
             void* data = nullptr;
             vb->Lock(0, 0, &data, LOCK_DISCARD);
             // This violation is reported while the lock itself still goes through, which the
             // successful Unlock proves. The result is turned round to fit the common check: a
             // working Unlock yields an error code, and a failed one yields S_OK and fails the
             // test.
             return vb->Unlock() == S_OK ? ERR_INVALIDCALL : S_OK;
         }},
        {"lock.static",
         [](RecordingTest& t) {
             ComPtr<IVertexBuffer> vb = t.MakeVertexBuffer(4);
             void* data = nullptr;
             vb->Lock(0, 32, &data, LOCK_NOOVERWRITE);
             // As in the DISCARD case, success of the Unlock is mapped to an error code because
             // the lock is reported but carried out.
             return vb->Unlock() == S_OK ? ERR_INVALIDCALL : S_OK;
         }},
        {"lock.range",
         [](RecordingTest& t) {
             void* data = nullptr;
             // The buffer has 128 bytes and the range ends at 100 + 64 = 164.
             return t.MakeVertexBuffer(4)->Lock(100, 64, &data, 0);
         }},
        {"draw.stream-overrun",
         [](RecordingTest& t) {
             t.BindQuad();
             t.device->BeginScene();
             const Result r = t.device->DrawPrimitive(PT_TRIANGLELIST, 2, 1);  // vertices 2..4 of 4
             t.device->EndScene();
             return r;
         }},
        {"draw.index-range",
         [](RecordingTest& t) {
             t.BindQuad();
             t.device->BeginScene();
             // The call declares vertices 0 to 2, a minimum of 0 and a count of 3, while the two
             // triangles of the quad also refer to vertex 3.
             const Result r = t.device->DrawIndexedPrimitive(PT_TRIANGLELIST, 0, 0, 3, 0, 2);  // index 3 is used
             t.device->EndScene();
             return r;
         }},
        {"draw.index-overrun",
         [](RecordingTest& t) {
             t.BindQuad();
             t.device->BeginScene();
             // The vertex range is the full four here, so only the index count is wrong: two
             // triangles from index 3 read indices 3 to 8, past the end of the quad's indices.
             const Result r = t.device->DrawIndexedPrimitive(PT_TRIANGLELIST, 0, 0, 4, 3, 2);
             t.device->EndScene();
             return r;
         }},
        {"draw.outside-scene",
         [](RecordingTest& t) {
             t.BindQuad();
             // Everything a draw needs is bound, so the missing BeginScene is the only thing left
             // to report.
             return t.DrawQuad();
         }},
        {"draw.locked-buffer",
         [](RecordingTest& t) {
             t.BindQuad();
             void* data = nullptr;
             // The vertex buffer stays locked across the draw and is released only after EndScene.
             t.quadVertices->Lock(0, 0, &data, 0);
             t.device->BeginScene();
             const Result r = t.DrawQuad();
             t.device->EndScene();
             t.quadVertices->Unlock();
             return r;
         }},
        {"draw.no-vertex-format",
         [](RecordingTest& t) {
             t.device->BeginScene();
             // The scene is open but nothing has been bound, so the draw has no declaration or
             // vertex format to read vertices with.
             const Result r = t.device->DrawPrimitive(PT_TRIANGLELIST, 0, 1);
             t.device->EndScene();
             return r;
         }},
        {"texture.stage-limit",
         [](RecordingTest& t) { return t.device->SetTexture(8, nullptr); }},  // the default offers 8 stages
        {"scene.nested",
         [](RecordingTest& t) {
             t.device->BeginScene();
             // The refused call does not open a second level, so one EndScene closes the scene
             // without a violation of its own.
             const Result r = t.device->BeginScene();
             t.device->EndScene();
             return r;
         }},
        {"create.usage",
         [](RecordingTest& t) {
             ComPtr<ITexture> tex;
             // Render targets must live in the default pool, so asking for a managed one is
             // refused.
             return t.device->CreateTexture(4, 4, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_MANAGED,
                                            tex.ReleaseAndGetAddressOf());
         }},
    };
    return cases[static_cast<size_t>(i)];
}

// Runs one table row and checks it from three sides: the returned result, the violation caught by
// the expectation and the device's own list.
TEST_P(RecordingViolations, AreReportedAndRefused) {
    const ViolationCase& c = RecordingViolationCase(GetParam());
    // The expectation must be in place before the provoking calls, since a violation that nobody
    // expects fails the running test. The wildcard accepts any code, so a wrong one shows up in
    // the comparison below with its name.
    ExpectViolations expected("*");
    const Result r = c.provoke(*this);
    EXPECT_NE(r, S_OK) << c.code;
    // This has to be an assertion that stops the test, because the lines after it index the first
    // entry.
    ASSERT_EQ(expected.Count(), 1u) << c.code << ": " << expected.Codes();
    EXPECT_EQ(expected.Seen()[0].code, c.code);
    EXPECT_FALSE(expected.Seen()[0].text.empty());
    ASSERT_EQ(device->Violations().size(), 1u);
}

// Range excludes its end, so the indices are 0 to 14 for the 15 rows. A new row runs only when the
// end is raised with it.
INSTANTIATE_TEST_SUITE_P(Table, RecordingViolations, ::testing::Range(0, 15));

TEST_F(RecordingResources, ADeclarationTypeTheCardLacksIsRefused) {
    // The profile is handed over by pointer, so it is declared before the device and destroyed
    // after it.
    const Platform::Profile profile = *MakeProfile("noShort4n");
    DeviceParams params;
    params.profile = &profile;
    ComPtr<Device> lacking = Device::Create(params);
    // The normal starts at byte 12 because the position before it takes three 4-byte floats.
    const VertexElement shorts[] = {{0, 0, DECLTYPE_FLOAT3, 0, DECLUSAGE_POSITION, 0},
                                    {0, 12, DECLTYPE_SHORT4N, 0, DECLUSAGE_NORMAL, 0},
                                    DeclEnd()};
    ComPtr<IVertexDeclaration> decl;
    {
        // The inner scope ends the expectation before the second creation, which must not report
        // anything.
        ExpectViolations expected("declaration.type");
        EXPECT_EQ(lacking->CreateVertexDeclaration(shorts, decl.ReleaseAndGetAddressOf()), ERR_INVALIDCALL);
        EXPECT_EQ(expected.Count(), 1u);
    }
    // The fixture's device takes the very same elements, so the refusal above comes from the
    // profile and not from the layout.
    EXPECT_EQ(device->CreateVertexDeclaration(shorts, decl.ReleaseAndGetAddressOf()), S_OK);
}

// Walks a device through loss and recovery: lost, ready for reset, a reset refused because of live
// resources, and a reset that works once they are released. The managed buffer and the changed
// render state show what a reset keeps and what it puts back.
TEST_F(RecordingResources, DeviceLossAndReset) {
    ComPtr<IVertexBuffer> managed = MakeVertexBuffer(4);
    void* data = nullptr;
    ASSERT_EQ(managed->Lock(0, 0, &data, 0), S_OK);
    std::memset(data, 0x5A, 128);
    ASSERT_EQ(managed->Unlock(), S_OK);
    ComPtr<IVertexBuffer> dynamic = MakeVertexBuffer(4, 0x112, USAGE_DYNAMIC | USAGE_WRITEONLY, POOL_DEFAULT);
    ComPtr<IQuery> query;
    ASSERT_EQ(device->CreateQuery(QUERYTYPE_EVENT, query.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(device->SetRenderState(RS_ZWRITEENABLE, 0), S_OK);
    // The dynamic buffer and the query count as default-pool objects; the managed buffer does not.
    EXPECT_EQ(device->LiveCount(POOL_DEFAULT), 2u);

    EXPECT_EQ(device->TestCooperativeLevel(), S_OK);
    device->SimulateLost();
    EXPECT_EQ(device->TestCooperativeLevel(), ERR_DEVICELOST);
    EXPECT_EQ(device->Present(nullptr), ERR_DEVICELOST);
    // The one lost answer is used up by the first TestCooperativeLevel, so the device now asks for
    // a reset and keeps doing so until one succeeds.
    EXPECT_EQ(device->TestCooperativeLevel(), ERR_DEVICENOTRESET);
    EXPECT_EQ(device->TestCooperativeLevel(), ERR_DEVICENOTRESET);

    PresentParameters parameters;
    parameters.BackBufferWidth = 800;
    parameters.BackBufferHeight = 600;
    {
        ExpectViolations expected("reset.live-resource");
        EXPECT_EQ(device->Reset(&parameters), ERR_INVALIDCALL);
        ASSERT_EQ(expected.Count(), 1u);
        // One violation covers all the objects that block the reset, so its text has to name both
        // the buffer and the query.
        EXPECT_NE(expected.Seen()[0].text.find("vb#"), std::string::npos);
        EXPECT_NE(expected.Seen()[0].text.find("query#"), std::string::npos);
    }
    // A refused reset changes nothing: the device still waits for one.
    EXPECT_EQ(device->TestCooperativeLevel(), ERR_DEVICENOTRESET);
    // These are the last references, and dropping them destroys the objects and takes the live
    // count to 0.
    dynamic = nullptr;
    query = nullptr;
    EXPECT_EQ(device->LiveCount(POOL_DEFAULT), 0u);
    ASSERT_EQ(device->Reset(&parameters), S_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), S_OK);
    // Managed contents survive; states return to their defaults; the back
    // buffer has the new size.
    EXPECT_EQ(device->Contents(managed.Get())[127], 0x5A);
    // The variable starts at 0, the value set before the loss, so only a real answer of the
    // default can make it 1.
    uint32_t zwrite = 0;
    ASSERT_EQ(device->GetRenderState(RS_ZWRITEENABLE, &zwrite), S_OK);
    EXPECT_EQ(zwrite, 1u);
    ComPtr<ISurface> back;
    ASSERT_EQ(device->GetBackBuffer(back.ReleaseAndGetAddressOf()), S_OK);
    SurfaceDesc desc{};
    ASSERT_EQ(back->GetDesc(&desc), S_OK);
    EXPECT_EQ(desc.Width, 800u);
    // Holding the back buffer blocks the next Reset too.
    {
        ExpectViolations expected("reset.live-resource");
        EXPECT_EQ(device->Reset(&parameters), ERR_INVALIDCALL);
    }
    // Releasing the back buffer removes the last obstacle, and the same parameters are accepted.
    back = nullptr;
    EXPECT_EQ(device->Reset(&parameters), S_OK);
}

// SimulateLost(2) makes TestCooperativeLevel answer lost twice. The early Reset is refused without
// using up one of those answers, since two more follow it before the device becomes ready for
// reset.
TEST_F(RecordingResources, ResetWhileStillLostAnswersDeviceLost) {
    device->SimulateLost(2);
    PresentParameters parameters;
    EXPECT_EQ(device->Reset(&parameters), ERR_DEVICELOST);
    EXPECT_EQ(device->TestCooperativeLevel(), ERR_DEVICELOST);
    EXPECT_EQ(device->TestCooperativeLevel(), ERR_DEVICELOST);
    EXPECT_EQ(device->TestCooperativeLevel(), ERR_DEVICENOTRESET);
    EXPECT_EQ(device->Reset(&parameters), S_OK);
}

TEST_F(RecordingResources, EventQueriesAnswerPendingThenDone) {
    ComPtr<IQuery> query;
    ASSERT_EQ(device->CreateQuery(QUERYTYPE_EVENT, query.ReleaseAndGetAddressOf()), S_OK);
    uint32_t done = 0;
    ASSERT_EQ(query->Issue(ISSUE_END), S_OK);
    // With the default latency the first poll after Issue is still pending and the second one
    // delivers the result.
    EXPECT_EQ(query->GetData(&done, sizeof(done), GETDATA_FLUSH), S_FALSE);
    EXPECT_EQ(query->GetData(&done, sizeof(done), GETDATA_FLUSH), S_OK);
    EXPECT_EQ(done, 1u);
    // The latency counts pending answers, so the next Issue is followed by three S_FALSE results
    // before the loop below ends.
    device->SetQueryLatency(3);
    ASSERT_EQ(query->Issue(ISSUE_END), S_OK);
    int polls = 0;
    while (query->GetData(&done, sizeof(done), GETDATA_FLUSH) == S_FALSE) ++polls;
    EXPECT_EQ(polls, 3);
    EXPECT_EQ(device->CreateQuery(QUERYTYPE_RESOURCEMANAGER, query.ReleaseAndGetAddressOf()), ERR_NOTAVAILABLE);
    // The old query was released when its address was passed, so a failed creation has to leave
    // null here.
    EXPECT_EQ(query.Get(), nullptr);
    // A null output pointer only asks whether the type is supported; the answer matches that of a
    // real creation.
    EXPECT_EQ(device->CreateQuery(QUERYTYPE_RESOURCEMANAGER, nullptr), ERR_NOTAVAILABLE);
    EXPECT_EQ(device->CreateQuery(QUERYTYPE_EVENT, nullptr), S_OK);
    ASSERT_EQ(device->CreateQuery(QUERYTYPE_EVENT, query.ReleaseAndGetAddressOf()), S_OK);
    device->SimulateLost();
    // A query that outlives the device's loss reports the error instead of S_FALSE, so a loop that
    // waits on S_FALSE ends.
    EXPECT_EQ(query->GetData(&done, sizeof(done), GETDATA_FLUSH), ERR_DEVICELOST);
}

TEST_F(RecordingResources, CapabilityAnswersFollowTheProfile) {
    Caps caps{};
    ASSERT_EQ(device->GetDeviceCaps(&caps), S_OK);
    EXPECT_EQ(caps.PixelShaderVersion, 0xFFFF0300u);
    // Memory sizes are in bytes, and the shift by 20 turns megabytes into them.
    EXPECT_EQ(device->GetAvailableTextureMem(), 512u << 20);
    EXPECT_EQ(device->GetLocalVideoMemory(), 256u << 20);
    const struct {
        uint32_t usage, type;
        Format format;
        Result expected;
    } table[] = {
        {USAGE_DEPTHSTENCIL, RTYPE_TEXTURE, FMT_D16, S_OK},
        {USAGE_DEPTHSTENCIL, RTYPE_TEXTURE, FMT_DF24, ERR_NOTAVAILABLE},
        {USAGE_DEPTHSTENCIL, RTYPE_SURFACE, FMT_DF16, ERR_NOTAVAILABLE},
        {USAGE_RENDERTARGET, RTYPE_SURFACE, FMT_NULL, S_OK},
        {0, RTYPE_SURFACE, FMT_INST, S_OK},
        {0, RTYPE_TEXTURE, FMT_DXT5, S_OK},
        {USAGE_DYNAMIC, RTYPE_TEXTURE, FMT_L8, S_OK},
        {USAGE_RENDERTARGET, RTYPE_TEXTURE, FMT_DXT1, ERR_NOTAVAILABLE},
        {0, RTYPE_TEXTURE, static_cast<Format>(FourCC('A', 'T', 'I', '2')), ERR_NOTAVAILABLE},
    };
    for (const auto& row : table) {
        // The format's name is added to the message because the rows share one line of code.
        EXPECT_EQ(device->CheckDeviceFormat(row.usage, row.type, row.format), row.expected) << FormatName(row.format);
    }
    EXPECT_EQ(device->CheckDepthStencilMatch(FMT_X8R8G8B8, FMT_D16), S_OK);
    EXPECT_EQ(device->CheckDepthStencilMatch(FMT_X8R8G8B8, FMT_DF16), ERR_NOTAVAILABLE);
    uint32_t quality = 0;
    EXPECT_EQ(device->CheckDeviceMultiSampleType(FMT_X8R8G8B8, true, 4, &quality), S_OK);
    EXPECT_EQ(device->CheckDeviceMultiSampleType(FMT_X8R8G8B8, true, 8, &quality), ERR_NOTAVAILABLE);
    // The refused sample count must not leave a quality level behind.
    EXPECT_EQ(quality, 0u);

    // A card with Fetch4 depth textures but no PCF formats, at 1 GB.
    Platform::Profile custom = *MakeProfile("default");
    // The two changes reverse the answers of the default profile, where D16 is offered as a depth
    // texture and DF24 is not. They are made before the device is created from the profile.
    SetProfileFormat(custom, FMT_DF24, true);
    SetProfileFormat(custom, FMT_D16, false);
    custom.SetNumber(ProfileKey::TextureMemory, 1024u << 20);
    DeviceParams params;
    params.profile = &custom;
    ComPtr<Device> other = Device::Create(params);
    EXPECT_EQ(other->CheckDeviceFormat(USAGE_DEPTHSTENCIL, RTYPE_TEXTURE, FMT_DF24), S_OK);
    EXPECT_EQ(other->CheckDeviceFormat(USAGE_DEPTHSTENCIL, RTYPE_TEXTURE, FMT_D16), ERR_NOTAVAILABLE);
    EXPECT_EQ(other->GetAvailableTextureMem(), 1024u << 20);
    AdapterIdentifier id{};
    ASSERT_EQ(other->GetAdapterIdentifier(&id), S_OK);
    EXPECT_STREQ(id.Description, "Kelmarsh recording adapter");

    // Default-pool textures use up texture memory; running out is reported.
    ComPtr<ITexture> big;
    ASSERT_EQ(device->CreateTexture(4096, 4096, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_DEFAULT,
                                    big.ReleaseAndGetAddressOf()),
              S_OK);
    // The texture takes 4096 * 4096 * 4 bytes, which is 64 MB of the 512.
    EXPECT_EQ(device->GetAvailableTextureMem(), (512u - 64u) << 20);
    {
        // The fail point makes the creation fail without filling the memory first, and only until
        // the end of this block.
        FailPoints::Scoped fail("gfx.CreateTexture");
        ComPtr<ITexture> refused;
        EXPECT_EQ(device->CreateTexture(4, 4, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, refused.ReleaseAndGetAddressOf()),
                  ERR_OUTOFVIDEOMEMORY);
        EXPECT_EQ(refused.Get(), nullptr);
    }
}

TEST_F(RecordingResources, ClearWritesTheTargetsAndReadPixelsDecodesThem) {
    ComPtr<ISurface> back;
    ASSERT_EQ(device->GetBackBuffer(back.ReleaseAndGetAddressOf()), S_OK);
    // A count of 0 with no rectangles clears the whole of each chosen target.
    ASSERT_EQ(device->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER | CLEAR_STENCIL, 0xFF102030, 1.0f, 7), S_OK);
    ASSERT_EQ(device->SetRenderState(RS_SCISSORTESTENABLE, 1), S_OK);
    // The scissor rectangle covers only texels (0, 0) and (1, 0), so the second clear must leave
    // (2, 0) and (0, 1) in the first colour.
    ASSERT_EQ(device->SetScissorRect(Rect{0, 0, 2, 1}), S_OK);
    ASSERT_EQ(device->Clear(0, nullptr, CLEAR_TARGET, 0x80FF0000, 0, 0), S_OK);
    Image image;
    ASSERT_EQ(device->ReadPixels(back.Get(), &image), S_OK);
    ASSERT_EQ(image.width, 640u);
    EXPECT_EQ(image.At(0, 0), (Rgba8{255, 0, 0, 255}));  // X8R8G8B8 reads opaque
    EXPECT_EQ(image.At(1, 0), (Rgba8{255, 0, 0, 255}));
    EXPECT_EQ(image.At(2, 0), (Rgba8{0x10, 0x20, 0x30, 255}));
    EXPECT_EQ(image.At(0, 1), (Rgba8{0x10, 0x20, 0x30, 255}));
    ComPtr<ISurface> depth;
    ASSERT_EQ(device->GetDepthStencilSurface(depth.ReleaseAndGetAddressOf()), S_OK);
    const std::span<const uint8_t> depthBytes = device->Texels(depth.Get());
    uint32_t word = 0;
    std::memcpy(&word, depthBytes.data(), 4);
    // Depth fills the upper 24 bits and stencil the low 8, so the expected word is 0xFFFFFF07.
    EXPECT_EQ(word, (0xFFFFFFu << 8) | 7u);  // D24S8: depth 1.0, stencil 7
}

TEST_F(RecordingResources, ClearFillsOnlyItsRectanglesAndKeepsTheOtherHalfOfDepthStencil) {
    ComPtr<ISurface> back;
    ASSERT_EQ(device->GetBackBuffer(back.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(device->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER | CLEAR_STENCIL, 0xFF000000, 1.0f, 7), S_OK);
    // The second rectangle ends at x = 700 on a target 640 wide, so the clear has to cut it at the
    // edge instead of writing past the row.
    const Rect rects[] = {{1, 1, 3, 3}, {600, 470, 700, 500}};
    ASSERT_EQ(device->Clear(2, rects, CLEAR_TARGET, 0xFF0000FF, 0, 0), S_OK);
    Image image;
    ASSERT_EQ(device->ReadPixels(back.Get(), &image), S_OK);
    const Rgba8 blue{0, 0, 255, 255}, black{0, 0, 0, 255};
    struct Probe {
        uint32_t x, y;
        Rgba8 colour;
    };
    // Right and bottom edges are exclusive: in the first rectangle (2, 2) is the last blue texel,
    // while (3, 1) and (1, 3) are already outside. Texel (599, 479) lies just left of the second
    // one.
    for (const Probe& p : {Probe{1, 1, blue}, Probe{2, 2, blue}, Probe{0, 1, black}, Probe{3, 1, black},
                           Probe{1, 3, black}, Probe{639, 479, blue}, Probe{600, 470, blue}, Probe{599, 479, black}}) {
        EXPECT_EQ(image.At(p.x, p.y), p.colour) << p.x << "," << p.y;
    }

    ComPtr<ISurface> depth;
    ASSERT_EQ(device->GetDepthStencilSurface(depth.ReleaseAndGetAddressOf()), S_OK);
    // Reads the first and the last depth word, so a clear that stops early is noticed. The bytes
    // are fetched on each call to see the clears made since the last one.
    const auto words = [&] {
        const std::span<const uint8_t> bytes = device->Texels(depth.Get());
        uint32_t first = 0, last = 0;
        std::memcpy(&first, bytes.data(), 4);
        std::memcpy(&last, bytes.data() + bytes.size() - 4, 4);
        return std::pair{first, last};
    };
    // The depth value of 0.0 is passed but must be ignored, because the flags name only the
    // stencil.
    ASSERT_EQ(device->Clear(0, nullptr, CLEAR_STENCIL, 0, 0.0f, 3), S_OK);  // D24S8: the depth stays
    EXPECT_EQ(words(), (std::pair{(0xFFFFFFu << 8) | 3u, (0xFFFFFFu << 8) | 3u}));
    ASSERT_EQ(device->Clear(0, nullptr, CLEAR_ZBUFFER, 0, 0.5f, 9), S_OK);  // the stencil stays
    // Depth 0.5 is stored rounded: 0.5 * 0xFFFFFF is 8388607.5, which becomes 0x800000. The passed
    // stencil value 9 is ignored and 3 stays.
    EXPECT_EQ(words(), (std::pair{(0x800000u << 8) | 3u, (0x800000u << 8) | 3u}));
}

TEST_F(RecordingResources, ClearsAreWrittenWhenThePixelsAreReadInTheOrderTheyCame) {
    ComPtr<ISurface> back;
    ASSERT_EQ(device->GetBackBuffer(back.ReleaseAndGetAddressOf()), S_OK);
    const Rgba8 red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, white{255, 255, 255, 255};
    // An empty list is sent as count 0 with a null pointer, which clears the whole target. A
    // failed assertion inside this lambda leaves only the lambda, so the test goes on.
    const auto clear = [&](std::initializer_list<Rect> rects, uint32_t argb) {
        const std::vector<Rect> list(rects);
        ASSERT_EQ(device->Clear(static_cast<uint32_t>(list.size()), list.empty() ? nullptr : list.data(),
                                CLEAR_TARGET, argb, 0, 0),
                  S_OK);
    };
    struct Probe {
        uint32_t x, y;
        Rgba8 colour;
    };
    // Each call reads the whole image again, so the clears that follow it are laid over pixels
    // that were already read once.
    const auto expect = [&](std::initializer_list<Probe> probes) {
        Image image;
        ASSERT_EQ(device->ReadPixels(back.Get(), &image), S_OK);
        for (const Probe& p : probes) EXPECT_EQ(image.At(p.x, p.y), p.colour) << p.x << "," << p.y;
    };
    // A clear that a later one covers leaves nothing; one that it does not
    // cover shows around it; the whole target, then parts of it, twice.
    clear({{0, 0, 4, 4}}, 0xFFFF0000);
    clear({}, 0xFF0000FF);
    expect({{0, 0, blue}, {3, 3, blue}, {639, 479, blue}});
    clear({{1, 1, 3, 3}}, 0xFF00FF00);
    clear({{2, 2, 5, 5}}, 0xFFFFFFFF);
    clear({{2, 2, 5, 5}}, 0xFFFF0000);
    // The last two clears share a rectangle and the later red one wins. Green shows only where red
    // does not reach: (2, 1) is above its top edge at y = 2, and (5, 5) is past both rectangles.
    expect({{0, 0, blue}, {1, 1, green}, {2, 1, green}, {2, 2, red}, {4, 4, red}, {5, 5, blue}});
    clear({}, 0xFFFFFFFF);
    clear({{0, 0, 1, 1}}, 0xFF00FF00);
    // The full white clear removes everything drawn before it, and the single green texel survives
    // because it came later.
    expect({{0, 0, green}, {1, 0, white}, {639, 479, white}});
}

TEST(RecordingBackend, AnUnexpectedViolationFailsTheRunningTest) {
    // The macro passes only if the block causes exactly one non-fatal failure whose message
    // contains the given text, so the violation is caught here instead of failing this test.
    EXPECT_NONFATAL_FAILURE(
        {
            ComPtr<Device> strict = Device::Create();
            strict->EndScene();
        },
        "platform violation [scene.unbalanced]: EndScene without BeginScene");
}

// Creates the device through the general factory and then checks that the recording backend
// answered, that the presentation parameters reached it and that a backend this program lacks is
// refused.
TEST(RecordingBackend, IsChosenAtRunTime) {
    DeviceParams params;
    params.present.BackBufferWidth = 320;
    params.present.BackBufferHeight = 200;
    params.present.EnableAutoDepthStencil = false;
    IDevice* created = nullptr;
    ASSERT_EQ(CreateDevice(params, &created), S_OK);
    ComPtr<IDevice> device = ComPtr<IDevice>::Adopt(created);
    Device* recording = Device::From(device.Get());
    ASSERT_NE(recording, nullptr);
    PresentParameters present;
    ASSERT_EQ(device->GetPresentParameters(&present), S_OK);
    EXPECT_EQ(present.BackBufferWidth, 320u);
    // Starts at the opposite of the expected value, so a call that wrote nothing would fail the
    // check.
    uint32_t zenable = 1;
    ASSERT_EQ(device->GetRenderState(RS_ZENABLE, &zenable), S_OK);
    EXPECT_EQ(zenable, 0u);  // no automatic depth buffer
    EXPECT_FALSE(recording->CurrentState().DepthStencil());
    void* asDevice = nullptr;
    ASSERT_EQ(device->QueryInterface(IID_IDevice, &asDevice), S_OK);
    // QueryInterface added a reference of its own, which this call gives back; the smart pointer
    // still holds the first one.
    device->Release();
    params.kind = BackendKind::GL;  // not linked into this program
    EXPECT_EQ(CreateDevice(params, &created), ERR_NOTAVAILABLE);
    // The variable still held the first device's address, so null shows that the failed call
    // cleared its output.
    EXPECT_EQ(created, nullptr);
}

}  // namespace
