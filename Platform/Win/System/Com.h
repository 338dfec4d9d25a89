#pragma once
// The start-up calls that bring up the component runtime and the common
// controls.  Nothing here needs them; the calls are counted so that the
// start-up order can be checked.

#include "Platform/Win/Ui/Types.h"

namespace Platform::Win {

LONG CoInitialize(void* reserved = nullptr);
void CoUninitialize();
int GetComInitCount();

struct INITCOMMONCONTROLSEX {
    DWORD dwSize = sizeof(INITCOMMONCONTROLSEX);
    DWORD dwICC = 0;
};
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init);
// The classes asked for so far (ICC_* bits).
DWORD GetInitialisedControlClasses();

}  // namespace Platform::Win
