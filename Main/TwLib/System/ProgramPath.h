#pragma once
#include "TwLib/Strings/Str.h"

namespace Tw {

// The program file's full path (at most 1024 bytes); empty when unknown.
CStr GetProgramPath();
// The part of the program path after the last "\\", "/" or ":".
CStr GetProgramFileName();
// The program's folder, without a trailing separator.
CStr GetProgramFolder();

}  // namespace Tw
