/*
 * Keeps one process-wide hook pointer, null at start; a report is a direct call through it, and
 * installing a hook replaces the earlier one.
 */
#include "TwLib/System/InitCheckpoint.h"

namespace Tw {

namespace {
InitCheckpointHook g_Hook = nullptr;
}  // namespace

InitCheckpointHook SetInitCheckpointHook(InitCheckpointHook hook) {
    const InitCheckpointHook previous = g_Hook;
    g_Hook = hook;
    return previous;
}

InitCheckpointHook GetInitCheckpointHook() { return g_Hook; }

void InitCheckpoint(const char* sourceFile, int32_t line, int32_t value) {
    if (g_Hook != nullptr) g_Hook(sourceFile, line, value);
}

}  // namespace Tw
