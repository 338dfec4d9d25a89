#pragma once
// The one place where paths of the program and of the data ("\\" or "/"
// separators, any letter case) become paths of the Linux disk ("/",
// case-sensitive).
//
// - Every "\\" becomes "/".
// - Each segment that does not exist with the exact name is looked up in its
//   folder without regard to ASCII letter case; the rest of a missing path is
//   kept as given (so a file can be created there).
// - A drive-letter path "X:\\..." is mapped through the drive table
//   (SetDriveLetterRoot); a drive that is not mapped gives no disk path.

#include <string>

#include "TwLib/Strings/Str.h"

namespace Tw {

// Converts a disk path (absolute, or relative to the current folder).
// Answers false (leaving an empty result) for a drive letter that is not
// mapped, an embedded terminator or a path too long for the disk.
bool ToDiskPath(std::string_view path, std::string& diskPath);
// Convenience: the disk path, or an empty text when there is none.
std::string ToDiskPath(std::string_view path);

// True for a relative path that stays below the folder it is joined to:
// not absolute, no drive ("x:"), no ".." segment.  Empty segments and "."
// segments are allowed.
bool IsContainedRelativePath(std::string_view path);

// Maps a drive letter (case ignored) to a disk folder; an empty root removes
// the mapping.  No drive is mapped at start.
void SetDriveLetterRoot(char letter, const CStr& root);

// Forgets the cached folder listings used for the case-insensitive lookup.
void ClearDiskPathCache();

}  // namespace Tw
