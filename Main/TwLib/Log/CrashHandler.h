#pragma once
// The crash handler: fatal signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGABRT) write an exception report with registers, code bytes and a
// symbolic call stack into the log, then the default handling ends the
// process.  The handler never allocates: everything it needs is prepared
// when it is installed.

#include <signal.h>

#include <cstdint>

#include "TwLib/Log/LocalTime.h"
#include "TwLib/Strings/Str.h"

namespace Tw {

// Exception codes the report names; signals are mapped onto them.
enum EExceptionCode : uint32_t {
    ExceptionAccessViolation = 0xC0000005,
    ExceptionInPageError = 0xC0000006,
    ExceptionDatatypeMisalignment = 0x80000002,
    ExceptionBreakpoint = 0x80000003,
    ExceptionIllegalInstruction = 0xC000001D,
    ExceptionPrivilegedInstruction = 0xC0000096,
    ExceptionArrayBoundsExceeded = 0xC000008C,
    ExceptionFloatDenormalOperand = 0xC000008D,
    ExceptionFloatDivideByZero = 0xC000008E,
    ExceptionFloatInexactResult = 0xC000008F,
    ExceptionFloatInvalidOperation = 0xC0000090,
    ExceptionFloatOverflow = 0xC0000091,
    ExceptionFloatStackCheck = 0xC0000092,
    ExceptionFloatUnderflow = 0xC0000093,
    ExceptionIntegerDivideByZero = 0xC0000094,
    ExceptionIntegerOverflow = 0xC0000095,
    ExceptionStackOverflow = 0xC00000FD,
    ExceptionCppException = 0xE06D7363,
    // What abort() raises: the run-time's fatal application exit.
    ExceptionFatalAppExit = 0x40000015,
};

// The report's name of an exception code ("an access violation", ...);
// "an unknown" for any code not in the table.
const char* GetExceptionName(uint32_t code);

// The exception code a signal stands for (signal number and si_code).
// stackFault tells that a SIGSEGV hit the guard area below the stack.
uint32_t ExceptionCodeFromSignal(int signalNumber, int signalCode, bool stackFault);

// Whether a fault at the address, with the thread's stack pointer where it
// is, ran off the stack.  The stack between the pointer and its top is
// always mapped, so a fault near the pointer means the stack ran out: a
// push or call just below it, or the first touch of a large frame's
// upper part, which can lie kilobytes above it.
bool IsStackFaultAddress(uintptr_t faultAddress, uintptr_t stackPointer);

// Where dumps go: an empty folder means the program's folder, an empty
// name "MiniDump".
void SetCrashDumpLocation(const char* folder, const char* name);

// Folder + name + "_YYYY-MM-DD_hh-mm-ss.dmp".
CStr MakeMiniDumpFileName(const CStr& folder, const CStr& name, const SLocalTime& time);

// This platform has no minidump writer: writes the log line saying so.
// Safe in a signal handler.
void WriteMiniDump(bool withExceptionInformation);

// What a crash filter learns of the crash.
struct SCrashFilterInfo {
    int signalNumber = 0;
    uint32_t exceptionCode = 0;
    uintptr_t faultAddress = 0;
    uintptr_t programCounter = 0;
};

// The program's last word on a crash: runs once, on the crashing thread,
// after the report is written and before the signal's default action ends
// the process (whatever the filter answers).  It runs for at most ten
// seconds.  Installing one answers the one it replaces, so that a filter can
// hand the crash on to it.
using CrashFilter = int (*)(const SCrashFilterInfo& info);
CrashFilter SetCrashFilter(CrashFilter filter);
CrashFilter GetCrashFilter();

// Installs the signal handlers (once; again after a fork is harmless) and
// the pure-call handler, and prepares everything the handler needs.
void InstallCrashHandler();
bool IsCrashHandlerInstalled();

// The debugging library (here the C library's stack walker and symbol
// lookup): loaded on first use; answers whether it is usable.
bool LoadDebugLibrary();
// Primes the stack walker so that a walk inside a signal handler never has
// to load or allocate anything.  Answers whether it works.
bool InitSymbols();
bool AreSymbolsInitialised();

// Formats the text of one stack frame: "cs:pc  symbol+displacement  (module
// +offset)".  With demangle set, C++ names are demangled (this allocates;
// never inside a signal handler).  Answers the length written.
size_t FormatFrameText(char* buffer, size_t size, uintptr_t programCounter, uint16_t codeSegment, bool demangle);
// Only the "symbol+displacement" part; empty when the symbol is unknown.
size_t FormatSymbolText(char* buffer, size_t size, uintptr_t programCounter, bool demangle);

// The code segment register of the running thread (0 where it has none).
uint16_t GetCodeSegment();

// An alternate signal stack for the thread that makes it, so that the crash
// handler can report a stack overflow of that thread (signal stacks belong
// to threads; InstallCrashHandler gives one to its own).  Every thread the
// program starts makes one first thing; it is taken down with the object.
class CThreadCrashStack {
public:
    CThreadCrashStack();
    CThreadCrashStack(const CThreadCrashStack&) = delete;
    CThreadCrashStack& operator=(const CThreadCrashStack&) = delete;
    ~CThreadCrashStack();
    // The stack's memory, null when it could not be set up.
    const void* GetBase() const { return m_Base; }

private:
    void* m_Base = nullptr;
    stack_t m_Previous{};
};

}  // namespace Tw
