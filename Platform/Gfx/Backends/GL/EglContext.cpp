/*
 * Makes OpenGL 3.3 core contexts that need no window, all on one surfaceless EGL display shared by
 * the process. Create gets the display from EglDisplay, which initialises it on first use under a
 * mutex and registers its termination at exit, then checks the extensions and creates the context.
 * Each EglContext owns its context but only borrows the display.
 */
#include "Platform/Gfx/Backends/GL/EglContext.h"

#include <epoxy/egl.h>

#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "Platform/Common/FailPoints.h"

namespace Platform::Gfx::GL {
namespace {

std::mutex g_EglMutex;
EGLDisplay g_EglDisplay = EGL_NO_DISPLAY;

// Matches whole names in a space-separated list. A plain strstr would find EGL_KHR_image inside
// EGL_KHR_image_base; here the character after the match is an underscore, so the search goes on.
// A null list holds nothing.
bool EglHasExtension(const char* list, const char* name) {
    if (list == nullptr) return false;
    const size_t n = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n) {
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
    }
    return false;
}

// Reading the EGL error also clears it, so this must be called straight after the call that
// failed, on the same thread.
std::string EglErrorText(const char* what) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(eglGetError()));
    return std::string(what) + " (EGL error " + code + ")";
}

// The display goes at the process's exit, before the leak check that runs
// then: terminating it joins the driver's threads (the rasteriser's, the
// shader cache's), which otherwise still run while the process is torn down
// and the leak checker stops the world.
// The driver's libraries stay loaded after the display goes: what their
// globals still hold stays reachable (no leak report), and their code is
// there for the report's call stacks.
int KeepDriverLoaded(dl_phdr_info* info, size_t, void*) {
    const char* name = info->dlpi_name;
    if (name != nullptr && (std::strstr(name, "_dri.so") != nullptr || std::strstr(name, "libgallium") != nullptr ||
                            std::strstr(name, "libglapi") != nullptr)) {
        // RTLD_NOLOAD touches only a library that is already loaded, and RTLD_NODELETE pins it, so
        // the handle need not be kept.
        dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }
    // Zero lets dl_iterate_phdr go on to the next library; anything else would end the walk.
    return 0;
}

void TerminateEglDisplay() {
    std::lock_guard<std::mutex> lock(g_EglMutex);
    if (g_EglDisplay == EGL_NO_DISPLAY) return;
    // The libraries must be pinned before eglTerminate, which may unload them.
    dl_iterate_phdr(&KeepDriverLoaded, nullptr);
    eglMakeCurrent(g_EglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglTerminate(g_EglDisplay);
    eglReleaseThread();
    g_EglDisplay = EGL_NO_DISPLAY;
}

// The process's surfaceless display, initialised on first use.
EGLDisplay EglDisplay(std::string* error) {
    std::lock_guard<std::mutex> lock(g_EglMutex);
    // Asked before the cached display is returned, so the failure can be produced even after an
    // earlier context has initialised it.
    if (FailPoints::Hit("gfx.gl.egl.display")) {
        *error = "EGL: no display (the EGL library or Mesa's EGL driver is missing)";
        return EGL_NO_DISPLAY;
    }
    if (g_EglDisplay != EGL_NO_DISPLAY) return g_EglDisplay;
    // Without a display this lists the client extensions. EGL returns null where it does not
    // support that query, which then counts as the platform missing.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!EglHasExtension(clientExtensions, "EGL_MESA_platform_surfaceless") ||
        !EglHasExtension(clientExtensions, "EGL_EXT_platform_base")) {
        *error = "EGL: the surfaceless platform (EGL_MESA_platform_surfaceless) is missing; install Mesa's EGL "
                 "driver (libegl-mesa0)";
        return EGL_NO_DISPLAY;
    }
    EGLDisplay display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY) {
        *error = EglErrorText("EGL: no surfaceless display");
        return EGL_NO_DISPLAY;
    }
    EGLint major = 0, minor = 0;
    if (eglInitialize(display, &major, &minor) != EGL_TRUE) {
        *error = EglErrorText("EGL: the surfaceless display does not initialise; is Mesa's llvmpipe "
                              "(libgl1-mesa-dri) installed?");
        return EGL_NO_DISPLAY;
    }
    // Stored only after initialisation succeeded, so a failed attempt is tried afresh by the next
    // caller.
    g_EglDisplay = display;
    // The static registers the handler once. Exit handlers run in reverse order, so registering
    // after eglInitialize puts this one ahead of those the driver registered during it.
    static const bool terminatedAtExit = std::atexit(&TerminateEglDisplay) == 0;
    (void)terminatedAtExit;
    return display;
}

}  // namespace

std::unique_ptr<EglContext> EglContext::Create(std::string* error) {
    std::string ignored;
    if (error == nullptr) error = &ignored;
    EGLDisplay display = EglDisplay(error);
    if (display == EGL_NO_DISPLAY) return nullptr;
    const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
    // The first extension allows a context to be current without a surface, the second allows
    // creating it with EGL_NO_CONFIG_KHR.
    if (!EglHasExtension(extensions, "EGL_KHR_surfaceless_context") ||
        !EglHasExtension(extensions, "EGL_KHR_no_config_context")) {
        *error = "EGL: the display offers no surfaceless, configless contexts";
        return nullptr;
    }
    // The bound API is per thread and starts as OpenGL ES, so this must come before
    // eglCreateContext.
    if (eglBindAPI(EGL_OPENGL_API) != EGL_TRUE) {
        *error = EglErrorText("EGL: desktop OpenGL is not offered");
        return nullptr;
    }
    if (FailPoints::Hit("gfx.gl.egl.context")) {
        *error = "EGL: no OpenGL 3.3 core context";
        return nullptr;
    }
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                 3,
                                 EGL_CONTEXT_MINOR_VERSION,
                                 3,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                 EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                 EGL_NONE};
    EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT) {
        *error = EglErrorText("EGL: no OpenGL 3.3 core context");
        return nullptr;
    }
    return std::unique_ptr<EglContext>(new EglContext(display, context));
}

EglContext::~EglContext() {
    // EGL puts off destroying a context that is still current, so it is released from this thread
    // first.
    if (eglGetCurrentContext() == static_cast<EGLContext>(m_Context)) {
        eglMakeCurrent(static_cast<EGLDisplay>(m_Display), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    eglDestroyContext(static_cast<EGLDisplay>(m_Display), static_cast<EGLContext>(m_Context));
}

bool EglContext::MakeCurrent() {
    return eglMakeCurrent(static_cast<EGLDisplay>(m_Display), EGL_NO_SURFACE, EGL_NO_SURFACE,
                          static_cast<EGLContext>(m_Context)) == EGL_TRUE;
}

// Asks EGL itself, so a switch made by other code on this thread is noticed.
bool EglContext::IsCurrent() { return eglGetCurrentContext() == static_cast<EGLContext>(m_Context); }

void EglContext::Size(uint32_t* width, uint32_t* height) {
    if (width != nullptr) *width = 0;
    if (height != nullptr) *height = 0;
}

}  // namespace Platform::Gfx::GL
