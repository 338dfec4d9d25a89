#pragma once
// A headless GL context: EGL on the surfaceless platform (Mesa), OpenGL
// core profile 3.3 or later, no surface and no window; the device draws
// into framebuffer objects only.  Needs neither a display server nor a GPU
// (Mesa's llvmpipe rasterises on the processor).
//
// The EGL display is initialised once per process and terminated at its
// exit (the driver's threads end there).  Fail points: "gfx.gl.egl.display" (no EGL display),
// "gfx.gl.egl.context" (no context).

#include <memory>
#include <string>

#include "Platform/Gfx/Backends/GL/ContextProvider.h"

namespace Platform::Gfx::GL {

class EglContext final : public IGLContextProvider {
public:
    // Null with the reason in `error` when EGL, its surfaceless platform or
    // a core context is not to be had.
    static std::unique_ptr<EglContext> Create(std::string* error);
    ~EglContext() override;

    bool MakeCurrent() override;
    void SwapBuffers() override {}
    void Size(uint32_t* width, uint32_t* height) override;
    bool HasWindow() override { return false; }
    bool IsCurrent() override;

private:
    EglContext(void* display, void* context) : m_Display(display), m_Context(context) {}

    void* m_Display;
    void* m_Context;
};

}  // namespace Platform::Gfx::GL
