/*
 * Serves files from an ordered list of mounted sources plus an optional default source, behind one
 * process-wide manager. An absolute path skips them all and goes to the OS file system; a relative
 * one goes to the first mount that holds it. The default source ranks last for file information,
 * but is preferred for opening and reading when its copy has the same size and time as that
 * mount's. The manager owns its sources, and one mutex guards both the list and the default during
 * changes and lookups.
 */
#include "TwLib/FileSystem/FileSystemMgr.h"

#include "TwLib/Archive/ArchiveFile.h"
#include "TwLib/FileSystem/DirectoryFileSystem.h"
#include "TwLib/FileSystem/OSFileSystem.h"
#include "TwLib/FileSystem/PathUtils.h"
#include "TwLib/Streams/FileException.h"

namespace Tw {
namespace {

// Set by the first manager constructed and cleared by that manager's destructor; later instances
// leave it alone.
CFileSystemMgr* g_FileSystemMgr = nullptr;

}  // namespace

CFileSystemMgr::CFileSystemMgr() {
    if (g_FileSystemMgr == nullptr) g_FileSystemMgr = this;
}

CFileSystemMgr::~CFileSystemMgr() {
    // The sources are destroyed while the global pointer is still set, so a GetFileSystemMgr call
    // made meanwhile would not create a second manager.
    UnmountAll();
    if (g_FileSystemMgr == this) g_FileSystemMgr = nullptr;
}

CFileSystemMgr* CreateFileSystemMgr() {
    // The result of new is not lost: the constructor stores the object in g_FileSystemMgr.
    if (g_FileSystemMgr == nullptr) new CFileSystemMgr();
    return g_FileSystemMgr;
}

CFileSystemMgr* GetFileSystemMgr() { return CreateFileSystemMgr(); }

// Deleting null does nothing, so a repeated call is harmless. The destructor resets the pointer,
// and the next GetFileSystemMgr builds a new, empty manager.
void DestroyFileSystemMgr() { delete g_FileSystemMgr; }

// --- mounting --------------------------------------------------------------

void CFileSystemMgr::Mount(std::unique_ptr<IFileSystem> fileSystem, bool atFront) {
    const std::lock_guard<std::recursive_mutex> hold(m_Lock);
    if (!fileSystem) return;
    // Position is priority: a source at the front hides files of the same path in the mounts
    // behind it.
    if (atFront)
        m_Mounts.insert(m_Mounts.begin(), std::move(fileSystem));
    else
        m_Mounts.push_back(std::move(fileSystem));
}

void CFileSystemMgr::SetDefaultFileSystem(std::unique_ptr<IFileSystem> fileSystem) {
    const std::lock_guard<std::recursive_mutex> hold(m_Lock);
    m_Default = std::move(fileSystem);
}

bool CFileSystemMgr::MountArchive(const CStr& path, bool atFront, uint32_t expectedDirectoryCodec) {
    std::unique_ptr<CTwArchiveFileV4> archive = OpenArchive(path, expectedDirectoryCodec);
    // An archive without entries is not mounted; it is destroyed on return and the list stays as
    // it was.
    if (archive->GetEntryCount() == 0) return false;
    Mount(std::move(archive), atFront);
    return true;
}

void CFileSystemMgr::SetDefaultArchive(const CStr& path) { SetDefaultFileSystem(OpenArchive(path, 0)); }

bool CFileSystemMgr::MountDirectory(const CStr& root, bool openFileOnly, const std::vector<CStr>& prefixes) {
    std::unique_ptr<IFileSystem> folder = CreateDirectoryFileSystem(root, openFileOnly, prefixes);
    if (!folder) return false;
    // Folders go to the back, so whatever is already mounted wins over them.
    Mount(std::move(folder), false);
    return true;
}

void CFileSystemMgr::UnmountAll() {
    const std::lock_guard<std::recursive_mutex> hold(m_Lock);
    m_Default.reset();
    m_Mounts.clear();
}

void CFileSystemMgr::UnmountFirst() {
    const std::lock_guard<std::recursive_mutex> hold(m_Lock);
    // Destroys the source with the highest priority; the default source is not touched.
    if (!m_Mounts.empty()) m_Mounts.erase(m_Mounts.begin());
}

bool CFileSystemMgr::IsPrefixedArchive(const CStr& path) { return IsPrefixedArchiveFile(path); }

// --- lookups ---------------------------------------------------------------

IFileSystem* CFileSystemMgr::PickDefaultSource(const CStr& path) {
    // The default file system serves a file unless the first mount holding
    // it has a different copy (size or time).
    if (!m_Default) return nullptr;
    const SFileInfo fallback = m_Default->GetFileInfo(path, 0, nullptr);
    // Null tells OpenFile and ReadWholeFile to try the mounts in order.
    if (!fallback.Exists) return nullptr;
    for (const auto& mount : m_Mounts) {
        const SFileInfo info = mount->GetFileInfo(path, 0, nullptr);
        if (!info.Exists) continue;
        if (info.Size != fallback.Size || info.Time != fallback.Time) return mount.get();
        // Only the first holder is compared. If the default has size 100 and the first mount with
        // the file also has 100 and the same time, the default serves it, even if a later mount
        // has a copy of size 120.
        break;
    }
    return m_Default.get();
}

SFileInfo CFileSystemMgr::GetFileInfo(const CStr& path, uint32_t flags, CStr* resolvedName) {
    const std::lock_guard<std::recursive_mutex> hold(m_Lock);
    if (IsAbsolutePath(path)) return GetOSFileSystem().GetFileInfo(path, flags, resolvedName);
    CStr resolved;
    for (const auto& mount : m_Mounts) {
        // Emptied before each source, so that a name left by one that missed cannot be reported
        // for another.
        resolved.Clear();
        const SFileInfo info = mount->GetFileInfo(path, flags, resolvedName != nullptr ? &resolved : nullptr);
        if (info.Exists) {
            // Written only on a hit; when nothing is found the caller's string keeps its value.
            if (resolvedName != nullptr) *resolvedName = resolved;
            return info;
        }
    }
    if (m_Default) {
        resolved.Clear();
        const SFileInfo info = m_Default->GetFileInfo(path, flags, resolvedName != nullptr ? &resolved : nullptr);
        if (info.Exists) {
            if (resolvedName != nullptr) *resolvedName = resolved;
            return info;
        }
    }
    return SFileInfo{};
}

void CFileSystemMgr::Enumerate(FileNameSet& names, const CStr& directory, uint32_t flags) {
    const std::lock_guard<std::recursive_mutex> hold(m_Lock);
    if (IsAbsolutePath(directory)) {
        GetOSFileSystem().Enumerate(names, directory, flags);
        return;
    }
    // Every source adds to the same set, so a name present in several appears once and the order
    // of the calls does not matter. Names already in the set stay.
    if (m_Default) m_Default->Enumerate(names, directory, flags);
    for (const auto& mount : m_Mounts) mount->Enumerate(names, directory, flags);
}

std::unique_ptr<IStream> CFileSystemMgr::OpenFile(const CStr& path, uint32_t openFlags) {
    const std::lock_guard<std::recursive_mutex> hold(m_Lock);
    openFlags = ResolveOpenFlags(openFlags);
    if (IsAbsolutePath(path)) return GetOSFileSystem().OpenFile(path, openFlags);
    // The picked source's answer is final: it gets the caller's own flags, without OpenQuiet
    // added, and the mounts are not tried after it.
    if (IFileSystem* source = PickDefaultSource(path)) return source->OpenFile(path, openFlags);
    for (const auto& mount : m_Mounts) {
        // A miss in one source must never end the search.
        if (std::unique_ptr<IStream> stream = mount->OpenFile(path, openFlags | OpenQuiet)) return stream;
    }
    if ((openFlags & OpenQuiet) != 0) return nullptr;
    throw CFileException(FileErrorNotFound, path);
}

bool CFileSystemMgr::ReadWholeFile(CMemoryStream& output, const CStr& path, uint32_t openFlags) {
    const std::lock_guard<std::recursive_mutex> hold(m_Lock);
    openFlags = ResolveOpenFlags(openFlags);
    // The stream is emptied before any source is tried, so its old contents are gone even when the
    // file is not found.
    output.Resize(0, false);
    output.SetPosition(0);
    if (IsAbsolutePath(path)) return GetOSFileSystem().ReadWholeFile(output, path, openFlags);
    if (IFileSystem* source = PickDefaultSource(path)) return source->ReadWholeFile(output, path, openFlags);
    for (const auto& mount : m_Mounts) {
        if (mount->ReadWholeFile(output, path, openFlags | OpenQuiet)) return true;
    }
    if ((openFlags & OpenQuiet) != 0) return false;
    throw CFileException(FileErrorNotFound, path);
}

bool CFileSystemMgr::OpenRaw(const CStr& path, RawFileHandle& handle, uint32_t& size) {
    const std::lock_guard<std::recursive_mutex> hold(m_Lock);
    // Failure values are set first, so a search through no mounts still leaves them defined.
    handle = kInvalidRawFileHandle;
    size = 0;
    if (IsAbsolutePath(path)) return GetOSFileSystem().OpenRaw(path, handle, size);
    // Only the mounts are asked, not the default source, and a miss answers false instead of
    // throwing.
    for (const auto& mount : m_Mounts) {
        if (mount->OpenRaw(path, handle, size)) return true;
    }
    return false;
}

bool CFileSystemMgr::ResolvePath(CStr& resolvedName, const CStr& path) {
    CStr resolved;
    const SFileInfo info = GetFileInfo(path, 0, &resolved);
    // A file can exist without a disk path, as in a source that has none to give. The first holder
    // decides, so a folder mounted behind such a source is not searched for its own copy.
    if (!info.Exists || resolved.IsEmpty()) return false;
    resolvedName = resolved;
    return true;
}

}  // namespace Tw
