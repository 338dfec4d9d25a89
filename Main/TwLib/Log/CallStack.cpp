#include "TwLib/Log/CallStack.h"

#include <atomic>
#include <cstdlib>
#include <execinfo.h>

#include "TwLib/Log/LogWriter.h"

namespace Tw {
namespace {
std::atomic<int> g_DumpCounter{-1};
}

void DumpCallStack() {
    if (g_DumpCounter.fetch_add(1) + 1 == 0) {
        LogWrite("\n\nDumping call stack...\n\n");
        void* frames[32];
        const int count = backtrace(frames, 32);
        LogWrite("\n\nStack dump:\n\n");
        if (count <= 1) {
            LogWrite("Stack dump not available.\n");
        } else {
            char** symbols = backtrace_symbols(frames, count);
            // Frame 0 is this function.
            const int shown = count - 1 > 24 ? 24 : count - 1;
            for (int i = 1; i <= shown; ++i) {
                if (symbols != nullptr) {
                    LogPrintf("  %s\n", symbols[i]);
                } else {
                    LogPrintf("  %p\n", frames[i]);
                }
            }
            if (count - 1 > 24) LogWrite("  <...>\n");
            free(symbols);
        }
        LogWrite("\n\nDumping of call stack finished.\n\n");
    }
    g_DumpCounter.fetch_sub(1);
}

}  // namespace Tw
