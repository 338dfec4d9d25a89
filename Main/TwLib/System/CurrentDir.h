#pragma once
// Current-directory helpers over disk paths (UTF-8), and the splitting of
// ";"-separated path lists.

#include <vector>

#include "TwLib/Strings/Str.h"

namespace Tw {

CStr GetCurrentDir();
// True for an empty path (no change); otherwise whether the change worked.
bool SetCurrentDir(const CStr& path);
// False for an empty path; the parent must exist.
bool CreateDir(const CStr& path);
// Appends the non-empty ";"-separated items of text, each cut to 2047 bytes.
void SplitPathList(const char* text, std::vector<CStr>& list);

}  // namespace Tw
