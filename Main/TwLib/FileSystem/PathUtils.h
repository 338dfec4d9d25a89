#pragma once
// Path helpers.  The separators are "\\", "/" and ":" (the last one ends a
// drive name).

#include <cstdint>

#include "TwLib/FileSystem/FileSystem.h"
#include "TwLib/Strings/Str.h"

namespace Tw {

inline bool IsPathSeparator(char c) { return c == '\\' || c == '/' || c == ':'; }
inline bool IsPathSeparator(char16_t c) { return c == u'\\' || c == u'/' || c == u':'; }

// True for "X:..." (a non-empty first character followed by ":") and for
// paths that begin with "\\" or "/"; false for null.
bool IsAbsolutePath(const char* path);
inline bool IsAbsolutePath(const CStr& path) { return IsAbsolutePath(path.c_str()); }

// File name start: behind the last separator (or the start).  Extension
// start: the last "." at or behind the file name start, or the end of the
// text.  A null path gives null for both.
void SplitPath(const char* path, const char** fileNameStart, const char** extensionStart);
void SplitPath(const char16_t* path, const char16_t** fileNameStart, const char16_t** extensionStart);

// The path up to and including its last separator (empty without one).
CStr GetPathDirectory(const CStr& path);
// The file name without folder and extension.
CStr GetPathFileTitle(const CStr& path);
// The extension with its dot (the end of the text when there is none).
const char* GetFileExtension(const char* path);

// Appends "\\" unless the path is empty or ends with a separator.
void AddTrailingBackslash(CStr& path);
// Fixed-buffer form: appends only while there is room for it and the terminator.
void AddTrailingBackslash(char* path, uint32_t bufferSize);

// Lower-cases A to Z and replaces "/" by "\\", in place.
void NormalizePath(char* path);
void NormalizePath(CStr& path);

enum EExistsFlags : uint32_t {
    ExistsNoDirectories = 4,  // a directory answers false
    ExistsNoFiles = 8,        // a file answers false
};
bool Exists(IFileSystem& fileSystem, const CStr& path, uint32_t flags);

void CloseRawFile(RawFileHandle handle);
// Deletes a disk file; nothing for an empty path.  Answers whether it went.
bool DeleteDiskFile(const CStr& path);

}  // namespace Tw
