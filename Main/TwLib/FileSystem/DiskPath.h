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
// The path with "/" separators and a mapped drive letter, before any letter
// case is looked up: what ToDiskPath answers when the path exists exactly
// as written.  False (and an empty result) where ToDiskPath answers false.
bool JoinDiskPath(std::string_view path, std::string& joined);
// Convenience: the disk path, or an empty text when there is none.
std::string ToDiskPath(std::string_view path);

// True for a relative path that stays below the folder it is joined to:
// not absolute, no drive ("x:"), no ".." segment.  Empty segments and "."
// segments are allowed.
bool IsContainedRelativePath(std::string_view path);

// Maps a drive letter (case ignored) to a disk folder; an empty root removes
// the mapping.  No drive is mapped at start.
void SetDriveLetterRoot(char letter, const CStr& root);

// A relative path below a root folder looked up through the cached listings
// of the folders on its way: Found with the path as the disk spells it,
// Missing when a listing shows that a name is not there (no system call
// once the listings are checked), Unknown when the path cannot be looked up
// this way (".", ".." or empty segments, a folder that cannot be listed);
// the caller then goes through ToDiskPath.
enum class EFolderLookup { Found, Missing, Unknown };
EFolderLookup LookupBelowFolder(std::string_view root, std::string_view relative, std::string& diskPath);

// While one of these lives, each cached folder listing is checked against the
// disk (its change time) at most once: lookups in a burst, such as loading the
// type data, cost no system call for what the listings already answer.  A
// change made on the disk during the burst may not be seen before it ends.
// Outside a burst every lookup checks the folders it passes.
class CFileLookupBurst {
public:
    CFileLookupBurst();
    ~CFileLookupBurst();
    CFileLookupBurst(const CFileLookupBurst&) = delete;
    CFileLookupBurst& operator=(const CFileLookupBurst&) = delete;
};

// Opens a disk path that LookupBelowFolder found (open(2)'s flags; the
// handle, or -1 with errno set).  Within a lookup burst the file is opened
// relative to its folder, which stays open until the burst ends, so that
// the system walks one segment of the path instead of all of them.
int OpenFoundPath(const std::string& diskPath, int flags);

// The lookup burst going on: a number no earlier burst had, or 0 outside a
// burst.  Other caches that may serve what they read once during a burst
// (archive bytes) key their contents by it.
uint64_t GetCurrentFileLookupBurst();

// Forgets the cached folder listings used for the case-insensitive lookup.
void ClearDiskPathCache();

}  // namespace Tw
