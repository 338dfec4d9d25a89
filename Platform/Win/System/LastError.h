#pragma once
// The calling thread's last error code, set by the functions that report
// failure through it (error numbers in Ui/Messages.h).

#include "Platform/Win/Ui/Types.h"

namespace Platform::Win {

DWORD GetLastError();
void SetLastError(DWORD error);

}  // namespace Platform::Win
