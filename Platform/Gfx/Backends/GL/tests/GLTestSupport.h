#pragma once
// Shared pieces of the GL device tests: a headless device (creation failing
// is a test failure with the reason, never a skip), read-back helpers and
// vertices for quads.

#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Common/ComPtr.h"
#include "Platform/Common/Log.h"
#include "Platform/Gfx/Backends/GL/EglContext.h"
#include "Platform/Gfx/Backends/GL/GLDevice.h"
#include "Platform/Gfx/Formats.h"
#include "Platform/Gfx/Image/PixelConvert.h"

namespace Platform::Gfx::GL::Testing {

// The device's error log goes to the test's output.
inline void GLTestLogSink(int level, const char* text) {
    if (level <= LOG_WARNING) std::fprintf(stderr, "[gl log] %s\n", text);
}
inline const bool g_GLTestLogSinkInstalled = [] {
    Platform::SetLogSink(&GLTestLogSink);
    return true;
}();

inline ComPtr<IDevice> MakeGLDevice(uint32_t width, uint32_t height, const char* profile = "golden",
                                    Format depth = FMT_D24S8) {
    DeviceParams params;
    params.kind = BackendKind::GL;
    params.present.BackBufferWidth = width;
    params.present.BackBufferHeight = height;
    params.present.AutoDepthStencilFormat = depth;
    const std::optional<Platform::Profile> p = MakeProfile(profile);
    params.profile = p ? &*p : nullptr;
    ComPtr<IDevice> device;
    const Result r = CreateDevice(params, device.ReleaseAndGetAddressOf());
    EXPECT_EQ(r, S_OK) << "no GL device: " << LastCreateError();
    return device;
}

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
    EXPECT_TRUE(::Platform::Gfx::GL::Testing::Near((image).At((x), (y)), (expected)))                    \
        << "pixel (" << (x) << ", " << (y) << ") is " << ::Platform::Gfx::GL::Testing::Show((image).At((x), (y))) \
        << ", expected " << ::Platform::Gfx::GL::Testing::Show(expected)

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

// A window as the window stand-in would hand it over: its own context and a
// framebuffer standing for the window's, which stores its bottom row first
// as a window's does.
class TestWindow final : public IGLContextProvider {
public:
    TestWindow() {
        std::string error;
        m_Context = EglContext::Create(&error);
        EXPECT_TRUE(m_Context) << error;
    }
    ~TestWindow() override {
        if (m_Framebuffer != 0 && MakeCurrent()) {
            glDeleteFramebuffers(1, &m_Framebuffer);
            glDeleteRenderbuffers(1, &m_Renderbuffer);
        }
    }
    bool MakeCurrent() override { return m_Context && m_Context->MakeCurrent(); }
    void SwapBuffers() override { ++swaps; }
    void Size(uint32_t* width, uint32_t* height) override {
        *width = 24;
        *height = 16;
    }
    uint32_t WindowFramebuffer() override {
        if (m_Framebuffer == 0) {
            glGenRenderbuffers(1, &m_Renderbuffer);
            glBindRenderbuffer(GL_RENDERBUFFER, m_Renderbuffer);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 24, 16);
            glGenFramebuffers(1, &m_Framebuffer);
            glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_Renderbuffer);
        }
        return m_Framebuffer;
    }
    bool HasWindow() override { return !m_Lost; }
    bool IsCurrent() override { return m_Context && m_Context->IsCurrent(); }
    // The window is gone; the context stays until the provider goes.
    void Lose() { m_Lost = true; }
    // The window's pixels as a person sees them: its bottom row last.
    Image Shown() {
        MakeCurrent();
        Image image = Image::Rgba(24, 16);
        std::vector<uint8_t> rows(24 * 16 * 4);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_Framebuffer);
        glReadPixels(0, 0, 24, 16, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
        for (uint32_t y = 0; y < 16; ++y) std::memcpy(&image.pixels[y * 24 * 4], &rows[(15 - y) * 24 * 4], 24 * 4);
        return image;
    }
    int swaps = 0;

private:
    std::unique_ptr<EglContext> m_Context;
    GLuint m_Framebuffer = 0, m_Renderbuffer = 0;
    bool m_Lost = false;
};

}  // namespace Platform::Gfx::GL::Testing
