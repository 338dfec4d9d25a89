/*
 * Splits and rewrites path text and adds a few small disk helpers. The splitting functions share
 * one template that yields pointers into the caller's text, so those pointers last only as long as
 * that text. Folder, title and extension are all cut from these two pointers. Only DeleteDiskFile
 * maps a path to the disk itself; Exists asks whichever file system it is given.
 */
#include "TwLib/FileSystem/PathUtils.h"

#include <unistd.h>

#include <cstring>
#include <string>

#include "TwLib/FileSystem/DiskPath.h"

namespace Tw {
namespace {

// Two passes: the first finds the end and the last separator, the second looks for dots only
// behind that separator. So "a/b.c/file" has no extension, and "c:name.tar.gz" gives the name at
// index 2 and the extension ".gz". Either output pointer may be null.
template <typename Char>
void SplitPathT(const Char* path, const Char** fileNameStart, const Char** extensionStart) {
    if (path == nullptr) {
        if (fileNameStart != nullptr) *fileNameStart = nullptr;
        if (extensionStart != nullptr) *extensionStart = nullptr;
        return;
    }
    const Char* name = path;
    const Char* p = path;
    for (; *p != 0; ++p) {
        if (IsPathSeparator(*p)) name = p + 1;
    }
    const Char* end = p;
    const Char* extension = end;
    for (const Char* q = name; q != end; ++q) {
        if (*q == '.') extension = q;
    }
    if (fileNameStart != nullptr) *fileNameStart = name;
    if (extensionStart != nullptr) *extensionStart = extension;
}

}  // namespace

bool IsAbsolutePath(const char* path) {
    if (path == nullptr || path[0] == '\0') return false;
    // Reading the second character is fine because the first is not the terminator. ":x" is
    // refused, since its second character is "x".
    if (path[1] == ':') return true;
    return path[0] == '\\' || path[0] == '/';
}

void SplitPath(const char* path, const char** fileNameStart, const char** extensionStart) {
    SplitPathT(path, fileNameStart, extensionStart);
}

void SplitPath(const char16_t* path, const char16_t** fileNameStart, const char16_t** extensionStart) {
    SplitPathT(path, fileNameStart, extensionStart);
}

CStr GetPathDirectory(const CStr& path) {
    const char* name = nullptr;
    SplitPath(path.c_str(), &name, nullptr);
    return CStr(path.c_str(), static_cast<uint32_t>(name - path.c_str()));
}

CStr GetPathFileTitle(const CStr& path) {
    const char* name = nullptr;
    const char* extension = nullptr;
    SplitPath(path.c_str(), &name, &extension);
    // The extension never lies before the name, so the length cannot be negative; without a dot it
    // reaches to the end.
    return CStr(name, static_cast<uint32_t>(extension - name));
}

const char* GetFileExtension(const char* path) {
    const char* extension = nullptr;
    SplitPath(path, nullptr, &extension);
    return extension;
}

void AddTrailingBackslash(CStr& path) {
    const uint32_t length = path.GetLength();
    if (length == 0 || IsPathSeparator(path[length - 1])) return;
    path.Append("\\");
}

void AddTrailingBackslash(char* path, uint32_t bufferSize) {
    if (path == nullptr) return;
    const size_t length = strnlen(path, bufferSize);
    // A length equal to the buffer size means that no terminator was found, so the buffer is left
    // alone.
    if (length == 0 || length >= bufferSize || IsPathSeparator(path[length - 1])) return;
    // "abcd" needs 6 bytes with the backslash and terminator; a buffer of 5 stays unchanged.
    if (length + 2 > bufferSize) return;
    path[length] = '\\';
    path[length + 1] = '\0';
}

void NormalizePath(char* path) {
    if (path == nullptr) return;
    for (char* p = path; *p != '\0'; ++p) {
        if (*p == '/')
            *p = '\\';
        else
            *p = AsciiToLower(*p);
    }
}

void NormalizePath(CStr& path) {
    path.MakeLower();
    path.ReplaceChar('/', '\\');
}

bool Exists(IFileSystem& fileSystem, const CStr& path, uint32_t flags) {
    const SFileInfo info = fileSystem.GetFileInfo(path, 0, nullptr);
    if (!info.Exists) return false;
    // With both flags set nothing can pass, as a found path is either a directory or not.
    if ((flags & ExistsNoDirectories) != 0 && info.IsDirectory) return false;
    if ((flags & ExistsNoFiles) != 0 && !info.IsDirectory) return false;
    return true;
}

void CloseRawFile(RawFileHandle handle) {
    if (handle >= 0) close(handle);
}

bool DeleteDiskFile(const CStr& path) {
    if (path.IsEmpty()) return false;
    std::string disk;
    if (!ToDiskPath(path.View(), disk)) return false;
    return unlink(disk.c_str()) == 0;
}

}  // namespace Tw
