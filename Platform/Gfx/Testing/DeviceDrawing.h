#pragma once
// Drawing on any Gfx device for tests (header only, for test programs):
// pre-transformed and world-space quads, textures from a texel function,
// read-back and pixel probes, and the conventions scene's device half: the
// asymmetric F drawn straight into the back buffer, through a render target
// and through transforms, with its probes.  The headless golden and the
// on-screen test of the 3D view draw and probe the same scene.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Platform/Common/ComPtr.h"
#include "Platform/Gfx/Device.h"
#include "Platform/Gfx/Formats.h"
#include "Platform/Gfx/Image/Image.h"
#include "Platform/Gfx/Image/PixelConvert.h"
#include "Platform/Gfx/Math/Matrix.h"

namespace Platform::Gfx::Testing {

// A pre-transformed, coloured vertex (FVF XYZRHW | DIFFUSE | TEX1).
struct TVertex {
    float x, y, z, rhw;
    uint32_t colour;
    float u, v;
};
inline constexpr uint32_t kTVertexFvf = 0x004 | 0x040 | 0x100;

// Two triangles covering the rectangle (list order: top-left, top-right,
// bottom-left; top-right, bottom-right, bottom-left: clockwise on screen).
inline std::vector<TVertex> Rectangle(float x0, float y0, float x1, float y1, uint32_t colour, float z = 0.5f,
                                      float u0 = 0, float v0 = 0, float u1 = 1, float v1 = 1) {
    const TVertex tl{x0, y0, z, 1, colour, u0, v0}, tr{x1, y0, z, 1, colour, u1, v0};
    const TVertex bl{x0, y1, z, 1, colour, u0, v1}, br{x1, y1, z, 1, colour, u1, v1};
    return {tl, tr, bl, tr, br, bl};
}

inline void DrawT(IDevice* device, const std::vector<TVertex>& vertices, uint32_t type = PT_TRIANGLELIST) {
    device->SetFVF(kTVertexFvf);
    const uint32_t n = static_cast<uint32_t>(vertices.size());
    const uint32_t primitives = type == PT_TRIANGLELIST ? n / 3 : type == PT_POINTLIST ? n : n - 2;
    EXPECT_EQ(device->DrawPrimitiveUP(type, primitives, vertices.data(), sizeof(TVertex)), S_OK);
}

inline Image ReadBack(IDevice* device, ISurface* surface = nullptr) {
    ComPtr<ISurface> back;
    if (surface == nullptr) {
        device->GetBackBuffer(back.ReleaseAndGetAddressOf());
        surface = back.Get();
    }
    Image image;
    EXPECT_EQ(device->ReadPixels(surface, &image), S_OK);
    return image;
}

inline Rgba8 Pixel(const Image& image, uint32_t x, uint32_t y) { return image.At(x, y); }

// "r,g,b,a" for messages.
inline std::string Show(Rgba8 c) {
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," + std::to_string(c.a);
}

inline bool Near(Rgba8 a, Rgba8 b, int tolerance = 2) {
    const auto d = [](uint8_t x, uint8_t y) { return x > y ? x - y : y - x; };
    return d(a.r, b.r) <= tolerance && d(a.g, b.g) <= tolerance && d(a.b, b.b) <= tolerance &&
           d(a.a, b.a) <= tolerance;
}

#define EXPECT_PIXEL(image, x, y, expected)                                                              \
    EXPECT_TRUE(::Platform::Gfx::Testing::Near((image).At((x), (y)), (expected)))                    \
        << "pixel (" << (x) << ", " << (y) << ") is " << ::Platform::Gfx::Testing::Show((image).At((x), (y))) \
        << ", expected " << ::Platform::Gfx::Testing::Show(expected)

inline Rgba8 Rgb(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) { return Rgba8{r, g, b, a}; }

// A texture of the format whose texel (x, y) is `texel(x, y)` (an ARGB word),
// written through LockRect.
inline ComPtr<ITexture> MakeTexture(IDevice* device, uint32_t width, uint32_t height,
                                    const std::function<uint32_t(uint32_t, uint32_t)>& texel,
                                    Format format = FMT_A8R8G8B8, uint32_t levels = 1) {
    ComPtr<ITexture> texture;
    EXPECT_EQ(device->CreateTexture(width, height, levels, 0, format, POOL_MANAGED, texture.ReleaseAndGetAddressOf()),
              S_OK);
    if (!texture) return texture;
    for (uint32_t level = 0; level < levels; ++level) {
        const uint32_t w = std::max(width >> level, 1u), h = std::max(height >> level, 1u);
        LockedRect locked{};
        EXPECT_EQ(texture->LockRect(level, &locked, nullptr, 0), S_OK);
        const uint32_t bytes = GetFormatInfo(format)->bitsPerPixel / 8;
        for (uint32_t y = 0; y < h; ++y) {
            for (uint32_t x = 0; x < w; ++x) {
                EncodePixel(format, ArgbToRgba(texel(x << level, y << level)),
                            static_cast<uint8_t*>(locked.Bits) + size_t{y} * locked.Pitch + size_t{x} * bytes);
            }
        }
        EXPECT_EQ(texture->UnlockRect(level), S_OK);
    }
    return texture;
}

// Point sampling, clamped, on a stage.
inline void PointClamp(IDevice* device, uint32_t stage = 0) {
    device->SetSamplerState(stage, SAMP_MINFILTER, TEXF_POINT);
    device->SetSamplerState(stage, SAMP_MAGFILTER, TEXF_POINT);
    device->SetSamplerState(stage, SAMP_MIPFILTER, TEXF_NONE);
    device->SetSamplerState(stage, SAMP_ADDRESSU, TADDRESS_CLAMP);
    device->SetSamplerState(stage, SAMP_ADDRESSV, TADDRESS_CLAMP);
}

// The asymmetric "F" of the convention scenes, 16 x 16 texels: on dark blue,
// a white vertical bar (x 3-5, y 2-13), a white top bar (x 3-12, y 2-4), a
// shorter middle bar (x 3-9, y 7-8) and a red mark at the top right
// (x 13-14, y 1-2).  Mirrored, flipped or turned, it reads differently.
inline constexpr uint32_t kFBackground = 0xFF202060u, kFInk = 0xFFFFFFFFu, kFMark = 0xFFFF0000u;
inline uint32_t FTexel(uint32_t x, uint32_t y) {
    if (x >= 13 && x <= 14 && y >= 1 && y <= 2) return kFMark;
    if (x >= 3 && x <= 5 && y >= 2 && y <= 13) return kFInk;
    if (x >= 3 && x <= 12 && y >= 2 && y <= 4) return kFInk;
    if (x >= 3 && x <= 9 && y >= 7 && y <= 8) return kFInk;
    return kFBackground;
}

// Checks an F drawn into the square (x0, y0) of `size` pixels: the centre
// of each named texel must show that texel's colour.
inline void ExpectF(const Image& image, uint32_t x0, uint32_t y0, uint32_t size, const char* what) {
    struct Probe {
        uint32_t tx, ty;
        const char* part;
    };
    const Probe probes[] = {{8, 3, "top bar"},     {4, 10, "left bar"},     {6, 7, "middle bar"},
                            {13, 1, "mark"},       {11, 10, "lower right"}, {1, 14, "lower left"},
                            {11, 7, "beside middle bar"}, {1, 1, "top left corner"}};
    for (const Probe& p : probes) {
        const uint32_t x = x0 + (2 * p.tx + 1) * size / 32, y = y0 + (2 * p.ty + 1) * size / 32;
        const Rgba8 expected = ArgbToRgba(FTexel(p.tx, p.ty));
        EXPECT_TRUE(Near(image.At(x, y), expected, 4))
            << what << ": the F's " << p.part << " at pixel (" << x << ", " << y << ") is " << Show(image.At(x, y))
            << ", expected " << Show(expected);
    }
}

// A vertex in world space with colour and texture coordinates (FVF XYZ |
// DIFFUSE | TEX1).
struct WVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
inline constexpr uint32_t kWVertexFvf = 0x002 | 0x040 | 0x100;

inline void DrawW(IDevice* device, const std::vector<WVertex>& vertices) {
    device->SetFVF(kWVertexFvf);
    EXPECT_EQ(device->DrawPrimitiveUP(PT_TRIANGLELIST, static_cast<uint32_t>(vertices.size() / 3), vertices.data(),
                                      sizeof(WVertex)),
              S_OK);
}

inline void IdentityTransforms(IDevice* device) {
    Matrix identity;
    MatrixIdentity(&identity);
    device->SetTransform(TS_WORLD, identity);
    device->SetTransform(TS_VIEW, identity);
    device->SetTransform(TS_PROJECTION, identity);
}

// Then, on the device itself: the F drawn straight into the back buffer
// (top left), the F drawn into a render target that is then sampled onto
// the back buffer (top right), and the F on a quad placed through world,
// view and projection transforms (bottom left).
inline void DrawDeviceConventions(IDevice* device) {
    ComPtr<ITexture> f = MakeTexture(device, 16, 16, FTexel);
    ComPtr<ITexture> target;
    EXPECT_EQ(device->CreateTexture(64, 64, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_DEFAULT,
                                    target.ReleaseAndGetAddressOf()),
              S_OK);
    ComPtr<ISurface> rt, back;
    target->GetSurfaceLevel(0, rt.ReleaseAndGetAddressOf());
    device->GetRenderTarget(0, back.ReleaseAndGetAddressOf());

    device->SetRenderState(RS_LIGHTING, 0);
    device->SetRenderState(RS_ZENABLE, ZB_FALSE);
    device->SetRenderState(RS_CULLMODE, CULL_CCW);
    device->SetTextureStageState(0, TSS_COLOROP, TOP_MODULATE);
    device->SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
    device->SetTextureStageState(0, TSS_COLORARG2, TA_CURRENT);
    PointClamp(device);
    device->BeginScene();
    device->SetRenderTarget(0, rt.Get());
    device->Clear(0, nullptr, CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    device->SetTexture(0, f.Get());
    DrawT(device, Rectangle(0, 0, 64, 64, 0xFFFFFFFF));

    device->SetRenderTarget(0, back.Get());
    DrawT(device, Rectangle(16, 16, 112, 112, 0xFFFFFFFF));
    device->SetTexture(0, target.Get());
    DrawT(device, Rectangle(144, 16, 240, 112, 0xFFFFFFFF));

    // World y up, x right: a 96-unit quad whose top-left corner is at world
    // (16, 112), seen by an orthographic camera over (0, 0) .. (256, 256).
    Matrix world, view, projection;
    MatrixTranslation(&world, 16, 16, 0);
    MatrixIdentity(&view);
    MatrixOrthoOffCenterLH(&projection, 0, 256, 0, 256, -1, 1);
    device->SetTransform(TS_WORLD, world);
    device->SetTransform(TS_VIEW, view);
    device->SetTransform(TS_PROJECTION, projection);
    device->SetTexture(0, f.Get());
    DrawW(device, {{0, 96, 0, 0xFFFFFFFF, 0, 0},
                   {96, 96, 0, 0xFFFFFFFF, 1, 0},
                   {0, 0, 0, 0xFFFFFFFF, 0, 1},
                   {96, 96, 0, 0xFFFFFFFF, 1, 0},
                   {96, 0, 0, 0xFFFFFFFF, 1, 1},
                   {0, 0, 0, 0xFFFFFFFF, 0, 1}});
    device->SetTexture(0, nullptr);
    device->EndScene();
}

// The probes of the device half, on a 256 x 256 picture.
inline void ExpectDeviceConventions(const Image& image) {
    ExpectF(image, 16, 16, 96, "back buffer");
    ExpectF(image, 144, 16, 96, "render target");
    ExpectF(image, 16, 144, 96, "transformed");
}

}  // namespace Platform::Gfx::Testing
