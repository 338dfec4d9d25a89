#pragma once
// The process's unhandled-exception filter, on the foundation library's
// crash handler: the filter runs once, after the crash report has been
// written, on the crashing thread; then the crash ends the process by its
// signal, whatever the filter answers.  Installing a filter answers the one
// it replaces, so that the new one can hand the crash on.  A filter must not
// show windows (there is no message loop in a crash); best effort only.

#include "Platform/Win/Ui/Types.h"

namespace Platform::Win {

struct EXCEPTION_RECORD {
    DWORD ExceptionCode = 0;
    void* ExceptionAddress = nullptr;
    int Signal = 0;
};

struct EXCEPTION_POINTERS {
    EXCEPTION_RECORD* ExceptionRecord = nullptr;
    void* ContextRecord = nullptr;
};

constexpr LONG EXCEPTION_CONTINUE_SEARCH = 0;
constexpr LONG EXCEPTION_EXECUTE_HANDLER = 1;

using LPTOP_LEVEL_EXCEPTION_FILTER = LONG (*)(EXCEPTION_POINTERS* exception);

LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter);

}  // namespace Platform::Win
