/*
 * Logs the calling thread's stack on request. The asker captures its own raw frame addresses,
 * starts a helper thread that turns them into text and writes them, and waits in a join. That wait
 * lets the snapshot live on the asker's stack and be read without a lock. A counter turns away
 * overlapping requests.
 */
#include "TwLib/Log/CallStack.h"

#include <atomic>
#include <execinfo.h>
#include <pthread.h>

#include "TwLib/Errors/UserNotify.h"
#include "TwLib/Log/CrashHandler.h"
#include "TwLib/Log/LogWriter.h"

namespace Tw {
namespace {

constexpr int kMaxDumpFrames = 24;
constexpr int kCallStackMaxFrames = 64;

// Starts at -1, so the first request raises it to 0 and runs; one arriving meanwhile gets 1 and is
// turned away. Both undo their step at the end.
std::atomic<int> g_DumpCounter{-1};

// The asking thread's frames, taken by the asking thread itself; the dump
// thread symbolises and writes them while the asker waits.
struct SStackSnapshot {
    void* frames[kCallStackMaxFrames];
    int count;
    uint16_t codeSegment;
};

void* TraceStackDumpThreadProc(void* argument) {
    // An alternate signal stack belongs to one thread, so this thread needs its own for a fault
    // while formatting.
    const CThreadCrashStack crashStack;
    const SStackSnapshot& snapshot = *static_cast<const SStackSnapshot*>(argument);
    GetUserNotifySink().DebugOutput("TraceStackDumpThreadProc()...\n");
    bool wroteFrame = false;
    if (snapshot.count < 0) {
        LogWrite("Failed to get context for stack dump.\n");
    } else {
        LogWrite("\n\nStack dump:\n\n");
        if (snapshot.count == 0) {
            LogWrite("Stack dump not available.\n");
        }
        for (int i = 0; i < snapshot.count; ++i) {
            // Frames 0 to 23 are written; a 25th becomes the mark.
            if (i == kMaxDumpFrames) {
                LogWrite("  <...>\n");
                break;
            }
            char text[1024];
            FormatFrameText(text, sizeof text, reinterpret_cast<uintptr_t>(snapshot.frames[i]),
                            snapshot.codeSegment, true);
            LogPrintf("  %s\n", text);
            wroteFrame = true;
        }
    }
    LogWrite("\n");
    WriteMiniDump(false);
    GetUserNotifySink().DebugOutput("TraceStackDumpThreadProc() finished!\n");
    return wroteFrame ? reinterpret_cast<void*>(1) : nullptr;
}

// Not inlined: the walk leaves out exactly this one frame.
__attribute__((noinline)) void TakeSnapshot(SStackSnapshot& snapshot) {
    // One slot more than the snapshot holds, so dropping entry 0 still leaves up to 64 frames.
    void* frames[kCallStackMaxFrames + 1];
    const int count = backtrace(frames, kCallStackMaxFrames + 1);
    snapshot.count = 0;
    for (int i = 1; i < count && snapshot.count < kCallStackMaxFrames; ++i) {
        snapshot.frames[snapshot.count++] = frames[i];
    }
    snapshot.codeSegment = GetCodeSegment();
}

}  // namespace

void DumpCallStack() {
    if (g_DumpCounter.fetch_add(1) + 1 == 0 && InitSymbols()) {
        LogWrite("\n\nDumping call stack...\n\n");
        SStackSnapshot snapshot;
        TakeSnapshot(snapshot);
        pthread_t thread;
        if (pthread_create(&thread, nullptr, TraceStackDumpThreadProc, &snapshot) == 0) {
            pthread_join(thread, nullptr);
            LogWrite("\n\nDumping of call stack finished.\n\n");
        } else {
            LogWrite("\n\nFailed to create thread for dumping call stack!\n\n");
        }
    }
    g_DumpCounter.fetch_sub(1);
}

}  // namespace Tw
