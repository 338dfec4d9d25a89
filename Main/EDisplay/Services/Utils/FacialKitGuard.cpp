/*
 * Keeps one process-wide flag so that repeated calls reach the kit once; starts are not counted,
 * so the first Stop shuts it down.
 */
#include "EDisplay/Services/Utils/FacialKitGuard.h"

#include "Platform/Faces/Faces.h"

namespace ED {
namespace {
bool g_FacialKitStarted = false;
}  // namespace

void CFacialKitGuard::Start() {
    if (g_FacialKitStarted) return;
    Platform::Faces::Startup();
    g_FacialKitStarted = true;
}

void CFacialKitGuard::Stop() {
    if (!g_FacialKitStarted) return;
    Platform::Faces::Shutdown();
    g_FacialKitStarted = false;
}

bool CFacialKitGuard::IsStarted() { return g_FacialKitStarted; }

}  // namespace ED
