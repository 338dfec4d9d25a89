#include "Platform/Win/System/Com.h"

namespace Platform::Win {
namespace {

int g_ComInitCount = 0;
DWORD g_ComControlClasses = 0;

}  // namespace

LONG CoInitialize(void* /*reserved*/) {
    // S_OK for the first call of the thread, S_FALSE for the others.
    return g_ComInitCount++ == 0 ? 0 : 1;
}

void CoUninitialize() {
    if (g_ComInitCount > 0) --g_ComInitCount;
}

int GetComInitCount() { return g_ComInitCount; }

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
    if (init == nullptr || init->dwSize != sizeof(INITCOMMONCONTROLSEX)) return FALSE;
    g_ComControlClasses |= init->dwICC;
    return TRUE;
}

DWORD GetInitialisedControlClasses() { return g_ComControlClasses; }

}  // namespace Platform::Win
