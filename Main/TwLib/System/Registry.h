#pragma once
// Registry values of the current user and of the local machine below a
// caller's base key.  A scope chooses the hives asked, in order:
//   0 local machine; 1 current user; 2 current user, then local machine;
//   3 current user.
// The values live in a registry store; the default store keeps each hive in
// a file (see FileRegistryStore.h).  Registry operations never throw.

#include <cstdint>
#include <vector>

#include "TwLib/Strings/Str.h"

namespace Tw {

enum ERegistryScope : int32_t {
    RegistryScopeLocalMachine = 0,
    RegistryScopeCurrentUser = 1,
    RegistryScopeUserThenMachine = 2,
    RegistryScopeCurrentUserOnly = 3,
};

enum ERegistryHive : int32_t {
    RegistryHiveCurrentUser = 0,
    RegistryHiveLocalMachine = 1,
};

// Value kinds, numbered as the registry numbers them.
enum ERegistryValueKind : uint32_t {
    RegistryValueString = 1,  // UTF-16 text with its terminator
    RegistryValueBinary = 3,
    RegistryValueDword = 4,   // 4 bytes, little-endian
};

// Key paths are at most this long.
constexpr uint32_t kMaxRegistryKeyPath = 511;
// Text values are read up to this many UTF-16 characters.
constexpr uint32_t kMaxRegistryStringChars = 511;

struct SRegistryValue {
    uint32_t kind = 0;
    std::vector<uint8_t> data;
};

// Where values are kept.  Key paths and value names compare without regard
// to ASCII letter case.
class IRegistryStore {
public:
    virtual ~IRegistryStore() = default;
    // False when the key or the value does not exist.
    virtual bool QueryValue(ERegistryHive hive, const CStr& keyPath, const CStr& name, SRegistryValue& value) = 0;
    // Creates the key when missing and sets the value; false when the hive
    // cannot be written.
    virtual bool SetValue(ERegistryHive hive, const CStr& keyPath, const CStr& name, const SRegistryValue& value) = 0;
    // True when the key exists, by itself or as the parent of another key.
    virtual bool KeyExists(ERegistryHive hive, const CStr& keyPath) = 0;
    // Creates the key (its parents exist with it) when missing; false when
    // the hive cannot be written.
    virtual bool CreateKey(ERegistryHive hive, const CStr& keyPath) = 0;
};

// Installs a store (null restores the default file store); answers the
// previous one.  The caller keeps ownership.
IRegistryStore* SetRegistryStore(IRegistryStore* store);
IRegistryStore& GetRegistryStore();

// True when the value exists as a 32-bit number of 4 bytes in the first
// hive of the scope that has it.
bool ReadRegistryDword(int32_t scope, const char* baseKey, const char* subKey, const char* valueName,
                       uint32_t& result);
// True when the value exists as a text of at most 511 characters; the
// result is emptied on failure.
bool ReadRegistryString(int32_t scope, const char* baseKey, const char* subKey, const char* valueName, CStr& result);
// Writes a text value into the first hive of the scope where that works.
bool WriteRegistryString(int32_t scope, const char* baseKey, const char* subKey, const char* valueName,
                         const char* text);
bool WriteRegistryDword(int32_t scope, const char* baseKey, const char* subKey, const char* valueName,
                        uint32_t value);

// The engine's key below which its values live (the program sets it at
// start, e.g. "Software\\Varnel\\Kelmarsh"); empty by default.
void SetEngineRegistryKey(const char* key);
const CStr& GetEngineRegistryKey();

// The development-machine flag: false unless InitDevelopmentMachineFlag
// found the local machine's value DevelopmentMachine (a non-zero number)
// under the engine's key, subkey Development.
void InitDevelopmentMachineFlag();
bool IsDevelopmentMachine();

}  // namespace Tw
