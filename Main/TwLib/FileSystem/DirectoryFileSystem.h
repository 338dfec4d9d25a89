#pragma once
// Folder file systems: a relative path P is served from the disk path R/P
// below the root folder R.  P is refused (not found) when it holds ".."
// segments, a drive or a root, so no path escapes the folder.

#include <vector>

#include "TwLib/FileSystem/FileSystem.h"

namespace Tw {

// Serves only callers that need a disk path: GetFileInfo answers only when a
// resolved name is asked for, OpenRaw works; Enumerate adds nothing, OpenFile
// answers no stream, ReadWholeFile answers false (flags other than 0) or
// throws the not-found error (flags 0).
class CDirectoryFileSystemSpecialOpenFileOnly : public IFileSystem {
public:
    static constexpr uint32_t kMaxRootLength = 511;

    // The root is kept with "\\" separators and a trailing "\\".
    explicit CDirectoryFileSystemSpecialOpenFileOnly(const CStr& root);
    ~CDirectoryFileSystemSpecialOpenFileOnly() override = default;

    void Enumerate(FileNameSet& names, const CStr& directory, uint32_t flags) override;
    SFileInfo GetFileInfo(const CStr& path, uint32_t flags, CStr* resolvedName) override;
    std::unique_ptr<IStream> OpenFile(const CStr& path, uint32_t openFlags) override;
    bool OpenRaw(const CStr& path, RawFileHandle& handle, uint32_t& size) override;
    bool ReadWholeFile(CMemoryStream& output, const CStr& path, uint32_t openFlags) override;

    const CStr& GetRoot() const { return m_Root; }
    uint32_t GetRootLength() const { return m_Root.GetLength(); }

protected:
    // The disk path of a relative path; false when the path is refused.
    bool MakeDiskPath(const CStr& relative, CStr& diskPath) const;

private:
    CStr m_Root;
};

class CDirectoryFileSystem final : public CDirectoryFileSystemSpecialOpenFileOnly {
public:
    static constexpr uint32_t kMaxFilters = 4;
    static constexpr uint32_t kMaxFilterLength = 27;

    // Each non-empty prefix is lower-cased, given a trailing "\\" and cut to
    // 27 characters; at most four are kept.  No prefix: every path is served.
    CDirectoryFileSystem(const CStr& root, const std::vector<CStr>& prefixes);

    void Enumerate(FileNameSet& names, const CStr& directory, uint32_t flags) override;
    SFileInfo GetFileInfo(const CStr& path, uint32_t flags, CStr* resolvedName) override;
    std::unique_ptr<IStream> OpenFile(const CStr& path, uint32_t openFlags) override;
    bool OpenRaw(const CStr& path, RawFileHandle& handle, uint32_t& size) override;
    bool ReadWholeFile(CMemoryStream& output, const CStr& path, uint32_t openFlags) override;

    uint32_t GetFilterCount() const { return static_cast<uint32_t>(m_Filters.size()); }
    const CStr& GetFilter(uint32_t index) const { return m_Filters[index]; }
    // True when the path lies below one of the filters (or there is none).
    bool PassesFilter(const CStr& path) const;

private:
    bool PassesEnumerateFilter(const CStr& directory) const;

    std::vector<CStr> m_Filters;
};

// Null when the root is empty or longer than 511 characters.
std::unique_ptr<IFileSystem> CreateDirectoryFileSystem(const CStr& root, bool openFileOnly,
                                                       const std::vector<CStr>& prefixes);

}  // namespace Tw
