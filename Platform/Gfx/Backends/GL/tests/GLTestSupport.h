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
#include "Platform/Gfx/Testing/DeviceDrawing.h"

namespace Platform::Gfx::GL::Testing {

// Drawing, read-back and probes that do not depend on the backend.
using namespace ::Platform::Gfx::Testing;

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
