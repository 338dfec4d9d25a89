#pragma once

namespace Tw {

// Writes the current thread's call stack into the log.  Only one dump runs
// at a time; a second request while one runs writes nothing.
void DumpCallStack();

}  // namespace Tw
