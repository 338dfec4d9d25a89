/*
 * Keeps the table names in one function-local static set, built on first use, so it exists
 * whenever a name is added; null names are ignored.
 */
#include "Script/Lua/RegisteredTables.h"

namespace EScr {
namespace {

std::set<Tw::CStr>& TableSet() {
    static std::set<Tw::CStr> tables;
    return tables;
}

}  // namespace

const std::set<Tw::CStr>& GetRegisteredTableSet() { return TableSet(); }

void AddRegisteredTable(const char* name) {
    if (name == nullptr) return;
    TableSet().insert(Tw::CStr(name));
}

bool IsRegisteredTable(const char* name) {
    if (name == nullptr) return false;
    return TableSet().count(Tw::CStr(name)) != 0;
}

}  // namespace EScr
