#pragma once
// The optional start-up checkpoint hook: loaders report their progress
// (a source identifier, a step number and a value) to whoever installed a
// hook, for example a splash screen; without a hook the call does nothing.

#include <cstdint>

namespace Tw {

using InitCheckpointHook = void (*)(const char* sourceFile, int32_t line, int32_t value);

// Installs the hook (null removes it); answers the previous one.
InitCheckpointHook SetInitCheckpointHook(InitCheckpointHook hook);
InitCheckpointHook GetInitCheckpointHook();

void InitCheckpoint(const char* sourceFile, int32_t line, int32_t value);

}  // namespace Tw
