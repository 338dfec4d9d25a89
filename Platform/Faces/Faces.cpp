/*
 * Keeps the kit's process-wide state: a started flag, a start count that Shutdown leaves alone,
 * and a borrowed trace pointer. Record passes a call on only while a trace is set and enabled.
 */
#include "Platform/Faces/Faces.h"

#include "Platform/Common/Trace.h"

namespace Platform::Faces {
namespace {
bool g_Started = false;
uint32_t g_StartupCount = 0;
Trace* g_Trace = nullptr;
}  // namespace

void Startup() {
    g_Started = true;
    ++g_StartupCount;
}

void Shutdown() { g_Started = false; }
bool IsStarted() { return g_Started; }
uint32_t GetStartupCount() { return g_StartupCount; }

void SetTrace(Trace* trace) { g_Trace = trace; }
Trace* GetTrace() { return g_Trace; }

void Record(std::string_view op, std::string args) {
    if (g_Trace != nullptr && g_Trace->Enabled()) g_Trace->Add("faces", op, std::move(args));
}

}  // namespace Platform::Faces
