#pragma once

namespace Tw {

// Writes the memory figures of the system and the process to the log.
void WriteMemoryStatus();

}  // namespace Tw
