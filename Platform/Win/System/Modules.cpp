/*
 * Simulates library loading with two tables, one of registered fakes and one of loaded handles. A
 * load turns a name into a handle with a reference count; an entry lookup goes from the handle
 * back to the name and from there to the fake. The host's own loader is not called.
 */
#include "Platform/Win/System/Modules.h"

#include <cctype>
#include <cstdint>

#include "Platform/Win/System/LastError.h"
#include "Platform/Win/Ui/Messages.h"

namespace Platform::Win {
namespace {

struct SFakeModule {
    std::map<std::string, void*> entries;
};

struct SLoadedModule {
    std::string name;
    int references = 0;
};

struct SModuleTable {
    std::map<std::string, SFakeModule> fakes;     // by lower-case name
    std::map<uintptr_t, SLoadedModule> loaded;    // by handle number
    // Starts at 1 so that no handle equals null, and only grows, so the number of a freed handle
    // is not handed out again soon.
    uintptr_t nextHandle = 1;
};

SModuleTable& Modules() {
    static SModuleTable table;
    return table;
}

std::string ModuleKey(std::string_view name) {
    std::string key(name);
    // tolower needs a value in the range of unsigned char, so a negative char is cast first.
    for (char& c : key) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return key;
}

}  // namespace

HMODULE LoadLibrary(std::string_view name) {
    SModuleTable& table = Modules();
    const std::string key = ModuleKey(name);
    if (table.fakes.count(key) == 0) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // A module that is already loaded keeps its handle: with a fake "a.dll", loading "A.DLL" and
    // then "a.dll" gives one handle with two references.
    for (auto& [handle, module] : table.loaded) {
        if (module.name == key) {
            ++module.references;
            return reinterpret_cast<HMODULE>(handle);
        }
    }
    const uintptr_t handle = table.nextHandle++;
    table.loaded[handle] = SLoadedModule{key, 1};
    return reinterpret_cast<HMODULE>(handle);
}

void* GetProcAddress(HMODULE module, std::string_view entry) {
    SModuleTable& table = Modules();
    const auto loaded = table.loaded.find(reinterpret_cast<uintptr_t>(module));
    if (loaded == table.loaded.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Found by name at each call, so a handle outlives its fake: after UnregisterFakeModules the
    // lookup ends in ERROR_PROC_NOT_FOUND, not ERROR_INVALID_HANDLE.
    const auto fake = table.fakes.find(loaded->second.name);
    if (fake != table.fakes.end()) {
        const auto found = fake->second.entries.find(std::string(entry));
        if (found != fake->second.entries.end()) return found->second;
    }
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
}

BOOL FreeLibrary(HMODULE module) {
    SModuleTable& table = Modules();
    const auto loaded = table.loaded.find(reinterpret_cast<uintptr_t>(module));
    if (loaded == table.loaded.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The last reference removes the handle; using it afterwards gives ERROR_INVALID_HANDLE.
    if (--loaded->second.references == 0) table.loaded.erase(loaded);
    return TRUE;
}

void RegisterFakeModule(std::string_view name, std::map<std::string, void*> entries) {
    Modules().fakes[ModuleKey(name)] = SFakeModule{std::move(entries)};
}

void UnregisterFakeModules() { Modules().fakes.clear(); }

int GetLoadedModuleCount() {
    int count = 0;
    for (const auto& [handle, module] : Modules().loaded) count += module.references;
    return count;
}

}  // namespace Platform::Win
