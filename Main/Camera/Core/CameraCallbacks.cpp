/*
 * Holds the one process-wide pointer to the host's callbacks; it is borrowed and null until
 * installed.
 */
#include "Camera/Core/CameraCallbacks.h"

namespace ECam {

namespace {
ICameraCallbacks* g_Callbacks = nullptr;
}

void SetCameraCallbacks(ICameraCallbacks* callbacks) { g_Callbacks = callbacks; }
ICameraCallbacks* GetCameraCallbacks() { return g_Callbacks; }
bool HasCameraCallbacks() { return g_Callbacks != nullptr; }

}  // namespace ECam
