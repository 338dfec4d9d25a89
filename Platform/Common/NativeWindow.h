#pragma once
// The handle of a native window as the window stand-in hands it to graphics
// (the 3D view).  Opaque everywhere else; null means "no window" (headless).

namespace Platform {

using NativeWindow = struct NativeWindowTag*;

}  // namespace Platform
