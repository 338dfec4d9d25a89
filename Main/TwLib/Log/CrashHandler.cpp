/*
 * Turns a fatal signal into a readable report in the log and then lets the signal end the process.
 * Installation gathers what should not be fetched inside a signal handler (program name, path,
 * stamp, symbols, a first stack walk) into one shared state. On a fault the handler claims that
 * state for its thread, writes the report under jump guards, runs an optional filter under a time
 * limit and restores the default action. A fault inside a guarded step jumps back to its guard, so
 * the next step can still run.
 */
#include "TwLib/Log/CrashHandler.h"

#include <atomic>
#include <csetjmp>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <dlfcn.h>
#include <exception>
#include <execinfo.h>
#include <pthread.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include "TwLib/Errors/ErrorReport.h"
#include "TwLib/Log/LogFile.h"
#include "TwLib/Log/LogWriter.h"
#include "TwLib/Log/MemoryStatus.h"
#include "TwLib/Log/ProgramSymbols.h"
#include "TwLib/Log/SafeFormat.h"
#include "TwLib/System/ProgramPath.h"

namespace Tw {
namespace {

constexpr int kHandledSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr size_t kAltStackSize = 128 * 1024;
constexpr int kMaxReportFrames = 16;
constexpr int kCrashMaxWalkFrames = 64;

struct SCrashState {
    // -1 failed, 0 not tried, 1 ready.
    std::atomic<int> debugLibrary{0};
    std::atomic<int> symbols{0};
    std::atomic<bool> installed{false};
    // Process that installed the handlers. A forked child inherits installed as true but has
    // another process number, so it can install again.
    pid_t installedIn = 0;

    CStr dumpFolder;
    CStr dumpName;

    // Prepared at installation: the handler only reads these.
    char programName[256] = "Unknown";
    char programPath[1025] = "";
    uint32_t programStamp = 0;

    // One report at a time; the thread writing it owns the guards.
    std::atomic<int> entered{0};
    // Meaningful only once entered is 1. Nothing sets entered back to 0, so the first crash is the
    // only one reported.
    pthread_t owner{};
    // 0 means no guard is armed; otherwise a fault jumps to guards[guardDepth - 1]. Depth 1 covers
    // a whole step, depth 2 the reading of code bytes inside it.
    volatile sig_atomic_t guardDepth = 0;
    sigjmp_buf guards[2];

    // Set before abort is reached, so the SIGABRT that follows is reported as a C++ exception and
    // not as a plain abort.
    volatile sig_atomic_t terminateCalled = 0;
    std::atomic<CrashFilter> filter{nullptr};
    // The timeout handler receives SIGALRM as its argument, so the number of the original signal
    // waits here. It must be stored before the alarm starts.
    volatile sig_atomic_t filterSignal = 0;
    std::terminate_handler previousTerminate = nullptr;
};

SCrashState g_Crash;
// Serves the thread that calls InstallCrashHandler. A handler cannot run on a stack that is
// already exhausted, so this one is reserved up front.
alignas(16) char g_AltStack[kAltStackSize];


// Each name brings its own article because it is dropped into the sentence "caused %s exception
// in".
struct SExceptionName {
    uint32_t code;
    const char* name;
};

constexpr SExceptionName kExceptionNames[] = {
    {0x40010005, "a control-c"},
    {0x40010008, "a control-break"},
    {0x80000002, "a datatype misalignment"},
    {0x80000003, "a breakpoint"},
    {0xC0000005, "an access violation"},
    {0xC0000006, "an in page error"},
    {0xC0000017, "a no memory"},
    {0xC000001D, "an illegal instruction"},
    {0xC0000025, "a noncontinuable"},
    {0xC0000026, "an invalid disposition"},
    {0xC000008C, "a array bounds exceeded"},
    {0xC000008D, "a float denormal operand"},
    {0xC000008E, "a float divide by zero"},
    {0xC000008F, "a float inexact result"},
    {0xC0000090, "a float invalid operation"},
    {0xC0000091, "a float overflow"},
    {0xC0000092, "a float stack check"},
    {0xC0000093, "a float underflow"},
    {0xC0000094, "an integer divide by zero"},
    {0xC0000095, "an integer overflow"},
    {0xC0000096, "a privileged instruction"},
    {0xC00000FD, "a stack overflow"},
    {0xC0000142, "a DLL initialization failed"},
    {0xE06D7363, "a C++ exception"},
};

// ---------------------------------------------------------------------------
// Registers of the faulting thread.

struct SFaultContext {
    uintptr_t pc = 0;
    uintptr_t sp = 0;
    uint16_t cs = 0;
    bool writeAccess = false;
    const ucontext_t* context = nullptr;
};

// Takes the registers saved when the signal struck, not those of the running handler. Without an
// x86-64 context sp and cs stay 0 and pc falls back to the fault address, which for a bad memory
// access is the data touched, not the instruction.
SFaultContext ReadFaultContext(const siginfo_t* info, const void* raw) {
    SFaultContext fault;
    fault.context = static_cast<const ucontext_t*>(raw);
#if defined(__x86_64__)
    if (fault.context != nullptr) {
        const greg_t* r = fault.context->uc_mcontext.gregs;
        fault.pc = static_cast<uintptr_t>(r[REG_RIP]);
        fault.sp = static_cast<uintptr_t>(r[REG_RSP]);
        fault.cs = static_cast<uint16_t>(r[REG_CSGSFS] & 0xFFFF);
        // Bit 1 of the x86 page-fault error code is set for a write and clear for a read.
        fault.writeAccess = (r[REG_ERR] & 2) != 0;
    }
#endif
    if (fault.pc == 0 && info != nullptr) fault.pc = reinterpret_cast<uintptr_t>(info->si_addr);
    return fault;
}

void WriteRegisters(const SFaultContext& fault) {
    LogWrite("\n\n  Registers:\n\n");
#if defined(__x86_64__)
    if (fault.context != nullptr) {
        const greg_t* r = fault.context->uc_mcontext.gregs;
        // One 64-bit slot packs four 16-bit selectors: CS lowest, then GS, FS and SS. A value of
        // 0x002b000000000033 gives CS 0033, GS and FS 0000 and SS 002b.
        const unsigned long csgsfs = static_cast<unsigned long>(r[REG_CSGSFS]);
        const unsigned cs = csgsfs & 0xFFFF;
        const unsigned gs = (csgsfs >> 16) & 0xFFFF;
        const unsigned fs = (csgsfs >> 32) & 0xFFFF;
        const unsigned ss = (csgsfs >> 48) & 0xFFFF;
        auto u = [r](int i) { return static_cast<unsigned long>(r[i]); };
        SafeLogPrintf("    RAX=%016lx CS=%04x RIP=%016lx EFLGS=%08lx\n", u(REG_RAX), cs, u(REG_RIP), u(REG_EFL));
        SafeLogPrintf("    RBX=%016lx SS=%04x RSP=%016lx RBP=%016lx\n", u(REG_RBX), ss, u(REG_RSP), u(REG_RBP));
        SafeLogPrintf("    RCX=%016lx DS=%04x RSI=%016lx FS=%04x\n", u(REG_RCX), 0u, u(REG_RSI), fs);
        SafeLogPrintf("    RDX=%016lx ES=%04x RDI=%016lx GS=%04x\n", u(REG_RDX), 0u, u(REG_RDI), gs);
        SafeLogPrintf("    R8 =%016lx R9 =%016lx R10=%016lx R11=%016lx\n", u(REG_R8), u(REG_R9), u(REG_R10),
                      u(REG_R11));
        SafeLogPrintf("    R12=%016lx R13=%016lx R14=%016lx R15=%016lx\n", u(REG_R12), u(REG_R13), u(REG_R14),
                      u(REG_R15));
        LogWrite("\n");
        return;
    }
#endif
    (void)fault;
    LogWrite("    <Registers not available>\n\n");
}

// The 64 bytes from the program counter; bytes that cannot be read show as
// "??" (a fault while reading them is caught by the inner guard).
void WriteCodeBytes(uintptr_t pc) {
    LogWrite("\n\n  CS:EIP memory dump:\n\n");
    // Static: their values must survive a jump back from a fault.
    static unsigned char bytes[64];
    static volatile int s_Copied;
    s_Copied = 0;
    // Must be entered at guard depth 1. Depth 2 is armed only after sigsetjmp has filled its
    // buffer, and depth 1 is put back after the block on both paths, so later faults reach the
    // outer guard again.
    if (sigsetjmp(g_Crash.guards[1], 1) == 0) {
        g_Crash.guardDepth = 2;
        for (int i = 0; i < 64; ++i) {
            bytes[i] = *reinterpret_cast<const volatile unsigned char*>(pc + static_cast<uintptr_t>(i));
            s_Copied = i + 1;
        }
    }
    g_Crash.guardDepth = 1;
    const int copied = s_Copied;
    for (int line = 0; line < 4; ++line) {
        char text[128];
        size_t n = SafeFormat(text, sizeof text, "    %08lx  ", static_cast<unsigned long>(pc + line * 16u));
        for (int i = line * 16; i < line * 16 + 16; ++i) {
            if (i < copied) n += SafeFormat(text + n, sizeof text - n, "%02x ", bytes[i]);
            else n += SafeFormat(text + n, sizeof text - n, "?? ");
        }
        SafeFormat(text + n, sizeof text - n, "\n");
        LogWrite(text);
    }
    LogWrite("\n\n");
}

void WriteFaultStack(const SFaultContext& fault) {
    LogWrite("\n\n  Stack dump:\n\n");
    if (g_Crash.symbols.load() != 1) {
        LogWrite("    <Symbol handler not initialized>\n");
        return;
    }
    void* frames[kCrashMaxWalkFrames];
    const int count = backtrace(frames, kCrashMaxWalkFrames);
    // The walk starts inside this handler; the faulting thread's own frames
    // begin at the frame of the faulting program counter.
    int first = 0;
    // When no frame matches, first stays 0 and the listing starts with the handler's own frames,
    // which then use up some of the 16 lines.
    for (int i = 0; i < count; ++i) {
        if (reinterpret_cast<uintptr_t>(frames[i]) == fault.pc) {
            first = i;
            break;
        }
    }
    int written = 0;
    for (int i = first; i < count; ++i) {
        if (written == kMaxReportFrames) {
            LogWrite("    <...>\n");
            break;
        }
        char text[1024];
        // Demangling is off here because it allocates, and the fault may have struck inside the
        // allocator.
        FormatFrameText(text, sizeof text, reinterpret_cast<uintptr_t>(frames[i]), fault.cs, false);
        SafeLogPrintf("    %s\n", text);
        ++written;
    }
}

// Runs under guards[0]: a fault in one numbered part drops the parts after it. Reading the code
// bytes is the exception, as it has a guard of its own.
void WriteExceptionReport(uint32_t code, const siginfo_t* info, const SFaultContext& fault) {
    // 1. The program, the module holding the faulting address, where.
    const char* moduleName = "Unknown";
    uint32_t moduleStamp = 0;
    uintptr_t moduleBase = 0;
    Dl_info where{};
    if (fault.pc != 0 && dladdr(reinterpret_cast<void*>(fault.pc), &where) != 0 && where.dli_fname != nullptr) {
        moduleName = where.dli_fname[0] != '\0' ? SafeBaseName(where.dli_fname) : g_Crash.programName;
        moduleStamp = GetModuleTimeStamp(where.dli_fname[0] != '\0' ? where.dli_fname : g_Crash.programPath);
        moduleBase = reinterpret_cast<uintptr_t>(where.dli_fbase);
    }
    SafeLogPrintf(
        "\n\n  %s (time stamp 0x%08x) caused %s exception in\n  module %s (time stamp 0x%08x, base address "
        "0x%08lx) at %04x:%08lx.\n\n",
        g_Crash.programName, g_Crash.programStamp, GetExceptionName(code), moduleName, moduleStamp,
        static_cast<unsigned long>(moduleBase), fault.cs, static_cast<unsigned long>(fault.pc));

    // 2. The address of an access violation.
    if (code == ExceptionAccessViolation && info != nullptr) {
        SafeLogPrintf("\n\n  %s location 0x%08lx caused an access violation.\n\n",
                      fault.writeAccess ? "Write to" : "Read from",
                      static_cast<unsigned long>(reinterpret_cast<uintptr_t>(info->si_addr)));
    }

    // 3. The symbol of the faulting address.
    if (g_Crash.symbols.load() == 1) {
        char symbol[1024];
        if (FormatSymbolText(symbol, sizeof symbol, fault.pc, false) > 0) {
            SafeLogPrintf("\n\n  %04x:%08lx  %s\n\n", fault.cs, static_cast<unsigned long>(fault.pc), symbol);
        }
    }

    // 4. to 7.
    WriteRegisters(fault);
    WriteCodeBytes(fault.pc);
    WriteFaultStack(fault);
    WriteMemoryStatus();
}

// A signal another process (or this one, other than by abort) sent with
// kill or its kin is no fault: its siginfo holds the sender, not an address.
bool IsSentSignal(int signalNumber, const siginfo_t* info) {
    // Linux gives codes above 0 to signals raised by the kernel and 0 or less to those sent from
    // user code. abort sends SIGABRT to its own process, so that case is kept as a fault.
    if (info == nullptr || info->si_code > 0) return false;
    return !(signalNumber == SIGABRT && info->si_pid == getpid());
}

// Leaves out the exception code, the access address and the code bytes, since the interrupted
// instruction did not cause the signal.
void WriteSentSignalReport(int signalNumber, const siginfo_t* info, const SFaultContext& fault) {
    SLocalTime now;
    GetLocalTimeSafe(now);
    SafeLogPrintf("\n\n[ %04i/%02i/%02i %02i:%02i:%02i ] ERROR: Signal %d sent by process %d (user %u)!\n\n",
                  now.year, now.month, now.day, now.hour, now.minute, now.second, signalNumber,
                  static_cast<int>(info->si_pid), static_cast<unsigned>(info->si_uid));
    SafeLogPrintf("\n\n  %s was stopped by a signal from %s, not by a fault of its own; it was at %04x:%08lx.\n\n",
                  g_Crash.programName, info->si_pid == getpid() ? "itself" : "another process", fault.cs,
                  static_cast<unsigned long>(fault.pc));
    WriteRegisters(fault);
    WriteFaultStack(fault);
    WriteMemoryStatus();
}

void ReportSentSignal(int signalNumber, const siginfo_t* info, const void* raw) {
    SFaultContext fault = ReadFaultContext(info, raw);
    // si_addr shares its place with the sender's process number.
    if (fault.context == nullptr) fault.pc = 0;
    // The context is read and corrected before this point, because a local changed after sigsetjmp
    // has no certain value after a jump back.
    if (sigsetjmp(g_Crash.guards[0], 1) == 0) {
        g_Crash.guardDepth = 1;
        WriteSentSignalReport(signalNumber, info, fault);
    }
    g_Crash.guardDepth = 0;
}

// Answers the exception code of a fault, 0 for a sent signal.
uint32_t TopLevelExceptionFilter(int signalNumber, const siginfo_t* info, const void* raw) {
    if (IsSentSignal(signalNumber, info)) {
        ReportSentSignal(signalNumber, info, raw);
        return 0;
    }
    const SFaultContext fault = ReadFaultContext(info, raw);
    const bool stackFault = signalNumber == SIGSEGV && info != nullptr &&
                            IsStackFaultAddress(reinterpret_cast<uintptr_t>(info->si_addr), fault.sp);
    const uint32_t code = ExceptionCodeFromSignal(signalNumber, info != nullptr ? info->si_code : 0, stackFault);

    if (sigsetjmp(g_Crash.guards[0], 1) == 0) {
        g_Crash.guardDepth = 1;
        SLocalTime now;
        GetLocalTimeSafe(now);
        SafeLogPrintf("\n\n[ %04i/%02i/%02i %02i:%02i:%02i ] ERROR: Exception", now.year, now.month, now.day,
                      now.hour, now.minute, now.second);
        if (info != nullptr) {
            SafeLogPrintf(" 0x%08x at 0x%08lx!\n\n", code, static_cast<unsigned long>(fault.pc));
        } else {
            LogWrite("!\n\n");
        }
        WriteExceptionReport(code, info, fault);
    }
    g_Crash.guardDepth = 0;
    // A fresh guard for a separate step: a fault in the report above lands before this line, and
    // this step still runs.
    if (sigsetjmp(g_Crash.guards[0], 1) == 0) {
        g_Crash.guardDepth = 1;
        WriteMiniDump(info != nullptr);
    }
    g_Crash.guardDepth = 0;
    return code;
}

// Lets the system's default handling end the process.  It returns (when the
// signal could not be raised again, the handler returns and a fault repeats
// under the default action): calls of functions that never return are
// hooked by the sanitizer run-times with code that allocates.
void ContinueDefaultHandling(int signalNumber) {
    struct sigaction action {};
    // The order matters: the default action must be set before the signal is unblocked and raised,
    // or a pending or raised signal would enter CrashSignalHandler again.
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signalNumber, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signalNumber);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    raise(signalNumber);
}

// A filter that does not finish in time: the crash ends the process as if
// the filter had returned.
void CrashFilterTimeout(int) { ContinueDefaultHandling(g_Crash.filterSignal); }

// Gives the filter ten seconds. If it returns, or faults and is thrown back to guards[0], the
// alarm is cancelled and the caller goes on; if it hangs, SIGALRM ends the process with the
// original signal. Sent signals reach the filter too, with code 0.
void RunCrashFilter(int signalNumber, uint32_t code, const siginfo_t* info, const void* raw) {
    const CrashFilter filter = g_Crash.filter.load();
    if (filter == nullptr) return;
    SCrashFilterInfo filterInfo;
    filterInfo.signalNumber = signalNumber;
    filterInfo.exceptionCode = code;
    filterInfo.faultAddress = info != nullptr ? reinterpret_cast<uintptr_t>(info->si_addr) : 0;
    filterInfo.programCounter = ReadFaultContext(info, raw).pc;
    g_Crash.filterSignal = signalNumber;
    struct sigaction timeout {};
    timeout.sa_handler = CrashFilterTimeout;
    sigemptyset(&timeout.sa_mask);
    sigaction(SIGALRM, &timeout, nullptr);
    alarm(10);
    if (sigsetjmp(g_Crash.guards[0], 1) == 0) {
        g_Crash.guardDepth = 1;
        filter(filterInfo);
    }
    g_Crash.guardDepth = 0;
    alarm(0);
}

// Sorts arrivals four ways. A fault under an armed guard of the owner jumps out of the step; the
// first crash claims the report; a fault of the owner outside the guards goes straight to the
// default action, which prevents endless recursion; another thread sleeps, so it cannot end the
// process before the report is complete.
void CrashSignalHandler(int signalNumber, siginfo_t* info, void* raw) {
    if (g_Crash.guardDepth > 0 && pthread_equal(g_Crash.owner, pthread_self())) {
        // A fault inside a guarded step of the report: skip the step.
        siglongjmp(g_Crash.guards[g_Crash.guardDepth - 1], 1);
    }
    int expected = 0;
    if (!g_Crash.entered.compare_exchange_strong(expected, 1)) {
        if (pthread_equal(g_Crash.owner, pthread_self())) {
            ContinueDefaultHandling(signalNumber);
            return;
        }
        // Another thread is writing its report and will end the process.
        for (;;) pause();
    }
    g_Crash.owner = pthread_self();
    const int savedErrno = errno;
    const uint32_t code = TopLevelExceptionFilter(signalNumber, info, raw);
    RunCrashFilter(signalNumber, code, info, raw);
    errno = savedErrno;
    ContinueDefaultHandling(signalNumber);
}

void TerminateHandler() {
    g_Crash.terminateCalled = 1;
    // A previous handler normally aborts by itself; the abort below covers one that returns, which
    // a terminate handler must not do.
    if (g_Crash.previousTerminate != nullptr) g_Crash.previousTerminate();
    abort();
}

}  // namespace

const char* GetExceptionName(uint32_t code) {
    for (const SExceptionName& entry : kExceptionNames) {
        if (entry.code == code) return entry.name;
    }
    return "an unknown";
}

// Tells a stack overflow from another bad access by how close the address lies to the stack
// pointer. An address equal to the pointer or 4096 bytes below it counts; one exactly 256 KiB
// below or 64 KiB above does not, as both limits are exclusive. Comparing first keeps the unsigned
// subtraction from wrapping. A pointer of 0 means it is unknown, and the answer is false.
bool IsStackFaultAddress(uintptr_t faultAddress, uintptr_t stackPointer) {
    constexpr uintptr_t kBelow = 256 * 1024;  // a frame pushed below the pointer
    constexpr uintptr_t kAbove = 64 * 1024;   // a large frame touched from its top
    if (stackPointer == 0) return false;
    if (faultAddress < stackPointer) return stackPointer - faultAddress < kBelow;
    return faultAddress - stackPointer < kAbove;
}

// The signal code refines only SIGBUS, SIGFPE and SIGILL. One without a case of its own gets the
// general member of its group, such as invalid operation for SIGFPE. A signal that is not listed
// gives 0.
uint32_t ExceptionCodeFromSignal(int signalNumber, int signalCode, bool stackFault) {
    switch (signalNumber) {
        case SIGSEGV:
            return stackFault ? ExceptionStackOverflow : ExceptionAccessViolation;
        case SIGBUS:
            return signalCode == BUS_ADRALN ? ExceptionDatatypeMisalignment : ExceptionInPageError;
        case SIGFPE:
            switch (signalCode) {
                case FPE_INTDIV: return ExceptionIntegerDivideByZero;
                case FPE_INTOVF: return ExceptionIntegerOverflow;
                case FPE_FLTDIV: return ExceptionFloatDivideByZero;
                case FPE_FLTOVF: return ExceptionFloatOverflow;
                case FPE_FLTUND: return ExceptionFloatUnderflow;
                case FPE_FLTRES: return ExceptionFloatInexactResult;
                case FPE_FLTSUB: return ExceptionArrayBoundsExceeded;
                default: return ExceptionFloatInvalidOperation;
            }
        case SIGILL:
            return (signalCode == ILL_PRVOPC || signalCode == ILL_PRVREG) ? ExceptionPrivilegedInstruction
                                                                          : ExceptionIllegalInstruction;
        case SIGABRT:
            return g_Crash.terminateCalled != 0 ? ExceptionCppException : ExceptionFatalAppExit;
        case SIGTRAP:
            return ExceptionBreakpoint;
        default:
            return 0;
    }
}

void SetCrashDumpLocation(const char* folder, const char* name) {
    g_Crash.dumpFolder = folder;
    g_Crash.dumpName = name;
}

// Joins folder and name with nothing between them, so the folder must bring its own trailing
// separator. The parts after the year are padded to two digits: month 3 is written as 03.
CStr MakeMiniDumpFileName(const CStr& folder, const CStr& name, const SLocalTime& time) {
    CStr path(folder);
    path.Append(name);
    char stamp[64];
    SafeFormat(stamp, sizeof stamp, "_%d-%02d-%02d_%02d-%02d-%02d.dmp", time.year, time.month, time.day, time.hour,
               time.minute, time.second);
    path.Append(stamp);
    return path;
}

void WriteMiniDump(bool /*withExceptionInformation*/) {
    if (!LoadDebugLibrary()) {
        LogWrite("\n\nCan't write minidump (dbghelp.dll not loaded)!\n\n");
        return;
    }
    // The C library offers no minidump writer.
    LogWrite("\n\nCan't write minidump (MiniDumpWriteDumpEx() not available)!\n\n");
}

bool LoadDebugLibrary() {
    // The stack walker and the symbol lookup are part of the C library.
    int expected = 0;
    g_Crash.debugLibrary.compare_exchange_strong(expected, 1);
    return g_Crash.debugLibrary.load() == 1;
}

bool InitSymbols() {
    // The first outcome is final: a failed try leaves -1 and is not repeated.
    if (g_Crash.symbols.load() != 0) return g_Crash.symbols.load() == 1;
    if (!LoadDebugLibrary()) {
        g_Crash.symbols.store(-1);
        return false;
    }
    // The first walk loads the unwinder; later walks (in a signal handler)
    // must not have to.
    void* frames[4];
    const int count = backtrace(frames, 4);
    Dl_info info{};
    if (count > 0) dladdr(frames[0], &info);
    LoadProgramSymbols();
    g_Crash.symbols.store(count > 0 ? 1 : -1);
    return count > 0;
}

bool AreSymbolsInitialised() { return g_Crash.symbols.load() == 1; }

uint16_t GetCodeSegment() {
#if defined(__x86_64__) || defined(__i386__)
    uint16_t cs = 0;
    __asm__ volatile("mov %%cs, %0" : "=r"(cs));
    return cs;
#else
    return 0;
#endif
}

// Writes name+offset with the offset in decimal: a symbol starting at 0x401000 and a counter of
// 0x401010 give "+16". The program's own symbols are asked first, then dladdr, which knows only
// dynamic symbols. Returns 0 and leaves an empty string when neither finds a name or the counter
// is 0. With demangle set the call allocates, so a signal handler must pass false.
size_t FormatSymbolText(char* buffer, size_t size, uintptr_t programCounter, bool demangle) {
    if (buffer == nullptr || size == 0) return 0;
    buffer[0] = '\0';
    if (programCounter == 0) return 0;
    const char* name = nullptr;
    uintptr_t start = 0;
    if (!FindProgramSymbol(programCounter, name, start)) {
        Dl_info info{};
        if (dladdr(reinterpret_cast<void*>(programCounter), &info) == 0 || info.dli_sname == nullptr) return 0;
        name = info.dli_sname;
        start = reinterpret_cast<uintptr_t>(info.dli_saddr);
    }
    const unsigned displacement = static_cast<unsigned>(programCounter - start);
    if (demangle) {
        int status = -1;
        char* readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
        if (status == 0 && readable != nullptr) {
            const size_t n = SafeFormat(buffer, size, "%.999s+%u", readable, displacement);
            free(readable);
            return n;
        }
        free(readable);
    }
    // Also reached when demangling fails, as for plain C names. With at most 999 characters of
    // name, the "+", up to 10 digits and the end mark, the text needs 1011 bytes and fits the
    // exception report's 1024-byte buffer.
    return SafeFormat(buffer, size, "%.999s+%u", name, displacement);
}

// Builds one line from address, symbol and module. With CS 0x33, counter 0x401010, main at
// 0x401000 and a module "game" based at 0x400000 it gives "0033:00401010  main+16  (game+0x1010)".
// A symbol or module that cannot be found is left out. The offset from the base still identifies
// the place when the module loads elsewhere next time.
size_t FormatFrameText(char* buffer, size_t size, uintptr_t programCounter, uint16_t codeSegment, bool demangle) {
    if (buffer == nullptr || size == 0) return 0;
    size_t n = SafeFormat(buffer, size, "%04x:%08lx  ", codeSegment, static_cast<unsigned long>(programCounter));
    const size_t symbolLength = FormatSymbolText(buffer + n, size - n, programCounter, demangle);
    n += symbolLength;
    Dl_info info{};
    if (programCounter != 0 && dladdr(reinterpret_cast<void*>(programCounter), &info) != 0 &&
        info.dli_fname != nullptr) {
        const char* module = info.dli_fname[0] != '\0' ? SafeBaseName(info.dli_fname) : g_Crash.programName;
        const unsigned long offset =
            static_cast<unsigned long>(programCounter - reinterpret_cast<uintptr_t>(info.dli_fbase));
        n += SafeFormat(buffer + n, size - n, "%s(%s+0x%lx)", symbolLength > 0 ? "  " : "", module, offset);
    }
    return n;
}

// Prepares the report data before the first sigaction, so a fault right after it finds them
// complete. The alternate stack applies only to the calling thread; another thread gets one
// through CThreadCrashStack. A second call in the same process does nothing.
void InstallCrashHandler() {
    const pid_t self = getpid();
    if (g_Crash.installed.load() && g_Crash.installedIn == self) return;
    LoadDebugLibrary();
    InitSymbols();
    PrimeLocalTime();

    const CStr path = GetProgramPath();
    const CStr name = GetProgramFileName();
    SafeFormat(g_Crash.programPath, sizeof g_Crash.programPath, "%s", path.c_str());
    SafeFormat(g_Crash.programName, sizeof g_Crash.programName, "%s", name.IsEmpty() ? "Unknown" : name.c_str());
    g_Crash.programStamp = path.IsEmpty() ? 0 : GetModuleTimeStamp(path.c_str());

    stack_t altStack{};
    altStack.ss_sp = g_AltStack;
    altStack.ss_size = sizeof g_AltStack;
    sigaltstack(&altStack, nullptr);

    struct sigaction action {};
    action.sa_sigaction = CrashSignalHandler;
    // SA_NODEFER lets a fault inside the report reach the handler again,
    // which skips the step that faulted.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (int s : kHandledSignals) sigaction(s, &action, nullptr);

    std::terminate_handler previous = std::set_terminate(TerminateHandler);
    // On a repeat in a forked child the previous handler is already TerminateHandler; storing it
    // would make it call itself without end.
    if (previous != TerminateHandler) g_Crash.previousTerminate = previous;
    g_Crash.installedIn = self;
    g_Crash.installed.store(true);
}

bool IsCrashHandlerInstalled() { return g_Crash.installed.load(); }

CrashFilter SetCrashFilter(CrashFilter filter) { return g_Crash.filter.exchange(filter); }

CrashFilter GetCrashFilter() { return g_Crash.filter.load(); }

// Gives the constructing thread a mapped alternate stack and keeps the former one in m_Previous.
// If mapping or switching fails, the thread goes on with what it had. Build and destroy the object
// on the same thread, because sigaltstack acts on the calling thread only.
CThreadCrashStack::CThreadCrashStack() {
    void* memory = mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return;
    stack_t stack{};
    stack.ss_sp = memory;
    stack.ss_size = kAltStackSize;
    if (sigaltstack(&stack, &m_Previous) != 0) {
        munmap(memory, kAltStackSize);
        return;
    }
    m_Base = memory;
}

CThreadCrashStack::~CThreadCrashStack() {
    if (m_Base == nullptr) return;
    // Back to what the thread had (none for a thread of its own).
    if ((m_Previous.ss_flags & SS_DISABLE) != 0 || m_Previous.ss_sp == nullptr) {
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        sigaltstack(&off, nullptr);
    } else {
        sigaltstack(&m_Previous, nullptr);
    }
    // Must follow the switch above: a signal delivered on an unmapped stack could not be handled.
    munmap(m_Base, kAltStackSize);
}

}  // namespace Tw

// The run-time calls this when a pure virtual function is called (through
// an object under construction or destruction).
extern "C" void __cxa_pure_virtual() {
    if (Tw::IsCrashHandlerInstalled()) {
        Tw::LogPrintf(
            "\n\nPure virtual function called! The return address to the function where the problem occurred is "
            "0x%08lx.\n\n",
            static_cast<unsigned long>(reinterpret_cast<uintptr_t>(__builtin_return_address(0))));
        Tw::ReportError(0x21, nullptr, 0, nullptr, "Pure virtual function call!");
        // _exit skips exit handlers and static destructors, so no further cleanup code runs after
        // the faulty call.
        _exit(1);
    }
    // A plain write to the error stream needs no log, which suits a call made before the handler
    // is installed.
    static const char text[] = "pure virtual method called\n";
    (void)!::write(2, text, sizeof text - 1);
    std::terminate();
}
