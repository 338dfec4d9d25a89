// Resources on the GL device: texture formats (the DXT ones through the
// driver and through the decode-on-upload path), buffer locks with
// NOOVERWRITE and DISCARD, declaration types, stream-frequency instancing,
// event queries, and draws the device must refuse without a GL error.

#include <gtest/gtest.h>

#include <chrono>

#include "Platform/Gfx/Backends/GL/tests/GLTestSupport.h"
#include "Platform/Gfx/Fx/Effect.h"
#include "Platform/Gfx/Image/Dxt.h"

namespace Platform::Gfx::GL {
namespace {

using namespace Testing;

// Drives the device through its public interface and judges mostly by the pixels read back. The
// tests start from a device set up here for flat 2D drawing, with lighting, depth test and culling
// off, so what shows depends on the resource under test. Data goes in through locks or user
// pointers, a draw between BeginScene and EndScene uses it, and single pixels well inside the
// drawn areas are compared. Queries and refused draws are judged by their result codes instead. A
// device that cannot be created comes back null, which callers must check.
ComPtr<IDevice> RsDevice(uint32_t size, bool decodeDxt = false) {
    std::optional<Platform::Profile> profile = MakeProfile("golden");
    if (decodeDxt) profile->SetFlag(kDecodeDxtKey, true);
    DeviceParams params;
    params.kind = BackendKind::GL;
    params.present.BackBufferWidth = size;
    params.present.BackBufferHeight = size;
    params.present.BackBufferFormat = FMT_A8R8G8B8;
    params.profile = &*profile;
    ComPtr<IDevice> device;
    EXPECT_EQ(CreateDevice(params, device.ReleaseAndGetAddressOf()), S_OK) << LastCreateError();
    if (device) {
        device->SetRenderState(RS_LIGHTING, 0);
        device->SetRenderState(RS_ZENABLE, ZB_FALSE);
        device->SetRenderState(RS_CULLMODE, CULL_NONE);
    }
    return device;
}

// Draws `texture` over the whole back buffer, point sampled, colour and
// alpha straight from the texture.
Image RsShow(IDevice* device, ITexture* texture) {
    device->Clear(0, nullptr, CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    device->BeginScene();
    device->SetTexture(0, texture);
    device->SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1);
    device->SetTextureStageState(0, TSS_ALPHAOP, TOP_SELECTARG1);
    PointClamp(device);
    // The quad takes its size from the device, so the same helper fills the 16 x 16 and the 32 x
    // 32 back buffers and each texel covers a whole block of pixels.
    PresentParameters present{};
    device->GetPresentParameters(&present);
    DrawT(device, Rectangle(0, 0, static_cast<float>(present.BackBufferWidth),
                            static_cast<float>(present.BackBufferHeight), 0xFFFFFFFF));
    // Unbinding leaves stage 0 empty, so a later draw on this device does not pick up the texture
    // by accident.
    device->SetTexture(0, nullptr);
    device->EndScene();
    return ReadBack(device);
}

// Each colour format: 16 texels of different colours written through
// LockRect as the format stores them; each must show as the format's own
// decoding of what was stored (so quantisation is the format's, not a loss
// on the way).
TEST(GLFormats, EveryColourFormatShowsTheTexelsWrittenToIt) {
    ComPtr<IDevice> device = RsDevice(16);
    ASSERT_TRUE(device);
    for (const Format format : {FMT_A8R8G8B8, FMT_X8R8G8B8, FMT_R5G6B5, FMT_A4R4G4B4, FMT_A1R5G5B5, FMT_R3G3B2, FMT_L8}) {
        ComPtr<ITexture> texture;
        ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, format, POOL_MANAGED, texture.ReleaseAndGetAddressOf()), S_OK)
            << FormatName(format);
        // Whole bytes per texel: 4 for the 32-bit formats, 2 for the 16-bit ones and 1 for R3G3B2
        // and L8.
        const uint32_t bytes = GetFormatInfo(format)->bitsPerPixel / 8;
        LockedRect locked{};
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), S_OK);
        Rgba8 stored[16];
        for (uint32_t i = 0; i < 16; ++i) {
            // The channels step by different amounts, so swapped channels or texels show up. Texel
            // 5 is (85, 190, 99, 255); from texel 8 on alpha varies too, starting at 72.
            const Rgba8 colour{static_cast<uint8_t>(i * 17), static_cast<uint8_t>(255 - i * 13),
                               static_cast<uint8_t>((i * 71) & 0xFF), static_cast<uint8_t>(i < 8 ? 255 : i * 9)};
            // Rows are stepped by the pitch the lock returned, which need not equal four texels.
            uint8_t* p = static_cast<uint8_t*>(locked.Bits) + (i / 4) * static_cast<size_t>(locked.Pitch) + (i % 4) * bytes;
            EncodePixel(format, colour, p);
            // Decoding the stored bytes at once gives the expected value after the format's
            // rounding, so the comparison below does not blame the device for lost bits.
            DecodePixel(format, p, &stored[i]);
        }
        ASSERT_EQ(texture->UnlockRect(0), S_OK);
        const Image image = RsShow(device.Get(), texture.Get());
        for (uint32_t i = 0; i < 16; ++i) {
            Rgba8 expected = stored[i];
            // A format without alpha must sample as opaque, whatever alpha went into the encoder.
            if (!GetFormatInfo(format)->hasAlpha) expected.a = 255;
            // Each texel covers 4 x 4 pixels of the 16 x 16 back buffer, and the offset of 2 lands
            // inside it. Texel 6 is in column 2, row 1, so pixel (10, 6) is read.
            const Rgba8 at = image.At((i % 4) * 4 + 2, (i / 4) * 4 + 2);
            EXPECT_TRUE(Near(at, expected, 3)) << FormatName(format) << " texel " << i << " is " << Show(at)
                                               << ", stored " << Show(expected);
        }
    }
}

// An 8 x 8 DXT texture of four blocks; DXT1 blocks include one in the
// three-colour mode with transparent texels.
std::vector<uint8_t> RsDxtLevel(Format format) {
    std::vector<uint8_t> out;
    // DXT blocks store their words low byte first; writing byte by byte gives that order on any
    // host.
    const auto put16 = [&](uint16_t v) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    };
    const auto put32 = [&](uint32_t v) {
        put16(static_cast<uint16_t>(v));
        put16(static_cast<uint16_t>(v >> 16));
    };
    // In DXT1 the order of the two endpoints picks the mode. Block 0 has 0xF800 above 0x001F and
    // gets four colours; the other pairs have the smaller value first and get three colours, with
    // index 3 transparent. DXT3 and DXT5 blocks use four colours whatever the order.
    const uint16_t colours[4][2] = {{0xF800, 0x001F}, {0x07E0, 0xFFFF}, {0x0000, 0xFFE0}, {0x001F, 0xF81F}};
    for (int b = 0; b < 4; ++b) {
        if (format == FMT_DXT3) {
            // DXT3 puts eight bytes of plain 4-bit alpha, one nibble per texel, ahead of the
            // colour part.
            put32(0x8421FEDCu + b);
            put32(0x01234567u * (b + 1));
        } else if (format == FMT_DXT5) {
            // The first alpha endpoint stays above the second in all four blocks, from 240 and 20
            // in block 0 to 120 and 110 in block 3, which selects the DXT5 mode with six
            // interpolated values.
            out.push_back(static_cast<uint8_t>(240 - b * 40));
            out.push_back(static_cast<uint8_t>(20 + b * 30));
            // Six bytes hold sixteen 3-bit alpha indices. The cast keeps the low byte where the
            // product passes 255, as it does for 0x29 * 9.
            for (int i = 0; i < 6; ++i) out.push_back(static_cast<uint8_t>(0x29 * (i + b + 1)));
        }
        // DXT1 block 2 has colour0 <= colour1: three colours and transparent.
        put16(colours[b][0]);
        put16(colours[b][1]);
        // A row byte of 0xE4 gives its four texels the indices 0, 1, 2, 3. The exclusive or
        // changes the lower two rows from block to block: block 1 gets 0xFF there, index 3
        // throughout, which is transparent in DXT1.
        put32(0xE4E4E4E4u ^ (0x1B1B0000u * b));
    }
    return out;
}

// Both paths are held to the same reference, the project's own decoder, so the driver's
// decompression and the upload-time decoding must agree with it and hence with each other.
TEST(GLFormats, DxtTexturesShowTheirDecodedTexelsThroughTheDriverAndWhenDecodedOnUpload) {
    for (const bool decode : {false, true}) {
        ComPtr<IDevice> device = RsDevice(32, decode);
        ASSERT_TRUE(device);
        // Confirms that the device really took the path asked for; otherwise the loop could run
        // the same path twice and still pass.
        EXPECT_EQ(Device::From(device.Get())->DecodesDxt(), decode);
        for (const Format format : {FMT_DXT1, FMT_DXT3, FMT_DXT5}) {
            const std::vector<uint8_t> level = RsDxtLevel(format);
            // Four DXT1 blocks are 32 bytes, so a row of two blocks is 16; DXT3 and DXT5 blocks
            // are twice as large and give 32.
            const uint32_t pitch = static_cast<uint32_t>(level.size() / 2);  // two block rows
            std::vector<uint8_t> expected(8 * 8 * 4);
            ASSERT_TRUE(DecodeDxtLevel(format, level.data(), level.size(), pitch, 8, 8, expected.data()));
            ComPtr<ITexture> texture;
            ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, format, POOL_MANAGED, texture.ReleaseAndGetAddressOf()), S_OK);
            LockedRect locked{};
            ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), S_OK);
            // The single copy below is right only if the locked rows are packed exactly like the
            // source, so a different pitch stops the test.
            ASSERT_EQ(static_cast<uint32_t>(locked.Pitch), pitch);
            std::memcpy(locked.Bits, level.data(), level.size());
            ASSERT_EQ(texture->UnlockRect(0), S_OK);
            const Image image = RsShow(device.Get(), texture.Get());
            for (uint32_t y = 0; y < 8; ++y) {
                for (uint32_t x = 0; x < 8; ++x) {
                    const uint8_t* e = &expected[(y * 8 + x) * 4];
                    const Rgba8 want{e[0], e[1], e[2], e[3]};
                    const Rgba8 at = image.At(x * 4 + 2, y * 4 + 2);
                    // Decoders may round the interpolated colours slightly differently, so the
                    // tolerance is wider than for the uncompressed formats.
                    EXPECT_TRUE(Near(at, want, 6)) << FormatName(format) << (decode ? " decoded" : " compressed")
                                                   << " texel (" << x << ", " << y << ") is " << Show(at)
                                                   << ", decoded " << Show(want);
                }
            }
        }
    }
}

// ------------------------------------------------------------------ buffers
struct RsTVertexBuffer {
    ComPtr<IVertexBuffer> buffer;
    // A quad takes six vertices, two separate triangles. Dynamic buffers go to the default pool
    // because Direct3D 9 does not allow them in the managed one.
    RsTVertexBuffer(IDevice* device, uint32_t quads, uint32_t usage) {
        EXPECT_EQ(device->CreateVertexBuffer(quads * 6 * sizeof(TVertex), usage, kTVertexFvf,
                                             (usage & USAGE_DYNAMIC) != 0 ? POOL_DEFAULT : POOL_MANAGED,
                                             buffer.ReleaseAndGetAddressOf()),
                  S_OK);
    }
    // Overwrites one quad's range and keeps a copy of what the lock showed first. `vertices` must
    // hold at least six entries. The returned pointer was valid only until Unlock, so it must not
    // be read through.
    void* Write(uint32_t quad, const std::vector<TVertex>& vertices, uint32_t flags) {
        void* data = nullptr;
        EXPECT_EQ(buffer->Lock(quad * 6 * sizeof(TVertex), 6 * sizeof(TVertex), &data, flags), S_OK);
        // The copy has to be taken before the write, since the lock hands out one block of memory
        // for both.
        std::vector<uint8_t> before(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + 6 * sizeof(TVertex));
        std::memcpy(data, vertices.data(), 6 * sizeof(TVertex));
        EXPECT_EQ(buffer->Unlock(), S_OK);
        m_Before = before;
        return data;
    }
    // Draws the two triangles of one quad: quad 1 starts at vertex 6. It needs an open scene,
    // which the caller provides.
    void Draw(IDevice* device, uint32_t quad) {
        device->SetFVF(kTVertexFvf);
        device->SetStreamSource(0, buffer.Get(), 0, sizeof(TVertex));
        EXPECT_EQ(device->DrawPrimitive(PT_TRIANGLELIST, quad * 6, 2), S_OK);
    }
    // Bytes seen by the latest Write before it replaced them; the tests use them to tell fresh
    // storage from old contents.
    std::vector<uint8_t> m_Before;
};

TEST(GLBuffers, NoOverwriteLeavesEarlierRangesDrawableAndDiscardOrphans) {
    ComPtr<IDevice> device = RsDevice(32);
    ASSERT_TRUE(device);
    Device* gl = Device::From(device.Get());
    // With no texture bound the quads show their vertex colours.
    device->SetTexture(0, nullptr);
    RsTVertexBuffer vb(device.Get(), 2, USAGE_DYNAMIC | USAGE_WRITEONLY);
    device->Clear(0, nullptr, CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    device->BeginScene();
    vb.Write(0, Rectangle(0, 0, 16, 16, 0xFFFF0000u), LOCK_NOOVERWRITE);
    vb.Draw(device.Get(), 0);
    // The second write touches only vertices 6 to 11, which is what NOOVERWRITE promises: nothing
    // that the earlier draw reads is changed.
    vb.Write(1, Rectangle(16, 0, 32, 16, 0xFF00FF00u), LOCK_NOOVERWRITE);
    vb.Draw(device.Get(), 1);
    // The first range is still what was written to it.
    device->Clear(0, nullptr, CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    vb.Draw(device.Get(), 0);
    vb.Draw(device.Get(), 1);
    Image image = ReadBack(device.Get());
    EXPECT_PIXEL(image, 8, 8, Rgb(255, 0, 0));
    EXPECT_PIXEL(image, 24, 8, Rgb(0, 255, 0));
    // DISCARD: new storage (what the lock shows is not the old data); the
    // draw made before it keeps what it read.
    const uint64_t orphans = gl->GetStats().bufferOrphans;
    // This draw reads the old contents just before the discard below replaces them, so the red
    // quad must survive although its vertices are given up.
    vb.Draw(device.Get(), 0);
    vb.Write(0, Rectangle(0, 16, 16, 32, 0xFF0000FFu), LOCK_DISCARD);
    EXPECT_EQ(gl->GetStats().bufferOrphans, orphans + 1);
    // A discarding lock shows 0xCD in every byte. Red vertices here would mean that the old
    // storage was handed out again.
    EXPECT_EQ(vb.m_Before, std::vector<uint8_t>(6 * sizeof(TVertex), 0xCD));
    vb.Draw(device.Get(), 0);
    device->EndScene();
    image = ReadBack(device.Get());
    EXPECT_PIXEL(image, 8, 8, Rgb(255, 0, 0));
    EXPECT_PIXEL(image, 8, 24, Rgb(0, 0, 255));
    // A static buffer is never orphaned.
    RsTVertexBuffer fixed(device.Get(), 1, USAGE_WRITEONLY);
    // DISCARD on a buffer without the dynamic usage is accepted by the lock, but the orphan count
    // must stay where the dynamic buffer left it.
    fixed.Write(0, Rectangle(0, 0, 1, 1, 0xFFFFFFFFu), LOCK_DISCARD);
    EXPECT_EQ(gl->GetStats().bufferOrphans, orphans + 1);
}

// The driver gets a buffer's storage when it is first drawn or written:
// every write before that, a discarding one too, reaches the draws, and
// what nobody wrote reads as zeros.
TEST(GLBuffers, WritesBeforeTheFirstDrawReachItAndUnwrittenRangesAreZero) {
    ComPtr<IDevice> device = RsDevice(32);
    ASSERT_TRUE(device);
    device->SetTexture(0, nullptr);
    // Three buffers cover three histories: a managed one with a gap at quad 1, a dynamic one first
    // written with DISCARD, and one drawn before it is written.
    RsTVertexBuffer managed(device.Get(), 3, USAGE_WRITEONLY);
    RsTVertexBuffer dynamic(device.Get(), 2, USAGE_DYNAMIC | USAGE_WRITEONLY);
    RsTVertexBuffer drawnFirst(device.Get(), 1, USAGE_WRITEONLY);
    device->Clear(0, nullptr, CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    device->BeginScene();
    // Nothing has been written yet, so the six vertices are zeros and the triangles have no area.
    // The draw still makes the driver storage exist, so the later write to this buffer must update
    // it rather than fill it for the first time.
    drawnFirst.Draw(device.Get(), 0);
    managed.Write(0, Rectangle(0, 0, 16, 16, 0xFFFF0000u), 0);
    // A first plain lock shows zeros, unlike the 0xCD pattern of a discarding lock on a dynamic
    // buffer.
    EXPECT_EQ(managed.m_Before, std::vector<uint8_t>(6 * sizeof(TVertex), 0));
    managed.Write(2, Rectangle(16, 0, 32, 16, 0xFF00FF00u), 0);
    // There is no driver storage to orphan yet, and the written quad must reach the draw all the
    // same.
    dynamic.Write(1, Rectangle(0, 16, 16, 32, 0xFF0000FFu), LOCK_DISCARD);
    drawnFirst.Write(0, Rectangle(16, 16, 32, 32, 0xFFFFFFFFu), 0);
    managed.Draw(device.Get(), 0);
    managed.Draw(device.Get(), 2);
    dynamic.Draw(device.Get(), 1);
    drawnFirst.Draw(device.Get(), 0);
    device->EndScene();
    const Image image = ReadBack(device.Get());
    EXPECT_PIXEL(image, 8, 8, Rgb(255, 0, 0));
    EXPECT_PIXEL(image, 24, 8, Rgb(0, 255, 0));
    EXPECT_PIXEL(image, 8, 24, Rgb(0, 0, 255));
    EXPECT_PIXEL(image, 24, 24, Rgb(255, 255, 255));
}

// ------------------------------------------------------------------ programs of the device tests
ComPtr<Fx::IEffect> RsEffect(IDevice* device, const std::string& source) {
    // Compiles effect source and validates its first technique, so that a mistake in a test's
    // program is reported with its error text here and not as wrong pixels later. The result is
    // null if creation fails, and callers check for that.
    ComPtr<Fx::IEffect> effect;
    std::string errors;
    EXPECT_EQ(Fx::CreateEffect(device, source.data(), static_cast<uint32_t>(source.size()), nullptr, nullptr, 0, nullptr,
                               effect.ReleaseAndGetAddressOf(), &errors, "device-test.fx"),
              S_OK)
        << errors;
    if (effect) {
        EXPECT_EQ(effect->ValidateTechnique(effect->GetTechnique(0)), S_OK)
            << Fx::Effect::From(effect.Get())->CompileErrors();
    }
    return effect;
}

// SHORT2N, SHORT4N, D3DCOLOR and UBYTE4 elements read as Direct3D reads
// them: shown as colours by a program, one strip each.
TEST(GLDeclarations, ElementTypesReadAsTheirNormalisedOrIntegerValues) {
    ComPtr<IDevice> device = RsDevice(32);
    ASSERT_TRUE(device);
    // `Which` selects the element that becomes the colour. Components stored as negative numbers
    // are negated first, because a negative colour would clamp to black and hide the value.
    const std::string source =
        "// tw-effect 1\nint Which;\n"
        "glsl_vertex VS {{\n"
        "  layout(location = TW_LOC_POSITION) in vec3 p;\n"
        "  layout(location = TW_LOC_TEXCOORD0) in vec2 s2;  layout(location = TW_LOC_TEXCOORD1) in vec4 s4;\n"
        "  layout(location = TW_LOC_COLOR0) in vec4 c;  layout(location = TW_LOC_BLENDINDICES) in vec4 b;\n"
        "  out vec4 shown;\n"
        "  void main() {\n"
        "    if (Which == 0) shown = vec4(s2.x, -s2.y, 0.0, 1.0);\n"
        "    else if (Which == 1) shown = vec4(s4.x, s4.y, -s4.z, 1.0);\n"
        "    else if (Which == 2) shown = vec4(c.rgb, 1.0);\n"
        "    else if (Which == 3) shown = vec4(c.a, c.a, c.a, 1.0);\n"
        "    else if (Which == 4) shown = vec4(b.xyz / 255.0, 1.0);\n"
        "    else shown = vec4(b.w == 255.0 ? 1.0 : 0.0, s4.w, 0.0, 1.0);\n"
        "    tw_Output(vec4(p, 1.0)); } }}\n"
        "glsl_fragment PS {{ in vec4 shown; void main() { tw_FragColor = tw_Fragment(shown); } }}\n"
        "technique T { pass P0 { VertexShader = VS; PixelShader = PS; CullMode = None; } }\n";
    ComPtr<Fx::IEffect> effect = RsEffect(device.Get(), source);
    ASSERT_TRUE(effect);
#pragma pack(push, 1)
    // Packing keeps the members at the byte offsets the declaration below names: 0, 12, 16, 24 and
    // 28, 32 bytes in all.
    struct V {
        float p[3];
        int16_t s2[2];
        int16_t s4[4];
        uint32_t colour;
        uint8_t b[4];
    };
#pragma pack(pop)
    static_assert(sizeof(V) == 32);
    const VertexElement elements[] = {{0, 0, DECLTYPE_FLOAT3, 0, DECLUSAGE_POSITION, 0},
                                      {0, 12, DECLTYPE_SHORT2N, 0, DECLUSAGE_TEXCOORD, 0},
                                      {0, 16, DECLTYPE_SHORT4N, 0, DECLUSAGE_TEXCOORD, 1},
                                      {0, 24, DECLTYPE_D3DCOLOR, 0, DECLUSAGE_COLOR, 0},
                                      {0, 28, DECLTYPE_UBYTE4, 0, DECLUSAGE_BLENDINDICES, 0},
                                      DeclEnd()};
    ComPtr<IVertexDeclaration> declaration;
    ASSERT_EQ(device->CreateVertexDeclaration(elements, declaration.ReleaseAndGetAddressOf()), S_OK);
    device->Clear(0, nullptr, CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    device->BeginScene();
    device->SetVertexDeclaration(declaration.Get());
    const Fx::Handle which = effect->GetParameterByName(nullptr, "Which");
    for (int strip = 0; strip < 6; ++strip) {
        // Each strip is a third of a clip unit wide, a sixth of the target: strip 2 runs from -1/3
        // to 0.
        const float x0 = -1.0f + strip / 3.0f, x1 = x0 + 1.0f / 3.0f;
        V quad[6];
        const float corners[6][2] = {{x0, 1}, {x1, 1}, {x0, -1}, {x1, 1}, {x1, -1}, {x0, -1}};
        for (int i = 0; i < 6; ++i) {
            // 16384 / 32767 is just over one half and shows as 128; -32767 reads as -1. The colour
            // 0x80FF4020 is alpha 128, red 255, green 64, blue 32, so red and blue would trade
            // places if its bytes were read in memory order.
            quad[i] = V{{corners[i][0], corners[i][1], 0.5f}, {16384, -16384}, {32767, 0, -32767, 16384},
                        0x80FF4020u, {0, 64, 128, 255}};
        }
        // The value is set before the pass begins, so each draw runs with its own strip's branch.
        effect->SetInt(which, strip);
        uint32_t passes = 0;
        effect->Begin(&passes, 0);
        effect->BeginPass(0);
        EXPECT_EQ(device->DrawPrimitiveUP(PT_TRIANGLELIST, 2, quad, sizeof(V)), S_OK);
        effect->EndPass();
        effect->End();
    }
    device->EndScene();
    const Image image = ReadBack(device.Get());
    const Rgba8 expected[6] = {Rgb(128, 128, 0), Rgb(255, 0, 255), Rgb(255, 64, 32),
                               Rgb(128, 128, 128), Rgb(0, 64, 128), Rgb(255, 128, 0)};
    const char* what[6] = {"SHORT2N", "SHORT4N", "D3DCOLOR colour", "D3DCOLOR alpha", "UBYTE4", "UBYTE4 w, SHORT4N w"};
    for (int strip = 0; strip < 6; ++strip) {
        // Strips are about 5.3 pixels wide; strip 1 covers 5.3 to 10.7 and is read at 32 / 6 + 2 =
        // 7.
        const uint32_t x = static_cast<uint32_t>(strip * 32 / 6 + 2);
        EXPECT_TRUE(Near(image.At(x, 16), expected[strip], 2)) << what[strip] << ": " << Show(image.At(x, 16));
    }
}

// Stream 0 with INDEXEDDATA | n and stream 1 with INSTANCEDATA | 1 draw n
// instances, each placed by its own stream-1 offset.
TEST(GLInstancing, IndexedDataOnStreamZeroDrawsOneInstancePerInstanceElement) {
    ComPtr<IDevice> device = RsDevice(64);
    ASSERT_TRUE(device);
    const std::string source =
        "// tw-effect 1\n"
        "glsl_vertex VS {{\n"
        "  layout(location = TW_LOC_POSITION) in vec3 p;  layout(location = TW_LOC_TEXCOORD1) in vec2 at;\n"
        "  layout(location = TW_LOC_COLOR0) in vec4 c;\n"
        "  out vec4 colour;\n"
        "  void main() { colour = c; tw_Output(vec4(p.xy + at, 0.5, 1.0)); } }}\n"
        "glsl_fragment PS {{ in vec4 colour; void main() { tw_FragColor = tw_Fragment(colour); } }}\n"
        "technique T { pass P0 { VertexShader = VS; PixelShader = PS; CullMode = None; } }\n";
    ComPtr<Fx::IEffect> effect = RsEffect(device.Get(), source);
    ASSERT_TRUE(effect);
    // A quad of 8 x 8 pixels at the top-left corner.
    const float quad[4][2] = {{-1, 1}, {-0.75f, 1}, {-1, 0.75f}, {-0.75f, 0.75f}};
    // Two triangles, 0-1-2 and 1-3-2, share the edge between corners 1 and 2.
    const uint16_t indices[6] = {0, 1, 2, 1, 3, 2};
    struct Instance {
        float at[2];
        uint32_t colour;
    };
    // Offsets are in clip units, where 0.25 is 8 pixels and negative y moves down. They keep the
    // squares inside the target and apart from each other, so no square hides pixels of another.
    const Instance instances[5] = {{{0.0f, 0.0f}, 0xFFFF0000u},
                                   {{0.5f, -0.25f}, 0xFF00FF00u},
                                   {{1.0f, -0.5f}, 0xFF0000FFu},
                                   {{1.25f, -1.0f}, 0xFFFFFF00u},
                                   {{0.25f, -1.5f}, 0xFF00FFFFu}};
    ComPtr<IVertexBuffer> geometry, perInstance;
    ComPtr<IIndexBuffer> ib;
    // The buffers carry no FVF code; the declaration below gives their layout.
    ASSERT_EQ(device->CreateVertexBuffer(sizeof quad, 0, 0, POOL_MANAGED, geometry.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(device->CreateVertexBuffer(sizeof instances, 0, 0, POOL_MANAGED, perInstance.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(device->CreateIndexBuffer(sizeof indices, 0, FMT_INDEX16, POOL_MANAGED, ib.ReleaseAndGetAddressOf()), S_OK);
    void* data = nullptr;
    // A size of zero locks the whole buffer.
    geometry->Lock(0, 0, &data, 0);
    std::memcpy(data, quad, sizeof quad);
    geometry->Unlock();
    perInstance->Lock(0, 0, &data, 0);
    std::memcpy(data, instances, sizeof instances);
    perInstance->Unlock();
    ib->Lock(0, 0, &data, 0);
    std::memcpy(data, indices, sizeof indices);
    ib->Unlock();
    const VertexElement elements[] = {{0, 0, DECLTYPE_FLOAT2, 0, DECLUSAGE_POSITION, 0},
                                      {1, 0, DECLTYPE_FLOAT2, 0, DECLUSAGE_TEXCOORD, 1},
                                      {1, 8, DECLTYPE_D3DCOLOR, 0, DECLUSAGE_COLOR, 0},
                                      DeclEnd()};
    ComPtr<IVertexDeclaration> declaration;
    ASSERT_EQ(device->CreateVertexDeclaration(elements, declaration.ReleaseAndGetAddressOf()), S_OK);

    const auto draw = [&](uint32_t count) {
        device->Clear(0, nullptr, CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        device->BeginScene();
        device->SetVertexDeclaration(declaration.Get());
        device->SetStreamSource(0, geometry.Get(), 0, 8);
        device->SetStreamSource(1, perInstance.Get(), 0, sizeof(Instance));
        device->SetIndices(ib.Get());
        // Stream 0 carries the instance count, while stream 1 says that its element advances once
        // per instance. A count of zero would fall back to the plain frequency 1.
        device->SetStreamSourceFreq(0, count > 0 ? STREAMSOURCE_INDEXEDDATA | count : 1);
        device->SetStreamSourceFreq(1, STREAMSOURCE_INSTANCEDATA | 1);
        uint32_t passes = 0;
        effect->Begin(&passes, 0);
        effect->BeginPass(0);
        EXPECT_EQ(device->DrawIndexedPrimitive(PT_TRIANGLELIST, 0, 0, 4, 0, 2), S_OK);
        effect->EndPass();
        effect->End();
        // Stream frequencies are device state and outlast the draw, so both go back to 1 to keep
        // later draws from being instanced.
        device->SetStreamSourceFreq(0, 1);
        device->SetStreamSourceFreq(1, 1);
        device->EndScene();
        return ReadBack(device.Get());
    };
    // Lit pixels per instance colour: each instance is one 8 x 8 square.
    const auto count = [](const Image& image, Rgba8 colour) {
        uint32_t n = 0;
        for (uint32_t y = 0; y < image.height; ++y) {
            for (uint32_t x = 0; x < image.width; ++x) n += image.At(x, y) == colour ? 1 : 0;
        }
        return n;
    };
    // The count goes down, so instances that should no longer be drawn are checked as well: with
    // 3, the last two colours must have no pixels at all.
    for (const uint32_t n : {5u, 3u, 1u}) {
        const Image image = draw(n);
        uint32_t squares = 0;
        for (uint32_t i = 0; i < 5; ++i) {
            const uint32_t lit = count(image, ArgbToRgba(instances[i].colour));
            EXPECT_EQ(lit, i < n ? 64u : 0u) << n << " instances, instance " << i;
            // 64 lit pixels make one square, so the sum must come to the number of instances asked
            // for.
            squares += lit / 64;
        }
        EXPECT_EQ(squares, n);
        // Instance 1 sits at pixel (16, 8) .. (24, 16).
        if (n >= 2) EXPECT_PIXEL(image, 20, 12, Rgb(0, 255, 0));
    }
}

// ------------------------------------------------------------------ queries
TEST(GLQueries, EventAnswersFalseUntilItsFenceSignalsThenOk) {
    // The target is large so that each full-screen quad costs 65,536 pixels.
    ComPtr<IDevice> device = RsDevice(256);
    ASSERT_TRUE(device);
    // A null output pointer only asks whether the query type is supported; the answer must match
    // that of a real creation, which leaves the pointer null.
    EXPECT_EQ(device->CreateQuery(QUERYTYPE_RESOURCEMANAGER, nullptr), ERR_NOTAVAILABLE);
    ComPtr<IQuery> unavailable;
    EXPECT_EQ(device->CreateQuery(QUERYTYPE_RESOURCEMANAGER, unavailable.ReleaseAndGetAddressOf()), ERR_NOTAVAILABLE);
    EXPECT_FALSE(unavailable);
    ComPtr<IQuery> query;
    ASSERT_EQ(device->CreateQuery(QUERYTYPE_EVENT, query.ReleaseAndGetAddressOf()), S_OK);
    // Work that keeps the rasteriser busy: many blended full-screen quads.
    // Without a flush the fence cannot signal, so the first answer is
    // S_FALSE; polled with FLUSH it becomes S_OK and stays so.
    bool sawPending = false;
    // The load grows from 64 to 256 to 1024 quads and stops at the first pending answer, so a fast
    // machine gets more work before the test gives up.
    for (uint32_t load = 64; load <= 1024 && !sawPending; load *= 4) {
        device->BeginScene();
        // Blending makes each quad depend on the ones below it, so the earlier ones cannot simply
        // be dropped as covered.
        device->SetRenderState(RS_ALPHABLENDENABLE, 1);
        device->SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
        device->SetRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
        for (uint32_t i = 0; i < load; ++i) DrawT(device.Get(), Rectangle(0, 0, 256, 256, 0x08FFFFFFu));
        device->EndScene();
        ASSERT_EQ(query->Issue(ISSUE_END), S_OK);
        uint32_t done = 0;
        // Zero flags ask without pushing the queued commands to the driver. With GETDATA_FLUSH
        // here the pending state might be missed.
        const Result first = query->GetData(&done, sizeof done, 0);
        sawPending = first == S_FALSE;
        Result r = first;
        // A steady clock is not moved by changes to the system time, so the 30 seconds hold.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (r == S_FALSE && std::chrono::steady_clock::now() < until) r = query->GetData(&done, sizeof done, GETDATA_FLUSH);
        ASSERT_EQ(r, S_OK);
        EXPECT_EQ(done, 1u);
        // Once signalled, the event must answer at once even without the flush flag.
        EXPECT_EQ(query->GetData(&done, sizeof done, 0), S_OK);
    }
    EXPECT_TRUE(sawPending) << "the fence signalled before the work could have finished";
}

TEST(GLQueries, OcclusionCountsSamplesThatPass) {
    ComPtr<IDevice> device = RsDevice(32);
    ASSERT_TRUE(device);
    ComPtr<IQuery> query;
    ASSERT_EQ(device->CreateQuery(QUERYTYPE_OCCLUSION, query.ReleaseAndGetAddressOf()), S_OK);
    device->BeginScene();
    // Only draws between BEGIN and END count towards the result.
    query->Issue(ISSUE_BEGIN);
    // With depth testing off and the 10 x 10 quad wholly inside the target, every sample passes,
    // which gives the 100 expected below.
    DrawT(device.Get(), Rectangle(0, 0, 10, 10, 0xFFFFFFFF));
    query->Issue(ISSUE_END);
    device->EndScene();
    uint32_t samples = 0;
    Result r = S_FALSE;
    // A loaded machine may take long to answer: wait on a deadline, not on a
    // number of polls.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The loop ends on any answer other than S_FALSE, so an error is reported by the check below
    // without waiting for the deadline.
    while (r == S_FALSE && std::chrono::steady_clock::now() < until) {
        r = query->GetData(&samples, sizeof samples, GETDATA_FLUSH);
    }
    ASSERT_EQ(r, S_OK);
    EXPECT_EQ(samples, 100u);
}

// ------------------------------------------------------------------ refused draws
// Draws the device cannot make are refused before GL sees them: no GL error
// (which would fail this test), no crash.
TEST(GLRefusedDraws, AreErrorsWithoutAGlError) {
    ComPtr<IDevice> device = RsDevice(16);
    ASSERT_TRUE(device);
    const std::vector<TVertex> quad = Rectangle(0, 0, 8, 8, 0xFFFFFFFF);
    // Outside a scene.
    device->SetFVF(kTVertexFvf);
    // BeginScene has not been called yet, and that alone must refuse a draw whose data is in
    // order.
    EXPECT_EQ(device->DrawPrimitiveUP(PT_TRIANGLELIST, 2, quad.data(), sizeof(TVertex)), ERR_INVALIDCALL);
    device->BeginScene();
    // Neither declaration nor FVF.
    device->SetFVF(0);
    EXPECT_EQ(device->DrawPrimitiveUP(PT_TRIANGLELIST, 2, quad.data(), sizeof(TVertex)), ERR_INVALIDCALL);
    device->SetVertexDeclaration(nullptr);
    EXPECT_EQ(device->DrawPrimitive(PT_TRIANGLELIST, 0, 2), ERR_INVALIDCALL);
    // An unknown primitive type, a stream the layout uses without a buffer,
    // a buffer read past its end, indices missing or read past their end.
    device->SetFVF(kTVertexFvf);
    // The vertices and their format are valid here, so the type 99 is the only reason to refuse.
    EXPECT_EQ(device->DrawPrimitiveUP(99, 2, quad.data(), sizeof(TVertex)), ERR_INVALIDCALL);
    // The user-pointer draws leave no buffer on stream 0, so the layout has nothing to read from.
    EXPECT_EQ(device->DrawPrimitive(PT_TRIANGLELIST, 0, 2), ERR_INVALIDCALL);
    RsTVertexBuffer vb(device.Get(), 1, 0);
    device->SetStreamSource(0, vb.buffer.Get(), 0, sizeof(TVertex));
    // The buffer holds vertices 0 to 5. Two triangles starting at vertex 1 need 1 to 6, one vertex
    // too many.
    EXPECT_EQ(device->DrawPrimitive(PT_TRIANGLELIST, 1, 2), ERR_INVALIDCALL);
    // No index buffer is set yet, so the refusal does not depend on any index value.
    EXPECT_EQ(device->DrawIndexedPrimitive(PT_TRIANGLELIST, 0, 0, 6, 0, 2), ERR_INVALIDCALL);
    ComPtr<IIndexBuffer> ib;
    // Six bytes hold three 16-bit indices, while the draw below asks for two triangles and so for
    // six.
    ASSERT_EQ(device->CreateIndexBuffer(6, 0, FMT_INDEX16, POOL_MANAGED, ib.ReleaseAndGetAddressOf()), S_OK);
    device->SetIndices(ib.Get());
    EXPECT_EQ(device->DrawIndexedPrimitive(PT_TRIANGLELIST, 0, 0, 6, 0, 2), ERR_INVALIDCALL);
    // User indices outside the vertices given.
    const uint16_t bad[3] = {0, 1, 40};
    // Only six vertices are declared, so index 40 points past the user array. The indices must be
    // looked at before the draw to catch this.
    EXPECT_EQ(device->DrawIndexedPrimitiveUP(PT_TRIANGLELIST, 0, 6, 1, bad, FMT_INDEX16, quad.data(), sizeof(TVertex)),
              ERR_INVALIDCALL);
    // A vertex program without a pixel program.
    ComPtr<IVertexShader> vs;
    const std::string text = "#version 330 core\nvoid main() { gl_Position = vec4(0.0); }\n";
    // The program compiles by itself, so creation succeeds and the refusal comes at the draw, for
    // want of a pixel program.
    ASSERT_EQ(device->CreateVertexShader(ShaderSource{"lonely", text}, vs.ReleaseAndGetAddressOf()), S_OK);
    device->SetVertexShader(vs.Get());
    EXPECT_EQ(device->DrawPrimitiveUP(PT_TRIANGLELIST, 2, quad.data(), sizeof(TVertex)), ERR_INVALIDCALL);
    // Going back to no vertex shader is needed for the last draw, which would otherwise be refused
    // for the same reason.
    device->SetVertexShader(nullptr);
    // GLSL that does not compile.
    ComPtr<IPixelShader> ps;
    EXPECT_EQ(device->CreatePixelShader(ShaderSource{"broken", "#version 330 core\nvoid main() { oops; }\n"},
                                        ps.ReleaseAndGetAddressOf()),
              E_FAIL);
    // A failed creation must leave the output pointer null, so that no half-made shader can be
    // bound.
    EXPECT_FALSE(ps);
    // And the device still draws.
    EXPECT_EQ(device->DrawPrimitiveUP(PT_TRIANGLELIST, 2, quad.data(), sizeof(TVertex)), S_OK);
    // The successful draw above ran in the same scene as the refusals and with the FVF set
    // earlier, which shows that they neither closed the scene nor spoiled the device's state.
    device->EndScene();
}

}  // namespace
}  // namespace Platform::Gfx::GL
