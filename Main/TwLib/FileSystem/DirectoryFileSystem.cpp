/*
 * Serves files below a root folder by checking a relative path, joining it to the root and handing
 * the result to the disk. The filtered variant first tests the path against its prefixes, then
 * asks LookupBelowFolder about it. A missing answer can end the request early, a found one
 * supplies the real disk name to use directly, and an unknown one leaves the search to the general
 * file system. MakeDiskPath is the shared gate that refuses paths leading out of the root.
 */
#include "TwLib/FileSystem/DirectoryFileSystem.h"

#include <sys/stat.h>

#include <string>

#include "TwLib/FileSystem/DiskPath.h"
#include "TwLib/FileSystem/OSFileSystem.h"
#include "TwLib/FileSystem/PathUtils.h"
#include "TwLib/Streams/FileException.h"
#include "TwLib/Streams/FileStream.h"

namespace Tw {
namespace {

// What the disk file system answers for a path it found.
SFileInfo FileInfoOf(const struct stat& info) {
    SFileInfo fileInfo;
    fileInfo.Time = ToFileTime(info.st_mtim);
    fileInfo.Size = static_cast<uint32_t>(info.st_size);
    fileInfo.Exists = true;
    fileInfo.IsDirectory = S_ISDIR(info.st_mode);
    return fileInfo;
}

}  // namespace

// --- open-file-only folder ---------------------------------------------

CDirectoryFileSystemSpecialOpenFileOnly::CDirectoryFileSystemSpecialOpenFileOnly(const CStr& root) : m_Root(root) {
    // Slashes are converted first, so a root given as "data/" already ends in a backslash when the
    // next call looks at it.
    m_Root.ReplaceChar('/', '\\');
    AddTrailingBackslash(m_Root);
}

bool CDirectoryFileSystemSpecialOpenFileOnly::MakeDiskPath(const CStr& relative, CStr& diskPath) const {
    // A relative path must stay below the root: no "..", drive or root part.
    if (!IsContainedRelativePath(relative.View())) return false;
    // Plain joining works because the root ends in a separator: "data\" and "a/b.txt" give
    // "data\a/b.txt". On refusal the output is left as it was.
    diskPath = m_Root;
    diskPath.Append(relative);
    return true;
}

void CDirectoryFileSystemSpecialOpenFileOnly::Enumerate(FileNameSet&, const CStr&, uint32_t) {}

SFileInfo CDirectoryFileSystemSpecialOpenFileOnly::GetFileInfo(const CStr& path, uint32_t flags, CStr* resolvedName) {
    CStr disk;
    if (resolvedName == nullptr || !MakeDiskPath(path, disk)) return SFileInfo{};
    return GetOSFileSystem().GetFileInfo(disk, flags, resolvedName);
}

std::unique_ptr<IStream> CDirectoryFileSystemSpecialOpenFileOnly::OpenFile(const CStr&, uint32_t) { return nullptr; }

bool CDirectoryFileSystemSpecialOpenFileOnly::OpenRaw(const CStr& path, RawFileHandle& handle, uint32_t& size) {
    // Set before the path check, so a refused path leaves an invalid handle and size 0 rather than
    // old values.
    handle = kInvalidRawFileHandle;
    size = 0;
    CStr disk;
    if (!MakeDiskPath(path, disk)) return false;
    return GetOSFileSystem().OpenRaw(disk, handle, size, 0);
}

bool CDirectoryFileSystemSpecialOpenFileOnly::ReadWholeFile(CMemoryStream& output, const CStr& path,
                                                            uint32_t openFlags) {
    output.Resize(0, false);
    if (openFlags != 0) return false;
    throw CFileException(FileErrorNotFound, path);
}

// --- folder with prefix filters ------------------------------------------

CDirectoryFileSystem::CDirectoryFileSystem(const CStr& root, const std::vector<CStr>& prefixes)
    : CDirectoryFileSystemSpecialOpenFileOnly(root) {
    for (const CStr& prefix : prefixes) {
        // Empty prefixes are skipped and do not use up one of the four places; further prefixes
        // are dropped silently.
        if (prefix.IsEmpty() || m_Filters.size() >= kMaxFilters) continue;
        CStr filter = prefix;
        NormalizePath(filter);
        AddTrailingBackslash(filter);
        // The cut comes after the separator is added. A 26-character prefix just keeps its
        // backslash; a longer one loses it and then matches any path starting with those 27
        // characters.
        if (filter.GetLength() > kMaxFilterLength) filter = filter.Mid(0, kMaxFilterLength);
        m_Filters.push_back(std::move(filter));
    }
}

bool CDirectoryFileSystem::PassesFilter(const CStr& path) const {
    if (m_Filters.empty()) return true;
    CStr normalized = path;
    normalized.ReplaceChar('/', '\\');
    for (const CStr& filter : m_Filters) {
        // The filter's trailing separator makes this a match on whole folder names: "maps\"
        // accepts "Maps/a.txt" but not "mapsold/a.txt".
        if (normalized.StartsWithNoCase(filter.c_str(), filter.GetLength())) return true;
    }
    return false;
}

bool CDirectoryFileSystem::PassesEnumerateFilter(const CStr& directory) const {
    // With a first filter of one character, nothing would be left to compare once its last
    // character is dropped below.
    if (m_Filters.empty() || m_Filters[0].GetLength() <= 1) return true;
    CStr normalized = directory;
    normalized.ReplaceChar('/', '\\');
    for (const CStr& filter : m_Filters) {
        // Leaves out the filter's last character so that the folder itself passes: "maps" is
        // accepted for "maps\", although PassesFilter would refuse it.
        if (normalized.StartsWithNoCase(filter.c_str(), filter.GetLength() - 1)) return true;
    }
    return false;
}

void CDirectoryFileSystem::Enumerate(FileNameSet& names, const CStr& directory, uint32_t flags) {
    CStr disk;
    if (!PassesEnumerateFilter(directory) || !MakeDiskPath(directory, disk)) return;
    GetOSFileSystem().Enumerate(names, disk, flags);
}

SFileInfo CDirectoryFileSystem::GetFileInfo(const CStr& path, uint32_t flags, CStr* resolvedName) {
    CStr disk;
    std::string known;
    // The filter and containment checks run before the lookup, so a refused path never reaches the
    // disk and is reported as missing.
    const EFolderLookup lookup = PassesFilter(path) && MakeDiskPath(path, disk)
                                     ? LookupBelowFolder(GetRoot().View(), path.View(), known)
                                     : EFolderLookup::Missing;
    if (lookup == EFolderLookup::Missing) {
        if (resolvedName != nullptr) resolvedName->Clear();
        return SFileInfo{};
    }
    if (lookup == EFolderLookup::Found) {
        struct stat info;
        // If stat fails on the name just found, control drops to the general file system below, as
        // it does for an unknown lookup.
        if (stat(known.c_str(), &info) == 0) {
            if (resolvedName != nullptr) *resolvedName = CStr(known.c_str(), static_cast<uint32_t>(known.size()));
            return FileInfoOf(info);
        }
    }
    return GetOSFileSystem().GetFileInfo(disk, flags, resolvedName);
}

std::unique_ptr<IStream> CDirectoryFileSystem::OpenFile(const CStr& path, uint32_t openFlags) {
    CStr disk;
    if (!PassesFilter(path) || !MakeDiskPath(path, disk)) return nullptr;
    std::string known;
    const EFolderLookup lookup = LookupBelowFolder(GetRoot().View(), path.View(), known);
    const uint32_t flags = ResolveOpenFlags(openFlags);
    const bool quietMiss = (flags & OpenQuiet) != 0 && IsOpenExistingMode(flags);
    // Only a quiet open of an existing file may stop here. A mode that can create the file, or a
    // caller that did not ask for quiet, still has to reach CreateFileStream.
    if (lookup == EFolderLookup::Missing && quietMiss) return nullptr;
    if (lookup == EFolderLookup::Found && IsOpenExistingMode(flags)) {
        auto stream = std::make_unique<CFileStream>();
        // Takes both names: the joined path and the one the lookup found on disk.
        if (!stream->OpenKnown(disk, known, flags)) return nullptr;
        return stream;
    }
    return CreateFileStream(disk, openFlags);
}

bool CDirectoryFileSystem::OpenRaw(const CStr& path, RawFileHandle& handle, uint32_t& size) {
    handle = kInvalidRawFileHandle;
    size = 0;
    // The base class knows nothing of the filters, so they must be checked before passing the call
    // on.
    if (!PassesFilter(path)) return false;
    return CDirectoryFileSystemSpecialOpenFileOnly::OpenRaw(path, handle, size);
}

// A path refused by the filters or by MakeDiskPath gives false whatever the flags are; only a file
// that cannot be opened can lead to the exception.
bool CDirectoryFileSystem::ReadWholeFile(CMemoryStream& output, const CStr& path, uint32_t openFlags) {
    output.Resize(0, false);
    CStr disk;
    if (!PassesFilter(path) || !MakeDiskPath(path, disk)) return false;
    std::string known;
    const EFolderLookup lookup = LookupBelowFolder(GetRoot().View(), path.View(), known);
    std::unique_ptr<CFileStream> stream;
    if (lookup == EFolderLookup::Found) {
        stream = std::make_unique<CFileStream>();
        if (!stream->OpenKnown(disk, known, kOpenFlagsReadQuiet)) stream.reset();
    } else if (lookup == EFolderLookup::Unknown) {
        stream = CreateFileStream(disk, kOpenFlagsReadQuiet);
    }
    // Reached without a stream when the lookup says missing or when opening failed. The default
    // flags throw even if they contain the quiet bit, because they are compared first.
    if (!stream) {
        if (openFlags != kOpenFlagsDefault && (openFlags & OpenQuiet) != 0) return false;
        throw CFileException(FileErrorNotFound, path);
    }
    output.LoadFromStream(*stream, 0);
    // Loading is followed by a rewind so that the caller reads from the first byte.
    output.SetPosition(0);
    return true;
}

std::unique_ptr<IFileSystem> CreateDirectoryFileSystem(const CStr& root, bool openFileOnly,
                                                       const std::vector<CStr>& prefixes) {
    // The limit applies to the root as given, before the constructor adds a trailing separator.
    if (root.IsEmpty() || root.GetLength() > CDirectoryFileSystemSpecialOpenFileOnly::kMaxRootLength) return nullptr;
    // The prefixes are ignored for this kind of folder.
    if (openFileOnly) return std::make_unique<CDirectoryFileSystemSpecialOpenFileOnly>(root);
    return std::make_unique<CDirectoryFileSystem>(root, prefixes);
}

}  // namespace Tw
