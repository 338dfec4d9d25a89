/*
 * Keeps one error code per thread, so threads do not overwrite each other's.
 */
#include "Platform/Win/System/LastError.h"

namespace Platform::Win {
namespace {

thread_local DWORD t_LastError = 0;

}  // namespace

DWORD GetLastError() { return t_LastError; }

void SetLastError(DWORD error) { t_LastError = error; }

}  // namespace Platform::Win
