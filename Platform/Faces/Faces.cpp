#include "Platform/Faces/Faces.h"

namespace Platform::Faces {
namespace {
bool g_Started = false;
uint32_t g_StartupCount = 0;
}  // namespace

void Startup() {
    g_Started = true;
    ++g_StartupCount;
}

void Shutdown() { g_Started = false; }
bool IsStarted() { return g_Started; }
uint32_t GetStartupCount() { return g_StartupCount; }

}  // namespace Platform::Faces
