// States: every Set has a Get, float states keep their bits, snapshots at
// draws hold the whole state and are shared while nothing changes.

#include <cmath>
#include <limits>

#include "Platform/Gfx/Backends/Recording/tests/RecordingTestSupport.h"

namespace {

using namespace Platform;
using namespace Platform::Gfx;
using namespace Platform::Gfx::Recording;
using Platform::Gfx::Recording::Testing::RecordingTest;

using RecordingState = RecordingTest;

// Each value goes in through a setter and is read back through the matching getter, outside a
// scene, on the fresh device that SetUp makes. The groups share that device, so earlier state is
// still set when a later group runs; the viewport check at the end relies on that.
TEST_F(RecordingState, EverySetHasAGet) {
    // Render, sampler and stage states.
    const struct {
        uint32_t state, value;
    } renderStates[] = {{RS_ZENABLE, 0}, {RS_ZWRITEENABLE, 0}, {RS_ALPHABLENDENABLE, 1}, {RS_SRCBLEND, BLEND_SRCALPHA},
                        {RS_CULLMODE, CULL_NONE}, {RS_COLORVERTEX, 0}, {RS_POINTSIZE, FMT_INST},
                        {RS_COLORWRITEENABLE, 7}, {RS_CLIPPLANEENABLE, 8}, {RS_BLENDOPALPHA, BLENDOP_MAX}};
    // A state is a plain 32-bit number to the setter: RS_POINTSIZE, normally a float, gets the
    // format code FMT_INST here and has to come back unchanged. The name in the failure message
    // tells which row broke.
    for (const auto& row : renderStates) {
        ASSERT_EQ(device->SetRenderState(row.state, row.value), S_OK);
        uint32_t value = 0;
        ASSERT_EQ(device->GetRenderState(row.state, &value), S_OK);
        EXPECT_EQ(value, row.value) << RenderStateName(row.state);
    }
    uint32_t value = 0;
    ASSERT_EQ(device->SetSamplerState(3, SAMP_MIPMAPLODBIAS, FOURCC_GET4), S_OK);
    ASSERT_EQ(device->GetSamplerState(3, SAMP_MIPMAPLODBIAS, &value), S_OK);
    EXPECT_EQ(value, FOURCC_GET4);
    ASSERT_EQ(device->SetSamplerState(VERTEXTEXTURESAMPLER0 + 1, SAMP_MAGFILTER, TEXF_LINEAR), S_OK);
    ASSERT_EQ(device->GetSamplerState(VERTEXTEXTURESAMPLER0 + 1, SAMP_MAGFILTER, &value), S_OK);
    EXPECT_EQ(value, TEXF_LINEAR);
    ASSERT_EQ(device->SetTextureStageState(1, TSS_TEXTURETRANSFORMFLAGS, TTFF_COUNT2), S_OK);
    ASSERT_EQ(device->GetTextureStageState(1, TSS_TEXTURETRANSFORMFLAGS, &value), S_OK);
    EXPECT_EQ(value, TTFF_COUNT2);

    // Transforms, clip planes, viewport, scissor, N-patches, gamma.
    const Matrix view = {{{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}, {10, 11, 12, 1}}};
    // The matrix differs from its transpose, so swapped rows and columns would show. The offsets
    // +3 and +2 reach past the first entry of the texture and world ranges.
    for (uint32_t type : {TS_VIEW, TS_PROJECTION, TS_TEXTURE0 + 3, TS_WORLD, TS_WORLD + 2}) {
        ASSERT_EQ(device->SetTransform(type, view), S_OK);
        Matrix back{};
        ASSERT_EQ(device->GetTransform(type, &back), S_OK);
        EXPECT_EQ(back, view) << TransformName(type);
    }
    const float plane[4] = {0, 0, 1, -5};
    float planeBack[4] = {};
    ASSERT_EQ(device->SetClipPlane(3, plane), S_OK);
    ASSERT_EQ(device->GetClipPlane(3, planeBack), S_OK);
    EXPECT_EQ(std::memcmp(plane, planeBack, sizeof(plane)), 0);
    const Viewport viewport{10, 20, 300, 200, 0.25f, 0.75f};
    Viewport viewportBack{};
    ASSERT_EQ(device->SetViewport(viewport), S_OK);
    ASSERT_EQ(device->GetViewport(&viewportBack), S_OK);
    EXPECT_EQ(std::memcmp(&viewport, &viewportBack, sizeof(Viewport)), 0);
    Rect scissor{1, 1, 255, 255}, scissorBack{};
    ASSERT_EQ(device->SetScissorRect(scissor), S_OK);
    ASSERT_EQ(device->GetScissorRect(&scissorBack), S_OK);
    EXPECT_EQ(scissorBack.right, 255);
    ASSERT_EQ(device->SetNPatchMode(2.5f), S_OK);
    EXPECT_EQ(device->GetNPatchMode(), 2.5f);
    GammaRamp ramp{}, rampBack{};
    // The largest entry is 255 * 100 = 25500, which fits uint16_t, so the ramp rises without
    // wrapping and each index has its own value.
    for (int i = 0; i < 256; ++i) ramp.red[i] = ramp.green[i] = ramp.blue[i] = static_cast<uint16_t>(i * 100);
    device->SetGammaRamp(0, SGR_CALIBRATE, ramp);
    device->GetGammaRamp(0, &rampBack);
    EXPECT_EQ(std::memcmp(&ramp, &rampBack, sizeof(ramp)), 0);

    // Bindings.
    ComPtr<ITexture> texture;
    ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, texture.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(device->SetTexture(2, texture.Get()), S_OK);
    ComPtr<IBaseTexture> textureBack;
    ASSERT_EQ(device->GetTexture(2, textureBack.ReleaseAndGetAddressOf()), S_OK);
    // The two pointers have different static types, ITexture and IBaseTexture, so they are
    // compared as bare addresses: the getter must hand back the same object, not a wrapper or
    // copy.
    EXPECT_EQ(static_cast<void*>(textureBack.Get()), static_cast<void*>(texture.Get()));
    ComPtr<IVertexBuffer> vb = MakeVertexBuffer(16);
    ASSERT_EQ(device->SetStreamSource(1, vb.Get(), 64, 32), S_OK);
    // The frequency has its own setter but belongs to the same stream slot; setting it must leave
    // the buffer, offset 64 and stride 32 in place.
    ASSERT_EQ(device->SetStreamSourceFreq(1, STREAMSOURCE_INSTANCEDATA | 1), S_OK);
    ComPtr<IVertexBuffer> vbBack;
    uint32_t offset = 0, stride = 0, frequency = 0;
    ASSERT_EQ(device->GetStreamSource(1, vbBack.ReleaseAndGetAddressOf(), &offset, &stride), S_OK);
    ASSERT_EQ(device->GetStreamSourceFreq(1, &frequency), S_OK);
    EXPECT_EQ(vbBack.Get(), vb.Get());
    EXPECT_EQ(offset, 64u);
    EXPECT_EQ(stride, 32u);
    EXPECT_EQ(frequency, STREAMSOURCE_INSTANCEDATA | 1u);
    ComPtr<IIndexBuffer> ib = MakeIndexBuffer({0, 1, 2});
    ASSERT_EQ(device->SetIndices(ib.Get()), S_OK);
    ComPtr<IIndexBuffer> ibBack;
    ASSERT_EQ(device->GetIndices(ibBack.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(ibBack.Get(), ib.Get());
    // This FVF is set first so that the declaration below has something to replace; GetFVF must
    // then fall from 0x252 to 0.
    ASSERT_EQ(device->SetFVF(0x252), S_OK);
    uint32_t fvf = 0;
    ASSERT_EQ(device->GetFVF(&fvf), S_OK);
    EXPECT_EQ(fvf, 0x252u);
    const VertexElement elements[] = {{0, 0, DECLTYPE_FLOAT3, 0, DECLUSAGE_POSITION, 0}, DeclEnd()};
    ComPtr<IVertexDeclaration> decl, declBack;
    ASSERT_EQ(device->CreateVertexDeclaration(elements, decl.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(device->SetVertexDeclaration(decl.Get()), S_OK);
    ASSERT_EQ(device->GetVertexDeclaration(declBack.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(declBack.Get(), decl.Get());
    ASSERT_EQ(device->GetFVF(&fvf), S_OK);
    EXPECT_EQ(fvf, 0u);  // a declaration replaces the FVF
    ComPtr<IVertexShader> vs, vsBack;
    ComPtr<IPixelShader> ps, psBack;
    ASSERT_EQ(device->CreateVertexShader({"SkyDome/Main/P0", "void main(){}"}, vs.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(device->CreatePixelShader({"SkyDome/Main/P0", "void main(){}"}, ps.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(device->SetVertexShader(vs.Get()), S_OK);
    ASSERT_EQ(device->SetPixelShader(ps.Get()), S_OK);
    ASSERT_EQ(device->GetVertexShader(vsBack.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(device->GetPixelShader(psBack.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(vsBack.Get(), vs.Get());
    EXPECT_EQ(psBack.Get(), ps.Get());
    EXPECT_EQ(vsBack->GetLabel(), "SkyDome/Main/P0");

    // Constant registers.
    const float f[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    float fBack[8] = {};
    // The count is in registers of four floats: 2 registers from 30 on take the 8 values of f,
    // which land in 30 and 31.
    ASSERT_EQ(device->SetVertexShaderConstantF(30, f, 2), S_OK);
    ASSERT_EQ(device->GetVertexShaderConstantF(30, fBack, 2), S_OK);
    EXPECT_EQ(std::memcmp(f, fBack, sizeof(f)), 0);
    // Register 223 is the last of the 224 float constants that pixel shader 3.0 has, so this write
    // touches the upper end of the range.
    ASSERT_EQ(device->SetPixelShaderConstantF(223, f, 1), S_OK);
    ASSERT_EQ(device->GetPixelShaderConstantF(223, fBack, 1), S_OK);
    EXPECT_EQ(fBack[3], 4.0f);
    const int32_t ints[4] = {1, -2, 3, -4};
    int32_t intsBack[4] = {};
    ASSERT_EQ(device->SetVertexShaderConstantI(5, ints, 1), S_OK);
    ASSERT_EQ(device->GetVertexShaderConstantI(5, intsBack, 1), S_OK);
    EXPECT_EQ(std::memcmp(ints, intsBack, sizeof(ints)), 0);
    // For the B constants a register is one int, so a count of 3 covers registers 2 to 4 and uses
    // the first three of ints.
    ASSERT_EQ(device->SetPixelShaderConstantB(2, ints, 3), S_OK);
    ASSERT_EQ(device->GetPixelShaderConstantB(2, intsBack, 3), S_OK);
    EXPECT_EQ(intsBack[1], -2);

    // Targets.
    ComPtr<ITexture> target;
    ComPtr<ISurface> targetSurface, targetBack, depth, depthBack;
    ASSERT_EQ(device->CreateTexture(64, 32, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_DEFAULT,
                                    target.ReleaseAndGetAddressOf()),
              S_OK);
    ASSERT_EQ(target->GetSurfaceLevel(0, targetSurface.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(device->SetRenderTarget(0, targetSurface.Get()), S_OK);
    ASSERT_EQ(device->GetRenderTarget(0, targetBack.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(targetBack.Get(), targetSurface.Get());
    ASSERT_EQ(device->CreateDepthStencilSurface(64, 32, FMT_D16, 0, 0, depth.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(device->SetDepthStencilSurface(depth.Get()), S_OK);
    ASSERT_EQ(device->GetDepthStencilSurface(depthBack.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(depthBack.Get(), depth.Get());
    // Setting render target 0 resets the viewport to the target.
    ASSERT_EQ(device->GetViewport(&viewportBack), S_OK);
    // viewportBack last held 300 x 200, so 64 x 32 can only come from the bound target.
    EXPECT_EQ(viewportBack.Width, 64u);
    EXPECT_EQ(viewportBack.Height, 32u);
}

// Float-valued states travel as uint32_t. The checks in the loop compare those bits, since as
// floats a NaN would differ from itself and -0.0f would equal 0.0f, hiding a lost sign.
TEST_F(RecordingState, FloatStatesKeepTheirBits) {
    BindQuad();
    const uint32_t patterns[] = {FloatBits(1234.5f), FloatBits(-0.0f), FloatBits(1e-40f) /* denormal */,
                                 FloatBits(std::numeric_limits<float>::infinity()), 0x7FC00123u /* NaN payload */,
                                 FloatBits(0.0000001f)};
    ASSERT_EQ(device->BeginScene(), S_OK);
    for (uint32_t bits : patterns) {
        for (uint32_t state : {RS_FOGSTART, RS_FOGEND, RS_DEPTHBIAS, RS_SLOPESCALEDEPTHBIAS, RS_POINTSIZE}) {
            ASSERT_EQ(device->SetRenderState(state, bits), S_OK);
            uint32_t back = 0;
            ASSERT_EQ(device->GetRenderState(state, &back), S_OK);
            EXPECT_EQ(back, bits) << RenderStateName(state);
        }
        ASSERT_EQ(device->SetSamplerState(0, SAMP_MIPMAPLODBIAS, bits), S_OK);
        // One draw per pattern ties the draw index to the pattern index: draw 0 holds 1234.5f and
        // draw 1 holds -0.0f, which the checks after EndScene rely on.
        ASSERT_EQ(DrawQuad(), S_OK);
        const StateSnapshot& at = device->LastDraw().State();
        EXPECT_EQ(at.RenderState(RS_DEPTHBIAS), bits);
        EXPECT_EQ(at.SamplerState(0, SAMP_MIPMAPLODBIAS), bits);
    }
    ASSERT_EQ(device->EndScene(), S_OK);
    EXPECT_EQ(device->Draw(0).State().RenderStateFloat(RS_FOGSTART), 1234.5f);
    EXPECT_TRUE(std::signbit(device->Draw(1).State().RenderStateFloat(RS_FOGEND)));
}

// Three draws are made with changes between them, and their snapshots are read only after
// EndScene, when the live state has moved on. A snapshot that pointed into live state would then
// show the values of draw 2 everywhere.
TEST_F(RecordingState, ASnapshotAtEachDrawHoldsTheWholeState) {
    BindQuad();
    ComPtr<ITexture> texture;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, texture.ReleaseAndGetAddressOf()), S_OK);
    ComPtr<IVertexShader> vs;
    ASSERT_EQ(device->CreateVertexShader({"Water/Main/P0", ""}, vs.ReleaseAndGetAddressOf()), S_OK);
    const float constant[4] = {0.5f, 1, 2, 3};
    ASSERT_EQ(device->BeginScene(), S_OK);
    ASSERT_EQ(DrawQuad(), S_OK);  // draw 0: the defaults
    ASSERT_EQ(device->SetRenderState(RS_ZWRITEENABLE, 0), S_OK);
    ASSERT_EQ(device->SetSamplerState(1, SAMP_ADDRESSU, TADDRESS_CLAMP), S_OK);
    ASSERT_EQ(device->SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1), S_OK);
    ASSERT_EQ(device->SetTexture(1, texture.Get()), S_OK);
    // Offset 32 is only passing through: the last SetStreamSource before the draw sets it back to
    // 0. With 32 left in place the four 32-byte vertices would end at byte 160 of a 128-byte
    // buffer.
    ASSERT_EQ(device->SetStreamSource(0, quadVertices.Get(), 32, 32), S_OK);
    ASSERT_EQ(device->SetVertexShader(vs.Get()), S_OK);
    ASSERT_EQ(device->SetVertexShaderConstantF(17, constant, 1), S_OK);
    ASSERT_EQ(device->SetPixelShaderConstantF(3, constant, 1), S_OK);
    ASSERT_EQ(device->SetStreamSource(0, quadVertices.Get(), 0, 32), S_OK);
    ASSERT_EQ(device->DrawIndexedPrimitive(PT_TRIANGLELIST, 0, 0, 4, 0, 2), S_OK);  // draw 1
    // Draw 1 has already captured the page, so this write must not reach what that draw holds:
    // register 17 has to carry over into draw 2 while draw 1 keeps zeros in 16.
    ASSERT_EQ(device->SetVertexShaderConstantF(16, constant, 1), S_OK);              // same page as 17
    ASSERT_EQ(device->SetRenderState(RS_ZWRITEENABLE, 1), S_OK);
    ASSERT_EQ(DrawQuad(), S_OK);  // draw 2
    ASSERT_EQ(device->EndScene(), S_OK);

    const StateSnapshot& first = device->Draw(0).State();
    const StateSnapshot& second = device->Draw(1).State();
    const StateSnapshot& third = device->Draw(2).State();
    EXPECT_EQ(first.RenderState(RS_ZWRITEENABLE), 1u);
    EXPECT_EQ(second.RenderState(RS_ZWRITEENABLE), 0u);
    EXPECT_EQ(third.RenderState(RS_ZWRITEENABLE), 1u);
    EXPECT_EQ(first.SamplerState(1, SAMP_ADDRESSU), TADDRESS_WRAP);
    EXPECT_EQ(second.SamplerState(1, SAMP_ADDRESSU), TADDRESS_CLAMP);
    EXPECT_EQ(first.StageState(0, TSS_COLOROP), TOP_MODULATE);
    EXPECT_EQ(second.StageState(0, TSS_COLOROP), TOP_SELECTARG1);
    EXPECT_FALSE(first.Texture(1));
    EXPECT_TRUE(second.Texture(1).Is(texture.Get()));
    EXPECT_TRUE(second.Stream(0).buffer.Is(quadVertices.Get()));
    EXPECT_EQ(second.Stream(0).stride, 32u);
    EXPECT_EQ(second.Fvf(), 0x112u);
    // No declaration was set here; the three elements come from FVF 0x112, which BindQuad bound.
    EXPECT_EQ(second.DeclarationElements().size(), 3u);
    EXPECT_EQ(second.VertexShaderLabel(), "Water/Main/P0");
    EXPECT_TRUE(first.VertexShaderLabel().empty());
    EXPECT_EQ(second.VertexConstantF(17), (Vec4{0.5f, 1, 2, 3}));
    EXPECT_EQ(second.VertexConstantF(16), (Vec4{0, 0, 0, 0}));  // the later write did not reach back
    EXPECT_EQ(third.VertexConstantF(16), (Vec4{0.5f, 1, 2, 3}));
    EXPECT_EQ(third.VertexConstantsF(16, 2)[1], (Vec4{0.5f, 1, 2, 3}));
    EXPECT_EQ(second.PixelConstantF(3).x, 0.5f);
    EXPECT_EQ(first.PixelConstantF(3).x, 0.0f);
    // The test binds neither surface, so a new device must start with both a render target and a
    // depth surface.
    EXPECT_TRUE(first.RenderTarget(0));
    EXPECT_TRUE(first.DepthStencil());
    EXPECT_EQ(device->Draw(1).primitiveCount, 2u);
    EXPECT_EQ(device->SnapshotCount(), 3u);
}

// A new snapshot is due only when a value differs from the last one captured, not whenever a
// setter is called. With one per call the loop would make 100000 of them.
TEST_F(RecordingState, DrawsWithoutAChangeShareOneSnapshot) {
    BindQuad();
    ASSERT_EQ(device->BeginScene(), S_OK);
    for (int i = 0; i < 100000; ++i) {
        device->SetRenderState(RS_ZWRITEENABLE, 1);  // the value it has: no change
        ASSERT_EQ(DrawQuad(), S_OK);
    }
    EXPECT_EQ(device->DrawCount(), 100000u);
    EXPECT_EQ(device->SnapshotCount(), 1u);
    EXPECT_EQ(&device->Draw(0).State(), &device->Draw(99999).State());
    ASSERT_EQ(device->SetRenderState(RS_ZWRITEENABLE, 0), S_OK);
    ASSERT_EQ(DrawQuad(), S_OK);
    EXPECT_EQ(device->SnapshotCount(), 2u);
    ASSERT_EQ(device->EndScene(), S_OK);
}

// Draw numbers stay absolute when the ring drops old records: after 50 draws with room for 10,
// draws 40 to 49 remain, so 49 can be read and 39 throws.
TEST_F(RecordingState, HistoryRingAndOffBoundTheRecords) {
    BindQuad();
    device->SetDrawHistory(Device::History::Ring, 10);
    device->GetTrace().SetMode(Trace::Mode::Off);
    ASSERT_EQ(device->BeginScene(), S_OK);
    for (uint32_t i = 0; i < 50; ++i) {
        device->SetRenderState(RS_ALPHAREF, i);
        ASSERT_EQ(DrawQuad(), S_OK);
    }
    EXPECT_EQ(device->DrawCount(), 50u);
    EXPECT_EQ(device->Draw(49).State().RenderState(RS_ALPHAREF), 49u);
    EXPECT_THROW(device->Draw(39), std::out_of_range);
    // BindQuad made its calls before tracing was turned off, so a size of 0 also means that the
    // earlier entries are gone.
    EXPECT_EQ(device->GetTrace().Size(), 0u);
    // With the history off the draw is still counted, 50 to 51, but has no record, and LastDraw
    // throws instead of returning the record of draw 49.
    device->SetDrawHistory(Device::History::Off);
    ASSERT_EQ(DrawQuad(), S_OK);
    EXPECT_EQ(device->DrawCount(), 51u);
    EXPECT_THROW(device->LastDraw(), std::out_of_range);
    ASSERT_EQ(device->EndScene(), S_OK);
}

TEST_F(RecordingState, CallsAreTracedReadably) {
    BindQuad();
    ASSERT_EQ(device->BeginScene(), S_OK);
    ASSERT_EQ(device->SetRenderState(RS_ZWRITEENABLE, 0), S_OK);
    // The state is set as raw bits but must be traced as 1.5f, so the trace has to format the
    // value by the kind of state.
    ASSERT_EQ(device->SetRenderState(RS_FOGSTART, FloatBits(1.5f)), S_OK);
    ASSERT_EQ(DrawQuad(), S_OK);
    ASSERT_EQ(device->EndScene(), S_OK);
    const Trace& trace = device->GetTrace();
    EXPECT_TRUE(ExpectSubsequence(trace, {"BeginScene", "SetRenderState(ZWRITEENABLE,0)",
                                          "SetRenderState(FOGSTART,1.5f)",
                                          "DrawIndexedPrimitive(TRIANGLELIST,0,0,4,0,2)", "EndScene"}))
        << trace.Dump();
    // The size is 4 vertices of 32 bytes, 128, and the asterisk matches whatever number the buffer
    // was given, so the check does not depend on how resources are numbered.
    EXPECT_EQ(Count(trace, "CreateVertexBuffer(128,0x0,0x112,MANAGED=vb#*)"), 1u) << trace.Dump();
    EXPECT_EQ(trace[device->LastDraw().traceIndex].op, "DrawIndexedPrimitive");
}

TEST_F(RecordingState, ADeadResourceIsUnbound) {
    BindQuad();
    ComPtr<ITexture> texture;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, FMT_L8, POOL_MANAGED, texture.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(device->SetTexture(0, texture.Get()), S_OK);
    ASSERT_EQ(device->BeginScene(), S_OK);
    ASSERT_EQ(DrawQuad(), S_OK);
    // This drops the test's only reference. The binding must not keep the texture alive, so the
    // slot reads as null afterwards without a SetTexture call.
    texture = nullptr;
    ComPtr<IBaseTexture> bound;
    ASSERT_EQ(device->GetTexture(0, bound.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(bound.Get(), nullptr);
    ASSERT_EQ(DrawQuad(), S_OK);
    ASSERT_EQ(device->EndScene(), S_OK);
    EXPECT_TRUE(device->Draw(0).State().Texture(0));  // the identity stays in the old snapshot
    EXPECT_FALSE(device->Draw(1).State().Texture(0));
}

TEST_F(RecordingState, InstancedStreamsAreRecordedAndChecked) {
    ComPtr<IVertexBuffer> geometry = MakeVertexBuffer(4, 0x102);
    ComPtr<IVertexBuffer> instances;
    // Room for exactly ten instances of 16 bytes, 160 in all; the limit tested below depends on
    // this size.
    ASSERT_EQ(device->CreateVertexBuffer(10 * 16, 0, 0, POOL_MANAGED, instances.ReleaseAndGetAddressOf()), S_OK);
    ComPtr<IIndexBuffer> ib = MakeIndexBuffer({0, 1, 2, 2, 1, 3});
    // Stream 0 holds 12 + 8 = 20 bytes per vertex and stream 1 one FLOAT4 of 16 bytes per
    // instance; the strides set below have to match.
    const VertexElement elements[] = {{0, 0, DECLTYPE_FLOAT3, 0, DECLUSAGE_POSITION, 0},
                                      {0, 12, DECLTYPE_FLOAT2, 0, DECLUSAGE_TEXCOORD, 0},
                                      {1, 0, DECLTYPE_FLOAT4, 0, DECLUSAGE_TEXCOORD, 1},
                                      DeclEnd()};
    ComPtr<IVertexDeclaration> decl;
    ASSERT_EQ(device->CreateVertexDeclaration(elements, decl.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(device->SetVertexDeclaration(decl.Get()), S_OK);
    ASSERT_EQ(device->SetStreamSource(0, geometry.Get(), 0, 20), S_OK);
    ASSERT_EQ(device->SetStreamSource(1, instances.Get(), 0, 16), S_OK);
    ASSERT_EQ(device->SetIndices(ib.Get()), S_OK);
    ASSERT_EQ(device->SetStreamSourceFreq(1, STREAMSOURCE_INSTANCEDATA | 1), S_OK);
    ASSERT_EQ(device->BeginScene(), S_OK);
    // The low bits on stream 0 give the instance count, here 10, while stream 1 advances by one
    // element per instance.
    ASSERT_EQ(device->SetStreamSourceFreq(0, STREAMSOURCE_INDEXEDDATA | 10), S_OK);
    ASSERT_EQ(device->DrawIndexedPrimitive(PT_TRIANGLELIST, 0, 0, 4, 0, 2), S_OK);
    EXPECT_EQ(device->LastDraw().instances, 10u);
    EXPECT_EQ(device->LastDraw().State().Stream(1).frequency, STREAMSOURCE_INSTANCEDATA | 1u);
    {
        // Eleven instances read past the instance buffer.
        ExpectViolations expected("draw.stream-overrun");
        // The eleventh instance would read bytes 160 to 175 of a 160-byte buffer. The draw must
        // fail and be reported exactly once.
        ASSERT_EQ(device->SetStreamSourceFreq(0, STREAMSOURCE_INDEXEDDATA | 11), S_OK);
        EXPECT_EQ(device->DrawIndexedPrimitive(PT_TRIANGLELIST, 0, 0, 4, 0, 2), ERR_INVALIDCALL);
        EXPECT_EQ(expected.Count(), 1u);
    }
    ASSERT_EQ(device->EndScene(), S_OK);
}

TEST_F(RecordingState, UserPointerDrawsKeepTheirDataAndUnbindStreamZero) {
    BindQuad();
    const float quad[4][5] = {{0, 0, 0, 0, 0}, {0, 1, 0, 0, 1}, {1, 0, 0, 1, 0}, {1, 1, 0, 1, 1}};
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    // BindQuad has put buffers in stream 0 and the index slot, so there is something to unbind.
    // The FVF then changes so that its vertex size matches the 20-byte stride of quad.
    ASSERT_EQ(device->SetFVF(0x102), S_OK);
    ASSERT_EQ(device->BeginScene(), S_OK);
    ASSERT_EQ(device->DrawPrimitiveUP(PT_TRIANGLESTRIP, 2, quad, 20), S_OK);
    // A strip of 2 triangles uses 4 vertices, so 4 * 20 = 80 bytes are kept.
    EXPECT_EQ(device->LastDraw().userVertices->size(), 80u);
    EXPECT_FALSE(device->CurrentState().Stream(0).buffer);
    ASSERT_EQ(device->DrawIndexedPrimitiveUP(PT_TRIANGLELIST, 0, 4, 2, indices, FMT_INDEX16, quad, 20), S_OK);
    EXPECT_EQ(device->LastDraw().userIndices->size(), 12u);
    EXPECT_FALSE(device->CurrentState().Indices());
    ASSERT_EQ(device->EndScene(), S_OK);
}

}  // namespace
