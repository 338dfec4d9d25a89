#pragma once
// The function symbols of the program file itself (its ELF symbol table),
// so that call stacks name functions the dynamic symbol table leaves out
// (internal and static functions).  Loaded once outside any signal
// handler; lookups never allocate.

#include <cstdint>

namespace Tw {

// Reads the program's symbol table (once).  Answers whether one was found.
bool LoadProgramSymbols();

// The function holding the address: its (mangled) name and start address.
// Safe in a signal handler once loading has finished.
bool FindProgramSymbol(uintptr_t address, const char*& name, uintptr_t& start);

}  // namespace Tw
