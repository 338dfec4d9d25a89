/*
 * Reads and writes typed values in registry hives through an exchangeable store. A read or write
 * first builds the key path with MakeKeyPath, then lets ForEachHive try the hives of the scope
 * until one succeeds; GetRegistryStore picks the installed or the default store. Numbers and texts
 * are converted here to and from little-endian bytes, so a store handles only a kind and raw data.
 * The engine key must be set before InitDevelopmentMachineFlag, which reads below it.
 */
#include "TwLib/System/Registry.h"

#include <atomic>
#include <memory>

#include "TwLib/Strings/Utf.h"
#include "TwLib/System/FileRegistryStore.h"

namespace Tw {
namespace {

// Null stands for the default store; an installed one is not owned here and must outlive its use.
IRegistryStore* g_Store = nullptr;
CStr g_EngineKey;
bool g_DevelopmentMachine = false;

IRegistryStore& DefaultStore() {
    static CFileRegistryStore store{CStr(), CStr()};
    return store;
}

// The hives a scope asks, in order; answers their count.
int ScopeHives(int32_t scope, ERegistryHive hives[2]) {
    switch (scope) {
        case RegistryScopeLocalMachine:
            hives[0] = RegistryHiveLocalMachine;
            return 1;
        case RegistryScopeCurrentUser:
        case RegistryScopeCurrentUserOnly:
            hives[0] = RegistryHiveCurrentUser;
            return 1;
        case RegistryScopeUserThenMachine:
            hives[0] = RegistryHiveCurrentUser;
            hives[1] = RegistryHiveLocalMachine;
            return 2;
        // An unknown scope asks no hive, so reads and writes with it fail.
        default:
            return 0;
    }
}

// Base key, "\\" unless the base ends with one, and the subkey; false for
// an empty base key or value name and for a path beyond the limit.
bool MakeKeyPath(const char* baseKey, const char* subKey, const char* valueName, CStr& path) {
    if (baseKey == nullptr || baseKey[0] == '\0' || valueName == nullptr || valueName[0] == '\0') return false;
    path = baseKey;
    if (subKey != nullptr && subKey[0] != '\0') {
        // The base is not empty here, so the index is valid. Base "A" and base "A\" both give
        // "A\B" with the subkey "B".
        if (path[path.GetLength() - 1] != '\\') path.Append("\\");
        path.Append(subKey);
    }
    return path.GetLength() <= kMaxRegistryKeyPath;
}

// visit answers true to end the search; false moves on to the next hive, and running out of hives
// is the failure.
template <typename TVisit>
bool ForEachHive(int32_t scope, TVisit visit) {
    ERegistryHive hives[2];
    const int count = ScopeHives(scope, hives);
    for (int i = 0; i < count; ++i) {
        if (visit(hives[i])) return true;
    }
    return false;
}

}  // namespace

IRegistryStore* SetRegistryStore(IRegistryStore* store) {
    // The answer is never null: with nothing installed it is the default store, which can be
    // handed back later to return to it.
    IRegistryStore* previous = g_Store != nullptr ? g_Store : &DefaultStore();
    g_Store = store;
    return previous;
}

IRegistryStore& GetRegistryStore() { return g_Store != nullptr ? *g_Store : DefaultStore(); }

bool ReadRegistryDword(int32_t scope, const char* baseKey, const char* subKey, const char* valueName,
                       uint32_t& result) {
    CStr path;
    if (!MakeKeyPath(baseKey, subKey, valueName, path)) return false;
    const CStr name(valueName);
    return ForEachHive(scope, [&](ERegistryHive hive) {
        SRegistryValue value;
        if (!GetRegistryStore().QueryValue(hive, path, name, value)) return false;
        // A value of another kind or size counts as missing, so the next hive is still asked;
        // result keeps its old content if none fits.
        if (value.kind != RegistryValueDword || value.data.size() != 4) return false;
        // The bytes 01 02 00 00 give 0x00000201, that is 513, whatever the processor's own byte
        // order.
        result = static_cast<uint32_t>(value.data[0]) | (static_cast<uint32_t>(value.data[1]) << 8) |
                 (static_cast<uint32_t>(value.data[2]) << 16) | (static_cast<uint32_t>(value.data[3]) << 24);
        return true;
    });
}

bool ReadRegistryString(int32_t scope, const char* baseKey, const char* subKey, const char* valueName,
                        CStr& result) {
    CStr path;
    bool found = false;
    if (MakeKeyPath(baseKey, subKey, valueName, path)) {
        const CStr name(valueName);
        found = ForEachHive(scope, [&](ERegistryHive hive) {
            SRegistryValue value;
            if (!GetRegistryStore().QueryValue(hive, path, name, value)) return false;
            // The value must fit the reading buffer of 511 characters and
            // its terminator.
            if (value.kind != RegistryValueString || value.data.size() > (kMaxRegistryStringChars + 1) * 2) {
                return false;
            }
            std::u16string units;
            // An odd last byte is ignored, and reading ends at the first zero unit or at the end
            // of the data, so a missing terminator is accepted.
            for (size_t i = 0; i + 1 < value.data.size(); i += 2) {
                const char16_t u = static_cast<char16_t>(value.data[i] | (value.data[i + 1] << 8));
                if (u == 0) break;
                units.push_back(u);
            }
            result.AssignUtf16(units.data(), units.size());
            return true;
        });
    }
    if (!found) result.Clear();
    return found;
}

bool WriteRegistryString(int32_t scope, const char* baseKey, const char* subKey, const char* valueName,
                         const char* text) {
    CStr path;
    if (!MakeKeyPath(baseKey, subKey, valueName, path)) return false;
    SRegistryValue value;
    value.kind = RegistryValueString;
    // A null text is written as an empty one, which leaves just the two terminator bytes.
    for (char16_t u : Utf8ToUtf16(text != nullptr ? text : "")) {
        value.data.push_back(static_cast<uint8_t>(u & 0xFF));
        value.data.push_back(static_cast<uint8_t>(u >> 8));
    }
    value.data.push_back(0);
    value.data.push_back(0);
    const CStr name(valueName);
    // With the scope of user then machine, the machine hive is written only when the user hive
    // refuses.
    return ForEachHive(scope, [&](ERegistryHive hive) { return GetRegistryStore().SetValue(hive, path, name, value); });
}

bool WriteRegistryDword(int32_t scope, const char* baseKey, const char* subKey, const char* valueName,
                        uint32_t number) {
    CStr path;
    if (!MakeKeyPath(baseKey, subKey, valueName, path)) return false;
    SRegistryValue value;
    value.kind = RegistryValueDword;
    // Lowest byte first, the order ReadRegistryDword expects: 513 becomes 01 02 00 00.
    for (int b = 0; b < 4; ++b) value.data.push_back(static_cast<uint8_t>(number >> (8 * b)));
    const CStr name(valueName);
    return ForEachHive(scope, [&](ERegistryHive hive) { return GetRegistryStore().SetValue(hive, path, name, value); });
}

void SetEngineRegistryKey(const char* key) { g_EngineKey = key; }

const CStr& GetEngineRegistryKey() { return g_EngineKey; }

void InitDevelopmentMachineFlag() {
    uint32_t value = 0;
    // An empty engine key makes the read fail, which leaves the flag false. Later registry changes
    // show only after another call.
    g_DevelopmentMachine = ReadRegistryDword(RegistryScopeLocalMachine, g_EngineKey.c_str(), "Development",
                                             "DevelopmentMachine", value) &&
                           value != 0;
}

bool IsDevelopmentMachine() { return g_DevelopmentMachine; }

}  // namespace Tw
