#pragma once
// Tw::CFileSystemMgr: the virtual file system.  A relative path is looked up
// in the mounted sources in mount order (the first that holds it wins, with
// the default-file-system rule of OpenFile/ReadWholeFile); an absolute path
// ("/...", "\\...", "X:...") goes straight to the disk.
//
// There is one manager per process: CreateFileSystemMgr makes it (its
// constructor stores the process-wide pointer, its destructor clears it) and
// GetFileSystemMgr answers it, creating it on first use.
//
// Its operations may be called from several threads: each holds the
// manager's lock while it runs, so an archive (which reads its entries
// through one buffer of its own) serves one entry at a time.  Streams it
// opened are read without the lock; a stored archive entry's stream reads
// its archive's disk file at its own position, so streams of one archive
// may be read side by side.

#include <memory>
#include <mutex>
#include <vector>

#include "TwLib/FileSystem/FileSystem.h"

namespace Tw {

class IFileSystemMgr : public IFileSystem {
public:
    // Opens the data archive at the disk path and mounts it first (at front)
    // or last.  An expected directory codec of 0 accepts any.  Throws the
    // file errors of the archive reader; an archive without entries is not
    // mounted (answer false).
    virtual bool MountArchive(const CStr& path, bool atFront, uint32_t expectedDirectoryCodec) = 0;
    // Replaces the default file system by the archive at the path.
    virtual void SetDefaultArchive(const CStr& path) = 0;
    // Mounts a folder file system last; false when it could not be created.
    // The prefix list limits a full folder file system to paths below those
    // prefixes (at most four are kept).
    virtual bool MountDirectory(const CStr& root, bool openFileOnly, const std::vector<CStr>& prefixes) = 0;
    virtual void UnmountAll() = 0;
    virtual void UnmountFirst() = 0;
    // True when the file exists and its source gave a disk path for it.
    virtual bool ResolvePath(CStr& resolvedName, const CStr& path) = 0;
    // True for a disk file that is a data archive with the identifying prefix.
    virtual bool IsPrefixedArchive(const CStr& path) = 0;
};

class CFileSystemMgr final : public IFileSystemMgr {
public:
    CFileSystemMgr();
    CFileSystemMgr(const CFileSystemMgr&) = delete;
    CFileSystemMgr& operator=(const CFileSystemMgr&) = delete;
    ~CFileSystemMgr() override;

    // IFileSystem
    void Enumerate(FileNameSet& names, const CStr& directory, uint32_t flags) override;
    SFileInfo GetFileInfo(const CStr& path, uint32_t flags, CStr* resolvedName) override;
    std::unique_ptr<IStream> OpenFile(const CStr& path, uint32_t openFlags) override;
    bool OpenRaw(const CStr& path, RawFileHandle& handle, uint32_t& size) override;
    bool ReadWholeFile(CMemoryStream& output, const CStr& path, uint32_t openFlags) override;

    // IFileSystemMgr
    bool MountArchive(const CStr& path, bool atFront, uint32_t expectedDirectoryCodec) override;
    void SetDefaultArchive(const CStr& path) override;
    bool MountDirectory(const CStr& root, bool openFileOnly, const std::vector<CStr>& prefixes) override;
    void UnmountAll() override;
    void UnmountFirst() override;
    bool ResolvePath(CStr& resolvedName, const CStr& path) override;
    bool IsPrefixedArchive(const CStr& path) override;

    // Mounts any file system first or last.
    void Mount(std::unique_ptr<IFileSystem> fileSystem, bool atFront);
    // Replaces the default file system (null removes it).
    void SetDefaultFileSystem(std::unique_ptr<IFileSystem> fileSystem);
    uint32_t GetMountCount() const { return static_cast<uint32_t>(m_Mounts.size()); }
    IFileSystem* GetMount(uint32_t index) const { return index < m_Mounts.size() ? m_Mounts[index].get() : nullptr; }
    IFileSystem* GetDefaultFileSystem() const { return m_Default.get(); }

private:
    IFileSystem* PickDefaultSource(const CStr& path);

    // Recursive: ResolvePath asks GetFileInfo.
    std::recursive_mutex m_Lock;
    std::vector<std::unique_ptr<IFileSystem>> m_Mounts;
    std::unique_ptr<IFileSystem> m_Default;
};

// Creates the process-wide manager unless it exists; answers it.
CFileSystemMgr* CreateFileSystemMgr();
// The process-wide manager, created on first use.
CFileSystemMgr* GetFileSystemMgr();
// Deletes the process-wide manager (it unmounts everything first).
void DestroyFileSystemMgr();

}  // namespace Tw
