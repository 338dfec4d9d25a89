#pragma once
// Where the GL device's context comes from.  Headless devices make their own
// (EglContext: EGL surfaceless on Mesa); a windowed device is handed one by
// the window stand-in (the 3D view's GL canvas).  No GL types appear here, so
// the window stand-in implements it without linking GL.

#include <cstdint>

namespace Platform::Gfx {

class IGLContextProvider {
public:
    virtual ~IGLContextProvider() = default;
    // Makes the context current on the calling thread; false when it cannot.
    virtual bool MakeCurrent() = 0;
    // Shows the window's framebuffer (nothing for a headless context).
    virtual void SwapBuffers() = 0;
    // The drawable's size in pixels (0 x 0 headless).
    virtual void Size(uint32_t* width, uint32_t* height) = 0;
    // The GL name of the window's framebuffer, which Present blits to.
    virtual uint32_t WindowFramebuffer() { return 0; }
    // Whether there is a window to present to.  False once the window is
    // gone: the context then stays usable (without a drawable) until the
    // provider is destroyed, so a device can still release what it made.
    virtual bool HasWindow() = 0;
    // Whether the context is still the current one of the calling thread
    // (a toolkit's paint or size handler may make another one current).
    virtual bool IsCurrent() { return false; }
};

}  // namespace Platform::Gfx
