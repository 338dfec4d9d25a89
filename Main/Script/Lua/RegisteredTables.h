#pragma once
// The process-wide set of table names that the host itself puts into
// states (the standard libraries and every registered binding table).  The
// state persistence leaves these tables out of a save.  It only grows.

#include <set>

#include "TwLib/Strings/Str.h"

namespace EScr {

const std::set<Tw::CStr>& GetRegisteredTableSet();
void AddRegisteredTable(const char* name);
bool IsRegisteredTable(const char* name);

}  // namespace EScr
