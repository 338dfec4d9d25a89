#pragma once
// Loading libraries by name.  No library of the host is ever loaded: the
// only modules are the fakes that tests register, so a probe for a
// vendor's driver library answers "not loadable" unless a test says
// otherwise.  Names compare without regard to letter case.

#include <map>
#include <string>
#include <string_view>

#include "Platform/Win/Ui/Types.h"

namespace Platform::Win {

using HMODULE = struct ModuleObject*;

// Null with GetLastError() ERROR_MOD_NOT_FOUND unless a fake of that name
// is registered; each successful load counts a reference.
HMODULE LoadLibrary(std::string_view name);
// Null with ERROR_PROC_NOT_FOUND for an entry the module does not have.
void* GetProcAddress(HMODULE module, std::string_view entry);
BOOL FreeLibrary(HMODULE module);

// Tests: a module that LoadLibrary answers, with its entry points.
void RegisterFakeModule(std::string_view name, std::map<std::string, void*> entries);
void UnregisterFakeModules();
// Loaded references still held (a test checks that every load was freed).
int GetLoadedModuleCount();

}  // namespace Platform::Win
